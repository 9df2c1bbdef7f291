// Checked standard output: the stream buffer that reports the first failed
// write and ends the run.
#include "outputguard.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "../../tools2/debug.h"

CheckedOutputBuffer::CheckedOutputBuffer(int fd) : fd_(fd) {
    setp(buffer_, buffer_ + sizeof(buffer_));
}

void CheckedOutputBuffer::writeAll(const char* data, std::size_t n) {
    while (n > 0 && !failed_) {
        const ssize_t written = ::write(fd_, data, n);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            const int reason = written < 0 ? errno : ENOSPC;
            // Discard everything from here on, also the flush at exit.
            failed_ = true;
            setp(buffer_, buffer_ + sizeof(buffer_));
            if (report_) {
                report_(std::strerror(reason), written_);
            }
            failWith(ribomorph::ErrorKind::output, std::string("Error writing the output: ") + std::strerror(reason));
        }
        written_ += static_cast<std::uint64_t>(written);
        data += written;
        n -= static_cast<std::size_t>(written);
    }
}

void CheckedOutputBuffer::drain() {
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    setp(buffer_, buffer_ + sizeof(buffer_));
    writeAll(buffer_, pending);
}

CheckedOutputBuffer::int_type CheckedOutputBuffer::overflow(int_type c) {
    if (failed_) {
        return traits_type::eof();
    }
    drain();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize CheckedOutputBuffer::xsputn(const char* s, std::streamsize n) {
    if (failed_) {
        return 0;
    }
    const std::size_t count = static_cast<std::size_t>(n);
    if (count >= sizeof(buffer_) / 2) {
        // Large pieces go out directly, after what is pending.
        drain();
        writeAll(s, count);
        return n;
    }
    if (count <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), s, count);
        pbump(static_cast<int>(count));
        return n;
    }
    drain();
    if (count < sizeof(buffer_)) {
        std::memcpy(pptr(), s, count);
        pbump(static_cast<int>(count));
    } else {
        writeAll(s, count);
    }
    return n;
}

int CheckedOutputBuffer::sync() {
    if (failed_) {
        return -1;
    }
    drain();
    return 0;
}

CheckedStream::CheckedStream(std::ostream& os, int fd)
    : os_(os), previous_(os.rdbuf()), previousExceptions_(os.exceptions()), buffer_(fd) {
    os_.flush();
    os_.rdbuf(&buffer_);
    // The error of a failed write leaves the stream's operations instead of
    // being taken for a bad stream.
    os_.exceptions(std::ios::badbit);
}

void CheckedStream::flush() {
    os_.flush();
}

void CheckedStream::stopRaising() {
    os_.exceptions(std::ios::goodbit);
}

CheckedStream::~CheckedStream() {
    // Nothing is raised from here: what could fail was flushed before.
    os_.exceptions(std::ios::goodbit);
    os_.clear();
    os_.flush();
    os_.rdbuf(previous_);
    os_.exceptions(previousExceptions_);
}
