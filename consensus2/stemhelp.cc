// Structure formats and conversions: region lists, contact matrices, bracket
// notation, connection tables, base-pair lists and folding-program output.
#include "stemhelp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>

#include "../numerics/vectornumerics.h"
#include "../tools2/StringTools.h"
#include "../tools2/debug.h"
#include "otherformats.h"
#include "partnercheck.h"

namespace {

// Start and stop of a region line: made non-negative, then 0-based.
int regionPosition(const std::string& word) {
    long long v = ::stoi(word);
    if (v < 0) {
        v = -v;
    }
    return static_cast<int>(v - 1);
}

}  // namespace

// ============================================================ region lists

Vec<Stem> readStems(std::istream& is) {
    Vec<Stem> stems;
    int previousId = -999;
    while (is.good()) {
        Vec<std::string> words(getTokens(getLine(is)));
        if (words.empty()) {
            break;
        }
        if (words.size() < 5 || words[0][0] == '#') {
            continue;
        }
        Stem stem;
        int id = 0;
        if (words[1][0] == ')') {
            id = ::stoi(words[0]);
            stem.setStart(regionPosition(words[2]));
            stem.setStop(regionPosition(words[3]));
            stem.setLength(stouiToInt(words[4]));
            stem.setEnergy(words.size() >= 6 ? ::stod(words[5]) : 0.0);
        } else {
            // The id carries one trailing character, normally ')'.
            id = ::stoi(words[0].substr(0, words[0].size() - 1));
            stem.setStart(regionPosition(words[1]));
            stem.setStop(regionPosition(words[2]));
            stem.setLength(stouiToInt(words[3]));
            stem.setEnergy(::stod(words[4]));
        }
        if (id <= previousId) {
            break;
        }
        stems.push_back(stem);
        previousId = id;
    }
    return stems;
}

std::ostream& writeStem(std::ostream& os, const Stem& stem, int index, int offset) {
    os << " " << index << " )\t" << static_cast<long long>(stem.getStart()) + offset + 1 << "\t"
       << static_cast<long long>(stem.getStop()) + offset + 1 << "\t" << stem.getLength() << "\t"
       << stem.getEnergy() << "\t" << stem.getSequence1() << "\t" << stem.getSequence2();
    return os;
}

void writeStems(std::ostream& os, const Vec<Stem>& stems, int offset) {
    for (std::size_t i = 0; i < stems.size(); ++i) {
        writeStem(os, stems[i], static_cast<int>(i + 1), offset);
        os << '\n';
    }
    os.flush();
}

// ======================================================== contact matrices

Vec<Stem> generateStemsFromMatrix(const Vec<Vec<double>>& mtx, unsigned int minStemLength,
                                  double thresh, const std::string& s) {
    Vec<Stem> stems;
    const long long n = static_cast<long long>(mtx.size());
    Stem run;
    bool open = false;
    std::string reversed2;  // the 3' strand, collected from its 3' end

    auto closeRun = [&]() {
        if (open) {
            if (static_cast<unsigned long long>(run.getLength()) >= minStemLength) {
                std::string sequence2(reversed2.rbegin(), reversed2.rend());
                run.setSequence2(sequence2);
                stems.push_back(run);
            }
            open = false;
        }
    };

    for (long long d = 0; d <= 2 * n - 3; ++d) {
        long long r = d < n ? 0 : d - n + 1;
        for (; r < d - r; ++r) {
            const long long c = d - r;
            const Vec<double>& row = mtx[static_cast<std::size_t>(r)];
            if (d >= n && static_cast<std::size_t>(c) >= row.size()) {
                // fixed text: scripts match it; the unit tests pin it
                ERROR("Internal error in line 147!");
            }
            const double score = row[static_cast<std::size_t>(c)];
            if (score >= thresh) {
                const bool letters = static_cast<std::size_t>(r) < s.size() && static_cast<std::size_t>(c) < s.size();
                if (!open) {
                    run.clear();
                    run.setStart(static_cast<int>(r));
                    run.setStop(static_cast<int>(c));
                    run.setLength(1);
                    reversed2.clear();
                    std::string sequence1;
                    if (letters) {
                        sequence1.push_back(s[static_cast<std::size_t>(r)]);
                        reversed2.push_back(s[static_cast<std::size_t>(c)]);
                    }
                    run.setSequence1(sequence1);
                    open = true;
                } else {
                    run.setLength(run.getLength() + 1);
                    if (letters) {
                        run.setSequence1(run.getSequence1() + s[static_cast<std::size_t>(r)]);
                        reversed2.push_back(s[static_cast<std::size_t>(c)]);
                    }
                }
            } else {
                closeRun();
            }
        }
        closeRun();
    }
    std::sort(stems.begin(), stems.end());
    return stems;
}

void warnIllegalStemPosition(const Stem& stem, long long size) {
    // fixed text: scripts match it; the command-line cases pin it
    std::cerr << "Warning: illegal stem position (ignoring): " << stem << " " << size << std::endl;
}

void stemPairOutOfRange(OutOfRange policy, long long x, long long y, long long size) {
    switch (policy) {
        case OutOfRange::outOfBounds:
            ERROR("Stem index out of bounds!");
        case OutOfRange::outOfBoundsOrRange:
            if (x >= size || y < 0) {
                ERROR("Stem index out of bounds!");
            }
            break;
        case OutOfRange::matrixTooSmall:
            if (x >= size || y >= size) {
                // fixed text: scripts match it; the command-line cases pin it
                ERROR("Unsufficient matrix definition!");
            }
            break;
        default:
            break;
    }
    vecRangeError();
}

void addStemToMatrix(Vec<Vec<double>>& compMatrix, const Stem& stem, double stemWeight) {
    forEachStemPair(stem, static_cast<long long>(compMatrix.size()), OutOfRange::warnAndStop, [&](long long x, long long y) {
        compMatrix[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] += stemWeight;
        compMatrix[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] += stemWeight;
    });
}

void addStemsToMatrix(Vec<Vec<double>>& compMatrix, const Vec<Stem>& referenceStems, double stemWeight) {
    for (const Stem& stem : referenceStems) {
        addStemToMatrix(compMatrix, stem, stemWeight);
    }
}

void sortCells(CellList& cells) {
    if (!std::is_sorted(cells.begin(), cells.end())) {
        long long low = 0, high = 0;
        for (const std::pair<int, int>& cell : cells) {
            low = std::min<long long>(low, std::min(cell.first, cell.second));
            high = std::max<long long>(high, std::max(cell.first, cell.second));
        }
        if (low >= 0 && high < 8 * static_cast<long long>(cells.size()) + 65536 && cells.size() < (1ULL << 31)) {
            // Positions of a sequence: by second, then stably by first.
            CellList other(cells.size());
            std::vector<unsigned int> count(static_cast<std::size_t>(high) + 2);
            auto pass = [&](const CellList& from, CellList& to, bool byFirst) {
                std::fill(count.begin(), count.end(), 0);
                for (const std::pair<int, int>& cell : from) {
                    ++count[static_cast<std::size_t>(byFirst ? cell.first : cell.second) + 1];
                }
                for (std::size_t v = 1; v < count.size(); ++v) {
                    count[v] += count[v - 1];
                }
                for (const std::pair<int, int>& cell : from) {
                    to[count[static_cast<std::size_t>(byFirst ? cell.first : cell.second)]++] = cell;
                }
            };
            pass(cells, other, false);
            pass(other, cells, true);
        } else {
            std::sort(cells.begin(), cells.end());
        }
    }
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

Vec<Stem> generateStemsFromCells(CellList cells, unsigned int minStemLength, const std::string& s) {
    // A stem is a run of cells along an anti-diagonal, (i, j), (i + 1, j - 1)
    // and so on, as far as the cells go. With the cells in order of (first,
    // second), the cell before (i, j) on its run, (i - 1, j + 1), lies in the
    // group of first i - 1, which a pointer walks alongside the group of i.
    sortCells(cells);
    struct Run {
        int start;
        int stop;
        int length;
    };
    std::vector<Run> runs;
    std::vector<unsigned int> runOf(cells.size());
    std::size_t previousBegin = 0, previousEnd = 0, groupBegin = 0, walk = 0;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const long long first = cells[k].first;
        if (k == 0 || cells[k - 1].first != first) {
            if (k > 0 && cells[k - 1].first == first - 1) {
                previousBegin = groupBegin;
                previousEnd = k;
            } else {
                previousBegin = previousEnd = k;
            }
            groupBegin = k;
            walk = previousBegin;
        }
        const long long wanted = static_cast<long long>(cells[k].second) + 1;
        while (walk < previousEnd && cells[walk].second < wanted) {
            ++walk;
        }
        if (walk < previousEnd && cells[walk].second == wanted) {
            runOf[k] = runOf[walk];
            ++runs[runOf[k]].length;
        } else {
            runOf[k] = static_cast<unsigned int>(runs.size());
            runs.push_back(Run{cells[k].first, cells[k].second, 1});
        }
    }
    Vec<Stem> stems;
    stems.reserve(runs.size());
    std::string sequence1;
    std::string sequence2;
    for (const Run& run : runs) {
        if (static_cast<unsigned long long>(run.length) < minStemLength) {
            continue;
        }
        stems.push_back(Stem(run.start, run.stop, run.length, 0.0));
        if (s.empty()) {
            continue;
        }
        sequence1.clear();
        sequence2.clear();
        for (int k = 0; k < run.length; ++k) {
            const std::size_t r = static_cast<std::size_t>(static_cast<long long>(run.start) + k);
            const std::size_t c = static_cast<std::size_t>(static_cast<long long>(run.stop) - k);
            if (r < s.size() && c < s.size()) {
                sequence1.push_back(s[r]);
                sequence2.push_back(s[c]);
            }
        }
        std::reverse(sequence2.begin(), sequence2.end());
        stems.back().setSequence1(sequence1);
        stems.back().setSequence2(sequence2);
    }
    return stems;
}

CellList cellsFromStems(const Vec<Stem>& stems, unsigned int nSize, std::vector<int>* selfPairs) {
    CellList cells;
    for (const Stem& stem : stems) {
        forEachStemPair(stem, nSize, OutOfRange::rangeError, [&](long long x, long long y) {
            if (x == y) {
                if (selfPairs != nullptr) {
                    selfPairs->push_back(static_cast<int>(x));
                }
            } else {
                cells.emplace_back(static_cast<int>(std::min(x, y)), static_cast<int>(std::max(x, y)));
            }
        });
    }
    sortCells(cells);
    if (selfPairs != nullptr) {
        std::sort(selfPairs->begin(), selfPairs->end());
        selfPairs->erase(std::unique(selfPairs->begin(), selfPairs->end()), selfPairs->end());
    }
    return cells;
}

bool subsetNeedsMatrix(bool matrixMode, double thresh) {
    // Matrix mode writes the restricted matrix; a threshold of 0 or below
    // keeps every cell, paired or not.
    return matrixMode || thresh <= 0.0;
}

Vec<Stem> selectStemSubset(const Vec<Stem>& stems, std::string& sequence, unsigned int length,
                           const Vec<unsigned int>& subset, double thresh, unsigned int minStemLength) {
    // A pair weighs 1.0 for every stem that holds it, as in the matrix the
    // stems are added to.
    CellList held;
    for (const Stem& stem : stems) {
        forEachStemPair(stem, length, OutOfRange::warnAndStop, [&](long long x, long long y) {
            if (x != y) {
                held.emplace_back(static_cast<int>(std::min(x, y)), static_cast<int>(std::max(x, y)));
            }
        });
    }
    checkSubsetIndices(subset, length);
    if (!sequence.empty()) {
        sequence = getSubset(sequence, subset);
    }
    // Old position to new one, for the listed positions only; the length
    // may be far larger than the list.
    std::vector<std::pair<unsigned int, int>> listed;
    for (std::size_t k = 0; k < subset.size(); ++k) {
        listed.emplace_back(subset[k], static_cast<int>(k));
    }
    std::sort(listed.begin(), listed.end());
    auto newIndex = [&](int position) {
        const auto it = std::lower_bound(listed.begin(), listed.end(),
                                         std::make_pair(static_cast<unsigned int>(position), -1));
        return it != listed.end() && it->first == static_cast<unsigned int>(position) ? it->second : -1;
    };
    std::sort(held.begin(), held.end());
    CellList cells;
    for (std::size_t k = 0; k < held.size();) {
        const std::pair<int, int> cell = held[k];
        double weight = 0.0;
        for (; k < held.size() && held[k] == cell; ++k) {
            weight += 1.0;
        }
        const int a = newIndex(cell.first);
        const int b = newIndex(cell.second);
        if (a >= 0 && b >= 0 && weight >= thresh) {
            cells.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    return generateStemsFromCells(std::move(cells), minStemLength, sequence);
}

Vec<Stem> selectMatrixSubset(const Vec<Stem>& stems, std::string& sequence, unsigned int length,
                             const Vec<unsigned int>& subset, double thresh, unsigned int minStemLength,
                             Vec<Vec<double>>& matrix) {
    matrix = makeSquareMatrix(length);
    addStemsToMatrix(matrix, stems, 1.0);
    matrix = getSubset(matrix, subset);
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        matrix[i] = getSubset(matrix[i], subset);
    }
    if (!sequence.empty()) {
        sequence = getSubset(sequence, subset);
    }
    return generateStemsFromMatrix(matrix, minStemLength, thresh, sequence);
}

void writeMatrix(std::ostream& os, const Vec<Vec<double>>& m) {
    for (const Vec<double>& row : m) {
        for (double value : row) {
            os << value << " ";
        }
        os << '\n';
    }
    os.flush();
}

// ======================================================== bracket notation

namespace {

// Delimiter classes, always processed in this order: four bracket kinds,
// then the letters, each upper-case letter with its lower-case one.
const char* const kAllowedPairs[] = {"()", "[]", "{}", "<>", "aA", "bB", "cC", "dD", "eE", "fF", "gG",
                                     "hH", "iI", "jJ", "kK", "lL", "mM", "nN", "oO", "pP", "qQ", "rR",
                                     "sS", "tT", "uU", "vV", "wW", "xX", "yY", "zZ"};
constexpr std::size_t kClassCount = sizeof(kAllowedPairs) / sizeof(kAllowedPairs[0]);

// Writes the stem into the string in place; positions outside it are refused.
void markStem(std::string& s, const Stem& stem, char open, char close) {
    forEachStemPair(stem, static_cast<long long>(s.size()), OutOfRange::outOfBounds, [&](long long x, long long y) {
        s[static_cast<std::size_t>(x)] = open;
        s[static_cast<std::size_t>(y)] = close;
    });
}

}  // namespace

std::string readFasta(std::istream& is) {
    // Line by line with getLine, so that the stream stops after the header
    // of the next record.
    std::string data;
    std::string text;
    bool first = true;
    while (first || is.good()) {
        text = getLine(is);
        std::string_view line(text);
        while (!line.empty() && isWideCharacter(line.front())) {
            line.remove_prefix(1);
        }
        while (!line.empty() && isWideCharacter(line.back())) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            if (first) {
                return std::string();
            }
            continue;
        }
        if (line[0] == FASTA_CHAR) {
            if (!first) {
                break;
            }
        } else {
            // Blanks inside the lines go too.
            if (data.empty()) {
                data.reserve(line.size());
            }
            appendWithoutWhiteSpace(data, line);
        }
        first = false;
    }
    return data;
}

std::string applyMask(const std::string& s, const std::string& mask, char defaultChar, bool& found) {
    std::string result = s;
    found = false;
    for (char& c : result) {
        if (mask.find(c) != std::string::npos) {
            found = true;
        } else {
            c = defaultChar;
        }
    }
    return result;
}

namespace {

// What one pass over a bracket string found for one delimiter class.
struct ClassScan {
    bool found = false;
    char open = 0;            // the character of the class met first
    char close = 0;
    bool illegal = false;     // a closing character without an open one
    bool lowerSeen = false;   // for letter classes: the lower-case letter occurs
    std::vector<std::size_t> stack;  // the cells of the open positions not yet closed
};

// The class of every character (kClassCount: none).
std::vector<unsigned char> classTable() {
    std::vector<unsigned char> table(256, static_cast<unsigned char>(kClassCount));
    for (std::size_t k = 0; k < kClassCount; ++k) {
        table[static_cast<unsigned char>(kAllowedPairs[k][0])] = static_cast<unsigned char>(k);
        table[static_cast<unsigned char>(kAllowedPairs[k][1])] = static_cast<unsigned char>(k);
    }
    return table;
}

// The string with every character outside the class replaced by '-', as the
// warning shows it.
std::string maskedTo(const std::string& sec, const char* pair) {
    bool found = false;
    return applyMask(sec, pair, '-', found);
}

}  // namespace

CellList secToCells(const std::string& sec, unsigned int& pkCounter) {
    static_assert(kClassCount < 255, "class numbers fit a byte");
    const std::vector<unsigned char> table = classTable();
    std::vector<ClassScan> scans(kClassCount);
    // Every open position gets its cell when it is met, so the cells come
    // in the order of their first positions; a cell whose position is never
    // closed is dropped at the end.
    constexpr int kOpen = -1;
    CellList cells;
    cells.reserve(sec.size() / 2 + 1);
    for (std::size_t i = 0; i < sec.size(); ++i) {
        const char c = sec[i];
        const std::size_t k = table[static_cast<unsigned char>(c)];
        if (k == kClassCount) {
            continue;  // unpaired
        }
        ClassScan& scan = scans[k];
        if (!scan.found) {
            scan.found = true;
            scan.open = c;
            scan.close = c == kAllowedPairs[k][0] ? kAllowedPairs[k][1] : kAllowedPairs[k][0];
        }
        if (c == kAllowedPairs[k][0] && k >= 4) {
            scan.lowerSeen = true;
        }
        if (scan.illegal) {
            continue;
        }
        if (c == scan.open) {
            scan.stack.push_back(cells.size());
            cells.emplace_back(static_cast<int>(i), kOpen);
        } else if (scan.stack.empty()) {
            scan.illegal = true;
        } else {
            cells[scan.stack.back()].second = static_cast<int>(i);
            scan.stack.pop_back();
        }
    }
    // Classes in their order: the first illegal one ends the run, the
    // classes before it have given their warnings.
    pkCounter = 0;
    for (std::size_t k = 0; k < kClassCount; ++k) {
        ClassScan& scan = scans[k];
        if (!scan.found) {
            continue;
        }
        ++pkCounter;
        if (scan.illegal) {
            ERROR("Illegal secondary structure!");
        }
        const std::size_t open = scan.stack.size();
        if (k >= 4 && !scan.lowerSeen && open > 0 && open % 2 == 0) {
            // Only the upper-case letter, an even number of times: the way
            // the letters of a crossing helix are written, one letter at
            // both ends. The first half pairs with the second, innermost
            // with innermost.
            for (std::size_t m = 0; m < open / 2; ++m) {
                cells[scan.stack[open / 2 - 1 - m]].second = cells[scan.stack[open / 2 + m]].first;
            }
        } else if (open > 0) {
            std::cerr << "Warning: not matching set of delimiters in secondary structure: " << scan.open << " "
                      << scan.close << " " << maskedTo(sec, kAllowedPairs[k]) << std::endl;
        }
    }
    cells.erase(std::remove_if(cells.begin(), cells.end(),
                               [](const std::pair<int, int>& cell) { return cell.second == kOpen; }),
                cells.end());
    return cells;
}

Vec<Stem> stemsFromBracketFasta(std::istream& is, unsigned int& pkCounter, unsigned int& length) {
    std::string sec = readFasta(is);
    ASSERT(!sec.empty());
    CellList cells = secToCells(sec, pkCounter);
    length = static_cast<unsigned int>(sec.size());
    return generateStemsFromCells(std::move(cells), 0, "");
}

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

// The placement of placeHelices on bare ends; crossesEarlier is computed
// only when asked for, pages only when asked for (else every page is 0).
std::vector<Placement> placeEnds(const std::vector<HelixEnds>& helices, bool withCrossing, bool withPages) {
    const std::size_t count = helices.size();
    // Longest first; helices of equal length keep their order.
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
    if (!withCrossing && !withPages) {
        return placed;
    }
    if (count <= kFewHelices) {
        // Few helices (the crossing ones of one row, say): each is compared
        // with every helix placed before it, and the pages those it crosses
        // are on are closed to it.
        static_assert(kMaxBracketPages < 32, "the pages fit a mask");
        auto interleave = [](const HelixEnds& x, const HelixEnds& y) {
            return x.start < x.stop && y.start < y.stop &&
                   ((x.start < y.start && y.start < x.stop && x.stop < y.stop) ||
                    (y.start < x.start && x.start < y.stop && y.stop < x.stop));
        };
        for (std::size_t k = 0; k < count; ++k) {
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
        return placed;
    }
    // Ranks of the starts and stops among all of them.
    std::vector<long long> coords;
    coords.reserve(2 * count);
    for (const HelixEnds& h : helices) {
        if (h.start < h.stop) {
            coords.push_back(h.start);
            coords.push_back(h.stop);
        }
    }
    std::sort(coords.begin(), coords.end());
    coords.erase(std::unique(coords.begin(), coords.end()), coords.end());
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

// ====================================== connection tables and partner lists

namespace {

// The partner list and the sequence must have the same length.
void requireConnectionLength(std::size_t listSize, const std::string& s) {
    if (!s.empty() && s.size() != listSize) {
        assertionFailed(RIBOMORPH_SOURCE_NAME, __LINE__, "convertConnectionsToStems");
    }
    if (s.size() != listSize) {
        // fixed text: scripts match it; the command-line cases pin it
        ERROR("Internal error in line 17!");
    }
}

// The largest number a CT line holds apart from its neighbours.
constexpr std::size_t kLargestCtNumber = 99999;

// Puts the number right-aligned in the given width at the end of the line;
// false when it has more digits than that.
bool appendCtField(char* line, std::size_t& length, long long value, int width) {
    char digits[24];
    int count = 0;
    const bool negative = value < 0;
    unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative) {
        digits[count++] = '-';
    }
    if (count > width) {
        return false;
    }
    for (int k = count; k < width; ++k) {
        line[length++] = ' ';
    }
    while (count > 0) {
        line[length++] = digits[--count];
    }
    return true;
}

}  // namespace

bool isPartOfStem(int n) {
    return n >= 0;
}

Vec<Stem> convertConnectionsToStems(const Vec<int>& v, unsigned int minStemLength, const std::string& s) {
    requireConnectionLength(v.size(), s);
    Vec<Stem> stems;
    Stem newStem;
    bool openFlag = false;
    std::string reversed2;

    auto closeRun = [&]() {
        if (static_cast<unsigned long long>(newStem.getLength()) >= minStemLength) {
            newStem.setSequence2(std::string(reversed2.rbegin(), reversed2.rend()));
            stems.push_back(newStem);
        }
    };
    auto startRun = [&](std::size_t i, int errorLine) {
        const std::size_t partner = static_cast<std::size_t>(v[i]);
        if (partner >= v.size()) {
            // fixed text: scripts match it; the unit tests pin it
            ERROR("Internal error in line " + std::to_string(errorLine) + "!");
        }
        newStem.clear();
        newStem.setStart(static_cast<int>(i));
        newStem.setStop(v[i]);
        newStem.setLength(1);
        reversed2.clear();
        if (!s.empty()) {
            newStem.setSequence1(std::string(1, s[i]));
            reversed2.push_back(s[partner]);
        }
    };

    for (std::size_t i = 0; i < v.size(); ++i) {
        const int partner = v[i];
        if (isPartOfStem(partner) && static_cast<long long>(i) < partner) {
            if (!openFlag) {
                startRun(i, 31);
                openFlag = true;
            } else if (i > 0 && static_cast<long long>(partner) + 1 == v[i - 1]) {
                newStem.setLength(newStem.getLength() + 1);
                if (!s.empty()) {
                    newStem.setSequence1(newStem.getSequence1() + s[i]);
                    reversed2.push_back(s[static_cast<std::size_t>(partner)]);
                }
            } else {
                closeRun();
                startRun(i, 58);
            }
        } else if (openFlag) {
            closeRun();
            openFlag = false;
        }
    }
    if (openFlag) {
        closeRun();
    }
    return stems;
}

Vec<int> convertStemsToConnections(const Vec<Stem>& stems, unsigned int nSize) {
    Vec<int> list(nSize, -1);
    const long long size = static_cast<long long>(list.size());
    for (const Stem& stem : stems) {
        forEachStemPair(stem, size, OutOfRange::outOfBoundsOrRange, [&](long long a, long long b) {
            list[static_cast<std::size_t>(a)] = static_cast<int>(b);
            list[static_cast<std::size_t>(b)] = static_cast<int>(a);
        });
    }
    return list;
}

void readCtSingle(std::istream& is, Vec<Stem>& stems, std::string& sequence, unsigned int minStemLength) {
    sequence.clear();
    stems.clear();
    Vec<std::string> header(getTokens(getLine(is)));
    if (header.empty()) {
        return;
    }
    const unsigned int count = ::stoui(header[0]);
    Vec<int> partners;
    std::string line;
    std::vector<std::string_view> tokens;
    for (unsigned int i = 0; i < count; ++i) {
        // A table shorter than its header ends here; the length test below
        // then refuses it.
        line = getLine(is);
        if (is.fail() && line.empty()) {
            break;
        }
        getWords(line, tokens);
        if (tokens.size() <= 1) {
            // fixed text: scripts match it; the command-line cases pin it
            std::cerr << "Strange line: " << line << std::endl;
            partners.push_back(-1);
            continue;
        }
        sequence += tokens[1];
        if (tokens.size() < 5) {
            partners.push_back(-1);
            break;
        }
        const int partner = stoiWord(tokens[4]);
        partners.push_back(partner < 1 ? -1 : partner - 1);
    }
    upperCase(sequence);
    if (partners.size() < count) {
        // Unread lines count as unpaired positions without letters.
        requireConnectionLength(count, sequence);
        partners.resize(count, -1);
    }
    stems = convertConnectionsToStems(partners, minStemLength, sequence);
    const std::string unmatched = unmatchedPartnerWarning(partners);
    if (!unmatched.empty()) {
        std::cerr << unmatched << std::endl;
    }
}

void writeChars(std::ostream& os, char c, unsigned int n) {
    for (unsigned int i = 0; i < n; ++i) {
        os << c;
    }
}

namespace {

// Every CT line is this long: the numbers fit their widths (5 and 6) once the
// length is below kLargestCtNumber.
constexpr std::size_t kCtLineLength = 32;
constexpr std::size_t kCtLetter = 6;
constexpr std::size_t kCtPartner = 19;

}  // namespace

CtTable::CtTable(std::size_t length) : length_(length) {
    // A number of six digits would fill its field and touch the one before
    // it (the "next" field of the last line is n + 1): such a table is
    // refused before its first line.
    if (length + 1 > kLargestCtNumber) {
        ERROR("Index in CT file too large!");
    }
    table_ = std::to_string(length) + '\n';
    header_ = table_.size();
    table_.reserve(header_ + length * kCtLineLength);
    char line[kCtLineLength];
    for (std::size_t i = 0; i < length; ++i) {
        const long long index = static_cast<long long>(i);
        std::size_t used = 0;
        appendCtField(line, used, index + 1, 5);
        line[used++] = ' ';
        line[used++] = 'N';
        appendCtField(line, used, index, 6);
        appendCtField(line, used, index + 2, 6);
        appendCtField(line, used, 0, 6);
        appendCtField(line, used, index + 1, 6);
        line[used++] = '\n';
        table_.append(line, used);
    }
}

void CtTable::write(std::ostream& os, const std::string& sequence, const int* partners) {
    char* const lines = table_.data() + header_;
    char* line = lines;
    static constexpr char kUnpaired[] = "    0";
    for (std::size_t i = 0; i < length_; ++i, line += kCtLineLength) {
        line[kCtLetter] = sequence[i] == '.' ? '-' : sequence[i];
        // The partner's number is the first field of its own line, one
        // character narrower; every line gets its field anew.
        const int partner = partners[i];
        const char* number = partner >= 0 ? lines + static_cast<std::size_t>(partner) * kCtLineLength : kUnpaired;
        std::memcpy(line + kCtPartner + 1, number, 5);
    }
    os.write(table_.data(), static_cast<std::streamsize>(table_.size()));
}

void writeCtSingle(std::ostream& os, const Vec<Stem>& stems, const std::string& sequence) {
    CtTable table(sequence.size());
    const Vec<int> partners = convertStemsToConnections(stems, static_cast<unsigned int>(sequence.size()));
    table.write(os, sequence, partners.data());
    os.flush();
}

// ========================================================== base-pair lists

namespace {

// The name line (dropped) and the sequence lines up to the '$' line.
void readBPLSequence(std::istream& is, std::string& sequence) {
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
}

// Every line of exactly two numbers after the '$' line, in file order.
template <typename Take>
void readBPLPairs(std::istream& is, Take take) {
    std::vector<std::string_view> tokens;
    while (is.good()) {
        const std::string line = getLine(is);
        if (line.empty()) {
            continue;
        }
        getWords(line, tokens);
        if (tokens.size() == 2) {
            const unsigned int i = stouiWord(tokens[0]);
            const unsigned int j = stouiWord(tokens[1]);
            take(i, j);
        }
    }
}

}  // namespace

CellList readBPLCells(std::istream& is, std::string& sequence) {
    readBPLSequence(is, sequence);
    CellList cells;
    readBPLPairs(is, [&](unsigned int i, unsigned int j) {
        if (i >= sequence.size() || j >= sequence.size()) {
            vecRangeError();
        }
        if (i != j) {
            cells.emplace_back(static_cast<int>(std::min(i, j)), static_cast<int>(std::max(i, j)));
        }
    });
    return cells;
}

Vec<Stem> readBPLStems(std::istream& is, std::string& sequence, unsigned int minStemLength) {
    CellList cells = readBPLCells(is, sequence);
    return generateStemsFromCells(std::move(cells), minStemLength, sequence);
}

void writeBPLStems(std::ostream& os, const std::string& name, const std::string& sequence,
                   const Vec<Stem>& stems) {
    os << FASTA_CHAR << name << '\n' << sequence << '\n' << '\n' << "$ list1" << '\n';
    for (const Stem& stem : stems) {
        forEachStemPair(stem, 0, OutOfRange::unchecked,
                        [&](long long x, long long y) { os << x + 1 << ' ' << y + 1 << '\n'; });
    }
    os << '\n';
    os.flush();
}

// =================================================== folding-program output

namespace StemTools {

Vec<Stem> readRNAfold(std::istream& is, std::string& sequence) {
    // Comment lines, wrapped lines and an energy after the structure are
    // handled there.
    std::string structure;
    if (!readFoldingRecord(is, sequence, structure)) {
        // fixed text: scripts match it; the command-line cases pin it
        ERROR("readRNAfoldUnexcected empty first line encountered.");
    }
    unsigned int counter = 0;
    return generateStemsFromCells(secToCells(structure, counter), 1, sequence);
}

}  // namespace StemTools
