// The nested step: the crossing parts of a structure found in one sweep,
// each solved exactly by a dynamic programme over the ranks of its pair
// ends, and the stems cut down to the pairs kept.
#include "nesting.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "../stemhelp.h"

namespace {

// What a set of pairs is worth: first the number of pairs, then the sum of
// the lengths of their helices.
struct Score {
    long long pairs = 0;
    long long helix = 0;
};

Score operator+(const Score& a, const Score& b) {
    return Score{a.pairs + b.pairs, a.helix + b.helix};
}

bool operator<(const Score& a, const Score& b) {
    return a.pairs != b.pairs ? a.pairs < b.pairs : a.helix < b.helix;
}

bool operator==(const Score& a, const Score& b) {
    return a.pairs == b.pairs && a.helix == b.helix;
}

// Union-find over the pairs, with path halving.
std::size_t findRoot(std::vector<std::size_t>& parent, std::size_t k) {
    while (parent[k] != k) {
        parent[k] = parent[parent[k]];
        k = parent[k];
    }
    return k;
}

// The connected parts of the crossing graph, as lists of pair indices. The
// sweep walks the ranks of the ends; the pairs still open form a stack of
// groups, each a part already joined. When a pair closes, every pair opened
// after it and still open crosses it: its group and all groups above it
// become one.
std::vector<std::vector<std::size_t>> crossingParts(const std::vector<std::pair<int, int>>& ends) {
    const std::size_t m = ends.size();
    std::vector<long long> atRank(2 * m);  // pair index, negative (-1 - k) for a 3' end
    for (std::size_t k = 0; k < m; ++k) {
        atRank[static_cast<std::size_t>(ends[k].first)] = static_cast<long long>(k);
        atRank[static_cast<std::size_t>(ends[k].second)] = -1 - static_cast<long long>(k);
    }
    std::vector<std::size_t> parent(m);
    std::iota(parent.begin(), parent.end(), 0);
    struct Group {
        std::size_t root;
        std::size_t open;
    };
    std::vector<Group> groups;
    std::vector<std::size_t> groupOf(m, 0);  // by root
    for (const long long entry : atRank) {
        if (entry >= 0) {
            const std::size_t k = static_cast<std::size_t>(entry);
            groupOf[k] = groups.size();
            groups.push_back(Group{k, 1});
            continue;
        }
        const std::size_t k = static_cast<std::size_t>(-1 - entry);
        const std::size_t g = groupOf[findRoot(parent, k)];
        std::size_t root = groups[g].root;
        std::size_t open = groups[g].open;
        while (groups.size() > g + 1) {
            const Group above = groups.back();
            groups.pop_back();
            parent[findRoot(parent, above.root)] = root;
            open += above.open;
        }
        root = findRoot(parent, root);
        groups[g] = Group{root, open - 1};
        groupOf[root] = g;
        if (groups[g].open == 0) {
            groups.pop_back();
        }
    }
    std::vector<std::vector<std::size_t>> parts;
    std::vector<std::size_t> partOfRoot(m, m);
    for (std::size_t k = 0; k < m; ++k) {
        const std::size_t root = findRoot(parent, k);
        if (partOfRoot[root] == m) {
            partOfRoot[root] = parts.size();
            parts.emplace_back();
        }
        parts[partOfRoot[root]].push_back(k);
    }
    return parts;
}

// One crossing part, in local ranks 0 .. 2c - 1: the pair whose 5' end is
// at each rank (or -1), both ends of every pair and its worth.
class Part {
public:
    Part(const std::vector<std::size_t>& members, const std::vector<std::pair<int, int>>& ends,
         const std::vector<long long>& helix, std::vector<int>& localOfRank)
        : members_(members) {
        std::vector<int> ranks;
        ranks.reserve(2 * members.size());
        for (const std::size_t k : members) {
            ranks.push_back(ends[k].first);
            ranks.push_back(ends[k].second);
        }
        std::sort(ranks.begin(), ranks.end());
        for (std::size_t q = 0; q < ranks.size(); ++q) {
            localOfRank[static_cast<std::size_t>(ranks[q])] = static_cast<int>(q);
        }
        size_ = static_cast<int>(ranks.size());
        leftPair_.assign(ranks.size(), -1);
        for (std::size_t a = 0; a < members.size(); ++a) {
            const std::size_t k = members[a];
            left_.push_back(localOfRank[static_cast<std::size_t>(ends[k].first)]);
            right_.push_back(localOfRank[static_cast<std::size_t>(ends[k].second)]);
            leftPair_[static_cast<std::size_t>(left_.back())] = static_cast<int>(a);
            worth_.push_back(Score{1, helix[k]});
        }
        best_.assign(ranks.size() + 1, Score{});
    }

    // The pair indices kept.
    void solve(std::vector<std::size_t>& kept) {
        // Inner pairs first: the best inside a pair needs the best inside
        // every pair within it.
        std::vector<std::size_t> bySpan(left_.size());
        std::iota(bySpan.begin(), bySpan.end(), 0);
        std::sort(bySpan.begin(), bySpan.end(), [&](std::size_t a, std::size_t b) {
            return right_[a] - left_[a] < right_[b] - left_[b];
        });
        inside_.assign(left_.size(), Score{});
        for (const std::size_t a : bySpan) {
            inside_[a] = scan(left_[a], right_[a]);
        }
        // Then each interval from its 5' end: keep the pair that starts
        // there when the best of the interval keeps it.
        std::vector<std::pair<int, int>> intervals = {{-1, size_}};
        while (!intervals.empty()) {
            const auto [low, high] = intervals.back();
            intervals.pop_back();
            scan(low, high);
            int q = low + 1;
            while (q < high) {
                const int a = leftPair_[static_cast<std::size_t>(q)];
                if (a >= 0 && takes(static_cast<std::size_t>(a), high, q)) {
                    const std::size_t pair = static_cast<std::size_t>(a);
                    kept.push_back(members_[pair]);
                    intervals.emplace_back(left_[pair], right_[pair]);
                    q = right_[pair] + 1;
                } else {
                    ++q;
                }
            }
        }
    }

private:
    // Whether pair a, whose 5' end is at q, is in the best of q .. high - 1.
    bool takes(std::size_t a, int high, int q) const {
        return right_[a] < high &&
               worth_[a] + inside_[a] + best_[static_cast<std::size_t>(right_[a] + 1)] ==
                   best_[static_cast<std::size_t>(q)];
    }

    // best_[q] for q from high down to low + 1: the best of the pairs with
    // both ends in q .. high - 1. Returns the best strictly between low and
    // high.
    Score scan(int low, int high) {
        best_[static_cast<std::size_t>(high)] = Score{};
        for (int q = high - 1; q > low; --q) {
            Score value = best_[static_cast<std::size_t>(q + 1)];
            const int a = leftPair_[static_cast<std::size_t>(q)];
            if (a >= 0 && right_[static_cast<std::size_t>(a)] < high) {
                const std::size_t pair = static_cast<std::size_t>(a);
                const Score taken = worth_[pair] + inside_[pair] + best_[static_cast<std::size_t>(right_[pair] + 1)];
                if (value < taken) {
                    value = taken;
                }
            }
            best_[static_cast<std::size_t>(q)] = value;
        }
        return best_[static_cast<std::size_t>(low + 1)];
    }

    const std::vector<std::size_t>& members_;
    int size_ = 0;
    std::vector<int> leftPair_;
    std::vector<int> left_;
    std::vector<int> right_;
    std::vector<Score> worth_;
    std::vector<Score> inside_;
    std::vector<Score> best_;
};

}  // namespace

PairList pairsOfStems(const Vec<Stem>& stems) {
    PairList pairs;
    for (const Stem& stem : stems) {
        forEachStemPair(stem, 0, OutOfRange::unchecked, [&](long long x, long long y) {
            if (x != y) {
                pairs.emplace_back(static_cast<int>(std::min(x, y)), static_cast<int>(std::max(x, y)));
            }
        });
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

std::vector<std::pair<int, int>> endRanks(const PairList& pairs) {
    struct End {
        int position;
        bool fivePrime;  // 3' ends (false) come first
        int other;       // the other end: the farther first
        std::size_t pair;
    };
    std::vector<End> ends;
    ends.reserve(2 * pairs.size());
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        ends.push_back(End{pairs[k].first, true, pairs[k].second, k});
        ends.push_back(End{pairs[k].second, false, pairs[k].first, k});
    }
    std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) {
        if (a.position != b.position) {
            return a.position < b.position;
        }
        if (a.fivePrime != b.fivePrime) {
            return !a.fivePrime;
        }
        return a.other > b.other;
    });
    std::vector<std::pair<int, int>> ranks(pairs.size());
    for (std::size_t r = 0; r < ends.size(); ++r) {
        (ends[r].fivePrime ? ranks[ends[r].pair].first : ranks[ends[r].pair].second) = static_cast<int>(r);
    }
    return ranks;
}

std::vector<long long> helixLengths(const PairList& pairs) {
    // With the pairs sorted, the pair stacked outside (i - 1, j + 1) comes
    // before (i, j).
    std::vector<std::size_t> run(pairs.size());
    std::vector<long long> runLength;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const auto before = pairs.begin() + static_cast<std::ptrdiff_t>(k);
        auto found = before;
        if (pairs[k].first > std::numeric_limits<int>::min() && pairs[k].second < std::numeric_limits<int>::max()) {
            const std::pair<int, int> outer{pairs[k].first - 1, pairs[k].second + 1};
            found = std::lower_bound(pairs.begin(), before, outer);
            if (found != before && *found != outer) {
                found = before;
            }
        }
        if (found != before) {
            run[k] = run[static_cast<std::size_t>(found - pairs.begin())];
            ++runLength[run[k]];
        } else {
            run[k] = runLength.size();
            runLength.push_back(1);
        }
    }
    std::vector<long long> lengths(pairs.size());
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        lengths[k] = runLength[run[k]];
    }
    return lengths;
}

PairList largestNestedSubset(const PairList& pairs) {
    const std::vector<std::pair<int, int>> ends = endRanks(pairs);
    const std::vector<long long> helix = helixLengths(pairs);
    std::vector<int> localOfRank(2 * pairs.size(), 0);
    std::vector<std::size_t> kept;
    for (const std::vector<std::size_t>& members : crossingParts(ends)) {
        if (members.size() == 1) {
            kept.push_back(members.front());
            continue;
        }
        Part part(members, ends, helix, localOfRank);
        part.solve(kept);
    }
    std::sort(kept.begin(), kept.end());
    PairList result;
    result.reserve(kept.size());
    for (const std::size_t k : kept) {
        result.push_back(pairs[k]);
    }
    return result;
}

Vec<Stem> keepOnlyPairs(const Vec<Stem>& stems, const PairList& kept) {
    Vec<Stem> result;
    for (const Stem& stem : stems) {
        const long long length = stem.getLength();
        const std::string& letters1 = stem.getSequence1();
        const std::string& letters2 = stem.getSequence2();
        long long k = 0;
        while (k < length) {
            const auto keeps = [&](long long at) {
                const long long x = stem.getStart() + at;
                const long long y = stem.getStop() - at;
                const std::pair<int, int> pair{static_cast<int>(std::min(x, y)), static_cast<int>(std::max(x, y))};
                return x == y || std::binary_search(kept.begin(), kept.end(), pair);
            };
            if (!keeps(k)) {
                ++k;
                continue;
            }
            long long end = k + 1;
            while (end < length && keeps(end)) {
                ++end;
            }
            if (k == 0 && end == length) {
                result.push_back(stem);
                break;
            }
            Stem piece(static_cast<int>(stem.getStart() + k), static_cast<int>(stem.getStop() - k),
                       static_cast<int>(end - k), stem.getEnergy());
            const std::size_t from = static_cast<std::size_t>(k);
            const std::size_t count = static_cast<std::size_t>(end - k);
            if (letters1.size() >= static_cast<std::size_t>(length)) {
                piece.setSequence1(letters1.substr(from, count));
            }
            if (letters2.size() >= static_cast<std::size_t>(length)) {
                piece.setSequence2(letters2.substr(static_cast<std::size_t>(length - end), count));
            }
            result.push_back(std::move(piece));
            k = end;
        }
    }
    return result;
}
