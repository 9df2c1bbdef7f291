// Comparing with a reference (comparison.h): the counts exact and slipped
// (against every matching on small generated cases), the ratios and how a
// line writes them, and the totals summed from lines in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "consensus2/analysis/comparison.h"

namespace {

using PairList = std::vector<std::pair<int, int>>;

// Checks the counting of matched base pairs, the ratios written from the counts, and the summing
// of written lines. Expected counts come from a hand-written table and from an exhaustive search
// that uses slipMatches as its rule: one end equal, the other at most one position away. The
// counts that comparePairs fills go out through comparisonLine, and ComparisonTotals reads such
// lines back, so the last test depends on the writing and the reading agreeing.
bool slipMatches(const std::pair<int, int>& r, const std::pair<int, int>& p) {
    return (r.first == p.first && std::abs(r.second - p.second) <= 1) ||
           (r.second == p.second && std::abs(r.first - p.first) <= 1);
}

// The largest matching by trying every predicted partner for each
// reference pair in turn.
long long matchingByEveryChoice(const PairList& reference, const PairList& predicted) {
    std::vector<bool> used(predicted.size());
    // best(k) is the most matches the reference pairs from k onward can still get, given the
    // partners marked in used. It tries every combination, so the work grows exponentially and the
    // callers must keep both lists short.
    std::function<long long(std::size_t)> best = [&](std::size_t k) -> long long {
        if (k == reference.size()) {
            return 0;
        }
        // Leaving pair k unmatched is a choice too: taking a partner may rob a later pair of its
        // only one.
        long long value = best(k + 1);
        for (std::size_t p = 0; p < predicted.size(); ++p) {
            if (!used[p] && slipMatches(reference[k], predicted[p])) {
                used[p] = true;
                value = std::max(value, 1 + best(k + 1));
                // Unmarking restores the state for the next partner; without it later branches
                // would see partners taken that are free.
                used[p] = false;
            }
        }
        return value;
    };
    return best(0);
}

// Gives at most count pairs, smaller position first, in 0 to n - 1. Draws with equal ends are
// dropped and duplicates removed, so the list may be shorter or empty.
PairList somePairs(std::mt19937& rng, int n, int count) {
    std::uniform_int_distribution<int> position(0, n - 1);
    PairList pairs;
    for (int k = 0; k < count; ++k) {
        const int a = position(rng), b = position(rng);
        if (a != b) {
            pairs.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    std::sort(pairs.begin(), pairs.end());
    // std::unique removes only neighbouring duplicates, so the sort has to come first.
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

struct CountRow {
    const char* what;
    PairList reference;
    PairList predicted;
    bool slip;
    long long truePositives;
};

TEST(Comparison, CountsExactAndSlipped) {
    const PairList helix = {{0, 12}, {1, 11}, {2, 10}, {3, 9}};
    // With slip, {0, 11} fits both {0, 12} and {1, 11}, and {3, 10} fits both {3, 11} and {4, 10}.
    // The expected 3 and 1 hold only if a pair is spent once it is matched.
    const std::vector<CountRow> rows = {
        {"perfect", helix, helix, false, 4},
        {"both empty", {}, {}, false, 0},
        {"disjoint", helix, {{4, 8}}, false, 0},
        {"slipped helix, exact", helix, {{0, 11}, {1, 10}, {2, 9}, {3, 8}}, false, 0},
        {"slipped helix, slip", helix, {{0, 11}, {1, 10}, {2, 9}, {3, 8}}, true, 4},
        {"slipped by two is no match", helix, {{0, 10}, {1, 9}}, true, 0},
        {"each pair used once: a shorter slipped helix", helix, {{0, 11}, {1, 10}, {2, 9}}, true, 3},
        {"one predicted pair between two reference pairs", {{3, 11}, {4, 10}}, {{3, 10}}, true, 1},
        {"pseudoknotted pairs count alike", {{0, 10}, {5, 15}}, {{0, 10}, {5, 15}}, false, 2},
    };
    for (const CountRow& row : rows) {
        // A length of 20 gives 20 * 19 / 2 = 190 position pairs, whatever the two lists hold.
        const PairCounts c = comparePairs(row.reference, row.predicted, 20, row.slip);
        EXPECT_EQ(c.truePositives, row.truePositives) << row.what;
        EXPECT_EQ(c.reference, static_cast<long long>(row.reference.size())) << row.what;
        EXPECT_EQ(c.predicted, static_cast<long long>(row.predicted.size())) << row.what;
        EXPECT_EQ(c.positionPairs, 190) << row.what;
    }
}

TEST(Comparison, SlippedMatchesAreALargestMatching) {
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        // At most 12 positions with up to 7 draws a side crowd the pairs, so that several compete
        // for one partner, and keep the exhaustive search quick.
        const int n = std::uniform_int_distribution<int>(2, 12)(rng);
        const PairList reference = somePairs(rng, n, std::uniform_int_distribution<int>(0, 7)(rng));
        const PairList predicted = somePairs(rng, n, std::uniform_int_distribution<int>(0, 7)(rng));
        ASSERT_EQ(slippedMatches(reference, predicted), matchingByEveryChoice(reference, predicted))
            << "round " << round;
    }
}

TEST(Comparison, LinesWriteCountsRatiosAndNA) {
    EXPECT_EQ(comparisonHeader(),
              "name\tlength\tref_pairs\tpred_pairs\tTP\tFP\tFN\tsensitivity\tPPV\tF1\tMCC\tbp_distance");
    PairCounts c;
    c.length = 10;
    c.positionPairs = 45;
    c.reference = 4;
    c.predicted = 3;
    c.truePositives = 2;
    // TN = 45 - 2 - 1 - 2 = 40; MCC = (2*40 - 1*2) / sqrt(3 * 4 * 41 * 42)
    EXPECT_EQ(comparisonLine("a\tb", c), "a b\t10\t4\t3\t2\t1\t2\t0.5000\t0.6667\t0.5714\t0.5426\t3");
    PairCounts empty;
    empty.length = 5;
    empty.positionPairs = 10;
    EXPECT_EQ(comparisonLine("e", empty), "e\t5\t0\t0\t0\t0\t0\tNA\tNA\tNA\tNA\t0");
    // Sensitivity is 0 / 2 and F1 is 0 / (2 + 0), both true zeros, while PPV would be 0 / 0 and so
    // is NA.
    PairCounts noPrediction = empty;
    noPrediction.reference = 2;
    EXPECT_EQ(comparisonLine("p", noPrediction), "p\t5\t2\t0\t0\t0\t2\t0.0000\tNA\t0.0000\tNA\t2");
    // Three reference and three other predicted pairs fill all 6 position pairs, so TP and TN are
    // 0 and MCC is (0 - 3 * 3) / sqrt(3 * 3 * 3 * 3) = -1.
    PairCounts anticorrelated;
    anticorrelated.length = 4;
    anticorrelated.positionPairs = 6;
    anticorrelated.reference = 3;
    anticorrelated.predicted = 3;
    EXPECT_EQ(comparisonLine("x", anticorrelated), "x\t4\t3\t3\t0\t3\t3\t0.0000\t0.0000\t0.0000\t-1.0000\t6");
}

TEST(Comparison, TotalsSumTheLinesGivenInPiecesAndPassOverOthers) {
    PairCounts first;
    first.length = 10;
    first.positionPairs = 45;
    first.reference = 4;
    first.predicted = 3;
    first.truePositives = 2;
    PairCounts second;
    second.length = 6;
    second.positionPairs = 15;
    second.reference = 1;
    second.predicted = 2;
    second.truePositives = 1;
    // A progress line of --verbose between them is no comparison line.
    const std::string text = comparisonLine("one\ttab", first) + "\nNumber of conflicting bases: 0 0 %\n" +
                             comparisonLine("two", second) + "\n";
    // Pieces of one character cut inside every field, while 1000 is longer than the text and hands
    // it over whole.
    for (std::size_t piece : {1u, 3u, 7u, 1000u}) {
        ComparisonTotals totals;
        for (std::size_t at = 0; at < text.size(); at += piece) {
            totals.take(std::string_view(text).substr(at, piece));
        }
        const PairCounts& sum = totals.counts();
        EXPECT_EQ(sum.length, 16);
        // The line has no column for position pairs, so they have to follow from each length: 45 +
        // 15 = 60, not the 120 that the summed length 16 would give.
        EXPECT_EQ(sum.positionPairs, 60);
        EXPECT_EQ(sum.reference, 5);
        EXPECT_EQ(sum.predicted, 5);
        EXPECT_EQ(sum.truePositives, 3);
    }
}

}  // namespace
