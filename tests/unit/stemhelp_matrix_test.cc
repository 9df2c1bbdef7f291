// Contact matrices (stems by threshold, stems to matrix, the plain matrix
// text form) and base-pair lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "consensus2/matrixhelp.h"
#include "consensus2/stemhelp.h"
#include "failures.h"
#include "reference/dense.h"
#include "structure_fixtures.h"
#include "support/heard.h"

using structfix::stems;
using structfix::Triple;
using structfix::triples;
using testhelp::exactLines;

namespace {

// Row and column are zero-based and go into the matrix unchecked by these helpers, so both must
// lie in 0 to n - 1.
struct Cell {
    int i;
    int j;
    double value;
};

// n x n zeros with the given cells set (not mirrored).
Vec<Vec<double>> matrix(unsigned n, const std::vector<Cell>& cells) {
    // With n = 0 this is a matrix without rows, the form that the record test expects for an empty
    // sequence.
    Vec<Vec<double>> m(n, Vec<double>(n, 0.0));
    for (const Cell& c : cells) {
        // The value is assigned, not added, so a cell listed twice keeps its last value.
        m[c.i][c.j] = c.value;
    }
    return m;
}

// The same, with every cell mirrored.
Vec<Vec<double>> symmetric(unsigned n, const std::vector<Cell>& cells) {
    // The copy is what grows while the loop walks the original list; appending to the list being
    // walked would invalidate its iterators. For a cell on the diagonal the mirror is the same
    // cell, written twice with the same value.
    std::vector<Cell> both = cells;
    for (const Cell& c : cells) {
        both.push_back({c.j, c.i, c.value});
    }
    return matrix(n, both);
}

std::string written(const Vec<Vec<double>>& m) {
    std::ostringstream os;
    writeMatrix(os, m);
    return os.str();
}

Vec<Vec<double>> readMatrixText(const std::string& text) {
    std::istringstream in(text);
    return readPlainMatrix(in);
}

}  // namespace

// A stem is a run of set cells along one anti-diagonal: the row goes up by one while the column
// goes down by one, so i + j stays fixed. In the first case (0,5) and (1,4) both have sum 5 and
// (2,3) is zero, which gives start 0, stop 5, length 2.
TEST(GenerateStems, TableOfMatrices) {
    struct Case {
        std::string name;
        Vec<Vec<double>> m;
        // Runs shorter than this are dropped: a run of two is lost at a minimum of 3. A minimum of
        // 0 behaves like 1 here, since no stems of length zero appear in the result.
        unsigned minStemLength;
        double thresh;
        // Compared as a vector, so the order of the stems counts as well as their values.
        std::vector<Triple> stems;
    };
    // A comparison with NaN is false, so a test of the form score >= threshold leaves such a cell
    // unset. The run in that case therefore begins at the inner pair (1,4).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The split case has all its cells on sum 9; the zero at (2,7) ends the run after (0,9) and
    // (1,8), and a second one starts at (3,6). In the bulge case (0,9) has sum 9, while (1,7) and
    // (2,6) have sum 8, so the first pair stands alone. In the sorting case (2,3) has sum 5 and
    // comes before sum 9 in the scan.
    const std::vector<Case> cases = {
        {"one helix", symmetric(6, {{0, 5, 1.0}, {1, 4, 1.0}}), 0, 0.9, {{0, 5, 2}}},
        {"too short for the minimum", symmetric(6, {{0, 5, 1.0}, {1, 4, 1.0}}), 3, 0.9, {}},
        {"unset cell splits one anti-diagonal",
         symmetric(10, {{0, 9, 1.0}, {1, 8, 1.0}, {3, 6, 1.0}, {4, 5, 1.0}}), 1, 0.9, {{0, 9, 2}, {3, 6, 2}}},
        {"score equal to the threshold is set", symmetric(6, {{0, 5, 0.5}, {1, 4, 0.4999}}), 1, 0.5, {{0, 5, 1}}},
        {"NaN is not set", symmetric(6, {{0, 5, nan}, {1, 4, 1.0}}), 1, 0.5, {{1, 4, 1}}},
        {"only the upper triangle counts", matrix(6, {{5, 0, 1.0}, {4, 1, 1.0}}), 0, 0.5, {}},
        {"adjacent positions", symmetric(2, {{0, 1, 1.0}}), 1, 0.5, {{0, 1, 1}}},
        {"one position in two pairs", symmetric(3, {{0, 1, 1.0}, {0, 2, 1.0}}), 1, 0.5, {{0, 1, 1}, {0, 2, 1}}},
        // (2,3) is met first in the scan, but the result is sorted
        {"sorted by start", symmetric(10, {{2, 3, 1.0}, {0, 9, 1.0}}), 1, 0.5, {{0, 9, 1}, {2, 3, 1}}},
        // runs do not go on from one anti-diagonal into the next
        {"bulge splits", symmetric(10, {{0, 9, 1.0}, {1, 7, 1.0}, {2, 6, 1.0}}), 1, 0.5, {{0, 9, 1}, {1, 7, 2}}},
        {"empty", Vec<Vec<double>>(), 0, 0.5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(triples(generateStemsFromMatrix(c.m, c.minStemLength, c.thresh, "")), c.stems);
    }
}

// The stem comes from the matrix alone; the sequence decides which letters it carries. Its length
// stays 2 even where fewer letters, or none, can be filled in.
TEST(GenerateStems, LettersOnlyWhereBothPositionsLieInTheSequence) {
    Vec<Vec<double>> m = symmetric(6, {{0, 5, 1.0}, {1, 4, 1.0}});
    struct Case {
        std::string sequence;
        std::string seq1;
        std::string seq2;
    };
    // Both sides are read from left to right. In GAAAUC the pairs are (0,5) and (1,4): the first
    // side is positions 0 and 1, GA, and the second is positions 4 and 5, UC, not CU as the order
    // of pairing would give.
    const std::vector<Case> cases = {
        {"GGAACC", "GG", "CC"},
        {"GAAAUC", "GA", "UC"},
        {"GGAAC", "G", "C"},  // (0,5) lies outside; (1,4) gives letters
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        Vec<Stem> result = generateStemsFromMatrix(m, 1, 0.5, c.sequence);
        // Asserted rather than expected, because the lines below index the first stem and would
        // read past the end of an empty result.
        ASSERT_EQ(triples(result), (std::vector<Triple>{{0, 5, 2}}));
        EXPECT_EQ(result[0].getSequence1(), c.seq1);
        EXPECT_EQ(result[0].getSequence2(), c.seq2);
        EXPECT_EQ(result[0].getEnergy(), 0.0);
    }
}

// Three rows give anti-diagonals with sums 0 to 4. One missing cell is placed on a sum below the
// row count and one on a sum equal to it, and the two end the run with different messages.
TEST(GenerateStemsFailure, RowTooShort) {
    // (0,2) is missing on the anti-diagonal of sum 2, below the row count
    Vec<Vec<double>> early = {{0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    EXPECT_FAILS(generateStemsFromMatrix(early, 1, 0.5, ""), exactLines("Range error."));
    // (1,2) is missing on the anti-diagonal of sum 3
    Vec<Vec<double>> late = {{0.0, 0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0, 0.0}};
    // The number is part of the compared text, so if the message changes, this expectation must
    // change with it.
    EXPECT_FAILS(generateStemsFromMatrix(late, 1, 0.5, ""), exactLines("Internal error in line 147!"));
}

TEST(GenerateMatrixFromStems, OnesAtBothCellsOfEveryPair) {
    // Pair (0,9) is covered by two stems and still gives 1.0, not 2.0: this function sets cells,
    // where addStemsToMatrix adds a weight for each stem.
    Vec<Vec<double>> m = dense::generateMatrixFromStems(stems({{0, 9, 2}, {0, 9, 1}, {4, 6, 1}}), 10);
    EXPECT_EQ(m, symmetric(10, {{0, 9, 1.0}, {1, 8, 1.0}, {4, 6, 1.0}}));
    EXPECT_EQ(dense::generateMatrixFromStems(stems({}), 0).size(), 0u);
    // In a matrix of size 10 the last index is 9, so position 10 is just outside. Here that ends
    // the run, while addStemsToMatrix warns and goes on.
    EXPECT_FAILS(dense::generateMatrixFromStems(stems({{0, 10, 1}}), 10), exactLines("Range error."));
}

TEST(AddStemsToMatrix, AddsTheWeightAndWarnsAboutStemsOutside) {
    Vec<Vec<double>> m = matrix(10, {});
    {
        // The inner block ends this listener before the next one of the same name is made, so the
        // later check for silence sees no text from this part.
        testhelp::Heard heard;
        addStemsToMatrix(m, stems({{2, 20, 2}}), 1.0, heard);
        // Positions are printed counted from one: start 2 and stop 20 appear as 3 and 21. The stem
        // has two pairs outside the matrix, (2,20) and (3,19), but it gives one warning, not one
        // for each pair.
        EXPECT_EQ(heard.errors(), "Warning: illegal stem position (ignoring): 3 21 2 0 - -  10\n");
    }
    EXPECT_EQ(m, matrix(10, {}));

    testhelp::Heard heard;
    addStemsToMatrix(m, stems({{0, 9, 2}}), 1.0, heard);
    EXPECT_EQ(m, symmetric(10, {{0, 9, 1.0}, {1, 8, 1.0}}));
    // Both pairs of the first stem go from 1.0 to 1.5; the second stem adds another 0.5 to (1,8),
    // which ends at 2.0. These values are exact in binary, so the matrices can be compared with
    // ==.
    addStemsToMatrix(m, stems({{0, 9, 2}, {1, 8, 1}}), 0.5, heard);
    EXPECT_EQ(m, symmetric(10, {{0, 9, 1.5}, {1, 8, 2.0}}));
    EXPECT_EQ(heard.errors(), "");
}

TEST(AddStemsToMatrix, PairsBeforeTheFirstOutsideOneStay) {
    // pairs (0,2), (1,1), (2,0), then (3,-1) lies outside
    Vec<Vec<double>> m = matrix(10, {});
    testhelp::Heard heard;
    // Each pair adds the weight to its cell and to the mirrored cell. Pairs (0,2) and (2,0) touch
    // the same two cells, so each of them reaches 2.0, and (1,1) is its own mirror and gets the
    // weight twice. What was added before the pair outside is not taken back.
    addStemToMatrix(m, structfix::stem(0, 2, 4), 1.0, heard);
    EXPECT_EQ(heard.errors(), "Warning: illegal stem position (ignoring): 1 3 4 0 - -  10\n");
    EXPECT_EQ(m, matrix(10, {{0, 2, 2.0}, {2, 0, 2.0}, {1, 1, 2.0}}));
}

TEST(PlainMatrix, ReadSkipsCommentsAndEmptyLinesAndKeepsRaggedRows) {
    EXPECT_EQ(readMatrixText("# two positions\n\n0 1\n1 0\n"), (Vec<Vec<double>>{{0.0, 1.0}, {1.0, 0.0}}));
    // Tabs and runs of blanks separate values, a line of blanks counts as empty, and the last row
    // is read although no newline ends it. Rows of three, one and two values stay as long as they
    // are.
    EXPECT_EQ(readMatrixText("0.5\t1e-3   2\n   \n#x\n-1\n1 2"),
              (Vec<Vec<double>>{{0.5, 0.001, 2.0}, {-1.0}, {1.0, 2.0}}));
    EXPECT_EQ(readMatrixText(""), Vec<Vec<double>>());
}

// A comment needs its '#' in the first column. Otherwise the line is split into words and '#' is
// the first one to be converted, which ends the run with two lines: the word, then the reason.
TEST(PlainMatrixFailure, WordThatIsNoNumber) {
    // a '#' after leading blanks is no comment
    EXPECT_FAILS(readMatrixText("0 1\n  # note\n"), exactLines("\"#\" is no double!!", "Wrong format"));
    EXPECT_FAILS(readMatrixText("0 x\n"), exactLines("\"x\" is no double!!", "Wrong format"));
}

TEST(PlainMatrix, WriteGivesEveryValueWithABlankInDefaultFormat) {
    EXPECT_EQ(written({{0.0, 1.0}, {1.0, 0.0}}), "0 1 \n1 0 \n");
    // The default stream format keeps six significant digits, so 123456789 comes out as
    // 1.23457e+08.
    EXPECT_EQ(written({{0.5, 1e-07, 123456789.0, -2.25}}), "0.5 1e-07 1.23457e+08 -2.25 \n");
    EXPECT_EQ(written({}), "");
    // A row without values still writes its newline, which gives an empty line in the text.
    Vec<Vec<double>> ragged = {{1.0}, {}, {2.0, 3.0}};
    EXPECT_EQ(written(ragged), "1 \n\n2 3 \n");
}

TEST(PlainMatrix, WrittenMatrixReadsBack) {
    // The values are short in decimal and exact in binary, so six digits are enough and the
    // matrices can be compared for equality.
    Vec<Vec<double>> m = {{0.0, 0.25, 0.5}, {0.25, 0.0, 0.125}, {0.5, 0.125, 0.0}};
    EXPECT_EQ(readMatrixText(written(m)), m);
}

// ------------------------------------------------------- base-pair lists

TEST(BplWrite, RecordWithNameSequenceAndOnePairPerLine) {
    std::ostringstream os;
    // The stem (0,8,3) is unrolled into its pairs (0,8), (1,7), (2,6), and each position is
    // written counted from one.
    writeBPLStems(os, "demo", "GGGAAACCC", stems({{0, 8, 3}}));
    EXPECT_EQ(os.str(), ">demo\nGGGAAACCC\n\n$ list1\n1 9\n2 8\n3 7\n\n");

    std::ostringstream listOrder;
    // Stems are written in the order given, not sorted, and their positions are not checked
    // against the sequence: 6 and 10 are written beside four letters.
    writeBPLStems(listOrder, "x", "acgu", stems({{5, 9, 1}, {0, 3, 2}}));
    EXPECT_EQ(listOrder.str(), ">x\nacgu\n\n$ list1\n6 10\n1 4\n2 3\n\n");

    std::ostringstream none;
    // The lines for name and sequence are written even when both are empty, so the layout of the
    // record does not change.
    writeBPLStems(none, "", "", stems({}));
    EXPECT_EQ(none.str(), ">\n\n\n$ list1\n\n");
}

// Each text is read twice, by the list reader and by the dense reference, and both must agree on
// the sequence and on the pairs.
TEST(BplRead, TableOfRecords) {
    struct Case {
        std::string name;
        std::string text;
        std::string sequence;
        std::vector<std::pair<int, int>> pairs;
    };
    // Lines after the name are joined into the sequence until a line starting with '$'; after it,
    // lines of exactly two tokens are pairs. Without '$' the line "0 2" joins GGG and gives GGG0
    // 2, with its blank. The pairs "1 7" and "7 1" are one pair.
    const std::vector<Case> cases = {
        {"numbers taken as they stand", ">demo\nGGGAAACCC\n\n$ list1\n0 8\n1 7\n2 6\n\n", "GGGAAACCC",
         {{0, 8}, {1, 7}, {2, 6}}},
        {"sequence over several lines, blank lines between", ">d\nGGG\n\nAAA\n\nCCC\n$\n2 6\n", "GGGAAACCC",
         {{2, 6}}},
        {"lines with one or three tokens are ignored", ">d\nGGGAAACCC\n$ list1\n0 8 0.95\n4\n1 7\n7 1\n\n",
         "GGGAAACCC", {{1, 7}}},
        {"no '$' line: all is sequence", ">d\nGGG\n0 2\n", "GGG0 2", {}},
        {"sequence kept as it stands", ">d\ng g a\n$\n", "g g a", {}},
        {"carriage returns at line ends are no letters", ">d\r\nGGG\r\nCCC\r\n$ list1\r\n0 5\r\n", "GGGCCC",
         {{0, 5}}},
        {"empty input", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        // Filled beforehand so that a reader that appended to the sequence, or left it alone on
        // empty input, would be noticed.
        std::string sequence = "stale";
        const CellList read = readBPLCells(in, sequence);
        EXPECT_EQ(sequence, c.sequence);
        std::set<std::pair<int, int>> expected;
        std::vector<Cell> cells;
        for (const auto& p : c.pairs) {
            cells.push_back({p.first, p.second, 1.0});
            if (p.first != p.second) {
                // The smaller position goes first. The result of std::minmax refers to the two
                // temporaries made by the casts, which live to the end of this statement; insert
                // copies the values in time, but a result kept in an auto variable would dangle.
                expected.insert(std::minmax(static_cast<int>(p.first), static_cast<int>(p.second)));
            }
        }
        // Compared as sets, so the order of the list and repeated entries do not matter.
        EXPECT_EQ((std::set<std::pair<int, int>>(read.begin(), read.end())), expected);
        // the reference reads the same text into a matrix
        std::istringstream again(c.text);
        std::string referenceSequence = "stale";
        Vec<Vec<double>> m = dense::readBPL(again, referenceSequence);
        EXPECT_EQ(referenceSequence, c.sequence);
        // The matrix has one row per letter of the sequence. The repeated pair "7 1" leaves its
        // cells at 1.0, so pairs are set and not added up.
        EXPECT_EQ(m, symmetric(static_cast<unsigned>(c.sequence.size()), cells));
    }
}

TEST(BplRead, PairsBecomeStemsWithLetters) {
    std::istringstream in(">demo\nGGGAAACCC\n\n$ list1\n0 8\n1 7\n2 6\n\n");
    std::string sequence;
    // The three pairs lie on one anti-diagonal with sum 8 and become one stem; its letters are
    // positions 0 to 2 and 6 to 8.
    Vec<Stem> result = readBPLStems(in, sequence, 1);
    ASSERT_EQ(triples(result), (std::vector<Triple>{{0, 8, 3}}));
    EXPECT_EQ(result[0].getSequence1(), "GGG");
    EXPECT_EQ(result[0].getSequence2(), "CCC");
}

TEST(BplReadFailure, PairOutsideTheSequenceOrNoNumber) {
    struct Case {
        std::string name;
        std::string text;
        std::string stderrPattern;
    };
    // Nine letters allow positions 0 to 8. The two faults in the numbers differ in their second
    // line: "x" holds no number at all, while "-1" is a number that an unsigned value cannot hold.
    const std::vector<Case> cases = {
        {"the writer's own record: 9 is beyond 9 letters", ">demo\nGGGAAACCC\n\n$ list1\n1 9\n2 8\n3 7\n\n",
         exactLines("Range error.")},
        {"word instead of a number", ">d\nGGGAAACCC\n$\n1 x\n", exactLines("\"x\" is no unsigned integer!!", "Integer expected")},
        {"negative number", ">d\nGGGAAACCC\n$\n-1 4\n", exactLines("\"-1\" is no unsigned integer!!", "Wrong format")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FAILS(
            {
                std::istringstream in(c.text);
                std::string sequence;
                readBPLStems(in, sequence, 1);
            },
            c.stderrPattern);
    }
}

// ------------------------------------------------------------- subset step

TEST(SelectSubset, PairWeightsAgreeWithTheMatrixWayOnBothSidesOfItsPredicate) {
    // (0,9) is held twice, (1,8) and (4,6) once; (20,25) lies outside and
    // is warned about; the list keeps 0, 1, 4, 6, 8, 9 in a new order.
    const Vec<Stem> structure = stems({{0, 9, 2}, {0, 9, 1}, {4, 6, 1}, {20, 25, 1}});
    // The place in this list becomes the new position: 9 goes to 0, 0 to 1, 1 to 2, 4 to 3, 6 to 4
    // and 8 to 5. Pairs (1,8) and (4,6) become (2,5) and (3,4), which lie next to each other and
    // can form one stem.
    const Vec<unsigned int> subset(std::vector<unsigned int>{9, 0, 1, 4, 6, 8});
    // The weights are 1 and 2, so the thresholds lie below, on, between, on and above them.
    for (double thresh : {0.5, 1.0, 1.5, 2.0, 2.5}) {
        SCOPED_TRACE(thresh);
        // Positive thresholds can be served from the pairs alone. A cell without a pair has weight
        // zero and would reach a threshold of zero or less, which is why the checks at the end ask
        // for the matrix there.
        ASSERT_FALSE(subsetNeedsMatrix(false, thresh));
        std::string sequence = "GGAACAGUCC";
        // Both functions cut the sequence down to the subset in place, so each needs its own copy.
        std::string matrixSequence = sequence;
        std::string out;
        Vec<Stem> kept;
        {
            testhelp::Heard heard;
            kept = selectStemSubset(structure, sequence, 10, subset, thresh, 1, heard);
            out = heard.errors();
        }
        Vec<Vec<double>> matrix;
        std::string matrixOut;
        Vec<Stem> viaMatrix;
        {
            testhelp::Heard heard;
            // This way also hands out the matrix it works on, with one row per listed position.
            viaMatrix = selectMatrixSubset(structure, matrixSequence, 10, subset, thresh, 1, matrix, heard);
            matrixOut = heard.errors();
        }
        EXPECT_EQ(triples(kept), triples(viaMatrix));
        // Letters 9, 0, 1, 4, 6 and 8 of GGAACAGUCC, in list order.
        EXPECT_EQ(sequence, "CGGCGC");
        EXPECT_EQ(sequence, matrixSequence);
        EXPECT_EQ(out, matrixOut);
        // Equal output would also hold if both ways were silent, so the warning itself is looked
        // for.
        EXPECT_NE(out.find("Warning: illegal stem position (ignoring)"), std::string::npos);
        EXPECT_EQ(matrix.size(), subset.size());
    }
    // (0,9) becomes (1,0): new positions follow the list, not the old order
    std::string sequence;
    testhelp::Heard heard;
    EXPECT_EQ(triples(selectStemSubset(stems({{0, 9, 1}}), sequence, 10, subset, 0.5, 1, heard)),
              (std::vector<Triple>{{0, 1, 1}}));
    EXPECT_TRUE(subsetNeedsMatrix(true, 0.5));
    EXPECT_TRUE(subsetNeedsMatrix(false, 0.0));
    EXPECT_TRUE(subsetNeedsMatrix(false, -1.0));
}

TEST(SelectSubsetFailure, ListedPositionBeyondTheLengthOrRepeated) {
    // With a length of 10, position 10 is the first one not allowed. A repeated position is
    // refused as well, since one old position cannot have two new ones.
    const Vec<unsigned int> beyond(std::vector<unsigned int>{0, 10});
    const Vec<unsigned int> repeated(std::vector<unsigned int>{3, 3});
    for (const Vec<unsigned int>* list : {&beyond, &repeated}) {
        EXPECT_FAILS(
            {
                std::string sequence;
                testhelp::Heard heard;
                selectStemSubset(stems({{0, 9, 1}}), sequence, 10, *list, 0.5, 1, heard);
            },
            "An assertion was not fullfilled");
    }
}

// The matrix of a structure, written row by row, is the matrix built whole:
// overlapping stems add up, a pair with itself counts twice, a stem that
// leaves the matrix is cut with its warning.
TEST(WriteStemMatrix, WritesWhatTheWholeMatrixWrites) {
    // In the third case (1,8) and (2,7) are each covered twice. In the fourth, (6,30) is outside a
    // matrix of 12 and cuts its stem at the first pair. In the last, position 19 is paired with
    // both 0 and 12. The empty structures cover no rows and rows of zeros.
    const std::vector<std::pair<std::vector<Triple>, std::size_t>> cases = {
        {{}, 0},
        {{}, 3},
        {{{0, 9, 3}, {1, 8, 2}, {4, 4, 1}}, 10},
        {{{0, 11, 4}, {6, 30, 5}}, 12},
        {{{2, 7, 2}, {12, 19, 3}, {0, 19, 1}}, 20},
    };
    for (const auto& [triplesOf, n] : cases) {
        SCOPED_TRACE(n);
        const Vec<Stem> structure = stems(triplesOf);
        Vec<Vec<double>> whole(n, Vec<double>(n, 0.0));
        std::ostringstream wholeText;
        ::testing::internal::CaptureStdout();
        testhelp::Heard heard;
        addStemsToMatrix(whole, structure, 1.0, heard);
        writeMatrix(wholeText, whole);
        // This ends the capture. Google Test allows one capture of standard output at a time, so
        // it must come before the next one starts.
        const std::string wholeWarnings = ::testing::internal::GetCapturedStdout();
        std::ostringstream rowText;
        ::testing::internal::CaptureStdout();
        writeStemMatrix(rowText, structure, n, heard);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), wholeWarnings);
        EXPECT_EQ(rowText.str(), wholeText.str());
    }
}
