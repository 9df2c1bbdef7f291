// Stockholm alignments (input id 10, output id 11): the rows and the
// consensus structure as the #=GC SS_cons line. The writer and the content
// test; the reader is SimpleSequenceAlignment::readStockholm, declared with
// its class and defined in stockholm.cc.
#ifndef RIBOMORPH_STOCKHOLM_H
#define RIBOMORPH_STOCKHOLM_H

#include <ostream>
#include <string>

#include "../tools2/Vec.h"
#include "SequenceAlignment.h"
#include "Stem.h"
#include "formatdetect.h"
#include "helixplacement.h"

// Whether a first line marks a Stockholm file ("# STOCKHOLM 1.0").
bool isStockholmHeader(const std::string& line);
// The content test for --if auto: the header is the first line that is not
// blank.
bool looksLikeStockholm(const FirstLines& lines);

// Exactly n characters: cut, or padded with blanks on the right.
std::string conformName(const std::string& name, int n);
// The rows under their full first name words (the name column as wide as the
// longest name plus one blank, at least 20 characters) and the structure as
// the #=GC SS_cons line in the notation (classic with lower-case closing
// letters, A ... a; the pages of the pairs, when given, placed first). Rows of another length than the
// first, a row without a name and a structure the notation cannot show end
// the run before anything is written; a name two rows share is warned about
// on standard error.
void writeStockholm(std::ostream& os, const Vec<Stem>& stems, const AlignmentRows& alignment,
                    Notation notation = Notation::classic, const PairPages* pages = nullptr);

#endif
