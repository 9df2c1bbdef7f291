// The subset step: on the pairs of the stems, or on the contact matrix.
#include "subset.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "../../numerics/vectornumerics.h"
#include "../formats/matrixhelp.h"
#include "../stemhelp.h"

bool subsetNeedsMatrix(bool matrixMode, double thresh) {
    // Matrix mode writes the restricted matrix; a threshold of 0 or below
    // keeps every cell, paired or not.
    return matrixMode || thresh <= 0.0;
}

Vec<Stem> selectStemSubset(const Vec<Stem>& stems, std::string& sequence, unsigned int length,
                           const Vec<unsigned int>& subset, double thresh, unsigned int minStemLength,
                           ribomorph::Messages& messages) {
    // A pair weighs 1.0 for every stem that holds it, as in the matrix the
    // stems are added to.
    CellList held;
    for (const Stem& stem : stems) {
        const bool whole = forEachStemPair(stem, length, OutOfRange::warnAndStop, [&](long long x, long long y) {
            if (x != y) {
                held.emplace_back(static_cast<int>(std::min(x, y)), static_cast<int>(std::max(x, y)));
            }
        });
        if (!whole) {
            warnIllegalStemPosition(stem, length, messages);
        }
    }
    checkSubsetIndices(subset, length);
    if (!sequence.empty()) {
        sequence = getSubset(sequence, subset);
    }
    // Old position to new one, for the listed positions only; the length
    // may be far larger than the list.
    std::vector<std::pair<unsigned int, int>> listed;
    for (std::size_t k = 0; k < subset.size(); ++k) {
        listed.emplace_back(subset[k], static_cast<int>(k));
    }
    std::sort(listed.begin(), listed.end());
    auto newIndex = [&](int position) {
        const auto it = std::lower_bound(listed.begin(), listed.end(),
                                         std::make_pair(static_cast<unsigned int>(position), -1));
        return it != listed.end() && it->first == static_cast<unsigned int>(position) ? it->second : -1;
    };
    std::sort(held.begin(), held.end());
    CellList cells;
    for (std::size_t k = 0; k < held.size();) {
        const std::pair<int, int> cell = held[k];
        double weight = 0.0;
        for (; k < held.size() && held[k] == cell; ++k) {
            weight += 1.0;
        }
        const int a = newIndex(cell.first);
        const int b = newIndex(cell.second);
        if (a >= 0 && b >= 0 && weight >= thresh) {
            cells.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    return generateStemsFromCells(std::move(cells), minStemLength, sequence);
}

Vec<Stem> selectMatrixSubset(const Vec<Stem>& stems, std::string& sequence, unsigned int length,
                             const Vec<unsigned int>& subset, double thresh, unsigned int minStemLength,
                             Vec<Vec<double>>& matrix, ribomorph::Messages& messages) {
    matrix = makeSquareMatrix(length);
    addStemsToMatrix(matrix, stems, 1.0, messages);
    matrix = getSubset(matrix, subset);
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        matrix[i] = getSubset(matrix[i], subset);
    }
    if (!sequence.empty()) {
        sequence = getSubset(sequence, subset);
    }
    return generateStemsFromMatrix(matrix, minStemLength, thresh, sequence);
}
