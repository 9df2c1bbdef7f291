// Properties of the Stockholm writer and the per-sequence writers on real
// Rfam families (alignment and consensus structure from tests/data/rfam).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "consensus2/CompensationScorer.h"
#include "consensus2/SimpleSequenceAlignment.h"
#include "consensus2/Stem.h"
#include "consensus2/alignhelp.h"
#include "consensus2/individuals.h"
#include "consensus2/reporthelp.h"
#include "consensus2/stemhelp.h"
#include "consensus2/stockholm.h"
#include "computations.h"
#include "reference/dense.h"
#include "support/textlines.h"
#include "tools2/Vec.h"
#include "support/heard.h"

namespace {

using PairSet = std::set<std::pair<unsigned int, unsigned int>>;

// Each name is the stem of two files that load opens, the aligned FASTA (.afa) and the consensus
// structure (.bracket).
const std::vector<std::string> kFamilies = {"tRNA", "Vault", "snR75", "Plant_SRP", "U1", "U3"};

std::string dataFile(const std::string& name) {
    return std::string(RIBOMORPH_SOURCE_DIR) + "/tests/data/rfam/" + name;
}

// Both members count positions in alignment columns, so a pair of the consensus can index the
// characters of a row directly.
struct Family {
    SimpleSequenceAlignment alignment;
    Vec<Stem> consensus;
};

// The alignment upper-cased, as the command line prepares it, and the
// consensus structure in alignment columns.
Family load(const std::string& name) {
    // The checks in this function are EXPECT and not ASSERT because gtest's fatal assertions need
    // a function that returns void. A missing file is therefore reported, and the load carries on.
    Family f;
    std::ifstream ali(dataFile(name + ".afa"));
    EXPECT_TRUE(ali.good()) << name;
    testhelp::Heard heard;
    f.alignment.readFasta(ali, heard);
    f.alignment.upperCaseSequences();
    std::ifstream bracket(dataFile(name + ".bracket"));
    EXPECT_TRUE(bracket.good()) << name;
    unsigned int classes = 0;
    unsigned int length = 0;
    f.consensus = stemsFromBracketFasta(bracket, classes, length, heard);
    // A bracket line of another length would place pairs on columns that do not belong to them, or
    // that the rows do not have.
    EXPECT_EQ(length, f.alignment.getLength()) << name;
    return f;
}

const std::vector<Computation>& kMethods = bothComputations();

const char* methodName(Computation method) {
    return computationName(method);
}

// Hands the same arguments to the shipped or the dense writer, so one check serves both. As the
// checks below read the output, format 4 gives CT blocks and format 2 a sequence line followed by
// a bracket line; gapRemoval 1 drops the gap columns and 0 keeps them.
void writeNoGrowBy(std::ostream& os, const Vec<Stem>& structure, const SequenceAlignment& ali,
                   const CompensationScorer& scorer, int format, int gapRemoval, Computation method) {
    if (method == Computation::shipped) {
        writeIndividualsNoGrow(os, structure, ali, scorer, format, gapRemoval);
    } else {
        dense::writeIndividualsNoGrow(os, structure, ali, scorer, format, gapRemoval);
    }
}

// Takes no format: checkGrowth reads what comes out as CT blocks over whole rows, gap columns
// included.
void writeGrownBy(std::ostream& os, const Vec<Stem>& structure, const SequenceAlignment& ali,
                  const CompensationScorer& scorer, Computation method) {
    if (method == Computation::shipped) {
        writeIndividuals(os, structure, ali, scorer);
    } else {
        dense::writeIndividuals(os, structure, ali, scorer);
    }
}

// Every row for the sparse writers; the first rows only for the dense ones,
// which build a matrix of the alignment length per row.
SimpleSequenceAlignment rowsFor(const SequenceAlignment& ali, Computation method) {
    // An alignment of 60 rows gives 8 for the reference and 60 for the shipped method; one of 4
    // rows gives 4 for both, as the loop also stops at the last row.
    const unsigned int count = method == Computation::reference ? 8 : ali.size();
    SimpleSequenceAlignment out;
    for (unsigned int k = 0; k < ali.size() && k < count; ++k) {
        out.addSequence(ali.getSequence(k), ali.getName(k));
    }
    return out;
}

// Positions are unsigned and 0-based, and the stem's start side comes first. readCtBlocks stores
// the smaller position first, so its sets can be compared with these.
PairSet pairsOf(const Vec<Stem>& stems) {
    PairSet out;
    for (const Stem& s : stems) {
        for (int k = 0; k < s.getLength(); ++k) {
            out.insert({static_cast<unsigned int>(s.getStart() + k), static_cast<unsigned int>(s.getStop() - k)});
        }
    }
    return out;
}

using textlines::linesOf;

bool isGap(char c) {
    return c == '-' || c == '.';
}

// Reads consecutive CT blocks; checks each against its row (count, letters,
// partners naming each other) and returns the pairs of every block.
std::vector<PairSet> readCtBlocks(const std::string& text, const SequenceAlignment& ali,
                                  const std::string& what) {
    // One stream runs through all blocks, so each block has to end exactly where the next begins;
    // a wrong count in one would shift the reading of those after it.
    std::vector<PairSet> blocks;
    std::istringstream is(text);
    for (unsigned int k = 0; k < ali.size(); ++k) {
        const std::string& row = ali.getSequence(k);
        // The count is followed at once by the first entry, so the block's header is expected to
        // hold the number alone, with no title.
        unsigned int n = 0;
        is >> n;
        EXPECT_EQ(n, row.size()) << what << " row " << k;
        std::vector<int> partner(n, 0);
        for (unsigned int i = 0; i < n && is; ++i) {
            unsigned int index = 0, previous = 0, next = 0, index2 = 0;
            std::string letter;
            is >> index >> letter >> previous >> next >> partner[i] >> index2;
            EXPECT_EQ(index, i + 1) << what << " row " << k;
            // A gap written as '.' in the row is expected as '-' in the CT text; other characters
            // must come through unchanged.
            EXPECT_EQ(letter, std::string(1, row[i] == '.' ? '-' : row[i])) << what << " row " << k;
        }
        PairSet pairs;
        // Partners are 1-based, with 0 for unpaired. If position 3 (i = 2) names 10, then j is 9,
        // partner[9] must be 3, and the pair stored is (2, 9). Both ends name each other, so i < j
        // stores the pair once.
        for (unsigned int i = 0; i < n; ++i) {
            if (partner[i] > 0) {
                unsigned int j = static_cast<unsigned int>(partner[i] - 1);
                EXPECT_TRUE(j < n && partner[j] == static_cast<int>(i + 1))
                    << what << " row " << k << " position " << i + 1;
                if (i < j) {
                    pairs.insert({i, j});
                }
            }
        }
        blocks.push_back(pairs);
    }
    std::string rest;
    EXPECT_FALSE(is >> rest) << what << ": text after the last block";
    return blocks;
}

// The pairs that lie on two residues of the row that can pair.
PairSet formableIn(const PairSet& pairs, const std::string& row) {
    // Serves two purposes: applied to the consensus it gives the pairs a row should keep, and
    // applied to a writer's own pairs it must return them unchanged.
    PairSet out;
    for (const auto& [i, j] : pairs) {
        // The gap tests come first, so isComplementary is asked about residues only.
        if (!isGap(row[i]) && !isGap(row[j]) && isComplementary(row[i], row[j])) {
            out.insert({i, j});
        }
    }
    return out;
}

// Per row: exactly the consensus pairs that lie on two complementary
// residues; without gap columns, the residues and a bracket line as long.
void checkWithoutGrowth(const std::string& name, const Vec<Stem>& structure, const SequenceAlignment& ali,
                        Computation method) {
    const CompensationScorer scorer;
    const PairSet consensus = pairsOf(structure);

    std::ostringstream ctOut;
    // Gap columns are kept here, so block positions equal alignment columns and can be compared
    // with the consensus without mapping.
    writeNoGrowBy(ctOut, structure, ali, scorer, 4, 0, method);
    std::vector<PairSet> blocks = readCtBlocks(ctOut.str(), ali, name);
    ASSERT_EQ(blocks.size(), ali.size()) << name;
    for (unsigned int k = 0; k < ali.size(); ++k) {
        const std::string& row = ali.getSequence(k);
        // These two checks name the single pair at fault. The set comparison after the loop goes
        // further, as it also fails when a pair the row could form is missing.
        for (const auto& [i, j] : blocks[k]) {
            EXPECT_FALSE(isGap(row[i]) || isGap(row[j])) << name << " row " << k << " pair " << i + 1;
            EXPECT_TRUE(isComplementary(row[i], row[j])) << name << " row " << k << " pair " << i + 1;
        }
        EXPECT_EQ(blocks[k], formableIn(consensus, row)) << name << " row " << k;
    }

    std::ostringstream bracketOut;
    writeNoGrowBy(bracketOut, structure, ali, scorer, 2, 1, method);
    std::vector<std::string> lines = linesOf(bracketOut.str());
    ASSERT_EQ(lines.size(), 2 * ali.size()) << name;
    for (unsigned int k = 0; k < ali.size(); ++k) {
        std::string residues;
        // Builds the expected line from the row: "G-CA.U" becomes "GCAU", and its bracket line
        // must then have four characters.
        for (char c : ali.getSequence(k)) {
            if (!isGap(c)) {
                residues += c;
            }
        }
        EXPECT_EQ(lines[2 * k], residues) << name << " row " << k;
        const std::string& bracket = lines[2 * k + 1];
        EXPECT_EQ(bracket.size(), residues.size()) << name << " row " << k;
        std::size_t marks = 0;
        // Each pair leaves two marks, so a row with 21 pairs in its CT block needs 42 here. This
        // ties the two output formats to each other even though the positions differ once gaps are
        // gone.
        for (char c : bracket) {
            marks += c != '-';
        }
        EXPECT_EQ(marks, 2 * blocks[k].size()) << name << " row " << k;
    }
}

// Per row: growth loses none of the pairs kept without it, and adds only
// pairs of two complementary residues.
void checkGrowth(const std::string& name, const Vec<Stem>& structure, const SequenceAlignment& ali,
                 Computation method) {
    const CompensationScorer scorer;
    std::ostringstream plain;
    writeNoGrowBy(plain, structure, ali, scorer, 4, 0, method);
    std::vector<PairSet> without = readCtBlocks(plain.str(), ali, name + " without growth");

    std::ostringstream grown;
    writeGrownBy(grown, structure, ali, scorer, method);
    std::vector<PairSet> with = readCtBlocks(grown.str(), ali, name + " with growth");

    ASSERT_EQ(without.size(), ali.size()) << name;
    ASSERT_EQ(with.size(), ali.size()) << name;
    for (unsigned int k = 0; k < ali.size(); ++k) {
        // Checked in one direction only, since growth may add pairs. Comparing the sets for
        // equality would reject every row that gained one.
        for (const auto& pair : without[k]) {
            EXPECT_EQ(with[k].count(pair), 1u)
                << name << " row " << k << " lost pair " << pair.first + 1 << "-" << pair.second + 1;
        }
        // Filtering must remove nothing: a grown pair on a gap or on two letters that cannot pair
        // would make the sets differ.
        EXPECT_EQ(formableIn(with[k], ali.getSequence(k)), with[k]) << name << " row " << k;
    }
}

}  // namespace

TEST(RealDataStockholm, OneLinePerRowAndAConsensusLineAsLongAsTheAlignment) {
    for (const std::string& name : kFamilies) {
        Family f = load(name);
        const SequenceAlignment& ali = f.alignment;
        std::ostringstream os;
        testhelp::Heard heard;
        writeStockholm(os, f.consensus, ali, heard);
        std::vector<std::string> lines = linesOf(os.str());
        // The three extra lines are the header, the consensus line and the closing "//". Row k is
        // therefore at index k + 1 and the consensus at size + 1.
        ASSERT_EQ(lines.size(), ali.size() + 3) << name;
        EXPECT_EQ(lines.front(), "# STOCKHOLM 1.0") << name;
        EXPECT_EQ(lines.back(), "//") << name;
        // Names in full, in a column one blank wider than the longest name
        // and at least 20 wide.
        std::vector<std::string> words(ali.size());
        std::size_t column = 20;
        for (unsigned int k = 0; k < ali.size(); ++k) {
            // Extraction stops at the first blank, so only the first word of a name is expected in
            // the file.
            std::istringstream(ali.getName(k)) >> words[k];
            // A longest word of 19 characters still gives 20, one of 25 gives 26.
            column = std::max(column, words[k].size() + 1);
        }
        for (unsigned int k = 0; k < ali.size(); ++k) {
            const std::string& line = lines[k + 1];
            std::string word = words[k];
            // This can only pad, never cut, because column is larger than the longest word.
            word.resize(column, ' ');
            // Has to be fatal: substr throws when its start lies past the end of the line.
            ASSERT_GE(line.size(), column) << name << " row " << k;
            EXPECT_EQ(line.substr(0, column), word) << name << " row " << k;
            EXPECT_EQ(line.substr(column), ali.getSequence(k)) << name << " row " << k;
        }
        const std::string& cons = lines[ali.size() + 1];
        ASSERT_GE(cons.size(), column) << name;
        // The tag "#=GC SS_cons" has 12 characters, so a column of 20 leaves 8 blanks after it.
        EXPECT_EQ(cons.substr(0, column), "#=GC SS_cons" + std::string(column - 12, ' ')) << name;
        const std::string marks = cons.substr(column);
        EXPECT_EQ(marks.size(), ali.getLength()) << name;
        // Exactly the columns of the consensus pairs carry a mark.
        std::set<unsigned int> paired;
        for (const auto& [i, j] : pairsOf(f.consensus)) {
            paired.insert(i);
            paired.insert(j);
        }
        for (unsigned int c = 0; c < marks.size(); ++c) {
            // Comparing the two conditions for equality catches a paired column without a mark as
            // well as a mark on an unpaired one.
            EXPECT_EQ(marks[c] != '-', paired.count(c) == 1) << name << " column " << c + 1;
        }
    }
}

// The family is loaded once and rowsFor cuts it anew for each method, so the shipped writer is
// tested on all rows and the dense one on at most eight.
TEST(RealDataIndividuals, WithoutGrowthOnlyConsensusPairsTheRowCanForm) {
    for (const std::string& family : kFamilies) {
        Family f = load(family);
        for (Computation method : kMethods) {
            checkWithoutGrowth(family + " " + methodName(method), f.consensus, rowsFor(f.alignment, method),
                               method);
        }
    }
}

// Each method is compared with itself, its grown output against its own output without growth;
// agreement between the methods is left to the next test.
TEST(RealDataIndividuals, GrowthKeepsEveryPairThatSurvivesWithoutIt) {
    for (const std::string& family : kFamilies) {
        Family f = load(family);
        for (Computation method : kMethods) {
            checkGrowth(family + " " + methodName(method), f.consensus, rowsFor(f.alignment, method), method);
        }
    }
}

TEST(RealDataIndividuals, DenseAndSparseWritersAgree) {
    const CompensationScorer scorer;
    for (const std::string& family : kFamilies) {
        Family f = load(family);
        // Both methods get the reference's short selection here; with rowsFor called per method
        // the texts would differ in length for larger families.
        SimpleSequenceAlignment ali = rowsFor(f.alignment, Computation::reference);
        std::ostringstream plain;
        std::ostringstream sparse;
        for (Computation method : kMethods) {
            // Each method appends four outputs to its own stream in the same order: grown, bracket
            // lines without and with gap columns, and CT. The streams must then match character
            // for character, so differences in layout count too.
            std::ostringstream& os = method == Computation::reference ? plain : sparse;
            writeGrownBy(os, f.consensus, ali, scorer, method);
            writeNoGrowBy(os, f.consensus, ali, scorer, 2, 1, method);
            writeNoGrowBy(os, f.consensus, ali, scorer, 2, 0, method);
            writeNoGrowBy(os, f.consensus, ali, scorer, 4, 0, method);
        }
        EXPECT_EQ(plain.str(), sparse.str()) << family;
    }
}
