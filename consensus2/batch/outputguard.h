// Checked standard output: every byte the run writes to standard output goes
// through a buffer that writes to the file descriptor itself and ends the run
// with a message and exit code 1 at the first write that fails (a full disk,
// a reader that went away), instead of losing the result silently.
#ifndef RIBOMORPH_OUTPUTGUARD_H
#define RIBOMORPH_OUTPUTGUARD_H

#include <cstdint>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

// A stream buffer over a file descriptor. The first failing write raises
// the error "Error writing the output: " and the system's reason
// (ErrorKind::output); after that everything is discarded.
class CheckedOutputBuffer : public std::streambuf {
public:
    // Says what a failed write means, with the system's reason and the bytes
    // that reached the descriptor before it, and raises the error of it.
    using FailureReport = std::function<void(const std::string& reason, std::uint64_t written)>;

    explicit CheckedOutputBuffer(int fd);
    CheckedOutputBuffer(const CheckedOutputBuffer&) = delete;
    CheckedOutputBuffer& operator=(const CheckedOutputBuffer&) = delete;

    // The bytes that reached the descriptor so far.
    std::uint64_t written() const { return written_; }
    // Whether a write failed (everything is discarded since).
    bool failed() const { return failed_; }
    // The bytes taken so far: those written and those still in the buffer.
    std::uint64_t taken() const { return written_ + static_cast<std::uint64_t>(pptr() - pbase()); }
    // While set (not empty), a failed write is reported by report instead
    // of the error above.
    void setFailureReport(FailureReport report) { report_ = std::move(report); }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void writeAll(const char* data, std::size_t n);
    void drain();

    int fd_;
    bool failed_ = false;
    std::uint64_t written_ = 0;
    FailureReport report_;
    char buffer_[1 << 16];
};

// Puts a CheckedOutputBuffer over a descriptor under the stream for the
// lifetime of this object, and lets the error of a failed write leave the
// stream's operations (badbit raises); the stream gets its old buffer and
// exception mask back at the end.
class CheckedStream {
public:
    CheckedStream(std::ostream& os, int fd);
    ~CheckedStream();
    // Writes out what is buffered; raises the error of a failed write.
    void flush();
    // From here on a failed write only marks the stream bad (so that the
    // report of a failure on standard error, which flushes the stream
    // first, raises nothing).
    void stopRaising();
    // Whether a write failed.
    bool failed() const { return buffer_.failed(); }
    CheckedStream(const CheckedStream&) = delete;
    CheckedStream& operator=(const CheckedStream&) = delete;

private:
    std::ostream& os_;
    std::streambuf* previous_;
    std::ios::iostate previousExceptions_;
    CheckedOutputBuffer buffer_;
};

#endif
