// Opening files for reading, with the byte-order mark skipped.
#include "InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <system_error>

#include "StringTools.h"
#include "debug.h"

// Opens files and hands out their bytes or lines in several ways: a checked ifstream, a stream
// over a descriptor that also reads at offsets, the whole input as one string, a stream over text
// in memory, and a line splitter with its own buffer. The byte-order mark is dropped once at the
// start of the input, either by putting back a partial match or inside a buffer that is already
// filled. Failed opens are reported as false, and the message functions work out the reason
// afterwards by trying the name again. Both the whole-input reader and the line splitter check the
// line length while data is still arriving, so memory stays bounded for a line that never ends.
std::string openErrorText(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
        case ENOTDIR:
            return "no such file";
        case EACCES:
        case EPERM:
            return "no permission to read it";
        case EISDIR:
            return "a directory";
        default:
            return std::generic_category().message(errorNumber);
    }
}

std::string openFailureMessage(const std::string& firstLine, const std::string& name) {
    if (name.empty()) {
        return firstLine + "\nno file was named";
    }
    std::error_code ec;
    std::string reason;
    // Tested before fopen, because on Linux a directory can be opened with "r" and would then get
    // the wrong reason. The error code keeps the test from throwing.
    if (std::filesystem::is_directory(name, ec)) {
        reason = "a directory";
    } else if (std::FILE* file = std::fopen(name.c_str(), "r")) {
        std::fclose(file);
        // The name opens now although the caller's attempt failed, so no system error is left to
        // name.
        reason = "cannot be read";
    } else {
        // errno still holds the result of the fopen in the condition above; no other call may come
        // between.
        reason = openErrorText(errno);
    }
    return firstLine + "\n\"" + name + "\": " + reason;
}

void openFailure(const std::string& firstLine, const std::string& name) {
    throw ribomorph::Error(ribomorph::ErrorKind::openFailure, openFailureMessage(firstLine, name)).inFile(name);
}

void skipByteOrderMark(std::istream& is) {
    static const unsigned char kMark[3] = {0xEF, 0xBB, 0xBF};
    for (int k = 0; k < 3; ++k) {
        // peek takes nothing, so at a mismatch exactly k characters have been consumed. For the
        // bytes EF BB 41 the mismatch comes at k = 2, and two ungets restore the start.
        if (is.peek() != kMark[k]) {
            // Only the start of the mark: put back what was taken.
            for (int back = 0; back < k; ++back) {
                is.unget();
            }
            // Peeking at the end of a short or empty file sets the end state; it is cleared so
            // that the caller's first read meets the end itself. A bad state is kept.
            is.clear(is.rdstate() & ~std::ios::failbit & ~std::ios::eofbit);
            return;
        }
        is.get();
    }
}

bool openForReading(std::ifstream& file, const std::string& name) {
    std::error_code ec;
    // Opening a directory as an ifstream can succeed on some systems and fail only at the first
    // read, so it is refused beforehand.
    if (name.empty() || std::filesystem::is_directory(name, ec)) {
        return false;
    }
    file.open(name);
    if (!file.is_open()) {
        return false;
    }
    skipByteOrderMark(file);
    return true;
}

FileReader::FileReader() : std::istream(nullptr) {
    // The base class is built before buffer_ exists and so starts with a null buffer. Setting the
    // real one clears the error state, which is why the fail state is set after it: nothing can be
    // read before open succeeds.
    rdbuf(&buffer_);
    setstate(std::ios::failbit);
}

bool FileReader::open(const std::string& name) {
    if (name.empty() || !buffer_.open(name, identity_)) {
        setstate(std::ios::failbit);
        return false;
    }
    // Removes the fail state left by the constructor or by the end of an earlier file; without
    // this the mark could not be read.
    clear();
    skipByteOrderMark(*this);
    return true;
}

// pread leaves the descriptor's own offset alone, so reading here disturbs neither the stream's
// position nor its get area. A short read is continued from where it stopped, and an interrupted
// one is repeated.
std::size_t FileReader::readAt(std::uint64_t offset, char* to, std::size_t size) const {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(buffer_.fd(), to + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

FileReader::Buffer::~Buffer() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool FileReader::Buffer::open(const std::string& name, FileIdentity& identity) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    position_ = 0;
    // An empty get area drops what was still unread of an earlier file.
    setg(area_, area_, area_);
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        return false;
    }
    struct stat file;
    // A directory can be opened read-only, so it is recognised here. Asking the descriptor rather
    // than the name ensures that the identity belongs to the file actually opened.
    if (::fstat(fd_, &file) != 0 || S_ISDIR(file.st_mode)) {
        ::close(fd_);
        // Keeps the destructor and a later open from closing the same descriptor number again.
        fd_ = -1;
        return false;
    }
    identity = {static_cast<std::uint64_t>(file.st_dev), static_cast<std::uint64_t>(file.st_ino)};
    return true;
}

// Every sequential read goes through here, so position_ stays equal to the bytes taken from the
// file. Zero means that nothing more came, whether at the end, on a failure or with no file open.
std::size_t FileReader::Buffer::readSome(char* to, std::size_t size) {
    for (;;) {
        const ssize_t n = fd_ < 0 ? 0 : ::read(fd_, to, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        const std::size_t got = n > 0 ? static_cast<std::size_t>(n) : 0;
        position_ += got;
        return got;
    }
}

FileReader::Buffer::int_type FileReader::Buffer::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    const std::size_t got = readSome(area_, sizeof area_);
    // Set even when nothing came: the area is then empty and its old bytes cannot be given twice.
    setg(area_, area_, area_ + got);
    return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

// What the get area holds, then large reads straight into the caller's
// memory.
std::streamsize FileReader::Buffer::xsgetn(char* s, std::streamsize n) {
    std::size_t wanted = static_cast<std::size_t>(n);
    std::size_t given = 0;
    while (given < wanted) {
        const std::size_t held = static_cast<std::size_t>(egptr() - gptr());
        if (held > 0) {
            const std::size_t take = std::min(held, wanted - given);
            std::memcpy(s + given, gptr(), take);
            gbump(static_cast<int>(take));
            given += take;
            continue;
        }
        std::size_t got = 0;
        // The get area is empty at this point, so bytes can bypass it without getting out of
        // order. With 1000 bytes held and 100000 wanted, the held ones are copied first and the
        // remaining 99000, at least the area's 65536, are read directly.
        if (wanted - given >= sizeof area_) {
            got = readSome(s + given, wanted - given);
            given += got;
        } else if (!traits_type::eq_int_type(underflow(), traits_type::eof())) {
            // Only a sign that underflow refilled the area; the next round copies the bytes and
            // counts them.
            got = 1;
        }
        if (got == 0) {
            break;
        }
    }
    return static_cast<std::streamsize>(given);
}

FileReader::Buffer::pos_type FileReader::Buffer::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                         std::ios_base::openmode which) {
    // Only where the reading stands is told.
    if (offset != 0 || dir != std::ios_base::cur || (which & std::ios_base::in) == 0) {
        return pos_type(off_type(-1));
    }
    // position_ lies at the end of the get area, so the unread bytes are subtracted: 100 bytes
    // read with 40 unread gives 60. A skipped mark counts, so the first position after it is 3.
    return pos_type(static_cast<off_type>(position_) - static_cast<off_type>(egptr() - gptr()));
}

namespace {

// The rest of the stream, in pieces, with the bound on the length of a line
// checked as it grows: an input without line ends cannot take all the memory.
void readBounded(std::istream& is, std::string& text, std::size_t expectedSize) {
    text.clear();
    text.reserve(expectedSize);
    char piece[1 << 16];
    std::size_t lineLength = 0;
    while (is) {
        is.read(piece, sizeof(piece));
        const std::size_t got = static_cast<std::size_t>(is.gcount());
        // The length of the line running at the end of the piece.
        const char* lastEnd = piece + got;
        // Searches backwards for the last line end. For a piece "ab\ncd" it stops after the '\n',
        // and the running length becomes 5 - 2 - 1 = 2. Lines wholly inside the piece need no
        // check, being shorter than the piece.
        while (lastEnd != piece && lastEnd[-1] != '\n') {
            --lastEnd;
        }
        lastEnd = lastEnd == piece ? nullptr : lastEnd - 1;
        if (lastEnd == nullptr) {
            lineLength += got;
        } else {
            // Lines ended inside the piece: the first one started before it.
            const char* firstEnd = static_cast<const char*>(std::memchr(piece, '\n', got));
            if (lineLength + static_cast<std::size_t>(firstEnd - piece) > MAX_LINE_LENGTH) {
                ERROR("Input line longer than 32 MiB!");
            }
            lineLength = got - static_cast<std::size_t>(lastEnd - piece) - 1;
        }
        if (lineLength > MAX_LINE_LENGTH) {
            ERROR("Input line longer than 32 MiB!");
        }
        // Also reached for the last, partly filled piece: read has then failed, but gcount still
        // tells how many bytes came.
        text.append(piece, got);
    }
}

}  // namespace

bool readWholeInput(const std::string& name, std::string& text) {
    if (name == "-") {
        readBounded(std::cin, text, 0);
        // Standard input may be unable to take characters back, so the mark is cut from the
        // finished text. A text shorter than three bytes compares unequal.
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            text.erase(0, 3);
        }
        return true;
    }
    std::ifstream file;
    if (!openForReading(file, name)) {
        return false;
    }
    // Room for the whole file at once, when its size is known.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(name, ec);
    // The size is only a hint for reserving memory. When it is unknown or at least 1 GiB, the text
    // grows as the data comes.
    readBounded(file, text, !ec && size < (std::uintmax_t(1) << 30) ? static_cast<std::size_t>(size) : 0);
    return true;
}

TextStream::Buffer::Buffer(std::string_view text) {
    // setg wants non-const pointers; this class itself never writes through them.
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
}

TextStream::Buffer::pos_type TextStream::Buffer::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                         std::ios_base::openmode which) {
    if ((which & std::ios_base::in) == 0) {
        return pos_type(off_type(-1));
    }
    off_type base = 0;
    if (dir == std::ios_base::cur) {
        base = gptr() - eback();
    } else if (dir == std::ios_base::end) {
        base = egptr() - eback();
    }
    const off_type target = base + offset;
    // The place just after the last character is allowed, as the end of the text. In a text of 10
    // characters read up to 4, an offset of -5 from the current place is refused.
    if (target < 0 || target > egptr() - eback()) {
        return pos_type(off_type(-1));
    }
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

TextStream::Buffer::pos_type TextStream::Buffer::seekpos(pos_type position, std::ios_base::openmode which) {
    // A seek to an absolute position calls this function, whose base version always fails.
    return seekoff(off_type(position), std::ios_base::beg, which);
}

TextStream::TextStream(std::string_view text) : std::istream(nullptr), buffer_(text) {
    // buffer_ is built after the base class, so it is attached here; doing so also clears the bad
    // state that the null buffer caused.
    rdbuf(&buffer_);
}

LineSource::LineSource(std::istream& is, bool skipMark) : is_(is), skipMark_(skipMark) {}

// Moves the unread part to the front and reads the next piece after it;
// false when nothing more came.
bool LineSource::fill() {
    constexpr std::size_t kPiece = 1 << 16;
    if (inputEnded_) {
        return false;
    }
    if (begin_ > 0) {
        // Counts the bytes leaving the front, so that dropped_ + begin_ is the same stream offset
        // before and after the move.
        dropped_ += begin_;
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (buffer_.size() < end_ + kPiece) {
        // Doubling keeps the copying for a long line low. The move and this resize are what end
        // the life of earlier line views.
        buffer_.resize(std::max(2 * buffer_.size(), end_ + kPiece));
    }
    const std::streamsize got =
        is_.rdbuf() == nullptr ? 0 : is_.rdbuf()->sgetn(buffer_.data() + end_, static_cast<std::streamsize>(kPiece));
    if (got <= 0) {
        inputEnded_ = true;
        // Reading through the stream buffer does not touch the stream's state, so the end is
        // recorded by hand for callers that test the stream.
        is_.setstate(std::ios::eofbit | std::ios::failbit);
        return false;
    }
    end_ += static_cast<std::size_t>(got);
    return true;
}

bool LineSource::next(std::string_view& line) {
    if (again_) {
        again_ = false;
        line = last_;
        return true;
    }
    if (skipMark_) {
        skipMark_ = false;
        // One read may bring fewer than three bytes, for example from a pipe, so filling goes on
        // until the mark can be judged or the input ends. After a skipped mark the first line's
        // offset is 3.
        while (end_ - begin_ < 3 && fill()) {
        }
        if (std::string_view(buffer_.data() + begin_, end_ - begin_).starts_with("\xEF\xBB\xBF")) {
            begin_ += 3;
        }
    }
    std::size_t searched = begin_;
    while (true) {
        const void* found = std::memchr(buffer_.data() + searched, '\n', end_ - searched);
        if (found != nullptr) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
            if (at - begin_ > MAX_LINE_LENGTH) {
                ERROR("Input line longer than 32 MiB!");
            }
            line = std::string_view(buffer_.data() + begin_, at - begin_);
            lineOffset_ = dropped_ + begin_;
            begin_ = at + 1;
            endedByInputEnd_ = false;
            last_ = line;
            return true;
        }
        // Checked before more is read, so the buffer cannot go on growing for a line without an
        // end.
        if (end_ - begin_ > MAX_LINE_LENGTH) {
            ERROR("Input line longer than 32 MiB!");
        }
        // Bytes already searched are not searched again: with begin_ 10 and end_ 25, the 15 unread
        // bytes move to 0 to 14 and the search resumes at 15.
        searched = end_ - begin_;  // fill moves the unread part to the front
        if (!fill()) {
            break;
        }
    }
    // Nothing is left after the last line end, so a final '\n' does not produce an extra empty
    // line.
    if (begin_ == end_) {
        return false;
    }
    line = std::string_view(buffer_.data() + begin_, end_ - begin_);
    lineOffset_ = dropped_ + begin_;
    begin_ = end_;
    endedByInputEnd_ = true;
    last_ = line;
    return true;
}
