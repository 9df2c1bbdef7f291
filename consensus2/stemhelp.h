// Structure formats and conversions: region lists, bracket notation,
// connection tables and partner lists, base-pair lists, contact matrices and
// folding-program output.
#ifndef RIBOMORPH_STEMHELP_H
#define RIBOMORPH_STEMHELP_H

#include <istream>
#include <ostream>
#include <string>

#include "../tools2/Vec.h"
#include "Stem.h"

// Region lists (1-based positions in the file).
Vec<Stem> readStems(std::istream& is);
void writeStems(std::ostream& os, const Vec<Stem>& stems, int offset);
std::ostream& writeStem(std::ostream& os, const Stem& stem, int index, int offset);

#endif
