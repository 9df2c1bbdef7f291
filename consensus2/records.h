// What the records of a structure input share: the text of one record, the
// lines and the collecting of records that the per-format splitters for
// --all build on (the format table names each format's splitter), and the
// notice of records left out of a conversion.
//
// The splitters are light and never fatal, so that a faulty record is found
// (and reported with its number) by the reader that converts it.
#ifndef RIBOMORPH_RECORDS_H
#define RIBOMORPH_RECORDS_H

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../include/ribomorph/errors.h"

// One record of an input: a view into the text it was cut from (which must
// outlive it), so that a hundred thousand records cost no copy of the input.
// A record that is no piece of the input (one structure of a suboptimal set,
// written with its set's sequence) is composed by its splitter and held in
// storage, which text then views; from is then where its block (the lines
// it was composed from, with the other records of that block) begins in the
// text it was cut from.
struct RecordText {
    std::string_view text;  // the record's lines, each with its line end
    std::string name;       // from its '>' line or CT header; empty when it has none
    std::shared_ptr<const std::string> storage = nullptr;
    const char* from = nullptr;
};

// Where a record begins in the text it was cut from.
inline const char* recordStart(const RecordText& record) {
    return record.from != nullptr ? record.from : record.text.data();
}

// The text from the start of first to the end of last, two views into the
// same text with first not after last.
std::string_view joinViews(std::string_view first, std::string_view last);

// Cuts an input of several records into the text of each (for --all; the
// format table names each format's splitter). The records tile the text:
// each starts where the one before it ends, the first at its start (the
// composed records of one block all start where the block does).
using RecordSplitter = std::vector<RecordText> (*)(std::string_view);

// The input of --all, read a window at a time instead of held: the bytes go
// into one anonymous shared mapping, which a child process shares rather
// than copies, and the records are cut from the whole lines in it. The
// caller converts every record of the window but the last (which may go on
// past it), then keeps the text from that record on and reads on; the window
// grows only when what is kept fills it, so memory is bounded by the largest
// record, not by the input.
class RecordWindow {
public:
    // The default window; a test gives a small one.
    static constexpr std::size_t kBytes = std::size_t(4) << 20;

    // Reads from the stream (a file opened by openForReading, or standard
    // input, whose byte-order mark it skips), filling the first window.
    explicit RecordWindow(std::istream& in, bool skipMark = false, std::size_t bytes = kBytes);
    ~RecordWindow();
    RecordWindow(const RecordWindow&) = delete;
    RecordWindow& operator=(const RecordWindow&) = delete;

    // The whole lines in the window (and, at the end of the input, a last
    // line without its end). A line longer than 32 MiB ends the run
    // ("Input line longer than 32 MiB!").
    std::string_view text() const { return std::string_view(data_, lines_); }
    // Whether text() runs to the end of the input.
    bool atEnd() const { return ended_ && lines_ == end_; }
    // Drops the text before byte keep of text() and reads on; with keep 0 the
    // window holds at least one more line afterwards (or the rest of the
    // input).
    void readOn(std::size_t keep);

private:
    void fill();
    void grow();

    std::istream& in_;
    char* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t end_ = 0;    // the bytes read into the window
    std::size_t lines_ = 0;  // of them, the whole lines
    bool ended_ = false;
};

// The records of a RecordWindow a batch at a time: every record the window
// holds but the last, which may go on past it (all of them at the end of
// the input), cut by the splitter, and but the other records composed from
// the last one's block; then the window reads on from the last record (its
// block) for the next batch. A batch is never empty: the window grows until
// it holds more than that or the rest of the input.
class RecordBatches {
public:
    RecordBatches(RecordWindow& window, RecordSplitter split) : window_(window), split_(split) {}
    // Makes the next batch; false when the input holds no more records.
    bool next();
    const std::vector<RecordText>& records() const { return records_; }

private:
    RecordWindow& window_;
    RecordSplitter split_;
    std::vector<RecordText> records_;
    std::size_t keep_ = 0;  // where the record kept for the next batch starts
    bool started_ = false;
};

// The lines of a text as views that keep their line ends.
std::vector<std::string_view> linesWithEnds(std::string_view text);

// Collects records from lines given one after the other, each record
// starting at a line the caller marks; lines before the first start go with
// the first record, lines after the last one with the last.
class RecordCollector {
public:
    explicit RecordCollector(std::vector<RecordText>& records) : records_(records) {}
    void add(std::string_view line, bool starts, const std::string& name = "");
    void finish();

private:
    std::vector<RecordText>& records_;
    std::string_view current_;
    std::string name_;
    bool seen_ = false;
};

// The title of a header's words: all of them, joined by one blank, or, when
// they give an energy as RNAstructure writes it ("ENERGY = -20.3 a name",
// "dG=-20.3 a name"), the words after it; empty when nothing follows the
// energy.
std::string titleAfterEnergy(const std::vector<std::string_view>& words);

// The name the first record of a text gives itself on its '>' line (its
// first word); empty when the first line that is not blank is no '>' line.
std::string firstFastaRecordName(std::string_view text);

// The note for records that were not converted; nothing for a count of 0.
void noteRecordsLeftOut(unsigned int count, ribomorph::Messages& messages);
// The note for the structures of the record converted after its first one
// (the ensemble and centroid lines of RNAfold -p); nothing for a count of 0.
void noteStructuresLeftOut(unsigned int count, ribomorph::Messages& messages);

#endif
