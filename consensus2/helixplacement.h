// Bracket notation written (output ids 2, 7, 17 and 20, and the bracket
// lines of other writers): the notations, the placement of helices on
// pages, and the bracket strings of stems and of pair lists.
#ifndef RIBOMORPH_HELIXPLACEMENT_H
#define RIBOMORPH_HELIXPLACEMENT_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "../tools2/Vec.h"
#include "Stem.h"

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

#endif
