// Strands: where one molecule of a structure ends and the next begins. A
// structure of two or more molecules (a duplex, a complex) numbers the bases
// of all its strands continuously; a strand mark is never a position. The
// readers take the marks out of what they read ('&' and '+' in sequence and
// structure lines, the chain breaks and linkers of connection tables); the
// writers of formats that have a mark put it back.
#ifndef RIBOMORPH_STRANDS_H
#define RIBOMORPH_STRANDS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct Strands {
    // The 0-based position at which each strand after the first starts,
    // ascending, each strictly between 0 and the length (no strand is
    // empty); empty for a structure of one strand.
    std::vector<unsigned int> starts;
    // The name of every strand, where the input names them all; else empty.
    std::vector<std::string> names;

    bool several() const { return !starts.empty(); }
    std::size_t count() const { return starts.size() + 1; }
};

// The marks between strands in a sequence or structure line: '&'
// (ViennaRNA's RNAcofold and RNAmultifold, DSSR) and '+' (NUPACK).
bool isStrandMark(char c);

// Takes the strand marks out of a line and returns where the strands start.
// A mark at either end or beside another (an empty strand) ends the run with
// a message that names the line as what ("The structure").
std::vector<unsigned int> takeStrandMarks(std::string& text, std::string_view what);

// The same for the sequence and the structure line of one record: both mark
// the same strands, or only one of them marks them. A structure as long as
// the sequence with its marks that has no marks of its own gets them from
// the sequence where it has unpaired characters there (as a writer that took
// a mark for a base wrote it); those characters go. Lines that mark
// different strands end the run.
std::vector<unsigned int> takeRecordStrandMarks(std::string& sequence, std::string& structure);

// What a table row (CT) is besides a base: the flags of strandsOfTable.
enum TableRow : unsigned char {
    kBaseRow = 0,
    kNoBaseRow = 1,      // no base: a linker between two strands
    kChainStartRow = 2,  // the first base of a chain (a chain break before it)
};

// Takes the rows flagged kNoBaseRow out of a partner list (0-based, -1
// unpaired) and its sequence, numbering the rest on, and returns the
// strands: one starts after every run of such rows and at every row flagged
// kChainStartRow. A no-base row that is paired, or that stands at the
// table's start or end, ends the run with a message naming the format
// ("CT"). flags is as long as the list; the sequence too.
Strands strandsOfTable(std::vector<int>& partners, std::string& sequence, const std::vector<unsigned char>& flags,
                       std::string_view format);

// Names the strands from the structure's name when it has one part per
// strand between '&' marks, none empty ("a&b" names two strands a and b);
// else the strands stay unnamed.
void nameStrands(Strands& strands, std::string_view name);

// The strand (0-based) that holds the position.
std::size_t strandOf(const Strands& strands, std::size_t position);

// "2 strands of 74 and 76 positions", "1 strand of 150 positions"; with
// their names "2 strands (a, b) of 74 and 76 positions".
std::string strandLayoutText(const Strands& strands, std::size_t length);

// Ends the run when a strand would be empty or reach past the length.
void requireStrandsFit(const Strands& strands, std::size_t length);

// The text, one character per position, with '&' before the first position
// of every strand after the first (requireStrandsFit first).
std::string withStrandMarks(std::string_view text, const Strands& strands);

#endif
