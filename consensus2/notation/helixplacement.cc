// Bracket notation written: the notations and their refusals, the placement
// of helices on pages (a crossing test in logarithmic time) and the bracket
// strings of stems and of pair lists.
#include "helixplacement.h"

#include <algorithm>
#include <cstdint>

#include "../../tools2/debug.h"
#include "../stemhelp.h"

namespace {

// Writes the stem into the string in place; positions outside it are refused.
void markStem(std::string& s, const Stem& stem, char open, char close) {
    forEachStemPair(stem, static_cast<long long>(s.size()), OutOfRange::outOfBounds, [&](long long x, long long y) {
        s[static_cast<std::size_t>(x)] = open;
        s[static_cast<std::size_t>(y)] = close;
    });
}

}  // namespace

std::string stemToBracketFasta(const Stem& stem, const std::string& sOrig) {
    std::string s = sOrig;
    markStem(s, stem, '(', ')');
    return s;
}

std::string stemToBracketFasta(const Stem& stem, const std::string& sOrig, char pseudoChar) {
    std::string s = sOrig;
    markStem(s, stem, pseudoChar, pseudoChar);
    return s;
}

namespace {

// The outermost pair of a helix and its length, as the placement sees it.
struct HelixEnds {
    long long start;
    long long stop;
    long long length;
};

// Tells, in logarithmic time, whether a helix crosses one inserted before
// it: a helix (a, b) crosses an inserted one when an inserted stop lies
// strictly inside (a, b) with its start before a, or an inserted start lies
// strictly inside (a, b) with its stop after b. Helices with start not below
// stop cross nothing. Positions come as their ranks among the distinct
// starts and stops of all helices, so the trees hold ranks.
class CrossingIndex {
public:
    explicit CrossingIndex(std::size_t coordinates) {
        while (size_ < coordinates) {
            size_ *= 2;
        }
        maxStop_.assign(2 * size_, kNone);
        minStart_.assign(2 * size_, kAll);
    }

    // a and b are the ranks of the start and the stop.
    bool crossesEarlier(int a, int b) const {
        if (!(a < b)) {
            return false;
        }
        // Ranks strictly between a and b.
        const std::size_t lo = static_cast<std::size_t>(a) + 1;
        const std::size_t hi = static_cast<std::size_t>(b);
        if (lo >= hi) {
            return false;
        }
        return maxOver(lo, hi) > b || minOver(lo, hi) < a;
    }

    void insert(int a, int b) {
        if (!(a < b)) {
            return;
        }
        std::size_t i = static_cast<std::size_t>(a) + size_;
        maxStop_[i] = std::max(maxStop_[i], b);
        for (i /= 2; i >= 1; i /= 2) {
            maxStop_[i] = std::max(maxStop_[2 * i], maxStop_[2 * i + 1]);
        }
        i = static_cast<std::size_t>(b) + size_;
        minStart_[i] = std::min(minStart_[i], a);
        for (i /= 2; i >= 1; i /= 2) {
            minStart_[i] = std::min(minStart_[2 * i], minStart_[2 * i + 1]);
        }
    }

private:
    static constexpr int kNone = -1;
    static constexpr int kAll = 2147483647;

    int maxOver(std::size_t lo, std::size_t hi) const {
        int result = kNone;
        for (lo += size_, hi += size_; lo < hi; lo /= 2, hi /= 2) {
            if (lo & 1) {
                result = std::max(result, maxStop_[lo++]);
            }
            if (hi & 1) {
                result = std::max(result, maxStop_[--hi]);
            }
        }
        return result;
    }
    int minOver(std::size_t lo, std::size_t hi) const {
        int result = kAll;
        for (lo += size_, hi += size_; lo < hi; lo /= 2, hi /= 2) {
            if (lo & 1) {
                result = std::min(result, minStart_[lo++]);
            }
            if (hi & 1) {
                result = std::min(result, minStart_[--hi]);
            }
        }
        return result;
    }

    std::size_t size_ = 1;
    std::vector<int> maxStop_;
    std::vector<int> minStart_;
};

// Up to this many helices are placed by comparing each with the earlier ones.
constexpr std::size_t kFewHelices = 48;

// Where one helix went: its index in the list, whether it crosses a helix
// placed before it, its page (-1: none of the pages takes it).
struct Placement {
    std::size_t index;
    bool crossesEarlier;
    int page;
};

// The helices longest first, helices of equal length in their order, none
// placed yet (page -1 when pages are asked for, else page 0). Given the
// input's page ranks (one per helix), the lower rank goes first and the
// length decides within a rank.
std::vector<Placement> longestFirst(const std::vector<HelixEnds>& helices, bool withPages,
                                    const std::vector<int>* ranks) {
    const std::size_t count = helices.size();
    std::vector<std::size_t> order(count);
    for (std::size_t k = 0; k < count; ++k) {
        order[k] = k;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        if (ranks != nullptr && (*ranks)[x] != (*ranks)[y]) {
            return (*ranks)[x] < (*ranks)[y];
        }
        return helices[x].length > helices[y].length;
    });
    std::vector<Placement> placed(count);
    for (std::size_t k = 0; k < count; ++k) {
        placed[k] = Placement{order[k], false, withPages ? -1 : 0};
    }
    return placed;
}

// Few helices (the crossing ones of one row, say): each is compared with
// every helix placed before it, and the pages those it crosses are on are
// closed to it.
void placeByComparison(const std::vector<HelixEnds>& helices, std::vector<Placement>& placed, bool withCrossing,
                       bool withPages) {
    static_assert(kMaxBracketPages < 32, "the pages fit a mask");
    auto interleave = [](const HelixEnds& x, const HelixEnds& y) {
        return x.start < x.stop && y.start < y.stop &&
               ((x.start < y.start && y.start < x.stop && x.stop < y.stop) ||
                (y.start < x.start && x.start < y.stop && y.stop < x.stop));
    };
    for (std::size_t k = 0; k < placed.size(); ++k) {
        const HelixEnds& h = helices[placed[k].index];
        std::uint32_t closed = 0;
        for (std::size_t e = 0; e < k; ++e) {
            if (interleave(h, helices[placed[e].index])) {
                placed[k].crossesEarlier = withCrossing;
                if (placed[e].page >= 0) {
                    closed |= std::uint32_t(1) << placed[e].page;
                }
            }
        }
        if (withPages) {
            int page = 0;
            while (page < kMaxBracketPages && (closed >> page & 1u) != 0) {
                ++page;
            }
            placed[k].page = page < kMaxBracketPages ? page : -1;
        }
    }
}

// The distinct starts and stops of the helices that can cross anything
// (start below stop), in order: a position's rank is its index here.
std::vector<long long> endCoordinates(const std::vector<HelixEnds>& helices) {
    std::vector<long long> coords;
    coords.reserve(2 * helices.size());
    for (const HelixEnds& h : helices) {
        if (h.start < h.stop) {
            coords.push_back(h.start);
            coords.push_back(h.stop);
        }
    }
    std::sort(coords.begin(), coords.end());
    coords.erase(std::unique(coords.begin(), coords.end()), coords.end());
    return coords;
}

// Many helices: each is looked up in a crossing index of all the helices
// placed before it and in one index per page, opened when a helix first
// needs that page.
void placeByIndex(const std::vector<HelixEnds>& helices, std::vector<Placement>& placed, bool withCrossing,
                  bool withPages) {
    const std::vector<long long> coords = endCoordinates(helices);
    auto rank = [&](long long v) {
        return static_cast<int>(std::lower_bound(coords.begin(), coords.end(), v) - coords.begin());
    };
    CrossingIndex all(withCrossing ? coords.size() : 0);
    std::vector<CrossingIndex> pages;  // opened when a helix first needs one
    for (Placement& p : placed) {
        const HelixEnds& h = helices[p.index];
        if (!(h.start < h.stop)) {
            // Crosses nothing: the first page takes it.
            if (withPages) {
                p.page = 0;
            }
            continue;
        }
        const int a = rank(h.start), b = rank(h.stop);
        if (withCrossing) {
            p.crossesEarlier = all.crossesEarlier(a, b);
            all.insert(a, b);
        }
        if (withPages) {
            for (int page = 0; page < kMaxBracketPages; ++page) {
                if (static_cast<std::size_t>(page) == pages.size()) {
                    pages.emplace_back(coords.size());
                }
                CrossingIndex& index = pages[static_cast<std::size_t>(page)];
                if (!index.crossesEarlier(a, b)) {
                    index.insert(a, b);
                    p.page = page;
                    break;
                }
            }
        }
    }
}

// The placement of placeHelices on bare ends; crossesEarlier is computed
// only when asked for, pages only when asked for (else every page is 0).
std::vector<Placement> placeEnds(const std::vector<HelixEnds>& helices, bool withCrossing, bool withPages) {
    std::vector<Placement> placed = longestFirst(helices, withPages, nullptr);
    if (!withCrossing && !withPages) {
        return placed;
    }
    if (helices.size() <= kFewHelices) {
        placeByComparison(helices, placed, withCrossing, withPages);
    } else {
        placeByIndex(helices, placed, withCrossing, withPages);
    }
    return placed;
}

// The placement by the input's pages (ranks, one per helix): the helices of
// one rank are placed together, lower ranks first, longest first within a
// rank. A rank none of whose helices crosses a helix of a lower rank shares
// the pages from the first on (the input split a nested part over bracket
// kinds); any other rank starts on a page of its own after the last one
// used, as the input's page was one of its own. Each helix takes the lowest
// of those pages on which it crosses no helix placed before it, and
// crossesEarlier tells whether that is not the first page. Empty when a
// helix finds no page.
std::vector<Placement> placeByRank(const std::vector<HelixEnds>& helices, const std::vector<int>& ranks) {
    std::vector<Placement> placed = longestFirst(helices, true, &ranks);
    const std::vector<long long> coords = endCoordinates(helices);
    auto rank = [&](long long v) {
        return static_cast<int>(std::lower_bound(coords.begin(), coords.end(), v) - coords.begin());
    };
    CrossingIndex lower(coords.size());  // the helices of the lower ranks
    std::vector<CrossingIndex> pages;    // opened when a helix first needs one
    int lastPage = 0;
    std::size_t k = 0;
    while (k < placed.size()) {
        std::size_t end = k;
        while (end < placed.size() && ranks[placed[end].index] == ranks[placed[k].index]) {
            ++end;
        }
        bool crosses = false;
        for (std::size_t m = k; m < end && !crosses; ++m) {
            const HelixEnds& h = helices[placed[m].index];
            crosses = h.start < h.stop && lower.crossesEarlier(rank(h.start), rank(h.stop));
        }
        const int first = crosses ? lastPage + 1 : 0;
        for (std::size_t m = k; m < end; ++m) {
            const HelixEnds& h = helices[placed[m].index];
            int page = first;
            if (h.start < h.stop) {
                const int a = rank(h.start), b = rank(h.stop);
                while (page < kMaxBracketPages) {
                    if (static_cast<std::size_t>(page) >= pages.size()) {
                        pages.resize(static_cast<std::size_t>(page) + 1, CrossingIndex(coords.size()));
                    }
                    CrossingIndex& index = pages[static_cast<std::size_t>(page)];
                    if (!index.crossesEarlier(a, b)) {
                        index.insert(a, b);
                        break;
                    }
                    ++page;
                }
            }
            if (page >= kMaxBracketPages) {
                return {};
            }
            placed[m].page = page;
            placed[m].crossesEarlier = page > 0;
            lastPage = std::max(lastPage, page);
        }
        for (std::size_t m = k; m < end; ++m) {
            const HelixEnds& h = helices[placed[m].index];
            if (h.start < h.stop) {
                lower.insert(rank(h.start), rank(h.stop));
            }
        }
        k = end;
    }
    return placed;
}

// The placement of the bracket writers: by the input's pages when given and
// they fit, else placeEnds.
std::vector<Placement> placeForWriting(const std::vector<HelixEnds>& helices, bool classic,
                                       const std::vector<int>* ranks) {
    if (ranks != nullptr) {
        std::vector<Placement> placed = placeByRank(helices, *ranks);
        if (placed.size() == helices.size()) {
            return placed;
        }
    }
    return placeEnds(helices, classic, !classic);
}

std::vector<HelixEnds> endsOf(const Vec<Stem>& stems) {
    std::vector<HelixEnds> ends;
    ends.reserve(stems.size());
    for (const Stem& stem : stems) {
        ends.push_back(HelixEnds{stem.getStart(), stem.getStop(), stem.getLength()});
    }
    return ends;
}

const char* const kDotBracketPages[] = {"()", "[]", "{}", "<>", "Aa", "Bb", "Cc", "Dd", "Ee", "Ff",
                                        "Gg", "Hh", "Ii", "Jj", "Kk", "Ll", "Mm", "Nn", "Oo", "Pp",
                                        "Qq", "Rr", "Ss", "Tt", "Uu", "Vv", "Ww", "Xx", "Yy", "Zz"};
static_assert(sizeof(kDotBracketPages) / sizeof(kDotBracketPages[0]) == kMaxBracketPages,
              "the dotbracket notation has the most pages");
// wuss: <> and the letter pages of dotbracket.
constexpr int kFirstLetterPage = 4;

// The classic marks of the next helix: brackets when it crosses nothing
// placed before it, else the next letter. More than 26 letters are refused
// when the helix holds a pair.
std::pair<char, char> classicMarks(bool crossesEarlier, bool holdsPair, int& letters) {
    if (!crossesEarlier) {
        return {'(', ')'};
    }
    if (letters >= 26 && holdsPair) {
        refuseTooManyLetters();
    }
    const char letter = static_cast<char>('A' + letters % 26);
    ++letters;
    return {letter, letter};
}

// The classic notation: brackets for the helices that cross nothing placed
// before them, one letter for each other helix; for Stockholm readers the
// letter closes in lower case, at the 3' end of every pair.
std::string classicBrackets(const Vec<Stem>& stems, std::size_t length, const std::vector<int>* ranks,
                            bool forStockholm) {
    // A helix inside the sequence that runs past its middle pairs that
    // position with itself, which the brackets cannot show (its '(' and ')'
    // fall on one place); one that leaves the sequence is refused below.
    for (const Stem& stem : stems) {
        const long long start = stem.getStart(), stop = stem.getStop(), pairs = stem.getLength();
        const long long span = stop - start + 1;
        if (pairs > 0 && span > 0 && span % 2 == 1 && 2 * pairs > span - 1 && start >= 0 && stop - pairs + 1 >= 0 &&
            start + pairs - 1 < static_cast<long long>(length) && stop < static_cast<long long>(length)) {
            refuseSharedPosition(Notation::classic, start + span / 2, true);
        }
    }
    std::string result(length, '-');
    int letters = 0;
    for (const Placement& p : placeForWriting(endsOf(stems), true, ranks)) {
        const Stem& stem = stems[p.index];
        const std::pair<char, char> marks = classicMarks(p.crossesEarlier, stem.getLength() > 0, letters);
        if (forStockholm && p.crossesEarlier) {
            const char close = static_cast<char>(marks.second - 'A' + 'a');
            forEachStemPair(stem, static_cast<long long>(length), OutOfRange::outOfBounds,
                            [&](long long x, long long y) {
                                result[static_cast<std::size_t>(std::min(x, y))] = marks.first;
                                result[static_cast<std::size_t>(std::max(x, y))] = close;
                            });
        } else {
            markStem(result, stem, marks.first, marks.second);
        }
    }
    return result;
}

// The dotbracket and wuss notations: every pair is checked first (inside the
// string, no position in two pairs), then each helix goes on its page and is
// written with the 5' end of every pair opening.
// Given the input's page ranks (one per stem), they order the helices first.
// For Stockholm readers, which take every bracket kind for the nested part,
// the pages after the first are the letter pairs in dotbracket too.
std::string pagedBrackets(const Vec<Stem>& stems, std::size_t length, Notation notation,
                          const std::vector<int>* ranks, bool forStockholm) {
    const long long size = static_cast<long long>(length);
    std::vector<long long> partner(length, -1);
    Vec<Stem> helices;
    std::vector<int> helixRanks;
    for (std::size_t s = 0; s < stems.size(); ++s) {
        const Stem& stem = stems[s];
        forEachStemPair(stem, size, OutOfRange::outOfBounds, [&](long long x, long long y) {
            if (x == y) {
                refuseSharedPosition(notation, x, true);
            }
            const long long a = std::min(x, y), b = std::max(x, y);
            long long& pa = partner[static_cast<std::size_t>(a)];
            long long& pb = partner[static_cast<std::size_t>(b)];
            if (pa == b) {
                return;  // the same pair once more
            }
            if (pa >= 0 || pb >= 0) {
                refuseSharedPosition(notation, pa >= 0 ? a : b, false);
            }
            pa = b;
            pb = a;
        });
        if (stem.getLength() <= 0) {
            continue;
        }
        helices.push_back(fromFivePrimeEnd(stem));
        if (ranks != nullptr) {
            helixRanks.push_back((*ranks)[s]);
        }
    }
    const bool letterPages = forStockholm && notation == Notation::dotbracket;
    const int pages = letterPages ? bracketPageCount(Notation::wuss) : bracketPageCount(notation);
    std::string result(length, '.');
    for (const Placement& p : placeForWriting(endsOf(helices), false, ranks != nullptr ? &helixRanks : nullptr)) {
        if (p.page < 0 || p.page >= pages) {
            if (letterPages) {
                ERROR("The structure needs more than the 27 bracket kinds the dotbracket notation has in a "
                      "Stockholm file (() and the letter pairs Aa to Zz): it cannot be written in it.");
            }
            refuseTooManyPages(notation);
        }
        const std::pair<char, char> marks = p.page > 0 && letterPages
                                                ? bracketPageCharacters(Notation::wuss, p.page)
                                                : bracketPageCharacters(notation, p.page);
        forEachStemPair(helices[p.index], size, OutOfRange::outOfBounds, [&](long long x, long long y) {
            const std::size_t a = static_cast<std::size_t>(std::min(x, y));
            const std::size_t b = static_cast<std::size_t>(std::max(x, y));
            if (result[a] == '.') {
                result[a] = marks.first;
                result[b] = marks.second;
            }
        });
    }
    return result;
}

// The stems cut where the input's page of their pairs changes, with the rank
// of each piece; false (and nothing cut) when a pair is not among the
// input's pairs. Stems without pairs are left out.
bool splitByPage(const Vec<Stem>& stems, const PairPages& pages, Vec<Stem>& pieces, std::vector<int>& ranks) {
    pieces.clear();
    ranks.clear();
    for (const Stem& stem : stems) {
        const long long start = stem.getStart();
        const long long stop = stem.getStop();
        long long pieceStart = 0;
        int pieceRank = -1;
        for (long long k = 0; k < stem.getLength(); ++k) {
            const int rank = pages.rankOf(start + k, stop - k);
            if (rank < 0) {
                return false;
            }
            if (k > 0 && rank != pieceRank) {
                pieces.push_back(Stem(static_cast<int>(start + pieceStart), static_cast<int>(stop - pieceStart),
                                      static_cast<int>(k - pieceStart)));
                ranks.push_back(pieceRank);
                pieceStart = k;
            }
            pieceRank = rank;
        }
        if (stem.getLength() > 0) {
            pieces.push_back(Stem(static_cast<int>(start + pieceStart), static_cast<int>(stop - pieceStart),
                                  static_cast<int>(stem.getLength() - pieceStart)));
            ranks.push_back(pieceRank);
        }
    }
    return true;
}

}  // namespace

PairPages::PairPages(std::vector<std::pair<int, int>> pairs, const std::vector<int>& ranks, Source source)
    : source_(source) {
    ASSERT(pairs.size() == ranks.size());
    pairs_.reserve(pairs.size());
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const int a = std::min(pairs[k].first, pairs[k].second);
        const int b = std::max(pairs[k].first, pairs[k].second);
        pairs_.push_back(Ranked{a, b, ranks[k]});
    }
    std::sort(pairs_.begin(), pairs_.end(), [](const Ranked& x, const Ranked& y) {
        return x.first != y.first ? x.first < y.first : x.second < y.second;
    });
}

int PairPages::rankOf(long long x, long long y) const {
    const long long a = std::min(x, y), b = std::max(x, y);
    auto found = std::lower_bound(pairs_.begin(), pairs_.end(), a, [](const Ranked& r, long long v) {
        return r.first < v;
    });
    for (; found != pairs_.end() && found->first == a; ++found) {
        if (found->second == b) {
            return found->rank;
        }
    }
    return -1;
}

bool notationFromWord(const std::string& word, Notation& notation) {
    for (Notation n : {Notation::classic, Notation::dotbracket, Notation::wuss}) {
        if (word == notationWord(n)) {
            notation = n;
            return true;
        }
    }
    return false;
}

const char* notationWord(Notation notation) {
    switch (notation) {
        case Notation::dotbracket:
            return "dotbracket";
        case Notation::wuss:
            return "wuss";
        default:
            return "classic";
    }
}

int bracketPageCount(Notation notation) {
    switch (notation) {
        case Notation::dotbracket:
            return kMaxBracketPages;
        case Notation::wuss:
            return kMaxBracketPages - kFirstLetterPage + 1;
        default:
            return 1;
    }
}

std::pair<char, char> bracketPageCharacters(Notation notation, int page) {
    if (page < 0 || page >= bracketPageCount(notation)) {
        vecRangeError();
    }
    if (notation == Notation::wuss) {
        const char* kind = page == 0 ? "<>" : kDotBracketPages[kFirstLetterPage + page - 1];
        return {kind[0], kind[1]};
    }
    if (notation == Notation::classic) {
        return {'(', ')'};
    }
    return {kDotBracketPages[page][0], kDotBracketPages[page][1]};
}

void refuseTooManyPages(Notation notation) {
    if (notation == Notation::wuss) {
        ERROR("The structure needs more than the 27 bracket kinds of the wuss notation (<> and the letter pairs "
              "Aa to Zz): it cannot be written in it.");
    }
    ERROR("The structure needs more than the 30 bracket kinds of the dotbracket notation ((), [], {}, <> and the "
          "letter pairs Aa to Zz): it cannot be written in it.");
}

void refuseSharedPosition(Notation notation, long long position, bool withItself) {
    ERROR("Position " + std::to_string(position + 1) +
          (withItself ? " is paired with itself" : " is in two base pairs") + ": the " + notationWord(notation) +
          " notation cannot show that.");
}

void refuseTooManyLetters() {
    ERROR("The structure needs more than the 26 letters A to Z of the classic notation for its crossing helices: "
          "write it with --notation dotbracket.");
}

namespace {

// The helices of a placement, each with its crossing flag and page.
std::vector<PlacedHelix> helicesOf(const Vec<Stem>& stems, const std::vector<Placement>& placements) {
    std::vector<PlacedHelix> placed;
    placed.reserve(placements.size());
    for (const Placement& p : placements) {
        PlacedHelix h;
        h.stem = stems[p.index];
        h.crossesEarlier = p.crossesEarlier;
        h.page = p.page;
        placed.push_back(std::move(h));
    }
    return placed;
}

}  // namespace

std::vector<PlacedHelix> placeHelices(const Vec<Stem>& stems) {
    return helicesOf(stems, placeEnds(endsOf(stems), true, true));
}

std::vector<PlacedHelix> placeHelices(const Vec<Stem>& stems, const PairPages* pages) {
    Vec<Stem> pieces;
    std::vector<int> ranks;
    if (pages != nullptr && !pages->empty() && splitByPage(stems, *pages, pieces, ranks)) {
        const std::vector<Placement> ranked = placeByRank(endsOf(pieces), ranks);
        if (ranked.size() == pieces.size()) {
            return helicesOf(pieces, ranked);
        }
    }
    return placeHelices(stems);
}

Stem fromFivePrimeEnd(const Stem& stem) {
    Stem helix = stem;
    if (stem.getStart() > stem.getStop()) {
        helix.setStart(stem.getStop() - stem.getLength() + 1);
        helix.setStop(stem.getStart() + stem.getLength() - 1);
    }
    return helix;
}

void disjointPairBrackets(std::string& out, const std::pair<int, int>* pairs, const unsigned char* mayCross,
                          std::size_t count, std::size_t length, Notation notation) {
    if (length == 0) {
        // As the bracket writer refuses an empty structure.
        assertionFailed(RIBOMORPH_SOURCE_NAME, __LINE__, "stemsToBracketFasta");
    }
    const bool classic = notation == Notation::classic;
    out.assign(length, classic ? '-' : '.');
    const std::pair<char, char> first = bracketPageCharacters(notation, 0);
    // The helices are the runs (i, j), (i + 1, j - 1), ... of the list. One
    // whose outermost pair crosses nothing goes on the first page at once.
    std::vector<HelixEnds> crossing;
    std::vector<std::size_t> crossingRun;
    std::size_t k = 0;
    while (k < count) {
        std::size_t end = k + 1;
        while (end < count && pairs[end].first == pairs[end - 1].first + 1 &&
               pairs[end].second == pairs[end - 1].second - 1) {
            ++end;
        }
        if (mayCross[k] != 0) {
            crossing.push_back(HelixEnds{pairs[k].first, pairs[k].second, static_cast<long long>(end - k)});
            crossingRun.push_back(k);
        } else {
            for (std::size_t m = k; m < end; ++m) {
                out[static_cast<std::size_t>(pairs[m].first)] = first.first;
                out[static_cast<std::size_t>(pairs[m].second)] = first.second;
            }
        }
        k = end;
    }
    if (crossing.empty()) {
        return;
    }
    const int pages = bracketPageCount(notation);
    int letters = 0;
    for (const Placement& p : placeEnds(crossing, classic, !classic)) {
        std::pair<char, char> marks;
        if (classic) {
            marks = classicMarks(p.crossesEarlier, true, letters);
        } else {
            if (p.page < 0 || p.page >= pages) {
                refuseTooManyPages(notation);
            }
            marks = bracketPageCharacters(notation, p.page);
        }
        const std::size_t start = crossingRun[p.index];
        for (long long m = 0; m < crossing[p.index].length; ++m) {
            const std::pair<int, int>& pair = pairs[start + static_cast<std::size_t>(m)];
            out[static_cast<std::size_t>(pair.first)] = marks.first;
            out[static_cast<std::size_t>(pair.second)] = marks.second;
        }
    }
}

std::string outermostPairBrackets(const Vec<Stem>& stems, unsigned int length) {
    if (length == 0) {
        // As the bracket writer refuses an empty structure.
        assertionFailed(RIBOMORPH_SOURCE_NAME, __LINE__, "stemsToBracketFasta");
    }
    // The outermost pairs alone, all of one length: placed in list order.
    std::vector<HelixEnds> ends;
    for (const Stem& stem : stems) {
        if (stem.getLength() >= 2) {
            ends.push_back(HelixEnds{stem.getStart(), stem.getStop(), 1});
        }
    }
    std::string marks(length, '-');
    int letters = 0;
    for (const Placement& p : placeEnds(ends, true, false)) {
        const Stem pair(static_cast<int>(ends[p.index].start), static_cast<int>(ends[p.index].stop), 1);
        const std::pair<char, char> chars = classicMarks(p.crossesEarlier, true, letters);
        markStem(marks, pair, chars.first, chars.second);
    }
    marks.erase(std::remove(marks.begin(), marks.end(), '-'), marks.end());
    return marks;
}

std::string stemsToBracketFasta(const Vec<Stem>& stemsOrig, const std::string& sequence, Notation notation) {
    ASSERT(!sequence.empty());
    if (notation == Notation::classic) {
        return classicBrackets(stemsOrig, sequence.size(), nullptr, false);
    }
    return pagedBrackets(stemsOrig, sequence.size(), notation, nullptr, false);
}

std::string stemsToBracketFasta(const Vec<Stem>& stems, unsigned int len, const BracketStyle& style) {
    ASSERT(len > 0);
    Vec<Stem> pieces;
    std::vector<int> ranks;
    const bool paged =
        style.pages != nullptr && !style.pages->empty() && splitByPage(stems, *style.pages, pieces, ranks);
    const Vec<Stem>& helices = paged ? pieces : stems;
    const std::vector<int>* order = paged ? &ranks : nullptr;
    if (style.notation == Notation::classic) {
        return classicBrackets(helices, len, order, style.forStockholm);
    }
    return pagedBrackets(helices, len, style.notation, order, style.forStockholm);
}

std::string stemsToBracketFasta(const Vec<Stem>& stems, unsigned int len, Notation notation) {
    ASSERT(len > 0);
    return stemsToBracketFasta(stems, std::string(len, '-'), notation);
}
