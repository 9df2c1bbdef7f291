// The layouts of folding-program output that hold several structures over
// one sequence, or none: which layout a text has, with the near misses that
// stay records of one structure, and the walk over their records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "consensus2/foldinglayouts.h"

namespace {

// Tells which layout a folding program's output has and then takes it apart into records of one
// sequence and one structure. The layout from foldingLayoutOf steers forEachLayoutRecord, which
// hands each record to a callback and returns a fault when a block does not hold together. The
// tests compare the records in their composed form, so names, ranges, sequence and structure are
// checked at once.
TEST(FoldingLayouts, TellsTheLayoutFromTheFirstRecord) {
    struct Row {
        const char* label;
        std::string text;
        FoldingLayout layout;
    };
    // Small differences decide between neighbouring rows. A first bare structure of 8 characters
    // under 9 letters is plain, while two of 9 characters each are a suboptimal set. An energy in
    // square brackets right after the sequence means a suboptimal set, but after an MFE line in
    // round brackets the text stays plain.
    const std::vector<Row> rows = {
        {"RNAfold", ">s\nGGGAAACCC\n(((...))) (-1.20)\n", FoldingLayout::plain},
        {"RNAfold -p: the MFE first, then the ensemble", ">s\nGGGAAACCC\n(((...))) (-1.20)\n(((...))) [-1.30]\n",
         FoldingLayout::plain},
        {"a sequence and one bare structure", "GGGAAACCC\n(((...)))\n", FoldingLayout::plain},
        {"a structure wrapped over two lines", ">s\nGGGAAACCC\n(((..\n.)))\n", FoldingLayout::plain},
        {"two bare structures, the first shorter than the sequence", ">s\nGGGAAACCC\n(((...))\n.........\n",
         FoldingLayout::plain},
        {"RNAsubopt -e: the sequence line ends in numbers", ">s [100]\nGGGAAACCC -1.20 1.00\n(((...))) -1.20\n",
         FoldingLayout::suboptimal},
        {"RNAsubopt -z", ">s\nGGGAAACCC\n(((...))) [-1.20]\n", FoldingLayout::suboptimal},
        {"RNAsubopt -p: two bare structures as long as the sequence", ">s\nGGGAAACCC\n(((...)))\n.........\n",
         FoldingLayout::suboptimal},
        {"LinearFold --zuker", ">s\nGGGAAACCC\n(((...))) (-1.20)\nZuker suboptimal structures...\n(((...))) (-1.20)\n",
         FoldingLayout::suboptimal},
        {"RNALfold", ">s\n.((...)). ( -1.70)    2\nAGGGAAACCCA\n (-1.70)\n", FoldingLayout::local},
        {"RNALfold without a name line", "((...)) (-1.70)    1\nGGAAACC\n (-1.70)\n", FoldingLayout::local},
        {"RNAduplex", ">a\n>b\n.((&)).   2,4   :   5,7   (-2.30)\n", FoldingLayout::duplex},
        {"RNAduplex without names", ".((&)).   2,4   :   5,7   (-2.30)\n", FoldingLayout::duplex},
        {"two name lines and a sequence: FASTA", ">a\n>b\nGGGAAACCC\n", FoldingLayout::plain},
        {"a duplex without its ranges", ">a\n((&))\n", FoldingLayout::plain},
        {"EternaFold: its note skipped", "Predicting using MEA estimator.\n>s\nGGG\n>structure\n...\n",
         FoldingLayout::plain},
        {"empty", "", FoldingLayout::plain},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(static_cast<int>(foldingLayoutOf(row.text)), static_cast<int>(row.layout)) << row.label;
    }
}

// What one walk yields: the records handed out before it ended, and the fault, whose text is empty
// when every block held together.
struct Walked {
    std::vector<std::string> records;  // composed
    LayoutFault fault;
};

Walked walk(const std::string& text) {
    Walked w;
    // The callback holds w by reference and stores composed strings, so the records taken before a
    // fault stay in w beside it.
    w.fault = forEachLayoutRecord(text, foldingLayoutOf(text),
                                  [&](const LayoutRecord& r) { w.records.push_back(composedRecord(r)); });
    return w;
}

TEST(FoldingLayouts, RecordsOfEachLayout) {
    // Each structure becomes a full record with the sequence repeated. The count in the name line
    // and the energies are left out, and the blank line does not end the set.
    const Walked subopt = walk(">s [100]\nGGGAAACCC -1.20 1.00\n(((...))) -1.20\n\n((.....)) -0.30\n");
    EXPECT_EQ(subopt.records,
              (std::vector<std::string>{">s\nGGGAAACCC\n(((...)))\n", ">s\nGGGAAACCC\n((.....))\n"}));
    EXPECT_EQ(subopt.fault.fault, "");
    // A window at the sequence's end; z-scores after the start.
    const Walked local = walk(">s\n((...)) ( -1.70)    5 z= -2.10\nAAAAGGAAACC\n (-1.70)\n");
    EXPECT_EQ(local.records, (std::vector<std::string>{">s/5-11\nGGAAACC\n((...))\n"}));
    // Without name lines the record is named by its two ranges alone; each strand has 3
    // characters, as 2-4 and 5-7 require.
    const Walked duplex = walk(".((&)).   2,4   :   5,7   (-2.30)\n");
    EXPECT_EQ(duplex.records, (std::vector<std::string>{">2-4&5-7\n.((&)).\n"}));
}

// A block that does not hold together stops the walk where it begins; the
// records before it are taken.
TEST(FoldingLayouts, FaultsNameTheLineAndWhereTheBlockBegins) {
    struct Row {
        std::string text;
        std::size_t records;
        std::string fault;
        std::size_t start;
    };
    const std::string good = ">a\n(((...))) ( -1.20)    1\nGGGAAACCC\n (-1.20)\n";
    const std::vector<Row> rows = {
        {good + ">b\n(((...))) ( -1.20)    2\nGGGAAACCC\n (-1.20)\n", 1,
         "RNALfold output: the local structure of line 6 (\"(((...))) ( -1.20)    2\") reaches past the 9 positions "
         "of its sequence.",
         good.size()},
        {good + ">b\n(((...))) ( -1.20)    1\n", 1,
         "RNALfold output: the end of the input where the sequence after the local structures of \"b\" was "
         "expected.",
         good.size()},
        {">s\nGGGAAACCC -1.20 1.00\n(((...))) -1.20\nthe end\n", 0,
         "RNAsubopt output: line 4 (\"the end\") is no structure of the set.", 0},
        {">a\n>b\n((&))   1,2   :   1,3   (-1.0)\n", 0,
         "RNAduplex output: the strands of line 3 (\"((&))   1,2   :   1,3   (-1.0)\") do not span the ranges 1-2 and "
         "1-3.",
         0},
    };
    for (const Row& row : rows) {
        const Walked w = walk(row.text);
        EXPECT_EQ(w.records.size(), row.records) << row.text;
        EXPECT_EQ(w.fault.fault, row.fault) << row.text;
        // The start is an offset into the text, not a line number, and points to the beginning of
        // the failed block rather than to the line at fault.
        EXPECT_EQ(w.fault.start, row.start) << row.text;
    }
}

}  // namespace
