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

#include "../../include/ribomorph/errors.h"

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
