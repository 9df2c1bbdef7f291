// The child process of --all: its records' standard output and error sent
// as frames through one pipe, and the parent reading them.
#include "recordchild.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "../tools2/debug.h"

namespace {

// A frame is a kind byte; output and errors frames add a 4-byte length and
// that many bytes.
constexpr char kOutput = 'o';
constexpr char kErrors = 'e';
constexpr char kEnded = 'd';
constexpr std::size_t kHeaderSize = 5;
constexpr std::size_t kBufferSize = 1 << 16;
constexpr std::size_t kLargestFrame = 1u << 30;

void putLength(char* to, std::uint32_t n) {
    for (int k = 0; k < 4; ++k) {
        to[k] = static_cast<char>((n >> (8 * k)) & 0xff);
    }
}

std::uint32_t getLength(const unsigned char* from) {
    std::uint32_t n = 0;
    for (int k = 0; k < 4; ++k) {
        n |= static_cast<std::uint32_t>(from[k]) << (8 * k);
    }
    return n;
}

// The child's end of the pipe: frames gathered in a buffer that goes out
// when it is full, whenever standard error is flushed, and at the end.
class FrameWriter {
public:
    explicit FrameWriter(int fd) : fd_(fd) { buffer_.reserve(kBufferSize + kHeaderSize); }

    void frame(char kind, const char* data, std::size_t size) {
        while (size > 0) {
            const std::size_t piece = size < kLargestFrame ? size : kLargestFrame;
            char header[kHeaderSize] = {kind};
            putLength(header + 1, static_cast<std::uint32_t>(piece));
            if (buffer_.size() + kHeaderSize + piece > kBufferSize) {
                flush();
            }
            buffer_.append(header, kHeaderSize);
            if (piece > kBufferSize / 2) {
                // Large pieces go out directly, after what is pending.
                flush();
                send(data, piece);
            } else {
                buffer_.append(data, piece);
            }
            data += piece;
            size -= piece;
        }
    }

    void ended() {
        buffer_.push_back(kEnded);
        if (buffer_.size() >= kBufferSize) {
            flush();
        }
    }

    void flush() {
        send(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

private:
    // A write that fails means the parent is gone: nobody reads the rest.
    void send(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = write(fd_, data, size);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                _exit(1);
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    int fd_;
    std::string buffer_;
};

// Standard output or error of the child: a stream buffer that gives what is
// written to the frame writer. Flushing standard error sends everything so
// far, so that the parent has it even if the record then crashes.
class FrameBuffer : public std::streambuf {
public:
    FrameBuffer(FrameWriter& writer, char kind) : writer_(writer), kind_(kind) { setp(area_, area_ + sizeof area_); }

protected:
    int_type overflow(int_type c) override {
        pass();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const std::size_t size = static_cast<std::size_t>(n);
        if (size <= static_cast<std::size_t>(epptr() - pptr())) {
            std::memcpy(pptr(), s, size);
            pbump(static_cast<int>(size));
        } else {
            pass();
            writer_.frame(kind_, s, size);
        }
        return n;
    }

    int sync() override {
        pass();
        if (kind_ == kErrors) {
            writer_.flush();
        }
        return 0;
    }

private:
    void pass() {
        writer_.frame(kind_, pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(area_, area_ + sizeof area_);
    }

    FrameWriter& writer_;
    char kind_;
    char area_[8192];
};

// In the child: converts the records, tells where each ends, and leaves
// with _exit (exit code 0) after the last; a record that fails is reported
// on standard error as the program reports a failure, which is sent, and
// the child leaves with exit code 1.
[[noreturn]] void runChild(int fd, std::size_t first, std::size_t last, const RecordConversion& convert) {
    FrameWriter writer(fd);
    FrameBuffer out(writer, kOutput);
    FrameBuffer err(writer, kErrors);
    std::cout.rdbuf(&out);
    std::cerr.rdbuf(&err);
    try {
        convertRecords(first, last, convert, [&](std::size_t) { writer.ended(); });
    } catch (...) {
        std::cerr << errorOfCurrentException().text() << std::endl;
        writer.flush();
        _exit(1);
    }
    std::cout.flush();
    writer.flush();
    _exit(0);
}

// In the parent: the frames of the child, until it closes the pipe.
class FrameReader {
public:
    explicit FrameReader(RecordOutputs& outputs) : outputs_(outputs) {}

    void take(const unsigned char* data, std::size_t size) {
        while (size > 0) {
            if (remaining_ > 0) {
                const std::size_t piece = size < remaining_ ? size : remaining_;
                const char* text = reinterpret_cast<const char*>(data);
                kind_ == kOutput ? outputs_.output(text, piece) : outputs_.errors(text, piece);
                remaining_ -= piece;
                data += piece;
                size -= piece;
                continue;
            }
            if (headerSize_ == 0 && data[0] == kEnded) {
                outputs_.succeeded();
                ++data;
                --size;
                continue;
            }
            header_[headerSize_++] = data[0];
            ++data;
            --size;
            if (headerSize_ == kHeaderSize) {
                kind_ = static_cast<char>(header_[0]);
                remaining_ = getLength(header_ + 1);
                headerSize_ = 0;
            }
        }
    }

private:
    RecordOutputs& outputs_;
    unsigned char header_[kHeaderSize] = {};
    std::size_t headerSize_ = 0;
    char kind_ = kOutput;
    std::size_t remaining_ = 0;
};

// The parent's hold on a child: the end of the pipe it reads and the
// child's process. When passing on what the child wrote fails (standard
// output gone), the child is ended and waited for before the failure goes
// on, so that no child outlives the run.
class ChildHold {
public:
    ChildHold(int fd, pid_t pid) : fd_(fd), pid_(pid) {}
    ChildHold(const ChildHold&) = delete;
    ChildHold& operator=(const ChildHold&) = delete;
    ~ChildHold() {
        if (pid_ > 0) {
            close(fd_);
            kill(pid_, SIGKILL);
            wait();
        }
    }

    int fd() const { return fd_; }
    // Closes the pipe and returns the child's wait status.
    int finish() {
        close(fd_);
        const int status = wait();
        pid_ = 0;
        return status;
    }

private:
    int wait() const {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }

    int fd_;
    pid_t pid_;
};
// In the child: it is to end as soon as the parent does, also while a
// record computes (nobody would read what it writes). On Linux the kernel
// kills it when the parent ends; the parent may have ended before that was
// asked for.
void endWithParent(pid_t parent) {
#ifdef __linux__
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
        _exit(1);
    }
#else
    (void)parent;
#endif
}

// Starts a child on the records from first to last, passes on what it
// writes, and returns its wait status.
int runInChild(std::size_t first, std::size_t last, const RecordConversion& convert, RecordOutputs& outputs) {
    std::cout.flush();
    std::cerr.flush();
    const std::string failure = "Cannot start the conversion of record " + std::to_string(first + 1) + ".";
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ERROR(failure);
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        ERROR(failure);
    }
    if (pid == 0) {
        endWithParent(parent);
        close(pipeEnds[0]);
        runChild(pipeEnds[1], first, last, convert);
    }
    close(pipeEnds[1]);
    ChildHold child(pipeEnds[0], pid);
    FrameReader reader(outputs);
    unsigned char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(child.fd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        reader.take(buffer, static_cast<std::size_t>(n));
    }
    return child.finish();
}

}  // namespace

void containRecords(const RecordConversion& convert, RecordOutputs& outputs) {
    const std::size_t first = outputs.next();
    int status = runInChild(first, outputs.count(), convert, outputs);
    if (outputs.done()) {
        return;
    }
    if (WIFSIGNALED(status) && outputs.next() + 1 < outputs.count()) {
        // The ends of the records before the crash may not all have been
        // sent: the first record not ended is converted again on its own.
        outputs.restart();
        const std::size_t alone = outputs.next();
        status = runInChild(alone, alone + 1, convert, outputs);
        if (outputs.next() > alone) {
            return;
        }
    }
    outputs.failed(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
