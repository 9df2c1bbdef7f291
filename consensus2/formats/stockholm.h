// Stockholm alignments (input id 10, output id 11): the rows and the
// consensus structure as the #=GC SS_cons line, and the other markup kept
// beside the rows. The writer and the content test; the markup and its
// reading are align/stockholmmarkup, the held alignment's reader is
// SimpleSequenceAlignment::readStockholm.
#ifndef RIBOMORPH_STOCKHOLM_H
#define RIBOMORPH_STOCKHOLM_H

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "../../tools2/Vec.h"
#include "../SequenceAlignment.h"
#include "../Stem.h"
#include "../core/stockholmmarkup.h"
#include "../core/firstlines.h"
#include "../notation/helixplacement.h"

// The refusal of a consensus line (#=GC SS_cons) that closes a pair before
// it opens one: in WUSS '(', '[', '{' and '<' open and an upper-case letter
// opens its pseudoknot page, so a kind whose first character is the closing
// one ('>' before any '<', 'a' before any 'A') is reversed, and Easel and
// cmbuild refuse the line. Empty when every kind opens first.
std::string reversedConsensusPair(std::string_view ssCons);
// The content test for --if auto: the header is the first line that is not
// blank.
bool looksLikeStockholm(const FirstLines& lines);

// Exactly n characters: cut, or padded with blanks on the right.
std::string conformName(const std::string& name, int n);
// The rows under their full first name words (the name column one blank
// wider than the longest name or markup label such as "#=GR NAME TAG", at
// least 20 characters) and the structure as the #=GC SS_cons line in the
// notation (classic with lower-case closing letters, A ... a; the pages of
// the pairs, when given, placed first). Rows of another length than the
// first, a row without a name and a structure the notation cannot show end
// the run before anything is written; a name two rows share is warned about.
// The markup, when given, goes out in the order Easel writes it: #=GF lines
// after the header, then #=GS lines, each row followed by its #=GR lines,
// the #=GC lines and last #=GC SS_cons. A #=GS line for a name that is no
// row's is left out with a note (Stockholm readers refuse it).
void writeStockholm(std::ostream& os, const Vec<Stem>& stems, const AlignmentRows& alignment,
                    ribomorph::Messages& messages, Notation notation = Notation::classic,
                    const StockholmMarkup* markup = nullptr, const PairPages* pages = nullptr);

#endif
