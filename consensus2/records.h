// What the records of a structure input share: the text of one record, the
// lines and the collecting of records that the per-format splitters for
// --all build on (the format table names each format's splitter), and the
// notice of records left out of a conversion.
//
// The splitters are light and never fatal, so that a faulty record is found
// (and reported with its number) by the reader that converts it.
#ifndef RIBOMORPH_RECORDS_H
#define RIBOMORPH_RECORDS_H

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One record of an input: a view into the text it was cut from (which must
// outlive it), so that a hundred thousand records cost no copy of the input.
// A record that is no piece of the input (one structure of a suboptimal set,
// written with its set's sequence) is composed by its splitter and held in
// storage, which text then views.
struct RecordText {
    std::string_view text;  // the record's lines, each with its line end
    std::string name;       // from its '>' line or CT header; empty when it has none
    std::shared_ptr<const std::string> storage = nullptr;
};

// The text from the start of first to the end of last, two views into the
// same text with first not after last.
std::string_view joinViews(std::string_view first, std::string_view last);

// The records of an input as --all holds them: the text of every record and
// its name, in one anonymous shared mapping, which a child process shares
// rather than copies, so that starting one costs the same for ten records as
// for ten million. Read-only once made.
class SharedRecords {
public:
    // Copies the records (views into one text) and their names; throws
    // std::bad_alloc when the mapping cannot be made.
    explicit SharedRecords(const std::vector<RecordText>& records);
    ~SharedRecords();
    SharedRecords(const SharedRecords&) = delete;
    SharedRecords& operator=(const SharedRecords&) = delete;

    std::size_t size() const { return count_; }
    std::string_view text(std::size_t k) const;
    std::string_view name(std::size_t k) const;

private:
    struct Entry {
        std::size_t textStart;
        std::size_t textSize;
        std::size_t nameStart;
        std::size_t nameSize;
    };
    void* mapping_ = nullptr;
    std::size_t bytes_ = 0;
    std::size_t count_ = 0;
    const Entry* entries_ = nullptr;
    const char* chars_ = nullptr;
};

// The lines of a text as views that keep their line ends.
std::vector<std::string_view> linesWithEnds(const std::string& text);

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

// The notice on standard error for records that were not converted; nothing
// for a count of 0.
void noteRecordsLeftOut(unsigned int count);
// The notice for the structures of the record converted after its first one
// (the ensemble and centroid lines of RNAfold -p); nothing for a count of 0.
void noteStructuresLeftOut(unsigned int count);

#endif
