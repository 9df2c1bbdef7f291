>x
GGGAAACCC
$ list
0 8
