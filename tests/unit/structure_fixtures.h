// Small helpers shared by the tests of the structure formats: building
// stems, comparing structures by their pairs, and catching what a function
// writes on standard output.
#ifndef RIBOMORPH_TESTS_STRUCTURE_FIXTURES_H
#define RIBOMORPH_TESTS_STRUCTURE_FIXTURES_H

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "consensus2/Stem.h"
#include "tools2/Vec.h"

namespace structfix {

// (start, stop, length) of one stem.
using Triple = std::tuple<int, int, int>;

inline Stem makeStem(int start, int stop, int length, double energy = 0.0, const std::string& seq1 = "",
                     const std::string& seq2 = "") {
    Stem s;
    s.setStart(start);
    s.setStop(stop);
    s.setLength(length);
    s.setEnergy(energy);
    s.setSequence1(seq1);
    s.setSequence2(seq2);
    return s;
}

inline Stem stem(int start, int stop, int length, const std::string& seq1 = "",
                 const std::string& seq2 = "") {
    return makeStem(start, stop, length, 0.0, seq1, seq2);
}

inline Vec<Stem> stems(const std::vector<Triple>& triples) {
    Vec<Stem> out;
    for (const Triple& t : triples) {
        out.push_back(stem(std::get<0>(t), std::get<1>(t), std::get<2>(t)));
    }
    return out;
}

// The stems as (start, stop, length), in list order.
inline std::vector<Triple> triples(const Vec<Stem>& list) {
    std::vector<Triple> out;
    for (const Stem& s : list) {
        out.emplace_back(s.getStart(), s.getStop(), s.getLength());
    }
    return out;
}

// Every base pair (i, j), i < j, of the stems.
inline std::set<std::pair<int, int>> pairsOf(const Vec<Stem>& list) {
    std::set<std::pair<int, int>> out;
    for (const Stem& s : list) {
        for (int k = 0; k < s.getLength(); ++k) {
            int a = s.getStart() + k;
            int b = s.getStop() - k;
            out.insert(a < b ? std::make_pair(a, b) : std::make_pair(b, a));
        }
    }
    return out;
}

// The whole content of a file; a file that cannot be read fails the test.
inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

// Collects what a standard stream receives while the object lives.
class StreamCapture {
public:
    explicit StreamCapture(std::ostream& stream) : stream_(stream), old_(stream.rdbuf(buffer_.rdbuf())) {}
    ~StreamCapture() { stream_.rdbuf(old_); }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;
    std::string text() const { return buffer_.str(); }

private:
    std::ostream& stream_;
    std::ostringstream buffer_;
    std::streambuf* old_;
};

// What std::cout receives while the object lives.
class CoutCapture : public StreamCapture {
public:
    CoutCapture() : StreamCapture(std::cout) {}
};


}  // namespace structfix

#endif
