// Structure files written by other tools: folding-program records with
// comment lines and wrapped lines (RNAfold, RNA STRAND .dp, bpRNA .dbn),
// BPSEQ tables, and counts of the records an input holds after the one
// converted.
#ifndef RIBOMORPH_OTHERFORMATS_H
#define RIBOMORPH_OTHERFORMATS_H

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "../tools2/Vec.h"
#include "Stem.h"

// Reads one folding-program record: lines that begin with '#' and blank
// lines before it are skipped, then an optional '>' line, the sequence and
// the structure. The sequence runs on over the lines up to one that begins
// with a character of bracket notation (.-()[]{}<>,:_~); the structure runs
// on over the following lines until it has the sequence's length, and what
// follows it on its last line after a blank (an energy) is dropped. A
// one-line sequence is kept as it stands; the pieces of a wrapped one are
// joined without white space. The stream is left at the line after the
// record. False when the input holds no record at all.
bool readFoldingRecord(std::istream& is, std::string& sequence, std::string& structure);

// The structures that follow in the rest of folding-program output: further
// records and extra structure lines (as RNAfold -p writes). sequenceLength
// is that of the record already read.
unsigned int countFurtherFoldingStructures(std::istream& is, std::size_t sequenceLength);

// The records of a FASTA-style bracket file after its first one.
unsigned int countFurtherBracketRecords(std::string_view text);

// The CT tables in the rest of a stream after the one read.
unsigned int countFurtherCtTables(std::istream& is);

// Reads a BPSEQ table: '#' lines and blank lines are skipped; every other
// line is "index base partner", 1-based, partner 0 for unpaired. Indices
// must run 1, 2, 3, ... and both ends of a pair must name each other; a
// fault ends the run with a message naming the line. Returns the 0-based
// partner list (-1 unpaired); sequence gets the bases, upper-cased. A line
// whose index is 1 again starts a further record: reading stops there and
// furtherRecords counts that record and the ones after it.
Vec<int> readBpseq(std::istream& is, std::string& sequence, unsigned int& furtherRecords);

// Writes the stems as a BPSEQ table over the sequence, after a comment line
// with the name. Pairs outside the sequence, a position paired with itself
// or a position in two pairs are refused with a message before anything is
// written.
void writeBpseq(std::ostream& os, const std::string& name, const Vec<Stem>& stems, const std::string& sequence);

// The notice on standard error for records that were not converted; nothing
// for a count of 0.
void noteRecordsLeftOut(unsigned int count);

#endif
