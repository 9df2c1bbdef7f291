// Operations that tie structures and matrices to an alignment: gap collapse
// and expansion with respect to one row, and the complementarity and
// consensus filters with the conflict count.
#ifndef RIBOMORPH_ALIGNHELP_H
#define RIBOMORPH_ALIGNHELP_H

#include <string>
#include <vector>

#include "../tools2/Vec.h"
#include "SequenceAlignment.h"
#include "Stem.h"
#include "stemhelp.h"

// ------------------------------------------------ gap collapse and expansion
// Both '-' and '.' are gaps here. Structures are rebuilt from partner lists
// after every single deletion or insertion.
void deletePositionInStems(Vec<Stem>& stems, std::string sequence, unsigned int delPos);
void collapseAlignment(SequenceAlignment& alignment, unsigned int row, unsigned int column, Vec<Stem>& stems);
void collapseAlignment(SequenceAlignment& alignment, unsigned int row, Vec<Stem>& stems,
                       Method method = Method::plain);
void insertGapInStems(Vec<Stem>& stems, std::string& sequence, unsigned int insPos);
void expandSecondary(const SequenceAlignment& alignment, unsigned int row, unsigned int insPos,
                     std::string& sequence, Vec<Stem>& stems);
std::string expandSecondary(const SequenceAlignment& alignment, unsigned int row, Vec<Stem>& stems,
                            Method method = Method::plain);
std::vector<unsigned int> getNoGapSubset(const std::string& sequence);
Vec<Vec<double>> collapseAlignment(const std::string& sequence, const Vec<Vec<double>>& matrix);
void expandMatrix(const std::string& sequence, Vec<Vec<double>>& matrix);
void insertGapInMatrix(Vec<Vec<double>>& matrix, unsigned int pos, double value);

// ------------------------------------------ consensus and complementarity
// Watson-Crick and G-U pairs, any case, T read as U.
bool isComplementary(char c1, char c2);
double computeComplementaryFraction(const SequenceAlignment& alignment, unsigned int i, unsigned int j);
Vec<Stem> removeNonConsensus(double thresh, const SequenceAlignment& alignment, const Vec<Stem>& stems,
                             Method method = Method::plain);
Vec<Stem> removeNonComplementary(const std::string& sequence, const Vec<Stem>& stems, Method method = Method::plain);
// Positions paired with two or more positions.
unsigned int countConflictingBasePairs(const Vec<Stem>& stems, unsigned int nSize, double thresh,
                                       Method method = Method::plain);

#endif
