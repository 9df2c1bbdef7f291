// Structure formats and conversions: region lists, contact matrices, bracket
// notation, connection tables, base-pair lists and folding-program output.
#include "stemhelp.h"

#include <algorithm>
#include <functional>
#include <iostream>

#include "../numerics/vectornumerics.h"
#include "../tools2/StringTools.h"
#include "../tools2/debug.h"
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

// A position computed from a stem, as an index for the range-tested access:
// a negative position becomes an index no container holds.
std::size_t at(long long position) {
    return position < 0 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(position);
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

void visitStemPairs(const Stem& stem, long long size, const std::function<void(long long, long long)>& take) {
    for (long long k = 0; k < stem.getLength(); ++k) {
        const long long x = stem.getStart() + k;
        const long long y = stem.getStop() - k;
        if (x < 0 || y < 0 || x >= size || y >= size) {
            std::cout << "Warning: illegal stem position (ignoring): " << stem << " " << size << std::endl;
            return;
        }
        take(x, y);
    }
}

void addStemToMatrix(Vec<Vec<double>>& compMatrix, const Stem& stem, double stemWeight) {
    visitStemPairs(stem, static_cast<long long>(compMatrix.size()), [&](long long x, long long y) {
        compMatrix[at(x)][at(y)] += stemWeight;
        compMatrix[at(y)][at(x)] += stemWeight;
    });
}

void addStemsToMatrix(Vec<Vec<double>>& compMatrix, const Vec<Stem>& referenceStems, double stemWeight) {
    for (const Stem& stem : referenceStems) {
        addStemToMatrix(compMatrix, stem, stemWeight);
    }
}

Vec<Stem> generateStemsFromCells(CellList cells, unsigned int minStemLength, const std::string& s) {
    // Anti-diagonal by anti-diagonal, outermost pair first, as the matrix scan.
    std::sort(cells.begin(), cells.end(), [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
        const long long da = static_cast<long long>(a.first) + a.second;
        const long long db = static_cast<long long>(b.first) + b.second;
        return da != db ? da < db : a.first < b.first;
    });
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    Vec<Stem> stems;
    std::string sequence1;
    std::string reversed2;
    std::size_t k = 0;
    while (k < cells.size()) {
        const int start = cells[k].first;
        const int stop = cells[k].second;
        const long long diagonal = static_cast<long long>(start) + stop;
        sequence1.clear();
        reversed2.clear();
        int length = 0;
        while (k < cells.size() && static_cast<long long>(cells[k].first) + cells[k].second == diagonal &&
               cells[k].first == start + length) {
            const std::size_t r = static_cast<std::size_t>(cells[k].first);
            const std::size_t c = static_cast<std::size_t>(cells[k].second);
            if (r < s.size() && c < s.size()) {
                sequence1.push_back(s[r]);
                reversed2.push_back(s[c]);
            }
            ++length;
            ++k;
        }
        if (static_cast<unsigned long long>(length) >= minStemLength) {
            Stem stem(start, stop, length, 0.0);
            stem.setSequence1(sequence1);
            stem.setSequence2(std::string(reversed2.rbegin(), reversed2.rend()));
            stems.push_back(stem);
        }
    }
    std::sort(stems.begin(), stems.end());
    return stems;
}

CellList cellsFromStems(const Vec<Stem>& stems, unsigned int nSize, std::vector<int>* selfPairs) {
    CellList cells;
    const long long n = nSize;
    for (const Stem& stem : stems) {
        for (long long k = 0; k < stem.getLength(); ++k) {
            const long long x = stem.getStart() + k;
            const long long y = stem.getStop() - k;
            if (x < 0 || y < 0 || x >= n || y >= n) {
                vecRangeError();
            }
            if (x == y) {
                if (selfPairs != nullptr) {
                    selfPairs->push_back(static_cast<int>(x));
                }
            } else {
                cells.emplace_back(static_cast<int>(std::min(x, y)), static_cast<int>(std::max(x, y)));
            }
        }
    }
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    if (selfPairs != nullptr) {
        std::sort(selfPairs->begin(), selfPairs->end());
        selfPairs->erase(std::unique(selfPairs->begin(), selfPairs->end()), selfPairs->end());
    }
    return cells;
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

// Delimiter classes, always processed in this order.
const char* const kAllowedPairs[] = {"()", "[]", "<>", "aA", "bB", "cC", "dD"};

// Writes the stem into the string in place; positions outside it are refused.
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

std::string readFasta(std::istream& is) {
    std::string line = trimWhiteSpaceFromString(getLine(is));
    if (line.empty()) {
        return std::string();
    }
    std::string data;
    if (line[0] != FASTA_CHAR) {
        data = line;
    }
    while (is.good()) {
        line = trimWhiteSpaceFromString(getLine(is));
        if (line.empty()) {
            continue;
        }
        if (line[0] == FASTA_CHAR) {
            break;
        }
        data += line;
    }
    return removeWhiteSpaceFromString(data);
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

// The pairs of one delimiter class in a masked string, with the failures and
// the warning of the matrix form.
void classCells(const std::string& sec, char d1, char d2, CellList& cells) {
    for (char c : sec) {
        if (c == d1) {
            break;
        }
        if (c == d2) {
            std::swap(d1, d2);
            break;
        }
    }
    std::vector<int> stack;
    for (std::size_t i = 0; i < sec.size(); ++i) {
        const char c = sec[i];
        if (c == d1) {
            stack.push_back(static_cast<int>(i));
        } else if (c == d2) {
            if (stack.empty()) {
                ERROR("Illegal secondary structure!");
            }
            cells.emplace_back(stack.back(), static_cast<int>(i));
            stack.pop_back();
        } else if (c == '.' || c == '-') {
            continue;
        } else {
            std::cout << ":" << c << ":" << std::endl;
            ERROR("Illegal character in secondary structure found.");
        }
    }
    if (!stack.empty()) {
        std::cout << "Warning: not matching set of delimiters in secondary structure: " << d1 << " " << d2
                  << " " << sec << std::endl;
    }
}

}  // namespace

Vec<Vec<double>> secToMatrix(const std::string& sec, double val, char d1, char d2) {
    Vec<Vec<double>> result = makeSquareMatrix(sec.size());
    CellList cells;
    classCells(sec, d1, d2, cells);
    for (const std::pair<int, int>& cell : cells) {
        result[static_cast<std::size_t>(cell.first)][static_cast<std::size_t>(cell.second)] = val;
        result[static_cast<std::size_t>(cell.second)][static_cast<std::size_t>(cell.first)] = val;
    }
    return result;
}

Vec<Vec<double>> secToMatrix(const std::string& sec, double val, unsigned int& pkCounter) {
    pkCounter = 0;
    const char defaultChar = '-';
    bool found = false;
    Vec<Vec<double>> result;
    std::string masked = applyMask(sec, kAllowedPairs[0], defaultChar, found);
    if (found) {
        result = secToMatrix(masked, val, kAllowedPairs[0][0], kAllowedPairs[0][1]);
        ++pkCounter;
    } else {
        result = makeSquareMatrix(sec.size());
    }
    for (std::size_t k = 1; k < sizeof(kAllowedPairs) / sizeof(kAllowedPairs[0]); ++k) {
        masked = applyMask(sec, kAllowedPairs[k], defaultChar, found);
        if (!found) {
            continue;
        }
        ++pkCounter;
        Vec<Vec<double>> classMatrix = secToMatrix(masked, val, kAllowedPairs[k][0], kAllowedPairs[k][1]);
        if (classMatrix.size() != result.size()) {
            ERROR("Internal error in line 1128!");
        }
        for (std::size_t i = 0; i < classMatrix.size(); ++i) {
            for (std::size_t j = 0; j < classMatrix[i].size(); ++j) {
                if (classMatrix[i][j] >= val) {
                    result[i][j] = val;
                }
            }
        }
    }
    return result;
}


CellList secToCells(const std::string& sec, unsigned int& pkCounter) {
    pkCounter = 0;
    CellList cells;
    for (const char* pair : kAllowedPairs) {
        bool found = false;
        const std::string masked = applyMask(sec, pair, '-', found);
        if (found) {
            ++pkCounter;
            classCells(masked, pair[0], pair[1], cells);
        }
    }
    return cells;
}

Vec<Stem> stemsFromBracketFasta(std::istream& is, unsigned int& pkCounter, unsigned int& length, Method method) {
    std::string sec = readFasta(is);
    ASSERT(!sec.empty());
    if (method == Method::sparse) {
        CellList cells = secToCells(sec, pkCounter);
        length = static_cast<unsigned int>(sec.size());
        return generateStemsFromCells(std::move(cells), 0, "");
    }
    Vec<Vec<double>> matrix = secToMatrix(sec, 1.0, pkCounter);
    length = static_cast<unsigned int>(matrix.size());
    return generateStemsFromMatrix(matrix, 0, 0.9, "");
}

bool isStemConflicting(const Stem& stem1, const Stem& stem2) {
    const int a1 = stem1.getStart(), b1 = stem1.getStop();
    const int a2 = stem2.getStart(), b2 = stem2.getStop();
    return (a1 < a2 && a2 < b1 && b1 < b2) || (a2 < a1 && a1 < b2 && b2 < b1);
}

bool isPseudoKnotStem(const Vec<Stem>& stem, unsigned int n) {
    for (unsigned int i = 0; i < n; ++i) {
        if (isStemConflicting(stem[i], stem[n])) {
            return true;
        }
    }
    return false;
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

// Answers isPseudoKnotStem for the stems in list order in logarithmic time:
// a stem (a, b) crosses an earlier one when an earlier stop lies strictly
// inside (a, b) with its start before a, or an earlier start lies strictly
// inside (a, b) with its stop after b. Stems with start not below stop cross
// nothing.
class CrossingIndex {
public:
    explicit CrossingIndex(const Vec<Stem>& stems) {
        for (const Stem& stem : stems) {
            coords_.push_back(stem.getStart());
            coords_.push_back(stem.getStop());
        }
        std::sort(coords_.begin(), coords_.end());
        coords_.erase(std::unique(coords_.begin(), coords_.end()), coords_.end());
        size_ = 1;
        while (size_ < coords_.size()) {
            size_ *= 2;
        }
        maxStop_.assign(2 * size_, kNone);
        minStart_.assign(2 * size_, kAll);
    }

    bool crossesEarlier(const Stem& stem) const {
        const long long a = stem.getStart(), b = stem.getStop();
        if (!(a < b)) {
            return false;
        }
        // Coordinates strictly between a and b.
        const std::size_t lo = static_cast<std::size_t>(std::upper_bound(coords_.begin(), coords_.end(), a) - coords_.begin());
        const std::size_t hi = static_cast<std::size_t>(std::lower_bound(coords_.begin(), coords_.end(), b) - coords_.begin());
        if (lo >= hi) {
            return false;
        }
        return query(maxStop_, lo, hi, true) > b || query(minStart_, lo, hi, false) < a;
    }

    void insert(const Stem& stem) {
        const long long a = stem.getStart(), b = stem.getStop();
        if (!(a < b)) {
            return;
        }
        update(maxStop_, index(a), b, true);
        update(minStart_, index(b), a, false);
    }

private:
    static constexpr long long kNone = -(1LL << 40);
    static constexpr long long kAll = 1LL << 40;

    std::size_t index(long long v) const {
        return static_cast<std::size_t>(std::lower_bound(coords_.begin(), coords_.end(), v) - coords_.begin());
    }
    void update(std::vector<long long>& tree, std::size_t i, long long v, bool takeMax) {
        i += size_;
        tree[i] = takeMax ? std::max(tree[i], v) : std::min(tree[i], v);
        for (i /= 2; i >= 1; i /= 2) {
            tree[i] = takeMax ? std::max(tree[2 * i], tree[2 * i + 1]) : std::min(tree[2 * i], tree[2 * i + 1]);
        }
    }
    // Maximum (or minimum) over the coordinates lo .. hi - 1.
    long long query(const std::vector<long long>& tree, std::size_t lo, std::size_t hi, bool takeMax) const {
        long long result = takeMax ? kNone : kAll;
        for (lo += size_, hi += size_; lo < hi; lo /= 2, hi /= 2) {
            if (lo & 1) {
                result = takeMax ? std::max(result, tree[lo]) : std::min(result, tree[lo]);
                ++lo;
            }
            if (hi & 1) {
                --hi;
                result = takeMax ? std::max(result, tree[hi]) : std::min(result, tree[hi]);
            }
        }
        return result;
    }

    std::vector<long long> coords_;
    std::size_t size_ = 1;
    std::vector<long long> maxStop_;
    std::vector<long long> minStart_;
};

}  // namespace

std::string stemsToBracketFasta(const Vec<Stem>& stemsOrig, const std::string& sequence, Method method) {
    ASSERT(!sequence.empty());
    // Longest first; stems of equal length keep their order.
    Vec<Stem> stems = stemsOrig;
    std::stable_sort(stems.begin(), stems.end(),
                     [](const Stem& a, const Stem& b) { return a.getLength() > b.getLength(); });
    std::string result(sequence.size(), '-');
    char pseudoChar = 'A';
    CrossingIndex crossings(method == Method::sparse ? stems : Vec<Stem>());
    for (unsigned int i = 0; i < stems.size(); ++i) {
        const bool pseudoKnotted =
            method == Method::sparse ? crossings.crossesEarlier(stems[i]) : isPseudoKnotStem(stems, i);
        if (pseudoKnotted) {
            markStem(result, stems[i], pseudoChar, pseudoChar);
            pseudoChar = static_cast<char>(pseudoChar + 1);
        } else {
            markStem(result, stems[i], '(', ')');
        }
        if (method == Method::sparse) {
            crossings.insert(stems[i]);
        }
    }
    return result;
}

std::string stemsToBracketFasta(const Vec<Stem>& stems, unsigned int len, Method method) {
    ASSERT(len > 0);
    return stemsToBracketFasta(stems, std::string(len, '-'), method);
}

// ====================================== connection tables and partner lists

namespace {

// The partner list and the sequence must have the same length.
void requireConnectionLength(std::size_t listSize, const std::string& s) {
    if (!s.empty() && s.size() != listSize) {
        assertionFailed(RIBOMORPH_SOURCE_NAME, __LINE__, "convertConnectionsToStems");
    }
    if (s.size() != listSize) {
        ERROR("Internal error in line 17!");
    }
}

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
        for (long long k = 0; k < stem.getLength(); ++k) {
            const long long a = stem.getStart() + k;
            const long long b = stem.getStop() - k;
            if (a >= size || b < 0) {
                ERROR("Stem index out of bounds!");
            }
            list[at(a)] = static_cast<int>(b);
            list[at(b)] = static_cast<int>(a);
        }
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
            std::cout << "Strange line: " << line << std::endl;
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

void writeCtSingle(std::ostream& os, const Vec<Stem>& stems, const std::string& sequence) {
    const std::size_t n = sequence.size();
    Vec<int> partners = convertStemsToConnections(stems, static_cast<unsigned int>(n));
    // The table is written in chunks; the lines before a failing one are
    // written before the run ends.
    std::string chunk = std::to_string(n) + '\n';
    char line[128];
    for (std::size_t i = 0; i < n; ++i) {
        const long long index = static_cast<long long>(i);
        std::size_t length = 0;
        bool fits = appendCtField(line, length, index + 1, 5);
        if (fits) {
            line[length++] = ' ';
            line[length++] = sequence[i] == '.' ? '-' : sequence[i];
            fits = appendCtField(line, length, index, 6) && appendCtField(line, length, index + 2, 6) &&
                   appendCtField(line, length, static_cast<long long>(partners[i]) + 1, 6) &&
                   appendCtField(line, length, index + 1, 6);
        }
        if (!fits) {
            os.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            os.flush();
            ERROR("Index in CT file too large!");
        }
        line[length++] = '\n';
        chunk.append(line, length);
        if (chunk.size() >= 65536) {
            os.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            chunk.clear();
        }
    }
    os.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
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

Vec<Vec<double>> readBPL(std::istream& is, std::string& sequence) {
    readBPLSequence(is, sequence);
    Vec<Vec<double>> m = makeSquareMatrix(sequence.size());
    readBPLPairs(is, [&](unsigned int i, unsigned int j) {
        m[i][j] = 1.0;
        m[j][i] = 1.0;
    });
    return m;
}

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

void writeBPLStems(std::ostream& os, const std::string& name, const std::string& sequence,
                   const Vec<Stem>& stems) {
    os << FASTA_CHAR << name << '\n' << sequence << '\n' << '\n' << "$ list1" << '\n';
    for (const Stem& stem : stems) {
        for (long long k = 0; k < stem.getLength(); ++k) {
            os << stem.getStart() + k + 1 << ' ' << stem.getStop() - k + 1 << '\n';
        }
    }
    os << '\n';
    os.flush();
}

// =================================================== folding-program output

namespace StemTools {

Vec<Stem> readRNAfold(std::istream& is, std::string& sequence, Method method) {
    std::string line = getLine(is);
    if (line.empty()) {
        ERROR("readRNAfoldUnexcected empty first line encountered.");
    }
    if (line[0] == FASTA_CHAR) {
        line = getLine(is);
    }
    sequence = line;
    std::string structure = getLine(is);
    // Folding programs write the energy after the structure, as in
    // "(((...))) (-1.20)": only the first word is the structure.
    const std::size_t blank = structure.find_first_of(" \t\n\v\f\r");
    if (blank != std::string::npos) {
        structure.erase(blank);
    }
    unsigned int counter = 0;
    if (method == Method::sparse) {
        return generateStemsFromCells(secToCells(structure, counter), 1, sequence);
    }
    Vec<Vec<double>> matrix = secToMatrix(structure, 1.0, counter);
    return generateStemsFromMatrix(matrix, 1, 0.5, sequence);
}

}  // namespace StemTools
