// Index-list operations.
#include "vectornumerics.h"

#include <algorithm>

bool containsDuplicates(const Vec<unsigned int>& values) {
    if (values.size() < 2) {
        return false;
    }
    std::vector<unsigned int> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i] == sorted[i - 1]) {
            return true;
        }
    }
    return false;
}

void checkSubsetIndices(const Vec<unsigned int>& indices, std::size_t size) {
    if (containsDuplicates(indices)) {
        assertionFailed(RIBOMORPH_SOURCE_NAME, __LINE__, "getSubset");
    }
    for (std::size_t k = 0; k < indices.size(); ++k) {
        if (indices[k] >= size) {
            assertionFailed(RIBOMORPH_SOURCE_NAME, __LINE__, "getSubset");
        }
    }
}

std::size_t checkSubsetRanges(const std::vector<IndexRange>& typed, std::size_t size) {
    // The 0-based positions of every range, as closed intervals.
    std::vector<std::pair<unsigned long long, unsigned long long>> held;
    unsigned long long count = 0;
    for (const IndexRange& range : typed) {
        // Widening before the subtraction keeps the + 1 from wrapping in a narrower type. Every
        // range needs first <= second, or the unsigned difference wraps to a huge count.
        count += static_cast<unsigned long long>(range.second) - range.first + 1;
        if (range.first == 0) {
            held.emplace_back(9999, 9999);
            if (range.second > 0) {
                held.emplace_back(0, range.second - 1ULL);
            }
        } else {
            held.emplace_back(range.first - 1ULL, range.second - 1ULL);
        }
    }
    if (count <= size) {
        return static_cast<std::size_t>(count);
    }
    std::sort(held.begin(), held.end());
    unsigned long long last = 0;
    for (std::size_t k = 0; k < held.size(); ++k) {
        // In sorted order an interval that starts at or below the highest end so far shares a
        // position with an earlier one. Typed 1-3 and 3-5 with size 5 count 6 and become 0-2 and
        // 2-4, and 2 <= 2 is the repeat.
        if (k > 0 && held[k].first <= last) {
            checkSubsetIndices(Vec<unsigned int>{0, 0}, 1);  // a repeated position
        }
        last = std::max(last, held[k].second);
    }
    // No repeats, so more positions than size: one of them is beyond.
    checkSubsetIndices(Vec<unsigned int>{static_cast<unsigned int>(last)}, size);
    return 0;
}

std::string getSubset(const std::string& s, const Vec<unsigned int>& indices) {
    std::string result(indices.size(), ' ');
    for (std::size_t k = 0; k < indices.size(); ++k) {
        // Positions beyond the text are refused like any other range fault.
        if (indices[k] >= s.size()) {
            vecRangeError();
        }
        result[k] = s[indices[k]];
    }
    return result;
}

void convert2InternalCounting(Vec<unsigned int>& indices) {
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // Testing for 0 first avoids the unsigned wrap of 0 - 1. Convert a list once only: a
        // second call shifts it again.
        indices[i] = indices[i] > 0 ? indices[i] - 1 : 9999;
    }
}

Vec<unsigned int> generateStair(unsigned int end, unsigned int start) {
    Vec<unsigned int> result;
    // Nothing is added when start >= end; end 5 with start 2 gives 2, 3, 4.
    for (unsigned int i = start; i < end; ++i) {
        result.push_back(i);
    }
    return result;
}

// The size is worked out in double, so a large n cannot wrap the product before requireMemory sees
// it.
Vec<Vec<double>> makeSquareMatrix(std::size_t n) {
    // Every row holds n doubles and a little bookkeeping.
    requireMemory(static_cast<double>(n) * (static_cast<double>(n) * sizeof(double) + 64.0));
    return Vec<Vec<double>>(n, Vec<double>(n, 0.0));
}
