// Record splitting for --all: each format's records, with what lies between
// them, and inputs that the readers will refuse.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "consensus2/formattable.h"
#include "consensus2/records.h"

namespace {

// The records as --all takes them: through the splitter of the format
// table's row; an id of a format without records gives the whole text.
std::vector<RecordText> splitRecords(int id, const std::string& text) {
    // An id without a row and a row without a splitter are both caught before the call. They give
    // one record over the whole text with an empty name, as the id 1 row of the table below
    // expects.
    const InputFormat* format = findInputFormat(id);
    if (format == nullptr || format->splitRecords == nullptr) {
        return {RecordText{text, ""}};
    }
    return format->splitRecords(text);
}

// The label goes into the failure messages, since the rows share one loop and a line number would
// not tell them apart.
struct SplitRow {
    const char* label;
    int id;
    std::string text;
    std::vector<RecordText> records;
};

TEST(Records, SplitsEachFormatIntoItsRecords) {
    // A local structure of 9 characters with start 3 covers 3 to 3 + 9 - 1 = 11, so its record is
    // named s/3-11 and takes the 9 letters GGAAACCCC. With start 9 and 7 characters it would end
    // at 15 in a sequence of 9, and the block comes back uncut and unnamed. A suboptimal set
    // repeats the sequence for each structure and drops the energies; equal structures stay
    // separate, so the LinearFold row has three records.
    const std::vector<SplitRow> rows = {
        {"bracket, named", 2, ">a x\n((..))\n>b\n(..)\n", {{">a x\n((..))\n", "a"}, {">b\n(..)\n", "b"}}},
        {"bracket, unnamed first", 2, "((..))\n>b\n(..)\n", {{"((..))\n", ""}, {">b\n(..)\n", "b"}}},
        {"bracket, blank lines", 2, "\n>a\n((..))\n\n>b\n(..)", {{"\n>a\n((..))\n\n", "a"}, {">b\n(..)", "b"}}},
        {"bracket, one", 2, ">a\n((..))\n", {{">a\n((..))\n", "a"}}},
        {"bracket, empty", 2, "", {}},
        {"ct, two tables", 4, "2 one\n1 G 0 2 2 1\n2 C 1 3 1 2\n1 two\n1 A 0 2 0 1\n",
         {{"2 one\n1 G 0 2 2 1\n2 C 1 3 1 2\n", "one"}, {"1 two\n1 A 0 2 0 1\n", "two"}}},
        {"ct, energy header and blank line", 4, "1 ENERGY = -1.5 x\n1 A 0 2 0 1\n\n1\n1 A 0 2 0 1\n",
         {{"1 ENERGY = -1.5 x\n1 A 0 2 0 1\n", "x"}, {"\n1\n1 A 0 2 0 1\n", ""}}},
        {"ct, short table", 4, "3 a\n1 A 0 2 0 1\n", {{"3 a\n1 A 0 2 0 1\n", "a"}}},
        {"ct, not a header", 4, "1 a\n1 A 0 2 0 1\nxyz\n1 b\n", {{"1 a\n1 A 0 2 0 1\n", "a"}, {"xyz\n1 b\n", ""}}},
        {"folding, named", 8, ">s1\nGGGAAACCC\n(((...))) (-1.0)\n>s2\nACGU\n....\n",
         {{">s1\nGGGAAACCC\n(((...))) (-1.0)\n", "s1"}, {">s2\nACGU\n....\n", "s2"}}},
        {"folding, unnamed then named", 8, "GGGAAACCC\n(((...)))\n>b c\nACGU\n....\n",
         {{"GGGAAACCC\n(((...)))\n", ""}, {">b c\nACGU\n....\n", "b"}}},
        {"folding, unnamed", 8, "GGGAAACCC\n(((...)))\nACGU\n....\n",
         {{"GGGAAACCC\n(((...)))\n", ""}, {"ACGU\n....\n", ""}}},
        {"folding, extra structures stay", 8, ">s\nGGGAAACCC\n(((...))) (-1)\n(((...))) [-1]\n{((...))} {-1 d=0}\n>t\nAC\n..\n",
         {{">s\nGGGAAACCC\n(((...))) (-1)\n(((...))) [-1]\n{((...))} {-1 d=0}\n", "s"}, {">t\nAC\n..\n", "t"}}},
        {"folding, wrapped with comments", 8, "# x\n\nGGGAAA\nCCC\n(((...\n)))\n\n# y\n\nACGU\n....\n\n",
         {{"# x\n\nGGGAAA\nCCC\n(((...\n)))\n", ""}, {"\n# y\n\nACGU\n....\n\n", ""}}},
        {"folding, RNAfold -p", 8,
         "GGGAAACCC\n(((...))) ( -1.20)\n(((...))) [ -1.30]\n frequency of mfe structure 0.5\nACGU\n....\n",
         {{"GGGAAACCC\n(((...))) ( -1.20)\n(((...))) [ -1.30]\n frequency of mfe structure 0.5\n", ""},
          {"ACGU\n....\n", ""}}},
        {"folding, no structure", 8, ">s\nGGG\n", {{">s\nGGG\n", "s"}}},
        {"folding, RNAfold -p records with an ensemble line beginning with |", 8,
         ">s\nGGGAAACCC\n(((...))) (-1)\n|((...))} [-1]\n frequency 0.5\n>t\nAC\n..\n",
         {{">s\nGGGAAACCC\n(((...))) (-1)\n|((...))} [-1]\n frequency 0.5\n", "s"}, {">t\nAC\n..\n", "t"}}},
        {"folding, bpRNA .st records named by #Name:", 8,
         "#Name: a\n#Length: 4\nGGCC\n(())\nSSSS\nNNNN\nS1 1..2 \"GG\" 3..4 \"CC\"\nsegment1 2bp 1..2 GG 3..4 CC\n"
         "#Name: b c\n#PageNumber: 1\nAC\n..\nEE\nNN\nE1 1..2 \"AC\" \n",
         {{"#Name: a\n#Length: 4\nGGCC\n(())\nSSSS\nNNNN\nS1 1..2 \"GG\" 3..4 \"CC\"\nsegment1 2bp 1..2 GG 3..4 CC\n", "a"},
          {"#Name: b c\n#PageNumber: 1\nAC\n..\nEE\nNN\nE1 1..2 \"AC\" \n", "b"}}},
        {"folding, RNAsubopt -e: a record per structure, the sequence without its energies", 8,
         ">s [100]\nGGGAAACCC -1.20 1.00\n(((...))) -1.20\n((.....)) -0.30\n>t [100]\nACGU -0.00 1.00\n.... 0.00\n",
         {{">s\nGGGAAACCC\n(((...)))\n", "s"}, {">s\nGGGAAACCC\n((.....))\n", "s"}, {">t\nACGU\n....\n", "t"}}},
        {"folding, RNAsubopt -p without a name line: sets start at each sequence line", 8,
         "GGGAAACCC\n(((...)))\n((.....))\nACGU\n....\n....\n",
         {{"GGGAAACCC\n(((...)))\n", ""}, {"GGGAAACCC\n((.....))\n", ""}, {"ACGU\n....\n", ""}, {"ACGU\n....\n", ""}}},
        {"folding, RNAsubopt -z", 8, ">s\nGGGAAACCC\n(((...))) [-1.20]\n((.....)) [-0.30]\n",
         {{">s\nGGGAAACCC\n(((...)))\n", "s"}, {">s\nGGGAAACCC\n((.....))\n", "s"}}},
        {"folding, LinearFold --zuker: the MFE, then each suboptimal structure", 8,
         ">s\nGGGAAACCC\n(((...))) (-1.20)\nZuker suboptimal structures...\n(((...))) (-1.20)\n((.....)) (-0.30)\n",
         {{">s\nGGGAAACCC\n(((...)))\n", "s"}, {">s\nGGGAAACCC\n(((...)))\n", "s"},
          {">s\nGGGAAACCC\n((.....))\n", "s"}}},
        {"folding, RNALfold: a record per local structure over its window", 8,
         ">s\n.((...)). ( -1.70)    3\n((((...)))) (-3.10)    1\nGGGGAAACCCCAA\n (-3.10)\n",
         {{">s/3-11\nGGAAACCCC\n.((...)).\n", "s/3-11"}, {">s/1-11\nGGGGAAACCCC\n((((...))))\n", "s/1-11"}}},
        {"folding, RNAduplex: the two ranges that pair", 8,
         ">a\n>b\n.((&)).   2,4   :   5,7   (-2.30)\n",
         {{">a\n>b\n.((&)).   2,4   :   5,7   (-2.30)\n", "a/2-4&b/5-7"}}},
        {"folding, RNALfold past the sequence: the rest for the reader", 8,
         ">s\n((...)) ( -1.70)    9\nGGGAAACCC\n (-1.70)\n",
         {{">s\n((...)) ( -1.70)    9\nGGGAAACCC\n (-1.70)\n", ""}}},
        {"folding, EternaFold: the note and >structure are no records", 8,
         "Predicting using MEA estimator.\n>s\nGGGAAACCC\n>structure\n(((...)))\nPredicting using MEA estimator.\n>t\nAC\n>structure\n..\n",
         {{"Predicting using MEA estimator.\n>s\nGGGAAACCC\n>structure\n(((...)))\n", "s"},
          {"Predicting using MEA estimator.\n>t\nAC\n>structure\n..\n", "t"}}},
        {"bpseq, two tables named by their comment lines", 9, "# a\n1 G 2\n2 C 1\n# b (max pF=0.5)\n1 A 0\n",
         {{"# a\n1 G 2\n2 C 1\n", "a"}, {"# b (max pF=0.5)\n1 A 0\n", "b"}}},
        {"bpseq, several comment lines name nothing", 9, "# File x.ct\n# a database\n1 G 0\n\n# c\n# d\n1 A 0\n",
         {{"# File x.ct\n# a database\n1 G 0\n\n", ""}, {"# c\n# d\n1 A 0\n", ""}}},
        {"bpseq, tables under a name line and the sequence", 9, ">a x\nGC\n1 G 2\n2 C 1\n\n>b\nA\n1 A 0\n\n",
         {{">a x\nGC\n1 G 2\n2 C 1\n\n", "a"}, {">b\nA\n1 A 0\n\n", "b"}}},
        {"bpseq, one", 9, "1 G 0\n2 C 0\n", {{"1 G 0\n2 C 0\n", ""}}},
        {"bpseq, comments only", 9, "# a\n", {}},
        {"other id: whole text", 1, " 1 )\t1\t9\t3\t0\n", {{" 1 )\t1\t9\t3\t0\n", ""}}},
    };
    for (const SplitRow& row : rows) {
        const std::vector<RecordText> records = splitRecords(row.id, row.text);
        // A wrong count must end the test here, because the loop below indexes both lists with the
        // same k.
        ASSERT_EQ(records.size(), row.records.size()) << row.label;
        for (std::size_t k = 0; k < records.size(); ++k) {
            EXPECT_EQ(records[k].text, row.records[k].text) << row.label << ", record " << k + 1;
            EXPECT_EQ(records[k].name, row.records[k].name) << row.label << ", record " << k + 1;
        }
    }
}

// Every byte of the input is in exactly one record, in order (where the
// records are pieces of the input: not the composed structures of a
// suboptimal set, a local fold or a duplex).
TEST(Records, RecordsJoinToTheInput) {
    // In the id 8 input the second structure has no energy but follows one with (-1.2). Both must
    // stay in one record: a composed set would repeat the sequence, and the joined text would no
    // longer match.
    const std::vector<std::pair<int, std::string>> inputs = {
        {2, "\n>a\n((..))\n\n>b\n(..)\n"},
        {4, "\n2 one\n1 G 0 2 2 1\n2 C 1 3 1 2\n\n1 two\n1 A 0 2 0 1\n\n"},
        {8, "# c\n>s\nGGGAAACCC\n(((...))) (-1.2)\n.........\n\n>t\nACGU\n....\n\n"},
        {9, "# a\n1 G 2\n2 C 1\n\n# b\n1 A 0\n\n"},
    };
    for (const auto& [id, text] : inputs) {
        std::string joined;
        for (const RecordText& r : splitRecords(id, text)) {
            joined += r.text;
        }
        // This finds lost bytes, repeated bytes and records out of order, but not a cut in the
        // wrong place; the table above covers that.
        EXPECT_EQ(joined, text) << "id " << id;
    }
}

// The records of an input as --all reads them, batch after batch through a
// window of the given size: their texts and names, copied (a batch's texts
// are gone once the window reads on).
std::vector<std::pair<std::string, std::string>> recordsThroughWindow(int id, const std::string& text,
                                                                      std::size_t bytes, bool standardInput = false) {
    std::istringstream in(text);
    RecordWindow window(in, standardInput, bytes);
    // The id must belong to a row with a splitter: the lookup is used here without the fallback
    // that splitRecords has.
    RecordBatches batches(window, findInputFormat(id)->splitRecords);
    std::vector<std::pair<std::string, std::string>> records;
    while (batches.next()) {
        // At the end of the input next() has to return false, not hand out an empty batch. This is
        // an EXPECT because the ASSERT macros do not compile in a function that returns a value.
        EXPECT_FALSE(batches.records().empty()) << "id " << id << ", window " << bytes;
        for (const RecordText& r : batches.records()) {
            records.emplace_back(std::string(r.text), r.name);
        }
    }
    return records;
}

// Read a window at a time, of any size (one byte, a few lines, more than the
// input), an input gives the records that splitting it whole gives, texts
// and names: the records cut at a window's end go on in the next.
TEST(Records, WindowsGiveTheRecordsOfTheWholeText) {
    std::string folding;
    std::string ct;
    for (int k = 1; k <= 60; ++k) {
        // The extra lines at every seventh and fifth k, and at every fourth ct table, vary the
        // record lengths, so that window ends fall on different kinds of lines.
        folding += (k % 7 == 0 ? std::string("# comment\n\n") : std::string()) + ">r" + std::to_string(k) +
                   "\nGGGAAACCC\n(((...))) (-1.0)\n" + (k % 5 == 0 ? "(((...))) [-0.5]\n" : "");
        ct += (k % 4 == 0 ? "\n" : "") + std::string("2 t") + std::to_string(k) + "\n1 G 0 2 2 1\n2 C 1 3 1 2\n";
    }
    // The layouts whose records the splitter composes: a window keeps a
    // block (a set, a local fold, a duplex's names) whole for the next.
    std::string subopt;
    std::string local;
    std::string duplex;
    // Each set has two structures, or three when k is divisible by 3, which makes 50 + 8 = 58
    // records in subopt. The local structures cover 2 to 10 and 1 to 7 of 11 letters, so both fit.
    // An even k puts a second duplex line under the same two names, which must still be known if a
    // window ends between the lines.
    for (int k = 1; k <= 25; ++k) {
        const std::string n = std::to_string(k);
        subopt += ">s" + n + " [100]\nGGGAAACCC -1.20 1.00\n(((...))) -1.20\n((.....)) -0.30\n" +
                  (k % 3 == 0 ? ".(.....). 0.10\n" : "");
        local += ">l" + n + "\n.((...)). ( -1.70)    2\n((...)) ( -1.10)    1\nAGGGAAACCCA\n (-1.70)\n";
        duplex += ">a" + n + "\n>b" + n + "\n.((&)).   2,4   :   5,7   (-2.30)\n" + (k % 2 == 0 ? "((&))   2,3   :   5,6   (-1.00)\n" : "");
    }
    // The short inputs add edge cases: an unnamed structure after a named one, bpseq numbering
    // that restarts without a comment line, ct text that stops being a table, and a last line
    // without a line end.
    std::vector<std::pair<int, std::string>> inputs = {
        {8, folding}, {4, ct}, {8, subopt}, {8, local}, {8, duplex},
        {2, "\n>a\n((..))\n\n>b\n(..)\n((..))\n>c\n.\n"},
        {9, "# a\n1 G 2\n2 C 1\n\n# b\n1 A 0\n\n1 U 0\n"},
        {4, "1 a\n1 A 0 2 0 1\nxyz\n1 b\n1 A 0 2 0 1\n"},
        {8, ">s\nGGGAAACCC\n(((...)))"},
    };
    for (const auto& [id, text] : inputs) {
        // The whole split is the expected value, so this test shows that both ways of reading
        // agree; what the records should be is fixed by the table test.
        const std::vector<RecordText> whole = splitRecords(id, text);
        // The first folding record has 4 + 10 + 17 = 31 bytes. Its first 7 bytes end three letters
        // into the sequence, and 40 bytes end five letters into the second record's sequence, 31 +
        // 4 + 5.
        for (std::size_t bytes : {std::size_t(1), std::size_t(2), std::size_t(7), std::size_t(40),
                                  std::size_t(333), text.size() + 1}) {
            const auto windowed = recordsThroughWindow(id, text, bytes);
            ASSERT_EQ(windowed.size(), whole.size()) << "id " << id << ", window " << bytes;
            for (std::size_t k = 0; k < whole.size(); ++k) {
                EXPECT_EQ(windowed[k].first, whole[k].text) << "id " << id << ", window " << bytes << ", record " << k;
                EXPECT_EQ(windowed[k].second, whole[k].name) << "id " << id << ", window " << bytes << ", record " << k;
            }
        }
    }
}

// Standard input loses a byte-order mark at its start, as when it is held;
// an empty input has no record, a blank one none either.
TEST(Records, WindowsOfStandardInputAndEmptyInputs) {
    // A window of 2 bytes cuts the three-byte mark, so it has to be recognised across reads.
    const auto marked = recordsThroughWindow(2, "\xEF\xBB\xBF>a\n((..))\n>b\n..\n", 2, true);
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[0].first, ">a\n((..))\n");
    EXPECT_EQ(marked[1].first, ">b\n..\n");
    // Two bytes of the mark and then the end of the input are not a mark: they stay as text and
    // make one record.
    EXPECT_EQ(recordsThroughWindow(2, "\xEF\xBB", 1, true).size(), 1u);
    EXPECT_TRUE(recordsThroughWindow(2, "", 4).empty());
    EXPECT_TRUE(recordsThroughWindow(2, "\n\n\n", 1).empty());
}

}  // namespace
