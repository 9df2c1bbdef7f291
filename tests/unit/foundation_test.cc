// Unit tests of the foundation: checked vector, failure functions and
// index-list operations.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "consensus2/ribomorphRun.h"
#include "failures.h"
#include "numerics/vectornumerics.h"
#include "support/process.h"
#include "tools2/InputFile.h"
#include "tools2/StringTools.h"
#include "tools2/Vec.h"
#include "tools2/debug.h"

using testhelp::assertionReport;
using testhelp::exactLines;

namespace {

// Its ASSERT fires at the line recorded in kFailingCheckLine.
const int kFailingCheckLine = __LINE__ + 2;
void failingCheck(int x) {
    ASSERT(x > 0);
}

// What operator<< writes for the vector, as a string that can be compared exactly.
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
    // The elements are set to zero, not left undefined. Valid indices run from 0 to 2, so 3 is the
    // first one refused.
    EXPECT_EQ(v[2], 0.0);
    EXPECT_FAILS(v[3], "^Range error.\n$");
}

TEST(Vec, ConstructorsFillAsTheStandardArray) {
    Vec<std::string> words(2);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], "");
    EXPECT_EQ(words[1], "");

    // Round brackets with two numbers mean a count and a value, while the braces in the line below
    // list the elements themselves.
    Vec<int> sevens(3, 7);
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
    EXPECT_FAILS(empty[0], rangeError);

    // Reading through a constant vector is a separate path and has to be checked as well.
    const Vec<int> constant(2, 5);
    EXPECT_EQ(constant[1], 5);
    EXPECT_FAILS(constant[2], rangeError);

    Vec<int> grown;
    grown.push_back(1);
    EXPECT_EQ(grown[0], 1);
    EXPECT_FAILS(grown[1], rangeError);
    // Element 0 was readable just before, so the check must follow the present size and not the
    // storage that was once filled.
    grown.clear();
    EXPECT_FAILS(grown[0], rangeError);

    // Each row is a checked vector of its own, so an index too large is caught in the column as
    // well as in the row.
    Vec<Vec<double>> matrix(2, Vec<double>(2, 1.0));
    EXPECT_EQ(matrix[1][1], 1.0);
    EXPECT_FAILS(matrix[1][2], rangeError);
    // The row index is opaque to the optimiser, which otherwise warns about
    // the path behind the range check.
    volatile std::size_t missingRow = 2;
    EXPECT_FAILS(matrix[missingRow][0], rangeError);
}

TEST(VecStream, WritesCountThreeSpacesAndEachElementWithASpace) {
    // The first 3 is the count and the second is an element. The space after each element stays
    // even before the line break, and an empty vector still writes its count and the three spaces.
    EXPECT_EQ(streamed(Vec<unsigned int>({3, 0, 7})), "3   3 0 7 \n");
    EXPECT_EQ(streamed(Vec<unsigned int>()), "0   \n");
    EXPECT_EQ(streamed(Vec<double>({0.5, 2.0})), "2   0.5 2 \n");
    EXPECT_EQ(streamed(Vec<std::string>({"ab", "c"})), "2   ab c \n");
}

// The stream is already broken before anything is written. Either of the two state bits must end
// in the same report, raised from within operator<<.
TEST(VecStream, FailedStreamEndsWithAssertionReport) {
    Vec<unsigned int> v({1, 2});
    EXPECT_FAILS(
        {
            std::ostringstream os;
            os.setstate(std::ios::failbit);
            os << v;
        },
        assertionReport("operator<<"));
    EXPECT_FAILS(
        {
            std::ostringstream os;
            os.setstate(std::ios::badbit);
            os << v;
        },
        assertionReport("operator<<"));
}

// ---------------------------------------------------------------- failures

TEST(Failure, ErrorRaisesTheMessageAsItsText) {
    EXPECT_FAILS(ERROR("Internal error in line 17!"), exactLines("Internal error in line 17!"));
    EXPECT_FAILS(ERROR(""), "^\n$");
    // The helper returns the error that was raised, or nothing if the call came back normally, so
    // its presence has to be checked before it is read.
    const std::optional<ribomorph::Error> error = testhelp::errorOf([] { ERROR("bad input"); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), ribomorph::ErrorKind::failure);
    EXPECT_STREQ(error->what(), "bad input");
    EXPECT_EQ(error->file(), "");
    EXPECT_EQ(error->line(), 0u);
}

TEST(Failure, ErrorIfFiresOnlyWhenConditionHolds) {
    EXPECT_FAILS(ERROR_IF(true, "bad input"), exactLines("bad input"));
    // A false condition returns.
    EXPECT_FALSE(testhelp::errorOf([] { ERROR_IF(false, "bad input"); }).has_value());
}

// Each kind of failure carries its kind and exactly the lines the tool
// writes; a failure found on a line of the input, or in a file, says where.
TEST(Failure, EachKindCarriesItsLines) {
    using ribomorph::ErrorKind;
    struct Case {
        std::function<void()> call;
        ErrorKind kind;
        std::string text;
    };
    // The leading colons call the tool's own number functions, which raise its error with the kind
    // for numbers; those of the standard library would throw other exceptions. The last case
    // passes its own file, line and function, so its dump and report are known in full.
    const std::vector<Case> cases = {
        {[] { ::stoi("x"); }, ErrorKind::number, "\"x\" is no integer!!\nInteger expected"},
        {[] { ::stoui("-1"); }, ErrorKind::number, "\"-1\" is no unsigned integer!!\nWrong format"},
        {[] { failWith(ErrorKind::internal, "Internal error in line 108!"); }, ErrorKind::internal,
         "Internal error in line 108!"},
        {[] { openFailure("Error opening input file!", ""); }, ErrorKind::openFailure,
         "Error opening input file!\nno file was named"},
        {[] { Vec<int>()[0]; }, ErrorKind::failure, "Range error."},
        {[] { failingCheck(0); }, ErrorKind::assertion,
         "File: foundation_test.cc Line: " + std::to_string(kFailingCheckLine) +
             " Function: failingCheck\nAn assertion was not fullfilled. Aborting."},
        {[] { assertionFailed("a.cc", 3, "f", "Dump: 1\n"); }, ErrorKind::assertion,
         "Dump: 1\nFile: a.cc Line: 3 Function: f\nAn assertion was not fullfilled. Aborting."},
    };
    for (const Case& c : cases) {
        const std::optional<ribomorph::Error> error = testhelp::errorOf(c.call);
        ASSERT_TRUE(error.has_value()) << c.text;
        EXPECT_EQ(error->kind(), c.kind) << c.text;
        std::string text = error->text();
        // The report names the file as the compiler gives it.
        const std::size_t folder = text.find("File: /");
        if (folder != std::string::npos) {
            // The folder is cut out so that the text does not depend on where the sources lie. For
            // "File: /a/b/x.cc Line: 3" the path starts at 6 and its last slash is at 10, so 10 -
            // 0 - 5 = 5 characters go and "File: x.cc Line: 3" remains.
            text.erase(folder + 6, text.rfind('/', text.find(" Line: ")) - folder - 5);
        }
        EXPECT_EQ(text, c.text);
    }
    const std::optional<ribomorph::Error> onLine = testhelp::errorOf([] { failOnLine(12, "bad line"); });
    ASSERT_TRUE(onLine.has_value());
    // The line number travels beside the message and is not part of its text.
    EXPECT_EQ(onLine->line(), 12u);
    EXPECT_EQ(onLine->text(), "bad line");
    const std::optional<ribomorph::Error> inFile =
        testhelp::errorOf([] { openFailure("Error opening matrix file!", "/no/such/file"); });
    ASSERT_TRUE(inFile.has_value());
    EXPECT_EQ(inFile->file(), "/no/such/file");
    // With a path given, the second line names the file and the reason, in place of the sentence
    // for an open without a name.
    EXPECT_EQ(inFile->text(), "Error opening matrix file!\n\"/no/such/file\": no such file");
}

// What escapes a conversion as another exception is reported as the tool
// reports it.
TEST(Failure, OtherExceptionsBecomeTheToolsErrors) {
    using ribomorph::ErrorKind;
    const auto errorFor = [](const std::function<void()>& raise) {
        try {
            raise();
        } catch (...) {
            // The conversion takes the exception being handled at that moment, so it has to be
            // called inside the handler.
            return errorOfCurrentException();
        }
        // Reached only when the call raised nothing. This text and kind match none of the
        // expectations below, so the omission shows up as a failure.
        return ribomorph::Error(ErrorKind::failure, "nothing raised");
    };
    const double mib = 1024.0 * 1024.0;
    // The three sizes are bytes: what is needed, what is allowed and the upper limit. The message
    // gives them in MiB, in the same order.
    const ribomorph::Error bound = errorFor([&] { throw MemoryBoundExceeded(3072.0 * mib, 512.0 * mib, 1024.0 * mib); });
    EXPECT_EQ(bound.kind(), ErrorKind::allocation);
    EXPECT_EQ(bound.text(), "Not enough memory to convert this input.\nIt needs 3072 MiB, more than the 512 MiB a "
                            "conversion may use (a tenth of the free memory, at most 1024 MiB).");
    EXPECT_EQ(errorFor([] { throw std::bad_alloc(); }).text(), "Not enough memory to convert this input.");
    // The standard containers throw this when asked for more elements than they can ever hold, so
    // it is counted as a lack of memory.
    EXPECT_EQ(errorFor([] { throw std::length_error("x"); }).kind(), ErrorKind::allocation);
    EXPECT_EQ(errorFor([] { throw std::runtime_error("odd"); }).text(), "Unexpected failure: odd");
    EXPECT_EQ(errorFor([] { throw 7; }).text(), "Unexpected failure.");
    // An error of the tool's own passes through unchanged, without the words put before foreign
    // exceptions.
    EXPECT_EQ(errorFor([] { ERROR("as it is"); }).text(), "as it is");
}

// The program writes what a run wrote to standard output before it failed,
// then the error's lines on standard error: with both streams in one file,
// the rows written come before the message.
TEST(Failure, ProgramWritesPendingOutputBeforeTheMessage) {
    TempFolder folder("ribomorph-failure");
    {
        // The streams are temporaries, closed at the end of each statement, so both files are
        // complete before the program reads them. Sequence b has 11 letters where the consensus
        // has 12.
        std::ofstream(folder.path() / "cons.bracket") << ">cons\n..((....))..\n";
        std::ofstream(folder.path() / "a.fa") << ">a\nGGGCAAAAGCCC\n>b\nGGGCAAAAGCC\n>c\nGGGCAAAAGCCC\n";
    }
    const std::string both = (folder.path() / "both").string();
    const std::string input = (folder.path() / "cons.bracket").string();
    const std::string alignment = (folder.path() / "a.fa").string();
    const auto run = [&] {
        const int fd = open(both.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Both descriptors come from a single open and share one position in the file, so the
        // later write lands behind the earlier one. With two separate opens each stream would
        // start at 0 and overwrite the other.
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        std::vector<std::string> words = {"ribomorph", "--if", "2", "-i", input, "-a", alignment, "--of", "9"};
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        // Leaving through exit gives the return value of the program to the test as the status and
        // flushes what is still buffered.
        std::exit(ribomorphMain(static_cast<int>(argv.size()), argv.data()));
    };
    // The run happens in a child process, so the streams of the test itself stay as they are. The
    // message goes to the file with the rest and is compared there.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "");
    std::ifstream in(both);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string table = "12\n";
    const std::string letters = "GGGCAAAAGCCC";
    // The consensus pairs only 3-10 and 4-9. The table expected for the first sequence also has
    // 1-12 and 2-11, where a G faces a C on either side of the stem.
    const int partner[] = {12, 11, 10, 9, 0, 0, 0, 0, 4, 3, 2, 1};
    for (int k = 1; k <= 12; ++k) {
        char line[64];
        // The columns are index, base, previous, next, partner and index again. The next position
        // of the last row is 13, one past the end.
        std::snprintf(line, sizeof line, "%5d %c %5d %5d %5d %5d\n", k, letters[k - 1], k - 1, k + 1, partner[k - 1], k);
        table += line;
    }
    // The first sequence is written in full, the second stops the run at 11 letters against 12,
    // and nothing is written for the third.
    EXPECT_EQ(written, table + "Sequence 2 of the alignment has 11 characters instead of the alignment length 12!\n");
}

TEST(Failure, AssertReportsFileLineAndFunction) {
    failingCheck(1);  // a holding condition returns
    // The folder in front of the file name is optional, as it depends on how the file was
    // compiled. The line number is right only while the ASSERT in failingCheck stands exactly two
    // lines below the constant, so no line may be added between them.
    const std::string report = "^File: ([^\n]*/)?foundation_test\\.cc Line: " +
                               std::to_string(kFailingCheckLine) +
                               " Function: failingCheck\n"
                               "An assertion was not fullfilled\\. Aborting\\.\n$";
    EXPECT_FAILS(failingCheck(0), report);
}

// ---------------------------------------------------------------- index lists

TEST(GetSubset, SelectsInIndexOrder) {
    const Vec<double> v({10.0, 20.0, 30.0});
    struct Case {
        Vec<unsigned int> indices;
        Vec<double> expected;
    };
    // The result follows the order of the index list, not that of the vector: 2, 0 gives 30, 10.
    // In braces, a lone 1 is an index list with one element, not a count, and selects 20.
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
    // An empty index list is no failure and gives a result without rows.
    EXPECT_TRUE(getSubset(m, Vec<unsigned int>()).empty());
}

TEST(GetSubset, RepeatedOrOutOfRangeIndexFailsTheAssertion) {
    const Vec<double> five(5, 1.0);
    const std::string report = assertionReport("getSubset");
    // Both indices are in range; the repetition alone is rejected.
    EXPECT_FAILS(getSubset(five, Vec<unsigned int>({1, 1})), report);
    EXPECT_FAILS(getSubset(five, Vec<unsigned int>({3, 0, 3})), report);
    // The vector has five elements, so 5 is the first index outside. The valid 0 beside it does
    // not save the call.
    EXPECT_FAILS(getSubset(five, Vec<unsigned int>({0, 5})), report);
    EXPECT_FAILS(getSubset(Vec<double>(), Vec<unsigned int>({0})), report);

    const Vec<Vec<double>> m(2, Vec<double>(2));
    EXPECT_FAILS(getSubset(m, Vec<unsigned int>({0, 0})), report);
    EXPECT_FAILS(getSubset(m, Vec<unsigned int>({2})), report);
}

TEST(GetSubset, StringFormAllowsRepeats) {
    // Letters 0 to 3 are A, C, G and U, so 3, 3, 0 gives UUA. The vector forms above reject the
    // same repetition.
    EXPECT_EQ(getSubset(std::string("ACGU"), Vec<unsigned int>({3, 3, 0})), "UUA");
    EXPECT_EQ(getSubset(std::string("ACGU"), Vec<unsigned int>({2, 1})), "GC");
    EXPECT_EQ(getSubset(std::string("ACGU"), Vec<unsigned int>()), "");
}

TEST(Convert2InternalCounting, LowersByOneAndMapsZeroToFixedLargeIndex) {
    // The list is changed in place from counting at 1 to counting at 0: 1 becomes 0 and 5 becomes
    // 4. A 0 has no position to go to and becomes 9999, where a plain subtraction would wrap round
    // to the largest unsigned value.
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
    // The repeated values stand next to each other in one case and apart in others, so comparing
    // neighbours alone would not be enough. Lists of no or one element cannot repeat anything.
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
