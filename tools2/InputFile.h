// Opening files for reading: every file the tool reads goes through here, so
// that a directory is refused and a UTF-8 byte-order mark is skipped alike.
#ifndef RIBOMORPH_INPUTFILE_H
#define RIBOMORPH_INPUTFILE_H

#include <cstdint>
#include <fstream>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>

// Opens the file and skips a byte-order mark at its start; false for an
// empty name, a directory or a file that cannot be opened.
bool openForReading(std::ifstream& file, const std::string& name);

// The message of a file that cannot be opened: the first line as the caller
// gives it ("Error opening input file!"), then the name and the reason:
// "NAME": no such file, a directory, no permission to read it, or the
// system's words; "no file was named" for an empty name.
std::string openFailureMessage(const std::string& firstLine, const std::string& name);
// Raises that message as an error of the kind ErrorKind::openFailure, placed
// in the file.
[[noreturn]] void openFailure(const std::string& firstLine, const std::string& name);
// The reason for the error number that opening a file gave.
std::string openErrorText(int errorNumber);

// The identity of an opened file: its device and inode numbers, which stay
// with it while it is renamed, and which another file put under its name,
// by a rename or a symbolic link, does not have.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity& other) const = default;
};

// A file opened for reading by its descriptor, so that what was opened can
// be told from what its name leads to later (identity): read as a stream
// from after a byte-order mark at its start (tellg tells the position), or
// at offsets.
class FileReader : public std::istream {
public:
    FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // As openForReading: false for an empty name, a directory or a file
    // that cannot be opened.
    bool open(const std::string& name);
    const FileIdentity& identity() const { return identity_; }
    // Up to size bytes from the offset (from the file's start) into to; the
    // count read, fewer only at the file's end or on a failure.
    std::size_t readAt(std::uint64_t offset, char* to, std::size_t size) const;

private:
    class Buffer : public std::streambuf {
    public:
        Buffer() = default;
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;
        ~Buffer() override;
        bool open(const std::string& name, FileIdentity& identity);
        int fd() const { return fd_; }

    protected:
        int_type underflow() override;
        std::streamsize xsgetn(char* s, std::streamsize n) override;
        pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override;

    private:
        std::size_t readSome(char* to, std::size_t size);

        int fd_ = -1;
        std::uint64_t position_ = 0;  // of the file at the end of the get area
        char area_[1 << 16];
    };
    Buffer buffer_;
    FileIdentity identity_;
};

// Skips the UTF-8 byte-order mark EF BB BF at the current position of the
// stream; anything else is left unread. It puts back up to two characters:
// for a file or text in memory, not for standard input (LineSource and
// readWholeInput skip a mark there in their own buffers).
void skipByteOrderMark(std::istream& is);

// The whole content of a file, or of standard input for the name "-", with
// a byte-order mark at its start skipped; false for an empty name, a
// directory or a file that cannot be opened.
bool readWholeInput(const std::string& name, std::string& text);

// An input stream over text that is already in memory, without a copy of
// it; the text must outlive the stream. Seeking works as on a file.
class TextStream : public std::istream {
public:
    explicit TextStream(std::string_view text);

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::string_view text);

    protected:
        pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    };
    Buffer buffer_;
};

// The lines of a stream, read in large pieces: a line is a view that stays
// valid until the next call. Lines end at '\n' (not part of the view); a
// last line without one is given too, marked as ended by the end of the
// input. A line longer than 32 MiB ends the run, as in getLine.
class LineSource {
public:
    // With skipMark, a byte-order mark at the start of the stream is no part
    // of the first line (for standard input, whose buffer cannot be relied
    // on to put back what skipByteOrderMark takes of a partial mark).
    explicit LineSource(std::istream& is, bool skipMark = false);

    // False when the input has no more lines.
    bool next(std::string_view& line);
    // Whether the line last given was ended by the end of the input rather
    // than by a line end.
    bool endedByInputEnd() const { return endedByInputEnd_; }
    // The line last given comes again at the next call.
    void giveAgain() { again_ = true; }
    // Where the line last given begins: bytes from the point of the stream
    // at which the reading began.
    std::uint64_t lineOffset() const { return lineOffset_; }
    // The bytes already read after the line last given (none while that
    // line is to come again), for a reader that takes whole lines of a known
    // shape in bulk: skipBuffered passes over the first count of them, which
    // end with a line end; lineOffset is then out of date until the next
    // line.
    std::string_view buffered() const {
        return again_ ? std::string_view() : std::string_view(buffer_.data() + begin_, end_ - begin_);
    }
    void skipBuffered(std::size_t count) { begin_ += count; }

private:
    bool fill();

    std::istream& is_;
    std::string buffer_;
    std::size_t begin_ = 0;  // the unread part of the buffer
    std::size_t end_ = 0;
    bool skipMark_ = false;
    bool inputEnded_ = false;
    bool endedByInputEnd_ = false;
    bool again_ = false;
    std::string_view last_;
    std::uint64_t dropped_ = 0;  // bytes read before the buffer's first
    std::uint64_t lineOffset_ = 0;
};

#endif
