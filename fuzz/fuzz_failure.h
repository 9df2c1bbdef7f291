// What the fuzzing build's failure functions throw instead of exit(1).
#ifndef RIBOMORPH_FUZZ_FAILURE_H
#define RIBOMORPH_FUZZ_FAILURE_H

struct OrderlyExit {
    int code;
};

#endif
