// The reference computation of the pair operations through dense contact
// matrices and one-column-at-a-time steps.
#include "reference/dense.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <iostream>
#include <sstream>
#include <vector>

#include "consensus2/SimpleSequenceAlignment.h"
#include "consensus2/formats/foldingoutput.h"
#include "numerics/vectornumerics.h"
#include "tools2/StringTools.h"
#include "tools2/debug.h"

namespace dense {

namespace {

// Delimiter classes, always processed in this order.
const char* const kAllowedPairs[] = {"()", "[]", "{}", "<>", "aA", "bB", "cC", "dD", "eE", "fF", "gG",
                                     "hH", "iI", "jJ", "kK", "lL", "mM", "nN", "oO", "pP", "qQ", "rR",
                                     "sS", "tT", "uU", "vV", "wW", "xX", "yY", "zZ"};

// A position computed from a stem, as an index for the range-tested access:
// a negative position becomes an index no container holds.
std::size_t at(long long position) {
    return position < 0 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(position);
}

// The matrix restricted to the listed rows and, within them, columns.
Vec<Vec<double>> subMatrix(const Vec<Vec<double>>& matrix, const Vec<unsigned int>& positions) {
    // Rows are picked first, then the same positions out of each picked row, so the result is
    // square with one row and column per listed position. With positions 0 and 2, the old cell
    // [0][2] ends up at [0][1].
    Vec<Vec<double>> result = getSubset(matrix, positions);
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = getSubset(result[i], positions);
    }
    return result;
}

// Positions computed from columns stay signed up to this point, so a step to the left of column 0
// arrives here as -1 and goes to vecRangeError rather than turning into a huge index.
char letter(const std::string& s, long long i) {
    if (i < 0 || static_cast<std::size_t>(i) >= s.size()) {
        vecRangeError();
    }
    return s[static_cast<std::size_t>(i)];
}

// Pair k of a stem joins getStart() + k and getStop() - k, so a stem with start 0, stop 8 and
// length 3 turns nine dashes into (((---))). The opening mark goes to the start side whichever
// side is further left, and a later stem overwrites the marks of an earlier one. Callers that want
// one letter at both ends pass it twice.
void markStem(std::string& s, const Stem& stem, char open, char close) {
    const long long n = static_cast<long long>(s.size());
    for (long long k = 0; k < stem.getLength(); ++k) {
        const long long x = stem.getStart() + k;
        const long long y = stem.getStop() - k;
        if (x < 0 || y < 0 || x >= n || y >= n) {
            ERROR("Stem index out of bounds!");
        }
        s[static_cast<std::size_t>(x)] = open;
        s[static_cast<std::size_t>(y)] = close;
    }
}

}  // namespace

// Both cells of every pair are set, and the functions below rely on this symmetry when they scan
// only one triangle. A stem with start 2, stop 10 and length 3 sets (2,10), (3,9) and (4,8) with
// their mirrors. A pair named by two stems is set twice to the same 1.0, so duplicates vanish
// here.
Vec<Vec<double>> generateMatrixFromStems(const Vec<Stem>& stems, unsigned int nSize) {
    Vec<Vec<double>> m = makeSquareMatrix(nSize);
    for (const Stem& stem : stems) {
        for (long long k = 0; k < stem.getLength(); ++k) {
            const long long x = stem.getStart() + k;
            const long long y = stem.getStop() - k;
            m[at(x)][at(y)] = 1.0;
            m[at(y)][at(x)] = 1.0;
        }
    }
    return m;
}

// ======================================================== bracket notation

Vec<Vec<double>> secToMatrix(const std::string& sec, double val, char d1, char d2, ribomorph::Messages& messages) {
    // A letter class written with its upper-case letter alone, an even
    // number of times: the first half pairs with the second half, innermost
    // with innermost.
    const bool letters = std::isalpha(static_cast<unsigned char>(d1)) != 0;
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(d1)));
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(d1)));
    // A single lower-case letter of the class is enough to rule this form out, because upper and
    // lower case then act as the two delimiters and go through the stack below.
    if (letters && sec.find(lower) == std::string::npos) {
        std::vector<std::size_t> uppers;
        for (std::size_t i = 0; i < sec.size(); ++i) {
            if (sec[i] == upper) {
                uppers.push_back(i);
            }
        }
        // For "AA..AA" the upper-case positions are 0, 1, 4 and 5 and half is 2, so m = 0 pairs 1
        // with 4 and m = 1 pairs 0 with 5. An odd count cannot be split in halves: it falls
        // through to the stack, where the letters remain unmatched and lead to the warning.
        if (!uppers.empty() && uppers.size() % 2 == 0) {
            Vec<Vec<double>> result = makeSquareMatrix(sec.size());
            const std::size_t half = uppers.size() / 2;
            for (std::size_t m = 0; m < half; ++m) {
                result[uppers[half - 1 - m]][uppers[half + m]] = val;
                result[uppers[half + m]][uppers[half - 1 - m]] = val;
            }
            return result;
        }
    }
    // Whichever delimiter comes first in the text is taken as the opening one. This lets the class
    // "aA" be read from "A..a" as well as from "a..A", without the caller knowing which case
    // opens.
    for (char c : sec) {
        if (c == d1) {
            break;
        }
        if (c == d2) {
            std::swap(d1, d2);
            break;
        }
    }
    Vec<Vec<double>> result = makeSquareMatrix(sec.size());
    std::vector<std::size_t> stack;
    for (std::size_t i = 0; i < sec.size(); ++i) {
        const char c = sec[i];
        if (c == d1) {
            stack.push_back(i);
        } else if (c == d2) {
            // A closing mark with nothing open is an error, whereas opening marks left over at the
            // end only bring a warning, and the pairs closed until then stay in the result.
            if (stack.empty()) {
                ERROR("Illegal secondary structure!");
            }
            result[stack.back()][i] = val;
            result[i][stack.back()] = val;
            stack.pop_back();
        } else if (c != '.' && c != '-') {
            std::cout << ":" << c << ":" << std::endl;
            ERROR("Illegal character in secondary structure found.");
        }
    }
    if (!stack.empty()) {
        // The stack's front is the earliest opening mark that was never closed, and it is reported
        // counting from 1. The position is added only for text longer than QUOTED_WORD_LENGTH.
        std::string text = std::string("Warning: not matching set of delimiters in secondary structure: ") + d1 + " " +
                           d2 + " " + quotedInput(sec);
        if (sec.size() > QUOTED_WORD_LENGTH) {
            text += " (first unmatched at position " + std::to_string(stack.front() + 1) + ")";
        }
        messages.warning(text);
    }
    return result;
}

Vec<Vec<double>> secToMatrix(const std::string& sec, double val, unsigned int& pkCounter,
                             ribomorph::Messages& messages, PairPages* pages) {
    // This counts the delimiter classes that occur, not the crossings: "([)]" gives 2, and so does
    // "()[]".
    pkCounter = 0;
    Vec<Vec<double>> result = makeSquareMatrix(sec.size());
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> ranks;
    int rank = -1;
    for (const char* pair : kAllowedPairs) {
        // The rank moves on for absent classes too, so it is the fixed place in kAllowedPairs:
        // "()" is 0, "[]" is 1 and "aA" is 4, whatever else the text holds.
        ++rank;
        bool found = false;
        // Each class is read from its own masked copy because the single-class reader accepts no
        // characters but its two delimiters, '.' and '-'. Reading the classes apart is also what
        // allows them to cross each other.
        const std::string masked = applyMask(sec, pair, '-', found);
        if (!found) {
            continue;
        }
        ++pkCounter;
        const Vec<Vec<double>> classMatrix = secToMatrix(masked, val, pair[0], pair[1], messages);
        for (std::size_t i = 0; i < classMatrix.size(); ++i) {
            for (std::size_t j = 0; j < classMatrix[i].size(); ++j) {
                // The test needs a positive val, since with 0 every empty cell would pass as a
                // pair. Classes cannot overwrite one another, as a position holds one character
                // and so belongs to one class at most. The i < j test records each symmetric pair
                // once and keeps pairs and ranks parallel.
                if (classMatrix[i][j] >= val) {
                    result[i][j] = val;
                    if (i < j) {
                        pairs.emplace_back(static_cast<int>(i), static_cast<int>(j));
                        ranks.push_back(rank);
                    }
                }
            }
        }
    }
    if (pages != nullptr) {
        *pages = PairPages(pairs, ranks, PairPages::Source::brackets);
    }
    return result;
}

Vec<Stem> stemsFromBracketFasta(std::istream& is, unsigned int& pkCounter, unsigned int& length,
                                ribomorph::Messages& messages, PairPages* pages, Strands* strands) {
    std::string sec = readFasta(is);
    ASSERT(!sec.empty());
    // Strand marks are handled before the matrix is built, so the stem positions and the returned
    // length both refer to the text as takeStrandMarks leaves it.
    std::vector<unsigned int> starts = takeStrandMarks(sec, "The structure");
    if (strands != nullptr) {
        *strands = Strands();
        strands->starts = std::move(starts);
    }
    Vec<Vec<double>> matrix = secToMatrix(sec, 1.0, pkCounter, messages, pages);
    length = static_cast<unsigned int>(matrix.size());
    return generateStemsFromMatrix(matrix, 0, 0.9, "");
}

// Only the outermost pair of each stem is compared, with strict inequalities. (0,10) and (5,15)
// cross because 0 < 5 < 10 < 15, while (0,10) and (2,8) are nested and do not. Stems that share an
// end do not conflict either. A stem whose start lies beyond its stop can satisfy neither chain,
// so it has to be turned round before it is tested.
bool isStemConflicting(const Stem& stem1, const Stem& stem2) {
    const int a1 = stem1.getStart(), b1 = stem1.getStop();
    const int a2 = stem2.getStart(), b2 = stem2.getStop();
    return (a1 < a2 && a2 < b1 && b1 < b2) || (a2 < a1 && a1 < b2 && b2 < b1);
}

// The answer depends on the order of the stems, since only those before n count. The caller sorts
// longest first, so of two crossing stems the shorter one is the knot. Earlier stems that are
// knots themselves count as well.
bool isPseudoKnotStem(const Vec<Stem>& stem, unsigned int n) {
    for (unsigned int i = 0; i < n; ++i) {
        if (isStemConflicting(stem[i], stem[n])) {
            return true;
        }
    }
    return false;
}

namespace {

// The placement by the input's page ranks (one per helix), every helix
// compared with every other: by rank, longest first within a rank; a rank
// that crosses no helix of a lower rank starts on the first page, any other
// on a page after the last one used; each helix on the first of those pages
// where it crosses no helix. The indices and pages in placement order; empty
// when a helix finds none of the 30 pages.
std::vector<std::pair<std::size_t, int>> rankedPages(const Vec<Stem>& helices, const std::vector<int>& ranks) {
    // Indices are sorted instead of the helices, because ranks is looked up by the original index
    // and the caller needs that index back. The stable sort keeps the input order among helices of
    // equal rank and length.
    std::vector<std::size_t> order(helices.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        if (ranks[x] != ranks[y]) {
            return ranks[x] < ranks[y];
        }
        return helices[x].getLength() > helices[y].getLength();
    });
    std::vector<std::pair<std::size_t, int>> placed;
    std::vector<Vec<Stem>> pages(30);
    int lastPage = 0;
    for (std::size_t k = 0; k < order.size();) {
        std::size_t end = k;
        while (end < order.size() && ranks[order[end]] == ranks[order[k]]) {
            ++end;
        }
        // The whole rank is tested before any of its helices is placed. Helices of the same rank
        // that cross each other do not count here, because placed receives the group only after
        // the loop below.
        bool crosses = false;
        for (std::size_t m = k; m < end; ++m) {
            for (const auto& earlier : placed) {
                crosses = crosses || isStemConflicting(helices[earlier.first], helices[order[m]]);
            }
        }
        std::vector<std::pair<std::size_t, int>> group;
        // The first page is fixed for the whole rank, even though lastPage grows while its helices
        // are placed. If rank 0 uses page 0 and a crossing rank 1 needs pages 1 and 2, a third
        // rank that crosses either of them starts on page 3.
        const int first = crosses ? lastPage + 1 : 0;
        for (std::size_t m = k; m < end; ++m) {
            int page = first;
            while (page < 30) {
                bool taken = false;
                for (const Stem& other : pages[static_cast<std::size_t>(page)]) {
                    taken = taken || isStemConflicting(other, helices[order[m]]);
                }
                if (!taken) {
                    break;
                }
                ++page;
            }
            // The empty list is the sign for the callers to fall back on placement by length: they
            // compare its size with the number of helices. With no helices the sizes agree at 0,
            // which counts as placed.
            if (page >= 30) {
                return {};
            }
            pages[static_cast<std::size_t>(page)].push_back(helices[order[m]]);
            lastPage = std::max(lastPage, page);
            group.emplace_back(order[m], page);
        }
        placed.insert(placed.end(), group.begin(), group.end());
        k = end;
    }
    return placed;
}

// A letter helix closed in lower case, at the 3' end of every pair.
void markLetterPairs(std::string& s, const Stem& stem, char letter) {
    for (long long k = 0; k < stem.getLength(); ++k) {
        const long long x = stem.getStart() + k, y = stem.getStop() - k;
        if (x < 0 || y < 0 || x >= static_cast<long long>(s.size()) || y >= static_cast<long long>(s.size())) {
            ERROR("Stem index out of bounds!");
        }
        // Taking the smaller and the larger position puts the upper-case letter on the left even
        // for a stem whose start lies beyond its stop. The offset turns 'C' into 'c'.
        s[static_cast<std::size_t>(std::min(x, y))] = letter;
        s[static_cast<std::size_t>(std::max(x, y))] = static_cast<char>(letter - 'A' + 'a');
    }
}

// The classic notation, each helix tested against every helix before it.
std::string classicBrackets(const Vec<Stem>& stemsOrig, std::size_t length, const std::vector<int>* ranks,
                            bool forStockholm) {
    if (ranks != nullptr) {
        const std::vector<std::pair<std::size_t, int>> placed = rankedPages(stemsOrig, *ranks);
        if (placed.size() == stemsOrig.size()) {
            std::string result(length, '-');
            int letters = 0;
            for (const auto& p : placed) {
                const Stem& stem = stemsOrig[p.first];
                // All helices of page 0 share the parentheses, as none of them cross. Every other
                // helix takes a letter of its own, even when it shares a page with another one, so
                // letters counts helices and not pages.
                if (p.second == 0) {
                    markStem(result, stem, '(', ')');
                    continue;
                }
                // The 27th lettered helix is refused because reusing 'A' would merge two helices
                // into one class. A stem of length 0 writes nothing, so it may pass and wrap
                // round.
                if (letters >= 26 && stem.getLength() > 0) {
                    refuseTooManyLetters();
                }
                const char letter = static_cast<char>('A' + letters % 26);
                ++letters;
                if (forStockholm) {
                    markLetterPairs(result, stem, letter);
                } else {
                    // With the same capital at both ends, a helix of two pairs comes out like
                    // "AA..AA", the form that secToMatrix reads by pairing the first half with the
                    // second half.
                    markStem(result, stem, letter, letter);
                }
            }
            return result;
        }
    }
    // This is reached without ranks or when rankedPages found no room. A sorted copy puts the
    // longest stems first, so that isPseudoKnotStem leaves them their parentheses: of two crossing
    // stems with lengths 5 and 3, the one of length 3 becomes 'A'.
    Vec<Stem> stems = stemsOrig;
    std::stable_sort(stems.begin(), stems.end(),
                     [](const Stem& a, const Stem& b) { return a.getLength() > b.getLength(); });
    std::string result(length, '-');
    int letters = 0;
    for (unsigned int i = 0; i < stems.size(); ++i) {
        if (isPseudoKnotStem(stems, i)) {
            if (letters >= 26 && stems[i].getLength() > 0) {
                refuseTooManyLetters();
            }
            const char pseudoChar = static_cast<char>('A' + letters % 26);
            if (forStockholm) {
                markLetterPairs(result, stems[i], pseudoChar);
            } else {
                markStem(result, stems[i], pseudoChar, pseudoChar);
            }
            ++letters;
        } else {
            markStem(result, stems[i], '(', ')');
        }
    }
    return result;
}

// The paged notations: every pair compared with every pair before it, every
// helix with every helix of a page.
std::string pagedBrackets(const Vec<Stem>& stemsOrig, std::size_t length, Notation notation,
                          const std::vector<int>* ranks, bool forStockholm) {
    const long long n = static_cast<long long>(length);
    std::vector<std::pair<long long, long long>> pairs;
    Vec<Stem> helices;
    std::vector<int> helixRanks;
    for (std::size_t s = 0; s < stemsOrig.size(); ++s) {
        const Stem& stem = stemsOrig[s];
        for (long long k = 0; k < stem.getLength(); ++k) {
            const long long x = stem.getStart() + k;
            const long long y = stem.getStop() - k;
            if (x < 0 || y < 0 || x >= n || y >= n) {
                ERROR("Stem index out of bounds!");
            }
            // A stem whose two sides meet at one position would pair that position with itself,
            // which is refused with the flag set to true. The refusals further down, for a
            // position used by two pairs, pass false.
            if (x == y) {
                refuseSharedPosition(notation, x, true);
            }
            const long long a = std::min(x, y), b = std::max(x, y);
            // The same pair named twice is accepted and skipped. It has to be recognised before
            // the shared-position tests, which would otherwise refuse it for using its own two
            // positions again.
            bool same = false;
            for (const auto& p : pairs) {
                if (p.first == a && p.second == b) {
                    same = true;
                    break;
                }
            }
            if (same) {
                continue;
            }
            // The lower position is checked against all earlier pairs before the upper one is
            // looked at. When both are taken, the refusal therefore names the lower one,
            // regardless of which earlier pair uses which.
            for (const auto& p : pairs) {
                if (p.first == a || p.second == a) {
                    refuseSharedPosition(notation, a, false);
                }
            }
            for (const auto& p : pairs) {
                if (p.first == b || p.second == b) {
                    refuseSharedPosition(notation, b, false);
                }
            }
            pairs.emplace_back(a, b);
        }
        if (stem.getLength() > 0) {
            Stem helix = stem;
            // isStemConflicting sees crossings only when the start is below the stop, so a
            // reversed stem is rewritten to name the same pairs from outside in. Start 10, stop 4
            // and length 3 means (10,4), (11,3), (12,2); it becomes start 2, stop 12 with the
            // pairs (2,12), (3,11), (4,10).
            if (stem.getStart() > stem.getStop()) {
                helix.setStart(stem.getStop() - stem.getLength() + 1);
                helix.setStop(stem.getStart() + stem.getLength() - 1);
            }
            helices.push_back(helix);
            // Stems of length 0 are dropped from helices, so the ranks are copied along with the
            // kept ones. Passing the caller's list on unchanged would shift every rank after a
            // dropped stem.
            if (ranks != nullptr) {
                helixRanks.push_back((*ranks)[s]);
            }
        }
    }
    // Stockholm readers take the letter pairs for the pages after the first.
    const bool letterPages = forStockholm && notation == Notation::dotbracket;
    const int pageCount = bracketPageCount(letterPages ? Notation::wuss : notation);
    std::vector<std::pair<Stem, int>> written;  // helix and page, in placement order
    std::vector<std::pair<std::size_t, int>> ranked;
    if (ranks != nullptr) {
        ranked = rankedPages(helices, helixRanks);
    }
    if (ranks != nullptr && ranked.size() == helices.size()) {
        for (const auto& p : ranked) {
            // rankedPages may use up to 30 pages, more than the notation may have. A page beyond
            // the count becomes -1 and leads to a refusal below; there is no second attempt with
            // placement by length in that case.
            written.emplace_back(helices[p.first], p.second < pageCount ? p.second : -1);
        }
    } else {
        std::stable_sort(helices.begin(), helices.end(),
                         [](const Stem& a, const Stem& b) { return a.getLength() > b.getLength(); });
        std::vector<Vec<Stem>> pages(static_cast<std::size_t>(pageCount));
        for (const Stem& helix : helices) {
            int page = -1;
            // The loop ends at the first page that has no crossing helix. A helix that fits on
            // none keeps -1 and is still listed, so that the writing loop can refuse it.
            for (std::size_t p = 0; p < pages.size() && page < 0; ++p) {
                bool crosses = false;
                for (const Stem& other : pages[p]) {
                    crosses = crosses || isStemConflicting(other, helix);
                }
                if (!crosses) {
                    page = static_cast<int>(p);
                    pages[p].push_back(helix);
                }
            }
            written.emplace_back(helix, page);
        }
    }
    std::string result(length, '.');
    for (const auto& [helix, page] : written) {
        if (page < 0) {
            if (letterPages) {
                ERROR("The structure needs more than the 27 bracket kinds the dotbracket notation has in a "
                      "Stockholm file (() and the letter pairs Aa to Zz): it cannot be written in it.");
            }
            refuseTooManyPages(notation);
        }
        // The first page keeps the brackets of the requested notation. With letterPages only the
        // later pages take their characters from wuss, which is also where the page count came
        // from.
        const std::pair<char, char> marks = page > 0 && letterPages ? bracketPageCharacters(Notation::wuss, page)
                                                                    : bracketPageCharacters(notation, page);
        for (long long k = 0; k < helix.getLength(); ++k) {
            const long long x = helix.getStart() + k;
            const long long y = helix.getStop() - k;
            const std::size_t a = static_cast<std::size_t>(std::min(x, y));
            const std::size_t b = static_cast<std::size_t>(std::max(x, y));
            // A pair can be part of two helices, and the one placed first keeps its marks. Looking
            // at the lower position alone is enough, because the checks above let two helices
            // share a position only when the whole pair is the same.
            if (result[a] == '.') {
                result[a] = marks.first;
                result[b] = marks.second;
            }
        }
    }
    return result;
}

}  // namespace

std::string stemsToBracketFasta(const Vec<Stem>& stemsOrig, const std::string& sequence, Notation notation) {
    ASSERT(!sequence.empty());
    if (notation == Notation::classic) {
        return classicBrackets(stemsOrig, sequence.size(), nullptr, false);
    }
    return pagedBrackets(stemsOrig, sequence.size(), notation, nullptr, false);
}

// The pages remembered from the input are followed only if they know every pair of every stem. One
// unknown pair, for which rankOf is negative, turns paged off, and the unsplit stems are then
// placed by length.
std::string stemsToBracketFasta(const Vec<Stem>& stems, unsigned int len, const BracketStyle& style) {
    ASSERT(len > 0);
    // Each pair on its own, then runs of neighbouring pairs of one page.
    Vec<Stem> pieces;
    std::vector<int> ranks;
    bool paged = style.pages != nullptr && !style.pages->empty();
    for (const Stem& stem : stems) {
        for (int k = 0; k < stem.getLength() && paged; ++k) {
            const int rank = style.pages->rankOf(stem.getStart() + k, stem.getStop() - k);
            paged = rank >= 0;
            // A stem is cut wherever the page changes: ranks 0, 0, 1, 1, 1 along one stem give a
            // piece of length 2 and a piece of length 3 that begins two positions further in. The
            // test for k > 0 keeps the first pair of a stem from being joined to the last piece of
            // the stem before it.
            if (k > 0 && rank == ranks.back()) {
                pieces.back().setLength(pieces.back().getLength() + 1);
            } else {
                pieces.push_back(Stem(stem.getStart() + k, stem.getStop() - k, 1));
                ranks.push_back(rank);
            }
        }
    }
    const Vec<Stem>& helices = paged ? pieces : stems;
    const std::vector<int>* order = paged ? &ranks : nullptr;
    if (style.notation == Notation::classic) {
        return classicBrackets(helices, len, order, style.forStockholm);
    }
    return pagedBrackets(helices, len, style.notation, order, style.forStockholm);
}

std::string stemsToBracketFasta(const Vec<Stem>& stems, unsigned int len, Notation notation) {
    ASSERT(len > 0);
    // The dashes stand in for a sequence, of which only the length is used.
    return dense::stemsToBracketFasta(stems, std::string(len, '-'), notation);
}

namespace StemTools {

Vec<Stem> readRNAfold(std::istream& is, std::string& sequence, ribomorph::Messages& messages, PairPages* pages,
                      Strands* strands, std::size_t* structureLength) {
    std::string structure;
    if (!readFoldingRecord(is, sequence, structure)) {
        ERROR("readRNAfoldUnexcected empty first line encountered.");
    }
    // The sequence and the structure are handed over together, before any pair is read, so that
    // both lose their strand marks before positions are counted. The structure length reported
    // below is likewise taken after this step.
    std::vector<unsigned int> starts = takeRecordStrandMarks(sequence, structure);
    if (strands != nullptr) {
        *strands = Strands();
        strands->starts = std::move(starts);
    }
    if (structureLength != nullptr) {
        *structureLength = structure.size();
    }
    // secToMatrix needs somewhere to put its class count; the value is not passed on.
    unsigned int counter = 0;
    Vec<Vec<double>> matrix = secToMatrix(structure, 1.0, counter, messages, pages);
    return generateStemsFromMatrix(matrix, 1, 0.5, sequence);
}

}  // namespace StemTools

// ========================================================= base-pair lists

Vec<Vec<double>> readBPL(std::istream& is, std::string& sequence) {
    // The first line is read and dropped. The lines up to one starting with '$' are joined into
    // the sequence, and what follows is the pair list. Without a '$' line everything is taken as
    // sequence and no pairs result.
    getLine(is);
    sequence.clear();
    while (is.good()) {
        const std::string line = getLine(is);
        if (line.empty()) {
            continue;
        }
        if (line[0] == '$') {
            break;
        }
        sequence += line;
    }
    // The matrix can be made only now, since its size is the length of the complete sequence.
    Vec<Vec<double>> m = makeSquareMatrix(sequence.size());
    while (is.good()) {
        const std::string line = getLine(is);
        if (line.empty()) {
            continue;
        }
        const std::vector<std::string> words = getTokens(line);
        // Lines with any other number of words are passed over in silence. The two numbers index
        // the matrix unchanged, so they count from 0: "0 5" pairs the first residue with the
        // sixth.
        if (words.size() == 2) {
            const unsigned int i = stoui(words[0]);
            const unsigned int j = stoui(words[1]);
            m[i][j] = 1.0;
            m[j][i] = 1.0;
        }
    }
    return m;
}

Vec<Stem> readBPLStems(std::istream& is, std::string& sequence, unsigned int minStemLength) {
    const Vec<Vec<double>> matrix = readBPL(is, sequence);
    return generateStemsFromMatrix(matrix, minStemLength, 0.5, sequence);
}

// ============================================================= subset step

Vec<Stem> selectStemSubset(const Vec<Stem>& stems, std::string& sequence, unsigned int length,
                           const Vec<unsigned int>& subset, double thresh, unsigned int minStemLength,
                           ribomorph::Messages& messages) {
    // The matrix is an output that selectMatrixSubset requires and this wrapper drops; callers get
    // the stems and the changed sequence.
    Vec<Vec<double>> matrix;
    return selectMatrixSubset(stems, sequence, length, subset, thresh, minStemLength, matrix, messages);
}

// ===================================================== alignment operations

void collapseAlignment(SequenceAlignment& alignment, unsigned int row, Vec<Stem>& stems) {
    if (row >= alignment.size()) {
        return;
    }
    // Columns are taken from right to left because removing one shifts only those to its right.
    // For a row "A--C" column 2 goes first and column 1 is still where it was; in the other
    // direction the second gap would slip past the counter. The counter is signed so that it can
    // fall below 0 and end the loop.
    for (long long c = static_cast<long long>(alignment.getLength()) - 1; c >= 0; --c) {
        if (isGap(letter(alignment.getSequence(row), c))) {
            ::collapseAlignment(alignment, row, static_cast<unsigned int>(c), stems);
        }
    }
}

namespace {

// The rows held in memory, for the column-by-column computations.
SimpleSequenceAlignment heldRows(const AlignmentRows& rows) {
    SimpleSequenceAlignment held;
    for (unsigned int k = 0; k < rows.size(); ++k) {
        held.addSequence(rows.getSequence(k), rows.getName(k));
    }
    return held;
}

}  // namespace

void collapseAllColumns(AlignmentColumns& alignment, unsigned int row, Vec<Stem>& stems) {
    // The column-wise steps run on a copy and update the stems, while the caller's alignment is
    // changed once at the end through keepColumns. The reference row is copied before the collapse
    // because the held row loses its gaps in it; a reference "A-C" gives the kept columns 0 and 2.
    SimpleSequenceAlignment held = heldRows(alignment);
    const std::string reference = held.getSequence(row);
    dense::collapseAlignment(held, row, stems);
    std::vector<int> kept;
    for (std::size_t c = 0; c < reference.size(); ++c) {
        if (!isGap(reference[c])) {
            kept.push_back(static_cast<int>(c));
        }
    }
    // Without a gap in the reference row there is nothing to take out, and the alignment is left
    // untouched.
    if (kept.size() != reference.size()) {
        alignment.keepColumns(kept);
    }
}

std::string expandSecondary(const AlignmentRows& rows, unsigned int row, Vec<Stem>& stems) {
    const SimpleSequenceAlignment alignment = heldRows(rows);
    if (row >= alignment.size()) {
        ERROR("Internal error in line 108!");
    }
    const std::string& reference = alignment.getSequence(row);
    // The work starts from the row without either gap character, and the gaps are put back one at
    // a time. This is the reverse of the collapse.
    std::string sequence = removeFromString(removeFromString(reference, GAP_CHAR), GAP_ALT);
    // Going left to right matters: when column c is reached, everything before it is already in
    // its final place, so c is valid as an insertion position. For "A-C-" the start is "AC";
    // column 3 makes sense only after column 1 has been filled.
    for (unsigned int c = 0; c < alignment.getLength(); ++c) {
        if (isGap(letter(reference, c))) {
            ::expandSecondary(alignment, row, c, sequence, stems);
        }
    }
    return sequence;
}

// Stems are spread into a matrix, single pairs are struck out and the stems are built anew, so a
// stem that loses an inner pair can come back as two shorter ones.
Vec<Stem> removeNonConsensus(double thresh, const AlignmentRows& rows, const Vec<Stem>& stems) {
    const SimpleSequenceAlignment alignment = heldRows(rows);
    const unsigned int n = alignment.getLength();
    Vec<Vec<double>> matrix = generateMatrixFromStems(stems, n);
    for (unsigned int i = 1; i < n; ++i) {
        for (unsigned int j = 0; j < i; ++j) {
            if (matrix[i][j] > 0.0) {
                const double f = computeComplementaryFraction(alignment, i, j);
                // Written as a negated comparison so that a fraction that is not a number removes
                // the pair as well. Both cells must be cleared to keep the matrix symmetric.
                if (!(f >= thresh)) {
                    matrix[i][j] = 0.0;
                    matrix[j][i] = 0.0;
                }
            }
        }
    }
    const std::string first = alignment.size() > 0 ? alignment.getSequence(0) : std::string();
    return generateStemsFromMatrix(matrix, 1, 0.5, first);
}

// The same route as removeNonConsensus, but judged on one sequence: a pair stays only if its own
// two letters are complementary. Stem positions must lie within this sequence.
Vec<Stem> removeNonComplementary(const std::string& sequence, const Vec<Stem>& stems) {
    const std::size_t n = sequence.size();
    Vec<Vec<double>> matrix = generateMatrixFromStems(stems, static_cast<unsigned int>(n));
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (!isComplementary(sequence[i], sequence[j])) {
                matrix[i][j] = 0.0;
                matrix[j][i] = 0.0;
            }
        }
    }
    return generateStemsFromMatrix(matrix, 1, 0.5, sequence);
}

namespace {

// The positions with more than one partner scoring at least thresh.
unsigned int conflictsInMatrix(const Vec<Vec<double>>& matrix, unsigned int nSize, double thresh) {
    unsigned int conflicts = 0;
    for (unsigned int i = 0; i < nSize; ++i) {
        unsigned int partners = 0;
        for (unsigned int j = 0; j < nSize; ++j) {
            // The diagonal is left out, so a position is not its own partner. With the pairs
            // (1,10) and (1,12) only position 1 has two partners and the count is 1, as positions
            // are counted and not surplus pairs.
            if (j != i && matrix[i][j] >= thresh) {
                ++partners;
            }
        }
        if (partners > 1) {
            ++conflicts;
        }
    }
    return conflicts;
}

}  // namespace

unsigned int countConflictingBasePairs(const Vec<Stem>& stems, unsigned int nSize, double thresh) {
    return conflictsInMatrix(generateMatrixFromStems(stems, nSize), nSize, thresh);
}

namespace {

// The contact matrix of the pairs: 1.0 at both cells of each.
Vec<Vec<double>> matrixOfPairs(const CellList& pairs, std::size_t n) {
    // Pairs listed twice or with their ends swapped fall on the same two cells, so the functions
    // built on this matrix treat them as one. Every position must be below n.
    Vec<Vec<double>> matrix(n, Vec<double>(n, 0.0));
    for (const std::pair<int, int>& pair : pairs) {
        matrix[static_cast<std::size_t>(pair.first)][static_cast<std::size_t>(pair.second)] = 1.0;
        matrix[static_cast<std::size_t>(pair.second)][static_cast<std::size_t>(pair.first)] = 1.0;
    }
    return matrix;
}

// The set cells above the diagonal, row by row.
CellList pairsOfMatrix(const Vec<Vec<double>>& matrix) {
    // Whatever the order of the input, the list comes out sorted by first and then second
    // position, each pair once with its lower position first. A cell on the diagonal is not
    // reported.
    CellList pairs;
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        for (std::size_t j = i + 1; j < matrix.size(); ++j) {
            if (matrix[i][j] > 0.0) {
                pairs.emplace_back(static_cast<int>(i), static_cast<int>(j));
            }
        }
    }
    return pairs;
}

}  // namespace

// The pair-list counterpart of removeNonConsensus, with the same treatment of fractions that are
// not numbers. The first row is handed back through first, which becomes empty when there are no
// rows.
CellList consensusPairs(double thresh, const AlignmentRows& rows, const CellList& pairs, std::string& first) {
    const SimpleSequenceAlignment alignment = heldRows(rows);
    Vec<Vec<double>> matrix = matrixOfPairs(pairs, alignment.getLength());
    for (unsigned int i = 1; i < matrix.size(); ++i) {
        for (unsigned int j = 0; j < i; ++j) {
            if (matrix[i][j] > 0.0 && !(computeComplementaryFraction(alignment, i, j) >= thresh)) {
                matrix[i][j] = 0.0;
                matrix[j][i] = 0.0;
            }
        }
    }
    first = alignment.size() > 0 ? alignment.getSequence(0) : std::string();
    return pairsOfMatrix(matrix);
}

CellList complementaryPairs(const std::string& sequence, const CellList& pairs) {
    Vec<Vec<double>> matrix = matrixOfPairs(pairs, sequence.size());
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (!isComplementary(sequence[i], sequence[j])) {
                matrix[i][j] = 0.0;
                matrix[j][i] = 0.0;
            }
        }
    }
    return pairsOfMatrix(matrix);
}

unsigned int conflictingPositions(const CellList& pairs, unsigned int nSize, double thresh) {
    return conflictsInMatrix(matrixOfPairs(pairs, nSize), nSize, thresh);
}

// ================================================= per-sequence structures

void removeNonMatching(Vec<Vec<double>>& matrix, const std::string& sequence) {
    // Only one cell is cleared per step, but the loops visit the full square, so the mirror cell
    // gets its own turn. The matrix must have at least as many rows and columns as the sequence
    // has letters.
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        for (std::size_t j = 0; j < sequence.size(); ++j) {
            if (!isComplementary(sequence[i], sequence[j])) {
                matrix[i][j] = 0.0;
            }
        }
    }
}

// Tells whether p and q are both free to pair with each other: no other cell in column q or row p
// may reach thresh. The cell (p,q) itself is skipped in both scans. As the matrix is symmetric,
// column q lists the partners of q and row p those of p.
bool isNonConflictingPair(const Vec<Vec<double>>& matrix, int p, int q, double thresh) {
    const std::size_t pp = static_cast<std::size_t>(p);
    const std::size_t qq = static_cast<std::size_t>(q);
    for (std::size_t r = 0; r < matrix.size(); ++r) {
        if (r != pp && matrix[r][qq] >= thresh) {
            return false;
        }
    }
    const Vec<double>& row = matrix[pp];
    for (std::size_t c = 0; c < row.size(); ++c) {
        if (c != qq && row[c] >= thresh) {
            return false;
        }
    }
    return true;
}

void simpleGrow3(Vec<Vec<double>>& matrix, const std::string& sequence, double thresh,
                 const CompensationScorer& scorer) {
    const long long n = static_cast<long long>(matrix.size());
    // Tries to set one more pair and returns false as soon as growth in this direction must stop:
    // outside the matrix, already paired, letters not allowed by the scorer, or an end taken by
    // another pair. The bounds come first because the tests after them index with p and q.
    auto grow = [&](long long p, long long q, double v) {
        if (p < 0 || q < 0 || p >= n || q >= n) {
            return false;
        }
        const std::size_t pp = static_cast<std::size_t>(p);
        const std::size_t qq = static_cast<std::size_t>(q);
        if (matrix[pp][qq] >= thresh || !scorer.isAllowedPair(letter(sequence, p), letter(sequence, q)) ||
            !isNonConflictingPair(matrix, static_cast<int>(p), static_cast<int>(q), thresh)) {
            return false;
        }
        matrix[pp][qq] = v;
        matrix[qq][pp] = v;
        return true;
    };
    // The matrix is changed while it is scanned. Pairs grown earlier block later ones through
    // isNonConflictingPair and can serve as seeds themselves when the scan reaches them, so the
    // result depends on this row-by-row order.
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        for (std::size_t j = i + 3; j < matrix[i].size(); ++j) {
            if (!(matrix[i][j] > thresh)) {
                continue;
            }
            const double v = matrix[i][j];
            const long long si = static_cast<long long>(i);
            const long long sj = static_cast<long long>(j);
            // The step itself is the loop condition, so the body is empty. From a seed (2,9) this
            // tries (3,8), then (4,7), and the second loop tries (1,10), then (0,11); each new
            // pair takes over the seed's value v.
            for (long long k = 1; grow(si + k, sj - k, v); ++k) {
            }
            for (long long k = 1; grow(si - k, sj + k, v); ++k) {
            }
        }
    }
}

void writeIndividual(std::ostream& os, const Vec<Vec<double>>& consensus, const std::string& sequence,
                     const CompensationScorer& scorer) {
    const Vec<unsigned int> positions(getNoGapSubset(sequence));
    const std::string residues = getSubset(sequence, positions);
    // Growth works on the residues alone, so that a helix can continue across columns where this
    // sequence has gaps. Non-matching pairs are removed only afterwards, which means a consensus
    // pair that this sequence cannot form still seeds its neighbours before it disappears.
    // expandMatrix comes last, because the stems are built against the gapped sequence again.
    Vec<Vec<double>> m = subMatrix(consensus, positions);
    simpleGrow3(m, residues, 0.5, scorer);
    removeNonMatching(m, residues);
    expandMatrix(sequence, m);
    const Vec<Stem> stems = generateStemsFromMatrix(m, 1, 0.5, sequence);
    writeCtSingle(os, stems, sequence);
}

void writeIndividuals(std::ostream& os, const Vec<Stem>& stems, const AlignmentRows& alignment,
                      const CompensationScorer& scorer) {
    const Vec<Vec<double>> consensus = generateMatrixFromStems(stems, alignment.getLength());
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        // The consensus matrix is indexed by alignment column, so each row's length is checked
        // before its letters are used with it.
        requireAlignedLength(alignment, i);
        writeIndividual(os, consensus, alignment.getSequence(i), scorer);
    }
}

void writeIndividualNoGrow(std::ostream& os, Vec<Vec<double>> matrix, const std::string& sequence, double thresh,
                           int format, int gapRemoval, Notation notation) {
    // This has to come before the gap columns are cut out, while matrix and sequence still share
    // the same column numbers. The matrix is passed by value, so the consensus stays intact for
    // the next row.
    removeNonMatching(matrix, sequence);
    Vec<unsigned int> positions;
    if (gapRemoval != 0) {
        positions = Vec<unsigned int>(getNoGapSubset(sequence));
        matrix = subMatrix(matrix, positions);
    } else {
        // The matrix keeps all its columns here, so the positions have to cover the whole sequence
        // for s to stay in step with it.
        positions = generateStair(static_cast<unsigned int>(sequence.size()), 0);
    }
    const std::string s = getSubset(sequence, positions);
    const Vec<Stem> stems = generateStemsFromMatrix(matrix, 1, thresh, s);
    // Format 2 writes the sequence line and the bracket line, format 4 a CT record; other values
    // are errors. A row of nothing but gaps leaves s empty once gaps are removed, and the ASSERT
    // in stemsToBracketFasta then applies.
    if (format == 2) {
        os << s << '\n' << dense::stemsToBracketFasta(stems, s, notation) << '\n';
    } else if (format == 4) {
        writeCtSingle(os, stems, s);
    } else {
        ERROR("Output format not suported!");
    }
}

void writeIndividualsNoGrow(std::ostream& os, const Vec<Stem>& stems, const AlignmentRows& alignment,
                            const CompensationScorer& /*scorer*/, int format, int gapRemoval, Notation notation) {
    const Vec<Vec<double>> consensus = generateMatrixFromStems(stems, alignment.getLength());
    // Bracket lines: all rows or nothing.
    std::ostringstream lines;
    // Writing brackets can be refused for a later row, for instance when its helices need too many
    // pages. The rows are therefore collected first and reach os only after the loop has finished.
    // CT records go to os directly, row by row.
    std::ostream& out = format == 2 ? static_cast<std::ostream&>(lines) : os;
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        requireAlignedLength(alignment, i);
        writeIndividualNoGrow(out, consensus, alignment.getSequence(i), 0.5, format, gapRemoval, notation);
    }
    if (format == 2) {
        os << lines.str();
    }
    os.flush();
}

// ------------------------------------------------------------ --nested

PairList largestNestedSubset(const PairList& pairs) {
    // Works on the order of the pair ends instead of sequence positions: n pairs have 2n ends, so
    // the table grows with the number of pairs and not with the sequence. For (0,10), (5,15) and
    // (6,14) the ends rank as (0,3), (1,5) and (2,4).
    const std::vector<std::pair<int, int>> ends = endRanks(pairs);
    const std::vector<long long> helix = helixLengths(pairs);
    const int size = static_cast<int>(2 * pairs.size());
    std::vector<int> pairAt(static_cast<std::size_t>(size), -1);  // the pair whose 5' end has the rank
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        pairAt[static_cast<std::size_t>(ends[k].first)] = static_cast<int>(k);
    }
    using Score = std::pair<long long, long long>;  // pairs, then helix lengths
    // Scores compare as std::pair does, so more pairs win first and the sum of helix lengths
    // decides only between equally many.
    std::vector<std::vector<Score>> best(static_cast<std::size_t>(size) + 1,
                                         std::vector<Score>(static_cast<std::size_t>(size) + 1, Score{0, 0}));
    // at(l, r): the best with both ends in l .. r; empty when l > r.
    const auto at = [&](int l, int r) { return l > r ? Score{0, 0} : best[static_cast<std::size_t>(l)][static_cast<std::size_t>(r)]; };
    // The score of keeping the pair that opens at l: the pair itself, the best strictly inside it
    // and the best to the right of its close. Pairs crossing it fall in neither interval. It may
    // be called only after fits has confirmed that a pair opens at l.
    const auto withPair = [&](int l, int r) {
        const int k = pairAt[static_cast<std::size_t>(l)];
        const int close = ends[static_cast<std::size_t>(k)].second;
        const Score inside = at(l + 1, close - 1);
        const Score right = at(close + 1, r);
        return Score{1 + inside.first + right.first, helix[static_cast<std::size_t>(k)] + inside.second + right.second};
    };
    const auto fits = [&](int l, int r) {
        const int k = pairAt[static_cast<std::size_t>(l)];
        return k >= 0 && ends[static_cast<std::size_t>(k)].second <= r;
    };
    // l runs downwards because each entry needs only entries with a larger l. The choice is to
    // skip the end at l or to keep the pair opening there. In the example above skipping (0,10)
    // gives 2 pairs and keeping it gives 1, so (5,15) and (6,14) are kept.
    for (int l = size - 1; l >= 0; --l) {
        for (int r = l; r < size; ++r) {
            Score value = at(l + 1, r);
            if (fits(l, r)) {
                value = std::max(value, withPair(l, r));
            }
            best[static_cast<std::size_t>(l)][static_cast<std::size_t>(r)] = value;
        }
    }
    PairList kept;
    std::vector<std::pair<int, int>> intervals = {{0, size - 1}};
    // The choices are read back from the table without having been stored: a pair was worth
    // keeping if its score equals the entry. On a tie the pair is kept in favour of skipping l.
    // The inside waits on the stack while the loop goes on to the right. With no pairs the first
    // interval is 0 to -1 and nothing happens.
    while (!intervals.empty()) {
        auto [l, r] = intervals.back();
        intervals.pop_back();
        while (l <= r) {
            if (fits(l, r) && withPair(l, r) == at(l, r)) {
                const int k = pairAt[static_cast<std::size_t>(l)];
                kept.push_back(pairs[static_cast<std::size_t>(k)]);
                const int close = ends[static_cast<std::size_t>(k)].second;
                intervals.emplace_back(l + 1, close - 1);
                l = close + 1;
            } else {
                ++l;
            }
        }
    }
    // Intervals come off the stack out of position order, so the kept pairs are sorted at the end.
    std::sort(kept.begin(), kept.end());
    return kept;
}

// ---------------------------------------------------------- comparison

PairCounts comparePairs(const PairList& reference, const PairList& predicted, long long length, bool slip) {
    const std::size_t n = static_cast<std::size_t>(length);
    // The index of the predicted pair at each cell, -1 for none.
    std::vector<std::vector<int>> cell(n, std::vector<int>(n, -1));
    for (std::size_t k = 0; k < predicted.size(); ++k) {
        cell[static_cast<std::size_t>(predicted[k].first)][static_cast<std::size_t>(predicted[k].second)] =
            static_cast<int>(k);
    }
    // Slipped candidates can step over the edge, such as position -1 next to 0, and count as
    // having no predicted pair. Only the cell [first][second] is filled, so both lists must name
    // their pairs in the same orientation.
    const auto at = [&](long long i, long long j) {
        return i >= 0 && j >= 0 && i < length && j < length ? cell[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]
                                                            : -1;
    };
    PairCounts counts;
    counts.length = length;
    // The number of ways to choose two different positions: a length of 10 gives 45.
    counts.positionPairs = length * (length - 1) / 2;
    counts.reference = static_cast<long long>(reference.size());
    counts.predicted = static_cast<long long>(predicted.size());
    if (!slip) {
        for (const auto& [i, j] : reference) {
            counts.truePositives += at(i, j) >= 0 ? 1 : 0;
        }
        return counts;
    }
    // With slip one predicted pair may lie next to several reference pairs, but may count for one
    // only. The number of true positives is the size of a largest one-to-one matching, found by
    // augmenting paths; owner holds the reference pair each predicted pair is assigned to.
    std::vector<int> owner(predicted.size(), -1);
    for (std::size_t start = 0; start < reference.size(); ++start) {
        // Fresh for every search: a predicted pair is tried at most once per start, which is what
        // ends the recursion.
        std::vector<bool> seen(predicted.size(), false);
        const std::function<bool(std::size_t)> augment = [&](std::size_t r) {
            const long long i = reference[r].first, j = reference[r].second;
            // One end may be off by one position, not both. The exact pair is tried first, but it
            // can still be reassigned later.
            const long long candidates[5][2] = {{i, j}, {i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
            for (const auto& c : candidates) {
                const int q = at(c[0], c[1]);
                if (q >= 0 && !seen[static_cast<std::size_t>(q)]) {
                    seen[static_cast<std::size_t>(q)] = true;
                    // A taken predicted pair is freed if its owner can move elsewhere. With
                    // references (5,20), (6,20) and predictions (5,20), (4,20), the first
                    // reference takes (5,20). The second also wants it, so the first moves to
                    // (4,20) and both count; without the move only one would.
                    if (owner[static_cast<std::size_t>(q)] < 0 ||
                        augment(static_cast<std::size_t>(owner[static_cast<std::size_t>(q)]))) {
                        owner[static_cast<std::size_t>(q)] = static_cast<int>(r);
                        return true;
                    }
                }
            }
            return false;
        };
        counts.truePositives += augment(start) ? 1 : 0;
    }
    return counts;
}

}  // namespace dense
