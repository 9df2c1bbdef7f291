// The parent side of --all: fork, collect both output streams of the child
// through pipes, wait, pass the output on.
#include "recordruns.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../tools2/debug.h"

namespace {

// What a child wrote to one stream: held in memory up to a few MiB, past
// that in an unnamed temporary file, so that the parent stays small however
// much a record writes.
class Spool {
public:
    Spool() = default;
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;
    ~Spool() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }

    void append(const char* data, std::size_t size) {
        if (file_ == nullptr && held_.size() + size > kHeldBytes) {
            file_ = std::tmpfile();
            if (file_ == nullptr) {
                ERROR("Cannot hold the output of a record: no temporary file.");
            }
            put(held_.data(), held_.size());
            held_.clear();
            held_.shrink_to_fit();
        }
        if (file_ != nullptr) {
            put(data, size);
        } else {
            held_.append(data, size);
        }
    }

    // Calls take with the text in order, in pieces.
    template <typename Take>
    void forEachPiece(Take&& take) {
        if (file_ == nullptr) {
            take(std::string_view(held_));
            return;
        }
        std::rewind(file_);
        std::string buffer(1 << 16, '\0');
        std::size_t got = 0;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), file_)) > 0) {
            take(std::string_view(buffer.data(), got));
        }
        if (std::ferror(file_)) {
            ERROR("Cannot read back the output of a record from its temporary file.");
        }
    }

private:
    static constexpr std::size_t kHeldBytes = 4u << 20;

    void put(const char* data, std::size_t size) {
        if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
            ERROR("Cannot hold the output of a record: writing its temporary file failed.");
        }
    }

    std::string held_;
    std::FILE* file_ = nullptr;
};

// Reads both pipes until the child has closed them.
void collect(int outFd, int errFd, Spool& out, Spool& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    Spool* sinks[2] = {&out, &err};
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
void writePrefixed(Spool& text, const std::string& prefix) {
    bool lineStart = true;
    text.forEachPiece([&](std::string_view piece) {
        while (!piece.empty()) {
            if (lineStart) {
                std::cerr << prefix;
            }
            const std::size_t end = piece.find('\n');
            const std::size_t take = end == std::string_view::npos ? piece.size() : end + 1;
            std::cerr << piece.substr(0, take);
            lineStart = end != std::string_view::npos;
            piece.remove_prefix(take);
        }
    });
    if (!lineStart) {
        std::cerr << '\n';
    }
    std::cerr.flush();
}

}  // namespace

bool forkForEachRecord(std::size_t count, std::size_t& index, int& exitCode,
                       const std::function<void(std::string_view)>& passedOn) {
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
        Spool output;
        Spool errors;
        collect(out[0], err[0], output, errors);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const std::string prefix = "Record " + std::to_string(k + 1) + ": ";
        writePrefixed(errors, prefix);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            output.forEachPiece([&](std::string_view piece) {
                std::cout << piece;
                if (passedOn) {
                    passedOn(piece);
                }
            });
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
