>bpl
GGGAAACCC

$ list1
0 8
1 7
2 6
