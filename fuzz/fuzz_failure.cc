// The failure functions of tools2/debug.h for the fuzzing build: the same
// messages, but instead of ending the process they throw OrderlyExit, which
// the fuzz target catches. An orderly exit(1) is a sound end of a run; only
// crashes, sanitizer reports, hangs and other exceptions are findings.
#include <iostream>

#include "fuzz_failure.h"
#include "tools2/debug.h"

void ERROR(const std::string& message) {
    std::cerr << message << std::endl;
    throw OrderlyExit{1};
}

void ERROR_IF(bool condition, const std::string& message) {
    if (condition) {
        ERROR(message);
    }
}

void assertionFailed(const char* file, int line, const char* function) {
    std::cerr << "File: " << file << " Line: " << line << " Function: " << function << std::endl;
    std::cerr << "An assertion was not fullfilled. Aborting." << std::endl;
    throw OrderlyExit{1};
}
