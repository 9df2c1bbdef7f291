// Folding-program output (input id 8): records of RNAfold, RNA STRAND .dp
// and bpRNA .dbn files, with comment lines and wrapped lines. The reader,
// the record splitter for --all and the count of structures after the first.
#ifndef RIBOMORPH_FOLDINGOUTPUT_H
#define RIBOMORPH_FOLDINGOUTPUT_H

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "../include/ribomorph/errors.h"
#include "../tools2/Vec.h"
#include "Stem.h"
#include "helixplacement.h"
#include "records.h"
#include "strands.h"

// A line of a record that begins with one of these starts its structure.
inline constexpr std::string_view kStructureStartCharacters = ".-()[]{}<>,:_~";

// Reads one folding-program record: lines that begin with '#' and blank
// lines before it are skipped, then an optional '>' line, the sequence and
// the structure ('#' lines after the '>' line are skipped too; EternaFold's
// "Predicting using ... estimator." line before the record as well). The
// sequence runs on over the lines up to one that begins
// with a character of bracket notation (kStructureStartCharacters); the
// structure runs on over the following lines until it has the sequence's
// length, and what follows it on its last line after a blank (an energy) is
// dropped. A one-line sequence is kept as it stands; the pieces of a wrapped
// one are joined without white space. Inside a record, EternaFold's
// '>structure' line and LinearFold's '>verbose' line with the loop energies
// after it come before the structure, and a sequence written twice
// (LinearPartition -M) is one sequence. A record whose only line after its
// '>' line is a structure (brackets, no letter) has no sequence. The stream
// is left at the line after the record. False when the input holds no
// record at all.
bool readFoldingRecord(std::istream& is, std::string& sequence, std::string& structure);

// What folding-program output holds besides its first record's structure:
// the records after the first, and the structures of the first record after
// its own (the ensemble and centroid lines of RNAfold -p).
struct FurtherFolding {
    unsigned int records = 0;
    unsigned int structures = 0;
};
FurtherFolding countFurtherFolding(std::string_view text);
// The same when the first record was read already, its structure ending at
// afterStructure (where the reader stopped).
FurtherFolding countFurtherFolding(std::string_view text, std::size_t afterStructure);

// The records of folding-program output, as the reader reads them; lines
// that begin with a bracket character, '|' or a blank after a record (the
// extra structures, the ensemble and frequency lines of RNAfold -p) stay
// with it, and so do the annotation lines of a bpRNA structure file (.st,
// a record whose comments hold '#Name:') up to the next comment or '>'
// line. A record is named by its '>' line or its '#Name:' line.
std::vector<RecordText> splitFoldingRecords(std::string_view text);
// The name of the first record, as the splitter names it ('>' line or
// bpRNA's '#Name:' line); empty when it has none.
std::string firstFoldingRecordName(std::string_view text);

// In a layout of several structures over one sequence, or of structures
// without one (RNAsubopt, LinearFold --zuker, RNALfold, RNAduplex:
// foldinglayouts.h), the splitter composes each structure as a record of its
// own, and the records after the first are counted as records. This is the
// first of them, composed; empty for the other layouts, whose first record is
// read where it stands. A layout whose first record cannot be read ends the
// run with a message naming the line.
std::string composedFirstFoldingRecord(std::string_view text);

namespace StemTools {
// The first record (readFoldingRecord: optional '>' header, sequence,
// structure) as stems; an input without a record ends the run. pages, when
// given, receives the page of every pair (its bracket kind). The strand
// marks '&' and '+' of the sequence and the structure line are no positions
// (takeRecordStrandMarks): they go to strands, when given.
// A record without a sequence (a duplex) still has the length of its
// structure: structureLength, when given, receives it.
Vec<Stem> readRNAfold(std::istream& is, std::string& sequence, ribomorph::Messages& messages,
                      PairPages* pages = nullptr, Strands* strands = nullptr, std::size_t* structureLength = nullptr);
}  // namespace StemTools

#endif
