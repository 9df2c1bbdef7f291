// bpRNA structure files (.st, output id 24): the structure annotated with
// its elements as bpRNA writes them (stems, hairpins, bulges, internal loops,
// multiloops, external loops, pseudoknots, non-canonical pairs, segments),
// with bpRNA's choice of the pseudoknotted pairs. The writer and the steps
// it is made of. Such files are read by the folding-output reader (input id
// 8, foldingoutput), which takes their sequence and dot-bracket line and
// keeps the annotation lines with the record.
#ifndef RIBOMORPH_BPRNA_H
#define RIBOMORPH_BPRNA_H

#include <ostream>
#include <string>
#include <vector>

#include "../../tools2/Vec.h"
#include "../Stem.h"

// A segment as bpRNA forms it: a chain of pairs (i1, j1), (i2, j2), ... in
// which each next pair joins the next paired position after the last 5' end
// to the previous paired position before the last 3' end: a helix with its
// bulges and internal loops. Positions are 0-based.
struct BpRnaSegment {
    int first = 0;   // index of its first pair in BpRnaSegments::fivePrimeEnds
    int weight = 0;  // its number of pairs
    int a = 0;       // 5' strand a..b
    int b = 0;
    int c = 0;       // 3' strand c..d; (a, d) is the outermost pair
    int d = 0;
};

struct BpRnaSegments {
    std::vector<int> fivePrimeEnds;  // the 5' ends of every segment's pairs, outermost first
    std::vector<BpRnaSegment> list;  // ordered by a
};

// The segments of a partner list (partner[i] the partner of i, -1 unpaired).
BpRnaSegments bpRnaSegments(const std::vector<int>& partner);

// bpRNA's choice of pseudoknots: the segments (indices into segments.list,
// ascending) whose pairs become knots, and one warning line text for every
// tie of two equal segments it broke.
struct BpRnaKnots {
    std::vector<int> segments;
    std::vector<std::string> warnings;
};
BpRnaKnots bpRnaKnots(const BpRnaSegments& segments);

// The .st text of a structure given as a partner list over the sequence
// (which must be as long as the list). A structure with more knot pages than
// bpRNA's dot-bracket has (29), or whose helices cross one another so often
// that their conflicts would take more than 2,000,000 entries or the knot
// choice more than 200,000,000 steps, ends the run with a message.
std::string bpRnaStructureFile(const std::string& name, const std::string& sequence,
                               const std::vector<int>& partner);

// Writes the stems as a .st file. Pairs outside the sequence, a position
// paired with itself or a position in two pairs are refused with a message
// before anything is written.
void writeBpRnaStructureFile(std::ostream& os, const std::string& name, const Vec<Stem>& stems,
                             const std::string& sequence);

#endif
