// Connection tables, CT (input and output id 4): a header line with the
// number of positions, then one line per position with its partner. The
// reader, the writer, the record splitter for --all, the count of tables
// after the first and the content test.
#ifndef RIBOMORPH_CTFORMAT_H
#define RIBOMORPH_CTFORMAT_H

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "../tools2/Vec.h"
#include "Stem.h"
#include "formatdetect.h"
#include "records.h"

void readCtSingle(std::istream& is, Vec<Stem>& stems, std::string& sequence, unsigned int minStemLength);
// A table of 99,999 positions or more, whose numbers would run together,
// ends the run with "Index in CT file too large!" before its first line.
// The header is the length, then the name when there is one ("74 tRNA").
void writeCtSingle(std::ostream& os, const Vec<Stem>& stems, const std::string& sequence,
                   const std::string& name = "");
void writeChars(std::ostream& os, char c, unsigned int n);
// The lines of CT tables, built once and reused for every table: only the
// letters and the partners change, and a table of n positions is the first
// n lines of a longer one, so that one CtTable serves tables of every
// length (it grows to the longest). A length whose numbers would touch
// (n + 1 > 99999) is refused before the first byte of its table.
class CtTable {
public:
    CtTable() = default;
    // The table of the sequence with partners[i] the partner of position i,
    // -1 when unpaired. A name goes into the header after the length.
    void write(std::ostream& os, const std::string& sequence, const int* partners, const std::string& name = "");

private:
    // Builds the lines up to the length.
    void reserve(std::size_t length);

    std::size_t built_ = 0;
    // A slot of one line's length that holds the partner number of an
    // unpaired position, then the lines; letters and partners are filled in
    // for each write.
    std::string lines_;
};

// The CT tables in the rest of a stream after the one read.
unsigned int countFurtherCtTables(std::istream& is);

// The tables of a CT file: a header line whose first word is the number of
// lines that follow. What cannot be a header ends the splitting: the rest is
// one last record, for its reader to report. The name of a record is what
// follows the count, or its last word when the header gives an energy
// ("74  ENERGY = -20.3  name").
std::vector<RecordText> splitCtRecords(std::string_view text);

// The name the header of the first table of a text gives (as for the
// records); empty when it gives none.
std::string firstCtRecordName(std::string_view text);

// The content test of format detection: whether the words of the first line
// after a header are those of the first line of a table, "1 G 0 2 73 1".
bool isFirstCtLine(const std::vector<std::string_view>& words);
// The content test for --if auto: a first data line that begins with a
// number (the header) and a next line that begins the table.
bool looksLikeCt(const FirstLines& lines);

#endif
