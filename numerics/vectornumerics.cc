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
        indices[i] = indices[i] > 0 ? indices[i] - 1 : 9999;
    }
}

Vec<unsigned int> generateStair(unsigned int end, unsigned int start) {
    Vec<unsigned int> result;
    for (unsigned int i = start; i < end; ++i) {
        result.push_back(i);
    }
    return result;
}
