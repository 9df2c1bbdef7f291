// The working structure: stems and pairs, each made from the other when asked.
#include "workingstructure.h"

#include <algorithm>
#include <utility>

// Generates the stems from the pair list at most once after a pair step and keeps them. pairs_
// stays current, so both forms can hold the structure at the same time.
const Vec<Stem>& WorkingStructure::stems() const {
    if (!stemsCurrent_) {
        stems_ = generateStemsFromCells(pairs_, 1, letters_);
        stemsCurrent_ = true;
    }
    return stems_;
}

Vec<Stem>& WorkingStructure::editStems() {
    // Called for its effect: after a pair step only the pairs hold the structure, so stems_ must
    // be filled before they are dropped.
    stems();
    pairsCurrent_ = false;
    pairs_.clear();
    return stems_;
}

Vec<Stem> WorkingStructure::takeStems() {
    Vec<Stem> stems = std::move(editStems());
    // Resets the flags and the letters too, so the moved-from list is not taken for a structure.
    setStems(Vec<Stem>());
    return stems;
}

void WorkingStructure::setStems(Vec<Stem> stems) {
    stems_ = std::move(stems);
    stemsCurrent_ = true;
    pairsCurrent_ = false;
    pairs_.clear();
    letters_.clear();
}

const CellList& WorkingStructure::pairs(unsigned int size) const {
    if (!pairsCurrent_) {
        pairs_ = cellsFromStems(stems_, size);
        pairsCurrent_ = true;
        return pairs_;
    }
    // A pair step's pairs, checked against this step's size.
    for (const std::pair<int, int>& pair : pairs_) {
        // Two tests are enough because r < c: a first position of 0 or more and a second below
        // size bound both.
        if (pair.first < 0 || static_cast<unsigned int>(pair.second) >= size) {
            stemPairOutOfRange(OutOfRange::rangeError, pair.first, pair.second, size);
        }
    }
    return pairs_;
}

CellList WorkingStructure::pairList() const {
    if (pairsCurrent_) {
        return pairs_;
    }
    // Built anew on each call and not kept in pairs_; no size is checked here.
    CellList list;
    for (const Stem& stem : stems_) {
        forEachStemPair(stem, 0, OutOfRange::unchecked, [&](long long x, long long y) {
            // Stems may give the larger position first, so each pair is turned to r < c.
            if (x != y) {
                list.emplace_back(static_cast<int>(std::min(x, y)), static_cast<int>(std::max(x, y)));
            }
        });
    }
    sortCells(list);
    return list;
}

double WorkingStructure::pairBound() const {
    if (pairsCurrent_) {
        return static_cast<double>(pairs_.size());
    }
    double bound = 0.0;
    for (const Stem& stem : stems_) {
        // A negative length counts as 0 and takes nothing off the sum.
        bound += stem.getLength() > 0 ? static_cast<double>(stem.getLength()) : 0.0;
    }
    return bound;
}

void WorkingStructure::setPairs(CellList pairs, std::string letters) {
    pairs_ = std::move(pairs);
    letters_ = std::move(letters);
    pairsCurrent_ = true;
    stemsCurrent_ = false;
    stems_.clear();
}
