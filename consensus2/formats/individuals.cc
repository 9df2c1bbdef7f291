// Per-sequence structures with and without helix growth.
#include "individuals.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "../../numerics/vectornumerics.h"
#include "../../tools2/debug.h"
#include "../align/alignhelp.h"
#include "../stemhelp.h"
#include "ctformat.h"

namespace {

// The consensus pairs as partner sets over the positions of one sequence;
// every pair of the consensus holds the same value (1.0), so a set is all
// the growth needs to know.
class PairSets {
public:
    explicit PairSets(std::size_t n) : partners_(n) {}

    bool has(std::size_t p, std::size_t q) const {
        for (int x : partners_[p]) {
            if (x == static_cast<int>(q)) {
                return true;
            }
        }
        return false;
    }
    void add(std::size_t p, std::size_t q) {
        partners_[p].push_back(static_cast<int>(q));
        if (p != q) {
            partners_[q].push_back(static_cast<int>(p));
        }
    }
    // Neither p nor q is paired with a third position (a position paired
    // with itself counts as paired).
    bool nonConflicting(std::size_t p, std::size_t q) const {
        for (int x : partners_[q]) {
            if (x != static_cast<int>(p)) {
                return false;
            }
        }
        for (int x : partners_[p]) {
            if (x != static_cast<int>(q)) {
                return false;
            }
        }
        return true;
    }
    std::size_t size() const { return partners_.size(); }
    const std::vector<int>& partners(std::size_t p) const { return partners_[p]; }

private:
    std::vector<std::vector<int>> partners_;
};

// Helix growth on partner sets: seeds row by row (partners at least three
// positions further on), each grown inward and then outward while the
// letters may pair and neither position is paired elsewhere.
void growSets(PairSets& sets, const std::string& s, const CompensationScorer& scorer) {
    const long long n = static_cast<long long>(sets.size());
    auto grow = [&](long long p, long long q) {
        if (p < 0 || q < 0 || p >= n || q >= n) {
            return false;
        }
        const std::size_t pp = static_cast<std::size_t>(p);
        const std::size_t qq = static_cast<std::size_t>(q);
        if (sets.has(pp, qq) || !scorer.isAllowedPair(s[pp], s[qq]) || !sets.nonConflicting(pp, qq)) {
            return false;
        }
        sets.add(pp, qq);
        return true;
    };
    std::vector<int> seeds;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        // Growing from a seed of this row never changes this row.
        seeds.clear();
        for (int j : sets.partners(i)) {
            if (static_cast<long long>(j) >= static_cast<long long>(i) + 3) {
                seeds.push_back(j);
            }
        }
        std::sort(seeds.begin(), seeds.end());
        seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
        for (int j : seeds) {
            const long long si = static_cast<long long>(i);
            for (long long k = 1; grow(si + k, j - k); ++k) {
            }
            for (long long k = 1; grow(si - k, j + k); ++k) {
            }
        }
    }
}

// One CT block: the consensus pairs on the residues of the row, grown, the
// pairs the row cannot form removed, back on the columns of the row.
void writeIndividual(std::ostream& os, const CellList& consensus, const std::vector<int>& selfPairs,
                     const std::string& sequence, const CompensationScorer& scorer) {
    const ResidueMap map = mapResidues(sequence);
    PairSets sets(map.residues.size());
    for (int x : selfPairs) {
        const int p = map.residueOf[static_cast<std::size_t>(x)];
        if (p >= 0) {
            sets.add(static_cast<std::size_t>(p), static_cast<std::size_t>(p));
        }
    }
    for (const std::pair<int, int>& cell : consensus) {
        const int p = map.residueOf[static_cast<std::size_t>(cell.first)];
        const int q = map.residueOf[static_cast<std::size_t>(cell.second)];
        if (p >= 0 && q >= 0) {
            sets.add(static_cast<std::size_t>(p), static_cast<std::size_t>(q));
        }
    }
    growSets(sets, map.residues, scorer);
    CellList cells;
    for (std::size_t p = 0; p < sets.size(); ++p) {
        for (int q : sets.partners(p)) {
            const std::size_t qq = static_cast<std::size_t>(q);
            if (p < qq && isComplementary(map.residues[p], map.residues[qq])) {
                cells.emplace_back(map.columnOf[p], map.columnOf[qq]);
            }
        }
    }
    const Vec<Stem> stems = generateStemsFromCells(std::move(cells), 1, sequence);
    writeCtSingle(os, stems, sequence);
}

// The consensus pairs the row can form, over its columns or (gapRemoval)
// over its residues.
void writeIndividualNoGrow(std::ostream& os, const CellList& consensus, const std::string& sequence,
                           int format, int gapRemoval, Notation notation) {
    // Pairs on a gap are never complementary, so every kept pair falls on
    // residues.
    ResidueMap map;
    if (gapRemoval != 0) {
        map = mapResidues(sequence);
    } else {
        map.residues = sequence;
    }
    auto position = [&](int column) { return gapRemoval != 0 ? map.residueOf[static_cast<std::size_t>(column)] : column; };
    CellList cells;
    for (const std::pair<int, int>& cell : consensus) {
        if (isComplementary(sequence[static_cast<std::size_t>(cell.first)],
                            sequence[static_cast<std::size_t>(cell.second)])) {
            cells.emplace_back(position(cell.first), position(cell.second));
        }
    }
    const std::string& s = map.residues;
    const Vec<Stem> stems = generateStemsFromCells(std::move(cells), 1, s);
    if (format == 2) {
        os << s << '\n' << stemsToBracketFasta(stems, s, notation) << '\n';
    } else if (format == 4) {
        writeCtSingle(os, stems, s);
    } else {
        // fixed text: scripts match it; the unit tests pin it
        ERROR("Output format not suported!");
    }
}

// What every row of the alignment shares: the consensus pairs over the
// columns, in order of their first columns, and whether each may cross
// another consensus pair.
struct SharedPairs {
    CellList cells;
    std::vector<unsigned char> mayCross;
    // No column in two pairs: every row's pairs then share no position
    // either, and each row is worked on as a partner list. Otherwise rows go
    // through stems, whose order decides what the writers show.
    bool disjoint = true;
    bool anyCrossing = false;
};

SharedPairs sharePairs(CellList cells, std::size_t columns) {
    SharedPairs shared;
    shared.cells = std::move(cells);
    std::vector<int> partner(columns, -1);
    for (const std::pair<int, int>& cell : shared.cells) {
        int& a = partner[static_cast<std::size_t>(cell.first)];
        int& b = partner[static_cast<std::size_t>(cell.second)];
        if (a >= 0 || b >= 0) {
            shared.disjoint = false;
            return shared;
        }
        a = cell.second;
        b = cell.first;
    }
    // A pair (a, b) crosses another when a column strictly between a and b
    // has its partner outside [a, b]: the largest and smallest partner over
    // a range come from sparse tables.
    const std::size_t n = columns;
    std::vector<std::vector<int>> high(1, partner);
    std::vector<std::vector<int>> low(1, partner);
    for (int& x : low[0]) {
        if (x < 0) {
            x = std::numeric_limits<int>::max();
        }
    }
    for (std::size_t width = 1; 2 * width <= n; width *= 2) {
        const std::vector<int>& h = high.back();
        const std::vector<int>& l = low.back();
        std::vector<int> nextHigh(n - 2 * width + 1), nextLow(n - 2 * width + 1);
        for (std::size_t i = 0; i + 2 * width <= n; ++i) {
            nextHigh[i] = std::max(h[i], h[i + width]);
            nextLow[i] = std::min(l[i], l[i + width]);
        }
        high.push_back(std::move(nextHigh));
        low.push_back(std::move(nextLow));
    }
    shared.mayCross.resize(shared.cells.size(), 0);
    for (std::size_t k = 0; k < shared.cells.size(); ++k) {
        const std::size_t from = static_cast<std::size_t>(shared.cells[k].first) + 1;
        const std::size_t to = static_cast<std::size_t>(shared.cells[k].second);  // exclusive
        if (from >= to) {
            continue;
        }
        std::size_t level = 0;
        while ((std::size_t(2) << level) <= to - from) {
            ++level;
        }
        const std::size_t w = std::size_t(1) << level;
        const int most = std::max(high[level][from], high[level][to - w]);
        const int least = std::min(low[level][from], low[level][to - w]);
        if (most > shared.cells[k].second || least < shared.cells[k].first) {
            shared.mayCross[k] = 1;
            shared.anyCrossing = true;
        }
    }
    return shared;
}


// The pairing rules, asked once for each pair of letters.
class AllowedPairs {
public:
    explicit AllowedPairs(const CompensationScorer& scorer) : scorer_(scorer), known_(256 * 256, -1) {}
    bool operator()(char a, char b) {
        signed char& known = known_[static_cast<unsigned char>(a) * 256u + static_cast<unsigned char>(b)];
        if (known < 0) {
            known = scorer_.isAllowedPair(a, b) ? 1 : 0;
        }
        return known != 0;
    }

private:
    const CompensationScorer& scorer_;
    std::vector<signed char> known_;
};

// The residues of a row as one bit per column (set: a residue), to step
// from a residue to the next or the previous one over any run of gaps: a
// view of the words residueBits fills in. Column c is bit c + 1; bit 0 and
// the bit after the row's last column are set, as residues before and
// after the row, so that a step always finds one.
struct ResidueBits {
    const std::uint64_t* words;
    long long size;  // of the row

    int has(std::size_t column) const {
        const std::size_t bit = column + 1;
        return static_cast<int>((words[bit >> 6] >> (bit & 63)) & 1u);
    }
    // The first residue after the column, or the row's length when there
    // is none.
    long long after(long long column) const {
        std::size_t bit = static_cast<std::size_t>(column + 2);
        std::size_t w = bit >> 6;
        std::uint64_t rest = words[w] >> (bit & 63);
        while (rest == 0) {
            rest = words[++w];
            bit = w * 64;
        }
        return static_cast<long long>(bit) + std::countr_zero(rest) - 1;
    }
    // The last residue before the column, or -1 when there is none.
    long long before(long long column) const {
        std::size_t bit = static_cast<std::size_t>(column);
        std::size_t w = bit >> 6;
        std::uint64_t rest = words[w] << (63 - (bit & 63));
        while (rest == 0) {
            rest = words[--w];
            bit = w * 64 + 63;
        }
        return static_cast<long long>(bit) - std::countl_zero(rest) - 1;
    }
};

ResidueBits residueBits(const std::string& row, std::vector<std::uint64_t>& words) {
    const std::size_t n = row.size();
    const std::size_t count = (n + 1) / 64 + 1;
    words.assign(count, 0);
    std::uint64_t* const out = words.data();
    const char* const in = row.data();
    // Built a column per bit, then moved up one bit.
    std::size_t c = 0;
#if defined(__SSE2__)
    const __m128i dash = _mm_set1_epi8(GAP_CHAR);
    const __m128i dot = _mm_set1_epi8(GAP_ALT);
    for (; c + 64 <= n; c += 64) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < 64; k += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c + k));
            const __m128i gap = _mm_or_si128(_mm_cmpeq_epi8(bytes, dash), _mm_cmpeq_epi8(bytes, dot));
            word |= static_cast<std::uint64_t>(~static_cast<unsigned>(_mm_movemask_epi8(gap)) & 0xffffu) << k;
        }
        out[c >> 6] = word;
    }
#endif
    for (; c < n; ++c) {
        out[c >> 6] |= static_cast<std::uint64_t>(isGap(in[c]) ? 0u : 1u) << (c & 63);
    }
    for (std::size_t w = count - 1; w > 0; --w) {
        out[w] = (out[w] << 1) | (out[w - 1] >> 63);
    }
    out[0] = (out[0] << 1) | 1u;
    out[(n + 1) >> 6] |= std::uint64_t(1) << ((n + 1) & 63);
    return {out, static_cast<long long>(n)};
}

// Helix growth on one row whose consensus pairs share no column, none with
// itself: as growSets on the row's residues, worked over its columns. The
// seeds that count are the consensus pairs on two residues with at least
// two residues between them, in order of their first columns: a pair grown
// inward, reached later as a seed, meets at once what stopped it or its
// own neighbour, and one grown outward lies before the scan. A step goes
// from a residue to the next one over the gaps. A seed whose neighbour
// inward (outward) is the next (previous) consensus pair, on residues too,
// cannot grow that way: that neighbour is paired already, so only the
// other tries are made. The buffers are kept from row to row.
class RowGrowth {
public:
    RowGrowth(const SharedPairs& shared, std::size_t columns, const CompensationScorer& scorer);

    // The pairs of the row after growth whose letters are complementary,
    // each once: the first count of the list, valid until the next row.
    const std::pair<int, int>* pairsOf(const std::string& sequence, std::size_t& count);

private:
    // One way to grow a seed: the end that steps forward starts after
    // from, the one that steps back before back (inward: from the first
    // column and back from the second; outward the other way round).
    struct Try {
        int from;
        int back;
        int seed;    // the consensus pair
        int inward;  // 1 inward, 0 outward
    };

    std::size_t placeConsensus(const ResidueBits& bits, const char* letters);
    std::size_t listTries(std::size_t present);
    void grow(const ResidueBits& bits, const char* letters, std::size_t tries);

    const SharedPairs& shared_;
    AllowedPairs allowed_;
    // Of each consensus pair: 1 when the next one is its neighbour inward,
    // 2 when the one before is its neighbour outward.
    std::vector<unsigned char> neighbours_;
    std::vector<std::uint64_t> words_;
    std::vector<int> partner_;  // over the columns, -1 unpaired
    // Of each consensus pair, one place further on: whether the row has
    // it; the first and the last place stay 0.
    std::vector<unsigned char> onRow_;
    std::vector<int> present_;  // the consensus pairs the row has
    std::vector<Try> tries_;
    // Each grown pair takes at least one column that was unpaired, so the
    // row has at most a pair per column of them: both lists are sized once
    // and filled in through counts.
    CellList grown_;
    std::size_t grownCount_ = 0;
    CellList formed_;
    std::size_t formedCount_ = 0;
};

RowGrowth::RowGrowth(const SharedPairs& shared, std::size_t columns, const CompensationScorer& scorer)
    : shared_(shared), allowed_(scorer), neighbours_(shared.cells.size(), 0), partner_(columns, -1),
      onRow_(shared.cells.size() + 2, 0), present_(shared.cells.size()), tries_(2 * shared.cells.size()),
      grown_(columns), formed_(shared.cells.size() + columns) {
    const CellList& cells = shared.cells;
    for (std::size_t k = 0; k + 1 < cells.size(); ++k) {
        if (cells[k + 1].first == cells[k].first + 1 && cells[k + 1].second == cells[k].second - 1) {
            neighbours_[k] |= 1;
            neighbours_[k + 1] |= 2;
        }
    }
}

std::size_t RowGrowth::placeConsensus(const ResidueBits& bits, const char* letters) {
    // Without branches: which consensus pairs fall on residues, and which
    // of those the letters can form, is as good as random. Every consensus
    // column is set, to its partner or to -1. The loop works on plain
    // pointers: a store of a byte could otherwise change any member.
    const std::size_t cellCount = shared_.cells.size();
    const std::pair<int, int>* const cells = shared_.cells.data();
    int* const partner = partner_.data();
    unsigned char* const onRow = onRow_.data() + 1;
    int* const present = present_.data();
    std::pair<int, int>* const formed = formed_.data();
    std::size_t count = 0;
    std::size_t forms = 0;
    for (std::size_t k = 0; k < cellCount; ++k) {
        const int a = cells[k].first;
        const int b = cells[k].second;
        const int both = bits.has(static_cast<std::size_t>(a)) & bits.has(static_cast<std::size_t>(b));
        partner[a] = (b + 1) * both - 1;
        partner[b] = (a + 1) * both - 1;
        onRow[k] = static_cast<unsigned char>(both);
        present[count] = static_cast<int>(k);
        count += static_cast<std::size_t>(both);
        formed[forms] = cells[k];
        forms += isComplementary(letters[a], letters[b]) ? 1 : 0;
    }
    formedCount_ = forms;
    return count;
}

std::size_t RowGrowth::listTries(std::size_t count) {
    // Without branches: whether a neighbour is on the row is as good as
    // random.
    const std::pair<int, int>* const cells = shared_.cells.data();
    const unsigned char* const neighbours = neighbours_.data();
    const unsigned char* const onRow = onRow_.data();
    const int* const present = present_.data();
    Try* const tries = tries_.data();
    std::size_t t = 0;
    for (std::size_t m = 0; m < count; ++m) {
        const std::size_t k = static_cast<std::size_t>(present[m]);
        const int blockedIn = (neighbours[k] & 1) & onRow[k + 2];
        const int blockedOut = ((neighbours[k] >> 1) & 1) & onRow[k];
        tries[t] = {cells[k].first, cells[k].second, static_cast<int>(k), 1};
        t += static_cast<std::size_t>(1 - blockedIn);
        tries[t] = {cells[k].second, cells[k].first, static_cast<int>(k), 0};
        t += static_cast<std::size_t>(1 - blockedOut);
    }
    return t;
}

void RowGrowth::grow(const ResidueBits& bits, const char* letters, std::size_t tryCount) {
    // A seed with fewer than two residues between its ends is none: it
    // grows neither way. Most tries fail at the first step, and how is as
    // good as random, so that step is tested without branches; a try that
    // succeeds goes on step by step. Partners are kept both ways, so a
    // position is free exactly when its partner is -1, and two free
    // positions are not yet each other's.
    const long long size = bits.size;
    int* const partner = partner_.data();
    const Try* const tries = tries_.data();
    std::pair<int, int>* const grown = grown_.data();
    std::size_t count = 0;
    int noSeed = -1;
    for (std::size_t t = 0; t < tryCount; ++t) {
        const Try a = tries[t];
        long long p = bits.after(a.from);
        long long q = bits.before(a.back);
        // p >= q on an inward try: no residue or one between the seed's ends.
        const int crossed = a.inward & static_cast<int>(static_cast<unsigned long long>(q - p - 1) >> 63);
        noSeed = crossed != 0 ? a.seed : noSeed;
        const int inRange = static_cast<int>(p < size) & static_cast<int>(q >= 0);
        const std::size_t pi = inRange != 0 ? static_cast<std::size_t>(p) : 0;
        const std::size_t qi = inRange != 0 ? static_cast<std::size_t>(q) : 0;
        const int bothFree = static_cast<int>(static_cast<unsigned>(partner[pi] & partner[qi]) >> 31);
        const int first = inRange & (crossed ^ 1) & static_cast<int>(a.seed != noSeed) & bothFree &
                          static_cast<int>(allowed_(letters[pi], letters[qi]));
        if (first == 0) {
            continue;
        }
        for (bool go = true; go;) {
            partner[p] = static_cast<int>(q);
            partner[q] = static_cast<int>(p);
            grown[count++] = {static_cast<int>(p), static_cast<int>(q)};
            p = bits.after(p);
            q = bits.before(q);
            go = p < size && q >= 0 && (partner[p] & partner[q]) < 0 && allowed_(letters[p], letters[q]);
        }
    }
    grownCount_ = count;
}

const std::pair<int, int>* RowGrowth::pairsOf(const std::string& sequence, std::size_t& count) {
    int* const partner = partner_.data();
    const std::pair<int, int>* const grown = grown_.data();
    for (std::size_t k = 0; k < grownCount_; ++k) {
        partner[grown[k].first] = partner[grown[k].second] = -1;
    }
    const char* const letters = sequence.data();
    const ResidueBits bits = residueBits(sequence, words_);
    const std::size_t present = placeConsensus(bits, letters);
    grow(bits, letters, listTries(present));
    // Without branches: which grown pairs the letters form is as good as
    // random.
    std::pair<int, int>* const formed = formed_.data();
    std::size_t forms = formedCount_;
    for (std::size_t k = 0; k < grownCount_; ++k) {
        const int p = grown[k].first;
        const int q = grown[k].second;
        formed[forms] = grown[k];
        forms += static_cast<std::size_t>(p != q && isComplementary(letters[p], letters[q]));
    }
    count = forms;
    return formed;
}

// Rows whose pairs go through stems (columns in two pairs, or a format the
// per-row writers do not have). The bracket lines of every row are built
// before the first is written, so that a row the notation cannot show
// leaves no partial output; the CT blocks are written row by row.
void writeRowsThroughStems(std::ostream& os, const SharedPairs& shared, const AlignmentRows& alignment,
                           int format, int gapRemoval, Notation notation) {
    std::ostringstream lines;
    std::ostream& out = format == 2 ? static_cast<std::ostream&>(lines) : os;
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        requireAlignedLength(alignment, i);
        writeIndividualNoGrow(out, shared.cells, alignment.getSequence(i), format, gapRemoval, notation);
    }
    if (format == 2) {
        os << lines.str();
    }
    os.flush();
}

// The pairs of one row that it can form, over its columns or (gapRemoval)
// over its residues; pairs on a gap are never complementary. The buffers
// are kept from row to row.
struct RowPairs {
    RowPairs(const SharedPairs& sharedPairs, int removeGaps)
        : shared(sharedPairs), gapRemoval(removeGaps), pairs(sharedPairs.cells.size()),
          mayCross(sharedPairs.cells.size()) {}

    // Fills pairs and mayCross for the row; returns its letters (the
    // residues when gapRemoval).
    const std::string& of(const std::string& sequence) {
        if (gapRemoval != 0) {
            mapResidues(sequence, row, false);
        }
        // Without branches: which pairs a row forms is as good as random.
        // The loop works on plain pointers and a local count: a store of a
        // byte to mayCross could otherwise change any member, to be read
        // again for every pair.
        const bool residues = gapRemoval != 0;
        const std::size_t cellCount = shared.cells.size();
        const std::pair<int, int>* const cells = shared.cells.data();
        const unsigned char* const cellCross = shared.mayCross.data();
        const int* const residueOf = row.residueOf.data();
        std::pair<int, int>* const rowPairs = pairs.data();
        unsigned char* const rowCross = mayCross.data();
        std::size_t count = 0;
        for (std::size_t k = 0; k < cellCount; ++k) {
            const std::pair<int, int>& cell = cells[k];
            const bool forms = isComplementary(sequence[static_cast<std::size_t>(cell.first)],
                                               sequence[static_cast<std::size_t>(cell.second)]);
            rowPairs[count] = residues ? std::pair<int, int>(residueOf[static_cast<std::size_t>(cell.first)],
                                                             residueOf[static_cast<std::size_t>(cell.second)])
                                       : cell;
            rowCross[count] = cellCross[k];
            count += forms ? 1 : 0;
        }
        kept = count;
        return residues ? row.residues : sequence;
    }

    const SharedPairs& shared;
    const int gapRemoval;
    ResidueMap row;
    CellList pairs;
    std::vector<unsigned char> mayCross;
    std::size_t kept = 0;  // the pairs the row forms: the first kept of pairs
};

// Where a row may start helices that may cross: each such helix starts at a
// pair flagged in mayCross whose outer neighbour the row does not form,
// counted over the columns (the residues can only join such runs).
struct CrossingStarts {
    std::vector<std::size_t> flagged;
    std::vector<long long> outer;  // the flagged pair's outer neighbour, -1 when none
    // Two such starts are never neighbours on a run of the consensus, so
    // no row has more of them than this bound.
    std::size_t bound = 0;
};

CrossingStarts crossingStarts(const SharedPairs& shared) {
    CrossingStarts starts;
    long long lastStart = -2;
    for (std::size_t k = 0; k < shared.cells.size(); ++k) {
        const bool continues = k > 0 && shared.cells[k].first == shared.cells[k - 1].first + 1 &&
                               shared.cells[k].second == shared.cells[k - 1].second - 1;
        if (shared.mayCross[k] == 0) {
            continue;
        }
        starts.flagged.push_back(k);
        starts.outer.push_back(continues ? static_cast<long long>(k) - 1 : -1);
        if (!continues || lastStart != static_cast<long long>(k) - 1) {
            ++starts.bound;
            lastStart = static_cast<long long>(k);
        }
    }
    return starts;
}

// The helices that may cross that the row starts, counted up to just past
// limit.
std::size_t crossingStartsOfRow(const CrossingStarts& crossing, const SharedPairs& shared,
                                const std::string& sequence, std::size_t limit) {
    auto forms = [&](std::size_t k) {
        return isComplementary(sequence[static_cast<std::size_t>(shared.cells[k].first)],
                               sequence[static_cast<std::size_t>(shared.cells[k].second)]);
    };
    std::size_t starts = 0;
    for (std::size_t f = 0; f < crossing.flagged.size() && starts <= limit; ++f) {
        if (forms(crossing.flagged[f]) &&
            (crossing.outer[f] < 0 || !forms(static_cast<std::size_t>(crossing.outer[f])))) {
            ++starts;
        }
    }
    return starts;
}

// A row the notation cannot show leaves no output at all: every row is
// tried before the first is written. Only two things can fail: a row
// without residues, and a row with more helices that may cross than the
// notation has letters or pages for. Other rows need not be built for the
// test.
void tryBracketRows(const AlignmentRows& alignment, RowPairs& rows, std::string& bracket, Notation notation) {
    const SharedPairs& shared = rows.shared;
    const int gapRemoval = rows.gapRemoval;
    const std::size_t limit = notation == Notation::classic ? 26 : static_cast<std::size_t>(bracketPageCount(notation));
    const CrossingStarts crossing = crossingStarts(shared);
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        requireAlignedLength(alignment, i);
        const bool mayBeEmpty = gapRemoval != 0 ? !rowHasResidue(alignment, i) : alignment.getLength() == 0;
        if (!mayBeEmpty && crossing.bound <= limit) {
            continue;
        }
        const std::string& sequence = alignment.getSequence(i);
        const std::size_t starts = crossingStartsOfRow(crossing, shared, sequence, limit);
        const bool empty = gapRemoval != 0 ? std::all_of(sequence.begin(), sequence.end(), isGap) : sequence.empty();
        if (starts > limit || empty) {
            const std::string& s = rows.of(sequence);
            disjointPairBrackets(bracket, rows.pairs.data(), rows.mayCross.data(), rows.kept, s.size(), notation);
        }
    }
}

// The sequence and bracket lines of every row, once all were tried.
void writeBracketRows(std::ostream& os, const AlignmentRows& alignment, RowPairs& rows, std::string& bracket,
                      Notation notation) {
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        const std::string& s = rows.of(alignment.getSequence(i));
        disjointPairBrackets(bracket, rows.pairs.data(), rows.mayCross.data(), rows.kept, s.size(), notation);
        os.write(s.data(), static_cast<std::streamsize>(s.size()));
        os.put('\n');
        os.write(bracket.data(), static_cast<std::streamsize>(bracket.size()));
        os.put('\n');
    }
}

// A CT block per row.
void writeCtRows(std::ostream& os, const AlignmentRows& alignment, RowPairs& rows) {
    CtTable table;
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        requireAlignedLength(alignment, i);
        const std::string& s = rows.of(alignment.getSequence(i));
        table.writePairs(os, s, rows.pairs.data(), rows.kept);
    }
}

}  // namespace

void writeIndividuals(std::ostream& os, const Vec<Stem>& stems, const AlignmentRows& alignment,
                      const CompensationScorer& scorer) {
    std::vector<int> selfPairs;
    CellList consensus = cellsFromStems(stems, alignment.getLength(), &selfPairs);
    const SharedPairs shared = sharePairs(std::move(consensus), alignment.getLength());
    if (!shared.disjoint || !selfPairs.empty()) {
        for (unsigned int i = 0; i < alignment.size(); ++i) {
            requireAlignedLength(alignment, i);
            writeIndividual(os, shared.cells, selfPairs, alignment.getSequence(i), scorer);
        }
        os.flush();
        return;
    }
    CtTable table;
    RowGrowth growth(shared, alignment.getLength(), scorer);
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        requireAlignedLength(alignment, i);
        const std::string& sequence = alignment.getSequence(i);
        std::size_t count = 0;
        const std::pair<int, int>* const pairs = growth.pairsOf(sequence, count);
        table.writePairs(os, sequence, pairs, count);
    }
    os.flush();
}

void writeIndividualsNoGrow(std::ostream& os, const Vec<Stem>& stems, const AlignmentRows& alignment,
                            const CompensationScorer& /*scorer*/, int format, int gapRemoval, Notation notation) {
    const SharedPairs shared = sharePairs(cellsFromStems(stems, alignment.getLength()), alignment.getLength());
    if (!shared.disjoint || (format != 2 && format != 4)) {
        writeRowsThroughStems(os, shared, alignment, format, gapRemoval, notation);
        return;
    }
    RowPairs rows(shared, gapRemoval);
    if (format == 2) {
        std::string bracket;
        tryBracketRows(alignment, rows, bracket, notation);
        writeBracketRows(os, alignment, rows, bracket, notation);
    } else {
        writeCtRows(os, alignment, rows);
    }
    os.flush();
}
