// The record loop of --all and the passing on of what each record wrote.
#include "recordruns.h"

#include <cstring>
#include <iostream>
#include <string_view>

#include "../tools2/debug.h"
#include "recordchild.h"

namespace {

void writeAll(std::streambuf& out, std::string_view text) {
    if (!text.empty()) {
        out.sputn(text.data(), static_cast<std::streamsize>(text.size()));
    }
}

}  // namespace

// ------------------------------------------------------------------ Spool

Spool::~Spool() {
    clear();
}

// Closing a file made by tmpfile also deletes it, and a null file_ puts the spool back to holding
// text in memory, ready for the next record.
void Spool::clear() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    held_.clear();
    // Up to 64 KiB of capacity stays for the next record to reuse; a larger block is given back.
    if (held_.capacity() > (64u << 10)) {
        held_.shrink_to_fit();
    }
}

void Spool::put(const char* data, std::size_t size) {
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
        ERROR("Cannot hold the output of a record: writing its temporary file failed.");
    }
}

// The bytes are either all in held_ or all in file_. The move to the file comes when the total
// would pass kHeldBytes (a total of exactly kHeldBytes still stays in memory), and it lasts until
// clear().
void Spool::append(const char* data, std::size_t size) {
    if (file_ == nullptr && held_.size() + size > kHeldBytes) {
        file_ = std::tmpfile();
        if (file_ == nullptr) {
            ERROR("Cannot hold the output of a record: no temporary file.");
        }
        // What was held goes into the file before the new bytes, which keeps the order of writing.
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

// Text in memory comes as one piece, possibly empty; text in the file comes in pieces of at most
// 65536 bytes, cut without regard to line ends.
template <typename Take>
void Spool::forEachPiece(Take&& take) {
    if (file_ == nullptr) {
        take(std::string_view(held_));
        return;
    }
    // C requires a repositioning between writing a stream and reading it. The call also resets the
    // error indicator, so the check after the loop concerns the reading alone.
    std::rewind(file_);
    std::string buffer(1 << 16, '\0');
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file_)) > 0) {
        take(std::string_view(buffer.data(), got));
    }
    // fread returns 0 both at the end of the file and on an error; this tells them apart.
    if (std::ferror(file_)) {
        ERROR("Cannot read back the output of a record from its temporary file.");
    }
}

void Spool::writeTo(std::streambuf& out, const std::function<void(std::string_view)>& seen) {
    forEachPiece([&](std::string_view piece) {
        writeAll(out, piece);
        if (seen) {
            seen(piece);
        }
    });
}

// With the prefix "Record 3: ", the text "a\nb" becomes "Record 3: a\nRecord 3: b\n". lineStart
// lives outside the pieces, so a line cut between two of them gets its prefix once.
void Spool::writePrefixedTo(std::streambuf& out, const std::string& prefix) {
    // Each piece goes out in one write, prefixes and all: standard error is
    // unbuffered.
    bool lineStart = true;
    std::string prefixed;
    forEachPiece([&](std::string_view piece) {
        prefixed.clear();
        while (!piece.empty()) {
            if (lineStart) {
                prefixed += prefix;
            }
            const std::size_t end = piece.find('\n');
            const std::size_t take = end == std::string_view::npos ? piece.size() : end + 1;
            prefixed += piece.substr(0, take);
            lineStart = end != std::string_view::npos;
            piece.remove_prefix(take);
        }
        writeAll(out, prefixed);
    });
    // An unfinished last line is ended here, so that whatever follows starts on its own line.
    // Empty text leaves lineStart true and writes nothing.
    if (!lineStart) {
        writeAll(out, "\n");
    }
}

// ---------------------------------------------------------- RecordOutputs

RecordOutputs::RecordOutputs(std::size_t count, std::function<void(std::string_view)> passedOn)
    : count_(count), stdout_(std::cout.rdbuf()), stderr_(std::cerr.rdbuf()), passedOn_(std::move(passedOn)) {}

// Records are counted from 0 in next_ and from 1 in messages, so this has to run before next_
// moves on.
void RecordOutputs::passErrors() {
    if (err_.empty()) {
        return;
    }
    // What came before stays before, also where both streams go to one file.
    stdout_->pubsync();
    err_.writePrefixedTo(*stderr_, "Record " + std::to_string(next_ + 1) + ": ");
    stderr_->pubsync();
}

void RecordOutputs::succeeded() {
    passErrors();
    out_.writeTo(*stdout_, passedOn_);
    out_.clear();
    err_.clear();
    ++next_;
}

// The record's standard output is dropped, not written. A signal of 0 means the record ended
// without one, and then only the text in err_ tells of the failure.
void RecordOutputs::failed(int signal) {
    passErrors();
    if (signal != 0) {
        stdout_->pubsync();
        writeAll(*stderr_, "Record " + std::to_string(next_ + 1) + ": ended by signal " + std::to_string(signal) +
                               " (" + strsignal(signal) + ").\n");
        stderr_->pubsync();
    }
    out_.clear();
    err_.clear();
    ++failed_;
    ++next_;
}

// next_ and failed_ stay as they are: the same record runs again, and its partial text is not
// passed on twice.
void RecordOutputs::restart() {
    out_.clear();
    err_.clear();
}

int RecordOutputs::finish() {
    stdout_->pubsync();
    if (failed_ > 0) {
        writeAll(*stderr_, std::to_string(failed_) + " of " + std::to_string(count_) + " record" +
                               (count_ == 1 ? "" : "s") + " failed.\n");
        stderr_->pubsync();
    }
    return failed_ > 0 ? 1 : 0;
}

// ------------------------------------------------------------- the loop

namespace {

// Puts back the format and error state of the standard streams when a
// record ends, also when its failure is an exception (the fuzzing build).
class StreamStateGuard {
public:
    // Only references are kept, so the saved states must outlive the guard.
    StreamStateGuard(const std::ios& out, const std::ios& err) : out_(out), err_(err) {}
    ~StreamStateGuard() {
        restore(std::cout, out_);
        restore(std::cerr, err_);
    }
    StreamStateGuard(const StreamStateGuard&) = delete;
    StreamStateGuard& operator=(const StreamStateGuard&) = delete;

private:
    // The whole format state is copied only when a part of it that records
    // change differs: most records change none.
    static void restore(std::ios& stream, const std::ios& saved) {
        // copyfmt does not copy the error state, and it can throw if the exception mask it brings
        // matches an error bit still set; clearing first covers both.
        stream.clear();
        if (stream.flags() != saved.flags() || stream.precision() != saved.precision() ||
            stream.width() != saved.width() || stream.fill() != saved.fill() ||
            stream.exceptions() != saved.exceptions() || stream.getloc() != saved.getloc()) {
            stream.copyfmt(saved);
        }
    }

    const std::ios& out_;
    const std::ios& err_;
};

}  // namespace

// Covers first up to but not including last. An exception from convert leaves the loop without
// calling ended for that record.
void convertRecords(std::size_t first, std::size_t last, const RecordConversion& convert,
                    const std::function<void(std::size_t)>& ended) {
    // Each record starts from the streams' state before the first: no
    // format flag or error state of an earlier record is left.
    std::ios outFormat(nullptr);
    std::ios errFormat(nullptr);
    outFormat.copyfmt(std::cout);
    errFormat.copyfmt(std::cerr);
    for (std::size_t k = first; k < last; ++k) {
        const StreamStateGuard guard(outFormat, errFormat);
        convert(k);
        // Text still in the stream's buffer must go out before the end is reported, or in the
        // child the end mark would overtake it.
        std::cout.flush();
        ended(k);
    }
}

int convertEachRecord(std::size_t count, const RecordConversion& convert,
                      const std::function<void(std::string_view)>& passedOn) {
    // The whole count is one batch: the first call, with 0, gets count, and the next gets 0, which
    // stops the loop.
    return convertEachRecord([count](std::size_t before) { return before == 0 ? count : 0; }, convert, passedOn);
}

int convertEachRecord(const RecordBatchSource& nextBatch, const RecordConversion& convert,
                      const std::function<void(std::string_view)>& passedOn) {
    std::cout.flush();
    std::cerr.flush();
    RecordOutputs outputs(0, passedOn);
    for (std::size_t batch = nextBatch(0); batch > 0; batch = nextBatch(outputs.count())) {
        outputs.addRecords(batch);
        while (!outputs.done()) {
            // One call may stop at a failed record with others left; the loop then goes on from
            // outputs.next().
            containRecords(convert, outputs);
        }
    }
    return outputs.finish();
}
