// Bracket notation written (output ids 2, 7, 17 and 20, and the bracket
// lines of other writers): the notations, the placement of helices on
// pages, and the bracket strings of stems and of pair lists.
#ifndef RIBOMORPH_HELIXPLACEMENT_H
#define RIBOMORPH_HELIXPLACEMENT_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "../../tools2/Vec.h"
#include "../Stem.h"

// The notations the bracket writer knows (--notation). A page is a set of
// helices no two of which cross; the first page is the nested part.
//   classic:    '-' unpaired, '(' ')' for every helix that crosses no helix
//               placed before it, each other helix one upper-case letter 'A',
//               'B', ... at both ends (at most 26 of them); the Stockholm
//               writer closes such a helix with the lower-case letter
//               ('A' ... 'a'), as Stockholm readers take it;
//   dotbracket: '.' unpaired, the pages (), [], {}, <>, then Aa .. Zz (upper
//               case opens), as ViennaRNA, VARNA, fornac and bpRNA read it;
//               the Stockholm writer uses () and the letter pairs alone;
//   wuss:       '.' unpaired, nested pairs <>, every further page a letter
//               pair Aa .. Zz, as Infernal and Stockholm files read it.
// Helices are placed longest first, unless the input said which page each
// pair is on (PairPages): then the helices of its first page are placed
// first, and so on, longest first within a page.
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

// The pages an input put its pairs on, as the ranks of the bracket kinds
// that wrote them (0 for the nested part; a higher rank, a later page).
// A bracket string or folding record ranks each of its kinds by the
// dotbracket order ((), [], {}, <>, Aa .. Zz); a Stockholm consensus line,
// which is WUSS, ranks all four bracket kinds 0 and the letter pairs Aa ..
// Zz 1 to 26.
class PairPages {
public:
    enum class Source { none, brackets, stockholm };
    PairPages() = default;
    // The pairs (first < second) with the rank of each; source names the
    // reader.
    PairPages(std::vector<std::pair<int, int>> pairs, const std::vector<int>& ranks, Source source);
    bool empty() const { return pairs_.empty(); }
    Source source() const { return source_; }
    // The rank of the pair of x and y (either order); -1 when the input had
    // no such pair.
    int rankOf(long long x, long long y) const;

private:
    struct Ranked {
        int first;
        int second;
        int rank;
    };
    std::vector<Ranked> pairs_;  // by first position
    Source source_ = Source::none;
};

// The same by the pages the input gave the pairs, as the dotbracket notation
// places them (stems cut where the page changes); longest first when the
// pages miss a pair or need more than kMaxBracketPages pages.
std::vector<PlacedHelix> placeHelices(const Vec<Stem>& stems, const PairPages* pages);

// How a bracket string is written: the notation; the pages the input gave
// (used when every pair written is among its pairs, else helices are placed
// longest first); whether it is the consensus line of a Stockholm file,
// whose readers take every bracket kind for the nested part and a letter
// pair, upper case opening, for each further page: then classic closes a
// crossing helix with the lower-case letter, and dotbracket writes the pages
// after the first as the letter pairs Aa .. Zz (27 pages in all).
struct BracketStyle {
    Notation notation = Notation::classic;
    const PairPages* pages = nullptr;
    bool forStockholm = false;
};

// The bracket string of the stems in the notation (classic by default);
// only the length of the sequence is used. A structure the notation cannot
// show ends the run with a message before anything is written: in classic
// more than 26 crossing helices; in dotbracket and wuss more pages than the
// notation has, or a position in two pairs or paired with itself (classic
// lets the shorter helix overwrite such a position).
std::string stemsToBracketFasta(const Vec<Stem>& stemsOrig, const std::string& sequence,
                                Notation notation = Notation::classic);
std::string stemsToBracketFasta(const Vec<Stem>& stems, unsigned int len, Notation notation = Notation::classic);
std::string stemsToBracketFasta(const Vec<Stem>& stems, unsigned int len, const BracketStyle& style);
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
