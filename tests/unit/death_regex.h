// Helpers for death tests: failures end the run with exit code 1 and a
// message on standard error, matched exactly by an anchored regex.
#ifndef RIBOMORPH_TESTS_DEATH_REGEX_H
#define RIBOMORPH_TESTS_DEATH_REGEX_H

#include <string>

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

// Matches exactly the given lines on standard error, each ending with a
// newline, and nothing else.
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

}  // namespace testhelp

#endif
