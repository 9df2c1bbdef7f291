>x
GGGAA

ACCCA
$ list1
0 8
1 7
2 6 0.9
4 9
