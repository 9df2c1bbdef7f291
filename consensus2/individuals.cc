// Per-sequence structures with and without helix growth.
#include "individuals.h"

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
                      const CompensationScorer& scorer) {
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
                            const CompensationScorer& scorer, int format, int gapRemoval) {
    const Vec<Vec<double>> consensus = generateMatrixFromStems(stems, alignment.getLength());
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        requireAlignedLength(alignment, i);
        writeIndividualNoGrow(os, consensus, alignment.getSequence(i), scorer, 0.5, format, gapRemoval);
    }
    os.flush();
}
