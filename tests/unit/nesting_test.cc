// The nested step (nesting.h): the ranks of pair ends, helix lengths, the
// largest nested subset on fixed cases, and on generated structures against
// every subset (small ones) and the dense interval table (larger ones); the
// stems cut down to the pairs kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <tuple>

#include <fstream>
#include <numeric>

#include "consensus2/nesting.h"
#include "consensus2/stemhelp.h"
#include "reference/dense.h"
#include "support/realdata.h"
#include "support/heard.h"

namespace {

// Checks the choice of a largest set of non-crossing pairs against answers worked out
// independently of it. crosses and isNested judge a result directly. Random input from
// generatedPairs is then compared with bestByEverySubset when there are at most 14 pairs, and with
// the dense table when there are more. For a genome model, densePartByPart runs that table on each
// group of crossing pairs. The pair lists stay sorted throughout, since results are compared as
// whole vectors and some loops rely on the order.
bool crosses(const std::pair<int, int>& a, const std::pair<int, int>& b) {
    // The comparisons are strict, so pairs that share a position do not cross: (0,5) and (5,9)
    // pass, while (0,10) and (5,15) cross because 0 < 5 < 10 < 15.
    return (a.first < b.first && b.first < a.second && a.second < b.second) ||
           (b.first < a.first && a.first < b.second && b.second < a.second);
}

bool isNested(const PairList& pairs) {
    for (std::size_t a = 0; a < pairs.size(); ++a) {
        for (std::size_t b = a + 1; b < pairs.size(); ++b) {
            if (crosses(pairs[a], pairs[b])) {
                return false;
            }
        }
    }
    return true;
}

// Pairs drawn as helices of one to five stacked pairs that cross and share
// positions now and then.
PairList generatedPairs(std::mt19937& rng, int n, int helices) {
    PairList pairs;
    std::uniform_int_distribution<int> position(0, n - 1);
    std::uniform_int_distribution<int> length(1, 5);
    for (int h = 0; h < helices; ++h) {
        const int a = position(rng), b = position(rng);
        const int start = std::min(a, b), stop = std::max(a, b);
        // The second condition stops the helix before its strands meet. From 3 and 6 with length 5
        // come (3,6) and (4,5), then 5 < 4 fails. Equal draws for both ends give no pair.
        for (int k = 0, len = length(rng); k < len && start + k < stop - k; ++k) {
            pairs.emplace_back(start + k, stop - k);
        }
    }
    // Two helices can draw the same pair, and unique removes only neighbouring duplicates, so the
    // sort has to come first.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

// The rule by every subset: most pairs, then the largest sum of helix
// lengths, then, taking the pairs in order of their 5' end ranks, the first
// that keeps a pair the others drop.
PairList bestByEverySubset(const PairList& pairs) {
    const std::vector<long long> helix = helixLengths(pairs);
    const std::vector<std::pair<int, int>> ends = endRanks(pairs);
    std::vector<std::size_t> order(pairs.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    // After this, bit k of inOrder stands for the k-th pair by 5' end rank, which the third rule
    // needs.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ends[a].first < ends[b].first; });
    const std::size_t m = pairs.size();
    // The key compares count, then helix sum, then the bits from the first on, where true beats
    // false. The start of -1 loses to the empty subset, which is always nested, so the bits read
    // at the end have one entry per pair.
    std::tuple<long long, long long, std::vector<bool>> best{-1, -1, {}};
    // Runs through 2^m subsets, so callers must keep the list short: 14 pairs already make 16384.
    for (unsigned long mask = 0; mask < (1ul << m); ++mask) {
        PairList chosen;
        long long helixSum = 0;
        std::vector<bool> inOrder(m);
        for (std::size_t k = 0; k < m; ++k) {
            if (mask & (1ul << order[k])) {
                chosen.push_back(pairs[order[k]]);
                helixSum += helix[order[k]];
                inOrder[k] = true;
            }
        }
        if (!isNested(chosen)) {
            continue;
        }
        const std::tuple<long long, long long, std::vector<bool>> key{static_cast<long long>(chosen.size()), helixSum,
                                                                     inOrder};
        if (key > best) {
            best = key;
        }
    }
    PairList result;
    for (std::size_t k = 0; k < m; ++k) {
        if (std::get<2>(best)[k]) {
            result.push_back(pairs[order[k]]);
        }
    }
    // Rank order differs from list order when 5' ends are shared: (0,5) ranks before (0,3) but
    // sorts after it.
    std::sort(result.begin(), result.end());
    return result;
}

TEST(Nesting, EndRanksSplitSharedPositionsWithoutCrossing) {
    // (0,5) and (5,9) meet at 5: the 3' end first. (0,5) and (0,3) share 0:
    // the outer 5' end first. (3,9) and (5,9) share 9: the inner 3' end first.
    const PairList pairs = {{0, 3}, {0, 5}, {3, 9}, {5, 9}};
    const std::vector<std::pair<int, int>> ranks = endRanks(pairs);
    // The eight ends take ranks 0 to 7. At position 3, the end of (0,3) gets 2 before the start of
    // (3,9) gets 3; at 9, (5,9) closes with 6 before (3,9) with 7.
    EXPECT_EQ(ranks, (std::vector<std::pair<int, int>>{{1, 2}, {0, 4}, {3, 7}, {5, 6}}));
    for (std::size_t a = 0; a < pairs.size(); ++a) {
        for (std::size_t b = 0; b < pairs.size(); ++b) {
            EXPECT_EQ(crosses(pairs[a], pairs[b]), crosses(ranks[a], ranks[b])) << a << " " << b;
        }
    }
}

TEST(Nesting, HelixLengthsAreRunsOfStackedPairs) {
    const PairList pairs = {{0, 9}, {1, 8}, {2, 7}, {3, 5}, {10, 20}, {11, 18}};
    // (3,5) does not extend the first run, because the 3' end moves from 7 to 5 instead of 6;
    // (11,18) after (10,20) fails the same way.
    EXPECT_EQ(helixLengths(pairs), (std::vector<long long>{3, 3, 3, 1, 1, 1}));
}

struct NestedRow {
    const char* what;
    PairList pairs;
    PairList kept;
};

TEST(Nesting, FixedCases) {
    // In the case of equal helices both choices have 2 pairs and a helix sum of 4, so keeping
    // (0,10), the first by 5' end, decides.
    const std::vector<NestedRow> rows = {
        {"empty", {}, {}},
        {"nested already", {{0, 9}, {1, 8}, {3, 5}}, {{0, 9}, {1, 8}, {3, 5}}},
        {"shared positions do not cross", {{0, 3}, {0, 5}, {5, 9}}, {{0, 3}, {0, 5}, {5, 9}}},
        {"H-type, equal helices: the 5' one stays",
         {{0, 10}, {1, 9}, {5, 15}, {6, 14}},
         {{0, 10}, {1, 9}}},
        {"H-type: the longer helix stays", {{0, 10}, {1, 9}, {5, 15}, {6, 14}, {7, 13}}, {{5, 15}, {6, 14}, {7, 13}}},
        {"two helices beat one of the same count",
         {{0, 4}, {1, 3}, {2, 8}, {10, 14}, {11, 13}, {12, 20}},
         {{0, 4}, {1, 3}, {10, 14}, {11, 13}}},
        {"a chain: both ends stay", {{0, 4}, {2, 8}, {6, 12}}, {{0, 4}, {6, 12}}},
        {"equal counts, longer helices: one helix of 2 over two of 1",
         {{0, 10}, {1, 9}, {5, 15}, {12, 20}},
         {{0, 10}, {1, 9}, {12, 20}}},
    };
    for (const NestedRow& row : rows) {
        EXPECT_EQ(largestNestedSubset(row.pairs), row.kept) << row.what;
        EXPECT_EQ(dense::largestNestedSubset(row.pairs), row.kept) << row.what << " (dense)";
    }
}

TEST(Nesting, NoNestedSubsetIsLargerOnSmallStructures) {
    std::mt19937 rng(2027);
    for (int round = 0; round < 1500; ++round) {
        const int n = std::uniform_int_distribution<int>(2, 24)(rng);
        const int helices = std::uniform_int_distribution<int>(1, 6)(rng);
        PairList pairs = generatedPairs(rng, n, helices);
        if (pairs.size() > 14) {
            // Up to 30 pairs can be drawn; cutting the tail keeps the list sorted and the
            // enumeration affordable.
            pairs.resize(14);
        }
        const PairList kept = largestNestedSubset(pairs);
        ASSERT_TRUE(isNested(kept)) << "round " << round;
        ASSERT_TRUE(std::includes(pairs.begin(), pairs.end(), kept.begin(), kept.end())) << "round " << round;
        ASSERT_EQ(kept, bestByEverySubset(pairs)) << "round " << round;
    }
}

TEST(Nesting, AgreesWithTheDenseTableOnLargerStructures) {
    std::mt19937 rng(31);
    for (int round = 0; round < 300; ++round) {
        const int n = std::uniform_int_distribution<int>(20, 400)(rng);
        const int helices = std::uniform_int_distribution<int>(1, 60)(rng);
        const PairList pairs = generatedPairs(rng, n, helices);
        const PairList kept = largestNestedSubset(pairs);
        ASSERT_TRUE(isNested(kept)) << "round " << round;
        ASSERT_EQ(kept, dense::largestNestedSubset(pairs)) << "round " << round;
    }
}

TEST(Nesting, PairsOfStemsLeaveSelfPairsOut) {
    Vec<Stem> stems;
    stems.push_back(Stem(0, 4, 3));  // (0,4), (1,3), (2,2)
    stems.push_back(Stem(1, 3, 1));  // (1,3) again
    // The middle pair (2,2) must vanish, and (1,3), given by both stems, must appear once.
    EXPECT_EQ(pairsOfStems(stems), (PairList{{0, 4}, {1, 3}}));
}

TEST(Nesting, KeepOnlyPairsCutsStemsAndKeepsTheirLetters) {
    Vec<Stem> stems;
    Stem helix(0, 20, 5, -2.5);
    helix.setSequence1("GGGAC");
    helix.setSequence2("GUCCC");  // 3' strand 5' to 3', ends with the letter at 20
    stems.push_back(helix);
    stems.push_back(Stem(8, 12, 1));
    // Without (2,18) the helix of five falls into two stems of two. The outer one takes the last
    // two letters of the 3' strand, CC at 19 and 20, and the inner one the first two, GU at 16 and
    // 17.
    const Vec<Stem> kept = keepOnlyPairs(stems, {{0, 20}, {1, 19}, {3, 17}, {4, 16}, {8, 12}});
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].getStart(), 0);
    EXPECT_EQ(kept[0].getStop(), 20);
    EXPECT_EQ(kept[0].getLength(), 2);
    EXPECT_EQ(kept[0].getSequence1(), "GG");
    EXPECT_EQ(kept[0].getSequence2(), "CC");
    EXPECT_EQ(kept[0].getEnergy(), -2.5);
    EXPECT_EQ(kept[1].getStart(), 3);
    EXPECT_EQ(kept[1].getStop(), 17);
    EXPECT_EQ(kept[1].getLength(), 2);
    EXPECT_EQ(kept[1].getSequence1(), "AC");
    EXPECT_EQ(kept[1].getSequence2(), "GU");
    EXPECT_EQ(kept[2].getStart(), 8);
}

// The pairs of a CT file.
PairList ctPairs(const std::string& path) {
    std::ifstream in(path);
    // ASSERT macros need a void function, so a failed open is recorded here and reading goes on.
    EXPECT_TRUE(in.good()) << path;
    Vec<Stem> stems;
    std::string sequence;
    testhelp::Heard heard;
    readCtSingle(in, stems, sequence, 1, heard);
    return pairsOfStems(stems);
}

// The largest nested subset part by part: the crossing parts found by
// testing every two pairs, each given to the dense table alone.
PairList densePartByPart(const PairList& pairs) {
    std::vector<std::size_t> parent(pairs.size());
    std::iota(parent.begin(), parent.end(), 0);
    // Follows parents up to the index that is its own parent, which names the group.
    const auto root = [&](std::size_t k) {
        while (parent[k] != k) {
            k = parent[k];
        }
        return k;
    };
    for (std::size_t a = 0; a < pairs.size(); ++a) {
        // The list is sorted by 5' end, so once a pair starts at or beyond the end of pair a, no
        // later one can cross it.
        for (std::size_t b = a + 1; b < pairs.size() && pairs[b].first < pairs[a].second; ++b) {
            if (crosses(pairs[a], pairs[b])) {
                // Links the roots, not the pairs themselves, so that whole groups merge; if both
                // already share a root, nothing changes.
                parent[root(b)] = root(a);
            }
        }
    }
    std::map<std::size_t, PairList> parts;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        parts[root(k)].push_back(pairs[k]);
    }
    PairList kept;
    for (const auto& [rootIndex, part] : parts) {
        const PairList best = dense::largestNestedSubset(part);
        kept.insert(kept.end(), best.begin(), best.end());
    }
    // Groups can interleave along the sequence, so joining their results does not give sorted
    // order.
    std::sort(kept.begin(), kept.end());
    return kept;
}

TEST(NestingGenome, TheNestedModelIsKeptWhole) {
    const PairList pairs = ctPairs(std::string(RIBOMORPH_SOURCE_DIR) + "/tests/data/long/SARS-CoV-2_Lan2022_Vero.ct");
    // Guards the next check, which an empty list would also pass.
    ASSERT_EQ(pairs.size(), 7235u);
    EXPECT_EQ(largestNestedSubset(pairs), pairs);
}

TEST(NestingShared, ThePseudoknottedModelLosesTheFewestPairs) {
    const std::filesystem::path path = realdata::requireShared("structures/long/SARS-CoV-2_Huston2021.ct");
    if (path.empty()) {
        return;
    }
    const PairList pairs = ctPairs(path.string());
    const PairList kept = largestNestedSubset(pairs);
    EXPECT_TRUE(isNested(kept));
    EXPECT_EQ(pairs.size() - kept.size(), 7u);
    // The count alone would accept another choice that loses equally many pairs; this compares the
    // pairs themselves.
    EXPECT_EQ(kept, densePartByPart(pairs));
}

}  // namespace
