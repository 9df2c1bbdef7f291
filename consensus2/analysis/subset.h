// The subset step (--subset): the structure restricted to listed positions,
// on the pairs of its stems or, where the matrix is written or every cell
// counts, on the whole contact matrix.
#ifndef RIBOMORPH_SUBSET_H
#define RIBOMORPH_SUBSET_H

#include <string>

#include "../../include/ribomorph/errors.h"
#include "../../tools2/Vec.h"
#include "../Stem.h"

// The structure restricted to the listed positions, renumbered in list
// order: a pair is kept when both its ends are listed and the number of stems
// that hold it reaches thresh; stems outside 0 .. length - 1 are warned about
// and cut (OutOfRange::warnAndStop), the list is checked as getSubset checks
// it. The sequence, when not empty, becomes its listed letters.
Vec<Stem> selectStemSubset(const Vec<Stem>& stems, std::string& sequence, unsigned int length,
                           const Vec<unsigned int>& subset, double thresh, unsigned int minStemLength,
                           ribomorph::Messages& messages);
// The same step where it needs the whole contact matrix: in matrix mode (the
// matrix is written) and for a threshold of 0 or below (every cell reaches
// it). The matrix is left restricted to the listed positions.
Vec<Stem> selectMatrixSubset(const Vec<Stem>& stems, std::string& sequence, unsigned int length,
                             const Vec<unsigned int>& subset, double thresh, unsigned int minStemLength,
                             Vec<Vec<double>>& matrix, ribomorph::Messages& messages);
// Whether the subset step needs the matrix (see selectMatrixSubset).
bool subsetNeedsMatrix(bool matrixMode, double thresh);

#endif
