// Format detection for --if auto and for the refusals of --if: one row per
// layout, with the near misses on the other side of each rule.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "consensus2/formatdetect.h"

namespace {

// Checks how the content of an input chooses its reader, and what is said when no reader can be
// chosen. Each row pairs a text with the expected kind and id, and close variants mark where one
// layout ends and the next begins. Later tests look at the messages for unreadable input and at
// compression, which is told from the leading bytes and also makes detection call an input
// unreadable.
struct DetectRow {
    const char* label;
    // A std::string rather than a C string, so that a text can hold zero bytes, as the gzip row
    // does.
    std::string text;
    InputKind kind;
    // 0 where the kind has no single id. That does not mean unreadable: aligned FASTA has 0 and is
    // readable.
    int id;
};

TEST(FormatDetect, ChoosesTheReaderFromTheContent) {
    // Many rows share a beginning and differ only later. After "# x" and "1", the line "1 G 0 2 0
    // 1" makes a CT file, while a bare sequence or "Positions paired." makes a report. A named
    // line of dots is aligned FASTA when letters follow it, as in "..acGU", but a bracket file
    // when only "-----" does. Numbers followed by a line with a word are no longer numbers, so the
    // first line alone is not enough to decide.
    const std::vector<DetectRow> rows = {
        {"stockholm", "# STOCKHOLM 1.0\nrow ACGU\n#=GC SS_cons ((.)\n//\n", InputKind::stockholm, 10},
        {"stockholm after blank lines", "\n\n# STOCKHOLM 1.0\n//\n", InputKind::stockholm, 10},
        {"stockholm header not first", "# comment\n# STOCKHOLM 1.0\n", InputKind::none, 0},
        {"regions, own layout", " 1 )\t1\t73\t7\t0\tGCCGCCG\tCGGCGGC\n", InputKind::regions, 1},
        {"regions, id with bracket", "1)\t5\t20\t4\t-3.2\n", InputKind::regions, 1},
        {"regions, four words", " 1 )\t5\t20\n", InputKind::none, 0},
        {"ct, own layout", "4\n    1 G     0     2     4     1\n    2 C     1     3     0     2\n", InputKind::ct, 4},
        {"ct, RNAstructure header", "   75  SPR_00001\n    1 G       0    2   71    1\n", InputKind::ct, 4},
        {"ct, energy header", "  74  ENERGY = -20.3  tRNA\n    1 G 0 2 73 1\n", InputKind::ct, 4},
        {"ct, table not from 1", "75 x\n    2 G 0 2 71 1\n", InputKind::none, 0},
        {"bpseq", "1 G 73\n2 C 72\n", InputKind::bpseq, 9},
        {"bpseq after comments", "# File x.ct\n# RNA SSTRAND\n1 G 71\n", InputKind::bpseq, 9},
        {"bpseq not from 1", "2 G 73\n", InputKind::none, 0},
        {"bracket, named", ">tRNA\n((((...))))\n", InputKind::bracket, 2},
        {"bracket, no pair", ">snR75\n..........\n", InputKind::bracket, 2},
        {"bracket, own dashes and letters", ">x\n((--AA--))--aa\n", InputKind::bracket, 2},
        {"bracket, unnamed", "((((...))))\n", InputKind::bracket, 2},
        {"bracket, starts with a letter", ">x\nAA((..))aa\n", InputKind::bracket, 2},
        {"folding, RNAfold", ">seq\nGGGAAACCC\n(((...))) ( -1.20)\n", InputKind::folding, 8},
        {"folding, unnamed", "GGGAAACCC\n(((...)))\n", InputKind::folding, 8},
        {"folding, sequence and line of dots", "GGGAAACCC\n.........\n", InputKind::folding, 8},
        {"folding, .dp wrapped", "# File x.dp\n\nGGGAAA\nCCC\n(((...\n)))\n\n", InputKind::folding, 8},
        {"folding, odd letters in the sequence", "GG]PBOAA?CC\n(((...)))..\n", InputKind::folding, 8},
        {"aligned FASTA", ">a\nAC-GU\n>b\nACGGU\n", InputKind::alignedFasta, 0},
        {"aligned FASTA, leading gaps", ">a\n..GGGC.GA\n...AUCUG\n>b\nGGGGCCGAA\n", InputKind::alignedFasta, 0},
        {"aligned FASTA, line of gaps", ">a\nAC-GU\n.....\n>b\nACGGUACGGU\n", InputKind::alignedFasta, 0},
        {"aligned FASTA, first line all gaps", ">a\n.....\n..acGU\n>b\n..........\n", InputKind::alignedFasta, 0},
        {"bracket, then a line of gaps", ">a\n.....\n-----\n", InputKind::bracket, 2},
        {"one sequence", ">a\nACGU\n", InputKind::alignedFasta, 0},
        {"base-pair list", ">x\nGGGAAACCC\n$\n0 8\n1 7\n", InputKind::basePairList, 0},
        {"base-pair list, named list", ">x\nGGGAAACCC\n\n$ list1\n0 8\n", InputKind::basePairList, 0},
        {"letters only, unnamed", "ACGU\n", InputKind::ambiguous, 0},
        {"empty", "", InputKind::none, 0},
        {"blank", "\n  \n", InputKind::none, 0},
        {"comments only", "# a\n# b\n", InputKind::none, 0},
        {"header only", ">x\n", InputKind::none, 0},
        {"numbers", "3.5 2.1\n1.0 0.5\n", InputKind::numbers, 0},
        {"one number", "74\n", InputKind::numbers, 0},
        {"numbers, then a word", "3.5 2.1\nx 0.5\n", InputKind::none, 0},
        {"crlf", ">x\r\n((..))\r\n", InputKind::bracket, 2},
        {"gzip", std::string("\x1f\x8b\x08\x00\x00\x00", 6), InputKind::compressed, 0},
        {"MC-Sym script", "sequence (r 1 GGGAAACCC)\nresidue (\n 1 { helix }  100%\n", InputKind::report, 0},
        {"PseudoViewer input", "# x\n1\nGGGAAACCC\n\nPositions paired.\n1-3;7-9\n", InputKind::report, 0},
        {"PseudoViewer input without a sequence", "# x\n1\n\nPositions paired.\n", InputKind::report, 0},
        {"CT of one position after a comment", "# x\n1\n1 G 0 2 0 1\n", InputKind::ct, 4},
        {"stem-length table", "1\t2\t22.2222\t9\n2\t2\t22.2222\t9\n3\t1\t11.1111\t9\n", InputKind::report, 0},
        {"numbers of four columns", "1 2 0.5 9\n3 2 0.5 9\n", InputKind::numbers, 0},
        {"SVG", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg>\n", InputKind::report, 0},
        {"bpRNA structure file", "#Name: x\n#Length: 9\n#PageNumber: 1\nGGGAAACCC\n(((...)))\nSSSHHHSSS\n",
         InputKind::folding, 8},
    };
    for (const DetectRow& row : rows) {
        const Detection d = detectInputFormat(row.text);
        // The kinds are compared as integers, so a failure shows two numbers; the label tells
        // which row they belong to.
        EXPECT_EQ(static_cast<int>(d.kind), static_cast<int>(row.kind)) << row.label;
        EXPECT_EQ(d.id, row.id) << row.label;
    }
}

TEST(FormatDetect, MessagesNameTheCandidates) {
    // Plain numbers fit no reader, so the message has to offer every candidate. Searching for the
    // ids leaves the rest of the wording free to change.
    const Detection none = detectInputFormat("3.5 2.1\n");
    EXPECT_FALSE(isReadable(none));
    for (const char* candidate : {"(id 1)", "(id 2)", "(id 4)", "(id 8)", "(id 9)", "(id 10)", "aligned FASTA"}) {
        EXPECT_NE(none.message.find(candidate), std::string::npos) << candidate;
    }
    // Letters alone could be a bracket line, which may contain letters, or a sequence for the
    // folding reader, so the message must name both ids instead of choosing one.
    const Detection both = detectInputFormat("ACGU\n");
    EXPECT_FALSE(isReadable(both));
    EXPECT_NE(both.message.find("(id 2)"), std::string::npos);
    EXPECT_NE(both.message.find("(id 8)"), std::string::npos);
    // The list is recognised but not read under auto, and the message points to the two --if
    // values to consider.
    const Detection list = detectInputFormat(">x\nGGGAAACCC\n$\n0 8\n");
    EXPECT_FALSE(isReadable(list));
    EXPECT_NE(list.message.find("--if 6"), std::string::npos);
    EXPECT_NE(list.message.find("--if 9"), std::string::npos);
    EXPECT_TRUE(isReadable(detectInputFormat(">a\nACGU\n")));
}

TEST(FormatDetect, CompressionToldByItsMagicBytes) {
    // Explicit lengths keep zero bytes in the text, since a string built from a bare literal ends
    // at the first one. Signatures cut short, such as the single byte 1f or the four bytes of the
    // xz row, give no name. For bzip2 the opening "BZh9" is not enough: "BZh9 and text" is
    // ordinary text, so the bytes after it count too. The xz literal is split because the 7 would
    // otherwise be read as part of the hex escape.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {std::string("\x1f\x8b\x08", 3), "gzip"},
        {std::string("BZh91AY&SY\x00", 11), "bzip2"},
        {std::string("BZh9\x17\x72\x45\x38\x50\x90", 10), "bzip2"},
        {"BZh\n((..))\n", ""},
        {"BZh9 and text\n", ""},
        {std::string("\xfd" "7zXZ\0\0", 7), "xz"},
        {std::string("\xfd" "7zX", 4), ""},
        {std::string("\x28\xb5\x2f\xfd\x00", 5), "zstd"},
        {std::string("\x1f", 1), ""},
        {"", ""},
    };
    for (const auto& [text, name] : rows) {
        EXPECT_EQ(compressionOf(text), name) << text;
    }
    // Two bytes are enough to tell gzip. The first argument is put into the sentence as the name
    // of what was given.
    EXPECT_EQ(compressedMessage("alignment file", std::string("\x1f\x8b", 2)),
              "The alignment file is compressed (gzip): decompress it first (gzip -dc).");
    // An empty message means that the text is not compressed, so a caller can test for that.
    EXPECT_EQ(compressedMessage("input", ">x\n((..))\n"), "");
    EXPECT_FALSE(isReadable(detectInputFormat(std::string("\x1f\x8b", 2))));
}

}  // namespace
