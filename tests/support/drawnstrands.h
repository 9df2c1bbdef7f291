// A drawing of several strands checked from its SVG's coordinates against
// the drawing of the same structure as one chain.
#ifndef RIBOMORPH_TESTS_DRAWNSTRANDS_H
#define RIBOMORPH_TESTS_DRAWNSTRANDS_H

#include <cstddef>
#include <string>
#include <vector>

// Every base and pair as in the one chain's drawing (plain); one backbone
// per strand (starts: where each strand after the first begins), from its
// first base to its last; the strands' ends apart (at least spacing in the
// radiate drawing, arcGap pixels in the arc diagram), each with its 5' and
// 3' mark beside it, and a name per strand, where the one chain has none.
void expectDrawnStrands(const std::string& marked, const std::string& plain, const std::vector<std::size_t>& starts,
                        bool radiate, double spacing, double arcGap);

#endif
