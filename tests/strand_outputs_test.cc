// Structures of several strands through every output id of the format
// table: an output that carries strands writes what it writes for the same
// structure as one chain, with only the strand marks added ('&' at each
// break of a sequence or bracket line, the CT chain break), or in the
// drawings every base and pair of the one chain with a backbone, the 5' and
// 3' marks and a name per strand, the strands' ends apart; every other
// output refuses the structure, and with --join-strands
// writes exactly what the one chain gives. So no output holds a strand mark
// as a base and no position moves. Made-up structures in each strand
// layout, each beside its one-chain twin, and the real two- and
// three-strand outputs of RNAcofold, RNAmultifold, bifold and DuplexFold in
// the shared folder, whose records are checked against an independent
// reading of each file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "consensus2/formattable.h"
#include "support/process.h"
#include "consensus2/svgdrawing.h"
#include "support/realdata.h"
#include "support/drawnstrands.h"
#include "support/textlines.h"

namespace fs = std::filesystem;

namespace {

using Starts = std::vector<std::size_t>;

using textlines::linesOf;
using textlines::wordsOf;

std::string withMarks(const std::string& line, const Starts& starts) {
    std::string marked;
    std::size_t from = 0;
    for (const std::size_t start : starts) {
        marked += line.substr(from, start - from) + "&";
        from = start;
    }
    return marked + line.substr(from);
}

// The text without its lines that hold what.
std::string withoutLinesHolding(const std::string& text, const std::string& what) {
    std::string kept;
    for (const std::string& line : linesOf(text)) {
        if (line.find(what) == std::string::npos) {
            kept += line + "\n";
        }
    }
    return kept;
}

// Standard error without the notes of --join-strands.
std::string withoutJoinNotes(const std::string& err) {
    return withoutLinesHolding(err, "were joined into one chain (--join-strands).");
}

// Whether a strand mark stands anywhere in an output (in a drawing, as the
// text of an element: escaped, or a sign alone).
bool holdsStrandMark(const std::string& out) {
    if (out.starts_with("<?xml")) {
        return out.find("&amp;") != std::string::npos || out.find(">+<") != std::string::npos;
    }
    return out.find_first_of("&+") != std::string::npos;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// A CT table of several strands against the same table of one chain: the
// same positions, letters and partners; the previous position 0 exactly at
// each strand's first line, the next 0 at each strand's last, and each
// strand numbered from 1.
void expectChainBreaks(const std::string& marked, const std::string& plain, const Starts& starts) {
    const std::vector<std::string> m = linesOf(marked);
    const std::vector<std::string> p = linesOf(plain);
    ASSERT_EQ(m.size(), p.size());
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0], p[0]);
    const std::size_t n = m.size() - 1;
    std::size_t strandStart = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::vector<std::string> mw = wordsOf(m[i + 1]);
        const std::vector<std::string> pw = wordsOf(p[i + 1]);
        ASSERT_EQ(mw.size(), 6u) << m[i + 1];
        ASSERT_EQ(pw.size(), 6u) << p[i + 1];
        EXPECT_EQ(mw[0], pw[0]);
        EXPECT_EQ(mw[1], pw[1]);
        EXPECT_EQ(mw[4], pw[4]);
        const bool first = i == 0 || std::count(starts.begin(), starts.end(), i) > 0;
        const bool last = i + 1 == n || std::count(starts.begin(), starts.end(), i + 1) > 0;
        if (first) {
            strandStart = i;
        }
        EXPECT_EQ(mw[2], first ? "0" : std::to_string(i)) << m[i + 1];
        EXPECT_EQ(mw[3], last ? "0" : std::to_string(i + 2)) << m[i + 1];
        EXPECT_EQ(mw[5], std::to_string(i - strandStart + 1)) << m[i + 1];
    }
}

// What an output that carries strands writes of the marked structure,
// against what it writes of the one chain (length positions).
void expectCarried(int id, const RunResult& marked, const RunResult& plain, const Starts& starts,
                   std::size_t length) {
    if (id == 4) {
        expectChainBreaks(marked.out, plain.out, starts);
    } else if (id == 21 || id == 22) {
        expectDrawnStrands(marked.out, plain.out, starts, id == 21, kRadiatePixelsPerUnit * kBaseSpacing,
                           static_cast<double>(kArcBreak));
    } else if (id == 23) {
        EXPECT_EQ(marked.out, plain.out);
    } else {
        // Bracket and folding records: every sequence or bracket line marked.
        const std::vector<std::string> m = linesOf(marked.out);
        const std::vector<std::string> p = linesOf(plain.out);
        ASSERT_EQ(m.size(), p.size());
        for (std::size_t k = 0; k < m.size(); ++k) {
            const bool position = p[k].size() == length && p[k][0] != '>';
            EXPECT_EQ(m[k], position ? withMarks(p[k], starts) : p[k]);
        }
        EXPECT_GT(count(marked.out, "&"), 0u);
    }
}

std::string refusal(int id, const std::string& layout) {
    return "The structure has " + layout + ", which output id " + std::to_string(id) +
           " cannot mark: outputs 2, 4, 7, 17, 20, 21, 22 and 23 carry strands. Give --join-strands to write "
           "them as one chain.\n";
}

// Every output id on the marked input and on its one chain (the plain file,
// or the marked one with --join-strands when there is none). layout is the
// strand layout as the refusal names it.
void checkEveryOutput(const fs::path& folder, const std::string& marked, const std::string& plain,
                      const std::string& inputId, const Starts& starts, std::size_t length,
                      const std::string& layout) {
    for (const OutputFormat& format : outputFormats()) {
        const int id = static_cast<int>(format.id);
        SCOPED_TRACE(marked + " --of " + std::to_string(id));
        const auto args = [&](const std::string& file, bool join) {
            std::vector<std::string> a = {"-i", file, "--if", inputId, "--of", std::to_string(id)};
            if (format.comparesWithReference) {
                a.insert(a.end(), {"--compare", file});
            }
            if (join) {
                a.push_back("--join-strands");
            }
            return a;
        };
        const RunResult joined = runProgram(RIBOMORPH_BINARY, args(marked, true), folder);
        const RunResult markedRun = runProgram(RIBOMORPH_BINARY, args(marked, false), folder);
        const RunResult plainRun =
            plain.empty() ? joined : runProgram(RIBOMORPH_BINARY, args(plain, false), folder);
        // Joined, the strands are gone: what the one chain gives, mark-free.
        EXPECT_EQ(joined.exitCode, plainRun.exitCode);
        EXPECT_EQ(joined.out, plainRun.out);
        EXPECT_EQ(withoutJoinNotes(joined.err), withoutJoinNotes(plainRun.err));
        EXPECT_FALSE(holdsStrandMark(joined.out)) << joined.out;
        if (!format.carriesStrands) {
            EXPECT_EQ(markedRun.exitCode, 1);
            EXPECT_EQ(markedRun.out, "");
            const std::string expected = refusal(id, layout);
            EXPECT_TRUE(markedRun.err.ends_with(expected)) << markedRun.err;
            continue;
        }
        EXPECT_EQ(markedRun.exitCode, plainRun.exitCode) << markedRun.err;
        EXPECT_EQ(markedRun.err, withoutJoinNotes(plainRun.err));
        if (markedRun.exitCode == 0 && plainRun.exitCode == 0) {
            expectCarried(id, markedRun, plainRun, starts, length);
        }
    }
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct Twin {
    std::string name;
    std::string inputId;
    std::string marked;
    std::string plain;
    Starts starts;
    std::size_t length;
    std::string layout;
};

// The one chain of the two CT duplexes below, under the name given.
std::string plainDuplexCt(const std::string& name) {
    return "8 " + name +
           "\n"
           "    1 G       0    2    8    1\n"
           "    2 G       1    3    7    2\n"
           "    3 A       2    4    0    3\n"
           "    4 A       3    5    0    4\n"
           "    5 U       4    6    0    5\n"
           "    6 U       5    7    0    6\n"
           "    7 C       6    8    2    7\n"
           "    8 C       7    0    1    8\n";
}

const Twin kTwins[] = {
    {"duplex.txt", "8", ">duplex\nGGGGAAAA&UUUUCCCC\n((((....&)))).... (-1.20)\n",
     ">duplex\nGGGGAAAAUUUUCCCC\n((((....)))).... (-1.20)\n", {8}, 16, "2 strands of 8 and 8 positions"},
    {"nupack.txt", "8", ">nupack\nGGGAA+UUCCC+GAAAC\n(((..+..)))+(...)\n", ">nupack\nGGGAAUUCCCGAAAC\n(((....)))(...)\n",
     {5, 10}, 15, "3 strands of 5, 5 and 5 positions"},
    {"knot.db", "2", ">knot\n((((..[[[&..))))..]]]\n", ">knot\n((((..[[[..))))..]]]\n", {9}, 20,
     "2 strands of 9 and 11 positions"},
    {"break.ct", "4",
     "8 duplex\n"
     "    1 G       0    2    8    1\n"
     "    2 G       1    3    7    2\n"
     "    3 A       2    4    0    3\n"
     "    4 A       3    0    0    4\n"
     "    5 U       0    6    0    1\n"
     "    6 U       5    7    0    2\n"
     "    7 C       6    8    2    3\n"
     "    8 C       7    0    1    4\n",
     plainDuplexCt("duplex"),
     {4}, 8, "2 strands of 4 and 4 positions"},
    {"linker.ct", "4",
     "   11  ENERGY = -3.1  a_b\n"
     "    1 G       0    2   11    1\n"
     "    2 G       1    3   10    2\n"
     "    3 A       2    4    0    3\n"
     "    4 A       3    5    0    4\n"
     "    5 I       4    6    0    0\n"
     "    6 I       5    7    0    0\n"
     "    7 I       6    8    0    0\n"
     "    8 U       7    9    0    1\n"
     "    9 U       8   10    0    2\n"
     "   10 C       9   11    2    3\n"
     "   11 C      10    0    1    4\n",
     plainDuplexCt("a_b"),
     {4}, 8, "2 strands of 4 and 4 positions"},
};

TEST(StrandOutputs, EveryOutputCarriesOrRefusesTheStrandsOfEachLayout) {
    TempFolder folder("strand_outputs");
    for (const Twin& twin : kTwins) {
        writeFile(folder.path() / twin.name, twin.marked);
        writeFile(folder.path() / ("plain-" + twin.name), twin.plain);
        checkEveryOutput(folder.path(), twin.name, "plain-" + twin.name, twin.inputId, twin.starts, twin.length,
                         twin.layout);
    }
}

// Dot-bracket to CT and back, in the notation it came in: byte for byte,
// strand names and all.
TEST(StrandOutputs, RoundTripsThroughCtChangeNothing) {
    TempFolder folder("strand_round_trip");
    struct Case {
        std::string record;
        std::string header;  // of the CT table
        std::string layout;  // as the BPSEQ refusal names it; empty: written
    };
    const Case cases[] = {
        {">a&b\nGGGGAAAA&UUUUCCCC\n((((....&))))....\n", "16 a&b", "2 strands (a, b) of 8 and 8 positions"},
        {">x&y&z\nGGGAA&UUCCC&GAAAC\n(((..&..)))&(...)\n", "15 x&y&z", "3 strands (x, y, z) of 5, 5 and 5 positions"},
        {">dimer\nGGGAA&UUCCC\n((((.&.))))\n", "10 dimer", "2 strands of 5 and 5 positions"},
        {">one\nGGGGAAAUUCCC\n((((....))))\n", "12 one", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        writeFile(folder.path() / "in.txt", c.record);
        const RunResult ct = runProgram(RIBOMORPH_BINARY, {"-i", "in.txt", "--if", "8", "--of", "4"}, folder.path());
        ASSERT_EQ(ct.exitCode, 0) << ct.err;
        EXPECT_EQ(linesOf(ct.out)[0], c.header);
        writeFile(folder.path() / "out.ct", ct.out);
        const RunResult back = runProgram(
            RIBOMORPH_BINARY, {"-i", "out.ct", "--if", "4", "--of", "20", "--notation", "dotbracket"}, folder.path());
        ASSERT_EQ(back.exitCode, 0) << back.err;
        EXPECT_EQ(back.out, c.record);
        EXPECT_EQ(back.err, "");
        // The strands come back with their names: BPSEQ refuses them, naming them.
        const RunResult bpseq = runProgram(RIBOMORPH_BINARY, {"-i", "out.ct", "--if", "4", "--of", "19"}, folder.path());
        if (c.layout.empty()) {
            EXPECT_EQ(bpseq.exitCode, 0) << bpseq.err;
        } else {
            EXPECT_EQ(bpseq.exitCode, 1);
            EXPECT_EQ(bpseq.err, refusal(19, c.layout));
        }
    }
}

// ------------------------------------------------------- the real files

// A record as an independent reading of the file gives it: the bases
// without strand marks, the pairs (0-based, first < second), the strand
// starts.
struct Expected {
    std::string sequence;
    std::set<std::pair<int, int>> pairs;
    Starts starts;
};

// The pairs of a bracket line without strand marks: (), [], {}, <> and the
// letters Aa to Zz, upper case opening.
std::set<std::pair<int, int>> bracketPairs(const std::string& line) {
    std::map<char, std::vector<int>> open;
    std::set<std::pair<int, int>> pairs;
    const std::string opening = "([{<", closing = ")]}>";
    for (int i = 0; i < static_cast<int>(line.size()); ++i) {
        const char c = line[static_cast<std::size_t>(i)];
        if (opening.find(c) != std::string::npos || (c >= 'A' && c <= 'Z')) {
            open[c].push_back(i);
        } else if (closing.find(c) != std::string::npos || (c >= 'a' && c <= 'z')) {
            const char o = closing.find(c) != std::string::npos ? opening[closing.find(c)]
                                                                : static_cast<char>(c - 'a' + 'A');
            EXPECT_FALSE(open[o].empty()) << line;
            if (!open[o].empty()) {
                pairs.insert({open[o].back(), i});
                open[o].pop_back();
            }
        }
    }
    return pairs;
}

// The marks out of a line: where the strands after the first start.
Starts takeMarks(std::string& line) {
    Starts starts;
    std::string kept;
    for (const char c : line) {
        if (c == '&') {
            starts.push_back(kept.size());
        } else {
            kept += c;
        }
    }
    line = kept;
    return starts;
}

// RNAcofold and RNAmultifold: '>name', the sequence, the structure (and
// with -p the ensemble lines): one record.
std::vector<Expected> expectedOfViennaDimer(const std::vector<std::string>& lines) {
    Expected e;
    e.sequence = lines.at(1);
    e.starts = takeMarks(e.sequence);
    std::string structure = wordsOf(lines.at(2)).at(0);
    EXPECT_EQ(takeMarks(structure), e.starts);
    e.pairs = bracketPairs(structure);
    return {e};
}

// bifold and DuplexFold: one table per structure, strand 1, the linker rows
// I (numbered 0 in the last column), strand 2.
std::vector<Expected> expectedOfLinkerCt(const std::vector<std::string>& lines) {
    std::vector<Expected> records;
    for (std::size_t k = 0; k < lines.size();) {
        const std::vector<std::string> header = wordsOf(lines[k]);
        if (header.empty()) {
            ++k;
            continue;
        }
        const std::size_t n = std::stoul(header[0]);
        std::vector<int> newIndex(n + 1, -1);
        std::vector<std::vector<std::string>> rows;
        Expected e;
        for (std::size_t i = 1; i <= n; ++i) {
            rows.push_back(wordsOf(lines.at(k + i)));
            if (rows.back()[1] == "I" && rows.back()[5] == "0") {
                if (e.starts.empty()) {
                    e.starts.push_back(e.sequence.size());
                }
                continue;
            }
            newIndex[i] = static_cast<int>(e.sequence.size());
            e.sequence += rows.back()[1];
        }
        for (std::size_t i = 1; i <= n; ++i) {
            const int partner = std::stoi(rows[i - 1][4]);
            if (partner > 0 && newIndex[i] >= 0 && newIndex[i] < newIndex[static_cast<std::size_t>(partner)]) {
                e.pairs.insert({newIndex[i], newIndex[static_cast<std::size_t>(partner)]});
            }
        }
        records.push_back(e);
        k += n + 1;
    }
    return records;
}

// The records of --of 20 --notation dotbracket, read as the expectations are.
std::vector<Expected> recordsWritten(const std::string& out) {
    const std::vector<std::string> lines = linesOf(out);
    std::vector<Expected> records;
    for (std::size_t k = 0; k + 2 < lines.size(); k += 3) {
        Expected e;
        e.sequence = lines[k + 1];
        e.starts = takeMarks(e.sequence);
        std::string structure = lines[k + 2];
        EXPECT_EQ(takeMarks(structure), e.starts) << lines[k];
        e.pairs = bracketPairs(structure);
        records.push_back(e);
    }
    return records;
}

std::string layoutOf(const Expected& e) {
    std::string text = std::to_string(e.starts.size() + 1) + " strands of ";
    std::size_t from = 0;
    for (std::size_t k = 0; k <= e.starts.size(); ++k) {
        const std::size_t to = k < e.starts.size() ? e.starts[k] : e.sequence.size();
        text += (k == 0 ? "" : (k == e.starts.size() ? " and " : ", ")) + std::to_string(to - from);
        from = to;
    }
    return text + " positions";
}

TEST(StrandOutputsShared, RealTwoAndThreeStrandOutputsReadRightAndWrittenEverywhere) {
    const fs::path producers = realdata::requireShared("producers");
    if (producers.empty()) {
        return;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(producers)) {
        const std::string name = entry.path().filename().string();
        for (const char* program : {".RNAcofold", ".RNAmultifold", ".bifold.", ".DuplexFold."}) {
            if (name.find(program) != std::string::npos) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 20u);
    TempFolder folder("strand_outputs_shared");
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string text;
        ASSERT_TRUE(readWholeFile(file, text));
        const bool ct = file.extension() == ".ct";
        const std::vector<Expected> expected = ct ? expectedOfLinkerCt(linesOf(text)) : expectedOfViennaDimer(linesOf(text));
        const RunResult all = runProgram(RIBOMORPH_BINARY,
                                         {"-i", file.string(), "--if", "auto", "--all", "--of", "20", "--notation",
                                          "dotbracket"},
                                         folder.path());
        ASSERT_EQ(all.exitCode, 0) << all.err;
        const std::vector<Expected> got = recordsWritten(all.out);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t r = 0; r < got.size(); ++r) {
            EXPECT_EQ(got[r].sequence, expected[r].sequence) << r;
            EXPECT_EQ(got[r].starts, expected[r].starts) << r;
            EXPECT_EQ(got[r].pairs, expected[r].pairs) << r;
        }
        // The first record through every output id, its one chain by
        // --join-strands.
        std::string first = text;
        if (ct) {
            const std::vector<std::string> lines = linesOf(text);
            first.clear();
            for (std::size_t k = 0; k <= std::stoul(wordsOf(lines[0])[0]); ++k) {
                first += lines[k] + "\n";
            }
        }
        writeFile(folder.path() / "first.in", first);
        checkEveryOutput(folder.path(), "first.in", "", ct ? "4" : "8", expected[0].starts,
                         expected[0].sequence.size(), layoutOf(expected[0]));
    }
}

}  // namespace
