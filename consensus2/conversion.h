// The conversion of one structure between reading and writing, as the
// program and the public API share it: the reader a text goes to (a format
// id or --if auto), the reading of one text into the run state, the fixed
// transformation sequence (collapse or expansion against one row, --wc,
// --consensus, the conflict count, the working sequence and length,
// --subset, --nested) and the checks before the writer of the output id.
// Warnings, notes and progress go to the run state's messages.
#ifndef RIBOMORPH_CONVERSION_H
#define RIBOMORPH_CONVERSION_H

#include <ostream>
#include <string>
#include <string_view>

#include "formattable.h"
#include "runstate.h"

// The reader of the input id or, for --if auto, the one the content asks
// for (the id the run state's options then hold). Compressed data and the
// tool's reports are refused, and a reader that takes any text refuses an
// input of another format or hands it over (readerFor).
Reader chooseReader(RunState& st, std::string_view text);

// One text, the whole input or one record, read into the run state; the
// strands take their names from the structure's where it names them all.
void readText(RunState& st, std::string_view text, Reader read);

// --join-strands: a structure of several strands becomes one chain, with a
// note (whose names the structure: "structure", "reference (--compare)").
void joinStrands(const RunOptions& o, Strands& strands, const char* whose, ribomorph::Messages& messages);

// A step that moves positions (--collapse, --expand, --subset) would leave
// the strand breaks where they were: before the steps, a structure of
// several strands is refused, unless --join-strands made it one chain.
void refuseMovingStrands(const RunState& st);

// A blank, a control character or a byte outside ASCII in the working
// sequence is no base letter: it becomes N, with one warning.
void replaceUnprintableLetters(RunState& st);

// The fixed sequence of steps between reading and writing; the order does
// not depend on the order of the options.
void transform(RunState& st);

// The writer of the output id, after the checks that come before anything
// is written: an unknown id, a gapped sequence for an output of one
// molecule, several strands for an output that cannot mark them, the
// letters of the sequence.
void writeResult(RunState& st, std::ostream& os);

#endif
