// Per-sequence structures with and without helix growth.
#include "individuals.h"

#include <algorithm>

#include "../numerics/vectornumerics.h"
#include "../tools2/debug.h"
#include "alignhelp.h"
#include "stemhelp.h"

namespace {

// The matrix restricted to the listed rows and, within them, columns.
Vec<Vec<double>> subMatrix(const Vec<Vec<double>>& matrix, const Vec<unsigned int>& positions) {
    Vec<Vec<double>> result = getSubset(matrix, positions);
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = getSubset(result[i], positions);
    }
    return result;
}

// Every row must be as long as the alignment; the consensus matrix is
// indexed by the columns of each row.
void requireAlignedLength(const SequenceAlignment& alignment, unsigned int row) {
    const std::size_t length = alignment.getSequence(row).size();
    if (length != alignment.getLength()) {
        ERROR("Sequence " + std::to_string(row + 1) + " of the alignment has " + std::to_string(length) +
              " characters instead of the alignment length " + std::to_string(alignment.getLength()) + "!");
    }
}

char letter(const std::string& s, long long i) {
    if (i < 0 || static_cast<std::size_t>(i) >= s.size()) {
        vecRangeError();
    }
    return s[static_cast<std::size_t>(i)];
}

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

// simpleGrow3 on partner sets: seeds row by row, each grown inward and then
// outward.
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

void writeIndividualSparse(std::ostream& os, const CellList& consensus, const std::vector<int>& selfPairs,
                           const std::string& sequence, const CompensationScorer& scorer) {
    std::vector<int> residueIndex(sequence.size(), -1);
    std::vector<std::size_t> columns;
    std::string residues;
    for (unsigned int c : getNoGapSubset(sequence)) {
        residueIndex[c] = static_cast<int>(residues.size());
        columns.push_back(c);
        residues.push_back(sequence[c]);
    }
    PairSets sets(residues.size());
    for (int x : selfPairs) {
        if (residueIndex[static_cast<std::size_t>(x)] >= 0) {
            const std::size_t p = static_cast<std::size_t>(residueIndex[static_cast<std::size_t>(x)]);
            sets.add(p, p);
        }
    }
    for (const std::pair<int, int>& cell : consensus) {
        const int p = residueIndex[static_cast<std::size_t>(cell.first)];
        const int q = residueIndex[static_cast<std::size_t>(cell.second)];
        if (p >= 0 && q >= 0) {
            sets.add(static_cast<std::size_t>(p), static_cast<std::size_t>(q));
        }
    }
    growSets(sets, residues, scorer);
    CellList cells;
    for (std::size_t p = 0; p < sets.size(); ++p) {
        for (int q : sets.partners(p)) {
            const std::size_t qq = static_cast<std::size_t>(q);
            if (p < qq && isComplementary(residues[p], residues[qq])) {
                cells.emplace_back(static_cast<int>(columns[p]), static_cast<int>(columns[qq]));
            }
        }
    }
    const Vec<Stem> stems = generateStemsFromCells(std::move(cells), 1, sequence);
    writeCtSingle(os, stems, sequence);
}

void writeIndividualNoGrowSparse(std::ostream& os, const CellList& consensus, const std::string& sequence,
                                 int format, int gapRemoval) {
    // Pairs on a gap are never complementary, so every kept pair falls on
    // residues.
    std::vector<int> residueIndex(sequence.size(), -1);
    std::string s;
    if (gapRemoval != 0) {
        for (unsigned int c : getNoGapSubset(sequence)) {
            residueIndex[c] = static_cast<int>(s.size());
            s.push_back(sequence[c]);
        }
    } else {
        s = sequence;
        for (std::size_t c = 0; c < sequence.size(); ++c) {
            residueIndex[c] = static_cast<int>(c);
        }
    }
    CellList cells;
    for (const std::pair<int, int>& cell : consensus) {
        const std::size_t r = static_cast<std::size_t>(cell.first);
        const std::size_t c = static_cast<std::size_t>(cell.second);
        if (isComplementary(sequence[r], sequence[c])) {
            cells.emplace_back(residueIndex[r], residueIndex[c]);
        }
    }
    const Vec<Stem> stems = generateStemsFromCells(std::move(cells), 1, s);
    if (format == 2) {
        os << s << '\n' << stemsToBracketFasta(stems, s, Method::sparse) << '\n';
    } else if (format == 4) {
        writeCtSingle(os, stems, s);
    } else {
        ERROR("Output format not suported!");
    }
}

}  // namespace

void removeNonMatching(Vec<Vec<double>>& matrix, const std::string& sequence) {
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        for (std::size_t j = 0; j < sequence.size(); ++j) {
            if (!isComplementary(sequence[i], sequence[j])) {
                matrix[i][j] = 0.0;
            }
        }
    }
}

bool isNonConflictingPair(const Vec<Vec<double>>& matrix, int p, int q, double thresh) {
    const std::size_t pp = static_cast<std::size_t>(p);
    const std::size_t qq = static_cast<std::size_t>(q);
    for (std::size_t r = 0; r < matrix.size(); ++r) {
        if (r != pp && matrix[r][qq] >= thresh) {
            return false;
        }
    }
    const Vec<double>& row = matrix[pp];
    for (std::size_t c = 0; c < row.size(); ++c) {
        if (c != qq && row[c] >= thresh) {
            return false;
        }
    }
    return true;
}

void simpleGrow3(Vec<Vec<double>>& matrix, const std::string& sequence, double thresh,
                 const CompensationScorer& scorer) {
    const long long n = static_cast<long long>(matrix.size());
    // Adds the pair (p, q) with value v unless the growth must stop there.
    auto grow = [&](long long p, long long q, double v) {
        if (p < 0 || q < 0 || p >= n || q >= n) {
            return false;
        }
        const std::size_t pp = static_cast<std::size_t>(p);
        const std::size_t qq = static_cast<std::size_t>(q);
        if (matrix[pp][qq] >= thresh || !scorer.isAllowedPair(letter(sequence, p), letter(sequence, q)) ||
            !isNonConflictingPair(matrix, static_cast<int>(p), static_cast<int>(q), thresh)) {
            return false;
        }
        matrix[pp][qq] = v;
        matrix[qq][pp] = v;
        return true;
    };
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        for (std::size_t j = i + 3; j < matrix[i].size(); ++j) {
            if (!(matrix[i][j] > thresh)) {
                continue;
            }
            const double v = matrix[i][j];
            const long long si = static_cast<long long>(i);
            const long long sj = static_cast<long long>(j);
            for (long long k = 1; grow(si + k, sj - k, v); ++k) {
            }
            for (long long k = 1; grow(si - k, sj + k, v); ++k) {
            }
        }
    }
}

void writeIndividual(std::ostream& os, const Vec<Vec<double>>& consensus, const std::string& sequence,
                     const CompensationScorer& scorer) {
    const Vec<unsigned int> positions(getNoGapSubset(sequence));
    const std::string residues = getSubset(sequence, positions);
    Vec<Vec<double>> m = subMatrix(consensus, positions);
    simpleGrow3(m, residues, 0.5, scorer);
    removeNonMatching(m, residues);
    expandMatrix(sequence, m);
    const Vec<Stem> stems = generateStemsFromMatrix(m, 1, 0.5, sequence);
    writeCtSingle(os, stems, sequence);
}

void writeIndividuals(std::ostream& os, const Vec<Stem>& stems, const SequenceAlignment& alignment,
                      const CompensationScorer& scorer, Method method) {
    if (method == Method::sparse) {
        std::vector<int> selfPairs;
        const CellList consensus = cellsFromStems(stems, alignment.getLength(), &selfPairs);
        for (unsigned int i = 0; i < alignment.size(); ++i) {
            requireAlignedLength(alignment, i);
            writeIndividualSparse(os, consensus, selfPairs, alignment.getSequence(i), scorer);
        }
        return;
    }
    const Vec<Vec<double>> consensus = generateMatrixFromStems(stems, alignment.getLength());
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        requireAlignedLength(alignment, i);
        writeIndividual(os, consensus, alignment.getSequence(i), scorer);
    }
}

void writeIndividualNoGrow(std::ostream& os, Vec<Vec<double>> matrix, const std::string& sequence,
                           const CompensationScorer& /*scorer*/, double thresh, int format, int gapRemoval) {
    removeNonMatching(matrix, sequence);
    Vec<unsigned int> positions;
    if (gapRemoval != 0) {
        positions = Vec<unsigned int>(getNoGapSubset(sequence));
        matrix = subMatrix(matrix, positions);
    } else {
        positions = generateStair(static_cast<unsigned int>(sequence.size()), 0);
    }
    const std::string s = getSubset(sequence, positions);
    const Vec<Stem> stems = generateStemsFromMatrix(matrix, 1, thresh, s);
    if (format == 2) {
        os << s << '\n' << stemsToBracketFasta(stems, s) << '\n';
    } else if (format == 4) {
        writeCtSingle(os, stems, s);
    } else {
        ERROR("Output format not suported!");
    }
}

void writeIndividualsNoGrow(std::ostream& os, const Vec<Stem>& stems, const SequenceAlignment& alignment,
                            const CompensationScorer& scorer, int format, int gapRemoval, Method method) {
    if (method == Method::sparse) {
        const CellList consensus = cellsFromStems(stems, alignment.getLength());
        for (unsigned int i = 0; i < alignment.size(); ++i) {
            requireAlignedLength(alignment, i);
            writeIndividualNoGrowSparse(os, consensus, alignment.getSequence(i), format, gapRemoval);
        }
        os.flush();
        return;
    }
    const Vec<Vec<double>> consensus = generateMatrixFromStems(stems, alignment.getLength());
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        requireAlignedLength(alignment, i);
        writeIndividualNoGrow(os, consensus, alignment.getSequence(i), scorer, 0.5, format, gapRemoval);
    }
    os.flush();
}
