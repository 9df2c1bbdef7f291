// Bracket notation: reading a bracket record into stems, the string-to-matrix
// conversion, the writer with letters for crossing stems and the crossing
// tests it rests on.
#include <gtest/gtest.h>

#include <random>

#include <algorithm>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "consensus2/bracketreading.h"
#include "consensus2/stemhelp.h"
#include "computations.h"
#include "failures.h"
#include "reference/dense.h"
#include "structure_fixtures.h"
#include "support/heard.h"

using structfix::stems;
using structfix::Triple;
using structfix::triples;
using testhelp::assertionReport;
using testhelp::exactLines;
using testhelp::literal;

namespace {

// Common start of the warning. The cases below append the two delimiters of the class, the string
// masked down to them and a line end.
const std::string kUnmatched = "Warning: not matching set of delimiters in secondary structure: ";

// One structure and what reading it must give. pkCounter is the number of delimiter classes that
// occur in the data, not of crossings: "([..])" counts 2 although it yields a single stem.
struct BracketReadCase {
    std::string data;
    std::vector<Triple> expected;
    unsigned pkCounter;
    std::string warnings;  // the warnings, as standard error takes them
};

// The counters start at 99, a value that no case expects, so a reader that failed to set them
// would be noticed.
struct ReadResult {
    std::vector<Triple> stems;
    unsigned pkCounter = 99;
    unsigned length = 99;
    std::string out;  // the warnings; standard output must stay empty
};

// Reads one record with either the shipped reader or the dense reference, so that one table can
// hold both to the same answers. Each call also checks that the reader was silent on standard
// output and gave no progress message.
ReadResult readBracket(const std::string& text, Computation computation = Computation::shipped) {
    ReadResult r;
    structfix::CoutCapture output;
    std::string errors;
    {
        // The stream and heard live only in this block, so the warnings are copied to errors
        // before it ends; the output capture outlives the block and is looked at afterwards.
        std::istringstream in(text);
        testhelp::Heard heard;
        r.stems = triples(computation == Computation::shipped
                              ? stemsFromBracketFasta(in, r.pkCounter, r.length, heard)
                              : dense::stemsFromBracketFasta(in, r.pkCounter, r.length, heard));
        errors = heard.errors();
        EXPECT_EQ(heard.output(), "") << "a reader gives no progress message";
    }
    EXPECT_EQ(output.text(), "") << "a reader writes nothing on standard output";
    r.out = errors;
    return r;
}

}  // namespace

TEST(BracketRead, TableOfStructuresWithAndWithoutHeader) {
    // Whichever delimiter of a class comes first opens, and each closing one takes the innermost
    // open one. In "Kk..Kk" the K at 0 opens and is closed at once, which gives (0,1) and (4,5).
    // In "((AA..))..AA" the A stand at 2, 3, 10 and 11, so 3 pairs with 10 and 2 with 11, one stem
    // {2, 11, 2}.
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
        // curly brackets and every letter pair are classes of their own
        {"{{..}}", {{0, 5, 2}}, 1, ""},
        {"(({{..))}}", {{0, 7, 2}, {2, 9, 2}}, 2, ""},
        {"EFKZ....zkfe", {{0, 11, 4}}, 4, ""},
        {"Kk..Kk", {{0, 1, 1}, {4, 5, 1}}, 1, ""},
        {"kK", {{0, 1, 1}}, 1, ""},
        // a letter written alone in upper case, an even number of times
        // (one letter at both ends of a crossing helix): the first half
        // pairs with the second, innermost with innermost
        {"((AA..))..AA", {{0, 7, 2}, {2, 11, 2}}, 2, ""},
        {"A.B.A.B", {{0, 4, 1}, {2, 6, 1}}, 2, ""},
        // an odd number of them, or a lower-case letter alone, opens and
        // warns as any unmatched delimiter
        {"AAA", {}, 1, kUnmatched + "A a AAA\n"},
        {"aa..", {}, 1, kUnmatched + "a A aa--\n"},
        // characters of no class are unpaired
        {"#.%:((..))", {{4, 9, 2}}, 1, ""},
        {"-_,:~;..", {}, 0, ""},
        {"..........", {}, 0, ""},
        // unmatched opening delimiters: one warning per class, in class order,
        // showing the string masked down to that class
        {"..((..)", {{3, 6, 1}}, 1, kUnmatched + "( ) --((--)\n"},
        {"(([[..]", {{3, 6, 1}}, 2, kUnmatched + "( ) ((-----\n" + kUnmatched + "[ ] --[[--]\n"},
    };
    // Four runs for each structure: with and without a header, through both computations. The
    // expected values are the same in all four.
    for (const BracketReadCase& c : cases) {
        for (const std::string& header : {std::string(), std::string(">name\n")}) {
            for (Computation computation : bothComputations()) {
                SCOPED_TRACE("data '" + c.data + "' header '" + header + "' " + computationName(computation));
                ReadResult r = readBracket(header + c.data + "\n", computation);
                EXPECT_EQ(r.stems, c.expected);
                EXPECT_EQ(r.pkCounter, c.pkCounter);
                // The length is that of the data alone; the characters of a header must not be
                // counted.
                EXPECT_EQ(r.length, c.data.size());
                EXPECT_EQ(r.out, c.warnings);
            }
        }
    }
}

TEST(BracketRead, StemsHaveZeroEnergyAndNoLetters) {
    std::istringstream in(">n\n((..))\n");
    unsigned pk = 0;
    unsigned len = 0;
    testhelp::Heard heard;
    // A bracket record carries neither a sequence nor an energy, so the stems hold positions only,
    // unlike those of readRNAfold.
    Vec<Stem> result = stemsFromBracketFasta(in, pk, len, heard);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].getEnergy(), 0.0);
    EXPECT_EQ(result[0].getSequence1(), "");
    EXPECT_EQ(result[0].getSequence2(), "");
}

TEST(BracketRead, DataOverSeveralLinesIsJoinedAndOnlyFirstRecordIsRead) {
    // The blanks, the tab and the empty line inside the record drop out: "((.", "." and "))" join
    // to "((..))", which explains the length 6 and the pair (0,5).
    std::istringstream in(">first\n  ((.\n\n . \t))  \n>second\n(....)\n");
    ReadResult r;
    testhelp::Heard heard;
    r.stems = triples(stemsFromBracketFasta(in, r.pkCounter, r.length, heard));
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
    // An empty line counts differently by its place: inside a record it is skipped, as the test
    // above shows, but as the very first line it ends the reading with empty data, even if a
    // record follows.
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

TEST(BracketReadFailure, EmptyDataFailsThePrecondition) {
    // Three ways to reach empty data: no input, an empty first line that hides the structure after
    // it, and a header with nothing below. The assertion reports stemsFromBracketFasta, the caller
    // of the readers, not the input that caused it.
    for (const std::string text : {"", "\n((..))\n", ">header only\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FAILS(
            {
                std::istringstream in(text);
                unsigned pk = 0;
                unsigned len = 0;
                testhelp::Heard heard;
                stemsFromBracketFasta(in, pk, len, heard);
            },
            assertionReport("stemsFromBracketFasta"));
    }
}

TEST(BracketReadFailure, ClosingDelimiterWithoutOpenOneIsIllegal) {
    // In "aa..AAA" the lower-case letter comes first and opens twice, so the third A finds nothing
    // open. The halving of a letter written alone does not apply, since both cases of it occur.
    for (const std::string text : {"..(..))\n", ">n\n((..))[.]]\n", "aa..AAA\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FAILS(
            {
                std::istringstream in(text);
                unsigned pk = 0;
                unsigned len = 0;
                testhelp::Heard heard;
                stemsFromBracketFasta(in, pk, len, heard);
            },
            exactLines("Illegal secondary structure!"));
    }
}

TEST(SecToMatrix, PairsGetTheGivenValueInBothCells) {
    unsigned pk = 0;
    testhelp::Heard heard;
    // The brackets cross: "(" at 0 closes at 3 and "[" at 2 closes at 4. Two classes give a count
    // of 2, and the value 2.5 goes into the cells (0,3) and (2,4) and their mirror images.
    Vec<Vec<double>> m = dense::secToMatrix("(.[)]", 2.5, pk, heard);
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
    testhelp::Heard heard;
    // This overload takes the two delimiters of one class. The closing bracket stands first and so
    // opens, which pairs 0 with 2.
    Vec<Vec<double>> m = dense::secToMatrix("]-[", 1.0, '[', ']', heard);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0][2], 1.0);
    EXPECT_EQ(m[2][0], 1.0);
    // An empty string gives an empty matrix here; the refusal of empty data belongs to
    // stemsFromBracketFasta.
    EXPECT_TRUE(dense::secToMatrix("", 1.0, '(', ')', heard).empty());
}

TEST(SecToMatrixFailure, OneClassRejectsCharactersOtherThanItsOwnDotAndDash) {
    // Set up before the failing call, because the rejected character is printed between colons on
    // standard output, apart from the error message.
    structfix::CoutCapture out;
    testhelp::Heard heard;
    EXPECT_FAILS(dense::secToMatrix("((x))", 1.0, '(', ')', heard),
                 exactLines("Illegal character in secondary structure found."));
    EXPECT_EQ(out.text(), ":x:\n");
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
        // Starts as the opposite of the expected answer, so applyMask has to write the flag
        // whether or not a mask character occurs.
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
    // Eighteen nested pairs of one base pair, (20,59) to (37,42), then the crossing pair (0,10)
    // and (5,15), twenty helices of equal length. A sort that does not keep the order of equals
    // might still pass on a short list; here it could swap the last two and move the letter to the
    // other helix.
    std::vector<Triple> fillersThenCrossingPair;
    for (int k = 0; k < 18; ++k) {
        fillersThenCrossingPair.emplace_back(20 + k, 59 - k, 1);
    }
    fillersThenCrossingPair.emplace_back(0, 10, 1);
    fillersThenCrossingPair.emplace_back(5, 15, 1);
    const std::string fillersThenCrossingPairText =
        "(----A----)----A----" + std::string(18, '(') + std::string(4, '-') + std::string(18, ')');

    // Helices are placed longest first, and one that crosses an earlier one gets the next letter.
    // (25,40) crosses only (10,30), which already has A, and still becomes B. With {2, 12, 1}
    // placed after {0, 9, 3}, the A at position 2 replaces a bracket, so one closing bracket there
    // has lost its partner.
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
        // The second form takes a string in place of a length. Only its size matters: none of the
        // G shows in the result.
        EXPECT_EQ(stemsToBracketFasta(list, std::string(c.length, 'G')), c.result);
    }
}

TEST(BracketWrite, SingleStemFormsPutCharactersAtBothStrands) {
    // The stem holds (1,7) and (2,6). Without a character the strands get an opening and a closing
    // bracket, with one both strands get that same character; the other places of the target stay
    // as given.
    Stem s = structfix::stem(1, 7, 2);
    EXPECT_EQ(stemToBracketFasta(s, "........."), ".((...)).");
    EXPECT_EQ(stemToBracketFasta(s, "---------", 'C'), "-CC---CC-");
}

TEST(BracketWriteFailure, EmptyTargetFailsThePrecondition) {
    Vec<Stem> none;
    // The list being empty is not what fails: with a length of 5 it would be written as five
    // dashes. It is the target that must have at least one place.
    EXPECT_FAILS(stemsToBracketFasta(none, 0u), assertionReport("stemsToBracketFasta"));
    EXPECT_FAILS(stemsToBracketFasta(none, std::string()), assertionReport("stemsToBracketFasta"));
}

TEST(BracketWriteFailure, StemOutsideTheTargetIsRejected) {
    const std::vector<Triple> outside = {
        {0, 10, 1},   // stop at the length
        {-1, 5, 1},   // start below 0
        {8, 9, 3},    // start + 2 reaches the length
        {0, 2, 4},    // stop - 3 below 0
        {12, 15, 1},  // wholly beyond
    };
    for (const Triple& t : outside) {
        Vec<Stem> list = stems({t});
        // Each stem stands alone in its list, so the message can only come from that stem. The
        // places run from 0 to 9.
        EXPECT_FAILS(stemsToBracketFasta(list, 10u), exactLines("Stem index out of bounds!"));
    }
}

TEST(StemCrossing, OnlyStrictlyInterleavedOutermostPairsCross) {
    struct Case {
        Triple a;
        Triple b;
        bool crossing;
    };
    // Two helices cross when one starts strictly inside the other and stops strictly beyond it: 0
    // < 5 < 9 < 14. Equality at either end is enough to rule a crossing out.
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
        EXPECT_EQ(dense::isStemConflicting(a, b), c.crossing) << std::get<0>(c.a) << " " << std::get<0>(c.b);
        // Asked again with the helices exchanged, since the answer must not depend on their order.
        EXPECT_EQ(dense::isStemConflicting(b, a), c.crossing) << std::get<0>(c.a) << " " << std::get<0>(c.b);
        // the shipped writer gives the later stem a letter exactly then
        const std::string written = stemsToBracketFasta(stems({c.a, c.b}), 30u);
        // Only the presence of an A is tested, not its place, because the helix that gets it
        // depends on the lengths: the shorter one, or the second of equals.
        EXPECT_EQ(written.find('A') != std::string::npos, c.crossing) << written;
    }
}

TEST(StemCrossing, PseudoKnotStemLooksOnlyAtEarlierStems) {
    Vec<Stem> list = stems({{0, 20, 4}, {10, 30, 3}, {25, 40, 2}, {50, 60, 1}});
    // (0,20) does cross (10,30), but that one comes later in the list and is not looked at.
    // Exchanging the two below moves the answer to the other helix.
    EXPECT_FALSE(dense::isPseudoKnotStem(list, 0));
    EXPECT_TRUE(dense::isPseudoKnotStem(list, 1));
    EXPECT_TRUE(dense::isPseudoKnotStem(list, 2));
    EXPECT_FALSE(dense::isPseudoKnotStem(list, 3));
    Vec<Stem> reversed = stems({{10, 30, 3}, {0, 20, 4}});
    EXPECT_FALSE(dense::isPseudoKnotStem(reversed, 0));
    EXPECT_TRUE(dense::isPseudoKnotStem(reversed, 1));
    // the same answers in the letters of the shipped writer: (10,30) and
    // (25,40) cross the stems placed before them, (50,60) crosses nothing
    const std::string expected =
        "((((------AAA----))))----BB-AAA--------BB---------(---------)";
    EXPECT_EQ(stemsToBracketFasta(list, 61u), expected);
    EXPECT_EQ(dense::stemsToBracketFasta(list, 61u), expected);
}

// ------------------------------------------------------------- notations

TEST(BracketNotation, EachNotationWritesThePagesInItsOrder) {
    struct Case {
        std::string name;
        std::vector<Triple> stems;
        unsigned length;
        std::string classic, dotbracket, wuss;
    };
    // Classic gives each crossing helix a new letter, while the paged notations reuse the first
    // page that is free of crossings. That is why (25,40) is B in classic but returns to the first
    // brackets in the other two. A reversed stem such as {8, 1, 2} opens at its start in classic,
    // and at the smaller position in the paged notations.
    const std::vector<Case> cases = {
        {"empty", {}, 5, "-----", ".....", "....."},
        {"one hairpin", {{0, 9, 3}}, 10, "(((----)))", "(((....)))", "<<<....>>>"},
        {"crossing pair of stems", {{0, 9, 3}, {5, 14, 2}}, 16, "(((--AA)))---AA-", "(((..[[)))...]].",
         "<<<..AA>>>...aa."},
        // a helix that crosses only the second page goes back on the first
        {"chain of three", {{0, 20, 4}, {10, 30, 3}, {25, 40, 2}}, 41,
         "((((------AAA----))))----BB-AAA--------BB", "((((......[[[....))))....((.]]]........))",
         "<<<<......AAA....>>>>....<<.aaa........>>"},
        // four mutually crossing helices of one pair: every page in turn
        {"four pages", {{0, 4, 1}, {1, 5, 1}, {2, 6, 1}, {3, 7, 1}}, 8, "(ABC)ABC", "([{<)]}>", "<ABC>abc"},
        {"equal lengths keep their order", {{5, 14, 2}, {0, 9, 2}}, 16, "AA---((-AA---))-", "[[...((.]]...)).",
         "AA...<<.aa...>>."},
        {"reversed stem: the same pairs from the other end", {{8, 1, 2}}, 10, "))------((", "((......))",
         "<<......>>"},
        {"zero-length stems hold no pair", {{0, 9, 0}, {2, 7, 1}}, 10, "--(----)--", "..(....)..", "..<....>.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec<Stem> list = stems(c.stems);
        // The call without a notation has to give the same text as the one that asks for classic.
        EXPECT_EQ(stemsToBracketFasta(list, c.length), c.classic);
        EXPECT_EQ(stemsToBracketFasta(list, c.length, Notation::classic), c.classic);
        EXPECT_EQ(stemsToBracketFasta(list, c.length, Notation::dotbracket), c.dotbracket);
        EXPECT_EQ(stemsToBracketFasta(list, std::string(c.length, 'G'), Notation::wuss), c.wuss);
        EXPECT_EQ(dense::stemsToBracketFasta(list, c.length, Notation::classic), c.classic);
        EXPECT_EQ(dense::stemsToBracketFasta(list, c.length, Notation::dotbracket), c.dotbracket);
        EXPECT_EQ(dense::stemsToBracketFasta(list, c.length, Notation::wuss), c.wuss);
    }
}

// The pages an input gave its pairs (the bracket kinds of a bracket string,
// the WUSS kinds of a Stockholm consensus line) order the placement: the
// input's nested part stays the nested part, each further page of its own
// stays apart, and a kind that crosses nothing joins the first page. The
// shipped writer and the dense reference write the same.
TEST(BracketNotation, InputPagesOrderThePlacement) {
    using Source = PairPages::Source;
    // One input with the text expected for each notation. The two Stockholm columns are written
    // with the flag of BracketStyle set, which closes a letter page in lower case; wuss does so
    // with or without the flag and needs one column only.
    struct Case {
        std::string name;
        std::string input;  // read as the source reads it
        Source source;
        std::string classic, classicStockholm, dotbracket, dotbracketStockholm, wuss;
    };
    // In the first case the helix of four pairs keeps the round brackets although the other has
    // six, because the input had it on its first page. In the last case the Stockholm source
    // counts both bracket kinds as one page, so they give no order between the two helices and the
    // longer one goes first.
    const std::vector<Case> cases = {
        {"the input's nested part is shorter than its pseudoknot", "((((....[[[[[[))))....]]]]]]", Source::brackets,
         "((((----AAAAAA))))----AAAAAA", "((((----AAAAAA))))----aaaaaa", "((((....[[[[[[))))....]]]]]]",
         "((((....AAAAAA))))....aaaaaa", "<<<<....AAAAAA>>>>....aaaaaa"},
        {"two letter pages that do not cross each other stay apart", "<<<..AA..>>>..aa..<<..BB..>>..bb",
         Source::stockholm, "(((--AA--)))--AA--((--BB--))--BB", "(((--AA--)))--aa--((--BB--))--bb",
         "(((..[[..)))..]]..((..{{..))..}}", "(((..AA..)))..aa..((..BB..))..bb", "<<<..AA..>>>..aa..<<..BB..>>..bb"},
        {"a kind that crosses nothing joins the first page", "<<((..))>>..[[..]]", Source::brackets,
         "((((--))))--((--))", "((((--))))--((--))", "((((..))))..((..))", "((((..))))..((..))",
         "<<<<..>>>>..<<..>>"},
        {"bracket kinds of a Stockholm line are one page", "<<<<....[[[[[[>>>>....]]]]]]", Source::stockholm,
         "AAAA----((((((AAAA----))))))", "AAAA----((((((aaaa----))))))", "[[[[....((((((]]]]....))))))",
         "AAAA....((((((aaaa....))))))", "AAAA....<<<<<<aaaa....>>>>>>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned int classCount = 0;
        std::vector<unsigned char> classes;
        testhelp::Heard heard;
        // Fills classes along with the cells. The two belong together and go into pagesOfCells as
        // they are; reordering the cells in between would give pairs the wrong page.
        CellList cells = secToCells(c.input, classCount, &classes, heard);
        const PairPages pages = pagesOfCells(cells, classes, c.source);
        // The stems come from the same cells as the pages, so each pair written has a page. That
        // is the condition under which the pages are used at all, as the next test shows.
        const Vec<Stem> list = generateStemsFromCells(cells, 0, "");
        const unsigned int length = static_cast<unsigned int>(c.input.size());
        // Each style holds a pointer to pages, which therefore has to live as long as the styles
        // are in use.
        const std::vector<std::pair<BracketStyle, std::string>> styles = {
            {{Notation::classic, &pages, false}, c.classic},
            {{Notation::classic, &pages, true}, c.classicStockholm},
            {{Notation::dotbracket, &pages, false}, c.dotbracket},
            {{Notation::dotbracket, &pages, true}, c.dotbracketStockholm},
            {{Notation::wuss, &pages, false}, c.wuss},
            {{Notation::wuss, &pages, true}, c.wuss},
        };
        for (const auto& [style, expected] : styles) {
            EXPECT_EQ(stemsToBracketFasta(list, length, style), expected) << notationWord(style.notation);
            EXPECT_EQ(dense::stemsToBracketFasta(list, length, style), expected) << notationWord(style.notation);
        }
    }
}

// Pages that do not hold every pair written (a step moved or added pairs)
// are not used: the helices are placed longest first.
TEST(BracketNotation, PagesMissingAPairAreNotUsed) {
    // Only the outermost pairs are known, (0,17) on page 0 and (8,27) on page 1. The order of the
    // two positions does not matter to rankOf, and a pair it does not hold gives -1.
    const PairPages pages({{0, 17}, {8, 27}}, {0, 1}, PairPages::Source::brackets);
    EXPECT_EQ(pages.rankOf(17, 0), 0);
    EXPECT_EQ(pages.rankOf(8, 27), 1);
    EXPECT_EQ(pages.rankOf(9, 26), -1);
    const Vec<Stem> list = stems({{0, 17, 4}, {8, 27, 6}});
    for (Notation n : {Notation::classic, Notation::dotbracket, Notation::wuss}) {
        const BracketStyle style{n, &pages, false};
        // With eight of the ten pairs unknown, the style must give the same text as the plain
        // notation, not a mixture of both orders.
        EXPECT_EQ(stemsToBracketFasta(list, 28u, style), stemsToBracketFasta(list, 28u, n)) << notationWord(n);
        EXPECT_EQ(dense::stemsToBracketFasta(list, 28u, style), stemsToBracketFasta(list, 28u, n));
    }
    // The helix of six pairs takes the round brackets here; had the pages been used, the one of
    // four would have them.
    EXPECT_EQ(stemsToBracketFasta(list, 28u, Notation::dotbracket), "[[[[....((((((]]]]....))))))");
}

// The drawings place by the input's pages as the dotbracket notation does.
TEST(BracketNotation, PlacementByTheInputPages) {
    // Lists all ten pairs of the two helices, the four of (0,17) on page 0 and the six of (8,27)
    // on page 1, so this time the pages count.
    const PairPages pages({{0, 17}, {1, 16}, {2, 15}, {3, 14}, {8, 27}, {9, 26}, {10, 25}, {11, 24}, {12, 23},
                           {13, 22}},
                          {0, 0, 0, 0, 1, 1, 1, 1, 1, 1}, PairPages::Source::brackets);
    const Vec<Stem> list = stems({{0, 17, 4}, {8, 27, 6}});
    // Page order beats length: the shorter helix comes first, and the longer one is then the one
    // that crosses an earlier one.
    const std::vector<PlacedHelix> byPages = placeHelices(list, &pages);
    ASSERT_EQ(byPages.size(), 2u);
    EXPECT_EQ(byPages[0].stem.getStart(), 0);
    EXPECT_EQ(byPages[0].page, 0);
    EXPECT_EQ(byPages[1].stem.getStart(), 8);
    EXPECT_EQ(byPages[1].page, 1);
    EXPECT_TRUE(byPages[1].crossesEarlier);
    // without pages, longest first
    const std::vector<PlacedHelix> longest = placeHelices(list, nullptr);
    // Without pages the order turns round, so the helix at 8 leads and the one at 0 moves to page
    // 1.
    ASSERT_EQ(longest.size(), 2u);
    EXPECT_EQ(longest[0].stem.getStart(), 8);
    EXPECT_EQ(longest[1].page, 1);
}

TEST(BracketNotation, WordsOfTheOption) {
    for (Notation n : {Notation::classic, Notation::dotbracket, Notation::wuss}) {
        // Starts as a notation other than the expected one, so a conversion that returned true
        // without writing its result would fail.
        Notation read = n == Notation::classic ? Notation::wuss : Notation::classic;
        EXPECT_TRUE(notationFromWord(notationWord(n), read));
        EXPECT_EQ(read, n);
    }
    // An unknown word must leave the caller's value alone, so a default set beforehand survives.
    // The match is exact in case and spelling.
    Notation untouched = Notation::wuss;
    for (const char* word : {"", "Classic", "dot-bracket", "WUSS", "vienna"}) {
        EXPECT_FALSE(notationFromWord(word, untouched)) << word;
        EXPECT_EQ(untouched, Notation::wuss);
    }
}

TEST(BracketNotation, PagesOfEachNotation) {
    // Dotbracket has four bracket kinds and 26 letter pairs, which puts Aa on page 4 and Zz on
    // page 29. Wuss has one bracket kind before the letters, so there Zz is page 26.
    EXPECT_EQ(bracketPageCount(Notation::dotbracket), 30);
    EXPECT_EQ(bracketPageCount(Notation::wuss), 27);
    const std::vector<std::pair<int, std::string>> dotbracket = {{0, "()"}, {1, "[]"}, {2, "{}"}, {3, "<>"},
                                                                 {4, "Aa"}, {29, "Zz"}};
    for (const auto& [page, kind] : dotbracket) {
        const auto marks = bracketPageCharacters(Notation::dotbracket, page);
        EXPECT_EQ(std::string({marks.first, marks.second}), kind) << page;
    }
    const std::vector<std::pair<int, std::string>> wuss = {{0, "<>"}, {1, "Aa"}, {2, "Bb"}, {26, "Zz"}};
    for (const auto& [page, kind] : wuss) {
        const auto marks = bracketPageCharacters(Notation::wuss, page);
        EXPECT_EQ(std::string({marks.first, marks.second}), kind) << page;
    }
}

TEST(BracketNotation, PlacementAnswersBothQuestionsInPlacementOrder) {
    // longest first: (0,20,4), (10,30,3), (25,40,2), then (50,60,1)
    const std::vector<PlacedHelix> placed = placeHelices(stems({{25, 40, 2}, {50, 60, 1}, {0, 20, 4}, {10, 30, 3}}));
    ASSERT_EQ(placed.size(), 4u);
    // Start, crossesEarlier and page. The two answers are independent: (25,40) crosses the earlier
    // (10,30), yet it sits on page 0, because the helix it crosses is on page 1.
    const std::vector<std::tuple<int, bool, int>> expected = {
        {0, false, 0}, {10, true, 1}, {25, true, 0}, {50, false, 0}};
    for (std::size_t k = 0; k < placed.size(); ++k) {
        EXPECT_EQ(placed[k].stem.getStart(), std::get<0>(expected[k])) << k;
        EXPECT_EQ(placed[k].crossesEarlier, std::get<1>(expected[k])) << k;
        EXPECT_EQ(placed[k].page, std::get<2>(expected[k])) << k;
    }
    // 31 mutually crossing helices: the 31st finds no page
    std::vector<Triple> crossing;
    // The helices are (k, 31 + k). For any two of them the later starts before the earlier stops
    // and stops after it, so each needs a page of its own. The pages 0 to 29 run out and the last
    // helix gets -1.
    for (int k = 0; k < 31; ++k) {
        crossing.emplace_back(k, 31 + k, 1);
    }
    const std::vector<PlacedHelix> full = placeHelices(stems(crossing));
    EXPECT_EQ(full[29].page, 29);
    EXPECT_EQ(full[30].page, -1);
}

TEST(BracketNotation, FewAndManyHelicesArePlacedAlike) {
    // A few helices are compared pairwise, many go through the crossing
    // index: the same list placed once alone and once followed by 60 short
    // helices far behind it (crossing nothing, placed last) must give its
    // helices the same answers.
    std::mt19937 random(2024);
    // The generator has a fixed seed and is used through plain remainders, not library
    // distributions, so a failing trial can be repeated by its number.
    for (int trial = 0; trial < 300; ++trial) {
        const int count = 1 + static_cast<int>(random() % 40);
        std::vector<Triple> list;
        for (int k = 0; k < count; ++k) {
            const int length = 1 + static_cast<int>(random() % 3);
            const int start = static_cast<int>(random() % 200);
            // The remainder minus 10 runs from -10 to 69, so the stop can lie up to ten places
            // before the start and reversed helices are covered too.
            const int stop = start + static_cast<int>(random() % 80) - 10;  // some not below their start
            list.emplace_back(start, stop, length);
        }
        std::vector<Triple> padded = list;
        for (int k = 0; k < 60; ++k) {
            // Real helices stay below position 300, so these lie clear of them. Their length 0 is
            // less than the smallest real length, 1, which places them last and leaves the indices
            // of the real helices unchanged in both lists.
            padded.emplace_back(1000 + 3 * k, 1001 + 3 * k, 0);
        }
        const std::vector<PlacedHelix> few = placeHelices(stems(list));
        const std::vector<PlacedHelix> many = placeHelices(stems(padded));
        ASSERT_EQ(few.size(), list.size());
        // Runs over the short list only; what follows in many is padding.
        for (std::size_t k = 0; k < few.size(); ++k) {
            SCOPED_TRACE(::testing::Message() << "trial " << trial << " helix " << k);
            EXPECT_EQ(few[k].stem.getStart(), many[k].stem.getStart());
            EXPECT_EQ(few[k].stem.getStop(), many[k].stem.getStop());
            EXPECT_EQ(few[k].crossesEarlier, many[k].crossesEarlier);
            EXPECT_EQ(few[k].page, many[k].page);
        }
    }
}

// A genome-sized structure: 30,000 positions, thousands of short helices that
// cross one another; every notation that can show it reads back to its pairs.
TEST(BracketNotation, GenomeSizedStructureReadsBackInThePagedNotations) {
    const int n = 30000;
    // The position each place is paired with, or -1. It keeps the random helices from sharing a
    // position, which the paged notations refuse.
    std::vector<int> partner(n, -1);
    std::vector<Triple> list;
    unsigned int seed = 12345;
    // A small congruential generator on unsigned numbers, whose overflow wraps in a defined way,
    // so the structure is the same on each run. The shift drops the low bits, which repeat after
    // short periods in such a generator.
    auto next = [&](int bound) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned int>(bound));
    };
    for (int tries = 0; tries < 20000; ++tries) {
        const int length = 1 + next(4);
        // i is at most n - 2 * length - 2, so n - i - 2 * length in the next line is at least 2,
        // the bound passed to next is positive, and j stays below n.
        const int i = next(n - 2 * length - 1);
        // With j at least i + 2 * length, the two strands cannot meet: one ends at i + length - 1
        // and the other begins at i + length + 1 or later.
        const int j = i + 2 * length + next(std::min(60, n - i - 2 * length));
        bool free = j < n;
        // Checks all places of both strands before any is written, so a helix that is turned down
        // leaves no half-marked pairs in partner.
        for (int k = 0; free && k < length; ++k) {
            free = partner[i + k] < 0 && partner[j - k] < 0;
        }
        if (!free) {
            continue;
        }
        for (int k = 0; k < length; ++k) {
            partner[i + k] = j - k;
            partner[j - k] = i + k;
        }
        list.emplace_back(i, j, length);
    }
    // Guards the test itself: if nearly all tries were turned down, the comparison below would
    // pass without showing much.
    ASSERT_GT(list.size(), 2000u);
    const Vec<Stem> structure = stems(list);
    // Pairs are compared, not stems, because two helices that happen to stack read back as one
    // longer stem. Both lists are sorted, so the order in which they were built plays no part.
    CellList expected = cellsFromStems(structure, n);
    std::sort(expected.begin(), expected.end());
    for (Notation notation : {Notation::dotbracket, Notation::wuss}) {
        const std::string written = stemsToBracketFasta(structure, static_cast<unsigned int>(n), notation);
        unsigned int classes = 0;
        testhelp::Heard heard;
        CellList read = secToCells(written, classes, heard);
        std::sort(read.begin(), read.end());
        EXPECT_EQ(read, expected) << notationWord(notation);
    }
}

TEST(BracketNotationFailure, StructuresANotationCannotShowAreRefused) {
    // Builds count helices (k, count + k) of one pair that all cross one another, filling 2 *
    // count positions. Each of them needs its own page or letter.
    auto crossing = [](int count) {
        std::vector<Triple> t;
        for (int k = 0; k < count; ++k) {
            t.emplace_back(k, count + k, 1);
        }
        return stems(t);
    };
    struct Case {
        std::string name;
        Vec<Stem> structure;
        Notation notation;
        std::string message;
    };
    // In classic the first helix takes the round brackets, so 28 helices need 27 letters.
    // Positions in the messages count from 1: the shared stop 9 is named as 10.
    const std::vector<Case> cases = {
        {"27 letters", crossing(28), Notation::classic,
         "The structure needs more than the 26 letters A to Z of the classic notation for its crossing helices: "
         "write it with --notation dotbracket."},
        {"28 wuss pages", crossing(28), Notation::wuss,
         "The structure needs more than the 27 bracket kinds of the wuss notation (<> and the letter pairs Aa to "
         "Zz): it cannot be written in it."},
        {"31 dotbracket pages", crossing(31), Notation::dotbracket,
         "The structure needs more than the 30 bracket kinds of the dotbracket notation ((), [], {}, <> and the "
         "letter pairs Aa to Zz): it cannot be written in it."},
        {"shared 5' end", stems({{0, 9, 1}, {0, 12, 1}}), Notation::dotbracket,
         "Position 1 is in two base pairs: the dotbracket notation cannot show that."},
        {"shared 3' end", stems({{0, 9, 1}, {3, 9, 1}}), Notation::wuss,
         "Position 10 is in two base pairs: the wuss notation cannot show that."},
        {"paired with itself", stems({{4, 4, 1}}), Notation::dotbracket,
         "Position 5 is paired with itself: the dotbracket notation cannot show that."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Longer than the 62 positions of the largest structure, so no case can fail for lack of
        // room instead.
        const unsigned int length = 70;
        EXPECT_FAILS(stemsToBracketFasta(c.structure, length, c.notation), exactLines(c.message));
        EXPECT_FAILS(dense::stemsToBracketFasta(c.structure, length, c.notation), exactLines(c.message));
    }
    // The limits themselves are written.
    EXPECT_EQ(stemsToBracketFasta(crossing(27), 54u).substr(0, 27), "(ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // 27 helices fill 54 places, and the closing half starts at 27: one bracket and then the 26
    // lower-case letters, the last page in use.
    EXPECT_EQ(stemsToBracketFasta(crossing(27), 54u, Notation::wuss).substr(27), ">abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(stemsToBracketFasta(crossing(30), 60u, Notation::dotbracket).substr(30),
              ")]}>abcdefghijklmnopqrstuvwxyz");
    // The same pair twice is one pair; classic keeps overwriting.
    EXPECT_EQ(stemsToBracketFasta(stems({{0, 9, 2}, {1, 8, 1}}), 10u, Notation::dotbracket), "((......))");
    // Sharing a start is no crossing, so both helices get round brackets. Position 0 is written
    // twice, which leaves one opening and two closing brackets; the paged notations refuse the
    // same structure above.
    EXPECT_EQ(stemsToBracketFasta(stems({{0, 9, 1}, {0, 12, 1}}), 14u), "(--------)--)-");
}
