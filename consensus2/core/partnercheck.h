// Consistency of a partner list read from a file: both ends of a pair should
// name each other. A table whose columns are shifted by a stray word usually
// breaks this, so the CT reader warns about it.
#ifndef RIBOMORPH_PARTNERCHECK_H
#define RIBOMORPH_PARTNERCHECK_H

#include <string>

#include "../../tools2/Vec.h"

// The first position (0-based) whose partner lies in the list but does not
// name it back; -1 when every pair is mutual. Partners outside the list are
// left to the conversion, which refuses them.
long long firstUnmatchedPartner(const Vec<int>& partners);

// The warning for a CT table with such a position (table line k is line
// k + 1 of the file), or an empty text when there is none.
std::string unmatchedPartnerWarning(const Vec<int>& partners);

#endif
