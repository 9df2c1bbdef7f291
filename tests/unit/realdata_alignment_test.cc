// Properties of the alignment operations on the Rfam families in
// tests/data/rfam: the consensus structure (.bracket) over the columns of
// the family's alignment (.afa) is collapsed onto single rows and expanded
// back, filtered by complementarity and by consensus, and cut to a subset
// of positions by a whole run of the program.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "consensus2/SimpleSequenceAlignment.h"
#include "consensus2/alignhelp.h"
#include "consensus2/ribomorphRun.h"
#include "consensus2/stemhelp.h"
#include "in_process.h"
#include "support/heard.h"

namespace {

using testhelp::runInProcess;

// Each family listed here needs both an .afa and a .bracket file; every test below walks the whole
// list, so a new name is picked up by all four.
const std::vector<std::string> kFamilies = {"tRNA", "Vault", "snR75", "Plant_SRP", "U1", "U3"};

std::string dataPath(const std::string& family, const std::string& extension) {
    return std::string(RIBOMORPH_SOURCE_DIR) + "/tests/data/rfam/" + family + "." + extension;
}

struct Family {
    SimpleSequenceAlignment alignment;
    Vec<Stem> consensus;
};

// Loads the alignment and the structure over its columns. The checks here are EXPECT because
// gtest's ASSERT macros return without a value and cannot be used in a function that returns one;
// a missing file is therefore reported and loading goes on.
Family loadFamily(const std::string& name) {
    Family f;
    std::ifstream ali(dataPath(name, "afa"));
    EXPECT_TRUE(ali.good()) << name;
    testhelp::Heard heard;
    f.alignment.readFasta(ali, heard);
    // The pairing table in pairs() holds upper-case letters only, so a lower-case residue would
    // count as unable to pair.
    f.alignment.upperCaseSequences();
    std::ifstream bracket(dataPath(name, "bracket"));
    EXPECT_TRUE(bracket.good()) << name;
    unsigned int pk = 0;
    unsigned int length = 0;
    f.consensus = stemsFromBracketFasta(bracket, pk, length, heard);
    // The stems are numbered by alignment column, so every later lookup of a stem position in a
    // row relies on these two lengths being equal.
    EXPECT_EQ(length, f.alignment.getLength()) << name;
    return f;
}

// A handful of rows spread over the alignment.
std::vector<unsigned int> sampleRows(const SequenceAlignment& ali) {
    const unsigned int n = ali.size();
    // The set drops repeats and sorts: 10 rows give 0, 1, 3, 5, 9, while 2 rows give just 0 and 1.
    // The alignment must have at least two rows, since row 1 is listed whatever n is.
    std::set<unsigned int> rows = {0, 1, n / 3, n / 2, n - 1};
    return {rows.begin(), rows.end()};
}

bool isGapChar(char c) {
    return c == '-' || c == '.';
}

// Watson-Crick and G-U pairs of upper-case RNA letters.
bool pairs(char a, char b) {
    // Both orders are listed because the lookup is by ordered letters. A gap sign occurs in no
    // entry, so a pair with a gap on either side is refused without a test of its own.
    static const std::set<std::string> allowed = {"AU", "UA", "GC", "CG", "GU", "UG"};
    return allowed.count(std::string{a, b}) > 0;
}

using PairSet = std::set<std::pair<int, int>>;

// Unrolls stems into single pairs, walking inwards from the outermost one: start 0, stop 12,
// length 3 gives (0,12), (1,11), (2,10). The set forgets how the pairs were cut into stems, which
// is why expectRebuiltOver checks that separately.
PairSet pairsOf(const Vec<Stem>& stems) {
    PairSet out;
    for (const Stem& s : stems) {
        for (int k = 0; k < s.getLength(); ++k) {
            out.insert({s.getStart() + k, s.getStop() - k});
        }
    }
    return out;
}

std::string withoutGaps(const std::string& row) {
    std::string out;
    for (char c : row) {
        if (!isGapChar(c)) {
            out += c;
        }
    }
    return out;
}

// Column -> position in the row without gaps (-1 at gaps).
std::vector<int> residueIndex(const std::string& row) {
    std::vector<int> index;
    int next = 0;
    for (char c : row) {
        // The counter moves on at residues only, so "A-.C" gives 0, -1, -1, 1.
        index.push_back(isGapChar(c) ? -1 : next++);
    }
    return index;
}

// Every stem is a maximal run of stacked pairs and carries the letters of
// the sequence it was rebuilt over.
void expectRebuiltOver(const Vec<Stem>& stems, const std::string& sequence) {
    const PairSet all = pairsOf(stems);
    for (const Stem& s : stems) {
        const int len = s.getLength();
        // Neither the pair just outside the stem nor, on the next line, the one just inside its
        // last pair may exist in any stem; otherwise two stems would have to be one. For start 0
        // the outer pair begins at -1 and is never found.
        EXPECT_EQ(all.count({s.getStart() - 1, s.getStop() + 1}), 0u) << s;
        EXPECT_EQ(all.count({s.getStart() + len, s.getStop() - len}), 0u) << s;
        EXPECT_EQ(s.getSequence1(), sequence.substr(s.getStart(), len)) << s;
        // The second strand is read in sequence order, from its innermost position up to the stop:
        // stop 12 and length 3 take positions 10 to 12.
        EXPECT_EQ(s.getSequence2(), sequence.substr(s.getStop() - len + 1, len)) << s;
        // A rebuilt stem carries no energy over from the stem it came from.
        EXPECT_EQ(s.getEnergy(), 0.0) << s;
    }
}


}  // namespace

TEST(RealDataAlignment, CollapseOntoARowAndExpandBackKeepsThePairsBetweenItsResidues) {
    for (const std::string& name : kFamilies) {
        const Family f = loadFamily(name);
        const PairSet consensusPairs = pairsOf(f.consensus);
        for (unsigned int r : sampleRows(f.alignment)) {
            SCOPED_TRACE(name + " row " + std::to_string(r + 1));
            const std::string row = f.alignment.getSequence(r);
            const std::string ungapped = withoutGaps(row);
            const std::vector<int> index = residueIndex(row);
            PairSet keptColumns;
            PairSet keptPositions;
            for (const auto& [i, j] : consensusPairs) {
                // A pair survives only if the row has a residue in both columns. It is noted in
                // both numberings: in the row "G-AC" the column pair (0,3) becomes the position
                // pair (0,2).
                if (index[i] >= 0 && index[j] >= 0) {
                    keptColumns.insert({i, j});
                    keptPositions.insert({index[i], index[j]});
                }
            }

            // collapseAlignment changes the alignment and the stems in place, so it works on
            // copies; the loaded family is still needed for expanding and for the next row.
            SimpleSequenceAlignment collapsed = f.alignment;
            Vec<Stem> stems = f.consensus;
            collapseAlignment(collapsed, r, stems);
            EXPECT_EQ(collapsed.getSequence(r), ungapped);
            // Collapsing takes out the columns where row r has a gap, which shortens the
            // alignment, but keeps all rows, as the next check shows.
            EXPECT_EQ(collapsed.getLength(), ungapped.size());
            EXPECT_EQ(collapsed.size(), f.alignment.size());
            EXPECT_EQ(pairsOf(stems), keptPositions);
            expectRebuiltOver(stems, ungapped);

            // expandSecondary gives the row back with '-' for every gap, so the dots of the row
            // are turned into dashes before comparing.
            std::string dashed = row;
            for (char& c : dashed) {
                if (c == '.') {
                    c = '-';
                }
            }
            Vec<Stem> expanded = stems;
            // The alignment passed here must be the uncollapsed one, as its row r tells which
            // columns to put back. The call also renumbers the stems in place, so it has to run
            // before their pairs are compared.
            EXPECT_EQ(expandSecondary(f.alignment, r, expanded), dashed);
            // Pairs lost to a gap do not return on expansion, hence the comparison with the kept
            // columns and not with the full consensus.
            EXPECT_EQ(pairsOf(expanded), keptColumns);
        }
    }
}

TEST(RealDataAlignment, ComplementarityFilterKeepsExactlyThePairsComplementaryInTheRow) {
    for (const std::string& name : kFamilies) {
        const Family f = loadFamily(name);
        for (unsigned int r : sampleRows(f.alignment)) {
            SCOPED_TRACE(name + " row " + std::to_string(r + 1));
            // Over the aligned row (gaps pair with nothing) and over the row
            // after the structure was collapsed onto it.
            SimpleSequenceAlignment collapsed = f.alignment;
            Vec<Stem> collapsedStems = f.consensus;
            collapseAlignment(collapsed, r, collapsedStems);
            // Each structure is paired with the row in its own numbering: columns with the aligned
            // row, positions with the collapsed one. Mixing them would look up the wrong letters.
            const std::vector<std::pair<std::string, Vec<Stem>>> inputs = {
                {f.alignment.getSequence(r), f.consensus},
                {collapsed.getSequence(r), collapsedStems},
            };
            for (const auto& [sequence, stems] : inputs) {
                PairSet expected;
                for (const auto& [i, j] : pairsOf(stems)) {
                    if (pairs(sequence[i], sequence[j])) {
                        expected.insert({i, j});
                    }
                }
                const Vec<Stem> kept = removeNonComplementary(sequence, stems);
                EXPECT_EQ(pairsOf(kept), expected);
                // Dropping a pair from the middle must split its stem: (0,12), (1,11), (2,10)
                // without (1,11) has to come back as two stems of one pair each, with their own
                // letters.
                expectRebuiltOver(kept, sequence);
            }
        }
    }
}

TEST(RealDataAlignment, ConsensusFilterAtZeroKeepsAllAndAtOneOnlyPairsComplementaryEverywhere) {
    for (const std::string& name : kFamilies) {
        const Family f = loadFamily(name);
        // With fewer rows, "complementary in every row" asks for less, so the strict filter may
        // keep pairs here that the full alignment rules out.
        SimpleSequenceAlignment few;
        for (unsigned int r : sampleRows(f.alignment)) {
            few.addSequence(f.alignment.getSequence(r), f.alignment.getName(r));
        }
        for (const SimpleSequenceAlignment* ali : std::vector<const SimpleSequenceAlignment*>{&f.alignment, &few}) {
            SCOPED_TRACE(name + " with " + std::to_string(ali->size()) + " rows");
            const Vec<Stem> all = removeNonConsensus(0.0, *ali, f.consensus);
            EXPECT_EQ(pairsOf(all), pairsOf(f.consensus));
            // Even when no pair is dropped, the stems are rebuilt and take their letters from row
            // 0.
            expectRebuiltOver(all, ali->getSequence(0));

            PairSet everywhere;
            for (const auto& [i, j] : pairsOf(f.consensus)) {
                bool inAll = true;
                for (unsigned int k = 0; k < ali->size(); ++k) {
                    // One row with a gap or a mismatch in either column is enough to rule the pair
                    // out at threshold 1.0.
                    inAll = inAll && pairs(ali->getSequence(k)[i], ali->getSequence(k)[j]);
                }
                if (inAll) {
                    everywhere.insert({i, j});
                }
            }
            const Vec<Stem> strict = removeNonConsensus(1.0, *ali, f.consensus);
            EXPECT_EQ(pairsOf(strict), everywhere);
            expectRebuiltOver(strict, ali->getSequence(0));
        }
    }
}

TEST(RealDataAlignment, SubsetOfAllPositionsInOrderChangesNothingButTheStemRebuild) {
    for (const std::string& name : kFamilies) {
        SCOPED_TRACE(name);
        const Family f = loadFamily(name);
        // The program's --subset counts positions from 1 and includes both ends, so this range
        // names every column.
        const std::string all = "1-" + std::to_string(f.alignment.getLength());
        const std::vector<std::string> base = {"-a", dataPath(name, "afa"), "-i", dataPath(name, "bracket"),
                                               "--if", "2"};
        for (const std::string of : {"14", "7"}) {
            // Both runs start from the same arguments and differ in --subset alone, so any
            // difference in the output comes from the subset step.
            std::vector<std::string> plainRun = base;
            plainRun.insert(plainRun.end(), {"--of", of});
            std::vector<std::string> subsetRun = plainRun;
            subsetRun.insert(subsetRun.end(), {"--subset", all});
            EXPECT_EQ(runInProcess(subsetRun), runInProcess(plainRun)) << "output id " << of;
        }
        // The region list shows the rebuild: the same stems, now with the
        // letters of the first row.
        std::vector<std::string> regionRun = base;
        // No --of is given: the default output is the region list that readStems takes.
        regionRun.insert(regionRun.end(), {"--subset", all});
        std::istringstream regions(runInProcess(regionRun));
        const Vec<Stem> rebuilt = readStems(regions);
        EXPECT_EQ(pairsOf(rebuilt), pairsOf(f.consensus));
        // Equal pair sets could still hide a stem cut in two; the equal count rules that out.
        EXPECT_EQ(rebuilt.size(), f.consensus.size());
        // The first stream was used up by readStems, so the run is repeated to get at the raw
        // lines. Line k of the output is taken to belong to stem k.
        std::istringstream again(runInProcess(regionRun));
        std::string line;
        const std::string& first = f.alignment.getSequence(0);
        for (const Stem& s : rebuilt) {
            ASSERT_TRUE(std::getline(again, line));
            const std::string letters = first.substr(s.getStart(), s.getLength()) + "\t" +
                                        first.substr(s.getStop() - s.getLength() + 1, s.getLength());
            // The letters of both strands, with a tab between them, end the line, so only its tail
            // is compared and the columns before it are left open.
            EXPECT_EQ(line.substr(line.size() - letters.size()), letters) << line;
        }
    }
}
