// Runs the command-line cases: every folder under tests/cases is one run of
// ribomorph, compared byte for byte (see tests/cases/README.md). With
// RIBOMORPH_UPDATE_CASES=1 in the environment, the expected files of a case
// that differs are rewritten with what the run wrote instead, to be reviewed
// with git diff.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"

namespace fs = std::filesystem;

namespace {

// Turns each case folder into one parameterized test. The folder names become parameters when the
// suite is registered; each test copies the case's input files to a temporary folder, runs the
// binary there, and compares exit code, output streams and listed files with what the case folder
// holds. A file the case leaves out falls back to a default through readFileOr, so a case states
// only what differs from a silent, successful run.
std::string readFileOr(const fs::path& path, const std::string& fallback) {
    std::string content;
    return readWholeFile(path, content) ? content : fallback;
}

// One argument per line; an empty line is an empty argument. @SRC@ stands
// for the project's source folder.
std::vector<std::string> readArgs(const fs::path& path) {
    std::string content = readFileOr(path, "");
    std::vector<std::string> args;
    std::size_t start = 0;
    // The loop ends once start reaches the size, so a final newline adds no extra argument:
    // "a\n\nb\n" gives "a", "" and "b".
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        std::string arg = content.substr(start, end - start);
        std::size_t at;
        while ((at = arg.find("@SRC@")) != std::string::npos) {
            arg.replace(at, 5, RIBOMORPH_SOURCE_DIR);
        }
        args.push_back(arg);
        start = end + 1;
    }
    return args;
}

// The program the cases run: the build's, or another build of it named by
// RIBOMORPH_CASES_PROGRAM (the WebAssembly program under node).
std::string program() {
    const char* other = std::getenv("RIBOMORPH_CASES_PROGRAM");
    return other != nullptr && *other != '\0' ? other : RIBOMORPH_BINARY;
}

RunResult runBinary(const std::vector<std::string>& args, const fs::path& workDir,
                    const fs::path& stdinPath = {}) {
    return runProgram(program(), args, workDir, OutputTo::file, stdinPath);
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Unlike readArgs, this keeps the empty piece after a final newline, so "a\n" gives "a" and ""
    // while "a" gives one line. The line count in matches therefore notices a missing last
    // newline.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Byte for byte, except that an expected line "#re# PATTERN" matches any
// actual line that the regular expression matches whole.
bool matches(const std::string& expected, const std::string& actual) {
    // Without a marker the texts are compared whole, with no splitting.
    if (expected.find("#re# ") == std::string::npos) {
        return expected == actual;
    }
    std::vector<std::string> e = splitLines(expected);
    std::vector<std::string> a = splitLines(actual);
    if (e.size() != a.size()) {
        return false;
    }
    for (std::size_t i = 0; i < e.size(); ++i) {
        // Only a marker at the very start of a line counts; elsewhere in a line it is plain text.
        // substr(5) drops the five characters of the marker and leaves the pattern.
        if (e[i].rfind("#re# ", 0) == 0) {
            if (!std::regex_match(a[i], std::regex(e[i].substr(5)))) {
                return false;
            }
        } else if (e[i] != a[i]) {
            return false;
        }
    }
    return true;
}

// Update mode: the expected files are rewritten where they differ.
bool updating() {
    const char* value = std::getenv("RIBOMORPH_UPDATE_CASES");
    return value != nullptr && std::string(value) == "1";
}

// The expected text for what a run wrote: the actual lines, except that an
// expected "#re# PATTERN" line stays where the two have the same number of
// lines and the pattern still matches the line in its place.
std::string updatedExpectation(const std::string& expected, const std::string& actual) {
    std::vector<std::string> e = splitLines(expected);
    std::vector<std::string> a = splitLines(actual);
    if (e.size() == a.size()) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (e[i].rfind("#re# ", 0) == 0 && std::regex_match(a[i], std::regex(e[i].substr(5)))) {
                a[i] = e[i];
            }
        }
    }
    std::string text;
    for (std::size_t i = 0; i < a.size(); ++i) {
        text += a[i] + (i + 1 < a.size() ? "\n" : "");
    }
    return text;
}

// Rewrites an expected file of a case that no longer matches. An expected
// stdout or stderr that becomes empty is removed (a missing one means
// empty); a file of expect-files stays, since the run must leave it.
void updateExpectedFile(const fs::path& path, const std::string& actual, bool removeWhenEmpty) {
    const std::string expected = readFileOr(path, "");
    const std::string text = updatedExpectation(expected, actual);
    if (text == expected) {
        return;
    }
    if (text.empty() && removeWhenEmpty) {
        fs::remove(path);
    } else {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::cout << "updated " << path.string() << std::endl;
}

// The update of a case's expected files from its run.
void updateCase(const fs::path& caseDir, const fs::path& workDir, const RunResult& r, int expectedExit) {
    updateExpectedFile(caseDir / "stdout", r.out, true);
    updateExpectedFile(caseDir / "stderr", r.err, true);
    if (expectedExit != r.exitCode) {
        if (r.exitCode == 0) {
            fs::remove(caseDir / "exit");
        } else {
            std::ofstream(caseDir / "exit") << r.exitCode << "\n";
        }
        std::cout << "updated " << (caseDir / "exit").string() << std::endl;
    }
    if (fs::exists(caseDir / "expect-files")) {
        for (const auto& entry : fs::directory_iterator(caseDir / "expect-files")) {
            std::string actual;
            readWholeFile(workDir / entry.path().filename(), actual);
            updateExpectedFile(entry.path(), actual, false);
        }
    }
}

// Entries with these names steer or judge the run and stay out of the work folder; anything else
// in a case folder is copied there as input.
bool isExpectation(const std::string& name) {
    return name == "args" || name == "pre-args" || name == "stdin" || name == "stdout" || name == "stderr" ||
           name == "exit" || name == "expect-files" || name == "README";
}

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(RIBOMORPH_CASES_DIR)) {
        if (entry.is_directory()) {
            names.push_back(entry.path().filename().string());
        }
    }
    // Directory iteration has no fixed order, so sorting keeps the order of the tests stable.
    std::sort(names.begin(), names.end());
    return names;
}

class CliCase : public ::testing::TestWithParam<std::string> {};

TEST_P(CliCase, MatchesExpectedOutput) {
    const fs::path caseDir = fs::path(RIBOMORPH_CASES_DIR) / GetParam();
    ASSERT_TRUE(fs::exists(caseDir / "args")) << "case without an args file";

    const fs::path workDir = makeTempFolder("ribomorph-case");
    ASSERT_FALSE(workDir.empty());
    for (const auto& entry : fs::directory_iterator(caseDir)) {
        std::string name = entry.path().filename().string();
        if (!isExpectation(name)) {
            fs::copy(entry.path(), workDir / name, fs::copy_options::recursive);
        }
    }

    if (fs::exists(caseDir / "pre-args")) {
        runBinary(readArgs(caseDir / "pre-args"), workDir);
    }
    const fs::path stdinPath = fs::exists(caseDir / "stdin") ? fs::absolute(caseDir / "stdin") : fs::path();
    RunResult r = runBinary(readArgs(caseDir / "args"), workDir, stdinPath);

    std::string expectedExit = readFileOr(caseDir / "exit", "0");
    if (updating() && r.signal == 0) {
        // A run ended by a signal is never taken as expected: it fails below.
        updateCase(caseDir, workDir, r, std::atoi(expectedExit.c_str()));
        fs::remove_all(workDir);
        return;
    }
    EXPECT_EQ(r.signal, 0) << "ended by a signal";
    EXPECT_EQ(r.exitCode, std::atoi(expectedExit.c_str())) << "stderr was:\n" << r.err;
    std::string expectedOut = readFileOr(caseDir / "stdout", "");
    std::string expectedErr = readFileOr(caseDir / "stderr", "");
    EXPECT_TRUE(matches(expectedOut, r.out)) << "stdout differs\n--- expected\n"
                                             << expectedOut << "--- actual\n"
                                             << r.out;
    EXPECT_TRUE(matches(expectedErr, r.err)) << "stderr differs\n--- expected\n"
                                             << expectedErr << "--- actual\n"
                                             << r.err;
    if (fs::exists(caseDir / "expect-files")) {
        for (const auto& entry : fs::directory_iterator(caseDir / "expect-files")) {
            std::string actual;
            std::string name = entry.path().filename().string();
            EXPECT_TRUE(readWholeFile(workDir / name, actual)) << "missing file " << name;
            std::string expected = readFileOr(entry.path(), "");
            EXPECT_TRUE(matches(expected, actual)) << "file " << name << " differs\n--- expected\n"
                                                   << expected << "--- actual\n"
                                                   << actual;
        }
    }
    fs::remove_all(workDir);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique.
// "a-b" becomes "a_b", so two folders may not differ only in such characters.
std::string caseLabel(const ::testing::TestParamInfo<std::string>& info) {
    std::string label = info.param;
    for (char& c : label) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return label;
}

INSTANTIATE_TEST_SUITE_P(Cases, CliCase, ::testing::ValuesIn(caseNames()), caseLabel);

}  // namespace
