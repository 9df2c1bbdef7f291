// Vec: the standard dynamic array with a range-tested operator[], and its
// stream form (count, three spaces, each element followed by a space).
#ifndef RIBOMORPH_VEC_H
#define RIBOMORPH_VEC_H

#include <cstddef>
#include <initializer_list>
#include <new>
#include <ostream>
#include <vector>

#include "debug.h"

// Ends the run with "Range error.".
[[noreturn]] void vecRangeError();

// The most memory one conversion may take for a single structure, matrix,
// list or line: a tenth of the memory this machine has free, and never more
// than kMemoryCeiling. A converter that wants more was almost always given a
// mistyped number.
constexpr double kMemoryCeiling = 1024.0 * 1024.0 * 1024.0;
double memoryBound();

// Throws MemoryBoundExceeded (debug.h) when that many bytes are more than
// memoryBound(), so that an oversized input ends with a message before
// anything is allocated, instead of being killed by the operating system.
// Amounts below 64 MiB always pass.
void requireMemory(double bytes);

template <typename T>
class Vec : public std::vector<T> {
public:
    using base_type = std::vector<T>;
    using size_type = typename base_type::size_type;
    using iterator = typename base_type::iterator;
    using const_iterator = typename base_type::const_iterator;

    Vec() = default;
    Vec(const base_type& other) : base_type(other) {}
    Vec(base_type&& other) : base_type(std::move(other)) {}
    explicit Vec(size_type n) : base_type(n) {}
    Vec(size_type n, const T& value) : base_type(n, value) {}
    Vec(std::initializer_list<T> values) : base_type(values) {}
    template <typename It>
    Vec(It first, It last) : base_type(first, last) {}

    T& operator[](size_type i) {
        if (i >= this->size()) {
            vecRangeError();
        }
        return base_type::operator[](i);
    }
    const T& operator[](size_type i) const {
        if (i >= this->size()) {
            vecRangeError();
        }
        return base_type::operator[](i);
    }
};

template <typename T>
std::ostream& operator<<(std::ostream& os, const Vec<T>& v) {
    ASSERT(os.good());
    os << static_cast<unsigned long>(v.size()) << "   ";
    for (const T& x : v) {
        os << x << " ";
    }
    os << std::endl;
    return os;
}

#endif
