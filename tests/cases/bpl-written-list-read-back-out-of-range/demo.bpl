>demo
GGGAAACCC

$ list1
1 9
2 8
3 7

