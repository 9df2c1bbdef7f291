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
#include <utility>
#include <vector>

#include "../../include/ribomorph/errors.h"
#include "../../tools2/Vec.h"
#include "../Stem.h"
#include "../core/firstlines.h"
#include "../core/records.h"
#include "../core/strands.h"

// Reads one table. Its strands, when it has several, go to strands: a chain
// break (a 0 as the previous or next position inside the table) starts a
// strand, and RNAstructure's linker between two strands (three unpaired
// rows I numbered 0, as bifold and DuplexFold write it) is no base: it goes,
// and the positions after it move up.
// The letters are upper-cased, unless keepCase asks for them as they stand.
void readCtSingle(std::istream& is, Vec<Stem>& stems, std::string& sequence, unsigned int minStemLength,
                  ribomorph::Messages& messages, Strands* strands = nullptr, bool keepCase = false);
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
    // strandStarts: where the strands after the first begin (none: one
    // strand); several are written with their chain breaks.
    void write(std::ostream& os, const std::string& sequence, const int* partners, const std::string& name = "",
               const std::vector<unsigned int>& strandStarts = {});
    // The same table of one strand, no name, from its pairs (count of them,
    // each once, no position in two): only the letters and the partners of
    // the paired positions are filled in, those of the table before cleared.
    void writePairs(std::ostream& os, const std::string& sequence, const std::pair<int, int>* pairs,
                    std::size_t count);

private:
    // Builds the lines up to the length.
    void reserve(std::size_t length);
    // The header and the first length lines.
    void put(std::ostream& os, const char* lines, std::size_t length, const std::string& name) const;
    // The first lines as several strands give them, into strandLines_: a
    // chain break (previous 0 at a strand's first base, next 0 at its last)
    // and each strand numbered from 1 in the last column.
    const char* withStrands(std::size_t length, const std::vector<unsigned int>& strandStarts);

    std::size_t built_ = 0;
    std::string strandLines_;
    // A slot of one line's length that holds the partner number of an
    // unpaired position, then the lines; letters and partners are filled in
    // for each write.
    std::string lines_;
    // The positions whose partners writePairs filled in; all may be set
    // after write.
    std::vector<int> paired_;  // the first pairedCount_ of it
    std::size_t pairedCount_ = 0;
    bool partnersClear_ = true;
};

// A table of 99,999 positions or more, whose numbers would run together,
// ends the run with "Index in CT file too large!" before its first line.
// The header is the length, then the name when there is one ("74 tRNA").
// Several strands are written as chain breaks: the previous position 0 at a
// strand's first base, the next position 0 at its last, and each strand
// numbered from 1 in the last column.
// The lines come from table when given (reused from table to table), else
// from a table of this call's own.
void writeCtSingle(std::ostream& os, const Vec<Stem>& stems, const std::string& sequence,
                   const std::string& name = "", const Strands* strands = nullptr, CtTable* table = nullptr);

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
// number (the header) and a next line that begins the table; under a
// header with a name, its base may be a digit, as the writer writes a
// sequence of digits.
bool looksLikeCt(const FirstLines& lines);
// Numbers alone that the CT reader still reads when --if 4 names it: a
// header that is a count alone, with nothing after it (the reader says the
// table is missing), or a count and maybe a name of numbers (as many
// words as a table line, too) before a first table line whose base is a
// digit and whose columns fit the count (the writer writes a sequence of
// digits as it is given).
bool ctOfNumbersAlone(const FirstLines& lines);

#endif
