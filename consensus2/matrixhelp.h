// Plain and score matrices (input ids 3 and 5, output id 3, --matrix): the
// plain matrix reader and writer, the stems of a contact matrix above a
// threshold, stems added to a matrix, and the gap-fraction rescaling of a
// contact matrix over an alignment.
#ifndef RIBOMORPH_MATRIXHELP_H
#define RIBOMORPH_MATRIXHELP_H

#include <istream>
#include <ostream>
#include <string>

#include "../include/ribomorph/errors.h"
#include "../tools2/Vec.h"
#include "SequenceAlignment.h"
#include "Stem.h"

// One row per line of white-space separated numbers; empty lines and lines
// starting with '#' are skipped. Rows are taken as they come.
Vec<Vec<double>> readPlainMatrix(std::istream& is);

// One line per row, every value followed by a blank.
void writeMatrix(std::ostream& os, const Vec<Vec<double>>& m);
// The matrix of the stems' pairs as writeMatrix writes it (each pair adds 1
// to both its cells), one row at a time instead of the whole matrix: the
// text of n * n cells counts against the memory bound. A pair outside the
// matrix gives a warning and ends that stem.
void writeStemMatrix(std::ostream& os, const Vec<Stem>& stems, std::size_t n, ribomorph::Messages& messages);

// Stems of every run of stacked cells (anti-diagonal runs of the upper
// triangle) scoring at least thresh, with at least minStemLength pairs,
// sorted by start, stop, length. Letters come from s where it covers a pair.
Vec<Stem> generateStemsFromMatrix(const Vec<Vec<double>>& mtx, unsigned int minStemLength,
                                  double thresh, const std::string& s);
// Adds the weight at both cells of every pair; a pair outside the matrix
// gives a warning and ends that stem.
void addStemToMatrix(Vec<Vec<double>>& compMatrix, const Stem& stem, double stemWeight,
                     ribomorph::Messages& messages);
void addStemsToMatrix(Vec<Vec<double>>& compMatrix, const Vec<Stem>& referenceStems, double stemWeight,
                      ribomorph::Messages& messages);

// Multiplies every off-diagonal entry (i, j) by the share of rows with a
// residue ('-' is the only gap here) in both columns, raised to alpha.
void gapFracRescale(Vec<Vec<double>>& matrix, const SequenceAlignment& ali, double alpha);

#endif
