// Vec: the out-of-line failure path of the range test.
#include "Vec.h"

void vecRangeError() {
    ERROR("Range error.");
}
