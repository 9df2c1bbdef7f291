// RnaSecondaryStructure: building the pairing table from stems and keeping
// it consistent.
#include "RnaSecondaryStructure.h"

#include <string>

#include "../tools2/debug.h"

RnaSecondaryStructure::RnaSecondaryStructure(const Vec<Stem>& stems, const std::string& sequence_)
    : sequence(sequence_), basePairs(sequence_.size(), -1) {
    for (const Stem& stem : stems) {
        for (long long k = 0; k < stem.getLength(); ++k) {
            const long long i = stem.getStart() + k;
            const long long j = stem.getStop() - k;
            // Positions outside int cannot be in the table either.
            ASSERT(i <= 2147483647LL && j >= -2147483647LL);
            setPaired(static_cast<int>(i), static_cast<int>(j));
        }
    }
}

void RnaSecondaryStructure::setPaired(int i, int j) {
    const long long size = static_cast<long long>(basePairs.size());
    ASSERT(i >= 0);
    ASSERT(j >= 0);
    ASSERT(i < size);
    ASSERT(j < size);
    ASSERT(i != j);
    // The table was consistent before; only the old partners of i and j can
    // break it now.
    const int oldI = basePairs[i];
    const int oldJ = basePairs[j];
    basePairs[i] = j;
    basePairs[j] = i;
    const bool consistent = (oldI < 0 || oldI == j) && (oldJ < 0 || oldJ == i);
    if (!consistent) {
        // fixed text: scripts match it; the command-line cases pin it
        std::string dump = "Internal error after setting: " + std::to_string(i + 1) + " " + std::to_string(j + 1) +
                           " " + std::to_string(basePairs[i]) + " " + std::to_string(basePairs[j]) +
                           " size: " + std::to_string(basePairs.size()) + "\nDump: ";
        for (std::size_t k = 0; k < basePairs.size(); ++k) {
            dump += std::to_string(k + 1) + "\t" + std::to_string(basePairs[k] + 1) + "\n";
        }
        assertionFailed(RIBOMORPH_SOURCE_NAME, __LINE__, __func__, dump + "\n");
    }
}

int RnaSecondaryStructure::getBasePair(int i) const {
    return basePairs[static_cast<std::size_t>(i)];
}
