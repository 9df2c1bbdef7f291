// Unit tests of the report and special-format writers: Stockholm with the
// consensus structure, MC-Sym scripts, PseudoViewer input, the topology
// string, the two statistics reports, and the pairing rules.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "consensus2/CompensationScorer.h"
#include "consensus2/SimpleSequenceAlignment.h"
#include "consensus2/Stem.h"
#include "consensus2/reporthelp.h"
#include "consensus2/stockholm.h"
#include "failures.h"
#include "tools2/Vec.h"
#include "support/heard.h"

using testhelp::assertionReport;
using testhelp::exactLines;

namespace {

// Keeps the given order and merges nothing. The MC-Sym, PseudoViewer and stem statistics tests
// rely on this, since they expect output in the order of the structure.
Vec<Stem> stems(const std::vector<Stem>& list) {
    Vec<Stem> out;
    for (const Stem& s : list) {
        out.push_back(s);
    }
    return out;
}

// The rows hold the name first, but addSequence takes the sequence first. Both are strings, so the
// compiler would not notice a swap.
SimpleSequenceAlignment alignmentOf(const std::vector<std::pair<std::string, std::string>>& rows) {
    SimpleSequenceAlignment ali;
    for (const auto& [name, sequence] : rows) {
        ali.addSequence(sequence, name);
    }
    return ali;
}

// The writer needs the heard argument, but nothing here looks at it afterwards. Tests of a failing
// run call the writer directly.
std::string stockholm(const Vec<Stem>& structure, const SequenceAlignment& ali,
                      Notation notation = Notation::classic) {
    std::ostringstream os;
    testhelp::Heard heard;
    writeStockholm(os, structure, ali, heard, notation);
    return os.str();
}

std::string mcSym(const Vec<Stem>& structure, const std::string& sequence) {
    std::ostringstream os;
    writeMcSym(os, structure, sequence);
    return os.str();
}

std::string pseudoviewer(const std::string& name, const Vec<Stem>& structure, const std::string& sequence) {
    std::ostringstream os;
    writePseudoviewerStems(os, name, structure, sequence);
    return os.str();
}

std::string statistics1(const Vec<Stem>& structure, unsigned int total) {
    std::ostringstream os;
    writeStatistics1(os, structure, total);
    return os.str();
}

std::string stemStatistics(const Vec<Stem>& structure, const Vec<Vec<double>>& matrix, int stemLength) {
    std::ostringstream os;
    writeStemStatistics(os, structure, matrix, stemLength);
    return os.str();
}

// The text between the line that opens a section and the ")" line closing it.
std::string section(const std::string& script, const std::string& opening) {
    // A missing section gives a marker text with the opening in it, so that the failed comparison
    // says which one was absent.
    std::size_t from = script.find(opening + "\n");
    if (from == std::string::npos) {
        return "<no section " + opening + ">";
    }
    from += opening.size() + 1;
    std::size_t to = script.find(")\n", from);
    // Lines inside a section can end in ")" too, such as " time_limit (1 days)". A hit therefore
    // counts only at the start of a line: right at from, which means an empty section, or after a
    // line end. If there is none, to is npos and substr returns the rest of the script.
    while (to != std::string::npos && to != from && script[to - 1] != '\n') {
        to = script.find(")\n", to + 1);
    }
    return script.substr(from, to - from);
}

// n x n matrix whose cell (r, c) holds r + c / 10, so that a value tells its
// row and column apart.
Vec<Vec<double>> labelledMatrix(unsigned int n) {
    Vec<Vec<double>> m(n, Vec<double>(n, 0.0));
    for (unsigned int r = 0; r < n; ++r) {
        for (unsigned int c = 0; c < n; ++c) {
            m[r][c] = r + c / 10.0;
        }
    }
    return m;
}

}  // namespace

// ------------------------------------------------------------- Stockholm

TEST(ConformName, CutsOrPadsToTheWidth) {
    struct Case {
        std::string name;
        int width;
        std::string expected;
    };
    // "#=GC SS_cons" has 12 characters, so width 19 adds 7 blanks. A name of exactly the width
    // stays as it is.
    const std::vector<Case> cases = {
        {"abc", 5, "abc  "},
        {"abcde", 5, "abcde"},
        {"abcdefg", 5, "abcde"},
        {"", 3, "   "},
        {"#=GC SS_cons", 19, "#=GC SS_cons       "},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(conformName(c.name, c.width), c.expected) << c.name << " / " << c.width;
    }
}

// Two names share their first 19 letters, so cutting them to that width would make them equal. The
// longest has 25 letters, which puts the residues after 26 characters. Gaps and lower case in the
// rows must come through unchanged.
TEST(Stockholm, RowsUnderFirstNameWordThenConsensusLine) {
    // A nested stem of three pairs and a crossing stem of two, over 14 columns.
    SimpleSequenceAlignment ali = alignmentOf({
        {"alpha first row", "GGG.uCA-CCC.GA"},
        {"abcdefghijklmnopqrstuvwxy", "AAAAAAAAAAAAAA"},
        {"abcdefghijklmnopqrsXYZ", "CCCCCCCCCCCCCC"},
        {" \tgamma\tlast one", "UUUU----UUUU.."},
    });
    // A stem is start, stop and length, counted from 0: the first pairs 0-9, 1-8 and 2-7, the
    // second 4-13 and 5-12. The second crosses the first, so it is written with A and a instead of
    // brackets.
    Vec<Stem> structure = stems({Stem(0, 9, 3), Stem(4, 13, 2)});
    // Names in full: the name column is one blank wider than the longest.
    EXPECT_EQ(stockholm(structure, ali),
              "# STOCKHOLM 1.0\n"
              "alpha                     GGG.uCA-CCC.GA\n"
              "abcdefghijklmnopqrstuvwxy AAAAAAAAAAAAAA\n"
              "abcdefghijklmnopqrsXYZ    CCCCCCCCCCCCCC\n"
              "gamma                     UUUU----UUUU..\n"
              "#=GC SS_cons              (((-AA-)))--aa\n"
              "//\n");
}

// The width is the larger of 20 and the longest name plus one: 19 letters still fit into 20, while
// 20 letters move the column to 21.
TEST(Stockholm, NameColumnIsAtLeastTwentyWideAndOneBlankWiderThanTheLongestName) {
    struct Case {
        std::string longest;
        std::string row;
    };
    const std::vector<Case> cases = {
        {"a", "a                   ACGU"},
        {"abcdefghijklmnopqr", "abcdefghijklmnopqr  ACGU"},
        {"abcdefghijklmnopqrs", "abcdefghijklmnopqrs ACGU"},
        {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst ACGU"},
    };
    for (const Case& c : cases) {
        SimpleSequenceAlignment ali = alignmentOf({{c.longest, "ACGU"}});
        // The row's size less its 4 residues is the column width; less the 12 characters of the
        // label, it is the number of blanks. For "a" that is 24 - 4 - 12 = 8.
        const std::string label = "#=GC SS_cons" + std::string(c.row.size() - 4 - 12, ' ');
        EXPECT_EQ(stockholm(Vec<Stem>(), ali), "# STOCKHOLM 1.0\n" + c.row + "\n" + label + "----\n//\n")
            << c.longest;
    }
}

// Stockholm readers take every bracket kind for the nested part and a letter
// pair, upper case opening, for each further page: classic closes its
// letters in lower case, dotbracket writes its further pages as letters.
TEST(Stockholm, NotationOfTheConsensusLine) {
    // Between the notations only the bracket kind of the nested stem and the sign for unpaired
    // columns change; the crossing stem is AA and aa in all three.
    SimpleSequenceAlignment ali = alignmentOf({{"s", "GGG.uCA-CCC.GA"}});
    Vec<Stem> structure = stems({Stem(0, 9, 3), Stem(4, 13, 2)});
    EXPECT_EQ(stockholm(structure, ali, Notation::classic),
              "# STOCKHOLM 1.0\n"
              "s                   GGG.uCA-CCC.GA\n"
              "#=GC SS_cons        (((-AA-)))--aa\n"
              "//\n");
    EXPECT_EQ(stockholm(structure, ali, Notation::wuss),
              "# STOCKHOLM 1.0\n"
              "s                   GGG.uCA-CCC.GA\n"
              "#=GC SS_cons        <<<.AA.>>>..aa\n"
              "//\n");
    EXPECT_EQ(stockholm(structure, ali, Notation::dotbracket),
              "# STOCKHOLM 1.0\n"
              "s                   GGG.uCA-CCC.GA\n"
              "#=GC SS_cons        (((.AA.)))..aa\n"
              "//\n");
}

// The length of the consensus line comes from the alignment, not from the stems: 7 columns give 7
// unpaired signs.
TEST(Stockholm, StructureWithoutStemsGivesUnpairedConsensus) {
    SimpleSequenceAlignment ali = alignmentOf({{"only", "ACGUACG"}});
    EXPECT_EQ(stockholm(Vec<Stem>(), ali),
              "# STOCKHOLM 1.0\n"
              "only                ACGUACG\n"
              "#=GC SS_cons        -------\n"
              "//\n");
}

// The first row is well named, so the failure comes from the second. Blanks and tabs count as no
// name, because the writer uses the first word and there is none.
TEST(Stockholm, SequenceWithoutNameWordEndsTheRun) {
    for (const std::string& name : {std::string(""), std::string(" \t ")}) {
        SimpleSequenceAlignment ali = alignmentOf({{"first", "ACGU"}, {name, "ACGU"}});
        std::ostringstream os;
        testhelp::Heard heard;
        EXPECT_FAILS(writeStockholm(os, Vec<Stem>(), ali, heard), exactLines("writeStockholm: No sequence name specified!"))
            << "name '" << name << "'";
    }
}

// Without sequences there are no columns, and the function that builds the bracket line does not
// accept length 0. The topology test with length 0 expects the same report.
TEST(Stockholm, EmptyAlignmentIsRefusedByTheBracketWriter) {
    SimpleSequenceAlignment empty;
    std::ostringstream os;
    testhelp::Heard heard;
    EXPECT_FAILS(writeStockholm(os, Vec<Stem>(), empty, heard), assertionReport("stemsToBracketFasta"));
}

// Nine columns end at index 8, so a stop of 9 is one too far, although the inner pair 1-8 would
// fit.
TEST(Stockholm, StemBeyondTheAlignmentEndsTheRun) {
    SimpleSequenceAlignment ali = alignmentOf({{"s", "GGGAAACCC"}});
    std::ostringstream os;
    testhelp::Heard heard;
    EXPECT_FAILS(writeStockholm(os, stems({Stem(0, 9, 2)}), ali, heard), exactLines("Stem index out of bounds!"));
}

// ---------------------------------------------------------------- MC-Sym

TEST(McSym, ScriptOfOneHairpin) {
    // Residues are counted from 1 here, so the pairs 0-6 and 1-5 appear as 1 7 and 2 6. The
    // connect section has a line for each two neighbours, 6 for 7 residues. A helix link needs
    // both of them paired: 2 is and 3 is not, so 2 3 is a plain connect.
    EXPECT_EQ(mcSym(stems({Stem(0, 6, 2)}), "GGAAUCC"),
              "sequence (r 1 GGAAUCC)\n"
              "residue (\n"
              " 1 { helix }  100%\n"
              " 2 { helix }  100%\n"
              " 3 {  }   5\n"
              " 4 {  }   5\n"
              " 5 {  }   5\n"
              " 6 { helix }  100%\n"
              " 7 { helix }  100%\n"
              ")\n"
              "\n"
              "pair (\n"
              "1 7 { wct } 100%\n"
              "2 6 { wct } 100%\n"
              ")\n"
              "\n"
              "connect (\n"
              " 1 2 {  helix }  100%\n"
              " 2 3 {  connect }  5\n"
              " 3 4 {  connect }  5\n"
              " 4 5 {  connect }  5\n"
              " 5 6 {  connect }  5\n"
              " 6 7 {  helix }  100%\n"
              ")\n"
              "\n"
              "exploreLV (\n"
              " unnamed\n"
              " rmsd (1 align base_only no_hydrogen)\n"
              " file_pdb (\"unnamed-%.pdb\")\n"
              " time_limit (1 days)\n"
              ")\n");
}

// One residue has no neighbour to connect to, but the empty pair and connect sections are still
// opened and closed.
TEST(McSym, SingleUnpairedResidueHasNoConnectLine) {
    EXPECT_EQ(mcSym(Vec<Stem>(), "a"),
              "sequence (r 1 a)\n"
              "residue (\n"
              " 1 {  }   5\n"
              ")\n"
              "\n"
              "pair (\n"
              ")\n"
              "\n"
              "connect (\n"
              ")\n"
              "\n"
              "exploreLV (\n"
              " unnamed\n"
              " rmsd (1 align base_only no_hydrogen)\n"
              " file_pdb (\"unnamed-%.pdb\")\n"
              " time_limit (1 days)\n"
              ")\n");
}

// The pair lines follow the stems as given, while the residue and connect lines follow the
// sequence.
TEST(McSym, CrossingStemsAreWrittenInStructureOrder) {
    // (3,9,1) crosses (0,6,2); no residue is shared. Not sorted, not merged.
    std::string script = mcSym(stems({Stem(3, 9, 1), Stem(0, 6, 2)}), "GGAGACCAAC");
    EXPECT_EQ(section(script, "pair ("),
              "4 10 { wct } 100%\n"
              "1 7 { wct } 100%\n"
              "2 6 { wct } 100%\n");
    EXPECT_EQ(section(script, "residue ("),
              " 1 { helix }  100%\n"
              " 2 { helix }  100%\n"
              " 3 {  }   5\n"
              " 4 { helix }  100%\n"
              " 5 {  }   5\n"
              " 6 { helix }  100%\n"
              " 7 { helix }  100%\n"
              " 8 {  }   5\n"
              " 9 {  }   5\n"
              " 10 { helix }  100%\n");
    // Both residues must be paired for a helix link, whatever their partners.
    EXPECT_EQ(section(script, "connect ("),
              " 1 2 {  helix }  100%\n"
              " 2 3 {  connect }  5\n"
              " 3 4 {  connect }  5\n"
              " 4 5 {  connect }  5\n"
              " 5 6 {  connect }  5\n"
              " 6 7 {  helix }  100%\n"
              " 7 8 {  connect }  5\n"
              " 8 9 {  connect }  5\n"
              " 9 10 {  connect }  5\n");
}

// The stem would not fit either, and setPaired refuses such pairs with its own report. Expecting
// the message about the sequence fixes that this check comes first.
TEST(McSym, EmptySequenceEndsTheRunWithoutOutput) {
    std::ostringstream os;
    EXPECT_FAILS(writeMcSym(os, stems({Stem(0, 6, 2)}), ""),
                 exactLines("Sequence has to be specified for writing McSym format!"));
}

TEST(McSym, PairOutsideTheSequenceOrSharedResidueIsRefused) {
    std::ostringstream os;
    // Position 9 lies outside the 7 letters. The second call stays inside its 9 letters, but
    // position 1 pairs with 7 in the first stem and again with 5 in the second. In its pattern,
    // substr(1) drops the first character of the report's pattern, because the joined one already
    // starts with its own ^ and the report now follows other text.
    EXPECT_FAILS(writeMcSym(os, stems({Stem(0, 9, 2)}), "GGAAUCC"), assertionReport("setPaired"));
    // The table dump comes before the report.
    EXPECT_FAILS(writeMcSym(os, stems({Stem(0, 8, 2), Stem(1, 5, 1)}), "GGGAAACCC"),
                 "^" + testhelp::literal("Internal error after setting: 2 6 5 1 size: 9\n") + "(.|\n)*" +
                    assertionReport("setPaired").substr(1));
}

// ----------------------------------------------------------- PseudoViewer

TEST(Pseudoviewer, StemRangesAreOneBasedStrands) {
    struct Case {
        Stem stem;
        std::string expected;
    };
    // Counted from 1, the right strand runs from stop - length + 2 to stop + 1: for Stem(10, 30,
    // 5) that is 27 to 31, beside 11 to 15 on the left.
    const std::vector<Case> cases = {
        {Stem(0, 19, 3), "1-3;18-20"},
        {Stem(4, 9, 1), "5-5;10-10"},
        {Stem(10, 30, 5), "11-15;27-31"},
    };
    for (const Case& c : cases) {
        std::ostringstream os;
        writePseudoviewerStem(os, c.stem);
        EXPECT_EQ(os.str(), c.expected) << c.stem;
    }
}

// The stem starting at 4 is given before the one starting at 0 and must stay first.
TEST(Pseudoviewer, HeaderThenOneLinePerStemInStructureOrder) {
    EXPECT_EQ(pseudoviewer("tRNA", stems({Stem(4, 9, 1), Stem(0, 19, 3)}), "GGGAUCAGCUAGCAAAUCCC"),
              "# tRNA\n"
              "1\n"
              "GGGAUCAGCUAGCAAAUCCC\n"
              "\n"
              "Positions paired.\n"
              "5-5;10-10\n"
              "1-3;18-20\n");
}

TEST(Pseudoviewer, EmptyStructureWritesOnlyTheHeader) {
    EXPECT_EQ(pseudoviewer("x", Vec<Stem>(), "ACGU"),
              "# x\n"
              "1\n"
              "ACGU\n"
              "\n"
              "Positions paired.\n");
}

// --------------------------------------------------------------- topology

TEST(Topology, OneMarkPairPerHelixOfTwoOrMorePairs) {
    struct Case {
        std::string what;
        std::vector<Stem> structure;
        unsigned int length;
        std::string expected;
    };
    // Helices of fewer than two pairs are left out; each kept one gives two marks, in the order in
    // which helices open and close. The chain reads open 1, open 2, close 1, open 3, close 2,
    // close 3, hence (A)BAB. The third crosses only the second, yet it gets a letter of its own.
    const std::vector<Case> cases = {
        {"no stems", {}, 10, ""},
        {"only single pairs and an empty stem", {Stem(0, 9, 1), Stem(2, 7, 1), Stem(3, 6, 0)}, 10, ""},
        {"nested helices", {Stem(0, 19, 4), Stem(6, 13, 2)}, 20, "(())"},
        {"single pair inside a helix", {Stem(0, 19, 4), Stem(6, 13, 1)}, 20, "()"},
        {"side by side", {Stem(10, 15, 2), Stem(0, 7, 3)}, 16, "()()"},
        // Every kept helix counts as one pair: the first of equal length
        // keeps the brackets whatever its original length.
        {"crossing helices", {Stem(0, 20, 2), Stem(10, 30, 4)}, 41, "(A)A"},
        {"chain of crossings", {Stem(0, 20, 4), Stem(10, 30, 3), Stem(25, 40, 2)}, 41, "(A)BAB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convertStemsToTopology(stems(c.structure), c.length), c.expected) << c.what;
    }
}

TEST(Topology, ZeroLengthIsRefusedByTheBracketWriter) {
    EXPECT_FAILS(convertStemsToTopology(stems({Stem(0, 9, 2)}), 0), assertionReport("stemsToBracketFasta"));
}

// ------------------------------------------------------------- statistics

TEST(Statistics1, NineteenCumulativeLines) {
    std::string expectedEmpty;
    std::string expectedOneOfThree;
    std::string expectedLong;
    for (int j = 1; j <= 19; ++j) {
        const std::string k = std::to_string(j);
        expectedEmpty += k + "\t0\t0\t50\n";
        expectedOneOfThree += k + (j <= 3 ? "\t1\t1\t100\n" : "\t0\t0\t100\n");
        expectedLong += k + "\t1\t12.5\t8\n";
    }
    EXPECT_EQ(statistics1(Vec<Stem>(), 50), expectedEmpty);
    // Lengths of 0 and below count in no line, not even the first.
    EXPECT_EQ(statistics1(stems({Stem(0, 9, 0), Stem(2, 7, -2)}), 50), expectedEmpty) << "no pairs";
    EXPECT_EQ(statistics1(stems({Stem(10, 40, 3)}), 100), expectedOneOfThree);
    EXPECT_EQ(statistics1(stems({Stem(0, 60, 25)}), 8), expectedLong);
}

// The share is taken of the total passed in, not of the number of stems: 2 of 3 give 66.6667, in
// the six significant digits that a stream prints by default.
TEST(Statistics1, CountsStemsAtLeastThatLongWithSixDigitShares) {
    std::string expected =
        "1\t2\t66.6667\t3\n"
        "2\t2\t66.6667\t3\n"
        "3\t1\t33.3333\t3\n"
        "4\t1\t33.3333\t3\n"
        "5\t1\t33.3333\t3\n";
    for (int j = 6; j <= 19; ++j) {
        expected += std::to_string(j) + "\t0\t0\t3\n";
    }
    EXPECT_EQ(statistics1(stems({Stem(0, 30, 5), Stem(10, 20, 2)}), 3), expected);
}

// In floating point 1 / 0 gives inf and 0 / 0 gives not-a-number, whose printed sign depends on
// the platform, so both spellings are accepted. The count starts at 1 because the first line has
// already been read.
TEST(Statistics1, ZeroTotalWritesInfiniteAndNotANumber) {
    std::istringstream lines(statistics1(stems({Stem(0, 9, 1)}), 0));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "1\t1\tinf\t0");
    int count = 1;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_TRUE(line == std::to_string(count) + "\t0\tnan\t0" ||
                    line == std::to_string(count) + "\t0\t-nan\t0")
            << line;
    }
    EXPECT_EQ(count, 19);
}

// A stem is read from its outer pair inwards, at row start + i and column stop - i: Stem(12, 19,
// 3) takes cells (12, 19), (13, 18) and (14, 17), which hold 13.9, 14.8 and 15.7. The length must
// match exactly, unlike in the report above, so length 2 finds just the stem at 3.
TEST(StemStatistics, ValuesAtRowStartColumnStopOfStemsOfTheLength) {
    Vec<Vec<double>> m = labelledMatrix(20);
    Vec<Stem> structure = stems({Stem(12, 19, 3), Stem(3, 6, 2), Stem(0, 9, 3)});
    EXPECT_EQ(stemStatistics(structure, m, 3),
              "13.9 14.8 15.7 \n"
              "0.9 1.8 2.7 \n");
    EXPECT_EQ(stemStatistics(structure, m, 2), "3.6 4.5 \n");
    EXPECT_EQ(stemStatistics(structure, m, 4), "");
    // No stem has length 4, so the size of the matrix does not matter and even an empty one is
    // accepted. The next test ends with an empty matrix and a stem that does match, which is
    // refused.
    EXPECT_EQ(stemStatistics(structure, Vec<Vec<double>>(), 4), "");
}

TEST(StemStatistics, MatrixTooSmallEndsTheRun) {
    std::ostringstream os;
    // The second stem of length 2 reaches row 10 of a 10-row matrix.
    Vec<Stem> structure = stems({Stem(0, 9, 2), Stem(10, 12, 2)});
    EXPECT_FAILS(writeStemStatistics(os, structure, labelledMatrix(10), 2),
                 exactLines("Unsufficient matrix definition!"));
    // A stop at the last row is still inside; one beyond is not.
    EXPECT_EQ(stemStatistics(stems({Stem(0, 9, 1)}), labelledMatrix(10), 1), "0.9 \n");
    EXPECT_FAILS(writeStemStatistics(os, stems({Stem(0, 10, 1)}), labelledMatrix(10), 1),
                 exactLines("Unsufficient matrix definition!"));
    EXPECT_FAILS(writeStemStatistics(os, stems({Stem(0, 9, 3)}), Vec<Vec<double>>(), 3),
                 exactLines("Unsufficient matrix definition!"));
}

// ---------------------------------------------------------- pairing rules

TEST(CompensationScorer, DefaultConfiguration) {
    CompensationScorer scorer;
    EXPECT_EQ(scorer.getAlgorithm(), 14);
    EXPECT_EQ(scorer.getAlphabet(), "ACGU");
    EXPECT_EQ(scorer.getBaseFrequencies(), Vec<double>({0.25, 0.25, 0.25, 0.25}));
    EXPECT_EQ(scorer.getAllowedPairs(), Vec<std::string>({"GC", "CG", "AU", "UA", "GU", "UG"}));
    EXPECT_TRUE(scorer.getSubMatrix().empty());
}

// Letters are compared as they are, so lower case and T match nothing in the default list. A gap
// sign on either side rules a pair out.
TEST(CompensationScorer, DefaultAllowedPairsAreExactUpperCaseRnaLetters) {
    const CompensationScorer scorer;
    struct Case {
        char first;
        char second;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {'G', 'C', true},  {'C', 'G', true},  {'A', 'U', true},  {'U', 'A', true},
        {'G', 'U', true},  {'U', 'G', true},  {'A', 'T', false}, {'T', 'A', false},
        {'g', 'c', false}, {'G', 'c', false}, {'A', 'A', false}, {'N', 'N', false},
        {'G', 'A', false}, {'C', 'U', false}, {'-', 'C', false}, {'G', '-', false},
        {'-', '-', false}, {'.', 'C', false}, {'G', '.', false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scorer.isAllowedPair(c.first, c.second), c.allowed) << c.first << c.second;
    }
}

// Setting a list replaces the default one, so A and U no longer pair. One order of the letters is
// enough in an entry.
TEST(CompensationScorer, ListedPairIsAllowedInBothOrders) {
    CompensationScorer scorer;
    scorer.setAllowedPairs(Vec<std::string>({"GC"}));
    EXPECT_TRUE(scorer.isAllowedPair('G', 'C'));
    EXPECT_TRUE(scorer.isAllowedPair('C', 'G'));
    EXPECT_FALSE(scorer.isAllowedPair('A', 'U'));
}

// The list is taken unchecked and searched from the front; the three-letter entry fails when the
// search comes to it. C and G match the first entry. U and A stand behind the faulty one, so even
// a listed pair fails, and A with A matches nothing before it. A gap is answered before the
// search.
TEST(CompensationScorer, EntryNotOfTwoLettersFailsWhenReached) {
    CompensationScorer scorer;
    scorer.setAllowedPairs(Vec<std::string>({"GC", "AUG", "UA"}));
    // Found before the faulty entry, or a gap: no check of the list.
    EXPECT_TRUE(scorer.isAllowedPair('C', 'G'));
    EXPECT_FALSE(scorer.isAllowedPair('-', 'A'));
    EXPECT_FAILS(scorer.isAllowedPair('U', 'A'), assertionReport("isAllowedPair"));
    EXPECT_FAILS(scorer.isAllowedPair('A', 'A'), assertionReport("isAllowedPair"));
}
