// Unit tests of the stem record and of region lists (one line per stem,
// positions counted from 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "consensus2/Stem.h"
#include "consensus2/stemhelp.h"
#include "failures.h"
#include "structure_fixtures.h"
#include "tools2/StringTools.h"
#include "tools2/Vec.h"

using structfix::makeStem;
using testhelp::exactLines;

namespace {


// Uses a fresh stream with default formatting, so the energy comes out with at most six
// significant digits.
std::string textForm(const Stem& s) {
    std::ostringstream os;
    os << s;
    return os.str();
}

// Hides the stream from the caller. Tests that check how far readStems has read keep a stream of
// their own instead.
Vec<Stem> readText(const std::string& text) {
    std::istringstream in(text);
    return readStems(in);
}

// start, stop, length of every stem, for compact comparisons.
std::vector<std::vector<int>> positions(const Vec<Stem>& stems) {
    // Energy and sequences are left out here; a test that cares about them has to compare them
    // separately.
    std::vector<std::vector<int>> out;
    for (const Stem& s : stems) {
        out.push_back({s.getStart(), s.getStop(), s.getLength()});
    }
    return out;
}

// The offset is passed on to writeStems, which adds it to start and stop on top of the step from
// counting from 0 to counting from 1.
std::string written(const Vec<Stem>& stems, int offset) {
    std::ostringstream os;
    writeStems(os, stems, offset);
    return os.str();
}

}  // namespace

// ---------------------------------------------------------------- Stem

TEST(Stem, DefaultAndClearedStemIsEmptyAndInvalid) {
    Stem fresh;
    // Starts with a non-default value in all six fields, so a field that clear() left alone would
    // show in the checks below.
    Stem cleared = makeStem(4, 19, 4, -3.2, "GGAC", "GUCC");
    cleared.clear();
    for (const Stem* s : {&fresh, &cleared}) {
        EXPECT_EQ(s->getStart(), 0);
        EXPECT_EQ(s->getStop(), 0);
        EXPECT_EQ(s->getLength(), 0);
        EXPECT_EQ(s->getEnergy(), 0.0);
        EXPECT_EQ(s->getSequence1(), "");
        EXPECT_EQ(s->getSequence2(), "");
        EXPECT_FALSE(s->isValid());
        EXPECT_EQ(s->size(), 0u);
    }
    // Position 0 is a valid start; it is the length that decides here. A length of 0, as in the
    // two stems above, or of -1 makes the stem invalid.
    EXPECT_TRUE(makeStem(0, 5, 1).isValid());
    EXPECT_FALSE(makeStem(0, 5, -1).isValid());
    EXPECT_EQ(makeStem(0, 20, 6).size(), 6u);
}

TEST(Stem, CopyAndAssignmentTakeAllSixFields) {
    // Six values that differ from those of a default stem, so a field forgotten by the copy cannot
    // pass unnoticed.
    const Stem original = makeStem(4, 19, 4, -3.2, "GGAC", "GUCC");
    Stem copied(original);
    Stem assigned = makeStem(1, 2, 1);
    assigned = original;
    Stem self = original;
    Stem& alias = self;
    // Source and target are the same object here. The two strings must survive, which an
    // assignment that emptied its target before copying would break.
    self = alias;
    for (const Stem* s : {&copied, &assigned, &self}) {
        EXPECT_EQ(s->getStart(), 4);
        EXPECT_EQ(s->getStop(), 19);
        EXPECT_EQ(s->getLength(), 4);
        EXPECT_DOUBLE_EQ(s->getEnergy(), -3.2);
        EXPECT_EQ(s->getSequence1(), "GGAC");
        EXPECT_EQ(s->getSequence2(), "GUCC");
    }
}

TEST(Stem, ContainsTestsBothStrandRangesIndependently) {
    // Pairs (0,9), (1,8), (2,7).
    const Stem stem = makeStem(0, 9, 3);
    struct Case {
        int i, j;
        bool expected;
    };
    // The ranges are 0 to 2 for i and 7 to 9 for j. (2,8) and (0,7) lie inside both and count as
    // contained although the stem has no such pairs; (9,0) fails because the two arguments are not
    // interchangeable.
    const std::vector<Case> cases = {
        {0, 9, true},  {2, 7, true},   {2, 8, true},  {0, 7, true},   {2, 9, true},
        {3, 9, false}, {-1, 9, false}, {0, 6, false}, {0, 10, false}, {9, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stem.contains(c.i, c.j), c.expected) << "(" << c.i << ", " << c.j << ")";
    }
}

TEST(Stem, ZeroLengthStemContainsAndOverlapsNothing) {
    const Stem empty = makeStem(3, 12, 0);
    const Stem ordinary = makeStem(0, 15, 5);
    // Runs one step beyond both ends of the ordinary stem (0,15), so the grid includes the empty
    // stem's own start and stop, 3 and 12.
    for (int i = -1; i <= 16; ++i) {
        for (int j = -1; j <= 16; ++j) {
            EXPECT_FALSE(empty.contains(i, j)) << "(" << i << ", " << j << ")";
        }
    }
    EXPECT_FALSE(empty.isOverlapping(ordinary));
    EXPECT_FALSE(empty.isOverlapping(empty));
    EXPECT_FALSE(ordinary.isOverlapping(empty));
    // With a positive length this stem would overlap, since 1 lies in 0 to 4 and 14 in 11 to 15. A
    // negative length leaves no pair to test, as zero does.
    EXPECT_FALSE(ordinary.isOverlapping(makeStem(1, 14, -2)));
}

TEST(Stem, OverlapLooksForPairsOfTheOtherInsideThisOne) {
    // Pairs (0,20), (1,19), (2,18), (3,17), (4,16).
    const Stem wide = makeStem(0, 20, 5);
    // The single pair (2,17) lies within both strand ranges of wide, but no
    // pair of wide is (2,17): the test is not symmetric.
    const Stem crossing = makeStem(2, 17, 1);
    // The strand ranges of wide are 0 to 4 and 16 to 20, which take in 2 and 17. In the other
    // direction the ranges are just 2 and 17, and the pair of wide that starts at 2 ends at 18.
    // Callers must therefore mind which stem they ask.
    EXPECT_TRUE(wide.isOverlapping(crossing));
    EXPECT_FALSE(crossing.isOverlapping(wide));

    EXPECT_TRUE(wide.isOverlapping(wide));
    EXPECT_TRUE(wide.isOverlapping(makeStem(3, 17, 4)));     // first pair inside
    EXPECT_TRUE(wide.isOverlapping(makeStem(2, 22, 3)));     // only the last pair (4,20)
    EXPECT_FALSE(wide.isOverlapping(makeStem(5, 15, 3)));    // nested helix
    EXPECT_FALSE(wide.isOverlapping(makeStem(21, 30, 2)));   // disjoint
    EXPECT_FALSE(wide.isOverlapping(makeStem(2, 25, 2)));    // 5' strand shared only
}

TEST(Stem, SimilarWhenStartsAndStopsDifferBySlackAtMost) {
    // Starts and stops are compared separately, each against the slack. (12,47) is 2 and 3 away,
    // so it passes with 3 and fails with 2. The lengths 1 and 9 show that length has no say.
    const Stem a = makeStem(10, 50, 4);
    EXPECT_TRUE(a.isSimilar(makeStem(12, 47, 1), 3));
    EXPECT_FALSE(a.isSimilar(makeStem(12, 47, 1), 2));
    EXPECT_TRUE(a.isSimilar(makeStem(7, 53, 9), 3));
    EXPECT_FALSE(a.isSimilar(makeStem(6, 50, 4), 3));
    EXPECT_FALSE(a.isSimilar(makeStem(10, 54, 4), 3));
    EXPECT_TRUE(a.isSimilar(makeStem(10, 50, 1), 0));
}

TEST(Stem, OrderIntIsStartSquaredPlusTwiceStop) {
    EXPECT_EQ(makeStem(3, 10, 2).orderInt(), 29);
    EXPECT_EQ(makeStem(0, 0, 0).orderInt(), 0);
    // Squaring drops the sign of the start: 4 + 10 = 14 is also the value for a start of 2. The
    // number is thus no substitute for operator<, which puts negative starts first.
    EXPECT_EQ(makeStem(-2, 5, 1).orderInt(), 14);
}

TEST(Stem, TextFormCountsFromOneAndEndsWithBlank) {
    // Empty sequences are printed as a dash, one for each strand, so the number of words in the
    // text stays the same with or without letters.
    EXPECT_EQ(textForm(makeStem(0, 9, 3, -2.5)), "1 10 3 -2.5 - - ");
    EXPECT_EQ(textForm(makeStem(4, 19, 4, 0.0, "GGAC", "GUCC")), "5 20 4 0 GGAC GUCC ");
    EXPECT_EQ(textForm(makeStem(4, 19, 4, 1.23456789, "", "GUCC")), "5 20 4 1.23457 - GUCC ");
}

TEST(Stem, PositionalOrderByStartThenStopThenLength) {
    // The starts tie at 5, and within them the stops tie at 20 and at 30, so each of the three
    // keys has to decide at least once. The stem at -1 checks that positions compare as signed
    // numbers.
    std::vector<Stem> stems = {
        makeStem(5, 30, 2), makeStem(5, 20, 3), makeStem(1, 40, 1),
        makeStem(5, 20, 1), makeStem(-1, 3, 1), makeStem(5, 30, 1),
    };
    std::sort(stems.begin(), stems.end());
    const std::vector<std::vector<int>> expected = {
        {-1, 3, 1}, {1, 40, 1}, {5, 20, 1}, {5, 20, 3}, {5, 30, 1}, {5, 30, 2},
    };
    EXPECT_EQ(positions(Vec<Stem>(stems)), expected);

    // Energy and sequences play no part.
    const Stem a = makeStem(2, 9, 2, -5.0, "GC");
    const Stem b = makeStem(2, 9, 2, 1.0, "AU");
    // Neither is less than the other, so a sort or an ordered container treats the two as
    // equivalent in spite of their different energies and letters.
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
}

TEST(Stem, LengthComparatorOrdersByLengthOnly) {
    std::vector<Stem> stems = {
        makeStem(9, 30, 3), makeStem(1, 40, 5), makeStem(0, 20, 3), makeStem(7, 12, 1),
    };
    // The sort has to be stable for a fixed result: (9,30) and (0,20) both have length 3, are
    // equal to the comparator and keep their input order, although the second starts earlier.
    std::stable_sort(stems.begin(), stems.end(), StemLengthComparator());
    const std::vector<std::vector<int>> expected = {
        {7, 12, 1}, {9, 30, 3}, {0, 20, 3}, {1, 40, 5},
    };
    EXPECT_EQ(positions(Vec<Stem>(stems)), expected);
    StemLengthComparator less;
    EXPECT_FALSE(less(makeStem(0, 20, 3), makeStem(9, 30, 3)));
    EXPECT_FALSE(less(makeStem(9, 30, 3), makeStem(0, 20, 3)));
}

// ---------------------------------------------------------------- writing

TEST(WriteStems, OneTabSeparatedLinePerStem) {
    const Vec<Stem> stems({makeStem(4, 19, 4, -3.2), makeStem(30, 40, 2, 0.0, "GC", "GU"),
                           makeStem(0, 99, 1, 1234567.0, "", "A")});
    // An empty sequence leaves an empty field between its tabs, not the dash of the text form. The
    // number before the parenthesis counts the stems of the list from 1.
    EXPECT_EQ(written(stems, 0),
              " 1 )\t5\t20\t4\t-3.2\t\t\n"
              " 2 )\t31\t41\t2\t0\tGC\tGU\n"
              " 3 )\t1\t100\t1\t1.23457e+06\t\tA\n");
    EXPECT_EQ(written(stems, 10),
              " 1 )\t15\t30\t4\t-3.2\t\t\n"
              " 2 )\t41\t51\t2\t0\tGC\tGU\n"
              " 3 )\t11\t110\t1\t1.23457e+06\t\tA\n");
    // 4 + 1 - 4 gives 1, the lowest position a list may hold; one less is refused, as the last
    // test of the file shows.
    EXPECT_EQ(written(Vec<Stem>({makeStem(4, 19, 4, -3.2)}), -4), " 1 )\t1\t16\t4\t-3.2\t\t\n");
    EXPECT_EQ(written(Vec<Stem>(), 0), "");
}

TEST(WriteStem, WritesOneLineWithTheGivenIndexAndNoLineEnd) {
    std::ostringstream os;
    std::ostream& returned = writeStem(os, makeStem(4, 19, 4, -3.2, "GGAC", "GUCC"), 1, 0);
    EXPECT_EQ(&returned, &os);
    EXPECT_EQ(os.str(), " 1 )\t5\t20\t4\t-3.2\tGGAC\tGUCC");

    std::ostringstream shifted;
    // The two sevens have different sources: the first is the index as given, the second is 4 + 1
    // + 2, the start with the offset. The stop becomes 19 + 1 + 2 = 22.
    writeStem(shifted, makeStem(4, 19, 4, -3.2), 7, 2);
    EXPECT_EQ(shifted.str(), " 7 )\t7\t22\t4\t-3.2\t\t");
}

// ---------------------------------------------------------------- reading

TEST(ReadStems, WrittenListReadsBackWithoutSequences) {
    const Vec<Stem> stems({makeStem(4, 19, 4, -3.2, "GGAC", "GUCC"), makeStem(30, 40, 2, 0.0),
                           makeStem(0, 99, 1, 7.5, "", "A"), makeStem(41, 60, 7, -12.25)});
    // The reader takes off the 1 but knows nothing of the offset, so a start of 4 written with
    // offset 3 as 8 comes back as 7. The energies in the list are short enough to survive six
    // digits.
    for (int offset : {0, 3}) {
        Vec<Stem> back = readText(written(stems, offset));
        ASSERT_EQ(back.size(), stems.size()) << "offset " << offset;
        for (std::size_t k = 0; k < stems.size(); ++k) {
            EXPECT_EQ(back[k].getStart(), stems[k].getStart() + offset) << "stem " << k;
            EXPECT_EQ(back[k].getStop(), stems[k].getStop() + offset) << "stem " << k;
            EXPECT_EQ(back[k].getLength(), stems[k].getLength()) << "stem " << k;
            EXPECT_DOUBLE_EQ(back[k].getEnergy(), stems[k].getEnergy()) << "stem " << k;
            EXPECT_EQ(back[k].getSequence1(), "") << "stem " << k;
            EXPECT_EQ(back[k].getSequence2(), "") << "stem " << k;
        }
    }
}

TEST(ReadStems, EnergyKeepsOnlySixSignificantDigits) {
    // The digits are lost in writing, not in reading: the line already holds -1.23457. Writing and
    // reading a list again is therefore not exact for longer energies.
    Vec<Stem> back = readText(written(Vec<Stem>({makeStem(0, 9, 2, -1.23456789)}), 0));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_DOUBLE_EQ(back[0].getEnergy(), -1.23457);
}

TEST(ReadStems, BothLayoutsAndTheirWordCounts) {
    struct Case {
        std::string text;
        std::vector<std::vector<int>> expected;  // start, stop, length
        std::vector<double> energies;
    };
    // A missing energy in layout A reads as 0, and words after the energy are ignored. In layout B
    // the last character of the first word is dropped whatever it is, so "7x" is region 7. A sign
    // on a position is dropped before the step to counting from 0: -12 gives 11.
    const std::vector<Case> cases = {
        // Layout A: the id and the parenthesis are separate words.
        {"3 ) 10 40 5\n", {{9, 39, 5}}, {0.0}},
        {"3 ) 10 40 5 -2.5\n", {{9, 39, 5}}, {-2.5}},
        {" 1 )\t5\t20\t4\t-3.2\t\t\r\n", {{4, 19, 4}}, {-3.2}},
        {"1 ) 5 20 4 -3.2 GGAC GUCC extra\n", {{4, 19, 4}}, {-3.2}},
        // Layout B: the parenthesis stands against the id.
        {"1) 10 40 5 -2.5\n", {{9, 39, 5}}, {-2.5}},
        {"7x 10 40 5 1\n", {{9, 39, 5}}, {1.0}},
        // Layout B needs the energy: four words are a short line.
        {"1) 10 40 5\n2) 50 60 3 -1\n", {{49, 59, 3}}, {-1.0}},
        // Lines of one to four words are skipped.
        {"header\n1 ) 2 3\n1 ) 5 20 4\n", {{4, 19, 4}}, {0.0}},
        // Negative positions count as positive ones.
        {"1 ) -12 -40 2\n", {{11, 39, 2}}, {0.0}},
        // A last line without line end is read.
        {"1 ) 5 20 4 -3.2", {{4, 19, 4}}, {-3.2}},
    };
    for (const Case& c : cases) {
        Vec<Stem> stems = readText(c.text);
        EXPECT_EQ(positions(stems), c.expected) << "text \"" << c.text << "\"";
        // Bounded by both sizes, so that a wrong number of stems is reported by the comparison
        // above and does not lead to an index past the end.
        for (std::size_t k = 0; k < stems.size() && k < c.energies.size(); ++k) {
            EXPECT_DOUBLE_EQ(stems[k].getEnergy(), c.energies[k]) << "text \"" << c.text << "\"";
        }
    }
}

// A position 0 (or -0) is no position of a list counted from 1: the run
// ends naming the line and the region, whichever layout and end.
TEST(ReadStemsFailure, PositionZeroIsRefusedWithItsLine) {
    struct Case {
        std::string text;
        std::string message;
    };
    // The line number counts comment lines too, so the third line is named as 3 although it holds
    // the second stem. The region is the id written in the line, 4 or 12, not its place in the
    // list. A length of 0 does not exempt a line from the check.
    const std::vector<Case> cases = {
        {"1 ) 0 9 0\n", "Region list line 1: position 0 in region 1; region lists count positions from 1."},
        {"# x\n1 ) 5 9 1\n4 ) 6 -0 1\n",
         "Region list line 3: position 0 in region 4; region lists count positions from 1."},
        {"1) 5 9 1 0\n12) 0 20 2 0\n",
         "Region list line 2: position 0 in region 12; region lists count positions from 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FAILS(readText(c.text), exactLines(c.message));
    }
}

TEST(ReadStems, ListEndsAtBlankLineOrNonIncreasingId) {
    struct Case {
        std::string text;
        std::size_t count;
    };
    // Each id must be greater than the one before. An id that repeats or falls back ends the list
    // without an error, and the stems read up to then are returned; a blank first line gives an
    // empty list.
    const std::vector<Case> cases = {
        {"", 0},
        {"\n1 ) 5 20 4\n", 0},
        {"  \t\n1 ) 5 20 4\n", 0},
        {"1 ) 5 20 4\n2 ) 30 40 2\n2 ) 50 60 2\n", 2},
        {"1 ) 5 20 4\n2 ) 30 40 2\n1 ) 5 20 4\n2 ) 30 40 2\n", 2},
        {"1 ) 5 20 4\n2 ) 30 40 2\n\n3 ) 50 60 2\n", 2},
        // Ids need not start at 1 nor be consecutive.
        {"5 ) 1 9 1\n9 ) 11 19 1\n20 ) 21 29 1\n", 3},
        {"-4 ) 1 9 1\n0 ) 11 19 1\n", 2},
        // Layout B drops the last character of the first word: "12" is id 1,
        // so the id 3 that follows still increases.
        {"12 1 9 1 0\n3) 11 19 1 0\n", 2},
        {"12) 1 9 1 0\n3) 11 19 1 0\n", 1},
        // Comment lines, long or short, are skipped and do not end the list.
        {"1 ) 5 20 4\n# id start stop len energy\n#x\n2 ) 30 40 2\n", 2},
        {"#1 ) 5 20 4\n2 ) 30 40 2\n", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readText(c.text).size(), c.count) << "text \"" << c.text << "\"";
    }
}

TEST(ReadStems, StopsRightAfterTheLineThatEndsTheList) {
    // The line that ends the list has been taken from the stream: the second region 1 is neither
    // returned nor left for the next reader.
    std::istringstream afterRepeat("1 ) 5 20 4\n1 ) 30 40 2\nnext line\n");
    EXPECT_EQ(readStems(afterRepeat).size(), 1u);
    EXPECT_EQ(getLine(afterRepeat), "next line");

    std::istringstream afterBlank("1 ) 5 20 4\n\n2 ) 30 40 2\n");
    EXPECT_EQ(readStems(afterBlank).size(), 1u);
    EXPECT_EQ(getLine(afterBlank), "2 ) 30 40 2");
}

TEST(ReadStems, WordsThatDoNotConvertEndTheRun) {
    struct Case {
        std::string text;
        std::string first;
        std::string second;
    };
    // Two lines are expected, first the word and the type it failed, then a general message. In
    // these cases "Integer expected" follows a word that does not begin as a number, and "Wrong
    // format" follows one that does, such as 2.5 or -3, or a bad energy.
    const std::vector<Case> cases = {
        {"1 ) x 20 4\n", "\"x\" is no integer!!", "Integer expected"},
        {"1 ) 5 2.5 4\n", "\"2.5\" is no integer!!", "Wrong format"},
        {"a ) 5 20 4\n", "\"a\" is no integer!!", "Integer expected"},
        {"1 ) 5 20 -3\n", "\"-3\" is no unsigned integer!!", "Wrong format"},
        {"1 ) 5 20 2.5\n", "\"2.5\" is no unsigned integer!!", "Wrong format"},
        {"1 ) 5 20 4 abc\n", "\"abc\" is no double!!", "Wrong format"},
        {"a) 5 20 4 0\n", "\"a\" is no integer!!", "Integer expected"},
        {"1) 5 20 4 e\n", "\"e\" is no double!!", "Wrong format"},
        {"1 ) 5 20 4\n2 ) 5 20 four\n", "\"four\" is no unsigned integer!!", "Integer expected"},
    };
    for (const Case& c : cases) {
        EXPECT_FAILS(readText(c.text), exactLines(c.first, c.second))
            << "text \"" << c.text << "\"";
    }
}

TEST(WriteStemsFailure, AnOffsetThatLeavesThePositionsTheReaderTakesEndsTheRun) {
    const Vec<Stem> stems({makeStem(4, 19, 4, -3.2)});
    // The start is the position that falls out: 4 + 1 - 5 is 0, which readStems would refuse.
    EXPECT_FAILS(written(stems, -5),
                 exactLines("--offset -5 moves region 1 to position 0; a region list holds positions 1 to 2147483647."));
    // The start still fits, 2147483645, so the message names the stop: 19 + 1 + 2147483640 =
    // 2147483660. That sum is beyond a 32-bit int and has to be formed in a wider type to be
    // printed as it is here.
    EXPECT_FAILS(written(stems, 2147483640),
                 exactLines("--offset 2147483640 moves region 1 to position 2147483660; a region list holds "
                           "positions 1 to 2147483647."));
}
