// Failure reporting: ERROR, ERROR_IF and ASSERT end the run at once with a
// message on standard error and exit status 1; they throw nothing. The only
// exceptions in the program are those of the standard library, above all
// std::bad_alloc and std::length_error when an allocation cannot be met:
// ribomorphMain (consensus2/ribomorphRun.cc) catches every exception and
// ends the run with a one-line message and exit status 1.
#ifndef RIBOMORPH_DEBUG_H
#define RIBOMORPH_DEBUG_H

#include <string>

// Writes the message and a line end to standard error and exits with status 1.
[[noreturn]] void ERROR(const std::string& message);

// ERROR(message) when the condition holds; otherwise nothing.
void ERROR_IF(bool condition, const std::string& message);

// Writes the two-line assertion report and exits with status 1.
[[noreturn]] void assertionFailed(const char* file, int line, const char* function);

#if defined(__FILE_NAME__)
#define RIBOMORPH_SOURCE_NAME __FILE_NAME__
#else
#define RIBOMORPH_SOURCE_NAME __FILE__
#endif

// Checked in every build; the report names this source file, line and function.
#define ASSERT(condition)                                                  \
    do {                                                                   \
        if (!(condition)) {                                                \
            assertionFailed(RIBOMORPH_SOURCE_NAME, __LINE__, __func__);    \
        }                                                                  \
    } while (false)

#endif
