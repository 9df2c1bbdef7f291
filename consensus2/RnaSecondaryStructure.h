// RnaSecondaryStructure: a sequence with a pairing table that is kept
// consistent on every change (each partner names the other).
#ifndef RIBOMORPH_RNASECONDARYSTRUCTURE_H
#define RIBOMORPH_RNASECONDARYSTRUCTURE_H

#include <string>

#include "../tools2/Vec.h"
#include "Stem.h"

class RnaSecondaryStructure {
public:
    RnaSecondaryStructure(const Vec<Stem>& stems, const std::string& sequence);

    // Records the pair in both entries; a pair that contradicts the table
    // writes a diagnostic dump and fails the consistency assertion.
    void setPaired(int i, int j);

    // The partner of position i, or -1.
    int getBasePair(int i) const;

private:
    std::string sequence;
    Vec<int> basePairs;
};

#endif
