// bpRNA structure files (.st): segments, the choice of knots, the element
// lines of small structures, properties on generated structures, and (suite
// BpRnaShared) bpRNA's own files of the shared folder written again from
// their structures and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "consensus2/bprna.h"
#include "consensus2/foldingoutput.h"
#include "consensus2/ribomorphRun.h"
#include "consensus2/stemhelp.h"
#include "failures.h"
#include "in_process.h"
#include "support/realdata.h"
#include "support/textlines.h"

namespace fs = std::filesystem;

namespace {

using testhelp::runInProcess;

// The partner list of a dot-bracket line: () [] {} <> and Aa..Zz, one stack
// per kind.
std::vector<int> partnersOf(const std::string& brackets) {
    std::vector<int> partner(brackets.size(), -1);
    std::vector<std::vector<int>> open(128);
    const std::string opening = "([{<";
    const std::string closing = ")]}>";
    for (int i = 0; i < static_cast<int>(brackets.size()); ++i) {
        const char c = brackets[static_cast<std::size_t>(i)];
        int kind = -1;
        bool opens = false;
        if (opening.find(c) != std::string::npos) {
            kind = static_cast<int>(opening.find(c));
            opens = true;
        } else if (closing.find(c) != std::string::npos) {
            kind = static_cast<int>(closing.find(c));
        } else if (c >= 'A' && c <= 'Z') {
            kind = 4 + c - 'A';
            opens = true;
        } else if (c >= 'a' && c <= 'z') {
            kind = 4 + c - 'a';
        }
        if (kind < 0) {
            continue;
        }
        if (opens) {
            open[static_cast<std::size_t>(kind)].push_back(i);
        } else {
            const int j = open[static_cast<std::size_t>(kind)].back();
            open[static_cast<std::size_t>(kind)].pop_back();
            partner[static_cast<std::size_t>(i)] = j;
            partner[static_cast<std::size_t>(j)] = i;
        }
    }
    return partner;
}

using textlines::linesOf;

// The line of the file that starts with the header and the knots' bracket
// line (the line after the sequence).
std::string bracketLine(const std::string& file) {
    const std::vector<std::string> lines = linesOf(file);
    std::size_t k = 0;
    while (k < lines.size() && lines[k].starts_with("#")) {
        ++k;
    }
    return k + 1 < lines.size() ? lines[k + 1] : "";
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(BpRnaSegments, AChainOfPairsRunsOverBulgesAndLoopsAndStopsAtBranches) {
    struct Case {
        std::string brackets;
        std::vector<std::vector<int>> expected;  // a, b, c, d, weight (1-based)
    };
    const std::vector<Case> cases = {
        {"((((...))))", {{1, 4, 8, 11, 4}}},
        {"((.((...)).))", {{1, 5, 9, 13, 4}}},
        {"((..((...))))", {{1, 6, 10, 13, 4}}},
        {"((((()))))", {{1, 5, 6, 10, 5}}},
        {"((..))((..))", {{1, 2, 5, 6, 2}, {7, 8, 11, 12, 2}}},
        {"(((..)).(..))", {{1, 1, 13, 13, 1}, {2, 3, 6, 7, 2}, {9, 9, 12, 12, 1}}},
        // a knot pair between the 5' ends cuts the chain
        {"((.[((..)).))..]", {{1, 2, 12, 13, 2}, {4, 4, 16, 16, 1}, {5, 6, 9, 10, 2}}},
        {"....", {}},
    };
    for (const Case& c : cases) {
        const BpRnaSegments segments = bpRnaSegments(partnersOf(c.brackets));
        std::vector<std::vector<int>> got;
        for (const BpRnaSegment& s : segments.list) {
            got.push_back({s.a + 1, s.b + 1, s.c + 1, s.d + 1, s.weight});
        }
        EXPECT_EQ(got, c.expected) << c.brackets;
    }
}

// Which segments become knots: the bracket line bpRNA writes for a
// structure (given here with every pair as '(' ')' where that is possible,
// else as the input's brackets), and its warnings.
TEST(BpRnaKnots, TheRulesOfEachShapeOfConflict) {
    struct Case {
        std::string name;
        std::string input;
        std::string written;
        std::size_t warnings;
    };
    const std::vector<Case> cases = {
        {"two: the lighter", "(((..[[..)))..]]", "(((..[[..)))..]]", 0},
        {"two: the lighter, 5' of the heavier", "((..[[[..))..]]]", "[[..(((..]]..)))", 0},
        {"two equal: the more 5', with a warning", "((..[[..))..]]", "[[..((..]]..))", 1},
        {"path of three, middle as heavy as both ends: the middle", "((.[[[.)).((.]]].))",
         "((.[[[.)).((.]]].))", 0},
        {"path of three, middle lighter: the middle", "(((.[[.))).(((.]].)))", "(((.[[.))).(((.]].)))", 0},
        {"path of three, middle heavier than both ends: the ends", "((.[[[[[.)).((.]]]]].))",
         "[[.(((((.]].[[.))))).]]", 0},
        // weights 2, 3, 3, 2: the walk from the 5' end keeps the first and
        // third; from the other end (bpRNA's choice of end follows Perl's
        // hash order) it would keep the second and fourth
        {"path of four: the heaviest set without neighbours, from the 5' end", "(([[[))(((]]][[)))]]",
         "(([[[))(((]]][[)))]]", 0},
        {"a segment crossing three others: the one in the middle", "(.(.(.[[[[..).).)..]]]]",
         "[.[.[.((((..].].]..))))", 0},
        {"nested, nothing to choose", "((..((..))..))", "((..((..))..))", 0},
    };
    for (const Case& c : cases) {
        const std::string sequence(c.input.size(), 'A');
        const std::string file = bpRnaStructureFile("x", sequence, partnersOf(c.input));
        EXPECT_EQ(bracketLine(file), c.written) << c.name;
        const BpRnaKnots knots = bpRnaKnots(bpRnaSegments(partnersOf(c.input)));
        EXPECT_EQ(knots.warnings.size(), c.warnings) << c.name;
    }
}

// The lines of a small structure with a multiloop, hairpins, both tails
// and a knot from a hairpin to the 3' tail (a path of three segments whose
// middle is the lightest), with non-canonical pairs.
TEST(BpRnaFile, EveryLineOfASmallStructure) {
    const std::string sequence = "GGACAGCAAUGCGUACGCAAAGUCCGUACUGGA";
    const std::string brackets = ".(((.((..[[.))...((..)).)))..]]..";
    const std::string expected =
        "#Name: demo\n"
        "#Length:  33 \n"
        "#PageNumber: 2\n"
        "GGACAGCAAUGCGUACGCAAAGUCCGUACUGGA\n"
        ".(((.((..[[.))...((..)).)))..]]..\n"
        "ESSSMSSHHHHHSSMMMSSHHSSMSSSEEEEEE\n"
        "NNNNNNNNNKKNNNNNNNNNNNNNNNNNNKKNN\n"
        "S1 2..4 \"GAC\" 25..27 \"CGU\"\n"
        "S2 6..7 \"GC\" 13..14 \"GU\"\n"
        "S3 18..19 \"CA\" 22..23 \"GU\"\n"
        "H1 8..12 \"AAUGC\" (7,13) C:G PK{1}\n"
        "H2 20..21 \"AA\" (19,22) A:G \n"
        "M1.1 5..5 \"A\" (4,25) C:C (6,14) G:U \n"
        "M1.2 15..17 \"ACG\" (14,6) U:G (18,23) C:U \n"
        "M1.3 24..24 \"C\" (23,18) U:C (25,4) C:C \n"
        "E1 1..1 \"G\" \n"
        "E2 28..33 \"ACUGGA\" PK{1}\n"
        "PK1 2bp 10..11 30..31 H1 8..12 E2 28..33\n"
        "PK1.1 10 U 31 G\n"
        "PK1.2 11 G 30 U\n"
        "NCBP1 3 A 26 G S1\n"
        "NCBP2 4 C 25 C S1\n"
        "NCBP3 18 C 23 U S3\n"
        "NCBP4 19 A 22 G S3\n"
        "segment1 3bp 2..4 GAC 25..27 CGU\n"
        "segment2 2bp 6..7 GC 13..14 GU\n"
        "segment3 2bp 18..19 CA 22..23 GU\n";
    EXPECT_EQ(bpRnaStructureFile("demo", sequence, partnersOf(brackets)), expected);
}

// On generated structures: the knot-free pairs are nested, every pair is
// written once in the bracket line (it reads back to the same pairs), and
// every knot has its PK line (which names the two loops of its strands, or
// the run ends).
TEST(BpRnaFile, GeneratedStructuresGiveNestedKnotFreePairsAndReadBack) {
    std::mt19937 random(25);
    for (int round = 0; round < 300; ++round) {
        const int n = 10 + static_cast<int>(random() % 120);
        std::vector<int> partner(static_cast<std::size_t>(n), -1);
        const int tries = static_cast<int>(random() % 40);
        for (int t = 0; t < tries; ++t) {
            // helices of random length at random places
            const int i = static_cast<int>(random() % static_cast<unsigned>(n));
            const int j = static_cast<int>(random() % static_cast<unsigned>(n));
            const int length = 1 + static_cast<int>(random() % 5);
            for (int k = 0; k < length; ++k) {
                const int a = std::min(i, j) + k;
                const int b = std::max(i, j) - k;
                if (a + 1 >= b || partner[static_cast<std::size_t>(a)] >= 0 ||
                    partner[static_cast<std::size_t>(b)] >= 0) {
                    break;
                }
                partner[static_cast<std::size_t>(a)] = b;
                partner[static_cast<std::size_t>(b)] = a;
            }
        }
        std::string sequence;
        for (int k = 0; k < n; ++k) {
            sequence += "ACGU"[random() % 4];
        }
        const std::string file = bpRnaStructureFile("g", sequence, partner);
        const std::string brackets = bracketLine(file);
        ASSERT_EQ(partnersOf(brackets), partner) << file;
        // the knot-free pairs, '(' ')', never cross
        std::vector<int> open;
        for (int k = 0; k < n; ++k) {
            const char c = brackets[static_cast<std::size_t>(k)];
            if (c == '(') {
                open.push_back(k);
            } else if (c == ')') {
                ASSERT_FALSE(open.empty()) << file;
                ASSERT_EQ(partner[static_cast<std::size_t>(k)], open.back()) << file;
                open.pop_back();
            }
        }
        const std::vector<std::string> lines = linesOf(file);
        const BpRnaKnots knots = bpRnaKnots(bpRnaSegments(partner));
        const long pkLines = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("PK") && line.find("bp ") != std::string::npos;  // not the PKn.m lines
        });
        EXPECT_EQ(pkLines, static_cast<long>(knots.segments.size())) << file;
    }
}

TEST(BpRnaFile, HeaderLengthAndPagesFollowTheSegmentsAndKnots) {
    struct Case {
        std::string brackets;
        std::string length;
        std::string pages;
    };
    const std::vector<Case> cases = {
        {"((..))", "#Length: 6", "#PageNumber: 1"},
        {"((..))((..))", "#Length:  12 ", "#PageNumber: 1"},
        {"(((..[[..)))..]]", "#Length: ,16,", "#PageNumber: 2"},
        {"......", "#Length: 6", "#PageNumber: 0"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines =
            linesOf(bpRnaStructureFile("x", std::string(c.brackets.size(), 'G'), partnersOf(c.brackets)));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[1], c.length) << c.brackets;
        EXPECT_EQ(lines[2], c.pages) << c.brackets;
    }
}

// 30 pairs that all cross one another: 29 become knots, each on a page of
// its own, the most bpRNA's dot-bracket has; one more pair is refused.
TEST(BpRnaFile, TwentyNinePagesAreTheMost) {
    auto crossing = [](int count) {
        std::vector<int> partner(2 * static_cast<std::size_t>(count), -1);
        for (int k = 0; k < count; ++k) {
            partner[static_cast<std::size_t>(k)] = count + k;
            partner[static_cast<std::size_t>(count + k)] = k;
        }
        return partner;
    };
    const std::vector<std::string> lines = linesOf(bpRnaStructureFile("x", std::string(60, 'G'), crossing(30)));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "#PageNumber: 30");
    EXPECT_FAILS(bpRnaStructureFile("x", std::string(62, 'G'), crossing(31)),
                 "its pseudoknots need more than 29 bracket pages, the most bpRNA.s dot-bracket has");
}

// Helices that nearly all cross one another are refused before their
// conflicts take quadratic memory, or the rounds of knot choice cubic time.
TEST(BpRnaFile, StructuresThatCrossTooOftenAreRefused) {
    auto crossing = [](int count) {
        std::vector<int> partner(2 * static_cast<std::size_t>(count), -1);
        for (int k = 0; k < count; ++k) {
            partner[static_cast<std::size_t>(k)] = count + k;
            partner[static_cast<std::size_t>(count + k)] = k;
        }
        return partner;
    };
    EXPECT_FAILS(bpRnaStructureFile("x", std::string(4200, 'G'), crossing(2100)),
                 "its helices cross one another more than 2000000 times");
    EXPECT_FAILS(bpRnaStructureFile("x", std::string(2000, 'G'), crossing(1000)),
                 "too often to choose the pseudoknots in fewer than 200000000 steps");
}

namespace {

// The input each file of the shared bprna folder was made from.
fs::path sourceOf(const fs::path& shared, const std::string& name) {
    if (fs::exists(shared / "rfam" / (name + ".ct"))) {
        return shared / "rfam" / (name + ".ct");
    }
    return shared / "structures" / "rnastrand" / (name + (name == "SPR_00001" ? ".dp" : ".bpseq"));
}


// The lines of a .st text with the NCBP lines, whose order bpRNA varies,
// taken out, and those lines without their numbers as a set.
struct Comparable {
    std::vector<std::string> lines;
    std::multiset<std::string> nonCanonical;
    bool operator==(const Comparable&) const = default;
};

Comparable comparable(const std::string& text, bool skipName = false) {
    Comparable c;
    for (const std::string& line : linesOf(text)) {
        if (line.starts_with("NCBP")) {
            c.nonCanonical.insert(line.substr(line.find(' ')));
        } else if (!(skipName && line.starts_with("#Name:"))) {
            c.lines.push_back(line);
        }
    }
    return c;
}

std::string upperCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}
std::vector<std::string> upperCased(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        line = upperCased(line);
    }
    return lines;
}

std::vector<fs::path> stFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".st") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The 1-based pairs "i j" of a BPSEQ text written by the program.
std::vector<std::string> pairsOfBpseq(const std::string& bpseq) {
    std::vector<std::string> pairs;
    for (const std::string& line : linesOf(bpseq)) {
        std::istringstream words(line);
        std::string index, base, partner;
        if (words >> index >> base >> partner && index != "#") {
            pairs.push_back(index + ' ' + partner);
        }
    }
    return pairs;
}

}  // namespace

// Each .st file that bpRNA wrote, read (--if auto) and written again: the
// same bytes but for the order of the NCBP lines.
TEST(BpRnaShared, BpRnasOwnFilesAreWrittenAgainFromTheirStructures) {
    const fs::path folder = realdata::requireShared("bprna");
    if (folder.empty()) {
        return;
    }
    const std::vector<fs::path> files = stFiles(folder);
    ASSERT_EQ(files.size(), 19u);
    for (const fs::path& file : files) {
        const std::string written = runInProcess({"-i", file.string(), "--if", "auto", "--of", "24"});
        EXPECT_EQ(comparable(written), comparable(slurp(file))) << file;
    }
}

// From the inputs bpRNA was given (BPSEQ, CT, the unwrapped .dp): the same
// file but for the name, which bpRNA takes from the file name, and the
// case of the letters, which the CT and BPSEQ readers make upper case
// (ASE_00001 and PDB_00045 have lower-case residues; there, lower-case pairs
// are non-canonical for bpRNA, so their NCBP lines differ too). And the
// .st files read back give the pairs of those inputs.
TEST(BpRnaShared, TheInputsOfBpRnaGiveItsFilesAndTheFilesReadBackToTheirPairs) {
    const fs::path folder = realdata::requireShared("bprna");
    const fs::path shared = realdata::requireShared();
    if (folder.empty() || shared.empty()) {
        return;
    }
    for (const fs::path& file : stFiles(folder)) {
        const std::string name = file.stem().string();
        const fs::path source = sourceOf(shared, name);
        ASSERT_TRUE(fs::exists(source)) << source;
        const std::string expected = slurp(file);
        const std::string written = runInProcess({"-i", source.string(), "--if", "auto", "--of", "24"});
        if (upperCased(expected) == expected) {
            EXPECT_EQ(comparable(written, true), comparable(expected, true)) << file;
        } else {
            EXPECT_EQ(upperCased(comparable(written, true).lines), upperCased(comparable(expected, true).lines))
                << file;
        }
        EXPECT_EQ(pairsOfBpseq(runInProcess({"-i", file.string(), "--if", "auto", "--of", "19"})),
                  pairsOfBpseq(runInProcess({"-i", source.string(), "--if", "auto", "--of", "19"})))
            << file;
    }
}
