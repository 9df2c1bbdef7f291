// Test support: runs a program in a folder and collects its output streams
// and exit status.
#ifndef RIBOMORPH_TEST_PROCESS_H
#define RIBOMORPH_TEST_PROCESS_H

#include <filesystem>
#include <functional>
#include <system_error>
#include <string>
#include <vector>

struct RunResult {
    std::string out;
    std::string err;
    int exitCode = -1;  // -1 when ended by a signal
    int signal = 0;
};

// Where the standard output of a run goes: a file that is read back, the
// device that is always full, or a pipe whose reader is already gone (the
// program then runs with SIGPIPE ignored, so its writes fail with EPIPE).
enum class OutputTo { file, deviceFull, closedPipe };

// Runs program with the arguments in workDir, standard input from the file
// stdinPath (from /dev/null when it is empty). beforeStart, when given, runs
// in the new process just before the program starts (to set its limits or
// environment).
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& workDir, OutputTo outputTo = OutputTo::file,
                     const std::filesystem::path& stdinPath = {}, const std::function<void()>& beforeStart = {});

// The whole content of a file; false when it cannot be read.
bool readWholeFile(const std::filesystem::path& path, std::string& content);

// A new empty folder under the system's temporary folder.
std::filesystem::path makeTempFolder(const std::string& prefix);

// A new empty temporary folder, removed with everything in it when the
// object goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix) : path_(makeTempFolder(prefix)) {}
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

#endif
