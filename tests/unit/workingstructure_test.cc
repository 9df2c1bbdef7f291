// The working structure: the stems as given until a pair step, one pair
// list shared by the pair steps, stems made from it once with the letters
// of the last step, and the range of every step's pairs checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "consensus2/core/workingstructure.h"
#include "failures.h"
#include "structure_fixtures.h"

namespace {

using structfix::Triple;
using testhelp::exactLines;

TEST(WorkingStructure, StemsAsGivenUntilAPairStep) {
    // Two helices that stack as one run, and a helix given twice: the
    // stems stay as typed (no pair step ran), the pairs are each once.
    WorkingStructure w;
    w = structfix::stems({{0, 11, 2}, {2, 9, 2}, {0, 11, 2}});
    EXPECT_EQ(w.pairs(12), (CellList{{0, 11}, {1, 10}, {2, 9}, {3, 8}}));
    EXPECT_EQ(structfix::triples(w.stems()), (std::vector<Triple>{{0, 11, 2}, {2, 9, 2}, {0, 11, 2}}));
    EXPECT_FALSE(w.empty());
}

TEST(WorkingStructure, StemsMadeOnceFromTheLastPairStep) {
    WorkingStructure w;
    w = structfix::stems({{0, 11, 4}, {5, 7, 1}});
    CellList kept = w.pairs(12);
    kept.erase(kept.begin() + 1);  // (1, 10)
    w.setPairs(kept, "ACGUACGUACGU");
    EXPECT_EQ(w.pairs(12), kept);
    // A later step with letters of its own, and a shorter size that still
    // holds every pair.
    w.setPairs(w.pairs(12), "GGGGCCCCAAUU");
    EXPECT_EQ(w.pairs(12), kept);
    const std::vector<Triple> made = structfix::triples(w.stems());
    EXPECT_EQ(made, (std::vector<Triple>{{0, 11, 1}, {2, 9, 2}, {5, 7, 1}}));
    EXPECT_EQ(w.stems()[0].getSequence1(), "G");
    EXPECT_EQ(w.stems()[0].getSequence2(), "U");
    EXPECT_EQ(w.stems()[1].getSequence1(), "GG");
    EXPECT_EQ(w.stems()[1].getSequence2(), "AA");
}

// The pairs as the library lists them, from either form: a helix given
// twice and a position paired with itself count once and not at all; the
// bound is what the stems claim, before anything is listed.
TEST(WorkingStructure, PairListFromEitherForm) {
    WorkingStructure w;
    w = structfix::stems({{0, 9, 2}, {0, 9, 2}, {4, 4, 1}});
    EXPECT_EQ(w.pairList(), (CellList{{0, 9}, {1, 8}}));
    EXPECT_EQ(w.pairBound(), 5.0);
    w = structfix::stems({{0, 1999999999, 1000000000}});
    EXPECT_EQ(w.pairBound(), 1e9);
    w.setPairs(CellList{{0, 9}, {2, 7}}, "GGGAAAAUCC");
    EXPECT_EQ(w.pairList(), (CellList{{0, 9}, {2, 7}}));
    EXPECT_EQ(w.pairBound(), 2.0);
    EXPECT_EQ(structfix::triples(w.stems()), (std::vector<Triple>{{0, 9, 1}, {2, 7, 1}}));
}

TEST(WorkingStructure, EveryStepChecksItsRange) {
    WorkingStructure w;
    w = structfix::stems({{0, 9, 2}});
    EXPECT_FAILS(w.pairs(9), exactLines("Range error."));
    EXPECT_EQ(w.pairs(10).size(), 2u);
    w.setPairs(w.pairs(10), std::string());
    EXPECT_FAILS(w.pairs(9), exactLines("Range error."));
    EXPECT_EQ(w.pairs(10).size(), 2u);
}

TEST(WorkingStructure, EditedStemsGiveTheirPairs) {
    WorkingStructure w;
    w = structfix::stems({{0, 9, 2}});
    EXPECT_EQ(w.pairs(10).size(), 2u);
    w.editStems().push_back(structfix::stem(3, 6, 1));
    EXPECT_EQ(w.pairs(10), (CellList{{0, 9}, {1, 8}, {3, 6}}));
    const Vec<Stem> taken = w.takeStems();
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_TRUE(w.empty());
    EXPECT_TRUE(w.pairs(10).empty());
}

}  // namespace
