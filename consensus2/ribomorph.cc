// ribomorph: converts RNA secondary structures between text formats.
#include "run/ribomorphRun.h"

int main(int argc, char** argv) {
    return ribomorphMain(argc, argv);
}
