// Unit tests of the foundation: checked vector, failure functions and
// index-list operations.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "death_regex.h"
#include "numerics/vectornumerics.h"
#include "tools2/Vec.h"
#include "tools2/debug.h"

using testhelp::assertionReport;
using testhelp::exactLines;

namespace {

// Its ASSERT fires at the line recorded in kFailingCheckLine.
const int kFailingCheckLine = __LINE__ + 2;
// Exercises the checked vector, the functions that end the run and the index-list operations.
// Calls that must end the process go through EXPECT_EXIT, which runs them in a child process and
// compares exit code and standard error, so objects of the parent keep their state and serve again
// in later checks. Expected reports come from exactLines and assertionReport, except where a test
// needs a pattern of its own. failingCheck supplies an ASSERT whose line is compared with
// kFailingCheckLine, so a change in the number of lines between the two requires its offset to be
// adjusted.
void failingCheck(int x) {
    ASSERT(x > 0);
}

// Uses a fresh stream for each call, so the numbers appear in default formatting: 2.0 is written
// as 2.
template <typename T>
std::string streamed(const Vec<T>& v) {
    std::ostringstream os;
    os << v;
    return os.str();
}

}  // namespace

// ---------------------------------------------------------------- Vec

TEST(Vec, CountConstructorValueInitialisesAndIndexIsChecked) {
    Vec<double> v(3);
    EXPECT_EQ(v.size(), 3u);
    // Index 2 is the last one valid for three elements, and index 3 just below is the first one
    // refused.
    EXPECT_EQ(v[2], 0.0);
    EXPECT_EXIT(v[3], ::testing::ExitedWithCode(1), "^Range error.\n$");
}

TEST(Vec, ConstructorsFillAsTheStandardArray) {
    Vec<std::string> words(2);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], "");
    EXPECT_EQ(words[1], "");

    Vec<int> sevens(3, 7);
    // Comparing with a listed vector settles the meaning of the two arguments: count first, then
    // value.
    EXPECT_EQ(sevens, Vec<int>({7, 7, 7}));

    std::vector<std::string> plain{"a", "bc"};
    Vec<std::string> copied(plain);
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied[1], "bc");

    Vec<unsigned int> empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.size(), 0u);
}

TEST(Vec, EveryOutOfRangeIndexEndsTheRun) {
    const std::string rangeError = exactLines("Range error.");
    Vec<int> empty;
    EXPECT_EXIT(empty[0], ::testing::ExitedWithCode(1), rangeError);

    const Vec<int> constant(2, 5);
    EXPECT_EQ(constant[1], 5);
    EXPECT_EXIT(constant[2], ::testing::ExitedWithCode(1), rangeError);

    // The bound follows the current size: index 0 is valid after push_back and is refused again
    // after clear.
    Vec<int> grown;
    grown.push_back(1);
    EXPECT_EQ(grown[0], 1);
    EXPECT_EXIT(grown[1], ::testing::ExitedWithCode(1), rangeError);
    grown.clear();
    EXPECT_EXIT(grown[0], ::testing::ExitedWithCode(1), rangeError);

    // Both levels are checked on their own: [1][2] fails in the inner row, while a row index of 2
    // fails in the outer vector before a column is looked at.
    Vec<Vec<double>> matrix(2, Vec<double>(2, 1.0));
    EXPECT_EQ(matrix[1][1], 1.0);
    EXPECT_EXIT(matrix[1][2], ::testing::ExitedWithCode(1), rangeError);
    // The row index is opaque to the optimiser, which otherwise warns about
    // the path behind the range check.
    volatile std::size_t missingRow = 2;
    EXPECT_EXIT(matrix[missingRow][0], ::testing::ExitedWithCode(1), rangeError);
}

TEST(VecStream, WritesCountThreeSpacesAndEachElementWithASpace) {
    EXPECT_EQ(streamed(Vec<unsigned int>({3, 0, 7})), "3   3 0 7 \n");
    // An empty vector still writes its count and the three spaces, so the line is not blank.
    EXPECT_EQ(streamed(Vec<unsigned int>()), "0   \n");
    EXPECT_EQ(streamed(Vec<double>({0.5, 2.0})), "2   0.5 2 \n");
    EXPECT_EQ(streamed(Vec<std::string>({"ab", "c"})), "2   ab c \n");
}

TEST(VecStream, FailedStreamEndsWithAssertionReport) {
    // The vector is built outside the death statement, which leaves the stream state as the sole
    // reason for the failure. failbit and badbit are set in separate runs because either one must
    // be enough.
    Vec<unsigned int> v({1, 2});
    EXPECT_EXIT(
        {
            std::ostringstream os;
            os.setstate(std::ios::failbit);
            os << v;
        },
        ::testing::ExitedWithCode(1), assertionReport("operator<<"));
    EXPECT_EXIT(
        {
            std::ostringstream os;
            os.setstate(std::ios::badbit);
            os << v;
        },
        ::testing::ExitedWithCode(1), assertionReport("operator<<"));
}

// ---------------------------------------------------------------- failures

TEST(Failure, ErrorWritesMessageAndLineEndThenExitsWithOne) {
    EXPECT_EXIT(ERROR("Internal error in line 17!"), ::testing::ExitedWithCode(1),
                exactLines("Internal error in line 17!"));
    // Even an empty message is followed by its line end, so standard error holds exactly one
    // newline.
    EXPECT_EXIT(ERROR(""), ::testing::ExitedWithCode(1), "^\n$");
}

TEST(Failure, ErrorIfFiresOnlyWhenConditionHolds) {
    EXPECT_EXIT(ERROR_IF(true, "bad input"), ::testing::ExitedWithCode(1),
                exactLines("bad input"));
    // A false condition returns and writes nothing.
    EXPECT_EXIT(
        {
            ERROR_IF(false, "bad input");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^$");
}

TEST(Failure, ErrorLeavesPendingStandardOutputFlushed) {
    // mkstemp writes the chosen name into its argument, which therefore has to be a writable array
    // and not a literal.
    char path[] = "/tmp/ribomorph_flush_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The child first empties the C output buffer, so that text inherited from the parent cannot
    // land in the file, and then points standard output at it. The text has no line end and
    // reaches the file just because the buffer is flushed before the process ends.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(fd, STDOUT_FILENO);
            std::cout << "result so far";  // no line end, still buffered
            ERROR("stop");
        },
        ::testing::ExitedWithCode(1), exactLines("stop"));
    close(fd);
    // Read by path after the child has exited, when what it wrote is in the file.
    std::ifstream in(path);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "result so far");
    std::remove(path);
}

TEST(Failure, AssertReportsFileLineAndFunction) {
    failingCheck(1);  // a holding condition returns
    // The directory part is optional because the compiler may record the file with or without a
    // path. The line number is exact here, unlike in assertionReport, which accepts any digits.
    const std::string report = "^File: ([^\n]*/)?foundation_test\\.cc Line: " +
                               std::to_string(kFailingCheckLine) +
                               " Function: failingCheck\n"
                               "An assertion was not fullfilled\\. Aborting\\.\n$";
    EXPECT_EXIT(failingCheck(0), ::testing::ExitedWithCode(1), report);
}

// ---------------------------------------------------------------- index lists

TEST(GetSubset, SelectsInIndexOrder) {
    const Vec<double> v({10.0, 20.0, 30.0});
    struct Case {
        Vec<unsigned int> indices;
        Vec<double> expected;
    };
    // The result follows the order of the index list and not that of the data: indices 2, 0 on 10,
    // 20, 30 give 30, 10. An empty list gives an empty result.
    const std::vector<Case> cases = {
        {{2, 0}, {30.0, 10.0}},
        {{}, {}},
        {{1}, {20.0}},
        {{2, 1, 0}, {30.0, 20.0, 10.0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getSubset(v, c.indices), c.expected) << "indices " << c.indices;
    }
}

TEST(GetSubset, MatrixFormSelectsWholeRows) {
    const Vec<Vec<double>> m({{0.0, 1.0, 2.0}, {3.0, 4.0, 5.0}, {6.0, 7.0, 8.0}});
    Vec<Vec<double>> rows = getSubset(m, Vec<unsigned int>({2, 0}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], Vec<double>({6.0, 7.0, 8.0}));
    EXPECT_EQ(rows[1], Vec<double>({0.0, 1.0, 2.0}));
    EXPECT_TRUE(getSubset(m, Vec<unsigned int>()).empty());
}

TEST(GetSubset, RepeatedOrOutOfRangeIndexFailsTheAssertion) {
    const Vec<double> five(5, 1.0);
    const std::string report = assertionReport("getSubset");
    // Both indices are in range; the repetition alone is rejected.
    EXPECT_EXIT(getSubset(five, Vec<unsigned int>({1, 1})), ::testing::ExitedWithCode(1), report);
    // The two 3s are not neighbours, so a comparison of adjacent indices alone would let this list
    // through.
    EXPECT_EXIT(getSubset(five, Vec<unsigned int>({3, 0, 3})), ::testing::ExitedWithCode(1),
                report);
    // Index 5 is the first one past five elements. For an empty vector even index 0 is out of
    // range.
    EXPECT_EXIT(getSubset(five, Vec<unsigned int>({0, 5})), ::testing::ExitedWithCode(1), report);
    EXPECT_EXIT(getSubset(Vec<double>(), Vec<unsigned int>({0})), ::testing::ExitedWithCode(1),
                report);

    // The matrix form obeys the same two rules, applied to row indices.
    const Vec<Vec<double>> m(2, Vec<double>(2));
    EXPECT_EXIT(getSubset(m, Vec<unsigned int>({0, 0})), ::testing::ExitedWithCode(1), report);
    EXPECT_EXIT(getSubset(m, Vec<unsigned int>({2})), ::testing::ExitedWithCode(1), report);
}

TEST(GetSubset, StringFormAllowsRepeats) {
    // In contrast to the vector forms, a repeated index is accepted: 3, 3, 0 picks U, U and A from
    // ACGU.
    EXPECT_EQ(getSubset(std::string("ACGU"), Vec<unsigned int>({3, 3, 0})), "UUA");
    EXPECT_EQ(getSubset(std::string("ACGU"), Vec<unsigned int>({2, 1})), "GC");
    EXPECT_EQ(getSubset(std::string("ACGU"), Vec<unsigned int>()), "");
}

TEST(Convert2InternalCounting, LowersByOneAndMapsZeroToFixedLargeIndex) {
    // The vector is changed in place. 1 and 5 drop to 0 and 4, but an unsigned 0 cannot be lowered
    // without wrapping, so it becomes 9999.
    Vec<unsigned int> indices({1, 0, 5});
    convert2InternalCounting(indices);
    EXPECT_EQ(indices, Vec<unsigned int>({0, 9999, 4}));

    Vec<unsigned int> empty;
    convert2InternalCounting(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(ContainsDuplicates, TrueOnlyWhenSomeValueRepeats) {
    struct Case {
        Vec<unsigned int> values;
        bool expected;
    };
    // The rows cover neighbouring repeats, repeats with other values between them and one that
    // shows only at the last element; vectors of no or one element cannot repeat.
    const std::vector<Case> cases = {
        {{}, false},
        {{7}, false},
        {{3, 1, 3}, true},
        {{5, 5}, true},
        {{1, 2, 3}, false},
        {{4, 9, 2, 8, 2}, true},
        {{9999, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(containsDuplicates(c.values), c.expected) << "values " << c.values;
    }
}
