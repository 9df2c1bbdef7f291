// Failure reporting: ERROR, ERROR_IF and ASSERT raise the one error value of
// the library (ribomorph::Error, include/ribomorph/errors.h) with the exact
// lines the tool writes for the failure; nothing here writes or ends the
// process. The program (consensus2/ribomorph.cc through ribomorphMain)
// catches the error, writes its text and a line end on standard error and
// ends with exit code 1. The other exceptions are those of the standard
// library, above all std::bad_alloc and std::length_error when an
// allocation cannot be met: errorOfCurrentException turns each into the
// error the tool reports for it.
#ifndef RIBOMORPH_DEBUG_H
#define RIBOMORPH_DEBUG_H

#include <cstddef>
#include <new>
#include <string>

#include "../include/ribomorph/errors.h"

// Thrown by requireMemory (Vec.h) before an allocation larger than the
// memory bound: how many bytes the conversion needed, how many the bound
// admits and the most it ever admits.
class MemoryBoundExceeded : public std::bad_alloc {
public:
    MemoryBoundExceeded(double needed, double bound, double ceiling)
        : needed_(needed), bound_(bound), ceiling_(ceiling) {}
    const char* what() const noexcept override { return "memory bound exceeded"; }
    double needed() const { return needed_; }
    double bound() const { return bound_; }
    double ceiling() const { return ceiling_; }

private:
    double needed_;
    double bound_;
    double ceiling_;
};

// Raises the message as an error of the kind ErrorKind::failure.
[[noreturn]] void ERROR(const std::string& message);

// ERROR(message) when the condition holds; otherwise nothing.
void ERROR_IF(bool condition, const std::string& message);

// Raises the text as an error of the kind.
[[noreturn]] void failWith(ribomorph::ErrorKind kind, const std::string& text);

// Raises the message as a failure found on a line (1-based) of the input.
[[noreturn]] void failOnLine(std::size_t line, const std::string& message);

// Raises the two-line assertion report of the check in the file, line and
// function; the lines before it, when given, come first (a dump of what the
// check saw).
[[noreturn]] void assertionFailed(const char* file, int line, const char* function,
                                  const std::string& before = std::string());

// The error the tool reports for the exception being handled: an error
// value as it is, an allocation that cannot be met as "Not enough memory to
// convert this input." (with the figures of the memory bound where it was
// that), any other as an unexpected failure. Called in a catch block.
ribomorph::Error errorOfCurrentException();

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
