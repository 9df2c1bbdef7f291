// Base-pair lists (input and output id 6): a '>' name line, the sequence, a
// '$' line, then one pair per line.
#ifndef RIBOMORPH_BASEPAIRLIST_H
#define RIBOMORPH_BASEPAIRLIST_H

#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../../tools2/Vec.h"
#include "../Stem.h"

// The pair numbers of the file are taken as 0-based positions as they stand;
// a number past the sequence ends the run with "Range error.". The pairs come
// as the cells of a contact matrix (a CellList, stemhelp.h).
std::vector<std::pair<int, int>> readBPLCells(std::istream& is, std::string& sequence);
// The stems of readBPLCells with at least minStemLength pairs, letters from
// the sequence.
Vec<Stem> readBPLStems(std::istream& is, std::string& sequence, unsigned int minStemLength);
// The pairs are written 1-based.
void writeBPLStems(std::ostream& os, const std::string& name, const std::string& sequence,
                   const Vec<Stem>& stems);

#endif
