// Structure formats and conversions: region lists, bracket notation,
// connection tables and partner lists, base-pair lists, contact matrices and
// folding-program output.
#ifndef RIBOMORPH_STEMHELP_H
#define RIBOMORPH_STEMHELP_H

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../tools2/Vec.h"
#include "Stem.h"

// How a structure is computed. plain goes through dense contact matrices of
// n x n doubles, as the formats are defined; sparse works on the list of
// pairs and gives the same stems, messages and failures in time and memory
// that grow with the input rather than with its square. The plain way is
// kept as the reference the sparse one is tested against.
enum class Method { plain, sparse };

// The set cells (r, c), r < c, of a contact matrix, each listed once.
using CellList = std::vector<std::pair<int, int>>;

// ------------------------------------------------ region lists (1-based)
Vec<Stem> readStems(std::istream& is);
void writeStems(std::ostream& os, const Vec<Stem>& stems, int offset);
std::ostream& writeStem(std::ostream& os, const Stem& stem, int index, int offset);

// ------------------------------------------------------- contact matrices
// Stems of every run of stacked cells (anti-diagonal runs of the upper
// triangle) scoring at least thresh, with at least minStemLength pairs,
// sorted by start, stop, length. Letters come from s where it covers a pair.
Vec<Stem> generateStemsFromMatrix(const Vec<Vec<double>>& mtx, unsigned int minStemLength,
                                  double thresh, const std::string& s);
// nSize x nSize, 1.0 at both cells of every pair.
Vec<Vec<double>> generateMatrixFromStems(const Vec<Stem>& stems, unsigned int nSize);
// Calls take(x, y) for the pairs of the stem in order; at the first pair
// outside 0 .. size - 1 it writes the warning of addStemToMatrix on standard
// error and stops.
void visitStemPairs(const Stem& stem, long long size, const std::function<void(long long, long long)>& take);
// Adds the weight at both cells of every pair; a pair outside the matrix
// gives a warning on standard error and ends that stem.
void addStemToMatrix(Vec<Vec<double>>& compMatrix, const Stem& stem, double stemWeight);
void addStemsToMatrix(Vec<Vec<double>>& compMatrix, const Vec<Stem>& referenceStems, double stemWeight);
// One line per row, every value followed by a blank.
void writeMatrix(std::ostream& os, const Vec<Vec<double>>& m);

// generateStemsFromMatrix of a matrix whose set cells above the diagonal are
// exactly these (they are sorted and made unique first).
Vec<Stem> generateStemsFromCells(CellList cells, unsigned int minStemLength, const std::string& s);
// The pairs generateMatrixFromStems marks, as cells; a position outside
// 0 .. nSize - 1 ends with "Range error.". Positions paired with themselves
// are no cell; they are added to selfPairs when it is given.
CellList cellsFromStems(const Vec<Stem>& stems, unsigned int nSize, std::vector<int>* selfPairs = nullptr);

// ------------------------------------------------------- bracket notation
// The first record of a FASTA-style bracket file as stems.
Vec<Stem> stemsFromBracketFasta(std::istream& is, unsigned int& pkCounter, unsigned int& length,
                                Method method = Method::plain);
// The data of the first FASTA record, white space removed.
std::string readFasta(std::istream& is);
// Contact matrix of all seven delimiter classes; pkCounter counts the
// classes that occur.
Vec<Vec<double>> secToMatrix(const std::string& sec, double val, unsigned int& pkCounter);
// Contact matrix of the one class (d1, d2); the first of the two in the
// string opens.
Vec<Vec<double>> secToMatrix(const std::string& sec, double val, char d1, char d2);
// The pairs of secToMatrix(sec, val, pkCounter), with its warnings and failures.
CellList secToCells(const std::string& sec, unsigned int& pkCounter);
std::string applyMask(const std::string& s, const std::string& mask, char defaultChar, bool& found);
// Nested stems in parentheses, crossing stems in letters 'A', 'B', ...;
// '-' for unpaired positions.
std::string stemsToBracketFasta(const Vec<Stem>& stemsOrig, const std::string& sequence,
                                Method method = Method::plain);
std::string stemsToBracketFasta(const Vec<Stem>& stems, unsigned int len, Method method = Method::plain);
std::string stemToBracketFasta(const Stem& stem, const std::string& sOrig);
std::string stemToBracketFasta(const Stem& stem, const std::string& sOrig, char pseudoChar);
bool isStemConflicting(const Stem& stem1, const Stem& stem2);
bool isPseudoKnotStem(const Vec<Stem>& stem, unsigned int n);

// ------------------------------------- connection tables and partner lists
void readCtSingle(std::istream& is, Vec<Stem>& stems, std::string& sequence, unsigned int minStemLength);
void writeCtSingle(std::ostream& os, const Vec<Stem>& stems, const std::string& sequence);
void writeChars(std::ostream& os, char c, unsigned int n);
Vec<Stem> convertConnectionsToStems(const Vec<int>& v, unsigned int minStemLength, const std::string& s);
Vec<int> convertStemsToConnections(const Vec<Stem>& stems, unsigned int nSize);
bool isPartOfStem(int n);

// ---------------------------------------------------------- base-pair lists
// The pair numbers of the file are taken as 0-based positions as they stand.
Vec<Vec<double>> readBPL(std::istream& is, std::string& sequence);
// The pairs of readBPL, with its failures.
CellList readBPLCells(std::istream& is, std::string& sequence);
void writeBPLStems(std::ostream& os, const std::string& name, const std::string& sequence,
                   const Vec<Stem>& stems);

// ------------------------------------------------- folding-program output
namespace StemTools {
// Optional '>' header, sequence line, structure line.
Vec<Stem> readRNAfold(std::istream& is, std::string& sequence, Method method = Method::plain);
}  // namespace StemTools

#endif
