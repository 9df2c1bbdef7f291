// Per-sequence structures: the consensus structure of an alignment mapped
// onto each of its sequences, with or without helix growth.
#ifndef RIBOMORPH_INDIVIDUALS_H
#define RIBOMORPH_INDIVIDUALS_H

#include <ostream>
#include <string>

#include "../tools2/Vec.h"
#include "CompensationScorer.h"
#include "SequenceAlignment.h"
#include "Stem.h"
#include "stemhelp.h"

// One CT block per sequence: gap columns dropped, helices grown, pairs the
// sequence cannot form removed, gap columns restored.
void writeIndividuals(std::ostream& os, const Vec<Stem>& stems, const SequenceAlignment& alignment,
                      const CompensationScorer& scorer, Method method = Method::plain);
void writeIndividual(std::ostream& os, const Vec<Vec<double>>& consensus, const std::string& sequence,
                     const CompensationScorer& scorer);

// Only the consensus pairs each sequence can form; format 2 writes the
// sequence and bracket lines, 4 a CT block; a non-zero gapRemoval drops the
// gap columns.
void writeIndividualsNoGrow(std::ostream& os, const Vec<Stem>& stems, const SequenceAlignment& alignment,
                            const CompensationScorer& scorer, int format, int gapRemoval,
                            Method method = Method::plain);
void writeIndividualNoGrow(std::ostream& os, Vec<Vec<double>> matrix, const std::string& sequence,
                           const CompensationScorer& scorer, double thresh, int format, int gapRemoval);

// Extends every helix of the matrix at both ends while the letters form
// allowed pairs and neither position is paired elsewhere.
void simpleGrow3(Vec<Vec<double>>& matrix, const std::string& sequence, double thresh,
                 const CompensationScorer& scorer);
// Zeroes every entry whose two letters are not complementary.
void removeNonMatching(Vec<Vec<double>>& matrix, const std::string& sequence);
// Neither p nor q is paired with a third position.
bool isNonConflictingPair(const Vec<Vec<double>>& matrix, int p, int q, double thresh);

#endif
