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

// The partner list of the stems when every partner names its partner back
// (no position shared by two different pairs); false otherwise.
bool cleanConnections(const Vec<Stem>& stems, unsigned int size, Vec<int>& list) {
    list = convertStemsToConnections(stems, size);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int partner = list[i];
        if (partner >= 0 && list[static_cast<std::size_t>(partner)] != static_cast<int>(i)) {
            return false;
        }
    }
    return true;
}

bool uniformRows(const SequenceAlignment& alignment) {
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        if (alignment.getSequence(i).size() != alignment.getLength()) {
            return false;
        }
    }
    return true;
}

// All gap columns of the row at once: the alignment loses them and the
// structure is renumbered. With every partner naming its partner back, one
// deletion after the other gives exactly the renumbered partner list; where
// some position is shared by two pairs, the structure goes one deletion
// after the other as ever, and only the rows are cut at once. False (nothing
// changed) where the rows differ in length or the step-by-step way fails.
bool collapseAtOnce(SequenceAlignment& alignment, unsigned int row, Vec<Stem>& stems) {
    const std::string reference = alignment.getSequence(row);
    const std::size_t length = alignment.getLength();
    std::size_t residues = 0;
    for (char c : reference) {
        residues += isGap(c) ? 0 : 1;
    }
    if (residues == length) {
        return true;  // nothing to delete: the structure stays as it is
    }
    if (length <= 1 || residues == 0 || !uniformRows(alignment)) {
        return false;
    }
    std::vector<int> newIndex(length, -1);
    std::string collapsed;
    collapsed.reserve(residues);
    for (std::size_t c = 0; c < length; ++c) {
        if (!isGap(reference[c])) {
            newIndex[c] = static_cast<int>(collapsed.size());
            collapsed.push_back(reference[c]);
        }
    }
    Vec<int> list;
    if (cleanConnections(stems, static_cast<unsigned int>(length), list)) {
        Vec<int> newList(collapsed.size(), -1);
        for (std::size_t c = 0; c < length; ++c) {
            if (newIndex[c] >= 0 && list[c] >= 0) {
                newList[static_cast<std::size_t>(newIndex[c])] = newIndex[static_cast<std::size_t>(list[c])];
            }
        }
        stems = convertConnectionsToStems(newList, 1, collapsed);
    } else {
        // Every deletion leaves at least two positions, so none can fail.
        std::string current = reference;
        for (std::size_t c = length; c-- > 0;) {
            if (newIndex[c] < 0) {
                deletePositionInStems(stems, current, static_cast<unsigned int>(c));
                current.erase(c, 1);
            }
        }
    }
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        const std::string& sequence = alignment.getSequence(i);
        std::string kept;
        kept.reserve(residues);
        for (std::size_t c = 0; c < length; ++c) {
            if (newIndex[c] >= 0) {
                kept.push_back(sequence[c]);
            }
        }
        alignment.setSequence(kept, i);
    }
    return true;
}

// All gaps of the reference row at once into a structure given over its
// residues; false (nothing changed) where one insertion after the other
// could differ or fail.
bool expandAtOnce(const SequenceAlignment& alignment, const std::string& reference, std::string& sequence,
                  Vec<Stem>& stems) {
    const std::size_t length = alignment.getLength();
    if (reference.size() != length) {
        return false;
    }
    if (sequence.size() == length) {
        return true;  // no gap: the structure stays as it is
    }
    if (length <= 1 || sequence.size() <= 1) {
        return false;
    }
    Vec<int> list;
    if (!cleanConnections(stems, static_cast<unsigned int>(sequence.size()), list)) {
        return false;
    }
    std::vector<int> column;
    column.reserve(sequence.size());
    std::string expanded(length, GAP_CHAR);
    for (std::size_t c = 0; c < length; ++c) {
        if (!isGap(reference[c])) {
            column.push_back(static_cast<int>(c));
            expanded[c] = reference[c];
        }
    }
    Vec<int> newList(length, -1);
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (list[k] >= 0) {
            newList[static_cast<std::size_t>(column[k])] = column[static_cast<std::size_t>(list[k])];
        }
    }
    stems = convertConnectionsToStems(newList, 1, expanded);
    sequence = expanded;
    return true;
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

void collapseAlignment(SequenceAlignment& alignment, unsigned int row, Vec<Stem>& stems, Method method) {
    if (row >= alignment.size()) {
        return;
    }
    if (method == Method::sparse && collapseAtOnce(alignment, row, stems)) {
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

std::string expandSecondary(const SequenceAlignment& alignment, unsigned int row, Vec<Stem>& stems,
                            Method method) {
    if (row >= alignment.size()) {
        ERROR("Internal error in line 108!");
    }
    const std::string& reference = alignment.getSequence(row);
    std::string sequence = removeFromString(removeFromString(reference, GAP_CHAR), GAP_ALT);
    if (method == Method::sparse && expandAtOnce(alignment, reference, sequence, stems)) {
        return sequence;
    }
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

Vec<Stem> removeNonConsensus(double thresh, const SequenceAlignment& alignment, const Vec<Stem>& stems,
                             Method method) {
    const unsigned int n = alignment.getLength();
    if (method == Method::sparse) {
        CellList kept;
        for (const std::pair<int, int>& cell : cellsFromStems(stems, n)) {
            const double f = computeComplementaryFraction(alignment, static_cast<unsigned int>(cell.second),
                                                          static_cast<unsigned int>(cell.first));
            if (f >= thresh) {
                kept.push_back(cell);
            }
        }
        const std::string first = alignment.size() > 0 ? alignment.getSequence(0) : std::string();
        return generateStemsFromCells(std::move(kept), 1, first);
    }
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

Vec<Stem> removeNonComplementary(const std::string& sequence, const Vec<Stem>& stems, Method method) {
    const std::size_t n = sequence.size();
    if (method == Method::sparse) {
        CellList kept;
        for (const std::pair<int, int>& cell : cellsFromStems(stems, static_cast<unsigned int>(n))) {
            if (isComplementary(sequence[static_cast<std::size_t>(cell.second)],
                                sequence[static_cast<std::size_t>(cell.first)])) {
                kept.push_back(cell);
            }
        }
        return generateStemsFromCells(std::move(kept), 1, sequence);
    }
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

unsigned int countConflictingBasePairs(const Vec<Stem>& stems, unsigned int nSize, double thresh, Method method) {
    // Every pair cell holds 1.0 and every other cell 0.0, so a threshold in
    // (0, 1] counts exactly the partners of each position.
    if (method == Method::sparse && thresh > 0.0 && thresh <= 1.0) {
        std::vector<unsigned int> partners(nSize, 0);
        for (const std::pair<int, int>& cell : cellsFromStems(stems, nSize)) {
            ++partners[static_cast<std::size_t>(cell.first)];
            ++partners[static_cast<std::size_t>(cell.second)];
        }
        unsigned int conflicts = 0;
        for (unsigned int count : partners) {
            conflicts += count > 1 ? 1 : 0;
        }
        return conflicts;
    }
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
