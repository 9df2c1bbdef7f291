// Operations that tie structures and matrices to an alignment: gap collapse
// and expansion with respect to one row, and the complementarity and
// consensus filters with the conflict count.
#ifndef RIBOMORPH_ALIGNHELP_H
#define RIBOMORPH_ALIGNHELP_H

#include <array>
#include <string>
#include <vector>

#include "../../tools2/StringTools.h"
#include "../../tools2/Vec.h"
#include "../SequenceAlignment.h"
#include "../Stem.h"
#include "../stemhelp.h"

// ------------------------------------------------ columns and residues
// Both '-' and '.' are gaps in the alignment operations.
inline bool isGap(char c) {
    return c == GAP_CHAR || c == GAP_ALT;
}

// The residues of one alignment row and where they stand.
struct ResidueMap {
    std::string residues;          // the row without its gaps
    std::vector<int> residueOf;    // column -> residue index, -1 on a gap
    std::vector<int> columnOf;     // residue index -> column
};
ResidueMap mapResidues(const std::string& row);
// The same into a map whose memory is reused row after row; columnOf is
// left empty unless asked for.
void mapResidues(const std::string& row, ResidueMap& map, bool withColumns);
// Ends the run when the row is not as long as the alignment (its first row).
void requireAlignedLength(const AlignmentRows& alignment, unsigned int row);
// Whether the row holds a character other than a gap.
bool rowHasResidue(const AlignmentRows& alignment, unsigned int row);

// ------------------------------------------------ gap collapse and expansion
// As the formats define them, structures are rebuilt from partner lists after
// every single deletion or insertion. The whole-row operations do all columns
// at once where that gives the same result, and go one column after the other
// where it may not (the predicates below).
void deletePositionInStems(Vec<Stem>& stems, std::string sequence, unsigned int delPos);
void collapseAlignment(SequenceAlignment& alignment, unsigned int row, unsigned int column, Vec<Stem>& stems);
// Deletes every column in which the row has a gap from the alignment and the
// structure.
void collapseAlignment(SequenceAlignment& alignment, unsigned int row, Vec<Stem>& stems);
// The same where collapseStepByStep is false: all columns at once, the
// alignment's columns cut by keepColumns (the way collapseAlignment takes
// then, and the one an alignment read again from its file takes).
void collapseAllColumns(AlignmentColumns& alignment, unsigned int row, Vec<Stem>& stems);
void insertGapInStems(Vec<Stem>& stems, std::string& sequence, unsigned int insPos);
void expandSecondary(const AlignmentRows& alignment, unsigned int row, unsigned int insPos,
                     std::string& sequence, Vec<Stem>& stems);
// Inserts the gaps of the row into a structure given over its residues;
// returns the row with '-' for every gap.
std::string expandSecondary(const AlignmentRows& alignment, unsigned int row, Vec<Stem>& stems);
std::vector<unsigned int> getNoGapSubset(const std::string& sequence);

// Where the whole-row operations go one column after the other:
// rows of different lengths, or a reference row without residues or of one
// column: the step-by-step way fails part-way, with its own message.
bool collapseStepByStep(const AlignmentRows& alignment, unsigned int row);
// the reference row is not as long as the alignment, or the structure has at
// most one position: the step-by-step way fails part-way, with its own message.
bool expandStepByStep(const AlignmentRows& alignment, const std::string& reference,
                      const std::string& residues);
// a position in two different pairs: a partner list keeps only one of them,
// so every step must start from what the step before it left.
bool hasSharedPositions(const Vec<Stem>& stems, unsigned int size);
Vec<Vec<double>> collapseAlignment(const std::string& sequence, const Vec<Vec<double>>& matrix);
void expandMatrix(const std::string& sequence, Vec<Vec<double>>& matrix);
void insertGapInMatrix(Vec<Vec<double>>& matrix, unsigned int pos, double value);

// ------------------------------------------ consensus and complementarity
// Watson-Crick and G-U pairs, any case, T read as U.
inline bool isComplementary(char c1, char c2) {
    // A, C, G and U (T counts as U, either case) as one bit each: a pair is
    // complementary when its two bits make AU, CG or GU.
    static constexpr std::array<unsigned char, 256> kBit = [] {
        std::array<unsigned char, 256> bit{};
        bit['A'] = bit['a'] = 1;
        bit['C'] = bit['c'] = 2;
        bit['G'] = bit['g'] = 4;
        bit['U'] = bit['u'] = bit['T'] = bit['t'] = 8;
        return bit;
    }();
    const unsigned both = kBit[static_cast<unsigned char>(c1)] | kBit[static_cast<unsigned char>(c2)];
    // Without a branch: the bits of AU, CG and GU as a set of the sixteen
    // values both can take.
    constexpr unsigned kPairs = (1u << (1 | 8)) | (1u << (2 | 4)) | (1u << (4 | 8));
    return ((kPairs >> both) & 1u) != 0;
}
double computeComplementaryFraction(const SequenceAlignment& alignment, unsigned int i, unsigned int j);
// The pairs whose two columns are complementary in at least thresh of the
// rows, in their order; first gets the first row (empty without rows). The
// rows are read once, in order.
CellList consensusPairs(double thresh, const AlignmentRows& alignment, const CellList& pairs, std::string& first);
// The same on stems: pairs outside the columns end with "Range error.", the
// stems kept are made with letters from the first row.
Vec<Stem> removeNonConsensus(double thresh, const AlignmentRows& alignment, const Vec<Stem>& stems);
// The pairs whose two letters are complementary, in their order.
CellList complementaryPairs(const std::string& sequence, const CellList& pairs);
// The same on stems (pairs outside the sequence: "Range error."), letters
// from the sequence.
Vec<Stem> removeNonComplementary(const std::string& sequence, const Vec<Stem>& stems);
// Positions paired with two or more positions, where every pair scores 1.0
// and every other cell 0.0, and a partner counts when it scores at least
// thresh; the pairs lie in 0 .. nSize - 1.
unsigned int conflictingPositions(const CellList& pairs, unsigned int nSize, double thresh);
// The same on stems (pairs outside: "Range error.").
unsigned int countConflictingBasePairs(const Vec<Stem>& stems, unsigned int nSize, double thresh);

#endif
