// The record loop of --all and the passing on of what each record wrote.
#include "recordruns.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>

#include "../../tools2/StringTools.h"
#include "../../tools2/debug.h"
#include "outputguard.h"

namespace {

void writeAll(std::streambuf& out, std::string_view text) {
    if (!text.empty()) {
        out.sputn(text.data(), static_cast<std::streamsize>(text.size()));
    }
}

}  // namespace

// ------------------------------------------------------------------ Spool

namespace {

// The folder of temporary files: TMPDIR when it is set and not empty, else
// /tmp.
std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// An unnamed file in the folder, gone when it is closed; -1 (errno set)
// when none can be made. Where the file system has no unnamed files, a
// named one is made and its name removed at once.
int unnamedFileIn(const std::string& folder) {
#ifdef O_TMPFILE
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return fd;
    }
#endif
    std::string name = folder + "/ribomorph-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) {
        ::unlink(name.c_str());
    }
    return named;
}

std::string quotedFolder(const std::string& folder) {
    return "\"" + quotedInput(folder) + "\"";
}

}  // namespace

Spool::~Spool() {
    clear();
}

void Spool::clear() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    inFile_ = 0;
    failure_.clear();
    held_.clear();
    if (held_.capacity() > (64u << 10)) {
        held_.shrink_to_fit();
    }
}

void Spool::openFile() {
    folder_ = temporaryFolder();
    fd_ = unnamedFileIn(folder_);
    if (fd_ < 0) {
        failure_ = "no temporary file in " + quotedFolder(folder_) + ": " + std::strerror(errno);
    }
}

// Writes to the file; a failure keeps what reached it and is noted.
void Spool::put(const char* data, std::size_t size) {
    while (size > 0 && failure_.empty()) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failure_ = "writing its temporary file in " + quotedFolder(folder_) +
                       " failed: " + std::strerror(n < 0 ? errno : ENOSPC);
            return;
        }
        inFile_ += static_cast<std::uint64_t>(n);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void Spool::append(const char* data, std::size_t size) {
    if (!failure_.empty() || size == 0) {
        return;
    }
    if (fd_ < 0 && held_.size() + size > kHeldBytes) {
        openFile();
        if (fd_ < 0) {
            return;
        }
        put(held_.data(), held_.size());
        held_.clear();
        held_.shrink_to_fit();
    }
    held_.append(data, size);
    if (fd_ >= 0 && held_.size() >= kWriteBytes) {
        hold();
    }
}

bool Spool::hold() {
    if (fd_ >= 0 && failure_.empty()) {
        put(held_.data(), held_.size());
        held_.clear();
    }
    return failure_.empty();
}

template <typename Take>
bool Spool::forEachPiece(Take&& take) {
    if (fd_ < 0) {
        take(std::string_view(held_));
        return true;
    }
    hold();
    std::string buffer(1 << 16, '\0');
    std::uint64_t offset = 0;
    while (offset < inFile_) {
        const ssize_t got = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            failure_ = std::string("reading back its temporary file failed: ") +
                       (got < 0 ? std::strerror(errno) : "the file is shorter than was written");
            return false;
        }
        take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool Spool::writeTo(std::streambuf& out, const std::function<void(std::string_view)>& seen) {
    return forEachPiece([&](std::string_view piece) {
        writeAll(out, piece);
        if (seen) {
            seen(piece);
        }
    });
}

bool Spool::writePrefixedTo(std::streambuf& out, const std::string& prefix) {
    // Each piece goes out in one write, prefixes and all: standard error is
    // unbuffered.
    bool lineStart = true;
    std::string prefixed;
    const bool read = forEachPiece([&](std::string_view piece) {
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
    if (!lineStart) {
        writeAll(out, "\n");
    }
    return read;
}

// ---------------------------------------------------------- RecordOutputs

namespace {

std::string recordPrefix(std::size_t index) {
    return "Record " + std::to_string(index + 1) + ": ";
}

// "N of M records" with the verb in number.
std::string ofRecords(std::size_t n, std::size_t count, const char* one, const char* more) {
    return std::to_string(n) + " of " + std::to_string(count) + " record" + (count == 1 ? "" : "s") + " " +
           (n == 1 ? one : more);
}

}  // namespace

RecordOutputs::RecordOutputs(std::size_t count, std::streambuf& out, std::streambuf& err,
                             std::function<void(std::string_view)> passedOn)
    : count_(count),
      stdout_(&out),
      stderr_(&err),
      checked_(dynamic_cast<CheckedOutputBuffer*>(stdout_)),
      passedOn_(std::move(passedOn)) {
    if (checked_ != nullptr) {
        checked_->setFailureReport(
            [this](const std::string& reason, std::uint64_t written) { writeFailed(reason, written); });
    }
}

RecordOutputs::~RecordOutputs() {
    if (checked_ != nullptr) {
        checked_->setFailureReport({});
    }
}

// The record's standard error, each line prefixed, and what of its
// messages could not be held.
void RecordOutputs::passErrors() {
    err_.hold();
    if (err_.empty() && err_.failure().empty()) {
        return;
    }
    // What came before stays before, also where both streams go to one file.
    stdout_->pubsync();
    if (!err_.writePrefixedTo(*stderr_, recordPrefix(next_))) {
        stop("Cannot pass on the messages of the record: " + err_.failure() + ".", next_);
    }
    if (!err_.failure().empty()) {
        writeAll(*stderr_, recordPrefix(next_) + "Cannot hold the messages of the record: " + err_.failure() + ".\n");
    }
    stderr_->pubsync();
}

// Notes where the record's output ends in the checked output, and forgets
// the records whose output was all written.
void RecordOutputs::noteEnd(bool failed) {
    if (checked_ == nullptr) {
        return;
    }
    while (!unwritten_.empty() && unwritten_.front().end <= checked_->written()) {
        unwritten_.pop_front();
    }
    unwritten_.push_back({next_, checked_->taken(), failed});
}

void RecordOutputs::succeeded() {
    const bool outputHeld = out_.hold();
    const bool errorsHeld = err_.hold();
    if (!outputHeld || !errorsHeld) {
        endFailed(true);
        return;
    }
    passErrors();
    if (!out_.writeTo(*stdout_, passedOn_)) {
        stop("Cannot pass on the output of the record: " + out_.failure() + ".", next_);
    }
    noteEnd(false);
    out_.clear();
    err_.clear();
    ++next_;
}

void RecordOutputs::failed() {
    endFailed(false);
}

// The record failed, or, after it succeeded, what it wrote could not be
// held whole.
void RecordOutputs::endFailed(bool afterSuccess) {
    passErrors();
    std::string why;
    if (afterSuccess && !out_.failure().empty()) {
        why = "Cannot hold the output of the record: " + out_.failure() + ".";
    }
    if (!why.empty()) {
        stdout_->pubsync();
        writeAll(*stderr_, recordPrefix(next_) + why + "\n");
        stderr_->pubsync();
    }
    noteEnd(true);
    out_.clear();
    err_.clear();
    ++failed_;
    ++next_;
}

// The records not converted from the record on, and those that failed
// before it: counted where the input was read to its end, else from the
// record on (the rest of the input is not read to count it).
std::string RecordOutputs::notConvertedLine(std::size_t record, std::size_t failedBefore) const {
    if (!allCounted_) {
        const std::string rest = std::to_string(record + 1) + " and every record after it were not converted.";
        return failedBefore == 0 ? "Record " + rest
                                 : std::to_string(failedBefore) + (failedBefore == 1 ? " record" : " records") +
                                       " before it failed; record " + rest;
    }
    const std::size_t notConverted = count_ - record;
    return failedBefore == 0 ? ofRecords(notConverted, count_, "was not converted.", "were not converted.")
                             : ofRecords(failedBefore, count_, "failed", "failed") + ", and " +
                                   std::to_string(notConverted) + (notConverted == 1 ? " was" : " were") +
                                   " not converted.";
}

// Ends the run after the message for the record, with the count of the
// records that failed before it and of those not converted from it on.
void RecordOutputs::stop(const std::string& message, std::size_t record) {
    std::size_t failedBefore = failed_;
    for (const Ended& ended : unwritten_) {
        failedBefore -= ended.failed && ended.record > record ? 1 : 0;
    }
    ERROR(recordPrefix(record) + message + "\n" + notConvertedLine(record, failedBefore));
}

// A write to the checked output failed after written bytes: the first
// record whose output it does not hold whole is the first that succeeded
// and ends past them, else the record being passed on.
void RecordOutputs::writeFailed(const std::string& reason, std::uint64_t written) {
    std::size_t record = std::min(next_, count_ - 1);
    for (const Ended& ended : unwritten_) {
        if (!ended.failed && ended.end > written) {
            record = ended.record;
            break;
        }
    }
    stop("Error writing the output: " + reason, record);
}

int RecordOutputs::finish() {
    stdout_->pubsync();
    if (failed_ > 0) {
        writeAll(*stderr_, ofRecords(failed_, count_, "failed.", "failed.") + "\n");
        stderr_->pubsync();
    }
    return failed_ > 0 ? 1 : 0;
}

// ------------------------------------------------------------- the loop

namespace {

// What a record writes to one of its streams, given to the outputs in
// pieces of up to 8 KiB.
class RecordStream : public std::streambuf {
public:
    RecordStream(RecordOutputs& outputs, bool errors) : outputs_(outputs), errors_(errors) {
        setp(area_, area_ + sizeof area_);
    }
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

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
            give(s, size);
        }
        return n;
    }

    int sync() override {
        pass();
        return 0;
    }

private:
    void give(const char* data, std::size_t size) {
        errors_ ? outputs_.errors(data, size) : outputs_.output(data, size);
    }
    void pass() {
        give(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(area_, area_ + sizeof area_);
    }

    RecordOutputs& outputs_;
    bool errors_;
    char area_[8192];
};

}  // namespace

void convertRecords(RecordOutputs& outputs, const RecordConversion& convert) {
    RecordStream outBuffer(outputs, false);
    RecordStream errBuffer(outputs, true);
    while (!outputs.done()) {
        // Streams of the record's own: no format flag or error state of an
        // earlier record is left.
        std::ostream out(&outBuffer);
        std::ostream err(&errBuffer);
        bool ok = true;
        try {
            convert(outputs.next(), out, err);
        } catch (...) {
            err << errorOfCurrentException().text() << '\n';
            ok = false;
        }
        outBuffer.pubsync();
        errBuffer.pubsync();
        // Passing on may fail (the run's output gone): that ends the run.
        ok ? outputs.succeeded() : outputs.failed();
    }
}

int convertEachRecord(std::size_t count, const RecordConversion& convert, std::ostream& out, std::ostream& err,
                      const std::function<void(std::string_view)>& passedOn) {
    return convertEachRecord([count](std::size_t before) { return RecordBatch{before == 0 ? count : 0, true}; },
                             convert, out, err, passedOn);
}

int convertEachRecord(const RecordBatchSource& nextBatch, const RecordConversion& convert, std::ostream& out,
                      std::ostream& err, const std::function<void(std::string_view)>& passedOn) {
    out.flush();
    err.flush();
    RecordOutputs outputs(0, *out.rdbuf(), *err.rdbuf(), passedOn);
    for (RecordBatch batch = nextBatch(0); batch.size > 0; batch = nextBatch(outputs.count())) {
        outputs.addRecords(batch.size, batch.last);
        convertRecords(outputs, convert);
    }
    return outputs.finish();
}
