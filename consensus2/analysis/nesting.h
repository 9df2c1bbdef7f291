// The nested step (--nested): the largest set of pairwise non-crossing pairs
// of a structure, found exactly, and the structure cut down to it.
//
// Two pairs (a, b) and (c, d) cross when a < c < b < d; pairs that share a
// position never cross. Of all largest nested subsets the step keeps the one
// with the most pairs in long helices (the largest sum, over the pairs kept,
// of the length of the helix each belongs to in the input: a helix is a run
// of stacked pairs (i, j), (i + 1, j - 1), ...). What ties remain go to the
// 5' end: taking the pairs by their 5' position (of two that share it, the
// one with the farther 3' end first), each pair is kept when a subset of that
// best kind still keeps it along with the pairs kept before it.
//
// Cost: a pair that crosses nothing is always kept; the others fall into
// the connected parts of the crossing graph, found in one sweep, and each
// part of c pairs is solved by a dynamic programme of c * 2c steps and 2c
// cells. Real structures have parts of a few helices, so a whole genome takes
// milliseconds; one part holding every pair costs time quadratic in it.
#ifndef RIBOMORPH_NESTING_H
#define RIBOMORPH_NESTING_H

#include <cstddef>
#include <utility>
#include <vector>

#include "../../tools2/Vec.h"
#include "../Stem.h"

// Pairs (first < second), sorted and unique.
using PairList = std::vector<std::pair<int, int>>;

// The pairs of the stems, as they are (no range check), with the lower
// position first, sorted and unique; a position paired with itself is left
// out (it crosses nothing).
PairList pairsOfStems(const Vec<Stem>& stems);

// The rank of every end of every pair along the sequence, 0 .. 2m - 1, with
// shared positions split so that pairs sharing a position stay uncrossed:
// at one position the 3' ends come first (the inner pair's first), then the
// 5' ends (the outer pair's first). ends[k] = {rank of the 5' end, rank of
// the 3' end} of pairs[k].
std::vector<std::pair<int, int>> endRanks(const PairList& pairs);

// The length of the helix (run of stacked pairs) that holds each pair.
std::vector<long long> helixLengths(const PairList& pairs);

// The largest nested subset of the pairs, chosen by the rule above; sorted.
PairList largestNestedSubset(const PairList& pairs);

// The stems with only the kept pairs (and the positions paired with
// themselves): each stem is cut where it loses pairs, its pieces keep its
// energy and their letters.
Vec<Stem> keepOnlyPairs(const Vec<Stem>& stems, const PairList& kept);

#endif
