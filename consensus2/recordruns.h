// The record loop of --all: the records converted one after the other, what
// each wrote passed on in order, and a record that fails ending only itself.
// How a failure is contained is containRecords (recordchild.h).
#ifndef RIBOMORPH_RECORDRUNS_H
#define RIBOMORPH_RECORDRUNS_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

// Converts the record of the index (0-based) to standard output and standard
// error; it fails as every conversion does (tools2/debug.h).
using RecordConversion = std::function<void(std::size_t)>;

// What one record writes to one stream: held in memory up to a few MiB,
// past that in an unnamed temporary file in the folder that TMPDIR names
// (else /tmp), so that the run stays small however much a record writes.
// Every write to the file is checked. A text that cannot be held whole (no
// temporary file, a write that failed on a full disk) ends no run: the
// spool keeps what reached the file, drops the rest, and failure() says
// why, so that the record fails with that message.
class Spool {
public:
    Spool() = default;
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;
    ~Spool();

    void append(const char* data, std::size_t size);
    bool empty() const { return held_.empty() && fd_ < 0; }
    // Puts what is gathered for the temporary file into it; false when the
    // text is not held whole.
    bool hold();
    // Why the text is not held whole or could not be read back, as the
    // part of a message after "Cannot hold ...: "; empty while all is well.
    const std::string& failure() const { return failure_; }
    // Gives the text to the stream buffer, in order, and each piece of it to
    // seen when given; false when the temporary file could not be read back
    // (failure() says why).
    bool writeTo(std::streambuf& out, const std::function<void(std::string_view)>& seen = {});
    // Every line of the text with the prefix; a last line without a line
    // end gets one. False as for writeTo.
    bool writePrefixedTo(std::streambuf& out, const std::string& prefix);
    // Forgets the text (and closes the temporary file).
    void clear();

private:
    static constexpr std::size_t kHeldBytes = 4u << 20;
    // Past kHeldBytes, text is gathered into pieces this large before each
    // write to the file.
    static constexpr std::size_t kWriteBytes = 1u << 20;
    template <typename Take>
    bool forEachPiece(Take&& take);
    void openFile();
    void put(const char* data, std::size_t size);

    std::string held_;  // the text, or the part not yet in the file
    int fd_ = -1;
    std::uint64_t inFile_ = 0;  // bytes in the file
    std::string folder_;        // of the file
    std::string failure_;
};

class CheckedOutputBuffer;

// What the records wrote, passed on in the order of the records: for each,
// its standard error with every line prefixed "Record N: " (N 1-based), then
// its standard output when it succeeded. The output of a record that failed
// is left out; so is that of a record whose output could not be held whole,
// which fails with a message saying why. Writes to the stream buffers that
// standard output and standard error had when it was made. When standard
// output is the run's checked output (outputguard.h), a write to it that
// fails ends the run with a message naming the first record whose output it
// does not hold whole, and how many records were not converted.
class RecordOutputs {
public:
    // passedOn, when given, sees the standard output of every record that
    // succeeded, in pieces, as it is passed on (the comparison output sums
    // it).
    explicit RecordOutputs(std::size_t count, std::function<void(std::string_view)> passedOn = {});
    ~RecordOutputs();
    RecordOutputs(const RecordOutputs&) = delete;
    RecordOutputs& operator=(const RecordOutputs&) = delete;

    std::size_t count() const { return count_; }
    // More records to come after the ones counted (the next batch); last
    // when the input holds no more after them.
    void addRecords(std::size_t count, bool last) {
        count_ += count;
        allCounted_ = last;
    }
    // The record being written: the first that has not ended.
    std::size_t next() const { return next_; }
    bool done() const { return next_ >= count_; }

    // What the record being written writes to standard output and error.
    void output(const char* data, std::size_t size) { out_.append(data, size); }
    void errors(const char* data, std::size_t size) { err_.append(data, size); }

    // The record being written ended well: its output is passed on.
    void succeeded();
    // It failed (ended by the signal, when not 0): only its standard error
    // is passed on.
    void failed(int signal = 0);
    // Forgets what it wrote so far, as if it had not started.
    void restart();

    // After the last record: the line that counts the failures, if any, and
    // the exit code (1 when a record failed).
    int finish();

private:
    // Where the output of a record that ended lies in the checked output.
    struct Ended {
        std::size_t record;
        std::uint64_t end;  // bytes of the output up to the record's end
        bool failed;
    };
    void passErrors();
    void endFailed(int signal, bool inChild);
    void noteEnd(bool failed);
    std::string notConvertedLine(std::size_t record, std::size_t failedBefore) const;
    [[noreturn]] void stop(const std::string& message, std::size_t record);
    [[noreturn]] void writeFailed(const std::string& reason, std::uint64_t written);

    std::size_t count_;
    bool allCounted_ = true;  // count_ is every record of the input
    std::size_t next_ = 0;
    std::size_t failed_ = 0;
    std::streambuf* stdout_;
    std::streambuf* stderr_;
    CheckedOutputBuffer* checked_;  // stdout_, when it is the checked output
    std::deque<Ended> unwritten_;   // the records whose output may not all be written yet
    Spool out_;
    Spool err_;
    std::function<void(std::string_view)> passedOn_;
};

// The records from first to last (exclusive), one after the other, each
// followed by ended(index); a failure ends the loop where it happens.
void convertRecords(std::size_t first, std::size_t last, const RecordConversion& convert,
                    const std::function<void(std::size_t)>& ended);

// Converts the count records (--all) and returns the exit code: 0 when every
// record succeeded, else 1 after a line on standard error that counts the
// failures. After a failure the records go on with the next one. passedOn
// is as for RecordOutputs.
int convertEachRecord(std::size_t count, const RecordConversion& convert,
                      const std::function<void(std::string_view)>& passedOn = {});

// The same for records that come a batch at a time: nextBatch, given the
// number of records before it, makes the next batch ready for convert
// (which is given the index of a record among all) and returns its size, 0
// when there are no more, and whether the input holds no more after it.
// Every record of a batch has ended before the next batch is asked for.
struct RecordBatch {
    std::size_t size = 0;
    bool last = true;
};
using RecordBatchSource = std::function<RecordBatch(std::size_t)>;
int convertEachRecord(const RecordBatchSource& nextBatch, const RecordConversion& convert,
                      const std::function<void(std::string_view)>& passedOn = {});

#endif
