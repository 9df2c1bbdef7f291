// The record loop of --all: the records converted one after the other, what
// each wrote passed on in order, and a record that fails ending only itself.
// How a failure is contained is containRecords (recordchild.h).
#ifndef RIBOMORPH_RECORDRUNS_H
#define RIBOMORPH_RECORDRUNS_H

#include <cstddef>
#include <cstdio>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

// Converts the record of the index (0-based) to standard output and standard
// error; it fails as every conversion does (tools2/debug.h).
using RecordConversion = std::function<void(std::size_t)>;

// What one record writes to one stream: held in memory up to a few MiB, past
// that in an unnamed temporary file, so that the run stays small however
// much a record writes.
class Spool {
public:
    Spool() = default;
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;
    ~Spool();

    void append(const char* data, std::size_t size);
    bool empty() const { return held_.empty() && file_ == nullptr; }
    // Gives the text to the stream buffer, in order, and each piece of it to
    // seen when given.
    void writeTo(std::streambuf& out, const std::function<void(std::string_view)>& seen = {});
    // Every line of the text with the prefix; a last line without a line
    // end gets one.
    void writePrefixedTo(std::streambuf& out, const std::string& prefix);
    // Forgets the text (and closes the temporary file).
    void clear();

private:
    static constexpr std::size_t kHeldBytes = 4u << 20;
    template <typename Take>
    void forEachPiece(Take&& take);
    void put(const char* data, std::size_t size);

    std::string held_;
    std::FILE* file_ = nullptr;
};

// What the records wrote, passed on in the order of the records: for each,
// its standard error with every line prefixed "Record N: " (N 1-based), then
// its standard output when it succeeded. The output of a record that failed
// is left out. Writes to the stream buffers that standard output and
// standard error had when it was made.
class RecordOutputs {
public:
    // passedOn, when given, sees the standard output of every record that
    // succeeded, in pieces, as it is passed on (the comparison output sums
    // it).
    explicit RecordOutputs(std::size_t count, std::function<void(std::string_view)> passedOn = {});

    std::size_t count() const { return count_; }
    // More records to come after the ones counted (the next batch).
    void addRecords(std::size_t count) { count_ += count; }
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
    void passErrors();

    std::size_t count_;
    std::size_t next_ = 0;
    std::size_t failed_ = 0;
    std::streambuf* stdout_;
    std::streambuf* stderr_;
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
// when there are no more. Every record of a batch has ended before the next
// batch is asked for.
using RecordBatchSource = std::function<std::size_t(std::size_t)>;
int convertEachRecord(const RecordBatchSource& nextBatch, const RecordConversion& convert,
                      const std::function<void(std::string_view)>& passedOn = {});

#endif
