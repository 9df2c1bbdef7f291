// ribomorph_reference: the same tool computing every structure through dense
// contact matrices; the differential test compares it with ribomorph.
#include "consensus2/ribomorphRun.h"

int main(int argc, char** argv) {
    return ribomorphMain(argc, argv, Method::plain);
}
