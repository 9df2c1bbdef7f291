// The parent side of --all: fork, collect both output streams of the child
// through pipes, wait, pass the output on.
#include "recordruns.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../tools2/debug.h"

namespace {

// Reads both pipes until the child has closed them.
void collect(int outFd, int errFd, std::string& out, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            ERROR("Reading the output of a record failed.");
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) {
                continue;
            }
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[k]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
}

// Every line of the text with the prefix, to standard error.
void writePrefixed(const std::string& text, const std::string& prefix) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::cerr << prefix << text.substr(start, end - start);
        if (text[end - 1] != '\n') {
            std::cerr << '\n';
        }
        start = end;
    }
    std::cerr.flush();
}

}  // namespace

bool forkForEachRecord(std::size_t count, std::size_t& index, int& exitCode) {
    std::size_t failed = 0;
    for (std::size_t k = 0; k < count; ++k) {
        std::cout.flush();
        std::cerr.flush();
        int out[2];
        int err[2];
        if (pipe(out) != 0) {
            ERROR("Cannot start the conversion of record " + std::to_string(k + 1) + ".");
        }
        if (pipe(err) != 0) {
            ERROR("Cannot start the conversion of record " + std::to_string(k + 1) + ".");
        }
        const pid_t pid = fork();
        if (pid < 0) {
            ERROR("Cannot start the conversion of record " + std::to_string(k + 1) + ".");
        }
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            close(err[0]);
            close(err[1]);
            index = k;
            return true;
        }
        close(out[1]);
        close(err[1]);
        std::string output;
        std::string errors;
        collect(out[0], err[0], output, errors);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const std::string prefix = "Record " + std::to_string(k + 1) + ": ";
        writePrefixed(errors, prefix);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            std::cout << output;
            std::cout.flush();
        } else {
            ++failed;
            if (WIFSIGNALED(status)) {
                std::cerr << prefix << "ended by signal " << WTERMSIG(status) << " (" << strsignal(WTERMSIG(status))
                          << ")." << std::endl;
            }
        }
    }
    if (failed > 0) {
        std::cerr << failed << " of " << count << " record" << (count == 1 ? "" : "s") << " failed." << std::endl;
    }
    exitCode = failed > 0 ? 1 : 0;
    return false;
}
