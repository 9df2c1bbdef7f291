// Runs the command-line cases: every folder under tests/cases is one run of
// ribomorph, compared byte for byte (see tests/cases/README.md).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

bool readFile(const fs::path& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    content = ss.str();
    return true;
}

std::string readFileOr(const fs::path& path, const std::string& fallback) {
    std::string content;
    return readFile(path, content) ? content : fallback;
}

// One argument per line; an empty line is an empty argument. @SRC@ stands
// for the project's source folder.
std::vector<std::string> readArgs(const fs::path& path) {
    std::string content = readFileOr(path, "");
    std::vector<std::string> args;
    std::size_t start = 0;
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

struct RunResult {
    std::string out;
    std::string err;
    int exitCode = -1;
    int signal = 0;
};

RunResult runBinary(const std::vector<std::string>& args, const fs::path& workDir) {
    RunResult result;
    fs::path outPath = workDir / ".stdout";
    fs::path errPath = workDir / ".stderr";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(workDir.c_str()) != 0) {
            _exit(127);
        }
        int in = open("/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) {
            _exit(127);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        std::string program = RIBOMORPH_BINARY;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    result.out = readFileOr(outPath, "");
    result.err = readFileOr(errPath, "");
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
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
    if (expected.find("#re# ") == std::string::npos) {
        return expected == actual;
    }
    std::vector<std::string> e = splitLines(expected);
    std::vector<std::string> a = splitLines(actual);
    if (e.size() != a.size()) {
        return false;
    }
    for (std::size_t i = 0; i < e.size(); ++i) {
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

bool isExpectation(const std::string& name) {
    return name == "args" || name == "pre-args" || name == "stdout" || name == "stderr" ||
           name == "exit" || name == "expect-files" || name == "README";
}

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(RIBOMORPH_CASES_DIR)) {
        if (entry.is_directory()) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

class CliCase : public ::testing::TestWithParam<std::string> {};

TEST_P(CliCase, MatchesExpectedOutput) {
    const fs::path caseDir = fs::path(RIBOMORPH_CASES_DIR) / GetParam();
    ASSERT_TRUE(fs::exists(caseDir / "args")) << "case without an args file";

    std::string tmpl = (fs::temp_directory_path() / "ribomorph-case-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path workDir = tmpl;
    for (const auto& entry : fs::directory_iterator(caseDir)) {
        std::string name = entry.path().filename().string();
        if (!isExpectation(name)) {
            fs::copy(entry.path(), workDir / name, fs::copy_options::recursive);
        }
    }

    if (fs::exists(caseDir / "pre-args")) {
        runBinary(readArgs(caseDir / "pre-args"), workDir);
    }
    RunResult r = runBinary(readArgs(caseDir / "args"), workDir);

    std::string expectedExit = readFileOr(caseDir / "exit", "0");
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
            EXPECT_TRUE(readFile(workDir / name, actual)) << "missing file " << name;
            std::string expected = readFileOr(entry.path(), "");
            EXPECT_TRUE(matches(expected, actual)) << "file " << name << " differs\n--- expected\n"
                                                   << expected << "--- actual\n"
                                                   << actual;
        }
    }
    fs::remove_all(workDir);
}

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
