// Consistency of a partner list: the first pair whose ends disagree.
#include "partnercheck.h"

// Scans a 0-based partner list for the first position whose partner does not name it back, and
// words a warning about that one position only. A position that names itself passes as mutual.
long long firstUnmatchedPartner(const Vec<int>& partners) {
    const long long n = static_cast<long long>(partners.size());
    for (long long i = 0; i < n; ++i) {
        const long long partner = partners[static_cast<std::size_t>(i)];
        if (partner < 0 || partner >= n) {
            continue;
        }
        if (partners[static_cast<std::size_t>(partner)] != i) {
            return i;
        }
    }
    return -1;
}

std::string unmatchedPartnerWarning(const Vec<int>& partners) {
    const long long i = firstUnmatchedPartner(partners);
    if (i < 0) {
        return std::string();
    }
    // Both lookups stay in range, because a position is reported only when its partner lies in the
    // list.
    const long long partner = partners[static_cast<std::size_t>(i)];
    const long long back = partners[static_cast<std::size_t>(partner)];
    return "Warning: line " + std::to_string(i + 2) + " of the CT file pairs position " + std::to_string(i + 1) +
           " with " + std::to_string(partner + 1) + ", but position " + std::to_string(partner + 1) + " is " +
           (back < 0 ? std::string("unpaired") : "paired with " + std::to_string(back + 1)) +
           " (are the columns shifted?).";
}
