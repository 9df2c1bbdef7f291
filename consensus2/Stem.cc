// Stem: containment, overlap, similarity, the text form and the order.
#include "Stem.h"

#include <cstdlib>

void Stem::copy(const Stem& other) {
    start_ = other.start_;
    stop_ = other.stop_;
    length_ = other.length_;
    energy_ = other.energy_;
    sequence1_ = other.sequence1_;
    sequence2_ = other.sequence2_;
}

bool Stem::contains(int i, int j) const {
    // Both strand ranges are tested on their own; i and j need not be partners.
    const long long start = start_, stop = stop_, length = length_;
    // Sums are formed in long long so that a start near the int limit cannot overflow. With start
    // 2, stop 10 and length 3, i must be in 2..4 and j in 8..10.
    return start <= i && i < start + length && stop - length < j && j <= stop;
}

int Stem::orderInt() const {
    // Widened before multiplying, since the square of a start above 46340 does not fit an int.
    // Start 3 and stop 10 give 9 + 20 = 29.
    const long long value = static_cast<long long>(start_) * start_ + 2LL * stop_;
    return static_cast<int>(value);
}

bool Stem::isOverlapping(const Stem& other) const {
    for (long long k = 0; k < other.getLength(); ++k) {
        const long long i = other.getStart() + k;
        const long long j = other.getStop() - k;
        // As k grows, i only rises and j only falls, so once either leaves the int range no later
        // pair can be contained and the casts below would be wrong.
        if (i > 2147483647LL || j < -2147483647LL - 1) {
            break;
        }
        if (contains(static_cast<int>(i), static_cast<int>(j))) {
            return true;
        }
    }
    return false;
}

bool Stem::isSimilar(const Stem& other, int slack) const {
    // Lengths are not compared, and the slack is inclusive: starts 4 and 6 agree with slack 2. The
    // subtraction is widened so that it cannot overflow.
    return std::llabs(static_cast<long long>(start_) - other.getStart()) <= slack &&
           std::llabs(static_cast<long long>(stop_) - other.getStop()) <= slack;
}

void Stem::clear() {
    start_ = 0;
    stop_ = 0;
    length_ = 0;
    energy_ = 0.0;
    sequence1_.clear();
    sequence2_.clear();
}

std::ostream& operator<<(std::ostream& os, const Stem& stem) {
    // Adding 1LL makes the positions one-based in long long, so the largest int prints correctly.
    os << stem.getStart() + 1LL << " " << stem.getStop() + 1LL << " " << stem.getLength() << " "
       << stem.getEnergy() << " ";
    // The placeholder keeps the number of blank-separated fields the same when a strand has no
    // letters.
    os << (stem.getSequence1().empty() ? std::string("-") : stem.getSequence1()) << " ";
    os << (stem.getSequence2().empty() ? std::string("-") : stem.getSequence2()) << " ";
    return os;
}

bool operator<(const Stem& a, const Stem& b) {
    if (a.getStart() != b.getStart()) {
        return a.getStart() < b.getStart();
    }
    if (a.getStop() != b.getStop()) {
        return a.getStop() < b.getStop();
    }
    return a.getLength() < b.getLength();
}
