// Bounds on what one run may build or read: index ranges checked before they
// are built, the memory bound, long lines, numbers that do not fit an int,
// log names from command files and CT pairs that do not name each other.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "consensus2/logfile.h"
#include "consensus2/partnercheck.h"
#include "failures.h"
#include "numerics/vectornumerics.h"
#include "tools2/StringTools.h"
#include "tools2/Vec.h"

namespace {

using testhelp::assertionReport;
using testhelp::exactLines;

TEST(IndexRanges, ParsedWithoutBuildingTheNumbers) {
    struct Case {
        std::string text;
        std::vector<IndexRange> ranges;
    };
    // Ranges keep the order typed and are neither sorted nor merged, so "1,3-5,-2" ends with 1..2
    // although 1 came first. A missing start counts from 1, which makes "-0" the empty range 1..0;
    // like "5-3" it adds nothing.
    const std::vector<Case> cases = {
        {"1,3-5,-2", {{1, 1}, {3, 5}, {1, 2}}},
        {"5-3", {}},
        {"1,,2", {{1, 1}, {2, 2}}},
        {"-0", {}},
        {"0", {{0, 0}}},
        {"1-4294967295", {{1, 4294967295u}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseStringToRanges(c.text), c.ranges);
    }
    // Expansion follows the order of the ranges too: 3, 4, 5 and then 1.
    EXPECT_EQ(expandRanges({{3, 5}, {1, 1}}), (std::vector<unsigned int>{3, 4, 5, 1}));
}

TEST(IndexRangesFailure, MalformedRangesFailAsTheListDoes) {
    // Only the start may be left out: "-2" parses, while "3-" fails.
    EXPECT_FAILS(parseStringToRanges("3-"), exactLines("minimum and maximum value expected in range specifier!"));
    EXPECT_FAILS(parseStringToRanges("1-2-3"), exactLines("minimum and maximum value expected in range specifier!"));
    EXPECT_FAILS(parseStringToRanges("1-x"), exactLines("\"x\" is no unsigned integer!!", "Integer expected"));
}

TEST(SubsetRanges, CountWhenTheyFitTheLength) {
    EXPECT_EQ(checkSubsetRanges({{1, 10}, {15, 15}}, 20), 11u);
    // More positions than the length can only be a repeat or one beyond, but
    // at most the length they are left to getSubset.
    EXPECT_EQ(checkSubsetRanges({{1, 5}, {3, 4}}, 10), 7u);
    EXPECT_EQ(checkSubsetRanges({{0, 2}}, 10000), 3u);
}

TEST(SubsetRangesFailure, MoreThanTheLengthFailsBeforeBuilding) {
    struct Case {
        const char* name;
        std::vector<IndexRange> ranges;
        std::size_t size;
    };
    // The sizes are summed without looking for overlaps: 1..8 and 8..12 give 8 + 5 = 13, over 12.
    // Position 0 counts like another, so the last case has 1 + 4 = 5 against 4.
    const std::vector<Case> cases = {
        {"far beyond the length", {{1, 200000000}}, 12},
        {"whole range of an unsigned", {{1, 4294967295u}}, 12},
        {"overlapping ranges", {{1, 8}, {8, 12}}, 12},
        {"typed 0 twice, as 9999", {{0, 0}, {0, 0}}, 1},
        {"typed 0 and 10000", {{10000, 10000}, {0, 3}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FAILS(checkSubsetRanges(c.ranges, c.size), assertionReport("getSubset"));
    }
}

TEST(MemoryBound, ATenthOfTheFreeMemoryAtMostOneGibibyte) {
    EXPECT_GT(memoryBound(), 0.0);
    EXPECT_LE(memoryBound(), kMemoryCeiling);
    EXPECT_NO_THROW(requireMemory(1024.0));
    // A try block instead of EXPECT_THROW, because the numbers carried by the exception are
    // checked as well. Twice the ceiling must fail on every machine, since the bound never exceeds
    // the ceiling.
    try {
        requireMemory(2.0 * kMemoryCeiling);
        FAIL() << "2 GiB passed the memory test";
    } catch (const MemoryBoundExceeded& e) {
        EXPECT_EQ(e.needed(), 2.0 * kMemoryCeiling);
        // Exact equality needs memoryBound to give the same value on both calls, even if the free
        // memory changes in between.
        EXPECT_EQ(e.bound(), memoryBound());
    }
    EXPECT_THROW(makeSquareMatrix(16000), std::bad_alloc);
}

TEST(GetLine, LongLinesAcrossReadPiecesStayWhole) {
    // Four lengths lie right around 65536, where an error by one at a buffer edge would show;
    // 200000 is more than three times that.
    for (std::size_t length : {65534u, 65535u, 65536u, 65537u, 200000u}) {
        SCOPED_TRACE(length);
        const std::string first(length, 'a');
        std::istringstream in(first + "\nb\r\n" + first);
        EXPECT_EQ(getLine(in), first);
        EXPECT_EQ(getLine(in), "b");
        EXPECT_TRUE(in.good());
        EXPECT_EQ(getLine(in), first);
        // The last line has no newline, so the stream already reports failure although its text
        // was returned whole. A caller must use the text before it tests the stream.
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(getLine(in), "");
    }
    // The explicit length 4 is needed, because a string built from the bare literal would end at
    // the zero byte.
    std::istringstream withZeros(std::string("a\0b\n", 4));
    EXPECT_EQ(getLine(withZeros), std::string("a\0b", 3));
}

TEST(GetLineFailure, ALineBeyondTheBoundEndsTheRun) {
    EXPECT_FAILS(
        {
            std::istringstream in(std::string(MAX_LINE_LENGTH + 1, 'x'));
            getLine(in);
        },
        exactLines("Input line longer than 32 MiB!"));
    // Exactly the maximum still passes, and the newline is not counted.
    std::istringstream atBound(std::string(MAX_LINE_LENGTH, 'x') + "\n");
    EXPECT_EQ(getLine(atBound).size(), MAX_LINE_LENGTH);
}

TEST(NumbersThatDoNotFit, CountsKeptInAnInt) {
    EXPECT_EQ(stouiToInt("2147483647"), 2147483647);
    EXPECT_EQ(stouiToInt("0"), 0);
}

TEST(NumbersThatDoNotFitFailure, RefusedWithTheConversionMessage) {
    // 2147483648 is one more than the largest 32-bit int but fits an unsigned, so the message says
    // "no integer"; "-1" already fails as an unsigned.
    EXPECT_FAILS(stouiToInt("2147483648"), exactLines("\"2147483648\" is no integer!!", "Wrong format"));
    EXPECT_FAILS(stouiToInt("4294967295"), exactLines("\"4294967295\" is no integer!!", "Wrong format"));
    EXPECT_FAILS(stouiToInt("-1"), exactLines("\"-1\" is no unsigned integer!!", "Wrong format"));
    // This word has 100 characters, so the message quotes 60 and adds dots. The 60 characters of
    // the next one are quoted whole.
    const std::string word = "y" + std::string(99, '7');
    EXPECT_FAILS(::stoi(word), exactLines("\"" + word.substr(0, 60) + "...\" is no integer!!", "Integer expected"));
    const std::string sixty = "z" + std::string(59, '1');
    EXPECT_FAILS(::stod(sixty), exactLines("\"" + sixty + "\" is no double!!", "Wrong format"));
}

TEST(LogNames, FromACommandFileOnlyInsideTheRoot) {
    struct Case {
        const char* name;
        bool inside;
    };
    // Two dots matter only as a whole path component: "a..b" is an ordinary name, while "logs/.."
    // is refused although it climbs no higher than the root.
    const std::vector<Case> cases = {
        {"run.log", true},          {"logs/run.log", true},    {"./run.log", true},
        {".hidden", true},          {"a..b", true},            {"", false},
        {"/tmp/run.log", false},    {"../run.log", false},     {"logs/../../run.log", false},
        {"logs/..", false},         {"..", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(staysInsideFolder(c.name), c.inside);
    }
}

TEST(PartnerCheck, FirstPositionWhosePartnerDoesNotNameItBack) {
    struct Case {
        const char* name;
        Vec<int> partners;
        long long first;
    };
    // Partners are 0-based and -1 means unpaired. In {-1, 3, -1, 0} index 1 names 3, but 3 names
    // 0, so the result is 1. An index naming itself counts as matched.
    const std::vector<Case> cases = {
        {"mutual pairs", {9, 8, -1, 7, -1, -1, -1, 3, 1, 0}, -1},
        {"empty", {}, -1},
        {"partner unpaired", {2, -1, -1}, 0},
        {"3' end names another", {-1, 3, -1, 0}, 1},
        {"partner outside left to the conversion", {5, -1, -1}, -1},
        {"paired with itself", {0, -1}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstUnmatchedPartner(c.partners), c.first);
    }
    EXPECT_EQ(unmatchedPartnerWarning({-1, 3, -1, 0}),
              "Warning: line 3 of the CT file pairs position 2 with 4, but position 4 is paired with 1 (are the "
              "columns shifted?).");
    EXPECT_EQ(unmatchedPartnerWarning({1, 0}), "");
}

}  // namespace
