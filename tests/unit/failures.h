// Helpers for tests of failures: a failure raises the error value
// (ribomorph::Error) whose text the program writes, with a line end, on
// standard error; the tests match those bytes exactly, by an anchored
// POSIX extended regex.
#ifndef RIBOMORPH_TESTS_FAILURES_H
#define RIBOMORPH_TESTS_FAILURES_H

#include <gtest/gtest.h>

#include <regex.h>

#include <optional>
#include <string>

#include "include/ribomorph/errors.h"

namespace testhelp {

// The text as a POSIX extended regex that matches it literally.
inline std::string literal(const std::string& text) {
    static const std::string special = ".[]{}()*+?^$|\\";
    std::string out;
    for (char c : text) {
        if (special.find(c) != std::string::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// Matches exactly the given lines, each ending with a newline, and nothing
// else.
inline std::string exactLines(const std::string& first) {
    return "^" + literal(first) + "\n$";
}
inline std::string exactLines(const std::string& first, const std::string& second) {
    return "^" + literal(first) + "\n" + literal(second) + "\n$";
}

// The two-line assertion report of a check inside the named function; file
// and line belong to the implementation.
inline std::string assertionReport(const std::string& function) {
    return "^File: [^\n]+ Line: [0-9]+ Function: " + literal(function) +
           "\nAn assertion was not fullfilled\\. Aborting\\.\n$";
}

// The error the call raises; none when it returns.
template <typename Call>
std::optional<ribomorph::Error> errorOf(Call&& call) {
    try {
        call();
    } catch (const ribomorph::Error& e) {
        return e;
    }
    return std::nullopt;
}

// Whether the POSIX extended regex matches somewhere in the text, as the
// death tests of GoogleTest match standard error.
inline bool regexFinds(const std::string& pattern, const std::string& text) {
    regex_t compiled;
    if (regcomp(&compiled, pattern.c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
        ADD_FAILURE() << "not a POSIX extended regex: " << pattern;
        return false;
    }
    const bool found = regexec(&compiled, text.c_str(), 0, nullptr, 0) == 0;
    regfree(&compiled);
    return found;
}

// Whether the call raises an error whose written form (its text and a line
// end, as the program writes it) the pattern matches.
template <typename Call>
::testing::AssertionResult failsWith(Call&& call, const std::string& pattern) {
    const std::optional<ribomorph::Error> error = errorOf(call);
    if (!error) {
        return ::testing::AssertionFailure() << "no error was raised";
    }
    const std::string written = error->text() + "\n";
    if (regexFinds(pattern, written)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the error written is\n" << written << "which does not match\n" << pattern;
}

}  // namespace testhelp

// The statement (an expression or a block) raises an error written as the
// pattern says.
#define EXPECT_FAILS(statement, pattern) EXPECT_TRUE(::testhelp::failsWith([&]() { statement; }, pattern))

#endif
