// Per-sequence structures with and without helix growth.
#include "individuals.h"

#include <algorithm>
#include <sstream>

#include "../numerics/vectornumerics.h"
#include "../tools2/debug.h"
#include "alignhelp.h"
#include "stemhelp.h"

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

}  // namespace

void writeIndividuals(std::ostream& os, const Vec<Stem>& stems, const SequenceAlignment& alignment,
                      const CompensationScorer& scorer) {
    std::vector<int> selfPairs;
    const CellList consensus = cellsFromStems(stems, alignment.getLength(), &selfPairs);
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        requireAlignedLength(alignment, i);
        writeIndividual(os, consensus, selfPairs, alignment.getSequence(i), scorer);
    }
}

void writeIndividualsNoGrow(std::ostream& os, const Vec<Stem>& stems, const SequenceAlignment& alignment,
                            const CompensationScorer& /*scorer*/, int format, int gapRemoval, Notation notation) {
    const CellList consensus = cellsFromStems(stems, alignment.getLength());
    // The bracket lines of every row are built before the first is written,
    // so that a row the notation cannot show leaves no partial output; the
    // CT blocks are written row by row.
    std::ostringstream lines;
    std::ostream& out = format == 2 ? static_cast<std::ostream&>(lines) : os;
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        requireAlignedLength(alignment, i);
        writeIndividualNoGrow(out, consensus, alignment.getSequence(i), format, gapRemoval, notation);
    }
    if (format == 2) {
        os << lines.str();
    }
    os.flush();
}
