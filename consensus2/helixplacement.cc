// Bracket notation written: the notations and their refusals, the placement
// of helices on pages (a crossing test in logarithmic time) and the bracket
// strings of stems and of pair lists.
#include "helixplacement.h"

#include <algorithm>
#include <cstdint>

#include "../tools2/debug.h"
#include "stemhelp.h"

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
// placed yet (page -1 when pages are asked for, else page 0).
std::vector<Placement> longestFirst(const std::vector<HelixEnds>& helices, bool withPages) {
    const std::size_t count = helices.size();
    std::vector<std::size_t> order(count);
    for (std::size_t k = 0; k < count; ++k) {
        order[k] = k;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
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
    std::vector<Placement> placed = longestFirst(helices, withPages);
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
// before them, one letter for each other helix.
std::string classicBrackets(const Vec<Stem>& stems, std::size_t length) {
    std::string result(length, '-');
    int letters = 0;
    for (const Placement& p : placeEnds(endsOf(stems), true, false)) {
        const Stem& stem = stems[p.index];
        const std::pair<char, char> marks = classicMarks(p.crossesEarlier, stem.getLength() > 0, letters);
        markStem(result, stem, marks.first, marks.second);
    }
    return result;
}

// The dotbracket and wuss notations: every pair is checked first (inside the
// string, no position in two pairs), then each helix goes on its page and is
// written with the 5' end of every pair opening.
std::string pagedBrackets(const Vec<Stem>& stems, std::size_t length, Notation notation) {
    const long long size = static_cast<long long>(length);
    std::vector<long long> partner(length, -1);
    Vec<Stem> helices;
    for (const Stem& stem : stems) {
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
    }
    const int pages = bracketPageCount(notation);
    std::string result(length, '.');
    for (const Placement& p : placeEnds(endsOf(helices), false, true)) {
        if (p.page < 0 || p.page >= pages) {
            refuseTooManyPages(notation);
        }
        const std::pair<char, char> marks = bracketPageCharacters(notation, p.page);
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

}  // namespace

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

std::vector<PlacedHelix> placeHelices(const Vec<Stem>& stems) {
    std::vector<PlacedHelix> placed;
    placed.reserve(stems.size());
    for (const Placement& p : placeEnds(endsOf(stems), true, true)) {
        PlacedHelix h;
        h.stem = stems[p.index];
        h.crossesEarlier = p.crossesEarlier;
        h.page = p.page;
        placed.push_back(std::move(h));
    }
    return placed;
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
        return classicBrackets(stemsOrig, sequence.size());
    }
    return pagedBrackets(stemsOrig, sequence.size(), notation);
}

std::string stemsToBracketFasta(const Vec<Stem>& stems, unsigned int len, Notation notation) {
    ASSERT(len > 0);
    return stemsToBracketFasta(stems, std::string(len, '-'), notation);
}
