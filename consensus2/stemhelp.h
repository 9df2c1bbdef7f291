// The structure formats: this header includes the module of every format
// (region lists, bracket notation read and written, CT, base-pair lists,
// plain and score matrices, folding-program output, BPSEQ, Stockholm) and
// declares the conversions they share: walking the pairs of a stem, the set
// cells of a contact matrix and the stems they form, partner lists, and the
// subset step.
#ifndef RIBOMORPH_STEMHELP_H
#define RIBOMORPH_STEMHELP_H

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../include/ribomorph/errors.h"
#include "../tools2/Vec.h"
#include "Stem.h"
#include "basepairlist.h"
#include "bpseq.h"
#include "bprna.h"
#include "bracketreading.h"
#include "ctformat.h"
#include "foldingoutput.h"
#include "helixplacement.h"
#include "matrixhelp.h"
#include "regionlist.h"
#include "stockholm.h"

// Structures are computed on the list of their pairs, in time and memory that
// grow with the input; only the formats that are matrices (plain and score
// matrices, --matrix, output id 3) build an n x n contact matrix. The tests
// hold a dense contact-matrix computation of every pair operation as their
// reference.

// The set cells (r, c), r < c, of a contact matrix, each listed once.
using CellList = std::vector<std::pair<int, int>>;

// ------------------------------------------------------ walking stem pairs
// What a walk over the pairs of a stem does with a pair that has an end
// outside 0 .. size - 1. Each format keeps the answer it has always given.
enum class OutOfRange {
    unchecked,          // take it as it is (writers that print the numbers)
    rangeError,         // "Range error." (matrix and cell building)
    warnAndStop,        // the rest of the stem is dropped; the caller warns
                        // (warnIllegalStemPosition)
    outOfBounds,        // "Stem index out of bounds!" (the bracket writer)
    outOfBoundsOrRange, // "Stem index out of bounds!" when the 5' end is past the
                        // end or the 3' end negative, else "Range error." (partner lists)
    matrixTooSmall,     // "Unsufficient matrix definition!" past the end,
                        // "Range error." below 0 (per-stem matrix values)
};

// The warning of OutOfRange::warnAndStop.
void warnIllegalStemPosition(const Stem& stem, long long size, ribomorph::Messages& messages);
// Ends the run with the message of the policy for the pair (x, y).
[[noreturn]] void stemPairOutOfRange(OutOfRange policy, long long x, long long y, long long size);

// Calls take(x, y) for the pairs (start + k, stop - k) of the stem, k from 0,
// applying the policy to a pair outside 0 .. size - 1. False when the walk
// stopped there (OutOfRange::warnAndStop).
template <typename Take>
bool forEachStemPair(const Stem& stem, long long size, OutOfRange policy, Take&& take) {
    const long long start = stem.getStart();
    const long long stop = stem.getStop();
    const long long length = stem.getLength();
    for (long long k = 0; k < length; ++k) {
        const long long x = start + k;
        const long long y = stop - k;
        if (policy != OutOfRange::unchecked && (x < 0 || y < 0 || x >= size || y >= size)) {
            if (policy == OutOfRange::warnAndStop) {
                return false;
            }
            stemPairOutOfRange(policy, x, y, size);
        }
        take(x, y);
    }
    return true;
}

// ---------------------------------------------------- contact-matrix cells
// generateStemsFromMatrix of a matrix whose set cells above the diagonal are
// exactly these (they are sorted and made unique first).
Vec<Stem> generateStemsFromCells(CellList cells, unsigned int minStemLength, const std::string& s);
// The cells in order of (first, second) without repeats.
void sortCells(CellList& cells);
// The pairs generateMatrixFromStems marks, as cells; a position outside
// 0 .. nSize - 1 ends with "Range error.". Positions paired with themselves
// are no cell; they are added to selfPairs when it is given.
CellList cellsFromStems(const Vec<Stem>& stems, unsigned int nSize, std::vector<int>* selfPairs = nullptr);

// ----------------------------------------------------------- the subset step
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

// ------------------------------------------------------------- partner lists
// The stems of a partner list (v[i] the partner of position i, -1 unpaired)
// with at least minStemLength pairs, letters from s.
Vec<Stem> convertConnectionsToStems(const Vec<int>& v, unsigned int minStemLength, const std::string& s);
Vec<int> convertStemsToConnections(const Vec<Stem>& stems, unsigned int nSize);
bool isPartOfStem(int n);
// The sequence of a partner list must be as long as the list: one of another
// length ends the run with the assertion report of convertConnectionsToStems,
// an empty one (for a list that is not empty) with "Internal error in line
// 17!".
void requireConnectionLength(std::size_t listSize, const std::string& s);

#endif
