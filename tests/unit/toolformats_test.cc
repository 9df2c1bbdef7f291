// Folding-program records, the counts of records left after the first, the
// BPSEQ writer's refusals, the Stockholm reader and the byte-order mark.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "consensus2/SimpleSequenceAlignment.h"
#include "consensus2/bpseq.h"
#include "consensus2/bracketreading.h"
#include "consensus2/ctformat.h"
#include "consensus2/foldingoutput.h"
#include "consensus2/stockholm.h"
#include "failures.h"
#include "structure_fixtures.h"
#include "tools2/InputFile.h"
#include "support/heard.h"

using structfix::stems;
using testhelp::exactLines;

// Each case reads one record and then compares what the stream still holds. A reader that
// swallowed one line too many would return the right sequence and structure but lose the start of
// the next record.
TEST(FoldingRecord, LayoutsOfOtherToolsGiveSequenceStructureAndTheRest) {
    struct Case {
        std::string name;
        std::string text;
        std::string sequence;
        std::string structure;
        std::string rest;  // what the stream still holds
    };
    // A wrapped structure ends when it is as long as its sequence. In "wrapped at 4" the letters
    // come as 4+4+2 and so do the brackets, so reading stops after 10 columns and the blank line
    // stays in the stream. In the next case 4+4+1 columns complete the structure, and the further
    // bracket line of 9 is left alone. Length decides, not the look of the line.
    const std::vector<Case> cases = {
        {"one-line record with energy", ">a\nGGGAAACCC\n(((...))) (-1.20)\n>b\n", "GGGAAACCC", "(((...)))", ">b\n"},
        {"no header", "GGGAAACCC\n(((...)))\nACGU\n", "GGGAAACCC", "(((...)))", "ACGU\n"},
        {"comments and blank lines first", "# File x\n#Length: 9\n\n  \nGGGAAACCC\n(((...)))\n", "GGGAAACCC",
         "(((...)))", ""},
        {"wrapped at 4", "# x\n\nGGGA\nAACC\nCC\n((((\n..))\n))\n\n", "GGGAAACCCC", "((((..))))", "\n"},
        {"wrapped structure stops at its length", "GGGA\nAACC\nC\n(((.\n..))\n)\n(((...)))\n", "GGGAAACCC",
         "(((...)))", "(((...)))\n"},
        {"structure line beginning with a letter", "GGGAAACCC\nAAA...aaa\n", "GGGAAACCC", "AAA...aaa", ""},
        {"sequence alone", ">a\nGGGAAACCC\n\n>b\n", "GGGAAACCC", "", "\n>b\n"},
        {"header alone", ">a\n", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        // Filled beforehand because "header alone" succeeds with both strings empty: the reader
        // has to clear them itself, or text from an earlier record would pass for this one.
        std::string sequence = "stale";
        std::string structure = "stale";
        EXPECT_TRUE(readFoldingRecord(in, sequence, structure));
        EXPECT_EQ(sequence, c.sequence);
        EXPECT_EQ(structure, c.structure);
        std::ostringstream rest;
        // Inserting a buffer that yields no characters sets the failbit of the output stream. The
        // peek avoids that, and rest stays an empty string when the record used up the input.
        if (in.peek() != std::char_traits<char>::eof()) {
            rest << in.rdbuf();
        }
        EXPECT_EQ(rest.str(), c.rest);
    }
    // Blank lines and comments alone are no record and give false, whereas a lone ">a" above gives
    // true. The return value therefore tells the end of the input from an empty record.
    for (const std::string text : {"", "\n\n", "# only a comment\n"}) {
        std::istringstream in(text);
        std::string sequence;
        std::string structure;
        EXPECT_FALSE(readFoldingRecord(in, sequence, structure)) << text;
    }
}

// The three counters do not take the same input. The folding and bracket counters get the whole
// text and leave the first record out of the count; the CT counter gets a stream that already
// stands behind the first table, so every table it finds counts.
TEST(FurtherRecords, CountedPerFormat) {
    struct Case {
        std::string name;
        std::string rest;
        unsigned int expected;
    };
    struct FoldingCase {
        std::string name;
        std::string text;
        unsigned int records;     // after the first
        unsigned int structures;  // of the first record, after its own
    };
    // Three bracket lines follow the sequence: the record's own, then one with its energy in [ ]
    // and one in { }. Hence two further structures, and the frequency line is neither a structure
    // nor a record.
    const std::string pRecord = "GGGAAACCC\n(((...))) ( -1.20)\n(((...))) [ -1.30]\n((.....)) { -0.90 d=0.10}\n"
                                " frequency of mfe structure in ensemble 0.5; ensemble diversity 0.20\n";
    // Lines such as SSSHHHSSS and NNNNNNNNN consist of letters only and are as long as the
    // sequence, yet they must not start a record. Two copies in a row count as one further record.
    const std::string stRecord = "#Name: s\n#Length: 9\n#PageNumber: 1\nGGGAAACCC\n(((...)))\nSSSHHHSSS\n"
                                 "NNNNNNNNN\nS1 1..3 \"GGG\" 7..9 \"CCC\"\nH1 4..6 \"AAA\" (3,7) G:C \n"
                                 "segment1 3bp 1..3 GGG 7..9 CCC\n";
    // The structures field concerns the first record alone: three RNAfold -p records give 2
    // further records and 2 structures, not 6. In "wrapped structure counts once" the lines of 5
    // and 4 columns together cover the 9 letters, so they are one structure of the second record.
    const std::vector<FoldingCase> folding = {
        {"one record", ">a\nGGGAAACCC\n(((...)))\n", 0, 0},
        {"three headed records", ">a\nGC\n()\n>b\nGGGAAACCC\n(((...)))\n>c\nGGAAACC\n((...))\n", 2, 0},
        {"records without headers", "GC\n()\nGGGAAACCC\n(((...)))\nGGAAACC\n((...))\n", 2, 0},
        {"RNAfold -p lines are the record's", pRecord, 0, 2},
        {"RNAfold -p records", ">a\n" + pRecord + ">b\n" + pRecord + ">c\n" + pRecord, 2, 2},
        {"ensemble line beginning with |", "GGGAAACCC\n(((...)))\n|((...))} [-1.00]\n", 0, 1},
        {"wrapped structure counts once", "GC\n()\n# c\n\nGGGA\nAACCC\n(((..\n.)))\n", 1, 0},
        {"bpRNA annotation lines are the record's", stRecord + stRecord, 1, 0},
    };
    for (const FoldingCase& c : folding) {
        SCOPED_TRACE(c.name);
        const FurtherFolding further = countFurtherFolding(c.text);
        EXPECT_EQ(further.records, c.records);
        EXPECT_EQ(further.structures, c.structures);
    }
    // A structure without a header counts as the first record, so both headers after it are
    // further ones. A header with nothing below it, as the last ">c", still counts. An empty first
    // line gives 0 even though two headers follow.
    const std::vector<Case> bracket = {
        {"one record", ">a\n((..))\n", 0},
        {"no header and two after", "((..))\n>b\n(..)\n>c\n()\n", 2},
        {"three records", ">a\n((..))\n\n>b\n(..)\n>c\n", 2},
        {"empty first line", "\n>a\n()\n>b\n()\n", 0},
    };
    for (const Case& c : bracket) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(countFurtherBracketRecords(c.rest), c.expected);
    }
    // Headers and table lines both begin with a number, so that number alone cannot mark a new
    // table. A header may also be nothing but the length, as the second one here.
    const std::vector<Case> ct = {
        {"nothing", "\n", 0},
        {"two tables", "2 ENERGY = -1 x\n1 G 0 2 2 1\n2 C 1 3 1 2\n\n1\n1 A 0 2 0 1\n", 2},
        {"a table line is no header", "3 C 2 4 1 3\n", 0},
    };
    for (const Case& c : ct) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.rest);
        EXPECT_EQ(countFurtherCtTables(in), c.expected);
    }
}

TEST(Bpseq, WrittenTableReadsBackToTheSamePairs) {
    std::ostringstream os;
    // A stem is given as first position, last position and length, counted from 0: {0, 8, 3} holds
    // the pairs 0-8, 1-7 and 2-6. BPSEQ counts from 1, so the first pair is written as "1 G 9".
    writeBpseq(os, "hairpin", stems({{0, 8, 3}, {10, 14, 1}}), "GGGAAACCCAGAACU");
    EXPECT_EQ(os.str().substr(0, 22), "# hairpin\n1 G 9\n2 G 8\n");
    std::istringstream in(os.str());
    std::string sequence;
    // Starts at a value other than the expected 0, so that the check fails if the reader never
    // sets it.
    unsigned int further = 9;
    const Vec<int> partners = readBpseq(in, sequence, further);
    EXPECT_EQ(sequence, "GGGAAACCCAGAACU");
    EXPECT_EQ(further, 0u);
    // The partners are back to counting from 0, with -1 for an unpaired position. Each pair shows
    // twice: entry 0 holds 8 and entry 8 holds 0.
    EXPECT_EQ(std::vector<int>(partners.begin(), partners.end()),
              (std::vector<int>{8, 7, 6, -1, -1, -1, 2, 1, 0, -1, 14, -1, -1, -1, 10}));
}

TEST(BpseqFailure, WriterRefusesWhatBpseqCannotHold) {
    std::ostringstream os;
    // A BPSEQ line has room for one partner. {0, 8, 2} includes the pair 1-7 and {1, 5, 1} is the
    // pair 1-5; the message counts from 1, which makes them 2-8 and 2-6.
    EXPECT_FAILS(writeBpseq(os, "x", stems({{0, 8, 2}, {1, 5, 1}}), "GGGAAACCC"),
                 exactLines("Cannot write BPSEQ: position 2 is in two pairs, 2-8 and 2-6."));
    EXPECT_FAILS(writeBpseq(os, "x", stems({{2, 2, 1}}), "GGGAAACCC"),
                 exactLines("Cannot write BPSEQ: position 3 is paired with itself."));
    EXPECT_FAILS(writeBpseq(os, "x", stems({{0, 9, 1}}), "GGGAAACCC"),
                 exactLines("Cannot write BPSEQ: the pair 1-10 lies outside the sequence of 9 positions."));
}

TEST(Stockholm, BlocksJoinedNamesInFullGapsKept) {
    std::istringstream in(
        "# STOCKHOLM 1.0\n#=GF ID x\n\n"
        "seq/1-10.with.a.rather.long.name  GG-A.\n"
        "second                            gg.a-\n"
        "#=GC SS_cons                      ((.<.\n\n"
        "seq/1-10.with.a.rather.long.name  AACC\n"
        "second                            AAcc\n"
        "#=GC SS_cons                      .>))\n"
        "//\n# STOCKHOLM 1.0\nz A\n//\n");
    SimpleSequenceAlignment a;
    unsigned int left = 0;
    // The consensus is joined like the rows, "((.<." and ".>))", and its bracket kinds stay as
    // typed: < is not turned into ( on reading.
    EXPECT_EQ(a.readStockholm(in, left), "((.<..>))");
    // Counts the alignments after the first "//". Only the first is read, so the row z does not
    // appear among the names.
    EXPECT_EQ(left, 1u);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a.getName(0), "seq/1-10.with.a.rather.long.name");
    EXPECT_EQ(a.getSequence(0), "GG-A.AACC");
    EXPECT_EQ(a.getName(1), "second");
    EXPECT_EQ(a.getSequence(1), "gg.a-AAcc");
    // A header line from a file with CRLF line ends still carries the carriage return after a
    // getline.
    EXPECT_TRUE(isStockholmHeader("# STOCKHOLM 1.0\r"));
    EXPECT_FALSE(isStockholmHeader(">x"));
}

// Markup read beside the rows: #=GF and #=GS in file order, a tag without
// text kept; #=GR per row and tag and #=GC per tag joined across blocks in
// the order first seen; SS_cons is the structure's; comments are left out.
TEST(Stockholm, MarkupJoinedAcrossBlocksAndCutWithTheColumns) {
    // The second block gives PP before SS and SS_cons before RF, the reverse of the first block.
    // The joined columns must therefore be matched by name and tag, not by their place within a
    // block.
    std::istringstream in(
        "# STOCKHOLM 1.0\n#=GF ID  x\n#=GF CC  two   words \n#=GF WK\n# a comment\n"
        "#=GS b DE\n#=GS a AC X1.1\n\n"
        "a        GG-A.\n#=GR a SS <<.<.\n#=GR a PP 99.9.\nb gg.a-\n#=GC RF xx.x.\n#=GC SS_cons ((.<.\n\n"
        "a        AACC\n#=GR a PP 9999\n#=GR a SS .>>>\nb AAcc\n#=GC SS_cons .>))\n#=GC RF xxxx\n"
        "#=GF CC late\n//\n");
    SimpleSequenceAlignment a;
    unsigned int left = 0;
    EXPECT_EQ(a.readStockholm(in, left), "((.<..>))");
    // A reference, held on purpose: the checks after keepColumns and deleteColumn read through m
    // and must see the columns cut in place.
    const StockholmMarkup& m = a.stockholmMarkup();
    EXPECT_TRUE(m.fromStockholm);
    ASSERT_EQ(m.fileFeatures.size(), 4u);
    EXPECT_EQ(m.fileFeatures[0].tag + "|" + m.fileFeatures[0].text, "ID|x");
    // Spaces around the text are dropped, those between its words are kept.
    EXPECT_EQ(m.fileFeatures[1].tag + "|" + m.fileFeatures[1].text, "CC|two   words");
    EXPECT_EQ(m.fileFeatures[2].tag + "|" + m.fileFeatures[2].text, "WK|");
    EXPECT_EQ(m.fileFeatures[3].tag + "|" + m.fileFeatures[3].text, "CC|late");
    ASSERT_EQ(m.sequenceFeatures.size(), 2u);
    EXPECT_EQ(m.sequenceFeatures[0].name + "|" + m.sequenceFeatures[0].tag + "|" + m.sequenceFeatures[0].text,
              "b|DE|");
    // Lines count from 1 and include the header, comments and blank lines.
    EXPECT_EQ(m.sequenceFeatures[1].line, 7u);
    ASSERT_EQ(m.residueColumns.size(), 2u);
    EXPECT_EQ(m.residueColumns[0].name + " " + m.residueColumns[0].tag + " " + m.residueColumns[0].columns,
              "a SS <<.<..>>>");
    EXPECT_EQ(m.residueColumns[1].tag + " " + m.residueColumns[1].columns, "PP 99.9.9999");
    ASSERT_EQ(m.alignmentColumns.size(), 1u);
    EXPECT_EQ(m.alignmentColumns[0].tag + " " + m.alignmentColumns[0].columns, "RF xx.x.xxxx");
    // RF stands in both blocks; the line kept is that of its first appearance.
    EXPECT_EQ(m.alignmentColumns[0].line, 13u);

    // Drops columns 2 and 4 from the rows and the markup alike. SS "<<.<..>>>" becomes "<<<.>>>",
    // still one character for each remaining column of the rows.
    a.keepColumns({0, 1, 3, 5, 6, 7, 8});
    EXPECT_EQ(a.getSequence(1), "ggaAAcc");
    EXPECT_EQ(m.residueColumns[0].columns, "<<<.>>>");
    EXPECT_EQ(m.alignmentColumns[0].columns, "xxxxxxx");
    a.deleteColumn(0);
    EXPECT_EQ(a.getSequence(0), "GAAACC");
    EXPECT_EQ(m.residueColumns[1].columns, "999999");
    a.clear();
    EXPECT_FALSE(a.stockholmMarkup().fromStockholm);
    EXPECT_TRUE(a.stockholmMarkup().residueColumns.empty());
}

// Markup Easel refuses, refused with the line it stands on.
TEST(StockholmFailure, MarkupEaselRefusesIsRefused) {
    const std::string rows = "a GGAACC\nb GG-ACC\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"#=GF\n" + rows, "Stockholm line 2: expected \"#=GF TAG text\", found \"#=GF\"."},
        {"#=GS a\n" + rows, "Stockholm line 2: expected \"#=GS NAME TAG text\", found \"#=GS a\"."},
        {rows + "#=GR a SS\n", "Stockholm line 4: expected \"#=GR NAME TAG columns\", found \"#=GR a SS\"."},
        {rows + "#=GR a SS ((..)) x\n",
         "Stockholm line 4: expected \"#=GR NAME TAG columns\", found \"#=GR a SS ((..)) x\"."},
        {rows + "#=GC RF\n", "Stockholm line 4: expected \"#=GC TAG columns\", found \"#=GC RF\"."},
        {rows + "#=GC RF xxxxxx xx\n",
         "Stockholm line 4: expected \"#=GC TAG columns\", found \"#=GC RF xxxxxx xx\"."},
        {rows + "#=GR c SS ((..))\n", "Stockholm line 4: #=GR for c, which is no sequence of the alignment."},
        {rows + "#=GR b SS ((..)).\n", "Stockholm #=GR b SS (line 4) has 7 columns, the alignment 6."},
        {"#=GC RF xxx\n" + rows, "Stockholm #=GC RF (line 2) has 3 columns, the alignment 6."},
    };
    for (const auto& [body, message] : cases) {
        std::istringstream in("# STOCKHOLM 1.0\n" + body + "//\n");
        SimpleSequenceAlignment a;
        unsigned int left = 0;
        EXPECT_FAILS(a.readStockholm(in, left), exactLines(message)) << body;
    }
}

TEST(ByteOrderMark, SkippedOnlyWhenComplete) {
    // In the third case two bytes match the mark and the next does not; both must still be in the
    // stream afterwards.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xEF\xBB\xBF>x\n", ">x\n"},
        {">x\n", ">x\n"},
        {"\xEF\xBBx", "\xEF\xBBx"},
        {"", ""},
    };
    for (const auto& [text, rest] : cases) {
        std::istringstream in(text);
        skipByteOrderMark(in);
        std::ostringstream os;
        if (in.peek() != std::char_traits<char>::eof()) {
            os << in.rdbuf();
        }
        EXPECT_EQ(os.str(), rest);
    }
}

TEST(Stockholm, RfamCopyGivesTheRowsOfItsAlignedFasta) {
    const std::string dir = std::string(RIBOMORPH_SOURCE_DIR) + "/tests/data/rfam/";
    std::ifstream sto;
    ASSERT_TRUE(openForReading(sto, dir + "tRNA.sto"));
    SimpleSequenceAlignment fromSto;
    unsigned int left = 99;
    const std::string ssCons = fromSto.readStockholm(sto, left);
    EXPECT_EQ(left, 0u);
    std::ifstream afa;
    ASSERT_TRUE(openForReading(afa, dir + "tRNA.afa"));
    SimpleSequenceAlignment fromAfa;
    testhelp::Heard heard;
    fromAfa.readFasta(afa, heard);
    // Stops the test here on a wrong count, before the loop and the last check index the rows.
    ASSERT_EQ(fromSto.size(), 4u);
    EXPECT_EQ(ssCons.size(), fromAfa.getLength());
    for (unsigned int k = 0; k < fromSto.size(); ++k) {
        EXPECT_EQ(fromSto.getName(k), fromAfa.getName(k));
        EXPECT_EQ(fromSto.getSequence(k), fromAfa.getSequence(k));
    }
    EXPECT_EQ(fromSto.getName(0), "CP001399.1/1433538-1433611");
}

// The second line of an open failure: the name and the reason.
TEST(OpenFailure, MessageNamesTheFileAndTheReason) {
    // ENOTDIR means that a part of the path before the last is no directory, so the file cannot
    // exist either and the reason reads the same.
    EXPECT_EQ(openErrorText(ENOENT), "no such file");
    EXPECT_EQ(openErrorText(ENOTDIR), "no such file");
    EXPECT_EQ(openErrorText(EACCES), "no permission to read it");
    EXPECT_EQ(openErrorText(EISDIR), "a directory");
    EXPECT_EQ(openFailureMessage("Error opening input file!", ""), "Error opening input file!\nno file was named");
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    EXPECT_EQ(openFailureMessage("Error opening input file!", folder.string()),
              "Error opening input file!\n\"" + folder.string() + "\": a directory");
    const std::string missing = (folder / "ribomorph-no-such-file-here").string();
    EXPECT_EQ(openFailureMessage("Error opening alignment file!", missing),
              "Error opening alignment file!\n\"" + missing + "\": no such file");
}

// Root may read any file: there the check runs in a child that has given up
// root for the user nobody.
TEST(OpenFailure, UnreadableFileSaysNoPermission) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "ribomorph-unreadable.txt";
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // file before its permissions are taken away.
    std::ofstream(file) << "x\n";
    std::filesystem::permissions(file, std::filesystem::perms::none);
    const std::string expected = "Error opening command file.\n\"" + file.string() + "\": no permission to read it";
    // The statement runs in a child process, so the parent keeps its rights. The group is given up
    // before the user, since a process that is no longer root may not change its group. Exit code
    // 2 means that giving up root failed, 3 that the message differed, 0 that it matched.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
                std::_Exit(2);
            }
            std::_Exit(openFailureMessage("Error opening command file.", file.string()) == expected ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    // Removing a file needs write permission on its directory, not on the file, so the cleared
    // permissions need not be restored first.
    std::filesystem::remove(file);
}
