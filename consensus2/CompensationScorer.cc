// CompensationScorer: default configuration and the pairing test.
#include "CompensationScorer.h"

#include "../tools2/StringTools.h"
#include "../tools2/debug.h"

CompensationScorer::CompensationScorer()
    : algorithm(14),
      alphabet(RNA_ALPHABET),
      baseFrequencies(RNA_ALPHABET.size(), 1.0 / static_cast<double>(RNA_ALPHABET.size())),
      allowedPairs({"GC", "CG", "AU", "UA", "GU", "UG"}),
      compatibilityExponent(1.0) {}

bool CompensationScorer::isAllowedPair(char first, char second) const {
    // A gap is turned away before the list is searched, so it never pairs even under a list set
    // later that names the gap letter.
    if (first == GAP_CHAR || second == GAP_CHAR) {
        return false;
    }
    for (const std::string& pair : allowedPairs) {
        ASSERT(pair.size() == 2);
        // Either order matches, so a list holding only "GC" also accepts C with G.
        if ((first == pair[0] && second == pair[1]) || (second == pair[0] && first == pair[1])) {
            return true;
        }
    }
    return false;
}
