// BPSEQ tables (input id 9, output id 19): one line per position, "index
// base partner", 1-based, partner 0 for unpaired. The reader, the writer, the
// record splitter for --all and the content test.
#ifndef RIBOMORPH_BPSEQ_H
#define RIBOMORPH_BPSEQ_H

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "../../tools2/Vec.h"
#include "../Stem.h"
#include "../core/firstlines.h"
#include "../core/records.h"

// Reads a BPSEQ table: '#' lines and blank lines are skipped; every other
// line is "index base partner", after an optional '>name' line and a line of
// the sequence (which must hold the bases of the table). Indices must run
// 1, 2, 3, ... and both ends of a pair must name each other; a fault ends the
// run with a message naming the line. Returns the 0-based partner list (-1
// unpaired); sequence gets the bases as they stand. A line whose index is 1
// again, or a '>' line, starts a further record: reading stops there and
// furtherRecords counts that record and the ones after it.
Vec<int> readBpseq(std::istream& is, std::string& sequence, unsigned int& furtherRecords);

// Writes the stems as a BPSEQ table over the sequence, after a comment line
// with the name. Pairs outside the sequence, a position paired with itself
// or a position in two pairs are refused with a message before anything is
// written.
void writeBpseq(std::ostream& os, const std::string& name, const Vec<Stem>& stems, const std::string& sequence);

// The tables of a BPSEQ file: a data line with the index 1 starts one, with
// the '#' lines just before it; so does a '>' line (LinearPartition writes
// each table under a '>name' line and the sequence). A record is named by
// its '>' line, or by its comment line when it has exactly one ("# name",
// as the writer writes it; IPknot's "# name (max pF=...)").
std::vector<RecordText> splitBpseqRecords(std::string_view text);
// The name of the first record, as the splitter names it; empty when it has
// none.
std::string firstBpseqRecordName(std::string_view text);

// The content test of format detection: whether the words of a first data
// line are those of the first line of a table, "1 G 73".
bool isFirstBpseqLine(const std::vector<std::string_view>& words);
// The same, on the input's first lines: its content test for --if auto.
bool looksLikeBpseq(const FirstLines& lines);
// Numbers alone that the BPSEQ reader still reads when --if 9 names it: a
// table whose bases are digits (the writer writes a sequence of digits as it
// is given), its first line numbered 1 and the next, if any, 2.
bool bpseqOfNumbersAlone(const FirstLines& lines);

#endif
