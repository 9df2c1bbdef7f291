// Failure reporting: the error values behind ERROR, ERROR_IF and ASSERT, and
// the error of an exception that escaped a conversion.
#include "debug.h"

#include <new>
#include <stdexcept>

using ribomorph::Error;
using ribomorph::ErrorKind;

// The text is stored as given, with no prefix or line end added; the catcher of the Error does the
// writing.
void ERROR(const std::string& message) {
    throw Error(ErrorKind::failure, message);
}

// A plain function, not a macro: the caller builds the message before the test, even when the
// condition is false.
void ERROR_IF(bool condition, const std::string& message) {
    if (condition) {
        ERROR(message);
    }
}

void failWith(ErrorKind kind, const std::string& text) {
    throw Error(kind, text);
}

// onLine is applied to the finished Error, so the line travels as a field of its own and the
// message text stays unchanged.
void failOnLine(std::size_t line, const std::string& message) {
    throw Error(ErrorKind::failure, message).onLine(line);
}

// Nothing is put between before and "File: ", so a dump that should stand on its own lines must
// end with a line end.
void assertionFailed(const char* file, int line, const char* function, const std::string& before) {
    // fixed text: scripts match it; the command-line cases pin it
    throw Error(ErrorKind::assertion, before + "File: " + file + " Line: " + std::to_string(line) +
                                          " Function: " + function +
                                          "\nAn assertion was not fullfilled. Aborting.");
}

Error errorOfCurrentException() {
    const char* const notEnough = "Not enough memory to convert this input.";
    try {
        // Rethrows the exception being handled so that the catch clauses below can sort it by
        // type. With none in flight, throw ends the process through std::terminate.
        throw;
    } catch (const Error& e) {
        return e;
    } catch (const MemoryBoundExceeded& e) {
        // The casts below drop fractions: a need of 1610612736 bytes prints as 1536 MiB, and the
        // ceiling of 1024^3 bytes as 1024 MiB. This clause must stay ahead of std::bad_alloc, its
        // base class, or the figures would be lost.
        const double mib = 1024.0 * 1024.0;
        return Error(ErrorKind::allocation,
                     std::string(notEnough) + "\nIt needs " + std::to_string(static_cast<long long>(e.needed() / mib)) +
                         " MiB, more than the " + std::to_string(static_cast<long long>(e.bound() / mib)) +
                         " MiB a conversion may use (a tenth of the free memory, at most " +
                         std::to_string(static_cast<long long>(e.ceiling() / mib)) + " MiB).");
    } catch (const std::bad_alloc&) {
        return Error(ErrorKind::allocation, notEnough);
    } catch (const std::length_error&) {
        // Standard containers throw length_error when asked for more than max_size, so it counts
        // as an allocation failure here.
        return Error(ErrorKind::allocation, notEnough);
    } catch (const std::exception& e) {
        return Error(ErrorKind::internal, std::string("Unexpected failure: ") + e.what());
    } catch (...) {
        return Error(ErrorKind::internal, "Unexpected failure.");
    }
}
