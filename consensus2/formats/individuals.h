// Per-sequence structures: the consensus structure of an alignment mapped
// onto each of its sequences, with or without helix growth.
#ifndef RIBOMORPH_INDIVIDUALS_H
#define RIBOMORPH_INDIVIDUALS_H

#include <ostream>
#include <string>

#include "../../tools2/Vec.h"
#include "../CompensationScorer.h"
#include "../SequenceAlignment.h"
#include "../Stem.h"
#include "../notation/helixplacement.h"
#include "../stemhelp.h"

// One CT block per sequence: gap columns dropped, helices grown (seeds are
// pairs at least three positions apart; a helix grows inward, then outward,
// while the letters form allowed pairs and neither position is paired
// elsewhere), pairs the sequence cannot form removed, gap columns restored.
void writeIndividuals(std::ostream& os, const Vec<Stem>& stems, const AlignmentRows& alignment,
                      const CompensationScorer& scorer);

// Only the consensus pairs each sequence can form; format 2 writes the
// sequence and bracket lines (in the notation; nothing at all when one row
// fails), 4 a CT block; a non-zero gapRemoval drops the gap columns. The
// pairing rules are not consulted.
void writeIndividualsNoGrow(std::ostream& os, const Vec<Stem>& stems, const AlignmentRows& alignment,
                            const CompensationScorer& scorer, int format, int gapRemoval,
                            Notation notation = Notation::classic);

#endif
