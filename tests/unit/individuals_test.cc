// Unit tests of the per-sequence structures: the consensus structure of an
// alignment mapped onto each row, with helix growth (CT blocks) and without
// (sequence and bracket lines, or CT blocks), and their building blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "consensus2/CompensationScorer.h"
#include "consensus2/SimpleSequenceAlignment.h"
#include "consensus2/Stem.h"
#include "consensus2/individuals.h"
#include "consensus2/stemhelp.h"
#include "computations.h"
#include "failures.h"
#include "reference/dense.h"
#include "numerics/vectornumerics.h"
#include "tools2/Vec.h"

using testhelp::exactLines;

namespace {

using Pairs = std::vector<std::pair<int, int>>;

Vec<Vec<double>> zeros(unsigned int n) {
    return Vec<Vec<double>>(n, Vec<double>(n, 0.0));
}

// Square matrix with the value at both cells of every pair.
Vec<Vec<double>> matrixOf(unsigned int n, const Pairs& pairs, double value = 1.0) {
    Vec<Vec<double>> m = zeros(n);
    for (const auto& [i, j] : pairs) {
        m[i][j] = value;
        m[j][i] = value;
    }
    return m;
}

// The expected CT block of the pairs over the sequence: a count line, then
// per position the 1-based index, the letter ('.' shown as '-'), previous,
// next, partner (0 when unpaired) and the index again in fields of 5 and 6.
std::string ct(const std::string& sequence, const Pairs& pairs) {
    std::vector<int> partner(sequence.size(), 0);
    for (const auto& [i, j] : pairs) {
        partner[i] = j + 1;
        partner[j] = i + 1;
    }
    std::string out = std::to_string(sequence.size()) + "\n";
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        char letter = sequence[i] == '.' ? '-' : sequence[i];
        char line[128];
        std::snprintf(line, sizeof line, "%5zu %c%6zu%6zu%6d%6zu\n", i + 1, letter, i, i + 2, partner[i], i + 1);
        out += line;
    }
    return out;
}

SimpleSequenceAlignment alignmentOf(const std::vector<std::string>& rows) {
    SimpleSequenceAlignment ali;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        ali.addSequence(rows[k], "row" + std::to_string(k + 1));
    }
    return ali;
}

Vec<Stem> stems(const std::vector<Stem>& list) {
    Vec<Stem> out;
    for (const Stem& s : list) {
        out.push_back(s);
    }
    return out;
}

// Consensus: the helix (2,9), (3,8) over twelve columns. The rows show a
// full helix that grows outward, growth across a gap ('.') that removes a
// consensus pair, a non-pairing consensus pair that still seeds growth,
// lower-case letters that never grow, and a T that stops the growth.
const std::vector<std::string> kRows = {
    "GGGCAAAAGCCC",
    "AG.CAAAAGCUA",
    "GGACAAAAGCCC",
    "gggcaaaagccc",
    "TGGCAA-AGCCA",
};

Vec<Stem> consensus() {
    return stems({Stem(2, 9, 2)});
}

// The shipped writers work on lists of pairs, the reference on dense
// matrices; both must give the same text and the same failures.
const std::vector<Computation>& kMethods = bothComputations();

const char* methodName(Computation method) {
    return computationName(method);
}

std::string individuals(const SequenceAlignment& ali, const Vec<Stem>& structure, Computation method) {
    std::ostringstream os;
    if (method == Computation::shipped) {
        writeIndividuals(os, structure, ali, CompensationScorer());
    } else {
        dense::writeIndividuals(os, structure, ali, CompensationScorer());
    }
    return os.str();
}

std::string individualsNoGrow(const SequenceAlignment& ali, const Vec<Stem>& structure, int format,
                              int gapRemoval, Computation method) {
    std::ostringstream os;
    if (method == Computation::shipped) {
        writeIndividualsNoGrow(os, structure, ali, CompensationScorer(), format, gapRemoval);
    } else {
        dense::writeIndividualsNoGrow(os, structure, ali, CompensationScorer(), format, gapRemoval);
    }
    return os.str();
}

}  // namespace

// ------------------------------------------------------------ generateStair

TEST(GenerateStair, PositionsFromStartUpToBeforeEnd) {
    EXPECT_EQ(generateStair(5, 2), Vec<unsigned int>({2, 3, 4}));
    EXPECT_EQ(generateStair(4, 0), Vec<unsigned int>({0, 1, 2, 3}));
    EXPECT_EQ(generateStair(1, 0), Vec<unsigned int>({0}));
    EXPECT_TRUE(generateStair(3, 3).empty());
    EXPECT_TRUE(generateStair(2, 5).empty());
    EXPECT_TRUE(generateStair(0, 0).empty());
}

// ------------------------------------------------------ isNonConflictingPair

TEST(IsNonConflictingPair, FalseWhenEitherPositionIsPairedElsewhere) {
    Vec<Vec<double>> m = matrixOf(8, {{0, 5}});
    EXPECT_TRUE(dense::isNonConflictingPair(m, 1, 4, 0.5));
    EXPECT_TRUE(dense::isNonConflictingPair(m, 0, 5, 0.5)) << "the pair itself";
    EXPECT_FALSE(dense::isNonConflictingPair(m, 0, 4, 0.5));
    EXPECT_FALSE(dense::isNonConflictingPair(m, 1, 5, 0.5));
    EXPECT_FALSE(dense::isNonConflictingPair(m, 5, 7, 0.5));
    // A value equal to the threshold counts as paired, one below does not.
    EXPECT_FALSE(dense::isNonConflictingPair(matrixOf(8, {{0, 5}}, 0.5), 0, 4, 0.5));
    EXPECT_TRUE(dense::isNonConflictingPair(matrixOf(8, {{0, 5}}, 0.49), 0, 4, 0.5));
}

TEST(IsNonConflictingPair, LooksAtColumnOfQAndRowOfPOnly) {
    Vec<Vec<double>> m = zeros(6);
    m[2][0] = 1.0;  // only this one cell
    EXPECT_FALSE(dense::isNonConflictingPair(m, 3, 0, 0.5));  // column 0, row 2
    EXPECT_FALSE(dense::isNonConflictingPair(m, 2, 4, 0.5));  // row 2, column 0
    EXPECT_TRUE(dense::isNonConflictingPair(m, 0, 4, 0.5));   // row 0 and column 4 are empty
    EXPECT_TRUE(dense::isNonConflictingPair(m, 2, 0, 0.5));   // the cell itself
}

// --------------------------------------------------------- removeNonMatching

TEST(RemoveNonMatching, KeepsOnlyComplementaryLetterPairs) {
    // G c A t - over a 6 x 6 matrix of ones: the last row and column lie
    // beyond the sequence and stay.
    Vec<Vec<double>> m(6, Vec<double>(6, 1.0));
    dense::removeNonMatching(m, "GcAt-");
    Vec<Vec<double>> expected = matrixOf(6, {{0, 1}, {0, 3}, {2, 3}});
    for (unsigned int k = 0; k < 6; ++k) {
        expected[5][k] = 1.0;
        expected[k][5] = 1.0;
    }
    EXPECT_EQ(m, expected);
}

// --------------------------------------------------------------- simpleGrow3

TEST(SimpleGrow3, HelixGrowsOutwardWithTheSeedValue) {
    // Seeds (2,13) and (3,12); G-C twice outside, A-A inside.
    const std::string s = "GGGCAAAAAAAAGCCC";
    Vec<Vec<double>> m = matrixOf(16, {{2, 13}, {3, 12}}, 0.8);
    dense::simpleGrow3(m, s, 0.5, CompensationScorer());
    EXPECT_EQ(m, matrixOf(16, {{0, 15}, {1, 14}, {2, 13}, {3, 12}}, 0.8));
}

TEST(SimpleGrow3, InwardGrowthKeepsNoMinimumLoop) {
    Vec<Vec<double>> m = matrixOf(6, {{0, 5}});
    dense::simpleGrow3(m, "GGGCCC", 0.5, CompensationScorer());
    EXPECT_EQ(m, matrixOf(6, {{0, 5}, {1, 4}, {2, 3}}));
}

TEST(SimpleGrow3, NoSeedAtThresholdOrWithinThreePositions) {
    const std::string s = "GGGCAAAAAAAAGCCC";
    Vec<Vec<double>> atThreshold = matrixOf(16, {{2, 13}}, 0.5);
    dense::simpleGrow3(atThreshold, s, 0.5, CompensationScorer());
    EXPECT_EQ(atThreshold, matrixOf(16, {{2, 13}}, 0.5));

    // (1,3) is two apart: no seed, although (0,4) would be G-C.
    Vec<Vec<double>> close = matrixOf(5, {{1, 3}});
    dense::simpleGrow3(close, "GGACC", 0.5, CompensationScorer());
    EXPECT_EQ(close, matrixOf(5, {{1, 3}}));
}

TEST(SimpleGrow3, PositionPairedElsewhereBlocksTheGrowth) {
    // Seed (2,10); outward (1,11) is G-C, inward (3,9) A-A.
    const std::string s = "AGGAAAAAACCCAAGA";
    Vec<Vec<double>> free = matrixOf(16, {{2, 10}});
    dense::simpleGrow3(free, s, 0.5, CompensationScorer());
    EXPECT_EQ(free, matrixOf(16, {{1, 11}, {2, 10}}));

    // Position 11 is paired with 14 (C-G, a seed of a later row).
    Vec<Vec<double>> blocked = matrixOf(16, {{2, 10}, {11, 14}});
    dense::simpleGrow3(blocked, s, 0.5, CompensationScorer());
    EXPECT_EQ(blocked, matrixOf(16, {{2, 10}, {11, 14}}));
}

TEST(SimpleGrow3, OnlyAllowedPairsOfTheRulesGrow) {
    // Lower case and A-T are complementary but not allowed pairs.
    const std::vector<std::string> sequences = {"gggcaaaaaaaagccc", "ATGCAAAAAAAAGCAT"};
    for (const std::string& s : sequences) {
        Vec<Vec<double>> m = matrixOf(16, {{2, 13}, {3, 12}});
        dense::simpleGrow3(m, s, 0.5, CompensationScorer());
        EXPECT_EQ(m, matrixOf(16, {{2, 13}, {3, 12}})) << s;
    }
}

// ---------------------------------------------------------- writeIndividuals

TEST(WriteIndividuals, OneGrownCtBlockPerRowInAlignmentCoordinates) {
    const std::string expected = ct(kRows[0], {{0, 11}, {1, 10}, {2, 9}, {3, 8}}) +
                                 ct(kRows[1], {{0, 10}, {1, 9}, {3, 8}}) +
                                 ct(kRows[2], {{0, 11}, {1, 10}, {3, 8}}) + ct(kRows[3], {{2, 9}, {3, 8}}) +
                                 ct(kRows[4], {{1, 10}, {2, 9}, {3, 8}});
    for (Computation method : kMethods) {
        EXPECT_EQ(individuals(alignmentOf(kRows), consensus(), method), expected) << methodName(method);
    }
}

TEST(WriteIndividuals, HelixGrownEarlierInTheScanBlocksALaterOne) {
    // Consensus pairs (0,9) and (3,12). (0,9) comes first and grows inward
    // to (1,8) and (2,7); then (3,12) cannot grow outward to (2,13), a G-C
    // pair, because position 2 is taken.
    const std::string row = "GGGAAAACCCAAUC";
    SimpleSequenceAlignment ali = alignmentOf({row});
    for (Computation method : kMethods) {
        EXPECT_EQ(individuals(ali, stems({Stem(0, 9, 1), Stem(3, 12, 1)}), method),
                  ct(row, {{0, 9}, {1, 8}, {2, 7}, {3, 12}}))
            << methodName(method);
    }
}

TEST(PerSequenceWriters, PositionPairedWithItselfBlocksGrowthAndIsDropped) {
    // The consensus pairs position 1 with itself: (2,9) cannot grow outward
    // to (1,10), and G with G is no pair, so it is never written.
    const std::string row = kRows[0];
    SimpleSequenceAlignment ali = alignmentOf({row});
    Vec<Stem> structure = stems({Stem(1, 1, 1), Stem(2, 9, 2)});
    for (Computation method : kMethods) {
        SCOPED_TRACE(methodName(method));
        EXPECT_EQ(individuals(ali, structure, method), ct(row, {{2, 9}, {3, 8}}));
        EXPECT_EQ(individualsNoGrow(ali, structure, 4, 0, method), ct(row, {{2, 9}, {3, 8}}));
    }
}

TEST(WriteIndividualsNoGrow, KeepsTheConsensusPairsEachRowCanForm) {
    struct Case {
        int format;
        int gapRemoval;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {2, 0,
         "GGGCAAAAGCCC\n--((----))--\n"
         "AG.CAAAAGCUA\n---(----)---\n"
         "GGACAAAAGCCC\n---(----)---\n"
         "gggcaaaagccc\n--((----))--\n"
         "TGGCAA-AGCCA\n--((----))--\n"},
        {2, 1,
         "GGGCAAAAGCCC\n--((----))--\n"
         "AGCAAAAGCUA\n--(----)---\n"
         "GGACAAAAGCCC\n---(----)---\n"
         "gggcaaaagccc\n--((----))--\n"
         "TGGCAAAGCCA\n--((---))--\n"},
        {4, 0,
         ct(kRows[0], {{2, 9}, {3, 8}}) + ct(kRows[1], {{3, 8}}) + ct(kRows[2], {{3, 8}}) +
             ct(kRows[3], {{2, 9}, {3, 8}}) + ct(kRows[4], {{2, 9}, {3, 8}})},
        {4, 1,
         ct(kRows[0], {{2, 9}, {3, 8}}) + ct("AGCAAAAGCUA", {{2, 7}}) + ct(kRows[2], {{3, 8}}) +
             ct(kRows[3], {{2, 9}, {3, 8}}) + ct("TGGCAAAGCCA", {{2, 8}, {3, 7}})},
    };
    for (const Case& c : cases) {
        for (Computation method : kMethods) {
            EXPECT_EQ(individualsNoGrow(alignmentOf(kRows), consensus(), c.format, c.gapRemoval, method),
                      c.expected)
                << "format " << c.format << ", gap removal " << c.gapRemoval << ", " << methodName(method);
        }
    }
}

TEST(WriteIndividualsNoGrow, FormatOtherThanBracketOrCtEndsTheRun) {
    SimpleSequenceAlignment ali = alignmentOf(kRows);
    for (int format : {1, 3}) {
        for (Computation method : kMethods) {
            std::ostringstream os;
            EXPECT_FAILS(individualsNoGrow(ali, consensus(), format, 0, method),
                         exactLines("Output format not suported!"))
                << "format " << format << ", " << methodName(method);
        }
    }
}

TEST(PerSequenceWriters, NothingForAnEmptyAlignmentButTheStructureMustFit) {
    SimpleSequenceAlignment empty;
    for (Computation method : kMethods) {
        SCOPED_TRACE(methodName(method));
        EXPECT_EQ(individuals(empty, Vec<Stem>(), method), "");
        EXPECT_EQ(individualsNoGrow(empty, Vec<Stem>(), 2, 1, method), "");
        std::ostringstream os;
        EXPECT_FAILS(individuals(empty, consensus(), method), exactLines("Range error."));
        EXPECT_FAILS(individualsNoGrow(empty, consensus(), 4, 0, method), exactLines("Range error."));
        // Column 12 is one beyond the twelve columns of the rows.
        EXPECT_FAILS(individualsNoGrow(alignmentOf(kRows), stems({Stem(5, 12, 1)}), 2, 1, method),
                     exactLines("Range error."));
    }
}

TEST(PerSequenceWriters, RowOfAnotherLengthEndsTheRun) {
    // The alignment length is that of the first row, 12; the third row is
    // shorter or longer.
    const std::string shorter = "Sequence 3 of the alignment has 11 characters instead of the alignment length 12!";
    const std::string longer = "Sequence 3 of the alignment has 13 characters instead of the alignment length 12!";
    struct Case {
        const char* writer;
        int format;  // 0: with growth
        int gapRemoval;
        std::string row;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"grow", 0, 0, "GGGCAAAAGCC", shorter},
        {"bracket", 2, 1, "GGGCAAAAGCC", shorter},
        {"aligned bracket", 2, 0, "GGGCAAAAGCC", shorter},
        {"aligned CT", 4, 0, "GGGCAAAAGCC", shorter},
        {"grow", 0, 0, "GGGCAAAAGCCCA", longer},
        {"aligned CT", 4, 0, "GGGCAAAAGCCCA", longer},
    };
    for (const Case& c : cases) {
        SimpleSequenceAlignment ali = alignmentOf({kRows[0], kRows[2], c.row, kRows[1]});
        for (Computation method : kMethods) {
            std::ostringstream os;
            if (c.format == 0) {
                EXPECT_FAILS(individuals(ali, consensus(), method), exactLines(c.message))
                    << c.writer << " / " << c.row << " / " << methodName(method);
            } else {
                EXPECT_FAILS(individualsNoGrow(ali, consensus(), c.format, c.gapRemoval, method), exactLines(c.message))
                    << c.writer << " / " << c.row << " / " << methodName(method);
            }
        }
    }
}
