// A whole SARS-CoV-2 genome structure (29,882 positions) through every
// structure format: the pairs survive each round trip, and the pair-list
// computation gives the same stems as the CT reader.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "consensus2/reporthelp.h"
#include "consensus2/stemhelp.h"
#include "support/heard.h"

namespace {

using PairSet = std::set<std::pair<int, int>>;

// Expands each stem into single pairs, outermost first: start 3, stop 20 and length 3 give (3,20),
// (4,19) and (5,18). Because the result is a set, comparing two of them ignores the order of the
// stems and the places where a helix is cut into stems.
PairSet pairsOf(const Vec<Stem>& stems) {
    PairSet pairs;
    for (const Stem& s : stems) {
        for (int k = 0; k < s.getLength(); ++k) {
            pairs.insert({s.getStart() + k, s.getStop() - k});
        }
    }
    return pairs;
}

class GenomeStructure : public ::testing::Test {
protected:
    // gtest builds a fresh fixture for each test, so the CT file is read again every time and no
    // test sees another's changes. A failed ASSERT here also keeps the test body from running on
    // empty data.
    void SetUp() override {
        std::ifstream in(std::string(RIBOMORPH_SOURCE_DIR) + "/tests/data/long/SARS-CoV-2_Lan2022_Vero.ct");
        ASSERT_TRUE(in.good());
        testhelp::Heard heard;
        readCtSingle(in, stems, sequence, 1, heard);
        pairs = pairsOf(stems);
    }
    Vec<Stem> stems;
    std::string sequence;
    PairSet pairs;
};

// Anchors the other tests: they compare against what SetUp read, and an empty or shortened read
// could otherwise survive a round trip unnoticed.
TEST_F(GenomeStructure, HasTheModelsSizeAndPairs) {
    EXPECT_EQ(sequence.size(), 29882u);
    EXPECT_EQ(pairs.size(), 7235u);
}

TEST_F(GenomeStructure, CtWrittenAndReadBackKeepsStemsAndSequence) {
    std::ostringstream out;
    writeCtSingle(out, stems, sequence);
    std::istringstream in(out.str());
    Vec<Stem> back;
    std::string backSequence;
    testhelp::Heard heard;
    readCtSingle(in, back, backSequence, 1, heard);
    EXPECT_EQ(backSequence, sequence);
    EXPECT_EQ(pairsOf(back), pairs);
    // The pair sets would be equal even if one helix came back as two stems, so the number of
    // stems is compared as well.
    EXPECT_EQ(back.size(), stems.size());
}

TEST_F(GenomeStructure, BracketWrittenAndReadBackKeepsPairs) {
    // The model is nested, so every pair is written with parentheses.
    const std::string bracket = stemsToBracketFasta(stems, sequence);
    EXPECT_EQ(bracket.find_first_not_of("()-"), std::string::npos);
    std::istringstream in(">genome\n" + bracket + "\n");
    unsigned int classes = 0, length = 0;
    testhelp::Heard heard;
    const Vec<Stem> back = stemsFromBracketFasta(in, classes, length, heard);
    EXPECT_EQ(length, sequence.size());
    EXPECT_EQ(classes, 1u);
    EXPECT_EQ(pairsOf(back), pairs);
}

TEST_F(GenomeStructure, FoldingOutputGivesTheStemsOfTheCt) {
    std::istringstream in(">genome\n" + sequence + "\n" + stemsToBracketFasta(stems, sequence) +
                          " (-1.20)\n");
    std::string backSequence;
    testhelp::Heard heard;
    const Vec<Stem> back = StemTools::readRNAfold(in, backSequence, heard);
    EXPECT_EQ(backSequence, sequence);
    // Must stop the test on a mismatch, since the loop indexes both lists with the same i.
    // Comparing by index also fixes the order of the stems, which the pair sets leave open.
    ASSERT_EQ(back.size(), stems.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].getStart(), stems[i].getStart());
        EXPECT_EQ(back[i].getStop(), stems[i].getStop());
        EXPECT_EQ(back[i].getLength(), stems[i].getLength());
        EXPECT_EQ(back[i].getSequence1(), stems[i].getSequence1());
        EXPECT_EQ(back[i].getSequence2(), stems[i].getSequence2());
    }
}

TEST_F(GenomeStructure, RegionListAndBasePairListKeepPairs) {
    std::ostringstream regions;
    writeStems(regions, stems, 0);
    std::istringstream regionsIn(regions.str());
    EXPECT_EQ(pairsOf(readStems(regionsIn)), pairs);

    // The base-pair list reader takes the written numbers as 0-based, so a
    // list written with 0-based numbers reads back to the same pairs.
    std::ostringstream list;
    list << ">genome\n" << sequence << "\n\n$ list1\n";
    // Each pair goes on its own line, so the stems have to be put together again from single
    // pairs.
    for (const auto& p : pairs) {
        list << p.first << " " << p.second << "\n";
    }
    std::istringstream listIn(list.str());
    std::string backSequence;
    const Vec<Stem> back = generateStemsFromCells(readBPLCells(listIn, backSequence), 1, backSequence);
    EXPECT_EQ(backSequence, sequence);
    EXPECT_EQ(pairsOf(back), pairs);
}

TEST_F(GenomeStructure, TopologyHasOneMarkPairPerHelixOfTwoOrMorePairs) {
    std::size_t helices = 0;
    for (const Stem& s : stems) {
        // Stems of a single pair add nothing: lengths 1, 2 and 5 give two helices and so a
        // topology of four characters, an opening and a closing mark for each.
        helices += s.getLength() >= 2 ? 1 : 0;
    }
    const std::string topology =
        convertStemsToTopology(stems, static_cast<unsigned int>(sequence.size()));
    EXPECT_EQ(topology.size(), 2 * helices);
}

}  // namespace
