// Test support: running a program and reading files.
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// When the file cannot be opened, content keeps its old value. An empty file gives true and an
// empty content.
bool readWholeFile(const fs::path& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    content = ss.str();
    return true;
}

fs::path makeTempFolder(const std::string& prefix) {
    // mkdtemp writes the chosen name over the six X's, so it needs a string of its own to change.
    // On failure the caller gets an empty path.
    std::string tmpl = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr) {
        return fs::path();
    }
    return fs::path(tmpl);
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& workDir,
                     OutputTo outputTo, const fs::path& stdinPath, const std::function<void()>& beforeStart) {
    RunResult result;
    const fs::path outPath = workDir / ".stdout";
    const fs::path errPath = workDir / ".stderr";
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into words, which must not grow or change from here until execv has used
    // them.
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    // -1 marks that there is no pipe, which the parent checks before closing.
    int pipeEnds[2] = {-1, -1};
    if (outputTo == OutputTo::closedPipe) {
        if (pipe(pipeEnds) != 0) {
            return result;
        }
        close(pipeEnds[0]);  // the reader is gone before the program starts
    }
    pid_t pid = fork();
    if (pid == 0) {
        // Changing folder comes first, so a relative stdinPath or program is looked up from
        // workDir. A failed setup step ends the child with 127, as a failed execv does.
        if (chdir(workDir.c_str()) != 0) {
            _exit(127);
        }
        int in = open(stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY);
        int out = outputTo == OutputTo::file         ? open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                  : outputTo == OutputTo::deviceFull ? open("/dev/full", O_WRONLY)
                                                     : pipeEnds[1];
        if (outputTo == OutputTo::closedPipe) {
            // An ignored signal stays ignored across execv, unlike a handler.
            signal(SIGPIPE, SIG_IGN);
        }
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) {
            _exit(127);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The streams are already redirected, so limits set here do not hinder opening them, and
        // what the hook writes to descriptors 1 and 2 goes where the program's output goes.
        if (beforeStart) {
            beforeStart();
        }
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit keeps the child from flushing stream buffers copied
        // from the parent or running its exit handlers.
        _exit(127);
    }
    if (pipeEnds[1] >= 0) {
        close(pipeEnds[1]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    // Read after the wait, when the program has ended. Without OutputTo::file this run creates no
    // .stdout.
    readWholeFile(outPath, result.out);
    readWholeFile(errPath, result.err);
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}
