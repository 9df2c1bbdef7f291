// What goes wrong and what is worth saying: the one error value every
// failure of the library raises, and the sink that warnings, notes and
// progress messages go to. The program writes an error's text and a line
// end on standard error and ends with exit code 1; a warning or note goes to
// standard error and a progress message to standard output, each with a
// line end, as it is given. Part of the public interface (ribomorph.h), and
// used by every layer of the library.
#ifndef RIBOMORPH_ERRORS_H
#define RIBOMORPH_ERRORS_H

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace ribomorph {

// What kind of failure an error is.
enum class ErrorKind {
    failure,      // the input or the request cannot be converted (most messages)
    usage,        // an option, or options together, that a run cannot take
    option,       // the option reader's two lines: given twice, two values, no value
    number,       // a word that is no number: the word's line, then the reason
    openFailure,  // a file that cannot be opened or read: its line, then "NAME": reason
    output,       // writing the result failed
    allocation,   // not enough memory for the input
    assertion,    // the two-line assertion report: a fault of the tool
    internal,     // "Internal error in line N!" and other faults of the tool
};

// The kind's name as the enumerator spells it ("failure", "openFailure",
// ...), as the Python and JavaScript errors carry it.
inline const char* errorKindName(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::failure: return "failure";
        case ErrorKind::usage: return "usage";
        case ErrorKind::option: return "option";
        case ErrorKind::number: return "number";
        case ErrorKind::openFailure: return "openFailure";
        case ErrorKind::output: return "output";
        case ErrorKind::allocation: return "allocation";
        case ErrorKind::assertion: return "assertion";
        case ErrorKind::internal: return "internal";
    }
    return "failure";
}

// A failure: the exact lines the tool writes for it (joined by line ends,
// the last without one), their kind, and, where the library knows them, the
// file being read and the 1-based line of it.
class Error : public std::exception {
public:
    Error(ErrorKind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    ErrorKind kind() const noexcept { return kind_; }
    // The lines, as the tool writes them before the last line end.
    const std::string& text() const noexcept { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }
    // The file being read when the failure was found; empty when not known.
    const std::string& file() const noexcept { return file_; }
    // The line of that file (1-based); 0 when not known.
    std::size_t line() const noexcept { return line_; }

    // The same error, placed in a file (kept when it has one already).
    Error& inFile(std::string file) {
        if (file_.empty()) {
            file_ = std::move(file);
        }
        return *this;
    }
    // The same error, placed on a line of the file read.
    Error& onLine(std::size_t line) {
        line_ = line;
        return *this;
    }

private:
    ErrorKind kind_;
    std::string text_;
    std::string file_;
    std::size_t line_ = 0;
};

// Where the messages of a conversion go that do not end it. Each call
// gives one message of one or more lines, without the last line end.
class Messages {
public:
    virtual ~Messages() = default;
    // Something in the input was taken otherwise than it says, or dropped
    // ("Warning: ...", "Strange line: ...").
    virtual void warning(std::string_view text) = 0;
    // What the run did that the user may not expect ("Note: ...").
    virtual void note(std::string_view text) = 0;
    // Progress of --verbose.
    virtual void progress(std::string_view text) = 0;
};

}  // namespace ribomorph

#endif
