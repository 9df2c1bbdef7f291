// Gap collapse and expansion, consensus and complementarity filters.
#include "alignhelp.h"

#include "../numerics/vectornumerics.h"
#include "../tools2/StringTools.h"
#include "../tools2/debug.h"
#include "stemhelp.h"

namespace {

bool isGap(char c) {
    return c == GAP_CHAR || c == GAP_ALT;
}

// Character c of a row; a row that ends before it is a range fault.
char rowChar(const std::string& row, std::size_t c) {
    if (c >= row.size()) {
        vecRangeError();
    }
    return row[c];
}

}  // namespace

// ================================================= gap collapse and expansion

void deletePositionInStems(Vec<Stem>& stems, std::string sequence, unsigned int delPos) {
    ASSERT(sequence.size() > 1);
    Vec<int> list = convertStemsToConnections(stems, static_cast<unsigned int>(sequence.size()));
    const long long del = delPos;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == del) {
            list[i] = -1;
        } else if (list[i] > del) {
            --list[i];
        }
    }
    if (delPos >= list.size()) {
        vecRangeError();
    }
    list.erase(list.begin() + delPos);
    sequence.erase(delPos, 1);
    stems = convertConnectionsToStems(list, 1, sequence);
}

void collapseAlignment(SequenceAlignment& alignment, unsigned int row, unsigned int column, Vec<Stem>& stems) {
    if (row >= alignment.size() || column >= alignment.getLength() || alignment.getLength() <= 1) {
        ERROR("Internal error in line 2584!");
    }
    deletePositionInStems(stems, alignment.getSequence(row), column);
    alignment.deleteColumn(column);
}

void collapseAlignment(SequenceAlignment& alignment, unsigned int row, Vec<Stem>& stems) {
    if (row >= alignment.size()) {
        return;
    }
    // Descending, so that the columns still to be visited keep their numbers.
    for (long long c = static_cast<long long>(alignment.getLength()) - 1; c >= 0; --c) {
        if (isGap(rowChar(alignment.getSequence(row), static_cast<std::size_t>(c)))) {
            collapseAlignment(alignment, row, static_cast<unsigned int>(c), stems);
        }
    }
}

void insertGapInStems(Vec<Stem>& stems, std::string& sequence, unsigned int insPos) {
    ASSERT(sequence.size() > 1);
    Vec<int> list = convertStemsToConnections(stems, static_cast<unsigned int>(sequence.size()));
    const long long ins = insPos;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] >= 0 && list[i] >= ins) {
            ++list[i];
        }
    }
    if (insPos > list.size()) {
        vecRangeError();
    }
    list.insert(list.begin() + insPos, -1);
    sequence.insert(sequence.begin() + insPos, GAP_CHAR);
    stems = convertConnectionsToStems(list, 1, sequence);
}

void expandSecondary(const SequenceAlignment& alignment, unsigned int row, unsigned int insPos,
                     std::string& sequence, Vec<Stem>& stems) {
    if (row >= alignment.size() || insPos >= alignment.getLength() || alignment.getLength() <= 1) {
        ERROR("Internal error in line 2584!");
    }
    insertGapInStems(stems, sequence, insPos);
}

std::string expandSecondary(const SequenceAlignment& alignment, unsigned int row, Vec<Stem>& stems) {
    if (row >= alignment.size()) {
        ERROR("Internal error in line 108!");
    }
    const std::string& reference = alignment.getSequence(row);
    std::string sequence = removeFromString(removeFromString(reference, GAP_CHAR), GAP_ALT);
    // Ascending, so that each insertion happens at its final column.
    for (unsigned int c = 0; c < alignment.getLength(); ++c) {
        if (isGap(rowChar(reference, c))) {
            expandSecondary(alignment, row, c, sequence, stems);
        }
    }
    return sequence;
}

std::vector<unsigned int> getNoGapSubset(const std::string& sequence) {
    std::vector<unsigned int> positions;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (!isGap(sequence[i])) {
            positions.push_back(static_cast<unsigned int>(i));
        }
    }
    return positions;
}

Vec<Vec<double>> collapseAlignment(const std::string& sequence, const Vec<Vec<double>>& matrix) {
    const Vec<unsigned int> indices(getNoGapSubset(sequence));
    Vec<Vec<double>> result = getSubset(matrix, indices);
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = getSubset(result[i], indices);
    }
    return result;
}

void insertGapInMatrix(Vec<Vec<double>>& matrix, unsigned int pos, double value) {
    const std::size_t n = matrix.size();
    if (pos > n) {
        vecRangeError();
    }
    for (Vec<double>& row : matrix) {
        if (pos > row.size()) {
            vecRangeError();
        }
        row.insert(row.begin() + pos, value);
    }
    matrix.insert(matrix.begin() + pos, Vec<double>(n + 1, value));
}

void expandMatrix(const std::string& sequence, Vec<Vec<double>>& matrix) {
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (isGap(sequence[i])) {
            insertGapInMatrix(matrix, static_cast<unsigned int>(i), 0.0);
        }
    }
}

// =========================================== consensus and complementarity

bool isComplementary(char c1, char c2) {
    auto normal = [](char c) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        return c == 'T' ? 'U' : c;
    };
    const char a = normal(c1);
    const char b = normal(c2);
    return (a == 'A' && b == 'U') || (a == 'U' && b == 'A') || (a == 'C' && b == 'G') ||
           (a == 'G' && b == 'C') || (a == 'G' && b == 'U') || (a == 'U' && b == 'G');
}

double computeComplementaryFraction(const SequenceAlignment& alignment, unsigned int i, unsigned int j) {
    const std::string columnI = alignment.getColumn(i);
    const std::string columnJ = alignment.getColumn(j);
    unsigned int count = 0;
    for (std::size_t k = 0; k < columnI.size(); ++k) {
        if (isComplementary(columnI[k], columnJ[k])) {
            ++count;
        }
    }
    return static_cast<double>(count) / static_cast<double>(alignment.size());
}

Vec<Stem> removeNonConsensus(double thresh, const SequenceAlignment& alignment, const Vec<Stem>& stems) {
    const unsigned int n = alignment.getLength();
    Vec<Vec<double>> matrix = generateMatrixFromStems(stems, n);
    for (unsigned int i = 1; i < n; ++i) {
        for (unsigned int j = 0; j < i; ++j) {
            if (matrix[i][j] > 0.0) {
                const double f = computeComplementaryFraction(alignment, i, j);
                if (!(f >= thresh)) {
                    matrix[i][j] = 0.0;
                    matrix[j][i] = 0.0;
                }
            }
        }
    }
    // The letters come from the first row (none without rows).
    const std::string first = alignment.size() > 0 ? alignment.getSequence(0) : std::string();
    return generateStemsFromMatrix(matrix, 1, 0.5, first);
}

Vec<Stem> removeNonComplementary(const std::string& sequence, const Vec<Stem>& stems) {
    const std::size_t n = sequence.size();
    Vec<Vec<double>> matrix = generateMatrixFromStems(stems, static_cast<unsigned int>(n));
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (!isComplementary(sequence[i], sequence[j])) {
                matrix[i][j] = 0.0;
                matrix[j][i] = 0.0;
            }
        }
    }
    return generateStemsFromMatrix(matrix, 1, 0.5, sequence);
}

unsigned int countConflictingBasePairs(const Vec<Stem>& stems, unsigned int nSize, double thresh) {
    const Vec<Vec<double>> matrix = generateMatrixFromStems(stems, nSize);
    unsigned int conflicts = 0;
    for (unsigned int i = 0; i < nSize; ++i) {
        unsigned int partners = 0;
        for (unsigned int j = 0; j < nSize; ++j) {
            if (j != i && matrix[i][j] >= thresh) {
                ++partners;
            }
        }
        if (partners > 1) {
            ++conflicts;
        }
    }
    return conflicts;
}
