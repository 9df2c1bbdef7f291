// Test helper: one whole run of the program inside the test process, with
// its standard output caught.
#ifndef RIBOMORPH_TESTS_IN_PROCESS_H
#define RIBOMORPH_TESTS_IN_PROCESS_H

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "consensus2/run/ribomorphRun.h"

namespace testhelp {

// Runs the program with the words as its arguments; expects exit code 0 and
// returns what it wrote to standard output.
inline std::string runInProcess(const std::vector<std::string>& words) {
    std::vector<std::string> copies = {"ribomorph"};
    copies.insert(copies.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& w : copies) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    std::ostringstream out;
    std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
    const int code = runRibomorph(static_cast<int>(copies.size()), argv.data());
    std::cout.rdbuf(saved);
    EXPECT_EQ(code, 0);
    return out.str();
}

}  // namespace testhelp

#endif
