// Matrix helpers: the plain matrix reader and the gap-fraction rescaling of
// a contact matrix over an alignment.
#ifndef RIBOMORPH_MATRIXHELP_H
#define RIBOMORPH_MATRIXHELP_H

#include <istream>

#include "../tools2/Vec.h"
#include "SequenceAlignment.h"

// One row per line of white-space separated numbers; empty lines and lines
// starting with '#' are skipped. Rows are taken as they come.
Vec<Vec<double>> readPlainMatrix(std::istream& is);

// Multiplies every off-diagonal entry (i, j) by the share of rows with a
// residue ('-' is the only gap here) in both columns, raised to alpha.
void gapFracRescale(Vec<Vec<double>>& matrix, const SequenceAlignment& ali, double alpha);

#endif
