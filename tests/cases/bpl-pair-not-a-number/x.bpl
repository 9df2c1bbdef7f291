>x
GGGAAACCC
$ list1
1 x
