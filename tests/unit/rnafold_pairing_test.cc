// Folding-program output in the RNAfold layout, and the pairing table of
// RnaSecondaryStructure.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "consensus2/RnaSecondaryStructure.h"
#include "consensus2/stemhelp.h"
#include "failures.h"
#include "structure_fixtures.h"
#include "support/heard.h"

using structfix::stems;
using structfix::Triple;
using structfix::triples;
using testhelp::assertionReport;
using testhelp::exactLines;
using testhelp::literal;

namespace {

// What one run of the reader gave. The two text fields stay apart so that a test can show that a
// warning went to err and left out empty, as the unmatched bracket does.
struct FoldRead {
    Vec<Stem> stems;
    std::string sequence;
    std::string out;  // standard output and the progress messages
    std::string err;  // the warnings and notes, as standard error takes them
};

// Runs readRNAfold on the text and gathers its results. The capture stands before the read, and
// out joins the captured standard output with heard.output(), so expecting an empty out covers
// both ways a message can take.
FoldRead readFold(const std::string& text) {
    FoldRead r;
    structfix::CoutCapture capture;
    std::istringstream in(text);
    testhelp::Heard heard;
    r.stems = StemTools::readRNAfold(in, r.sequence, heard);
    r.out = capture.text() + heard.output();
    r.err = heard.errors();
    return r;
}

// Asks getBasePair for the positions 0 to n - 1; -1 marks an unpaired one. The caller passes n,
// which has to match the length of the sequence.
std::vector<int> table(const RnaSecondaryStructure& s, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(s.getBasePair(i));
    }
    return out;
}

}  // namespace

TEST(ReadRnaFold, StructureLineIsCutAtItsFirstWhiteSpace) {
    const std::vector<std::string> structureLines = {
        "(((...)))",
        "(((...))) (-1.20)",
        "(((...)))\t( -0.50)",
        "(((...))) )",        // a lone parenthesis after the blank is not read
        "(((...))) ((((",
    };
    for (const std::string& line : structureLines) {
        for (const std::string& header : {std::string(), std::string(">hairpin energy\n")}) {
            SCOPED_TRACE(header + line);
            FoldRead r = readFold(header + "GGGAAACCC\n" + line + "\n");
            EXPECT_EQ(r.sequence, "GGGAAACCC");
            // {0, 8, 3} is start, stop and length, here the pairs (0,8), (1,7) and (2,6). The
            // check is an ASSERT because the next lines index the first stem.
            ASSERT_EQ(triples(r.stems), (std::vector<Triple>{{0, 8, 3}}));
            EXPECT_EQ(r.stems[0].getSequence1(), "GGG");
            EXPECT_EQ(r.stems[0].getSequence2(), "CCC");
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(ReadRnaFold, SequenceIsTakenAsItStands) {
    FoldRead lower = readFold("gggaaAccc\n((.....))\n");
    EXPECT_EQ(lower.sequence, "gggaaAccc");
    ASSERT_EQ(triples(lower.stems), (std::vector<Triple>{{0, 8, 2}}));
    EXPECT_EQ(lower.stems[0].getSequence1(), "gg");
    EXPECT_EQ(lower.stems[0].getSequence2(), "cc");

    // carriage returns at the line ends are no letters
    FoldRead crlf = readFold(">x\r\nGGGAAACCC\r\n(((...)))\r\n");
    EXPECT_EQ(crlf.sequence, "GGGAAACCC");
    EXPECT_EQ(triples(crlf.stems), (std::vector<Triple>{{0, 8, 3}}));
}

TEST(ReadRnaFold, StructureLongerThanSequenceGivesStemsWithoutLetters) {
    // The structure has seven characters over four letters. The pair (0,3) still finds G and C,
    // while (4,6) lies wholly past the last letter, so that stem is kept with empty strands.
    FoldRead r = readFold("GGAC\n(..)(.)\n");
    ASSERT_EQ(triples(r.stems), (std::vector<Triple>{{0, 3, 1}, {4, 6, 1}}));
    EXPECT_EQ(r.stems[0].getSequence1(), "G");
    EXPECT_EQ(r.stems[0].getSequence2(), "C");
    EXPECT_EQ(r.stems[1].getSequence1(), "");
    EXPECT_EQ(r.stems[1].getSequence2(), "");
}

TEST(ReadRnaFold, UnmatchedBracketGivesAWarning) {
    // Brackets open at 0 to 3 and close at 7 to 9, innermost first: 7 takes 3, 8 takes 2 and 9
    // takes 1. Position 0 stays open, which gives the warning and the stem {1, 9, 3}.
    FoldRead r = readFold("AGGGAAACCC\n((((...))) (-2.00)\n");
    EXPECT_EQ(r.err, "Warning: not matching set of delimiters in secondary structure: ( ) ((((---)))\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(triples(r.stems), (std::vector<Triple>{{1, 9, 3}}));
}

TEST(ReadRnaFoldFailure, EmptyFirstLineOrIllegalStructure) {
    struct Case {
        std::string name;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"blank and comment lines without a record", "\n# x\n  \n",
         "readRNAfoldUnexcected empty first line encountered."},
        {"empty input", "", "readRNAfoldUnexcected empty first line encountered."},
        {"closing bracket without an open one", "GGGAAACCC\n(((...))))\n", "Illegal secondary structure!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FAILS(
            {
                std::istringstream in(c.text);
                std::string sequence;
                testhelp::Heard heard;
                StemTools::readRNAfold(in, sequence, heard);
            },
            exactLines(c.message));
    }
}

// ------------------------------------------------------- pairing table

TEST(PairingTable, BuiltFromStems) {
    RnaSecondaryStructure hairpin(stems({{0, 8, 3}}), "GGGAAACCC");
    EXPECT_EQ(table(hairpin, 9), (std::vector<int>{8, 7, 6, -1, -1, -1, 2, 1, 0}));

    // The repeated stem and the pair (1,7), already part of it, set nothing new, so the table
    // equals that of the single hairpin.
    RnaSecondaryStructure twice(stems({{0, 8, 3}, {0, 8, 3}, {1, 7, 1}}), "GGGAAACCC");
    EXPECT_EQ(table(twice, 9), (std::vector<int>{8, 7, 6, -1, -1, -1, 2, 1, 0}));

    RnaSecondaryStructure none(stems({}), "ACGU");
    EXPECT_EQ(table(none, 4), (std::vector<int>{-1, -1, -1, -1}));
}

TEST(PairingTable, SettingARecordedPairAgainInEitherOrderChangesNothing) {
    RnaSecondaryStructure s(stems({}), "GGGAAACCC");
    s.setPaired(2, 6);
    s.setPaired(6, 2);
    s.setPaired(2, 6);
    s.setPaired(8, 0);
    EXPECT_EQ(table(s, 9), (std::vector<int>{8, -1, 6, -1, -1, -1, 2, -1, 0}));
}

TEST(PairingTableFailure, SharedPositionDumpsTheTableThenFails) {
    // The dump counts positions from 1 and shows 0 for unpaired. It is taken after the second
    // stem's pair (1,5) was written: 2 now points to 6, while 8 still points back to 2 from the
    // earlier pair (1,7).
    const std::string dump =
        "Internal error after setting: 2 6 5 1 size: 9\n"
        "Dump: 1\t9\n2\t6\n3\t0\n4\t0\n5\t0\n6\t2\n7\t0\n8\t2\n9\t1\n"
        "\n";
    // The dump comes before the assertion text, so the anchor has to move in front of the dump.
    const std::string report = assertionReport("setPaired").substr(1);  // without '^'
    EXPECT_FAILS(RnaSecondaryStructure(stems({{0, 8, 2}, {1, 5, 1}}), "GGGAAACCC"), "^" + literal(dump) + report);
}

TEST(PairingTableFailure, PositionsOutsideTheTableOrPairedWithItself) {
    struct Case {
        int i;
        int j;
    };
    const std::vector<Case> cases = {{9, 0}, {0, 9}, {3, 3}, {-1, 4}, {4, -1}, {100, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.i) + "," + std::to_string(c.j));
        EXPECT_FAILS(
            {
                RnaSecondaryStructure s(stems({}), "GGGAAACCC");
                s.setPaired(c.i, c.j);
            },
            assertionReport("setPaired"));
    }
    // a stem reaching beyond the sequence or below 0
    for (const Triple& t : std::vector<Triple>{{0, 9, 1}, {-1, 5, 1}, {0, 2, 4}}) {
        // {0, 2, 4} stands for (0,2), (1,1), (2,0) and (3,-1), so it holds a position paired with
        // itself as well as one below 0. The constructor meets the same assertion as a direct call
        // of setPaired.
        EXPECT_FAILS(RnaSecondaryStructure(stems({t}), "GGGAAACCC"), assertionReport("setPaired"));
    }
}
