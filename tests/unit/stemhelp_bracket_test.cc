// Bracket notation: reading a bracket record into stems, the string-to-matrix
// conversion, the writer with letters for crossing stems and the crossing
// tests it rests on.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "consensus2/stemhelp.h"
#include "death_regex.h"
#include "structure_fixtures.h"

using structfix::stems;
using structfix::Triple;
using structfix::triples;
using testhelp::assertionReport;
using testhelp::exactLines;
using testhelp::literal;

namespace {

const std::string kUnmatched = "Warning: not matching set of delimiters in secondary structure: ";

struct BracketReadCase {
    std::string data;
    std::vector<Triple> expected;
    unsigned pkCounter;
    std::string warnings;  // what standard output receives
};

struct ReadResult {
    std::vector<Triple> stems;
    unsigned pkCounter = 99;
    unsigned length = 99;
    std::string out;
};

ReadResult readBracket(const std::string& text) {
    ReadResult r;
    structfix::CerrCapture capture;
    std::istringstream in(text);
    r.stems = triples(stemsFromBracketFasta(in, r.pkCounter, r.length));
    r.out = capture.text();
    return r;
}

}  // namespace

TEST(BracketRead, TableOfStructuresWithAndWithoutHeader) {
    const std::vector<BracketReadCase> cases = {
        {"((..))", {{0, 5, 2}}, 1, ""},
        // two runs on one anti-diagonal, split by the unpaired (2,10)
        {"((.((...)).))", {{0, 12, 2}, {3, 9, 2}}, 1, ""},
        // crossing classes are legal
        {"..[[..((..]]..))..", {{2, 11, 2}, {6, 15, 2}}, 2, ""},
        // stacked pairs of different classes form one stem
        {"([..])", {{0, 5, 2}}, 2, ""},
        // the first delimiter of a class in the string opens
        {"))..((", {{0, 5, 2}}, 1, ""},
        {"AA..aa", {{0, 5, 2}}, 1, ""},
        {"aa..AA", {{0, 5, 2}}, 1, ""},
        // all seven classes nested into one stem
        {"([<abcd....DCBA>])", {{0, 17, 7}}, 7, ""},
        // characters of no class are unpaired
        {"x.y:((..))", {{4, 9, 2}}, 1, ""},
        {"..........", {}, 0, ""},
        // unmatched opening delimiters: one warning per class, in class order,
        // showing the string masked down to that class
        {"..((..)", {{3, 6, 1}}, 1, kUnmatched + "( ) --((--)\n"},
        {"(([[..]", {{3, 6, 1}}, 2, kUnmatched + "( ) ((-----\n" + kUnmatched + "[ ] --[[--]\n"},
    };
    for (const BracketReadCase& c : cases) {
        for (const std::string& header : {std::string(), std::string(">name\n")}) {
            SCOPED_TRACE("data '" + c.data + "' header '" + header + "'");
            ReadResult r = readBracket(header + c.data + "\n");
            EXPECT_EQ(r.stems, c.expected);
            EXPECT_EQ(r.pkCounter, c.pkCounter);
            EXPECT_EQ(r.length, c.data.size());
            EXPECT_EQ(r.out, c.warnings);
        }
    }
}

TEST(BracketRead, StemsHaveZeroEnergyAndNoLetters) {
    std::istringstream in(">n\n((..))\n");
    unsigned pk = 0;
    unsigned len = 0;
    Vec<Stem> result = stemsFromBracketFasta(in, pk, len);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].getEnergy(), 0.0);
    EXPECT_EQ(result[0].getSequence1(), "");
    EXPECT_EQ(result[0].getSequence2(), "");
}

TEST(BracketRead, DataOverSeveralLinesIsJoinedAndOnlyFirstRecordIsRead) {
    std::istringstream in(">first\n  ((.\n\n . \t))  \n>second\n(....)\n");
    ReadResult r;
    r.stems = triples(stemsFromBracketFasta(in, r.pkCounter, r.length));
    EXPECT_EQ(r.stems, (std::vector<Triple>{{0, 5, 2}}));
    EXPECT_EQ(r.length, 6u);
    // the header of the second record is consumed, its data is not
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "(....)");
}

TEST(BracketRead, ReadFastaReturnsDataOfFirstRecordWithoutWhiteSpace) {
    struct Case {
        std::string text;
        std::string data;
    };
    const std::vector<Case> cases = {
        {">a\nGG CC\nAA\n>b\nUU\n", "GGCCAA"},
        {"  ((..))  \n..\n", "((..)).."},  // no header: the first line is data
        {"\n>a\nGG\n", ""},                // an empty first line ends at once
        {">a only\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        EXPECT_EQ(readFasta(in), c.data);
    }
}

TEST(BracketReadDeath, EmptyDataFailsThePrecondition) {
    for (const std::string text : {"", "\n((..))\n", ">header only\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EXIT(
            {
                std::istringstream in(text);
                unsigned pk = 0;
                unsigned len = 0;
                stemsFromBracketFasta(in, pk, len);
            },
            ::testing::ExitedWithCode(1), assertionReport("stemsFromBracketFasta"));
    }
}

TEST(BracketReadDeath, ClosingDelimiterWithoutOpenOneIsIllegal) {
    for (const std::string text : {"..(..))\n", ">n\n((..))[.]]\n", "aa..AAA\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EXIT(
            {
                std::istringstream in(text);
                unsigned pk = 0;
                unsigned len = 0;
                stemsFromBracketFasta(in, pk, len);
            },
            ::testing::ExitedWithCode(1), exactLines("Illegal secondary structure!"));
    }
}

TEST(SecToMatrix, PairsGetTheGivenValueInBothCells) {
    unsigned pk = 0;
    Vec<Vec<double>> m = secToMatrix("(.[)]", 2.5, pk);
    EXPECT_EQ(pk, 2u);
    ASSERT_EQ(m.size(), 5u);
    for (unsigned i = 0; i < 5; ++i) {
        ASSERT_EQ(m[i].size(), 5u);
        for (unsigned j = 0; j < 5; ++j) {
            bool paired = (i == 0 && j == 3) || (i == 3 && j == 0) || (i == 2 && j == 4) ||
                          (i == 4 && j == 2);
            EXPECT_EQ(m[i][j], paired ? 2.5 : 0.0) << i << "," << j;
        }
    }
}

TEST(SecToMatrix, OneClassOpensWithWhicheverOfItsTwoComesFirst) {
    Vec<Vec<double>> m = secToMatrix("]-[", 1.0, '[', ']');
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0][2], 1.0);
    EXPECT_EQ(m[2][0], 1.0);
    EXPECT_TRUE(secToMatrix("", 1.0, '(', ')').empty());
}

TEST(SecToMatrixDeath, OneClassRejectsCharactersOtherThanItsOwnDotAndDash) {
    EXPECT_EXIT(
        {
            structfix::coutToCerr();
            secToMatrix("((x))", 1.0, '(', ')');
        },
        ::testing::ExitedWithCode(1), "^" + literal(":x:\nIllegal character in secondary structure found.\n") + "$");
}

TEST(ApplyMask, KeepsMaskCharactersAndReportsWhetherAnyOccurs) {
    struct Case {
        std::string s;
        std::string mask;
        char fill;
        std::string result;
        bool found;
    };
    const std::vector<Case> cases = {
        {"a(b)c", "()", '-', "-(-)-", true},
        {"a(b)c", "[]", '-', "-----", false},
        {"aAbB", "aA", '.', "aA..", true},
        {"", "()", '-', "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s + " / " + c.mask);
        bool found = !c.found;
        EXPECT_EQ(applyMask(c.s, c.mask, c.fill, found), c.result);
        EXPECT_EQ(found, c.found);
    }
}

// ------------------------------------------------------------- writing

TEST(BracketWrite, TableOfStructures) {
    struct Case {
        std::string name;
        std::vector<Triple> stems;
        unsigned length;
        std::string result;
    };
    std::vector<Triple> fillersThenCrossingPair;
    for (int k = 0; k < 18; ++k) {
        fillersThenCrossingPair.emplace_back(20 + k, 59 - k, 1);
    }
    fillersThenCrossingPair.emplace_back(0, 10, 1);
    fillersThenCrossingPair.emplace_back(5, 15, 1);
    const std::string fillersThenCrossingPairText =
        "(----A----)----A----" + std::string(18, '(') + std::string(4, '-') + std::string(18, ')');

    const std::vector<Case> cases = {
        {"empty", {}, 5, "-----"},
        {"crossing stems", {{0, 9, 3}, {5, 14, 2}}, 16, "(((--AA)))---AA-"},
        {"longest first whatever the input order", {{5, 14, 2}, {0, 9, 3}}, 16, "(((--AA)))---AA-"},
        {"stem crossing only a lettered stem gets the next letter",
         {{0, 20, 4}, {10, 30, 3}, {25, 40, 2}},
         41,
         "((((------AAA----))))----BB-AAA--------BB"},
        {"a later shorter stem overwrites a shared position", {{0, 9, 3}, {2, 12, 1}}, 14, "((A----)))--A-"},
        {"equal lengths: the earlier gets the brackets", {{0, 9, 2}, {5, 14, 2}}, 16, "((---AA-))---AA-"},
        {"equal lengths, other order", {{5, 14, 2}, {0, 9, 2}}, 16, "AA---((-AA---))-"},
        {"equal lengths in a long list keep their order", fillersThenCrossingPair, 60,
         fillersThenCrossingPairText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec<Stem> list = stems(c.stems);
        EXPECT_EQ(stemsToBracketFasta(list, c.length), c.result);
        EXPECT_EQ(stemsToBracketFasta(list, std::string(c.length, 'G')), c.result);
    }
}

TEST(BracketWrite, SingleStemFormsPutCharactersAtBothStrands) {
    Stem s = structfix::stem(1, 7, 2);
    EXPECT_EQ(stemToBracketFasta(s, "........."), ".((...)).");
    EXPECT_EQ(stemToBracketFasta(s, "---------", 'C'), "-CC---CC-");
}

TEST(BracketWriteDeath, EmptyTargetFailsThePrecondition) {
    Vec<Stem> none;
    EXPECT_EXIT(stemsToBracketFasta(none, 0u), ::testing::ExitedWithCode(1),
                assertionReport("stemsToBracketFasta"));
    EXPECT_EXIT(stemsToBracketFasta(none, std::string()), ::testing::ExitedWithCode(1),
                assertionReport("stemsToBracketFasta"));
}

TEST(BracketWriteDeath, StemOutsideTheTargetIsRejected) {
    const std::vector<Triple> outside = {
        {0, 10, 1},   // stop at the length
        {-1, 5, 1},   // start below 0
        {8, 9, 3},    // start + 2 reaches the length
        {0, 2, 4},    // stop - 3 below 0
        {12, 15, 1},  // wholly beyond
    };
    for (const Triple& t : outside) {
        Vec<Stem> list = stems({t});
        EXPECT_EXIT(stemsToBracketFasta(list, 10u), ::testing::ExitedWithCode(1),
                    exactLines("Stem index out of bounds!"));
    }
}

TEST(StemCrossing, OnlyStrictlyInterleavedOutermostPairsCross) {
    struct Case {
        Triple a;
        Triple b;
        bool crossing;
    };
    const std::vector<Case> cases = {
        {{0, 9, 1}, {5, 14, 1}, true},
        {{0, 9, 3}, {5, 14, 2}, true},
        {{0, 9, 1}, {0, 14, 1}, false},   // shared start
        {{0, 9, 1}, {5, 9, 1}, false},    // shared stop
        {{0, 9, 1}, {9, 14, 1}, false},   // touching
        {{0, 20, 1}, {5, 14, 1}, false},  // nested
        {{0, 4, 1}, {5, 14, 1}, false},   // side by side
        {{0, 9, 1}, {10, 20, 1}, false},
        // only the outermost pairs count: the inner pair (3,6) of the first
        // would cross (5,8), but (0,9) encloses it
        {{0, 9, 4}, {5, 8, 1}, false},
    };
    for (const Case& c : cases) {
        Stem a = structfix::stem(std::get<0>(c.a), std::get<1>(c.a), std::get<2>(c.a));
        Stem b = structfix::stem(std::get<0>(c.b), std::get<1>(c.b), std::get<2>(c.b));
        EXPECT_EQ(isStemConflicting(a, b), c.crossing) << std::get<0>(c.a) << " " << std::get<0>(c.b);
        EXPECT_EQ(isStemConflicting(b, a), c.crossing) << std::get<0>(c.a) << " " << std::get<0>(c.b);
    }
}

TEST(StemCrossing, PseudoKnotStemLooksOnlyAtEarlierStems) {
    Vec<Stem> list = stems({{0, 20, 4}, {10, 30, 3}, {25, 40, 2}, {50, 60, 1}});
    EXPECT_FALSE(isPseudoKnotStem(list, 0));
    EXPECT_TRUE(isPseudoKnotStem(list, 1));
    EXPECT_TRUE(isPseudoKnotStem(list, 2));
    EXPECT_FALSE(isPseudoKnotStem(list, 3));
    Vec<Stem> reversed = stems({{10, 30, 3}, {0, 20, 4}});
    EXPECT_FALSE(isPseudoKnotStem(reversed, 0));
    EXPECT_TRUE(isPseudoKnotStem(reversed, 1));
}
