// The reference computation of every pair operation: each structure goes
// through a dense n x n contact matrix, or one column at a time, exactly as
// the formats define it. The shipped library computes the same on lists of
// pairs; the unit tables and the differential test compare the two.
#ifndef RIBOMORPH_TESTS_REFERENCE_DENSE_H
#define RIBOMORPH_TESTS_REFERENCE_DENSE_H

#include <istream>
#include <ostream>
#include <string>

#include "consensus2/CompensationScorer.h"
#include "consensus2/SequenceAlignment.h"
#include "consensus2/Stem.h"
#include "consensus2/alignhelp.h"
#include "consensus2/comparison.h"
#include "consensus2/nesting.h"
#include "consensus2/stemhelp.h"
#include "tools2/Vec.h"

namespace dense {

// ------------------------------------------------------- contact matrices
// nSize x nSize, 1.0 at both cells of every pair; a pair outside ends the
// run with "Range error.".
Vec<Vec<double>> generateMatrixFromStems(const Vec<Stem>& stems, unsigned int nSize);

// ------------------------------------------------------- bracket notation
// Contact matrix of all seven delimiter classes, each read from the string
// masked down to it; pkCounter counts the classes that occur.
// pages, when given, receives the class of every pair as its page rank.
Vec<Vec<double>> secToMatrix(const std::string& sec, double val, unsigned int& pkCounter,
                             ribomorph::Messages& messages, PairPages* pages = nullptr);
// Contact matrix of the one class (d1, d2); the first of the two in the
// string opens.
Vec<Vec<double>> secToMatrix(const std::string& sec, double val, char d1, char d2, ribomorph::Messages& messages);
Vec<Stem> stemsFromBracketFasta(std::istream& is, unsigned int& pkCounter, unsigned int& length,
                                ribomorph::Messages& messages, PairPages* pages = nullptr,
                                Strands* strands = nullptr);
// The crossing test of the bracket writer, stem against stem.
bool isStemConflicting(const Stem& stem1, const Stem& stem2);
// Stem n crosses one of the stems before it in the list.
bool isPseudoKnotStem(const Vec<Stem>& stem, unsigned int n);
std::string stemsToBracketFasta(const Vec<Stem>& stemsOrig, const std::string& sequence,
                                Notation notation = Notation::classic);
std::string stemsToBracketFasta(const Vec<Stem>& stems, unsigned int len, Notation notation = Notation::classic);
// With the input's pages, for a Stockholm file or not (BracketStyle).
std::string stemsToBracketFasta(const Vec<Stem>& stems, unsigned int len, const BracketStyle& style);

namespace StemTools {
Vec<Stem> readRNAfold(std::istream& is, std::string& sequence, ribomorph::Messages& messages,
                      PairPages* pages = nullptr, Strands* strands = nullptr, std::size_t* structureLength = nullptr);
}  // namespace StemTools

// ---------------------------------------------------------- base-pair lists
Vec<Vec<double>> readBPL(std::istream& is, std::string& sequence);
Vec<Stem> readBPLStems(std::istream& is, std::string& sequence, unsigned int minStemLength);

// ----------------------------------------------------------- subset step
Vec<Stem> selectStemSubset(const Vec<Stem>& stems, std::string& sequence, unsigned int length,
                           const Vec<unsigned int>& subset, double thresh, unsigned int minStemLength,
                           ribomorph::Messages& messages);

// ------------------------------------------------ alignment operations
// One column after the other, as the formats define it.
void collapseAlignment(SequenceAlignment& alignment, unsigned int row, Vec<Stem>& stems);
// The matrix form is a matrix by format: the shipped one.
inline Vec<Vec<double>> collapseAlignment(const std::string& sequence, const Vec<Vec<double>>& matrix) {
    return ::collapseAlignment(sequence, matrix);
}
// The same for rows whose columns are cut as they are read: the rows are
// held, collapsed step by step, and the reference row's residue columns kept.
void collapseAllColumns(AlignmentColumns& alignment, unsigned int row, Vec<Stem>& stems);
std::string expandSecondary(const AlignmentRows& alignment, unsigned int row, Vec<Stem>& stems);
Vec<Stem> removeNonConsensus(double thresh, const AlignmentRows& alignment, const Vec<Stem>& stems);
Vec<Stem> removeNonComplementary(const std::string& sequence, const Vec<Stem>& stems);
unsigned int countConflictingBasePairs(const Vec<Stem>& stems, unsigned int nSize, double thresh);

// ------------------------------------------------ per-sequence structures
// Extends every helix of the matrix at both ends while the letters form
// allowed pairs and neither position is paired elsewhere.
void simpleGrow3(Vec<Vec<double>>& matrix, const std::string& sequence, double thresh,
                 const CompensationScorer& scorer);
// Zeroes every entry whose two letters are not complementary.
void removeNonMatching(Vec<Vec<double>>& matrix, const std::string& sequence);
// Neither p nor q is paired with a third position.
bool isNonConflictingPair(const Vec<Vec<double>>& matrix, int p, int q, double thresh);
void writeIndividual(std::ostream& os, const Vec<Vec<double>>& consensus, const std::string& sequence,
                     const CompensationScorer& scorer);
void writeIndividuals(std::ostream& os, const Vec<Stem>& stems, const AlignmentRows& alignment,
                      const CompensationScorer& scorer);
void writeIndividualNoGrow(std::ostream& os, Vec<Vec<double>> matrix, const std::string& sequence,
                           double thresh, int format, int gapRemoval, Notation notation = Notation::classic);
void writeIndividualsNoGrow(std::ostream& os, const Vec<Stem>& stems, const AlignmentRows& alignment,
                            const CompensationScorer& scorer, int format, int gapRemoval,
                            Notation notation = Notation::classic);

// ------------------------------------------------------------ --nested
// The largest nested subset by the whole interval table over the ranks of
// all pair ends (endRanks), 2m x 2m cells, without parts: F[l][r] is the
// best of the pairs with both ends in l .. r, and the walk back keeps the
// pair at the 5' end of an interval whenever the best keeps it.
PairList largestNestedSubset(const PairList& pairs);

// ---------------------------------------------------------- comparison
// The counts through the contact matrices of both structures: exact true
// positives are the cells set in both; with the slip, a largest matching by
// one augmenting path per reference pair, the neighbours looked up in the
// predicted matrix.
PairCounts comparePairs(const PairList& reference, const PairList& predicted, long long length, bool slip);

}  // namespace dense

#endif
