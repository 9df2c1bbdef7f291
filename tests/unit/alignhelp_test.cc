// Unit tests of the alignment operations: gap collapse and expansion of
// structures and matrices with respect to one row, the complementarity and
// consensus filters, the conflict count and the gap-fraction rescaling.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "consensus2/SimpleSequenceAlignment.h"
#include "consensus2/Stem.h"
#include "consensus2/alignhelp.h"
#include "consensus2/matrixhelp.h"
#include "failures.h"
#include "reference/dense.h"
#include "structure_fixtures.h"
#include "tools2/Vec.h"

using testhelp::assertionReport;
using structfix::makeStem;
using testhelp::exactLines;

namespace {


using Triple = std::array<int, 3>;

// start, stop, length of every stem, in list order.
std::vector<Triple> positions(const Vec<Stem>& stems) {
    std::vector<Triple> out;
    for (const Stem& s : stems) {
        out.push_back({s.getStart(), s.getStop(), s.getLength()});
    }
    return out;
}

// A triple {start, stop, length} stands for the pairs (start+k, stop-k) with k below length, so
// {0, 8, 3} means (0,8), (1,7) and (2,6). Comparing triples says nothing about letters or energy,
// so tests that care about those check them separately.
Vec<Stem> stemsOf(const std::vector<Triple>& triples) {
    Vec<Stem> stems;
    for (const Triple& t : triples) {
        stems.push_back(makeStem(t[0], t[1], t[2]));
    }
    return stems;
}

// Rows go in exactly as given and may differ in length, which several tests below rely on to
// provoke or rule out range errors.
SimpleSequenceAlignment alignmentOf(const std::vector<std::string>& rows) {
    SimpleSequenceAlignment ali;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ali.addSequence(rows[i], "row" + std::to_string(i + 1));
    }
    return ali;
}

std::vector<std::string> rowsOf(const SimpleSequenceAlignment& ali) {
    std::vector<std::string> rows;
    for (unsigned int i = 0; i < ali.size(); ++i) {
        rows.push_back(ali.getSequence(i));
    }
    return rows;
}

using Matrix = std::vector<std::vector<double>>;

// Copying into standard vectors lets EXPECT_EQ compare exactly, row lengths included, so a matrix
// with a missing or extra cell does not pass as equal.
Matrix plain(const Vec<Vec<double>>& m) {
    Matrix out;
    for (const Vec<double>& row : m) {
        out.emplace_back(row.begin(), row.end());
    }
    return out;
}

Vec<Vec<double>> matrixOf(const Matrix& m) {
    Vec<Vec<double>> out;
    for (const std::vector<double>& row : m) {
        out.push_back(Vec<double>(row));
    }
    return out;
}

}  // namespace

// ======================================================== structure collapse

struct CollapseCase {
    const char* what;
    std::string reference;
    // Numbered by the columns of the gapped reference.
    std::vector<Triple> before;
    // Numbered by the positions that remain once the gap columns are gone.
    std::vector<Triple> after;
};

TEST(CollapseAlignment, RenumbersPairsIntoTheUngappedReference) {
    // In the first case column 2 is the gap, so indices above 2 drop by one: (0,9), (1,8), (3,7)
    // become (0,8), (1,7), (2,6), which stack into one stem of length 3. In the fourth case column
    // 6 is a gap, so (2,6) has lost an end and is dropped while (0,8) and (1,7) become (0,7) and
    // (1,6).
    const std::vector<CollapseCase> cases = {
        {"a deleted unpaired column lets (3,7) stack on (1,8)", "GG-GAAACCC", {{0, 9, 2}, {3, 7, 1}}, {{0, 8, 3}}},
        {"'.' is a gap as well", "GG.GAAACCC", {{0, 9, 2}, {3, 7, 1}}, {{0, 8, 3}}},
        {"a gap between two 3' ends merges a bulge", "GGAAAAAAC-C", {{0, 10, 1}, {1, 8, 1}}, {{0, 9, 2}}},
        {"a gap at a paired column drops that pair", "GGGAAA-CC", {{0, 8, 3}}, {{0, 7, 2}}},
        {"leading and trailing gaps", "-GGAAACC-", {{1, 7, 2}}, {{0, 6, 2}}},
        {"a pair with both ends at gaps disappears", "-GAAAC-", {{0, 6, 1}, {1, 5, 1}}, {{0, 4, 1}}},
    };
    for (const CollapseCase& c : cases) {
        SCOPED_TRACE(c.what);
        SimpleSequenceAlignment ali = alignmentOf({c.reference});
        Vec<Stem> stems = stemsOf(c.before);
        // Both the alignment and the stem list are changed in place, so each case builds its own
        // pair of them.
        collapseAlignment(ali, 0, stems);
        EXPECT_EQ(positions(stems), c.after);
        std::string ungapped;
        for (char ch : c.reference) {
            if (ch != '-' && ch != '.') {
                ungapped += ch;
            }
        }
        EXPECT_EQ(rowsOf(ali), std::vector<std::string>{ungapped});
        for (const Stem& s : stems) {
            EXPECT_EQ(s.getEnergy(), 0.0);
        }
    }
}

TEST(CollapseAlignment, DeletesTheColumnsFromEveryRowAndTakesLettersFromTheReference) {
    SimpleSequenceAlignment ali = alignmentOf({"GACGAAAGUC", "GG-GAAACCC", "GG.GA-ACCU"});
    // The reference is row 1, whose gap is column 2. Row 0 loses a real letter there, and row 2
    // keeps its own '-' at column 5 because that column is a residue in the reference.
    Vec<Stem> stems = {makeStem(0, 9, 2, -3.5, "GA", "UC"), makeStem(3, 7, 1, -1.0, "G", "G")};
    collapseAlignment(ali, 1, stems);
    EXPECT_EQ(rowsOf(ali), (std::vector<std::string>{"GAGAAAGUC", "GGGAAACCC", "GGGA-ACCU"}));
    // A fatal assertion is needed here, because the lines below index the first stem.
    ASSERT_EQ(positions(stems), (std::vector<Triple>{{0, 8, 3}}));
    // Row 0 would give "GAG" and "GUC" at these positions, so the expected letters show that the
    // rebuild reads the chosen reference and not the first row.
    EXPECT_EQ(stems[0].getSequence1(), "GGG");
    EXPECT_EQ(stems[0].getSequence2(), "CCC");
    // The energies -3.5 and -1.0 are not carried over: a rebuilt stem starts again at zero, since
    // its pairs may come from several old stems.
    EXPECT_EQ(stems[0].getEnergy(), 0.0);
}

TEST(CollapseAlignment, SplitsAStemWhereAPairDisappears) {
    // The middle pair (1,7) loses its 3' end; the outer and inner pair no
    // longer stack.
    SimpleSequenceAlignment ali = alignmentOf({"GGGAAAC-C"});
    Vec<Stem> stems = stemsOf({{0, 8, 3}});
    collapseAlignment(ali, 0, stems);
    // Column 8 moves down to 7, while 2 and 6 lie before the gap and stay. A pair stacked on (0,7)
    // would have to be (1,6), so (2,6) opens a stem of its own.
    EXPECT_EQ(positions(stems), (std::vector<Triple>{{0, 7, 1}, {2, 6, 1}}));
}

TEST(CollapseAlignment, ReferenceWithoutGapsLeavesEverythingAsItWas) {
    SimpleSequenceAlignment ali = alignmentOf({"GG-GAAACCC", "GGCGAAAGCC"});
    // The list is out of order and "x" and "y" occur nowhere in the alignment. Any rebuild would
    // replace these letters and reset the energies, so finding them untouched proves that the
    // stems were left alone. The gap in row 0 does not count, because the reference is row 1.
    Vec<Stem> stems = {makeStem(3, 7, 1, -1.0, "x", "y"), makeStem(0, 9, 2, -3.5, "GG", "CC")};
    collapseAlignment(ali, 1, stems);
    EXPECT_EQ(rowsOf(ali), (std::vector<std::string>{"GG-GAAACCC", "GGCGAAAGCC"}));
    ASSERT_EQ(positions(stems), (std::vector<Triple>{{3, 7, 1}, {0, 9, 2}}));
    EXPECT_EQ(stems[0].getEnergy(), -1.0);
    EXPECT_EQ(stems[0].getSequence1(), "x");
    EXPECT_EQ(stems[1].getEnergy(), -3.5);
    EXPECT_EQ(stems[1].getSequence2(), "CC");
}

TEST(CollapseAlignment, RowBeyondTheAlignmentIsSilentlyIgnored) {
    SimpleSequenceAlignment ali = alignmentOf({"GG-GAAACCC"});
    Vec<Stem> stems = {makeStem(0, 9, 2, -3.5)};
    // The valid row index is 0. This whole-row form returns without any change for a bad row,
    // whereas the form that takes a single column fails for one; callers cannot treat the two
    // alike.
    collapseAlignment(ali, 1, stems);
    EXPECT_EQ(rowsOf(ali), std::vector<std::string>{"GG-GAAACCC"});
    ASSERT_EQ(positions(stems), (std::vector<Triple>{{0, 9, 2}}));
    EXPECT_EQ(stems[0].getEnergy(), -3.5);
}

TEST(CollapseAlignmentFailure, ReferenceOfOnlyGapsStopsAtTheLastColumn) {
    SimpleSequenceAlignment ali = alignmentOf({"GGAACC", "--..--"});
    Vec<Stem> stems;
    // Removing gap columns one by one would end at an alignment of a single column, which the
    // single-column form refuses with this same message. An empty stem list does not avoid the
    // failure.
    EXPECT_FAILS(collapseAlignment(ali, 1, stems), exactLines("Internal error in line 2584!"));
}

TEST(CollapseAlignmentFailure, ReferenceRowShorterThanTheAlignmentIsARangeError) {
    // The alignment is nine columns wide by its first row, but the reference ends after six, so
    // looking for gaps in the later columns runs past its end.
    SimpleSequenceAlignment ali = alignmentOf({"GGGAAACCC", "GG-AAA"});
    Vec<Stem> stems;
    EXPECT_FAILS(collapseAlignment(ali, 1, stems), exactLines("Range error."));
}

TEST(CollapseAlignment, SingleColumnDeletionLeavesShorterRowsAlone) {
    SimpleSequenceAlignment ali = alignmentOf({"GGAAACC", "GGA", "GGAAAC"});
    Vec<Stem> stems = stemsOf({{0, 6, 2}});
    // Column 5 holds a residue, which shows that this form deletes any column it is told to, not
    // just gaps. The pair (1,5) loses an end and goes, and (0,6) becomes (0,5). The row "GGA" has
    // no column 5 and stays whole.
    collapseAlignment(ali, 0, 5, stems);
    EXPECT_EQ(rowsOf(ali), (std::vector<std::string>{"GGAAAC", "GGA", "GGAAA"}));
    ASSERT_EQ(positions(stems), (std::vector<Triple>{{0, 5, 1}}));
    EXPECT_EQ(stems[0].getSequence1(), "G");
    EXPECT_EQ(stems[0].getSequence2(), "C");
}

TEST(CollapseAlignmentFailure, SingleColumnDeletionRefusesBadArguments) {
    struct Bad {
        const char* what;
        std::vector<std::string> rows;
        unsigned int row;
        unsigned int column;
    };
    // A column must lie below the alignment length, so 6 is one too far for six columns, and at
    // least one column has to remain afterwards, so a single column cannot be deleted.
    const std::vector<Bad> cases = {
        {"row beyond the last row", {"GGAACC", "GGAACC"}, 2, 0},
        {"column at the alignment length", {"GGAACC"}, 0, 6},
        {"alignment of one column", {"G"}, 0, 0},
        {"alignment without rows", {}, 0, 0},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        SimpleSequenceAlignment ali = alignmentOf(c.rows);
        // With no stems to check, the failure can come only from the row, the column or the
        // alignment itself.
        Vec<Stem> stems;
        EXPECT_FAILS(collapseAlignment(ali, c.row, c.column, stems), exactLines("Internal error in line 2584!"));
    }
}

TEST(DeletePositionInStemsFailure, Failures) {
    Vec<Stem> none;
    // The length of the sequence is checked even if there are no stems: a sequence of one letter
    // may not be shortened to nothing.
    EXPECT_FAILS(deletePositionInStems(none, "A", 0), assertionReport("deletePositionInStems"));
    // Six letters allow indices 0 to 5, so both ends of this stem lie outside, and the stem is
    // rejected although the deleted position 2 is valid.
    Vec<Stem> tooLong = stemsOf({{7, 9, 1}});
    EXPECT_FAILS(deletePositionInStems(tooLong, "GGAACC", 2), exactLines("Stem index out of bounds!"));
}

// ======================================================= structure expansion

struct ExpandCase {
    const char* what;
    std::string reference;
    // Numbered by the residues of the reference, as if its gaps were not there.
    std::vector<Triple> before;
    // Numbered by the columns of the gapped reference.
    std::vector<Triple> after;
    // The reference as rebuilt by inserting gaps, in which each gap is written '-' whatever sign
    // the row used.
    std::string returned;
};

TEST(ExpandSecondary, InsertsAnUnpairedPositionForEveryGap) {
    // In the second case the residues before column 2 keep their index and the later ones rise by
    // one: (0,8), (1,7), (2,6) become (0,9), (1,8), (3,7). The start jumps from 1 to 3, so the
    // last pair no longer stacks and the stem is split.
    const std::vector<ExpandCase> cases = {
        {"gaps inside the loop", "GG--AAACC", {{0, 6, 2}}, {{0, 8, 2}}, "GG--AAACC"},
        {"a gap inside one strand splits the stem", "GG-GAAACCC", {{0, 8, 3}}, {{0, 9, 2}, {3, 7, 1}}, "GG-GAAACCC"},
        {"'.' comes back as '-'", "G.GAAA-CC", {{0, 6, 2}}, {{0, 8, 1}, {2, 7, 1}}, "G-GAAA-CC"},
        {"leading and trailing gaps", ".GGAAACC-", {{0, 6, 2}}, {{1, 7, 2}}, "-GGAAACC-"},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.what);
        // This first row has no gaps, so expanding by row 0 in place of row 1 would insert nothing
        // and return the wrong string.
        const std::string other(c.reference.size(), 'A');
        const SimpleSequenceAlignment ali = alignmentOf({other, c.reference});
        Vec<Stem> stems = stemsOf(c.before);
        EXPECT_EQ(expandSecondary(ali, 1, stems), c.returned);
        EXPECT_EQ(positions(stems), c.after);
        // Expansion reads the alignment and changes only the stems, unlike collapse, which also
        // rewrites the rows.
        EXPECT_EQ(rowsOf(ali), (std::vector<std::string>{other, c.reference}));
    }
}

TEST(ExpandSecondary, RebuiltStemsTakeLettersFromTheGappedReference) {
    const SimpleSequenceAlignment ali = alignmentOf({"GG--AAAUC"});
    Vec<Stem> stems = {makeStem(0, 6, 2, -2.0)};
    expandSecondary(ali, 0, stems);
    // Inside the gapped row the stem covers columns 0 to 1 and 7 to 8, where the letters are "GG"
    // and "UC"; the energy of -2.0 is lost in the rebuild.
    ASSERT_EQ(positions(stems), (std::vector<Triple>{{0, 8, 2}}));
    EXPECT_EQ(stems[0].getSequence1(), "GG");
    EXPECT_EQ(stems[0].getSequence2(), "UC");
    EXPECT_EQ(stems[0].getEnergy(), 0.0);
}

TEST(ExpandSecondary, ReferenceWithoutGapsLeavesTheStemsAsTheyWere) {
    const SimpleSequenceAlignment ali = alignmentOf({"GGAAACC"});
    // The letters "ab" and "cd" do not occur in the row, so they survive only if nothing is
    // rebuilt when there is no gap to insert.
    Vec<Stem> stems = {makeStem(0, 6, 2, -2.0, "ab", "cd")};
    EXPECT_EQ(expandSecondary(ali, 0, stems), "GGAAACC");
    ASSERT_EQ(positions(stems), (std::vector<Triple>{{0, 6, 2}}));
    EXPECT_EQ(stems[0].getEnergy(), -2.0);
    EXPECT_EQ(stems[0].getSequence1(), "ab");
}

TEST(ExpandSecondaryFailure, Failures) {
    Vec<Stem> none;
    const SimpleSequenceAlignment two = alignmentOf({"GGAACC", "GG-ACC"});
    EXPECT_FAILS(expandSecondary(two, 2, none), exactLines("Internal error in line 108!"));
    const SimpleSequenceAlignment oneGapColumn = alignmentOf({"-"});
    EXPECT_FAILS(expandSecondary(oneGapColumn, 0, none), exactLines("Internal error in line 2584!"));
    // Without its gap this row is the single letter "A", and insertGapInStems refuses a sequence
    // that short. The alignment has two columns, so the check on its width is passed first.
    const SimpleSequenceAlignment oneResidue = alignmentOf({"A-"});
    EXPECT_FAILS(expandSecondary(oneResidue, 0, none), assertionReport("insertGapInStems"));
    // The first row makes the alignment seven columns wide while the reference has five, so the
    // failure comes from reading the reference and needs no stems.
    const SimpleSequenceAlignment shortReference = alignmentOf({"GGAAACC", "GGAAA"});
    EXPECT_FAILS(expandSecondary(shortReference, 1, none), exactLines("Range error."));
    const SimpleSequenceAlignment plainRow = alignmentOf({"G-AAACC"});
    // The row has six residues, numbered 0 to 5, so neither 7 nor 9 names one of them.
    Vec<Stem> beyond = stemsOf({{7, 9, 1}});
    EXPECT_FAILS(expandSecondary(plainRow, 0, beyond), exactLines("Stem index out of bounds!"));
}

TEST(ExpandSecondaryFailure, SingleGapInsertionRefusesBadArguments) {
    struct Bad {
        const char* what;
        std::vector<std::string> rows;
        unsigned int row;
        unsigned int insPos;
    };
    // The first two cases break one argument each: column 2 is the gap of the only row, so there
    // just the row index is wrong, and 6 is one past the last column 5. The third has valid
    // indices but too narrow an alignment.
    const std::vector<Bad> cases = {
        {"row beyond the last row", {"GG-ACC"}, 1, 2},
        {"position at the alignment length", {"GG-ACC"}, 0, 6},
        {"alignment of one column", {"-"}, 0, 0},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        const SimpleSequenceAlignment ali = alignmentOf(c.rows);
        std::string sequence = "GGACC";
        Vec<Stem> stems;
        EXPECT_FAILS(expandSecondary(ali, c.row, c.insPos, sequence, stems),
                     exactLines("Internal error in line 2584!"));
    }
}

TEST(InsertGapInStems, InsertsAtStartAndAtTheEnd) {
    std::string sequence = "GGAACC";
    Vec<Stem> stems = stemsOf({{0, 5, 2}});
    // A position equal to the sequence length is allowed and appends. No stem end lies at or after
    // 6, so the stem stays put.
    insertGapInStems(stems, sequence, 6);
    EXPECT_EQ(sequence, "GGAACC-");
    EXPECT_EQ(positions(stems), (std::vector<Triple>{{0, 5, 2}}));
    // Both ends lie at or after position 0, so {0, 5, 2} shifts to {1, 6, 2}. The letters are the
    // same because the stem still covers the same residues.
    insertGapInStems(stems, sequence, 0);
    EXPECT_EQ(sequence, "-GGAACC-");
    ASSERT_EQ(positions(stems), (std::vector<Triple>{{1, 6, 2}}));
    EXPECT_EQ(stems[0].getSequence1(), "GG");
    EXPECT_EQ(stems[0].getSequence2(), "CC");
}

TEST(InsertGapInStemsFailure, Failures) {
    std::string single = "A";
    Vec<Stem> none;
    // As with deletion, a sequence of one letter is refused even with no stems and a valid
    // position.
    EXPECT_FAILS(insertGapInStems(none, single, 0), assertionReport("insertGapInStems"));
    std::string sequence = "GGAACC";
    // The sequence allows 0 to 5. Stem ends are checked against its length before the insertion.
    Vec<Stem> tooLong = stemsOf({{6, 8, 1}});
    EXPECT_FAILS(insertGapInStems(tooLong, sequence, 2), exactLines("Stem index out of bounds!"));
}

// ======================================================== matrix gap handling

TEST(GetNoGapSubset, ListsTheResiduePositions) {
    // The result lists columns in rising order. Only '-' and '.' are left out; letters such as 'x'
    // and 'N', which never pair, still count as residues.
    EXPECT_EQ(getNoGapSubset("A-C.G"), (std::vector<unsigned int>{0, 2, 4}));
    EXPECT_EQ(getNoGapSubset("-.-"), std::vector<unsigned int>{});
    EXPECT_EQ(getNoGapSubset(""), std::vector<unsigned int>{});
    EXPECT_EQ(getNoGapSubset("xN"), (std::vector<unsigned int>{0, 1}));
}

TEST(MatrixGaps, ExpandInsertsZeroRowsAndCollapseTakesThemOut) {
    struct Case {
        std::string sequence;
        Matrix ungapped;
        Matrix gapped;
    };
    // For "A-C" the residues sit in columns 0 and 2, so the value 4 at (1,1) moves to (2,2), and
    // row 1 and column 1 are filled with zeros. For "--" nothing is left on the ungapped side, so
    // an empty matrix has to grow to two by two.
    const std::vector<Case> cases = {
        {"A-C", {{1, 2}, {3, 4}}, {{1, 0, 2}, {0, 0, 0}, {3, 0, 4}}},
        {".A-", {{5}}, {{0, 0, 0}, {0, 5, 0}, {0, 0, 0}}},
        {"AC", {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}},
        {"--", {}, {{0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        Vec<Vec<double>> m = matrixOf(c.ungapped);
        expandMatrix(c.sequence, m);
        EXPECT_EQ(plain(m), c.gapped);
        const Vec<Vec<double>> input = matrixOf(c.gapped);
        // This overload returns a new matrix and must leave its argument as it was, while
        // expandMatrix works in place.
        EXPECT_EQ(plain(collapseAlignment(c.sequence, input)), c.ungapped);
        EXPECT_EQ(plain(input), c.gapped);
    }
}

TEST(MatrixGapsFailure, CollapseOfATooSmallMatrixFails) {
    // The residues of "A-CG" are columns 0, 2 and 3, so rows 2 and 3 are needed and this matrix
    // ends at row 1.
    const Vec<Vec<double>> twoByTwo = matrixOf({{1, 2}, {3, 4}});
    EXPECT_FAILS(collapseAlignment("A-CG", twoByTwo), assertionReport("getSubset"));
    // Here there are enough rows, but each has just column 0, so it is the columns that fail.
    const Vec<Vec<double>> shortRows = matrixOf({{1}, {3}, {5}, {7}});
    EXPECT_FAILS(collapseAlignment("A-CG", shortRows), assertionReport("getSubset"));
}

TEST(InsertGapInMatrix, InsertsARowAndAColumnOfTheValue) {
    Vec<Vec<double>> m = matrixOf({{1, 2}, {3, 4}});
    // An index equal to the matrix size appends. The value also fills the new corner cell, where
    // the inserted row and column cross.
    insertGapInMatrix(m, 2, 0.5);
    EXPECT_EQ(plain(m), (Matrix{{1, 2, 0.5}, {3, 4, 0.5}, {0.5, 0.5, 0.5}}));
    // Inserting at the front moves the earlier row and column of 0.5 along, from index 2 to index
    // 3.
    insertGapInMatrix(m, 0, 0.0);
    EXPECT_EQ(plain(m), (Matrix{{0, 0, 0, 0}, {0, 1, 2, 0.5}, {0, 3, 4, 0.5}, {0, 0.5, 0.5, 0.5}}));
}

// ============================================================ complementarity

TEST(IsComplementary, WatsonCrickAndWobbleInAnyCaseWithTAsU) {
    // T is read as U, so "TT" is still no pair. Each pairing letter combination appears in both
    // orders, and a gap sign or 'N' on either side gives false.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"AU", true}, {"UA", true}, {"CG", true}, {"GC", true}, {"GU", true}, {"UG", true},
        {"gu", true}, {"cG", true}, {"AT", true}, {"TA", true}, {"tg", true},
        {"AA", false}, {"TT", false}, {"GA", false}, {"CU", false}, {"CA", false}, {"NU", false},
        {"-A", false}, {".C", false}, {"G-", false}, {"--", false},
    };
    for (const auto& [letters, expected] : cases) {
        EXPECT_EQ(isComplementary(letters[0], letters[1]), expected) << letters;
    }
}

TEST(ComputeComplementaryFraction, CountsRowsWithAComplementaryPair) {
    const SimpleSequenceAlignment ali = alignmentOf({"GxC", "AxU"});
    EXPECT_EQ(computeComplementaryFraction(ali, 0, 2), 1.0);
    EXPECT_EQ(computeComplementaryFraction(ali, 2, 0), 1.0);
    const SimpleSequenceAlignment gapped = alignmentOf({"GC", "-C"});
    // The row with the gap cannot pair but still counts in the total, which gives 1 of 2 and not 1
    // of 1.
    EXPECT_EQ(computeComplementaryFraction(gapped, 0, 1), 0.5);
    const SimpleSequenceAlignment thirds = alignmentOf({"GC", "GA", "AA"});
    // One third has no exact binary form, so this comparison allows for rounding where the ones
    // above are exact.
    EXPECT_DOUBLE_EQ(computeComplementaryFraction(thirds, 0, 1), 1.0 / 3.0);
}

// The stem (0,7,3) over these rows: the pair (0,7) is complementary in all
// four rows, (1,6) in one, (2,5) in two.
const std::vector<std::string> kConsensusRows = {"GGGAACCC", "GAGAACAC", "GAAAAAAC", "CAAAAAAG"};

TEST(RemoveNonConsensus, KeepsPairsWhoseFractionReachesTheThreshold) {
    struct Case {
        double thresh;
        std::vector<Triple> kept;
    };
    // The fractions along the stem are 1, 0.25 and 0.5, and a pair stays if its fraction is at
    // least the threshold. At 0.25 the pair (1,6) just stays; at 0.26 it goes and splits the stem
    // into (0,7) and (2,5); at 0.51 (2,5) goes too. Above 1 no pair can stay.
    const std::vector<Case> cases = {
        {-1.0, {{0, 7, 3}}},
        {0.0, {{0, 7, 3}}},
        {0.25, {{0, 7, 3}}},
        {0.26, {{0, 7, 1}, {2, 5, 1}}},
        {0.5, {{0, 7, 1}, {2, 5, 1}}},
        {0.51, {{0, 7, 1}}},
        {1.0, {{0, 7, 1}}},
        {1.01, {}},
    };
    const SimpleSequenceAlignment ali = alignmentOf(kConsensusRows);
    const Vec<Stem> stems = {makeStem(0, 7, 3, -4.0)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thresh);
        EXPECT_EQ(positions(removeNonConsensus(c.thresh, ali, stems)), c.kept);
    }
}

TEST(RemoveNonConsensus, RebuildsStemsWithLettersOfTheFirstRow) {
    const SimpleSequenceAlignment ali = alignmentOf(kConsensusRows);
    // The inner stem comes first in the input, yet the rebuilt list is ordered by start. At 0.5
    // the pair (1,6) of the second stem is dropped, while (2,5) sits exactly on the threshold and
    // is kept.
    const Vec<Stem> stems = {makeStem(2, 5, 1, -1.0), makeStem(0, 7, 2, -3.0)};
    const Vec<Stem> kept = removeNonConsensus(0.5, ali, stems);
    ASSERT_EQ(positions(kept), (std::vector<Triple>{{0, 7, 1}, {2, 5, 1}}));
    for (const Stem& s : kept) {
        EXPECT_EQ(s.getSequence1(), "G");
        EXPECT_EQ(s.getSequence2(), "C");
        EXPECT_EQ(s.getEnergy(), 0.0);
    }
    // Stems that stack are joined by the rebuild.
    const Vec<Stem> joined = removeNonConsensus(0.0, ali, stemsOf({{0, 7, 1}, {1, 6, 2}}));
    // A threshold of 0 drops nothing, so (0,7), (1,6) and (2,5) are consecutive and become one
    // stem although they came from two.
    ASSERT_EQ(positions(joined), (std::vector<Triple>{{0, 7, 3}}));
    EXPECT_EQ(joined[0].getSequence1(), "GGG");
    EXPECT_EQ(joined[0].getSequence2(), "CCC");
}

TEST(RemoveNonConsensus, AlignmentWithoutRowsAndEmptyStructure) {
    const SimpleSequenceAlignment none;
    // With no pairs there is no fraction to compute, so the missing rows do no harm; with even one
    // pair they would, as the failure test below shows.
    EXPECT_TRUE(removeNonConsensus(0.5, none, Vec<Stem>()).empty());
}

TEST(RemoveNonConsensusFailure, StemBeyondTheAlignmentIsARangeError) {
    const SimpleSequenceAlignment ali = alignmentOf(kConsensusRows);
    // The rows have eight columns, so index 8 is one past the end.
    EXPECT_FAILS(removeNonConsensus(0.5, ali, stemsOf({{0, 8, 1}})), exactLines("Range error."));
    const SimpleSequenceAlignment none;
    EXPECT_FAILS(removeNonConsensus(0.5, none, stemsOf({{0, 1, 1}})), exactLines("Range error."));
}

TEST(RemoveNonComplementary, KeepsOnlyPairsComplementaryInTheSequence) {
    struct Case {
        std::string sequence;
        std::vector<Triple> kept;
        std::string seq1;
        std::string seq2;
    };
    // The pair (2,6) decides most cases: G with U or T counts and the stem keeps length 3, while G
    // with A or with a gap drops it to length 2. Letters are copied as they stand, so lower case
    // and T survive although they are compared as upper case and U.
    const std::vector<Case> cases = {
        {"GGGAAAUCC", {{0, 8, 3}}, "GGG", "UCC"},
        {"GGGAAAACC", {{0, 8, 2}}, "GG", "CC"},
        {"gggaaaucc", {{0, 8, 3}}, "ggg", "ucc"},
        {"GGGAAATCC", {{0, 8, 3}}, "GGG", "TCC"},
        {"GGGAAA-CC", {{0, 8, 2}}, "GG", "CC"},
        {"AAAAAAAAA", {}, "", ""},
    };
    const Vec<Stem> stems = {makeStem(0, 8, 3, -4.0)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        const Vec<Stem> kept = removeNonComplementary(c.sequence, stems);
        ASSERT_EQ(positions(kept), c.kept);
        // The sequence of A's leaves no pair, and there is then no first stem to look at.
        if (!kept.empty()) {
            EXPECT_EQ(kept[0].getSequence1(), c.seq1);
            EXPECT_EQ(kept[0].getSequence2(), c.seq2);
            EXPECT_EQ(kept[0].getEnergy(), 0.0);
        }
    }
}

TEST(RemoveNonComplementary, RemovingAnInnerPairSplitsTheStem) {
    // The pairs read G-C, G-A and G-U, so only (1,7) goes, and (0,8) and (2,6) can no longer
    // stack.
    EXPECT_EQ(positions(removeNonComplementary("GGGAAAUAC", stemsOf({{0, 8, 3}}))),
              (std::vector<Triple>{{0, 8, 1}, {2, 6, 1}}));
}

TEST(RemoveNonComplementaryFailure, StemBeyondTheSequenceIsARangeError) {
    EXPECT_FAILS(removeNonComplementary("GGAACC", stemsOf({{0, 6, 1}})), exactLines("Range error."));
}

// ============================================================== conflict count

TEST(CountConflictingBasePairs, CountsPositionsWithTwoOrMorePartners) {
    struct Case {
        const char* what;
        std::vector<Triple> stems;
        unsigned int nSize;
        double thresh;
        unsigned int conflicts;
    };
    // Positions are counted, not pairs, and a position counts once however many partners it has.
    // In the overlapping case the pairs are (0,9), (1,8), (2,7) and (1,9), (2,8), so positions 1,
    // 2, 8 and 9 have two different partners each, which gives 4. The threshold cases show that a
    // pair is marked with 1 and counts if the mark reaches the threshold.
    const std::vector<Case> cases = {
        {"two pairs share position 0", {{0, 9, 1}, {0, 8, 1}}, 10, 0.5, 1},
        {"no shared position", {{0, 9, 2}, {3, 6, 1}}, 10, 0.5, 0},
        {"positions 0 and 9 each in two pairs", {{0, 9, 1}, {0, 8, 1}, {5, 9, 1}}, 10, 0.5, 2},
        {"position 3 in three pairs", {{3, 9, 1}, {3, 8, 1}, {0, 3, 1}}, 10, 0.5, 1},
        {"the same pair twice is no conflict", {{0, 9, 2}, {0, 9, 1}}, 10, 0.5, 0},
        {"overlapping stems", {{0, 9, 3}, {1, 9, 2}}, 10, 0.5, 4},
        {"threshold above the pair mark", {{0, 9, 1}, {0, 8, 1}}, 10, 1.5, 0},
        {"threshold equal to the pair mark", {{0, 9, 1}, {0, 8, 1}}, 10, 1.0, 1},
        {"empty structure", {}, 0, 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(countConflictingBasePairs(stemsOf(c.stems), c.nSize, c.thresh), c.conflicts);
    }
}

TEST(CountConflictingBasePairsFailure, StemBeyondTheLengthIsARangeError) {
    // A length of 10 allows positions 0 to 9, so the stop at 10 is the first one outside.
    EXPECT_FAILS(countConflictingBasePairs(stemsOf({{0, 10, 1}}), 10, 0.5), exactLines("Range error."));
}

// ========================================================== gap-fraction rescale

TEST(GapFracRescale, ScalesEachPairByTheShareOfRowsWithoutDash) {
    // Columns: 0 "AAAA", 1 "-AAA", 2 "A-A.": the pairs (0,1) and (0,2) have
    // a dash in one row of four, (1,2) in two ('.' is no gap here).
    const SimpleSequenceAlignment ali = alignmentOf({"A-A", "AA-", "AAA", "AA."});
    struct Case {
        double alpha;
        Matrix expected;
    };
    // Each entry off the diagonal is multiplied by its share raised to alpha: the 2 at (0,2)
    // becomes 2 * 0.75 = 1.5 for alpha 1 and 2 * 0.5625 = 1.125 for alpha 2, and alpha 0 changes
    // nothing. The diagonal of 7 stays as it is. The matrix is not symmetric, so mixing up row and
    // column would show.
    const std::vector<Case> cases = {
        {1.0, {{7, 0.75, 1.5}, {1.5, 7, 0.5}, {0.75, 1, 7}}},
        {2.0, {{7, 0.5625, 1.125}, {1.125, 7, 0.25}, {0.5625, 0.5, 7}}},
        {0.0, {{7, 1, 2}, {2, 7, 1}, {1, 2, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        Vec<Vec<double>> m = matrixOf({{7, 1, 2}, {2, 7, 1}, {1, 2, 7}});
        gapFracRescale(m, ali, c.alpha);
        const Matrix got = plain(m);
        ASSERT_EQ(got.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t j = 0; j < 3; ++j) {
                EXPECT_DOUBLE_EQ(got[i][j], c.expected[i][j]) << i << "," << j;
            }
        }
    }
}

TEST(GapFracRescale, ARowWithDashesInBothColumnsCountsOnce) {
    const SimpleSequenceAlignment ali = alignmentOf({"--", "AA"});
    Vec<Vec<double>> m = matrixOf({{0, 1}, {1, 0}});
    gapFracRescale(m, ali, 1.0);
    // One row of two has a dash, which leaves a share of 0.5. Counting the dashes of both columns
    // separately would give 0.
    EXPECT_EQ(plain(m), (Matrix{{0, 0.5}, {0.5, 0}}));
    const SimpleSequenceAlignment allGaps = alignmentOf({"-A", "A-"});
    // The two dashes are now in different rows, so no row is free of them and the share is 0. The
    // matrix carries on from the 0.5 values above.
    gapFracRescale(m, allGaps, 1.0);
    EXPECT_EQ(plain(m), (Matrix{{0, 0}, {0, 0}}));
}

TEST(GapFracRescale, AlignmentWithoutRowsChangesNothing) {
    const SimpleSequenceAlignment none;
    // The rows are uneven on purpose: with no alignment columns to scale, the shape of the matrix
    // does not matter, and no share is taken over zero rows.
    Vec<Vec<double>> m = matrixOf({{1, 2}, {3}});
    gapFracRescale(m, none, 3.0);
    EXPECT_EQ(plain(m), (Matrix{{1, 2}, {3}}));
    Vec<Vec<double>> empty;
    gapFracRescale(empty, none, 1.0);
    EXPECT_TRUE(empty.empty());
}

TEST(GapFracRescaleFailure, MatrixSmallerThanTheAlignmentIsARangeError) {
    const SimpleSequenceAlignment ali = alignmentOf({"A-A", "AAA"});
    // Three columns need three matrix rows, and index 2 is missing here.
    Vec<Vec<double>> twoByTwo = matrixOf({{0, 1}, {1, 0}});
    EXPECT_FAILS(gapFracRescale(twoByTwo, ali, 1.0), exactLines("Range error."));
    // The number of rows is right, but the middle one ends before column 2.
    Vec<Vec<double>> shortRow = matrixOf({{0, 1, 1}, {1, 0}, {1, 1, 0}});
    EXPECT_FAILS(gapFracRescale(shortRow, ali, 1.0), exactLines("Range error."));
}

// ============================================ at once and column by column
// The whole-row operations do all columns at once except where a predicate
// sends them one column after the other; on both sides of every predicate
// they must give what the reference gives one column at a time.

struct WholeRowCase {
    const char* what;
    std::vector<std::string> rows;  // row 0 is the reference
    // Numbered by alignment columns in the collapse test and by residues of row 0 in the expansion
    // test.
    std::vector<Triple> structure;
    bool stepByStep;                // what the predicates answer
};

TEST(WholeRowOperations, CollapseMatchesTheReferenceOnBothSidesOfEveryPredicate) {
    // The predicate tested here depends on the alignment alone, so the case with a shared position
    // still answers false; the choice made for the structure is tested through hasSharedPositions
    // at the end.
    const std::vector<WholeRowCase> cases = {
        {"plain gaps: at once", {"GG-A.CC", "GGUACCC"}, {{0, 6, 2}}, false},
        {"pair on a gap goes", {"G-GAACC", "GGGAACC"}, {{0, 6, 3}}, false},
        {"crossing stems: at once", {"GG-AACC-UU", "GGAAACCAUU"}, {{0, 6, 2}, {3, 9, 2}}, false},
        {"shared position: structure step by step", {"GG-AACC", "GGAAACC"}, {{0, 6, 1}, {0, 5, 1}, {1, 4, 1}}, false},
        {"no gap at all", {"GGAACC", "GGAACC"}, {{0, 5, 2}}, false},
        {"rows of different lengths", {"GG-AACC", "GGAACC"}, {{0, 6, 1}}, true},
        {"one column", {"G", "G"}, {}, true},
    };
    for (const WholeRowCase& c : cases) {
        SCOPED_TRACE(c.what);
        SimpleSequenceAlignment shipped = alignmentOf(c.rows);
        SimpleSequenceAlignment reference = alignmentOf(c.rows);
        // This must be asked before collapsing, because the call below removes the gap columns
        // that the answer is about.
        EXPECT_EQ(collapseStepByStep(shipped, 0), c.stepByStep);
        Vec<Stem> shippedStems = stemsOf(c.structure);
        Vec<Stem> referenceStems = stemsOf(c.structure);
        collapseAlignment(shipped, 0, shippedStems);
        dense::collapseAlignment(reference, 0, referenceStems);
        EXPECT_EQ(positions(shippedStems), positions(referenceStems));
        EXPECT_EQ(rowsOf(shipped), rowsOf(reference));
        // The loop is bounded by both sizes because the position check above does not stop the
        // test, and a difference in size must not lead to reading past the shorter list.
        for (std::size_t k = 0; k < shippedStems.size() && k < referenceStems.size(); ++k) {
            EXPECT_EQ(shippedStems[k].getSequence1(), referenceStems[k].getSequence1());
            EXPECT_EQ(shippedStems[k].getSequence2(), referenceStems[k].getSequence2());
        }
    }
    EXPECT_TRUE(hasSharedPositions(stemsOf({{0, 6, 1}, {0, 5, 1}}), 7));
    // The pairs (0,6), (1,5) and (2,4) are nested and use six different positions, so touching
    // stems alone are not sharing.
    EXPECT_FALSE(hasSharedPositions(stemsOf({{0, 6, 2}, {2, 4, 1}}), 7));
}

TEST(WholeRowOperations, ExpandMatchesTheReferenceOnBothSidesOfEveryPredicate) {
    // The structure is given over the residues of row 0.
    const std::vector<WholeRowCase> cases = {
        {"plain gaps: at once", {"GG-A.CC", "GGUACCC"}, {{0, 4, 2}}, false},
        {"crossing stems: at once", {"GG-AAC-CUU", "GGAAACCAUU"}, {{0, 5, 2}, {2, 7, 2}}, false},
        {"shared position: step by step", {"GG-AACC", "GGAAACC"}, {{0, 5, 1}, {0, 4, 1}}, false},
        {"no gap at all", {"GGAACC", "GGAACC"}, {{0, 5, 2}}, false},
        {"another row longer", {"GGAACC", "GGAACCA"}, {{0, 5, 1}}, false},
    };
    for (const WholeRowCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SimpleSequenceAlignment ali = alignmentOf(c.rows);
        Vec<Stem> shippedStems = stemsOf(c.structure);
        Vec<Stem> referenceStems = stemsOf(c.structure);
        const ResidueMap map = mapResidues(c.rows[0]);
        EXPECT_EQ(expandStepByStep(ali, c.rows[0], map.residues), c.stepByStep);
        EXPECT_EQ(expandSecondary(ali, 0, shippedStems), dense::expandSecondary(ali, 0, referenceStems));
        EXPECT_EQ(positions(shippedStems), positions(referenceStems));
    }
}

TEST(WholeRowOperations, ResidueMapRelatesColumnsAndResidues) {
    // one residue: the step-by-step way fails part-way (see the death tests)
    EXPECT_TRUE(expandStepByStep(alignmentOf({"-G-"}), "-G-", "G"));
    // The two index lists are inverse to each other: residueOf has one entry per column, with -1
    // at gaps, and columnOf one per residue. Column 5 holds residue 2, and residue 2 points back
    // to column 5.
    const ResidueMap map = mapResidues("-AC.-G");
    EXPECT_EQ(map.residues, "ACG");
    EXPECT_EQ(map.residueOf, (std::vector<int>{-1, 0, 1, -1, -1, 2}));
    EXPECT_EQ(map.columnOf, (std::vector<int>{1, 2, 5}));
    EXPECT_TRUE(mapResidues("").residues.empty());
}

// Rows are mapped sixteen columns at a time: rows of every length up to 70
// with gaps ('-' and '.') at random, in runs and nowhere, give what the
// definition gives, with and without the columns of the residues.
TEST(WholeRowOperations, ResidueMapOfEveryLengthAndGapPattern) {
    // A fixed seed gives the same rows on each run, so a failure can be repeated. Unsigned
    // arithmetic wraps around by definition, which the generator depends on.
    unsigned seed = 12345;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods.
        return (seed >> 16) & 0x7fff;
    };
    // Length 70 is four full blocks of sixteen and a rest of six, so the loop covers rows shorter
    // than a block, exact multiples and each size of remainder.
    for (std::size_t length = 0; length <= 70; ++length) {
        for (int pattern = 0; pattern < 12; ++pattern) {
            std::string row(length, 'A');
            for (std::size_t c = 0; c < length; ++c) {
                // The number is drawn even where the pattern alone decides, since it also picks
                // the gap sign or the letter.
                const unsigned x = next() % 10;
                // Pattern 0 has no gaps, 1 has nothing else, and 2 and 3 have runs of seven
                // columns, such as 7 to 13, which do not line up with blocks of sixteen. From 4
                // on, about three columns in ten are gaps.
                const bool gap = pattern == 0 ? false : pattern == 1 ? true : pattern < 4 ? (c / 7) % 2 == 1 : x < 3;
                row[c] = gap ? (x % 2 == 0 ? '-' : '.') : "ACGUacgu"[x % 8];
            }
            std::string residues;
            std::vector<int> residueOf;
            std::vector<int> columnOf;
            for (std::size_t c = 0; c < length; ++c) {
                const bool gap = row[c] == '-' || row[c] == '.';
                // The number of residues collected so far is the index of the next one, so it has
                // to be read before the letter is appended below.
                residueOf.push_back(gap ? -1 : static_cast<int>(residues.size()));
                if (!gap) {
                    residues += row[c];
                    columnOf.push_back(static_cast<int>(c));
                }
            }
            const ResidueMap map = mapResidues(row);
            ASSERT_EQ(map.residues, residues) << row;
            ASSERT_EQ(map.residueOf, residueOf) << row;
            ASSERT_EQ(map.columnOf, columnOf) << row;
            ResidueMap reused;
            // Filling the map first from a row longer than any tested one leaves old content
            // behind, which would show in the next result if the second call did not clear or
            // shorten it. The false argument leaves out columnOf.
            mapResidues(std::string(90, 'G'), reused, false);
            mapResidues(row, reused, false);
            ASSERT_EQ(reused.residues, residues) << row;
            ASSERT_EQ(reused.residueOf, residueOf) << row;
            ASSERT_TRUE(reused.columnOf.empty()) << row;
        }
    }
}

TEST(CountConflictingBasePairs, EveryThresholdAgreesWithTheReference) {
    // (0,9) and (0,8) share position 0; (4,6) is alone.
    const Vec<Stem> structure = stemsOf({{0, 9, 1}, {0, 8, 1}, {4, 6, 1}});
    for (double thresh : {-1.0, 0.0, 0.25, 0.5, 1.0, 1.5, std::nan("")}) {
        SCOPED_TRACE(thresh);
        for (unsigned int n : {10u, 2u}) {
            // The stems reach position 9 and would be out of range for a length of 2, so that
            // length is tried with an empty structure.
            const Vec<Stem> fitting = n == 10 ? structure : Vec<Stem>();
            // Comparisons with NaN are false and thresholds of zero or less are easy to get wrong
            // by hand, so the expected count is taken from the reference.
            EXPECT_EQ(countConflictingBasePairs(fitting, n, thresh),
                      dense::countConflictingBasePairs(fitting, n, thresh));
        }
    }
    // A written number guards against both implementations agreeing on a wrong count: position 0
    // is the one position with two partners.
    EXPECT_EQ(countConflictingBasePairs(structure, 10, 0.5), 1u);
}
