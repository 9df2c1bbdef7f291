// Structure formats and conversions: region lists, bracket notation,
// connection tables and partner lists, base-pair lists, contact matrices and
// folding-program output.
#ifndef RIBOMORPH_STEMHELP_H
#define RIBOMORPH_STEMHELP_H

#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../tools2/Vec.h"
#include "Stem.h"

// Structures are computed on the list of their pairs, in time and memory that
// grow with the input; only the formats that are matrices (plain and score
// matrices, --matrix, output id 3) build an n x n contact matrix. The tests
// hold a dense contact-matrix computation of every pair operation as their
// reference.

// The set cells (r, c), r < c, of a contact matrix, each listed once.
using CellList = std::vector<std::pair<int, int>>;

// ------------------------------------------------------ walking stem pairs
// What a walk over the pairs of a stem does with a pair that has an end
// outside 0 .. size - 1. Each format keeps the answer it has always given.
enum class OutOfRange {
    unchecked,          // take it as it is (writers that print the numbers)
    rangeError,         // "Range error." (matrix and cell building)
    warnAndStop,        // warning on standard output, the rest of the stem is dropped
    outOfBounds,        // "Stem index out of bounds!" (the bracket writer)
    outOfBoundsOrRange, // "Stem index out of bounds!" when the 5' end is past the
                        // end or the 3' end negative, else "Range error." (partner lists)
    matrixTooSmall,     // "Unsufficient matrix definition!" past the end,
                        // "Range error." below 0 (per-stem matrix values)
};

// The warning of OutOfRange::warnAndStop.
void warnIllegalStemPosition(const Stem& stem, long long size);
// Ends the run with the message of the policy for the pair (x, y).
[[noreturn]] void stemPairOutOfRange(OutOfRange policy, long long x, long long y, long long size);

// Calls take(x, y) for the pairs (start + k, stop - k) of the stem, k from 0,
// applying the policy to a pair outside 0 .. size - 1.
template <typename Take>
void forEachStemPair(const Stem& stem, long long size, OutOfRange policy, Take&& take) {
    const long long start = stem.getStart();
    const long long stop = stem.getStop();
    const long long length = stem.getLength();
    for (long long k = 0; k < length; ++k) {
        const long long x = start + k;
        const long long y = stop - k;
        if (policy != OutOfRange::unchecked && (x < 0 || y < 0 || x >= size || y >= size)) {
            if (policy == OutOfRange::warnAndStop) {
                warnIllegalStemPosition(stem, size);
                return;
            }
            stemPairOutOfRange(policy, x, y, size);
        }
        take(x, y);
    }
}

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
// Adds the weight at both cells of every pair; a pair outside the matrix
// gives a warning on standard error and ends that stem.
void addStemToMatrix(Vec<Vec<double>>& compMatrix, const Stem& stem, double stemWeight);
void addStemsToMatrix(Vec<Vec<double>>& compMatrix, const Vec<Stem>& referenceStems, double stemWeight);
// One line per row, every value followed by a blank.
void writeMatrix(std::ostream& os, const Vec<Vec<double>>& m);

// generateStemsFromMatrix of a matrix whose set cells above the diagonal are
// exactly these (they are sorted and made unique first).
Vec<Stem> generateStemsFromCells(CellList cells, unsigned int minStemLength, const std::string& s);
// The cells in order of (first, second) without repeats.
void sortCells(CellList& cells);
// The pairs generateMatrixFromStems marks, as cells; a position outside
// 0 .. nSize - 1 ends with "Range error.". Positions paired with themselves
// are no cell; they are added to selfPairs when it is given.
CellList cellsFromStems(const Vec<Stem>& stems, unsigned int nSize, std::vector<int>* selfPairs = nullptr);

// The structure restricted to the listed positions, renumbered in list
// order: a pair is kept when both its ends are listed and the number of stems
// that hold it reaches thresh; stems outside 0 .. length - 1 are warned about
// and cut (OutOfRange::warnAndStop), the list is checked as getSubset checks
// it. The sequence, when not empty, becomes its listed letters.
Vec<Stem> selectStemSubset(const Vec<Stem>& stems, std::string& sequence, unsigned int length,
                           const Vec<unsigned int>& subset, double thresh, unsigned int minStemLength);
// The same step where it needs the whole contact matrix: in matrix mode (the
// matrix is written) and for a threshold of 0 or below (every cell reaches
// it). The matrix is left restricted to the listed positions.
Vec<Stem> selectMatrixSubset(const Vec<Stem>& stems, std::string& sequence, unsigned int length,
                             const Vec<unsigned int>& subset, double thresh, unsigned int minStemLength,
                             Vec<Vec<double>>& matrix);
// Whether the subset step needs the matrix (see selectMatrixSubset).
bool subsetNeedsMatrix(bool matrixMode, double thresh);

// ------------------------------------------------------- bracket notation
// The first record of a FASTA-style bracket file as stems.
Vec<Stem> stemsFromBracketFasta(std::istream& is, unsigned int& pkCounter, unsigned int& length);
// The data of the first FASTA record, white space removed.
std::string readFasta(std::istream& is);
// The pairs of all seven delimiter classes; pkCounter counts the classes
// that occur. Unmatched opening delimiters of a class give a warning, a
// closing one without an opening one ends the run.
CellList secToCells(const std::string& sec, unsigned int& pkCounter);
std::string applyMask(const std::string& s, const std::string& mask, char defaultChar, bool& found);

// The notations the bracket writer knows (--notation).
//   classic:    '-' unpaired, '(' ')' for every helix that crosses no helix
//               placed before it, each other helix one upper-case letter 'A',
//               'B', ... at both ends (at most 26 of them);
//   dotbracket: '.' unpaired, the pages (), [], {}, <>, then Aa .. Zz (upper
//               case opens), as ViennaRNA, VARNA, fornac and bpRNA read it;
//   wuss:       '.' unpaired, nested pairs <>, every further page a letter
//               pair Aa .. Zz, as Infernal and Stockholm files read it.
enum class Notation { classic, dotbracket, wuss };
// The notation named by the word; false for any other word.
bool notationFromWord(const std::string& word, Notation& notation);
// The word of the notation, as the option takes it.
const char* notationWord(Notation notation);
// How many pages the dotbracket and wuss notations have, and the opening and
// closing character of each page (page 0 first).
int bracketPageCount(Notation notation);
std::pair<char, char> bracketPageCharacters(Notation notation, int page);
// The refusals of the dotbracket and wuss notations; position is 0-based.
[[noreturn]] void refuseTooManyPages(Notation notation);
[[noreturn]] void refuseSharedPosition(Notation notation, long long position, bool withItself);
// The refusal of the classic notation when a 27th crossing helix needs a letter.
[[noreturn]] void refuseTooManyLetters();

// The page placement of every bracket writer. Helices are placed longest
// first (equal lengths in list order); for each the answer holds whether it
// crosses a helix placed before it (on any page) and the lowest page on which
// it crosses no helix placed before it, -1 when none of the first
// kMaxBracketPages pages takes it. Two helices cross when their outermost
// pairs interleave strictly; a helix whose start is not below its stop
// crosses nothing. Each test takes logarithmic time.
constexpr int kMaxBracketPages = 30;
struct PlacedHelix {
    Stem stem;
    bool crossesEarlier = false;
    int page = -1;
};
std::vector<PlacedHelix> placeHelices(const Vec<Stem>& stems);

// The bracket string of the stems in the notation (classic by default);
// only the length of the sequence is used. A structure the notation cannot
// show ends the run with a message before anything is written: in classic
// more than 26 crossing helices; in dotbracket and wuss more pages than the
// notation has, or a position in two pairs or paired with itself (classic
// lets the shorter helix overwrite such a position).
std::string stemsToBracketFasta(const Vec<Stem>& stemsOrig, const std::string& sequence,
                                Notation notation = Notation::classic);
std::string stemsToBracketFasta(const Vec<Stem>& stems, unsigned int len, Notation notation = Notation::classic);
// The same pairs with the start below the stop: a stem given from its 3'
// end (start above stop) read from its other end.
Stem fromFivePrimeEnd(const Stem& stem);

// The bracket string (into out, whose memory is reused) of pairs no two of
// which share a position, given in order of their first positions, each
// with first < second < length. A pair flagged in mayCross may cross
// another; the caller knows that an unflagged pair crosses none. The same
// string and failures as stemsToBracketFasta of the stems the pairs form.
void disjointPairBrackets(std::string& out, const std::pair<int, int>* pairs, const unsigned char* mayCross,
                          std::size_t count, std::size_t length, Notation notation);

// The characters the classic notation gives the outermost pair of every
// stem of at least two pairs, in the order of their positions (unpaired
// positions left out); the same failures as stemsToBracketFasta.
std::string outermostPairBrackets(const Vec<Stem>& stems, unsigned int length);
std::string stemToBracketFasta(const Stem& stem, const std::string& sOrig);
std::string stemToBracketFasta(const Stem& stem, const std::string& sOrig, char pseudoChar);

// ------------------------------------- connection tables and partner lists
void readCtSingle(std::istream& is, Vec<Stem>& stems, std::string& sequence, unsigned int minStemLength);
// A table of 99,999 positions or more, whose numbers would run together,
// ends the run with "Index in CT file too large!" before its first line.
void writeCtSingle(std::ostream& os, const Vec<Stem>& stems, const std::string& sequence);
void writeChars(std::ostream& os, char c, unsigned int n);
// The lines of CT tables of one length, built once and reused for every
// table of that length: only the letters and the partners change. A length
// whose numbers would touch (n + 1 > 99999) is refused when it is built.
class CtTable {
public:
    explicit CtTable(std::size_t length);
    std::size_t length() const { return length_; }
    // The table of the sequence (as long as the table) with partners[i] the
    // partner of position i, -1 when unpaired.
    void write(std::ostream& os, const std::string& sequence, const int* partners);

private:
    std::size_t length_;
    std::size_t header_ = 0;  // the length of the first line
    // The whole table, letters and partners filled in for each write and
    // the partners taken out again.
    std::string table_;
};
Vec<Stem> convertConnectionsToStems(const Vec<int>& v, unsigned int minStemLength, const std::string& s);
Vec<int> convertStemsToConnections(const Vec<Stem>& stems, unsigned int nSize);
bool isPartOfStem(int n);

// ---------------------------------------------------------- base-pair lists
// The pair numbers of the file are taken as 0-based positions as they stand;
// a number past the sequence ends the run with "Range error.".
CellList readBPLCells(std::istream& is, std::string& sequence);
// The stems of readBPLCells with at least minStemLength pairs, letters from
// the sequence.
Vec<Stem> readBPLStems(std::istream& is, std::string& sequence, unsigned int minStemLength);
void writeBPLStems(std::ostream& os, const std::string& name, const std::string& sequence,
                   const Vec<Stem>& stems);

// ------------------------------------------------- folding-program output
namespace StemTools {
// Optional '>' header, sequence line, structure line.
Vec<Stem> readRNAfold(std::istream& is, std::string& sequence);
}  // namespace StemTools

#endif
