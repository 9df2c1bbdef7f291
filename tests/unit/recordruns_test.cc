// The record loop of --all with its child process: what each record writes
// passed on in order, a failing record (by the failure functions or by a
// signal) ending only itself, large outputs, and no stream state carried from
// one record to the next.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "consensus2/batch/recordruns.h"
#include "tools2/debug.h"

namespace {

struct Outcome {
    std::string out;
    std::string err;
    int exitCode;
};

// Runs convertEachRecord with standard output and error caught.
Outcome runRecords(std::size_t count, const RecordConversion& convert) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
    const int code = convertEachRecord(count, convert);
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    return {out.str(), err.str(), code};
}

TEST(RecordRuns, FailuresEndOnlyTheirRecord) {
    // Record 3 warns and succeeds, 5 fails after writing part of its output,
    // 6 fails with a message of two lines, 8 is killed right after record 7
    // ended (whose end may not have reached the parent yet), 9 writes a line
    // without an end and is killed, 10 is the last and fails.
    const Outcome o = runRecords(10, [](std::size_t k) {
        const std::size_t n = k + 1;
        if (n == 3) {
            std::cerr << "Warning: three" << std::endl;
        }
        std::cout << "out " << n << "\n";
        if (n == 5) {
            ERROR("Five failed.");
        }
        if (n == 6) {
            ERROR_IF(true, "Six failed,\ntwice.");
        }
        if (n == 8) {
            std::raise(SIGKILL);
        }
        if (n == 9) {
            std::cerr << "no line end";
            std::raise(SIGKILL);
        }
        if (n == 10) {
            ERROR("Ten failed.");
        }
    });
    EXPECT_EQ(o.out, "out 1\nout 2\nout 3\nout 4\nout 7\n");
    EXPECT_EQ(o.err,
              "Record 3: Warning: three\n"
              "Record 5: Five failed.\n"
              "Record 6: Six failed,\n"
              "Record 6: twice.\n"
              "Record 8: ended by signal 9 (Killed).\n"
              "Record 9: no line end\n"
              "Record 9: ended by signal 9 (Killed).\n"
              "Record 10: Ten failed.\n"
              "5 of 10 records failed.\n");
    EXPECT_EQ(o.exitCode, 1);
}

TEST(RecordRuns, OneRecordAndNoFailure) {
    const Outcome one = runRecords(1, [](std::size_t) { std::cout << "x"; });
    EXPECT_EQ(one.out, "x");
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(one.exitCode, 0);
    const Outcome failed = runRecords(1, [](std::size_t) { ERROR("No."); });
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
    const Outcome o = runRecords(4, [&](std::size_t k) {
        if (k == 0) {
            std::cout << big << "\n";
        } else if (k == 1) {
            for (int line = 0; line < 1000; ++line) {
                std::cout << middle.substr(0, 97) << "\n";
            }
        } else if (k == 2) {
            std::cout << big;
            ERROR("Too big.");
        } else {
            std::cout << middle;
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
    const Outcome o = runRecords(3, [](std::size_t k) {
        std::cout << 255 << " " << 1.5 << "\n";
        if (k == 0) {
            std::cout << std::hex << std::fixed;
            std::cout.setstate(std::ios::failbit);
        }
    });
    EXPECT_EQ(o.out, "255 1.5\n255 1.5\n255 1.5\n");
    EXPECT_EQ(o.exitCode, 0);
}

}  // namespace
