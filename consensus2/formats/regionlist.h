// Region lists (input and output id 1): one helix per line, its number, its
// 1-based start and stop, its length and its energy.
#ifndef RIBOMORPH_REGIONLIST_H
#define RIBOMORPH_REGIONLIST_H

#include <istream>
#include <ostream>
#include <string_view>
#include <vector>

#include "../../tools2/Vec.h"
#include "../Stem.h"
#include "../core/firstlines.h"

// The list up to its first blank line or a number not above the one before;
// lines of fewer than five words and '#' lines are skipped.
Vec<Stem> readStems(std::istream& is);
// The list with the offset added to every position; a position that would
// fall outside 1 .. 2147483647, which the reader reads back as another one
// or refuses, ends the run before anything is written.
void writeStems(std::ostream& os, const Vec<Stem>& stems, int offset);
std::ostream& writeStem(std::ostream& os, const Stem& stem, int index, int offset);

// The content test of format detection: whether the words of a first data
// line are those of a region-list line, " 1 )  5  20  4  -3.2" or
// "1)  5  20  4  -3.2".
bool isRegionListLine(const std::vector<std::string_view>& words);
// The same, on the input's first lines: its content test for --if auto.
bool looksLikeRegionList(const FirstLines& lines);

#endif
