// Index-list operations: selecting elements by a list of positions, 1-based
// to 0-based conversion, duplicate test and the run of consecutive positions.
#ifndef RIBOMORPH_VECTORNUMERICS_H
#define RIBOMORPH_VECTORNUMERICS_H

#include <string>

#include "../tools2/StringTools.h"
#include "../tools2/Vec.h"
#include "../tools2/debug.h"

bool containsDuplicates(const Vec<unsigned int>& values);

// The checks of getSubset: a repeated position, then the first position not
// below size, fail with the assertion report of getSubset.
void checkSubsetIndices(const Vec<unsigned int>& indices, std::size_t size);

// checkSubsetIndices for a list of typed 1-based positions given as ranges
// (a typed 0 standing for 9999, as convert2InternalCounting has it), without
// building the list. Returns the number of positions it holds when there are
// at most size of them; a list that holds more repeats a position or names
// one beyond size, and fails here with the same report.
std::size_t checkSubsetRanges(const std::vector<IndexRange>& typed, std::size_t size);

// The elements of v at the listed positions, in list order. A repeated
// position or one beyond v fails with the assertion report.
template <typename T>
Vec<T> getSubset(const Vec<T>& v, const Vec<unsigned int>& indices) {
    checkSubsetIndices(indices, v.size());
    Vec<T> result(indices.size());
    for (std::size_t k = 0; k < indices.size(); ++k) {
        result[k] = v[indices[k]];
    }
    return result;
}

// The characters of s at the listed positions; repeats are allowed.
std::string getSubset(const std::string& s, const Vec<unsigned int>& indices);

// Typed 1-based positions to 0-based ones; a 0 becomes 9999.
void convert2InternalCounting(Vec<unsigned int>& indices);

// start, start + 1, ..., end - 1.
Vec<unsigned int> generateStair(unsigned int end, unsigned int start);

// An n x n matrix of zeros. One that would not fit into the free memory
// throws std::bad_alloc (requireMemory) instead of being allocated.
Vec<Vec<double>> makeSquareMatrix(std::size_t n);

#endif
