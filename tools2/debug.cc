// Failure reporting: the message functions behind ERROR, ERROR_IF and ASSERT.
#include "debug.h"

#include <cstdlib>
#include <iostream>

void ERROR(const std::string& message) {
    std::cerr << message << std::endl;
    std::exit(1);
}

void ERROR_IF(bool condition, const std::string& message) {
    if (condition) {
        ERROR(message);
    }
}

void assertionFailed(const char* file, int line, const char* function) {
    std::cerr << "File: " << file << " Line: " << line << " Function: " << function << std::endl;
    // fixed text: scripts match it; the command-line cases pin it
    std::cerr << "An assertion was not fullfilled. Aborting." << std::endl;
    std::exit(1);
}
