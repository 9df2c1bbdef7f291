// Connection tables (CT) and partner lists: reading and writing the table,
// and the conversions between partner lists and stems.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "consensus2/formats/formats.h"
#include "failures.h"
#include "structure_fixtures.h"
#include "support/heard.h"

using structfix::stems;
using structfix::Triple;
using structfix::triples;
using testhelp::assertionReport;
using testhelp::exactLines;

namespace {

// GGGAAACCC with the stem (0,8,3), as the writer lays it out.
const std::string kHairpinCt =
    "9\n"
    "    1 G     0     2     9     1\n"
    "    2 G     1     3     8     2\n"
    "    3 G     2     4     7     3\n"
    "    4 A     3     5     0     4\n"
    "    5 A     4     6     0     5\n"
    "    6 A     5     7     0     6\n"
    "    7 C     6     8     3     7\n"
    "    8 C     7     9     2     8\n"
    "    9 C     8    10     1     9\n";

// A CT table in a loose layout: header count, then one line per position
// with the given residue and 1-based partner (0 unpaired).
std::string ctTable(const std::string& residues, const std::vector<int>& partners,
                    const std::string& title = "") {
    // The loop runs over partners, so residues must hold at least as many characters. The title
    // goes straight behind the count, so a caller starts it with a blank; otherwise it would run
    // into the number.
    std::ostringstream os;
    os << partners.size() << title << "\n";
    for (std::size_t i = 0; i < partners.size(); ++i) {
        // The next column is i + 2 even on the last row (n + 1 there, not 0), so a table built
        // here holds no chain break.
        os << i + 1 << " " << residues[i] << " " << i << " " << i + 2 << " " << partners[i] << " "
           << i + 1 << "\n";
    }
    return os.str();
}

// What one call of the reader leaves behind. The stems are kept twice: as triples, which compare
// and print easily, and as Stem objects, for the letters and the energy that a triple does not
// carry.
struct CtRead {
    std::vector<Triple> stems;
    Vec<Stem> raw;
    std::string sequence;
    std::string out;
};

CtRead readCt(const std::string& text, unsigned minStemLength) {
    CtRead r;
    std::istringstream in(text);
    // The sequence and the stem list start out with leftovers on purpose. Cases such as the empty
    // input expect both to be empty, so they would fail if the reader returned early without
    // clearing its output arguments.
    r.sequence = "stale";
    r.raw = stems({{1, 2, 3}});
    testhelp::Heard heard;
    readCtSingle(in, r.raw, r.sequence, minStemLength, heard);
    r.stems = triples(r.raw);
    r.out = heard.errors();
    return r;
}

// Writes without a name and without strands, so the header is the bare count.
std::string writeCt(const std::vector<Triple>& list, const std::string& sequence) {
    std::ostringstream os;
    writeCtSingle(os, stems(list), sequence);
    return os.str();
}

}  // namespace

TEST(CtRead, HairpinGivesSequenceAndStemWithLetters) {
    CtRead r = readCt(kHairpinCt, 1);
    EXPECT_EQ(r.sequence, "GGGAAACCC");
    ASSERT_EQ(r.stems, (std::vector<Triple>{{0, 8, 3}}));
    EXPECT_EQ(r.raw[0].getSequence1(), "GGG");
    EXPECT_EQ(r.raw[0].getSequence2(), "CCC");
    // A CT row has no energy column, so a stem read from one carries 0.
    EXPECT_EQ(r.raw[0].getEnergy(), 0.0);
    EXPECT_EQ(r.out, "");
}

TEST(CtRead, TableOfPartnerLists) {
    struct Case {
        std::string name;
        std::string text;
        unsigned minStemLength;
        std::vector<Triple> stems;
        std::string sequence;
        // The default means that a case which says nothing here expects silence: the loop compares
        // the warnings every time.
        std::string warning = "";  // the warnings given
    };
    // 1-based partners. Counted from 0 the pairs are (0,9), (1,8) and (3,7). The first two are
    // stacked and become {0,9,2}; position 2 is unpaired and ends that run, so (3,7) becomes a
    // stem of length 1, which a minimum of 2 drops.
    const std::vector<int> gapped = {10, 9, 0, 8, 0, 0, 0, 4, 2, 1};
    // In the bulge case the pairs are (0,10) and (1,8): the 5' ends are neighbours, but the 3'
    // ends jump from 10 to 8, so they count as two stems. The letters and the partners come from
    // separate columns, so a row cut off after its residue still adds to the sequence.
    const std::vector<Case> cases = {
        {"unpaired position splits the helix", ctTable("GGAGAAACCC", gapped), 1, {{0, 9, 2}, {3, 7, 1}},
         "GGAGAAACCC"},
        {"minimum stem length drops the short stem", ctTable("GGAGAAACCC", gapped), 2, {{0, 9, 2}},
         "GGAGAAACCC"},
        {"minimum 0 keeps every stem", ctTable("GGAGAAACCC", gapped), 0, {{0, 9, 2}, {3, 7, 1}},
         "GGAGAAACCC"},
        {"bulge on the 3' side splits the helix",
         ctTable("GGAAAAAACAC", {11, 9, 0, 0, 0, 0, 0, 0, 2, 0, 1}), 1, {{0, 10, 1}, {1, 8, 1}},
         "GGAAAAAACAC"},
        {"lower-case residues come back upper-case", ctTable("gggaaaccc", {9, 8, 7, 0, 0, 0, 3, 2, 1}), 1,
         {{0, 8, 3}}, "GGGAAACCC"},
        {"title after the count, negative partner is unpaired",
         ctTable("GAC", {3, -4, 1}, "  ENERGY = -1.5  demo"), 1, {{0, 2, 1}}, "GAC"},
        {"token 1 is ignored, the line count gives the position",
         "3\n7 G 0 0 3 7\n7 A 0 0 0 7\n7 C 0 0 1 7\n", 1, {{0, 2, 1}}, "GAC"},
        // only the 5' end of a pair is read, so the pair (0,2) stays
        {"three tokens on the last line: unpaired", "3\n1 G 0 2 3 1\n2 A 1 3 0 2\n3 C 2\n", 1,
         {{0, 2, 1}}, "GAC",
         "Warning: line 2 of the CT file pairs position 1 with 3, but position 3 is unpaired (are the columns "
         "shifted?).\n"},
        {"header 0 reads no table line", "0\n1 G 0 2 3 1\n", 1, {}, ""},
        {"empty first line", "\n3\n1 G 0 2 3 1\n", 1, {}, ""},
        {"empty input", "", 1, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CtRead r = readCt(c.text, c.minStemLength);
        EXPECT_EQ(r.stems, c.stems);
        EXPECT_EQ(r.sequence, c.sequence);
        EXPECT_EQ(r.out, c.warning);
    }
}

// The reader must take the header and exactly as many rows as it counts, so that whatever follows
// in the stream can be read by someone else.
TEST(CtRead, StopsAfterTheLastTableLine) {
    std::istringstream in("3\n1 G 0 2 3 1\n2 A 1 3 0 2\n3 C 2 4 1 3\nnext line\n");
    Vec<Stem> list;
    std::string sequence;
    testhelp::Heard heard;
    readCtSingle(in, list, sequence, 1, heard);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "next line");

    // With a count of 0 only the header line is consumed; the row after it is still the next line
    // of the stream.
    std::istringstream zero("0\n1 G 0 2 3 1\n");
    readCtSingle(zero, list, sequence, 1, heard);
    std::getline(zero, rest);
    EXPECT_EQ(rest, "1 G 0 2 3 1");
}

// A row with a single token is skipped with a warning, and its position stays unpaired. Reading
// goes on only because the letters still add up to the count of 3: one from the first row and two
// from the last. The same line among one-letter rows ends in a failure, as the table of failures
// below shows.
TEST(CtRead, LineWithOneTokenIsReportedAsAWarning) {
    // the two-letter residue on line 3 makes up for the letter line 2 lacks
    CtRead r = readCt("3\n1 G 0 2 0 1\njunk\n3 GA 2 4 0 3\n", 1);
    EXPECT_EQ(r.out, "Strange line: junk\n");
    EXPECT_EQ(r.sequence, "GGA");
    EXPECT_EQ(r.stems, std::vector<Triple>{});
}

TEST(CtReadFailure, TablesThatDoNotMatchTheirCount) {
    struct Case {
        std::string name;
        std::string text;
        std::string stderrPattern;
        // Warnings are compared separately from the failure report, because a bad row can first be
        // warned about and only later, in the conversion to stems, lead to the failure.
        std::string warnings = "";  // given before the failure
    };
    const std::vector<Case> cases = {
        {"fewer lines than the count", "3\n1 G 0 2 3 1\n2 A 1 3 0 2\n",
         assertionReport("convertConnectionsToStems")},
        {"count without any line", "3\n", exactLines("Internal error in line 17!")},
        {"three tokens before the last line", "3\n1 G 0 2 3 1\n2 A 1\n3 C 2 4 1 3\n",
         assertionReport("convertConnectionsToStems")},
        {"line with one token", "3\n1 G 0 2 3 1\njunk\n3 C 2 4 1 3\n", assertionReport("convertConnectionsToStems"),
         "Strange line: junk\n"},
        {"first token not a number", "x9\n", exactLines("\"x9\" is no unsigned integer!!", "Integer expected")},
        {"partner not a number", "2\n1 G 0 2 two 1\n2 C 1 3 1 2\n",
         exactLines("\"two\" is no integer!!", "Integer expected")},
        {"partner beyond the end, no run open", "3\n1 G 0 2 5 1\n2 A 1 3 0 2\n3 C 2 4 0 3\n",
         exactLines("Internal error in line 31!")},
        {"partner beyond the end, run open", "3\n1 G 0 2 3 1\n2 A 1 3 6 2\n3 C 2 4 0 3\n",
         exactLines("Internal error in line 58!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the failing statement, so that the warnings given before the failure
        // can still be read after it.
        testhelp::Heard heard;
        EXPECT_FAILS(
            {
                std::istringstream in(c.text);
                Vec<Stem> list;
                std::string sequence;
                readCtSingle(in, list, sequence, 1, heard);
            },
            c.stderrPattern);
        EXPECT_EQ(heard.errors(), c.warnings);
    }
}

// A CT table in RNAstructure's layout: count, base, previous, next,
// partner (1-based, 0 unpaired) and the last column as given.
std::string ctRows(const std::vector<std::tuple<char, int, int, int, int>>& rows) {
    // Unlike ctTable, this leaves the previous, next and last columns to the caller, since those
    // are what mark chain breaks and linkers. The row number is still counted here.
    std::ostringstream os;
    os << rows.size() << " t\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [base, previous, next, partner, natural] = rows[i];
        os << i + 1 << ' ' << base << ' ' << previous << ' ' << next << ' ' << partner << ' ' << natural << '\n';
    }
    return os.str();
}

// Strand starts are 0-based and leave out the first strand: one chain gives an empty list, three
// strands of one base give {1, 2}. A 0 in either neighbour column is enough for a break, but the 0
// before the first row and the one after the last do not count.
TEST(CtRead, ChainBreaksAndLinkersStartStrands) {
    struct Case {
        std::string name;
        std::string text;
        std::string sequence;
        std::vector<Triple> stems;
        std::vector<unsigned int> starts;
    };
    const Case cases[] = {
        {"one chain", ctRows({{'G', 0, 2, 4, 1}, {'A', 1, 3, 0, 2}, {'A', 2, 4, 0, 3}, {'C', 3, 0, 1, 4}}), "GAAC",
         {{0, 3, 1}}, {}},
        {"next 0 inside the table", ctRows({{'G', 0, 2, 4, 1}, {'A', 1, 0, 0, 2}, {'A', 2, 4, 0, 1}, {'C', 3, 0, 1, 2}}),
         "GAAC", {{0, 3, 1}}, {2}},
        {"previous 0 inside the table",
         ctRows({{'G', 0, 2, 4, 1}, {'A', 1, 3, 0, 2}, {'A', 0, 4, 0, 1}, {'C', 3, 0, 1, 2}}), "GAAC", {{0, 3, 1}}, {2}},
        {"three strands", ctRows({{'G', 0, 0, 3, 1}, {'A', 0, 0, 0, 1}, {'C', 0, 0, 1, 1}}), "GAC", {{0, 2, 1}}, {1, 2}},
        {"the linker goes and the partners move up",
         ctRows({{'G', 0, 2, 7, 1}, {'A', 1, 3, 0, 2}, {'I', 2, 4, 0, 0}, {'I', 3, 5, 0, 0}, {'I', 4, 6, 0, 0},
                 {'A', 5, 7, 0, 1}, {'C', 6, 0, 1, 2}}),
         "GAAC", {{0, 3, 1}}, {2}},
        {"two I rows are bases",
         ctRows({{'G', 0, 2, 6, 1}, {'I', 1, 3, 0, 0}, {'I', 2, 4, 0, 0}, {'A', 3, 5, 0, 1}, {'A', 4, 6, 0, 2},
                 {'C', 5, 0, 1, 3}}),
         "GIIAAC", {{0, 5, 1}}, {}},
        {"I rows numbered in the last column are bases",
         ctRows({{'G', 0, 2, 6, 1}, {'I', 1, 3, 0, 2}, {'I', 2, 4, 0, 3}, {'I', 3, 5, 0, 4}, {'A', 4, 6, 0, 5},
                 {'C', 5, 0, 1, 6}}),
         "GIIIAC", {{0, 5, 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        Vec<Stem> read;
        std::string sequence;
        Strands strands;
        // A leftover start, which the reader has to replace: the cases with a single chain expect
        // an empty list.
        strands.starts = {99};
        testhelp::Heard heard;
        readCtSingle(in, read, sequence, 1, heard, &strands);
        EXPECT_EQ(heard.errors(), "");
        EXPECT_EQ(sequence, c.sequence);
        EXPECT_EQ(triples(read), c.stems);
        EXPECT_EQ(strands.starts, c.starts);
    }
}

// Several strands: chain breaks, each strand numbered from 1.
TEST(CtWrite, StrandsAsChainBreaks) {
    Strands strands;
    // Splits GAAC into GA, A and C. The previous and next columns are 0 at strand ends, including
    // the very last row, where a table without strands has n + 1. The last column restarts at 1 in
    // each strand, but partners keep the numbering of the whole table, so the first G still names
    // 4.
    strands.starts = {2, 3};
    std::ostringstream os;
    writeCtSingle(os, stems({{0, 3, 1}}), "GAAC", "d", &strands);
    EXPECT_EQ(os.str(),
              "4 d\n"
              "    1 G     0     2     4     1\n"
              "    2 A     1     0     0     2\n"
              "    3 A     0     0     0     1\n"
              "    4 C     0     0     1     1\n");
}

TEST(CtWrite, HairpinGivesTheFixedWidthTable) {
    // The same text serves as input of the first reading test, so reader and writer are held to
    // one layout.
    EXPECT_EQ(writeCt({{0, 8, 3}}, "GGGAAACCC"), kHairpinCt);
}

// The writer keeps the case of a residue, while the reader turns it to upper case; a lower-case
// sequence therefore does not come back unchanged from a round trip.
TEST(CtWrite, DotResidueIsWrittenAsDashAndNoStemsMeansNoPartners) {
    EXPECT_EQ(writeCt({}, "a.-"),
              "3\n"
              "    1 a     0     2     0     1\n"
              "    2 -     1     3     0     2\n"
              "    3 -     2     4     0     3\n");
}

TEST(CtWrite, LargestTableKeepsItsNumbersApart) {
    // The "next" field of the last line is 99999: five digits in a field of
    // six, so one blank still stands before it.
    std::string text = writeCt({{0, 99997, 1}}, std::string(99998, 'A'));
    std::string lastLine = "99998 A 99997 99999     1 99998\n";
    // Guards the substr below: with a shorter text the subtraction would wrap around and substr
    // would throw instead of giving a readable failure.
    ASSERT_GE(text.size(), lastLine.size());
    EXPECT_EQ(text.substr(0, 38), "99998\n    1 A     0     2 99998     1\n");
    EXPECT_EQ(text.substr(text.size() - lastLine.size()), lastLine);
    // The header "99998" and its newline take 6 characters. A row takes 32: 5 for the number, a
    // blank, the residue, four fields of 6 and the newline.
    EXPECT_EQ(text.size(), 6 + 99998 * 32u);
}

// The lines are built by counting: every line of a table long enough to
// pass 10, 100, 1000 and 10000 is what the format's fixed widths give.
TEST(CtWrite, EveryLineHasTheFixedWidths) {
    // Five digits, so the row numbers pass through each width from one digit to five.
    const std::size_t n = 12345;
    const std::string text = writeCt({{0, static_cast<int>(n) - 1, 2}}, std::string(n, 'G'));
    std::string want = std::to_string(n) + "\n";
    char line[64];
    for (std::size_t i = 1; i <= n; ++i) {
        // The stem (0, n-1, 2) in 1-based terms: 1 pairs with n and 2 with n - 1, then the same
        // two pairs seen from their 3' ends. The other rows get 0.
        const std::size_t partner = i == 1 ? n : i == 2 ? n - 1 : i == n ? 1 : i == n - 1 ? 2 : 0;
        std::snprintf(line, sizeof line, "%5zu G%6zu%6zu%6zu%6zu\n", i, i - 1, i + 1, partner, i);
        want += line;
    }
    // Compared as a bool, because EXPECT_EQ would print both texts, close to 400,000 characters
    // each, on a failure.
    EXPECT_TRUE(text == want) << "the tables differ";
}

// One table serves tables of every length, one after the other (longer,
// shorter, with strands, named), as a table of each one's own would.
TEST(CtWrite, OneTableForEveryLength) {
    // Reused through the whole loop, so rows, partners, strand breaks or a name left over from one
    // call would show up in the next.
    CtTable shared;
    // Partners are 0-based here, with -1 for unpaired, unlike the 1-based column that is written.
    // The lengths go 6, 3, 14, 4, 1, 6, and the tables after the one with strands have none, so
    // its breaks must be undone.
    const struct {
        std::string sequence;
        std::vector<int> partners;
        std::string name;
        std::vector<unsigned int> strandStarts;
    } tables[] = {
        {"GGAACC", {5, 4, -1, -1, 1, 0}, "a", {}},
        {"GAC", {2, -1, 0}, "", {}},
        {"GGGGAAAACCCCU.", {11, 10, 9, 8, -1, -1, -1, -1, 3, 2, 1, 0, -1, -1}, "long one", {}},
        {"GAAC", {3, -1, -1, 0}, "d", {2, 3}},
        {"A", {-1}, "", {}},
        {"GGAACC", {5, 4, -1, -1, 1, 0}, "again", {}},
    };
    for (const auto& t : tables) {
        std::ostringstream reused;
        shared.write(reused, t.sequence, t.partners.data(), t.name, t.strandStarts);
        std::ostringstream own;
        CtTable().write(own, t.sequence, t.partners.data(), t.name, t.strandStarts);
        EXPECT_EQ(reused.str(), own.str()) << t.sequence;
    }
    std::ostringstream again;
    // The loop only shows that a reused table equals a fresh one. This compares with the literal
    // text, so a mistake common to both is caught too.
    shared.write(again, "GAAC", tables[3].partners.data(), "d", {2, 3});
    EXPECT_EQ(again.str(),
              "4 d\n"
              "    1 G     0     2     4     1\n"
              "    2 A     1     0     0     2\n"
              "    3 A     0     0     0     1\n"
              "    4 C     0     0     1     1\n");
}

// A table filled in from pairs (either end first) gives what a fresh table
// gives from the partner list, whether the table wrote partners or pairs
// before, of a longer or a shorter sequence.
TEST(CtWrite, PairsGiveWhatThePartnerListGives) {
    // Shared over the whole loop, so the order of the cases matters: each one starts from what the
    // case before it left in the table.
    CtTable shared;
    const struct {
        std::string sequence;
        std::vector<std::pair<int, int>> pairs;
        bool partnersFirst;  // the shared table writes the partner list before
    } tables[] = {
        {"GGAACC", {{0, 5}, {4, 1}}, false},
        {"GGGGAAAACCCCU.", {{11, 0}, {1, 10}, {2, 9}}, false},
        {"GAC", {{0, 2}}, false},
        {"GGAACC", {}, true},
        {"GGGGAAAACCCCU.", {{3, 8}}, true},
        {"A.-C", {{3, 0}}, false},
        {"GGAACC", {{1, 4}}, false},
    };
    for (const auto& t : tables) {
        // Builds the partner list that the pairs stand for: both ends are entered, so {4, 1} and
        // {1, 4} give the same list, and positions without a pair stay at -1.
        std::vector<int> partners(t.sequence.size(), -1);
        for (const std::pair<int, int>& pair : t.pairs) {
            partners[static_cast<std::size_t>(pair.first)] = pair.second;
            partners[static_cast<std::size_t>(pair.second)] = pair.first;
        }
        std::ostringstream own;
        CtTable().write(own, t.sequence, partners.data());
        // Here the shared table first writes a full partner list under a name. The pairs that
        // follow must clear both: one of these cases has no pairs at all and so expects 0 in the
        // partner column of each row.
        if (t.partnersFirst) {
            std::ostringstream before;
            std::vector<int> all(t.sequence.size());
            for (std::size_t i = 0; i < all.size(); ++i) {
                // Pairs each position with its mirror image, for length 6 as 5, 4, 3, 2, 1, 0. The
                // lengths used here, 6 and 14, are even, so no position is paired with itself.
                all[i] = static_cast<int>(all.size() - 1 - i);
            }
            shared.write(before, t.sequence, all.data(), "x");
        }
        std::ostringstream reused;
        shared.writePairs(reused, t.sequence, t.pairs.data(), t.pairs.size());
        EXPECT_EQ(reused.str(), own.str()) << t.sequence;
    }
}

// 99,998 positions are the most that can be written, as the test of the largest table shows;
// 99,999 is the first count refused.
TEST(CtWriteFailure, TooManyPositionsOrStemOutsideTheSequence) {
    // From 99,999 positions on the numbers would run together
    // ("99999 A 99998100000 ..."): refused before the first line.
    for (std::size_t n : {std::size_t{99999}, std::size_t{100000}, std::size_t{250000}}) {
        EXPECT_FAILS(
            {
                std::ostringstream os;
                writeCtSingle(os, Vec<Stem>(), std::string(n, 'A'));
            },
            exactLines("Index in CT file too large!"))
            << n;
    }
    // The sequence has 8 letters, so positions run from 0 to 7 and the stem's start at 8 is the
    // first one past the end.
    EXPECT_FAILS(
        {
            std::ostringstream os;
            writeCtSingle(os, stems({{8, 9, 1}}), "GGGAAACC");
        },
        exactLines("Stem index out of bounds!"));
}

TEST(CtWrite, WriteCharsRepeatsTheCharacter) {
    std::ostringstream os;
    // A count of 0 must write nothing: no x may stand before the dashes.
    writeChars(os, 'x', 0);
    writeChars(os, '-', 3);
    EXPECT_EQ(os.str(), "---");
}

// ------------------------------------------------------- partner lists

TEST(ConvertConnections, TableOfPartnerLists) {
    struct Case {
        std::string name;
        Vec<int> partners;
        std::string sequence;
        unsigned minStemLength;
        std::vector<Triple> stems;
        // Flattened, two entries per stem in the order of the stems, and empty if no stem is
        // expected.
        std::vector<std::string> letters;  // sequence1, sequence2 of each stem
    };
    // Partners are 0-based with -1 for unpaired. In the self-pair case position 1 names itself,
    // which ends the run of (0,5) and gives no stem of its own. In the case that is not stacked,
    // (0,9) and (1,8) form a run; going on would need (2,7), but position 2 names 5, so a second
    // stem starts. A minimum of 3 then drops both, with lengths 2 and 1.
    const std::vector<Case> cases = {
        {"hairpin with letters", {8, 7, 6, -1, -1, -1, 2, 1, 0}, "GGAUAACUC", 1, {{0, 8, 3}}, {"GGA", "CUC"}},
        {"only the 5' end is read", {3, -1, -1, -1}, "GAAC", 1, {{0, 3, 1}}, {"G", "C"}},
        {"self-pair closes the run", {5, 1, -1, -1, -1, 0}, "GACAAC", 1, {{0, 5, 1}}, {"G", "C"}},
        {"new pair not stacked starts a new run", {9, 8, 5, -1, -1, 2, -1, -1, 1, 0}, "GGGAACAACC", 1,
         {{0, 9, 2}, {2, 5, 1}}, {"GG", "CC", "G", "C"}},
        {"minimum length 3", {9, 8, 5, -1, -1, 2, -1, -1, 1, 0}, "GGGAACAACC", 3, {}, {}},
        {"empty sequence with empty list", {}, "", 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec<Stem> result = convertConnectionsToStems(c.partners, c.minStemLength, c.sequence);
        EXPECT_EQ(triples(result), c.stems);
        std::vector<std::string> letters;
        for (const Stem& s : result) {
            letters.push_back(s.getSequence1());
            letters.push_back(s.getSequence2());
            EXPECT_EQ(s.getEnergy(), 0.0);
        }
        EXPECT_EQ(letters, c.letters);
    }
}

// The list has 3 entries. Four letters trip the assertion, while an empty sequence is caught
// earlier with a message of its own; it is accepted only together with an empty list.
TEST(ConvertConnectionsFailure, SequenceMustMatchTheList) {
    Vec<int> partners = {2, -1, 0};
    EXPECT_FAILS(convertConnectionsToStems(partners, 1, "GAUC"), assertionReport("convertConnectionsToStems"));
    EXPECT_FAILS(convertConnectionsToStems(partners, 1, ""), exactLines("Internal error in line 17!"));
}

// Pair k of a stem joins start + k with stop - k, so (0,8,3) fills 0-8, 1-7 and 2-6. Overlapping
// stems are not refused, and the result can then be one-sided, as the last check shows.
TEST(ConvertStemsToConnections, PartnersOfEveryPairAndLaterStemWins) {
    EXPECT_EQ(convertStemsToConnections(stems({{0, 8, 3}}), 9), (Vec<int>{8, 7, 6, -1, -1, -1, 2, 1, 0}));
    EXPECT_EQ(convertStemsToConnections(stems({}), 3), (Vec<int>{-1, -1, -1}));
    // position 0 is shared: its partner comes from the later stem, and 9
    // still names 0
    EXPECT_EQ(convertStemsToConnections(stems({{0, 9, 1}, {0, 5, 1}}), 10),
              (Vec<int>{5, -1, -1, -1, -1, 0, -1, -1, -1, 0}));
}

TEST(ConvertStemsToConnectionsFailure, StemsOutsideTheList) {
    struct Case {
        Triple stem;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{10, 12, 1}, "Stem index out of bounds!"},  // start at the list length
        {{0, 1, 3}, "Stem index out of bounds!"},    // stop - 2 below 0
        {{0, 10, 1}, "Range error."},                // stop at the list length
        {{-1, 5, 1}, "Range error."},                // start below 0
    };
    for (const Case& c : cases) {
        Vec<Stem> list = stems({c.stem});
        EXPECT_FAILS(convertStemsToConnections(list, 10), exactLines(c.message));
    }
}

TEST(ConvertConnections, StemsSurviveTheRoundTripThroughPartners) {
    // The round trip holds because these stems share no position, are sorted by start and do not
    // continue one another. Neighbours such as (0,9,1) and (1,8,1) would come back joined as
    // (0,9,2). The minimum length of 1 is needed to keep the last stem.
    Vec<Stem> original = stems({{0, 30, 4}, {5, 14, 3}, {16, 25, 2}, {32, 39, 1}});
    Vec<int> partners = convertStemsToConnections(original, 40);
    EXPECT_EQ(triples(convertConnectionsToStems(partners, 1, std::string(40, 'N'))), triples(original));
    // isPartOfStem is given the partner found at a position, not the position itself. Positions 0
    // and 39 are the outer ends of the first and last stem; 31 lies between the two and holds -1.
    for (int p : {0, 31, 39}) {
        EXPECT_EQ(isPartOfStem(partners[p]), p != 31);
    }
}
