// Values files, colour scales and highlighted ranges of the drawings: the
// two layouts of a values file, no data, every refusal with its line, the
// SHAPE classes at their thresholds and the ends of the continuous scale.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "consensus2/drawingdata.h"
#include "failures.h"

namespace {

using testhelp::exactLines;

// Follows values from the text of a file to the colours of a drawing, and highlight ranges from
// their option text to marked positions. Parsing knows nothing of the structure, so misfit syntax
// is refused there, while positions past the end and differing letters are refused once
// valuesForPositions or highlightedPositions gets the length. Missing values travel as NaN, which
// dataRange skips and valueColour gives a colour of its own. The refusal tests compare the error
// text with a line end added.
TEST(ValueFile, ReadsTwoAndThreeColumnsSkippingCommentsBlanksAndNoData) {
    // Five data lines give four entries, because the -999 line leaves none. The text also mixes
    // tabs, leading blanks, a CRLF line end and a lower-case letter, which must not disturb the
    // parsing.
    const ValueFile file = parseValueFile("# SHAPE\n1 0.5\n\n2\t-999\n  3  1.25\r\n4 U -0.1\n5 g 2e-1\n", "r.shape");
    ASSERT_EQ(file.entries.size(), 4u);
    EXPECT_EQ(file.entries[0].position, 1);
    // A line of two columns names no letter, which the entry shows as 0.
    EXPECT_EQ(file.entries[0].letter, 0);
    EXPECT_DOUBLE_EQ(file.entries[0].value, 0.5);
    EXPECT_EQ(file.entries[1].position, 3);
    EXPECT_DOUBLE_EQ(file.entries[1].value, 1.25);
    EXPECT_EQ(file.entries[2].letter, 'U');
    EXPECT_EQ(file.entries[2].line, 6u);
    EXPECT_DOUBLE_EQ(file.entries[3].value, 0.2);

    // Position p lands at index p - 1, and the result has one element for each of the 6 positions.
    // The letters U and g are checked against the fourth and fifth letters of the sequence.
    const std::vector<double> values = valuesForPositions(file, 6, "AGCUGA");
    ASSERT_EQ(values.size(), 6u);
    EXPECT_DOUBLE_EQ(values[0], 0.5);
    EXPECT_TRUE(std::isnan(values[1]));  // -999 is no data
    EXPECT_DOUBLE_EQ(values[3], -0.1);
    EXPECT_TRUE(std::isnan(values[5]));  // not listed
}

TEST(ValueFile, TAndUAndCaseAreTheSameLetter) {
    const ValueFile file = parseValueFile("1 t 0.1\n2 a 0.2\n", "v");
    EXPECT_EQ(valuesForPositions(file, 2, "uA").size(), 2u);
    EXPECT_EQ(valuesForPositions(file, 2, "").size(), 2u);  // no sequence: nothing to check
}

// One refused input and its full message without the line end, which exactLines adds. The value
// file and highlight tests share it.
struct Refusal {
    const char* text;
    const char* message;
};

TEST(ValueFileFailure, RefusesMisfitLinesNamingThem) {
    const Refusal refusals[] = {
        {"1 0.5\n2 A 0.1 9\n", "\"v.shape\" line 2: expected \"position value\" or \"position letter value\", found \"2 A 0.1 9\"."},
        {"0 0.5\n", "\"v.shape\" line 1: the position \"0\" is no positive integer."},
        {"-3 0.5\n", "\"v.shape\" line 1: the position \"-3\" is no positive integer."},
        {"1.5 0.5\n", "\"v.shape\" line 1: the position \"1.5\" is no positive integer."},
        {"1 AG 0.5\n", "\"v.shape\" line 1: the letter \"AG\" is no single letter."},
        {"1 high\n", "\"v.shape\" line 1: the value \"high\" is no number."},
        {"1 nan\n", "\"v.shape\" line 1: the value \"nan\" is no number."},
        {"1 0.5x\n", "\"v.shape\" line 1: the value \"0.5x\" is no number."},
        {"1 0.5\n\n1 -999\n", "\"v.shape\" line 3: position 1 was given already, on line 1."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.text);
        EXPECT_FAILS(parseValueFile(r.text, "v.shape"), exactLines(r.message));
    }
}

TEST(ValueFileFailure, RefusesPositionsPastTheEndAndOtherLetters) {
    // Position 5 parses, since no length is known yet; the refusal comes from the 4 bases given
    // later and still names the file and line kept from parsing.
    const ValueFile past = parseValueFile("1 0.1\n5 0.2\n", "v");
    EXPECT_FAILS(valuesForPositions(past, 4, "ACGU"),
                 exactLines("\"v\" line 2: position 5 is outside the structure of 4 bases."));
    const ValueFile letter = parseValueFile("1 A 0.1\n2 G 0.2\n", "v");
    EXPECT_FAILS(valuesForPositions(letter, 4, "ACGU"),
                 exactLines("\"v\" line 2: the letter G of position 2 differs from the sequence's C."));
}

TEST(ValueColour, ShapeClassesAtTheirThresholds) {
    const ValueRange any;
    EXPECT_EQ(valueColour(std::nan(""), ValueStyle::shape, any), kNoDataColour);
    EXPECT_EQ(valueColour(-0.5, ValueStyle::shape, any), "#000000");
    EXPECT_EQ(valueColour(0.3999, ValueStyle::shape, any), "#000000");
    // A threshold belongs to the class above it: 0.4 already has the second colour while 0.3999
    // keeps the first, and 0.85 likewise starts the third.
    EXPECT_EQ(valueColour(0.4, ValueStyle::shape, any), "#f28e00");
    EXPECT_EQ(valueColour(0.8499, ValueStyle::shape, any), "#f28e00");
    EXPECT_EQ(valueColour(0.85, ValueStyle::shape, any), "#e0001b");
    EXPECT_EQ(valueColour(7.0, ValueStyle::shape, any), "#e0001b");
}

TEST(ValueColour, ContinuousScaleRunsBetweenItsEndsAndClamps) {
    // With the range 0 to 2, the value 1.0 falls on the middle of the scale, and -1.0 and 9.0 take
    // the colours of the nearer end.
    const ValueRange range = parseValueRange("0:2");
    EXPECT_EQ(valueColour(0.0, ValueStyle::scale, range), "#ffffcc");
    EXPECT_EQ(valueColour(-1.0, ValueStyle::scale, range), "#ffffcc");
    EXPECT_EQ(valueColour(1.0, ValueStyle::scale, range), "#fd8d3c");
    EXPECT_EQ(valueColour(2.0, ValueStyle::scale, range), "#800026");
    EXPECT_EQ(valueColour(9.0, ValueStyle::scale, range), "#800026");
    EXPECT_EQ(valueColour(std::nan(""), ValueStyle::scale, range), kNoDataColour);
    // Fills near the upper end count as dark: 0.2 is a tenth of the way along the range, 1.8 nine
    // tenths.
    EXPECT_FALSE(darkFill(0.2, ValueStyle::scale, range));
    EXPECT_TRUE(darkFill(1.8, ValueStyle::scale, range));
}

TEST(ValueRange, DataRangeSkipsNoDataAndWidensASinglePoint) {
    const double none = std::nan("");
    const ValueRange r = dataRange({none, -0.5, 2.0, none});
    EXPECT_DOUBLE_EQ(r.min, -0.5);
    EXPECT_DOUBLE_EQ(r.max, 2.0);
    // Equal values would give a range of width zero, on which no place can be computed, so the
    // upper end moves up by 1, from 0.3 to 1.3.
    const ValueRange one = dataRange({0.3, 0.3});
    EXPECT_DOUBLE_EQ(one.min, 0.3);
    EXPECT_DOUBLE_EQ(one.max, 1.3);
    // With no number at all the range falls back to 0 to 1.
    const ValueRange empty = dataRange({none});
    EXPECT_DOUBLE_EQ(empty.min, 0.0);
    EXPECT_DOUBLE_EQ(empty.max, 1.0);
    // Where 1 is lost beside the values, the range is still a range, and
    // the values get a colour of the scale, not the black of no number.
    for (const double v : {1e300, -1e300, std::numeric_limits<double>::max()}) {
        SCOPED_TRACE(v);
        // Doubles of this size lie much further apart than 1, so adding 1 changes nothing, and the
        // largest double has no finite number above it. The widening must therefore work in
        // another way here while keeping the width finite.
        const ValueRange equal = dataRange({v, v});
        EXPECT_LT(equal.min, equal.max);
        EXPECT_TRUE(std::isfinite(equal.max - equal.min));
        EXPECT_NE(valueColour(v, ValueStyle::scale, equal), "#000000");
    }
}

TEST(ValueRangeFailure, RangesWiderThanTheLargestNumberAreRefused) {
    // Each end is a finite double, but the width of 2e308 exceeds the largest one, about 1.8e308,
    // and would become infinite.
    EXPECT_FAILS(parseValueRange("-1e308:1e308"),
                 exactLines("The value range \"-1e308:1e308\" is too wide: MAX minus MIN is beyond the largest "
                            "number."));
    // As wide as the largest number, or far from 0, is still a range.
    EXPECT_TRUE(parseValueRange("-8e307:8e307").set);
    EXPECT_TRUE(parseValueRange("1e308:1.7e308").set);
}

TEST(ValueRangeFailure, RefusesWhatIsNoRange) {
    const char* bad[] = {"1", "0:", ":1", "a:b", "0:1:2", "1:1", "2:1", "0:inf"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // The pattern has no end anchor, so the rows may differ in the reason given after the
        // quoted text.
        EXPECT_FAILS(parseValueRange(text), "^The value range \"");
    }
    EXPECT_FAILS(parseValueRange("2:1"), exactLines("The value range \"2:1\" must start below its end."));
}

TEST(Highlight, RangesAndSinglePositions) {
    const std::vector<HighlightRange> ranges = parseHighlightRanges("2-3,6");
    ASSERT_EQ(ranges.size(), 2u);
    const std::vector<bool> marked = highlightedPositions(ranges, 6);
    // Ranges count from 1 and include both ends, so 2-3 marks indices 1 and 2, and 6 marks index
    // 5.
    EXPECT_EQ(marked, (std::vector<bool>{false, true, true, false, false, true}));
}

TEST(HighlightFailure, RefusesBadRangesAndRangesPastTheEnd) {
    // Each part between commas is judged by itself: the trailing comma of "1-3," leaves an empty
    // part, and the message quotes that part, not the whole option.
    const Refusal refusals[] = {
        {"", "The highlight range \"\" is not FIRST-LAST with positions from 1, e.g. --highlight 10-20,35-40."},
        {"1-3,", "The highlight range \"\" is not FIRST-LAST with positions from 1, e.g. --highlight 10-20,35-40."},
        {"0-3", "The highlight range \"0-3\" is not FIRST-LAST with positions from 1, e.g. --highlight 10-20,35-40."},
        {"a-b", "The highlight range \"a-b\" is not FIRST-LAST with positions from 1, e.g. --highlight 10-20,35-40."},
        {"3-", "The highlight range \"3-\" is not FIRST-LAST with positions from 1, e.g. --highlight 10-20,35-40."},
        {"1-2-3", "The highlight range \"1-2-3\" is not FIRST-LAST with positions from 1, e.g. --highlight 10-20,35-40."},
        {"9-4", "The highlight range \"9-4\" ends before it starts."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.text);
        EXPECT_FAILS(parseHighlightRanges(r.text), exactLines(r.message));
    }
    // The range 5-7 is well formed, so parsing accepts it; only the length of 6 makes it a misfit.
    EXPECT_FAILS(highlightedPositions(parseHighlightRanges("5-7"), 6),
                 exactLines("The highlight range 5-7 reaches past the end of the structure of 6 bases."));
}

}  // namespace
