// SequenceAlignment: what every held alignment answers alike from its rows.
#include "SequenceAlignment.h"

#include <algorithm>

std::size_t SequenceAlignment::rowLength(unsigned int index) const {
    return getSequence(index).size();
}

bool SequenceAlignment::rowHasResidue(unsigned int index) const {
    const std::string& s = getSequence(index);
    return !std::all_of(s.begin(), s.end(), [](char c) { return c == '-' || c == '.'; });
}
