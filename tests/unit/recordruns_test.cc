// The record loop of --all: what each record writes passed on in order, a
// failing record (by the failure functions or by any other exception)
// ending only itself, large outputs, and no stream state carried from one
// record to the next.
#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "consensus2/batch/recordruns.h"
#include "tools2/debug.h"

namespace {

struct Outcome {
    std::string out;
    std::string err;
    int exitCode;
};

// Runs convertEachRecord into two text streams.
Outcome runRecords(std::size_t count, const RecordConversion& convert) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = convertEachRecord(count, convert, out, err);
    return {out.str(), err.str(), code};
}

TEST(RecordRuns, FailuresEndOnlyTheirRecord) {
    // Record 3 warns and succeeds, 5 fails after writing part of its output,
    // 6 fails with a message of two lines, 7 raises an exception that is no
    // error value and 8 an allocation failure (each the program's message
    // for it), 9 writes a line without an end and succeeds, 10 is the last
    // and fails.
    const Outcome o = runRecords(10, [](std::size_t k, std::ostream& out, std::ostream& err) {
        const std::size_t n = k + 1;
        if (n == 3) {
            err << "Warning: three" << std::endl;
        }
        out << "out " << n << "\n";
        if (n == 5) {
            ERROR("Five failed.");
        }
        if (n == 6) {
            ERROR_IF(true, "Six failed,\ntwice.");
        }
        if (n == 7) {
            throw std::runtime_error("seven");
        }
        if (n == 8) {
            throw std::bad_alloc();
        }
        if (n == 9) {
            err << "no line end";
        }
        if (n == 10) {
            ERROR("Ten failed.");
        }
    });
    EXPECT_EQ(o.out, "out 1\nout 2\nout 3\nout 4\nout 9\n");
    EXPECT_EQ(o.err,
              "Record 3: Warning: three\n"
              "Record 5: Five failed.\n"
              "Record 6: Six failed,\n"
              "Record 6: twice.\n"
              "Record 7: Unexpected failure: seven\n"
              "Record 8: Not enough memory to convert this input.\n"
              "Record 9: no line end\n"
              "Record 10: Ten failed.\n"
              "5 of 10 records failed.\n");
    EXPECT_EQ(o.exitCode, 1);
}

TEST(RecordRuns, OneRecordAndNoFailure) {
    const Outcome one = runRecords(1, [](std::size_t, std::ostream& out, std::ostream&) { out << "x"; });
    EXPECT_EQ(one.out, "x");
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(one.exitCode, 0);
    const Outcome failed = runRecords(1, [](std::size_t, std::ostream&, std::ostream&) { ERROR("No."); });
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "Record 1: No.\n1 of 1 record failed.\n");
    EXPECT_EQ(failed.exitCode, 1);
}

// Outputs past the frame buffer and past the part held in memory (4 MiB)
// arrive whole and in order; the output of a large record that fails is left
// out.
TEST(RecordRuns, LargeOutputsWholeAndInOrder) {
    const std::string big(5u << 20, 'b');
    const std::string middle(100000, 'm');
    const Outcome o = runRecords(4, [&](std::size_t k, std::ostream& out, std::ostream&) {
        if (k == 0) {
            out << big << "\n";
        } else if (k == 1) {
            for (int line = 0; line < 1000; ++line) {
                out << middle.substr(0, 97) << "\n";
            }
        } else if (k == 2) {
            out << big;
            ERROR("Too big.");
        } else {
            out << middle;
        }
    });
    std::string expected = big + "\n";
    for (int line = 0; line < 1000; ++line) {
        expected += middle.substr(0, 97) + "\n";
    }
    expected += middle;
    EXPECT_EQ(o.out.size(), expected.size());
    EXPECT_TRUE(o.out == expected);
    EXPECT_EQ(o.err, "Record 3: Too big.\n1 of 4 records failed.\n");
}

// A record that changes how numbers are written does not change it for the
// next one, in the same process.
TEST(RecordRuns, NoStreamStateCarriedOver) {
    const Outcome o = runRecords(3, [](std::size_t k, std::ostream& out, std::ostream&) {
        out << 255 << " " << 1.5 << "\n";
        if (k == 0) {
            out << std::hex << std::fixed;
            out.setstate(std::ios::failbit);
        }
    });
    EXPECT_EQ(o.out, "255 1.5\n255 1.5\n255 1.5\n");
    EXPECT_EQ(o.exitCode, 0);
}

}  // namespace
