// The checks of what ribomorph writes, one per family of outputs
// (outputcheck.h). Each family reads the output by the rules its readers
// would use and gives, besides what is wrong, the records it read: their
// lengths, pairs and strands where the format says them, to be held to the
// structures written where those are known.
#include "outputcheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace outputcheck {

bool sharesPositions(const ribomorph::Structure& s) {
    // A mark per position, not a set or a sort: a region list's helix may
    // give millions of pairs, and this runs several times per input.
    long long first = 0;
    long long last = 0;
    for (const ribomorph::Pair& p : s.pairs) {
        if (p.first == p.second) {
            return true;
        }
        first = std::min({first, static_cast<long long>(p.first), static_cast<long long>(p.second)});
        last = std::max({last, static_cast<long long>(p.first), static_cast<long long>(p.second)});
    }
    if (last - first >= (1LL << 28)) {
        std::vector<long long> ends;
        ends.reserve(2 * s.pairs.size());
        for (const ribomorph::Pair& p : s.pairs) {
            ends.push_back(p.first);
            ends.push_back(p.second);
        }
        std::sort(ends.begin(), ends.end());
        return std::adjacent_find(ends.begin(), ends.end()) != ends.end();
    }
    std::vector<bool> seen(static_cast<std::size_t>(last - first) + 1);
    for (const ribomorph::Pair& p : s.pairs) {
        for (const long long at : {static_cast<long long>(p.first), static_cast<long long>(p.second)}) {
            const auto mark = static_cast<std::size_t>(at - first);
            if (seen[mark]) {
                return true;
            }
            seen[mark] = true;
        }
    }
    return false;
}

namespace {

using ribomorph::Structure;

// ------------------------------------------------------------- reading

// The lines of a text; a last line without its line end counts too.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t k = 0;
    while (k < line.size()) {
        while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) {
            ++k;
        }
        const std::size_t start = k;
        while (k < line.size() && line[k] != ' ' && line[k] != '\t') {
            ++k;
        }
        if (k > start) {
            words.push_back(line.substr(start, k - start));
        }
    }
    return words;
}

// The fields of a line between tabs, empty ones too.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// A count of at most 15 digits, no sign.
bool isCount(std::string_view word, long long& value) {
    if (word.empty() || word.size() > 15 || word.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    value = std::stoll(std::string(word));
    return true;
}

bool isInteger(std::string_view word, long long& value) {
    const bool negative = !word.empty() && word[0] == '-';
    if (!isCount(negative ? word.substr(1) : word, value)) {
        return false;
    }
    value = negative ? -value : value;
    return true;
}

bool isNumber(std::string_view word, double& value) {
    const std::string text(word);
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// A base letter as the tables write it: one printable sign.
bool isLetter(std::string_view word) {
    return word.size() == 1 && static_cast<unsigned char>(word[0]) > ' ' && static_cast<unsigned char>(word[0]) < 0x7f;
}

bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

std::string lineAt(std::size_t lineIndex) {
    return "line " + std::to_string(lineIndex + 1);
}

std::string pairText(const std::pair<long long, long long>& p) {
    return "(" + std::to_string(p.first + 1) + ", " + std::to_string(p.second + 1) + ")";
}

Pairs normalised(Pairs pairs) {
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

// ------------------------------------------------- records against known

// What a record of an output says of its structure; a length of -1 and
// hasPairs or hasStrands false where the format does not say.
struct Record {
    long long length = -1;
    Pairs pairs;
    bool hasPairs = true;
    std::vector<long long> strandStarts;
    bool hasStrands = false;
};

std::string firstDifference(const Pairs& written, const Pairs& known) {
    for (const auto& p : written) {
        if (!std::binary_search(known.begin(), known.end(), p)) {
            return "it writes the pair " + pairText(p) + ", which the structure does not have";
        }
    }
    for (const auto& p : known) {
        if (!std::binary_search(written.begin(), written.end(), p)) {
            return "it loses the pair " + pairText(p);
        }
    }
    return "";
}

std::string holdToKnown(const std::vector<Record>& records, const Written& w, const std::string& what) {
    if (w.structures.empty()) {
        return "";
    }
    if (records.size() != w.structures.size()) {
        return what + ": " + std::to_string(records.size()) + " records written for " +
               std::to_string(w.structures.size()) + " structures";
    }
    for (std::size_t k = 0; k < records.size(); ++k) {
        const Record& r = records[k];
        const Structure& s = w.structures[k];
        const std::string record = what + ", record " + std::to_string(k + 1) + ": ";
        if (r.length >= 0 && r.length != static_cast<long long>(s.length)) {
            return record + std::to_string(r.length) + " positions written for a structure of " +
                   std::to_string(s.length);
        }
        if (r.hasPairs && !sharesPositions(s)) {
            const std::string difference = firstDifference(normalised(r.pairs), pairsOf(s));
            if (!difference.empty()) {
                return record + difference;
            }
        }
        std::vector<long long> starts(s.strandStarts.begin(), s.strandStarts.end());
        if (r.hasStrands && r.strandStarts != starts) {
            return record + "the strands written start elsewhere than the structure's";
        }
    }
    return "";
}

// Partners counted from 1, 0 for none: in range, not itself, mutual (but
// where a position is in two pairs, which a table cannot show); the pairs
// they make.
std::string partnersToPairs(const std::vector<long long>& partner, const std::string& what, Pairs& pairs,
                            bool shared = false) {
    const long long n = static_cast<long long>(partner.size()) - 1;
    for (long long i = 1; i <= n; ++i) {
        const long long p = partner[static_cast<std::size_t>(i)];
        if (p < 0 || p > n || p == i || (p > 0 && !shared && partner[static_cast<std::size_t>(p)] != i)) {
            return what + ": position " + std::to_string(i) + " has the partner " + std::to_string(p) +
                   ", which does not name it back";
        }
        if (p > i) {
            pairs.emplace_back(i - 1, p - 1);
        }
    }
    return "";
}

// ---------------------------------------------------------------- tables

// One CT table line: "index letter previous next partner index-in-strand".
struct CtLine {
    long long index = 0, previous = 0, next = 0, partner = 0, again = 0;
};

bool readCtLine(std::string_view line, CtLine& c) {
    const std::vector<std::string_view> w = wordsOf(line);
    return w.size() == 6 && isCount(w[0], c.index) && isLetter(w[1]) && isCount(w[2], c.previous) &&
           isCount(w[3], c.next) && isCount(w[4], c.partner) && isCount(w[5], c.again);
}

// The n lines of one table from lines[at]: numbered 1 to n, the chain of
// previous and next broken only where a strand ends (then next 0 at each
// strand's last line, the last one's too; else n + 1 there), each strand
// numbered from 1 in the last column.
std::string readCtTable(const std::vector<std::string_view>& lines, std::size_t at, long long n, bool shared,
                        Record& r) {
    std::vector<CtLine> table(static_cast<std::size_t>(n));
    bool breaks = false;
    for (long long i = 1; i <= n; ++i) {
        CtLine& c = table[static_cast<std::size_t>(i - 1)];
        if (!readCtLine(lines[at + static_cast<std::size_t>(i) - 1], c) || c.index != i) {
            return "CT: " + lineAt(at + static_cast<std::size_t>(i) - 1) + " is no table line numbered " +
                   std::to_string(i);
        }
        breaks = breaks || (i > 1 && c.previous == 0);
    }
    std::vector<long long> partner(static_cast<std::size_t>(n) + 1, 0);
    long long strandStart = 1;
    for (long long i = 1; i <= n; ++i) {
        const CtLine& c = table[static_cast<std::size_t>(i - 1)];
        const bool first = i == 1 || table[static_cast<std::size_t>(i - 2)].next == 0;
        if (first) {
            strandStart = i;
            if (i > 1) {
                r.strandStarts.push_back(i - 1);
            }
        }
        const bool last = i == n || c.next == 0;
        const long long lastNext = breaks ? 0 : n + 1;
        if ((first && c.previous != 0) || (!first && c.previous != i - 1) || (last && c.next != lastNext) ||
            (!last && c.next != i + 1) || c.again != i - strandStart + 1) {
            return "CT: " + lineAt(at + static_cast<std::size_t>(i) - 1) +
                   " breaks the chain of previous, next and strand numbers";
        }
        partner[static_cast<std::size_t>(i)] = c.partner;
    }
    r.length = n;
    r.hasStrands = true;
    return partnersToPairs(partner, "CT", r.pairs, shared);
}

// One table after the other under its header, a count and maybe a name;
// shared: a structure written has a position in two pairs, which the table
// gives the partner of the later one.
std::string checkCt(std::string_view output, bool shared, std::vector<Record>& records) {
    const std::vector<std::string_view> lines = linesOf(output);
    std::size_t at = 0;
    while (at < lines.size()) {
        const std::vector<std::string_view> header = wordsOf(lines[at]);
        long long n = 0;
        if (header.empty() || !isCount(header[0], n) || static_cast<long long>(lines.size() - at - 1) < n) {
            return "CT: the header at " + lineAt(at) + " does not count the lines after it";
        }
        Record r;
        if (const std::string fault = readCtTable(lines, at + 1, n, shared, r); !fault.empty()) {
            return fault;
        }
        records.push_back(r);
        at += static_cast<std::size_t>(n) + 1;
    }
    return "";
}

// One record after the other, each under its "# name" line.
std::string checkBpseq(std::string_view output, std::vector<Record>& records) {
    const std::vector<std::string_view> lines = linesOf(output);
    std::size_t at = 0;
    while (at < lines.size()) {
        if (!startsWith(lines[at], "# ")) {
            return "BPSEQ: no \"# name\" line at " + lineAt(at);
        }
        std::vector<long long> partner(1, 0);
        std::size_t k = at + 1;
        for (; k < lines.size() && !startsWith(lines[k], "# "); ++k) {
            const std::vector<std::string_view> w = wordsOf(lines[k]);
            long long index = 0, p = 0;
            if (w.size() != 3 || !isCount(w[0], index) || index != static_cast<long long>(k - at) ||
                !isLetter(w[1]) || !isCount(w[2], p)) {
                return "BPSEQ: " + lineAt(k) + " is no line \"" + std::to_string(k - at) + " letter partner\"";
            }
            partner.push_back(p);
        }
        Record r;
        r.length = static_cast<long long>(partner.size()) - 1;
        if (const std::string fault = partnersToPairs(partner, "BPSEQ", r.pairs); !fault.empty()) {
            return fault;
        }
        records.push_back(r);
        at = k;
    }
    return "";
}

// ">name", the sequence (maybe empty), a blank line, "$ list1", a line
// "i j" per pair counted from 1 (i < j, within the sequence; where a
// position is in two pairs, a helix of the input may run past itself), a
// blank line.
std::string checkBasePairList(std::string_view output, bool shared, std::vector<Record>& records) {
    const std::vector<std::string_view> lines = linesOf(output);
    std::size_t at = 0;
    while (at < lines.size()) {
        if (lines.size() - at < 5 || !startsWith(lines[at], ">") || !lines[at + 2].empty() ||
            lines[at + 3] != "$ list1") {
            return "base-pair list: no record of \">name\", sequence, blank line and \"$ list1\" at " + lineAt(at);
        }
        const long long n = static_cast<long long>(lines[at + 1].size());
        Record r;
        r.length = n > 0 ? n : -1;
        std::size_t k = at + 4;
        for (; k < lines.size() && !lines[k].empty(); ++k) {
            const std::vector<std::string_view> w = wordsOf(lines[k]);
            long long i = 0, j = 0;
            if (w.size() != 2 || !isCount(w[0], i) || !isCount(w[1], j) || i < 1 || j < 1 || (i >= j && !shared) ||
                (n > 0 && std::max(i, j) > n)) {
                return "base-pair list: " + lineAt(k) + " is no pair \"i j\" with 1 <= i < j <= " + std::to_string(n);
            }
            r.pairs.emplace_back(std::min(i, j) - 1, std::max(i, j) - 1);
        }
        if (k == lines.size()) {
            return "base-pair list: the record at " + lineAt(at) + " does not end with a blank line";
        }
        records.push_back(r);
        at = k + 1;
    }
    return "";
}

constexpr long long kLongestHelixUnrolled = 100000;

// One region per line: " k )", start, stop, length, energy and the letters
// of both strands of the helix (both empty without a sequence); k counts
// from 1 in each record.
std::string checkRegionLine(std::string_view line, std::size_t index, long long expected, int offset, bool shared,
                            Record& r, bool& starts) {
    const std::vector<std::string_view> f = fieldsOf(line);
    long long k = 0, start = 0, stop = 0, length = 0;
    double energy = 0;
    const std::vector<std::string_view> label = f.empty() ? std::vector<std::string_view>{} : wordsOf(f[0]);
    if (f.size() != 7 || label.size() != 2 || label[1] != ")" || !isCount(label[0], k) || !isInteger(f[1], start) ||
        !isInteger(f[2], stop) || !isCount(f[3], length) || !isNumber(f[4], energy)) {
        return "region list: " + lineAt(index) + " is no region \" k )\\tstart\\tstop\\tlength\\tenergy\\tletters\\tletters\"";
    }
    starts = k == 1;
    if (k != 1 && k != expected) {
        return "region list: " + lineAt(index) + " is numbered " + std::to_string(k) + " after " +
               std::to_string(expected - 1);
    }
    // A helix of the input that runs past itself (a position in two pairs)
    // or holds no pair (length 0) is written as it came; where the structure
    // is known, its pairs are held to the structure's.
    if (start < 1 || (length > 0 && !shared && start + length - 1 >= stop - length + 1)) {
        return "region list: " + lineAt(index) + " is no helix: its two strands overlap or start before 1";
    }
    const bool letters = !f[5].empty() || !f[6].empty();
    if (letters && (static_cast<long long>(f[5].size()) != length || static_cast<long long>(f[6].size()) != length)) {
        return "region list: " + lineAt(index) + " has letters that do not fit its length " + std::to_string(length);
    }
    // A helix longer than any sequence the checks hold to (a region list's
    // own numbers, written back as they came) is not unrolled.
    if (length > kLongestHelixUnrolled) {
        r.hasPairs = false;
        return "";
    }
    for (long long j = 0; j < length; ++j) {
        const long long a = start - 1 - offset + j;
        const long long b = stop - 1 - offset - j;
        if (a != b) {
            r.pairs.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    return "";
}

std::string checkRegionList(std::string_view output, const Written& w, bool shared, std::vector<Record>& records) {
    const std::vector<std::string_view> lines = linesOf(output);
    long long expected = 1;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        Record line;
        bool starts = false;
        if (const std::string fault = checkRegionLine(lines[k], k, expected, w.offset, shared, line, starts);
            !fault.empty()) {
            return fault;
        }
        if (starts && (records.empty() || w.all)) {
            records.emplace_back();
            expected = 1;
        } else if (starts) {
            return "region list: " + lineAt(k) + " numbers a region 1 again in one structure";
        }
        records.back().pairs.insert(records.back().pairs.end(), line.pairs.begin(), line.pairs.end());
        records.back().hasPairs = records.back().hasPairs && line.hasPairs;
        ++expected;
    }
    // A structure without pairs writes no line at all.
    if (!w.all && records.empty()) {
        records.emplace_back();
    }
    return "";
}

// Rows of numbers; from a structure, n lines of n numbers per record, the
// same on both sides of the diagonal, a 1 at its pairs and 0 elsewhere. A
// matrix read is written as it came, rows of any length.
std::string checkMatrix(std::string_view output, bool matrixInput, std::vector<Record>& records) {
    const std::vector<std::string_view> lines = linesOf(output);
    if (matrixInput) {
        for (std::size_t k = 0; k < lines.size(); ++k) {
            double value = 0;
            const std::vector<std::string_view> row = wordsOf(lines[k]);
            if (!std::all_of(row.begin(), row.end(), [&](std::string_view v) { return isNumber(v, value); })) {
                return "matrix: " + lineAt(k) + " is no row of numbers";
            }
        }
        return "";
    }
    std::size_t at = 0;
    while (at < lines.size()) {
        const std::size_t n = wordsOf(lines[at]).size();
        if (n == 0 || lines.size() - at < n) {
            return "matrix: the row at " + lineAt(at) + " is not the first of as many rows as it has numbers";
        }
        std::vector<std::vector<std::string_view>> rows;
        for (std::size_t i = 0; i < n; ++i) {
            rows.push_back(wordsOf(lines[at + i]));
            double value = 0;
            if (rows.back().size() != n ||
                !std::all_of(rows.back().begin(), rows.back().end(), [&](std::string_view v) { return isNumber(v, value); })) {
                return "matrix: " + lineAt(at + i) + " is no row of " + std::to_string(n) + " numbers";
            }
        }
        Record r;
        r.length = static_cast<long long>(n);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i; j < n; ++j) {
                if (rows[i][j] != rows[j][i]) {
                    return "matrix: the cells (" + std::to_string(i + 1) + ", " + std::to_string(j + 1) +
                           ") and (" + std::to_string(j + 1) + ", " + std::to_string(i + 1) + ") differ";
                }
                // A cell on the diagonal is no pair (a region list's helix
                // that runs past itself adds one, as it came).
                if (rows[i][j] != "0" && i != j) {
                    r.pairs.emplace_back(static_cast<long long>(i), static_cast<long long>(j));
                }
            }
        }
        records.push_back(r);
        at += n;
    }
    return "";
}

std::string checkLengths(std::string_view output, std::vector<Record>& records) {
    const std::vector<std::string_view> lines = linesOf(output);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        Record r;
        if (!isCount(lines[k], r.length)) {
            return "length: " + lineAt(k) + " is no count";
        }
        r.hasPairs = false;
        records.push_back(r);
    }
    return "";
}

// --------------------------------------------------------- bracket lines

// The signs of a notation: the unpaired sign, the bracket kinds (opening and
// closing at the same place), and whether letters pair: upper case opening
// and lower case closing, or (the classic bracket line) one upper-case
// letter at both ends of a helix.
struct Alphabet {
    char unpaired = '.';
    std::string_view opens;
    std::string_view closes;
    bool letterAtBothEnds = false;
};

bool alphabetOf(std::string_view notation, bool stockholm, Alphabet& a) {
    if (notation == "classic") {
        a = {'-', "(", ")", !stockholm};
    } else if (notation == "dotbracket") {
        a = stockholm ? Alphabet{'.', "(", ")", false} : Alphabet{'.', "([{<", ")]}>", false};
    } else if (notation == "wuss") {
        a = {'.', "<", ">", false};
    } else {
        return false;
    }
    return true;
}

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}

// The stacks of open pairs while a line is read.
struct OpenPairs {
    std::vector<std::vector<long long>> kinds;
    std::map<char, std::vector<long long>> letters;
};

// One pair sign at position pos; false when it closes nothing.
bool takePairSign(char c, long long pos, const Alphabet& a, OpenPairs& open, BracketReading& out) {
    const auto close = [&](std::vector<long long>& stack) {
        if (stack.empty()) {
            return false;
        }
        out.pairs.emplace_back(stack.back(), pos);
        stack.pop_back();
        return true;
    };
    if (const std::size_t kind = a.opens.find(c); kind != std::string_view::npos) {
        open.kinds[kind].push_back(pos);
    } else if (const std::size_t closing = a.closes.find(c); closing != std::string_view::npos) {
        return close(open.kinds[closing]);
    } else if (isUpper(c)) {
        open.letters[c].push_back(pos);
    } else {
        return close(open.letters[static_cast<char>(c - 'a' + 'A')]);
    }
    return true;
}

// What is left open at the end; a classic letter pairs the first half of
// its places with the second half, innermost with innermost.
std::string closeLetters(const Alphabet& a, OpenPairs& open, bool lenient, BracketReading& out) {
    for (const auto& stack : open.kinds) {
        if (!stack.empty() && !lenient) {
            return "the bracket at position " + std::to_string(stack.back() + 1) + " is never closed";
        }
    }
    for (auto& [letter, places] : open.letters) {
        if (!a.letterAtBothEnds) {
            if (!places.empty() && !lenient) {
                return "the letter " + std::string(1, letter) + " at position " + std::to_string(places.back() + 1) +
                       " is never closed";
            }
            continue;
        }
        if (places.size() % 2 == 1 && !lenient) {
            return "the letter " + std::string(1, letter) + " marks an odd number of places";
        }
        const std::size_t half = places.size() / 2;
        for (std::size_t k = 0; k < half; ++k) {
            out.pairs.emplace_back(places[half - 1 - k], places[half + k]);
        }
    }
    out.pairs = normalised(out.pairs);
    return "";
}

std::string readBracket(std::string_view line, std::string_view notation, bool stockholm, bool strands,
                        bool lenient, BracketReading& out) {
    Alphabet a;
    if (!alphabetOf(notation, stockholm, a)) {
        return "no notation \"" + std::string(notation) + "\"";
    }
    OpenPairs open;
    open.kinds.resize(a.opens.size());
    out = {};
    long long pos = 0;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (c == '&') {
            if (!strands || k == 0 || k + 1 == line.size() || line[k - 1] == '&') {
                return "'&' at sign " + std::to_string(k + 1) + " marks no break between two strands";
            }
            out.strandStarts.push_back(pos);
            continue;
        }
        const bool pairSign = a.opens.find(c) != std::string_view::npos ||
                              a.closes.find(c) != std::string_view::npos || isUpper(c) ||
                              (isLower(c) && !a.letterAtBothEnds);
        if (c != a.unpaired && !pairSign) {
            return "'" + std::string(1, c) + "' at position " + std::to_string(pos + 1) + " is no sign of the " +
                   std::string(notation) + " notation";
        }
        if (pairSign && !takePairSign(c, pos, a, open, out) && !lenient) {
            return "'" + std::string(1, c) + "' at position " + std::to_string(pos + 1) + " closes no pair";
        }
        ++pos;
    }
    out.length = pos;
    return closeLetters(a, open, lenient, out);
}

// How the records of a bracket output are laid out: a '>' line, a sequence
// line (in the columns of the bracket line, '&' at the same places), the
// bracket line; whether it marks strands and writes the structure itself
// (the per-row outputs write the pairs each row can form).
struct BracketLayout {
    bool name = false;
    bool sequence = false;
    bool strands = false;
    bool structure = true;
};

BracketLayout bracketLayoutOf(int outputId) {
    switch (outputId) {
        case 2:
            return {true, false, true, true};
        case 7:
            return {false, false, true, true};
        case 17:
            return {false, true, true, true};
        case 20:
            return {true, true, true, true};
        default:  // 10 and 13, one record per row
            return {false, true, false, false};
    }
}

std::string checkSequenceLine(std::string_view sequence, std::string_view bracket, std::size_t index) {
    if (sequence.size() != bracket.size()) {
        return "bracket output: the sequence at " + lineAt(index) + " has " + std::to_string(sequence.size()) +
               " signs and its bracket line " + std::to_string(bracket.size());
    }
    for (std::size_t k = 0; k < sequence.size(); ++k) {
        if ((sequence[k] == '&') != (bracket[k] == '&')) {
            return "bracket output: the sequence at " + lineAt(index) + " and its bracket line mark strands at "
                   "other places";
        }
    }
    return "";
}

std::string checkBracketOutput(std::string_view output, const Written& w, std::vector<Record>& records) {
    const BracketLayout layout = bracketLayoutOf(w.outputId);
    const std::vector<std::string_view> lines = linesOf(output);
    const std::size_t size = (layout.name ? 1 : 0) + (layout.sequence ? 1 : 0) + 1;
    if (lines.size() % size != 0) {
        return "bracket output: " + std::to_string(lines.size()) + " lines are no records of " +
               std::to_string(size) + " lines";
    }
    for (std::size_t at = 0; at < lines.size(); at += size) {
        const std::size_t bracketLine = at + size - 1;
        if (layout.name && !startsWith(lines[at], ">")) {
            return "bracket output: no '>' line at " + lineAt(at);
        }
        if (layout.sequence) {
            if (const std::string fault = checkSequenceLine(lines[bracketLine - 1], lines[bracketLine], bracketLine - 1);
                !fault.empty()) {
                return fault;
            }
        }
        const std::size_t record = at / size;
        const bool lenient = w.notation == "classic" &&
                             (record < w.structures.size() ? sharesPositions(w.structures[record])
                                                           : w.structures.empty() && w.mayShare);
        BracketReading reading;
        if (const std::string fault =
                readBracket(lines[bracketLine], w.notation, false, layout.strands, lenient, reading);
            !fault.empty()) {
            return "bracket output, " + lineAt(bracketLine) + ": " + fault;
        }
        Record r;
        r.length = reading.length;
        r.pairs = reading.pairs;
        r.strandStarts = reading.strandStarts;
        r.hasStrands = true;
        r.hasPairs = !lenient;
        records.push_back(r);
    }
    return "";
}

// -------------------------------------------------------------- Stockholm

// The pieces of a Stockholm file: rows, #=GR and #=GC lines by name, each
// joined over the blocks, in the order first met.
struct StockholmPieces {
    std::vector<std::string> names;
    std::map<std::string, std::string> data;
    std::size_t rows = 0;
    // Rows that share a name (the writer warns: readers refuse them), kept
    // apart by their place in the block.
    bool sharedNames = false;
};

// One line of a block: its name (rows alone; "#=GR name tag" and
// "#=GC tag" keep their words) and its data.
bool splitStockholmLine(std::string_view line, std::string& name, std::string_view& data) {
    const std::vector<std::string_view> w = wordsOf(line);
    const std::size_t words = startsWith(line, "#=GR ") ? 4 : startsWith(line, "#=GC ") ? 3 : 2;
    if (w.size() != words) {
        return false;
    }
    name.clear();
    for (std::size_t k = 0; k + 1 < words; ++k) {
        name += (k == 0 ? "" : " ") + std::string(w[k]);
    }
    data = w.back();
    return true;
}

std::string readStockholmBlocks(const std::vector<std::string_view>& lines, StockholmPieces& p) {
    std::map<std::string, int> inBlock;
    std::size_t width = 0;
    for (std::size_t k = 1; k + 1 < lines.size(); ++k) {
        const std::string_view line = lines[k];
        if (wordsOf(line).empty()) {
            inBlock.clear();
            continue;
        }
        if (startsWith(line, "#=GF ") || startsWith(line, "#=GS ")) {
            continue;
        }
        std::string name;
        std::string_view data;
        if (!splitStockholmLine(line, name, data)) {
            return "Stockholm: " + lineAt(k) + " is no row, #=GR, #=GC, #=GF or #=GS line";
        }
        if (inBlock.empty()) {
            width = data.size();
        }
        const int seen = inBlock[name]++;
        if (seen > 0 && name[0] == '#') {
            return "Stockholm: " + lineAt(k) + " repeats a markup line in its block";
        }
        if (data.size() != width) {
            return "Stockholm: " + lineAt(k) + " is not as wide as the block";
        }
        p.sharedNames = p.sharedNames || seen > 0;
        name += seen > 0 ? "\n" + std::to_string(seen) : "";
        if (p.data.find(name) == p.data.end()) {
            p.names.push_back(name);
            p.rows += name[0] == '#' ? 0 : 1;
        }
        p.data[name] += data;
    }
    return "";
}

std::string checkStockholm(std::string_view output, const Written& w, bool shared, std::vector<Record>& records) {
    const std::vector<std::string_view> lines = linesOf(output);
    if (lines.size() < 3 || lines.front() != "# STOCKHOLM 1.0" || lines.back() != "//") {
        return "Stockholm: the file does not begin with \"# STOCKHOLM 1.0\" and end with \"//\"";
    }
    StockholmPieces p;
    if (const std::string fault = readStockholmBlocks(lines, p); !fault.empty()) {
        return fault;
    }
    const auto ss = p.data.find("#=GC SS_cons");
    if (p.rows == 0 || ss == p.data.end()) {
        return "Stockholm: no rows or no #=GC SS_cons line";
    }
    for (const std::string& name : p.names) {
        if (p.data[name].size() != ss->second.size()) {
            return "Stockholm: \"" + name + "\" has " + std::to_string(p.data[name].size()) + " columns and SS_cons " +
                   std::to_string(ss->second.size());
        }
    }
    // The classic notation lets one pair overwrite another at a shared
    // position.
    const bool lenient = shared && w.notation == "classic";
    BracketReading reading;
    if (const std::string fault = readBracket(ss->second, w.notation, true, false, lenient, reading); !fault.empty()) {
        return "Stockholm SS_cons: " + fault;
    }
    const bool readBack = !lenient && !p.sharedNames;
    try {
        ribomorph::MessageList messages;
        const ribomorph::Alignment again =
            readBack ? ribomorph::readAlignment(output, messages) : ribomorph::Alignment{};
        if (readBack && (again.rows.size() != p.rows || again.structure.length != ss->second.size() ||
                         pairsOf(again.structure) != reading.pairs)) {
            return "Stockholm: the tool's reader reads other rows or pairs back";
        }
    } catch (const ribomorph::Error& e) {
        return "Stockholm: the tool's reader does not read it back: " + e.text();
    }
    Record r;
    r.length = reading.length;
    r.pairs = reading.pairs;
    r.hasPairs = !lenient;
    records.push_back(r);
    return "";
}

// -------------------------------------------------------------------- SVG

// An entity or character reference at text[k] ('&'): its length, 0 when
// none begins there. Only XML's own five names and characters XML allows.
std::size_t referenceAt(std::string_view text, std::size_t k) {
    const std::size_t end = text.find(';', k);
    if (end == std::string_view::npos || end - k > 12) {
        return 0;
    }
    const std::string_view name = text.substr(k + 1, end - k - 1);
    if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") {
        return end - k + 1;
    }
    const bool hex = startsWith(name, "#x");
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (!startsWith(name, "#") || digits.empty() ||
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string_view::npos) {
        return 0;
    }
    const long code = std::strtol(std::string(digits).c_str(), nullptr, hex ? 16 : 10);
    const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
    return allowed ? end - k + 1 : 0;
}

// Character data or an attribute's value: no '<', every '&' a reference,
// no control character XML forbids.
std::string checkCharacters(std::string_view text, std::string_view where) {
    for (std::size_t k = 0; k < text.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        if (c == '<') {
            return "SVG: a raw '<' in " + std::string(where);
        }
        if (c == '&' && referenceAt(text, k) == 0) {
            return "SVG: a raw '&' that starts no entity in " + std::string(where);
        }
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            return "SVG: a control character in " + std::string(where);
        }
    }
    return "";
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

bool isNameSign(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
}

// The attributes of a start tag (the text between its name and its end):
// name="value" or name='value', none a script, an event handler or a link.
// The pair an element names by data-first and data-second is kept.
std::string checkAttributes(std::string_view text, Pairs& pairs) {
    std::size_t k = 0;
    long long first = -1, second = -1;
    while (true) {
        while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) {
            ++k;
        }
        if (k == text.size()) {
            break;
        }
        const std::size_t start = k;
        while (k < text.size() && isNameSign(text[k])) {
            ++k;
        }
        const std::string name = lowerCase(text.substr(start, k - start));
        if (name.empty() || k + 1 >= text.size() || text[k] != '=' || (text[k + 1] != '"' && text[k + 1] != '\'')) {
            return "SVG: an attribute that is not name=\"value\"";
        }
        const std::size_t close = text.find(text[k + 1], k + 2);
        if (close == std::string_view::npos) {
            return "SVG: an attribute's value that does not end";
        }
        const std::string_view value = text.substr(k + 2, close - k - 2);
        if (startsWith(name, "on") || name.find("href") != std::string::npos ||
            lowerCase(value).find("javascript:") != std::string::npos) {
            return "SVG: an event handler or a link (" + name + ")";
        }
        if (const std::string fault = checkCharacters(value, "an attribute's value"); !fault.empty()) {
            return fault;
        }
        (name == "data-first" ? isCount(value, first) : name == "data-second" ? isCount(value, second) : false);
        k = close + 1;
    }
    if (first > 0 && second > 0) {
        pairs.emplace_back(first - 1, second - 1);
    }
    return "";
}

// A markup piece from text[k] ('<'): a declaration, a comment, an end tag or
// a start tag; where it ends.
struct Tag {
    std::string name;
    bool end = false;
    bool empty = false;
    bool skipped = false;  // a declaration <?xml ...?> or a comment
};

std::string readTag(std::string_view text, std::size_t& k, Tag& tag, Pairs& pairs) {
    const std::string_view rest = text.substr(k);
    if (startsWith(rest, "<?") || startsWith(rest, "<!--")) {
        const std::string_view closing = startsWith(rest, "<?") ? "?>" : "-->";
        const std::size_t end = text.find(closing, k + 2);
        if (end == std::string_view::npos ||
            (closing == "-->" && text.substr(k + 4, end - k - 4).find("--") != std::string_view::npos)) {
            return "SVG: a comment or a processing instruction that does not end";
        }
        tag.skipped = true;
        k = end + closing.size();
        return "";
    }
    if (startsWith(rest, "<!")) {
        return "SVG: a declaration (an entity or a document type)";
    }
    const std::size_t end = text.find('>', k);
    if (end == std::string_view::npos) {
        return "SVG: a tag that does not end";
    }
    std::string_view inside = text.substr(k + 1, end - k - 1);
    k = end + 1;
    tag.end = startsWith(inside, "/");
    inside.remove_prefix(tag.end ? 1 : 0);
    tag.empty = !tag.end && !inside.empty() && inside.back() == '/';
    inside.remove_suffix(tag.empty ? 1 : 0);
    std::size_t n = 0;
    while (n < inside.size() && isNameSign(inside[n])) {
        ++n;
    }
    tag.name = std::string(inside.substr(0, n));
    if (tag.name.empty() || (tag.end && inside.find_first_not_of(" \t\n", n) != std::string_view::npos)) {
        return "SVG: a tag without a name, or an end tag with more than its name";
    }
    const std::string lower = lowerCase(tag.name);
    if (lower == "script" || lower == "foreignobject" || lower == "iframe" || lower == "object" ||
        lower == "embed") {
        return "SVG: a <" + tag.name + "> element";
    }
    return tag.end ? "" : checkAttributes(inside.substr(n), pairs);
}

// Documents one after the other (--all), each one <svg> element whose tags
// close in order, around character data without a raw '<' or '&'.
std::string checkSvg(std::string_view output, std::vector<Record>& records) {
    std::vector<std::string> open;
    std::size_t k = 0;
    while (k < output.size()) {
        if (output[k] != '<') {
            const std::size_t next = std::min(output.find('<', k), output.size());
            const std::string_view text = output.substr(k, next - k);
            if (open.empty() && text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
                return "SVG: text outside the <svg> element";
            }
            if (const std::string fault = checkCharacters(text, "the text of <" + (open.empty() ? "" : open.back()) + ">");
                !fault.empty()) {
                return fault;
            }
            k = next;
            continue;
        }
        Tag tag;
        Pairs pairs;
        if (const std::string fault = readTag(output, k, tag, pairs); !fault.empty()) {
            return fault;
        }
        if (tag.skipped) {
            continue;
        }
        if (tag.end && (open.empty() || open.back() != tag.name)) {
            return "SVG: </" + tag.name + "> closes no open <" + tag.name + ">";
        }
        if (open.empty()) {
            if (tag.name != "svg" || tag.empty) {
                return "SVG: a document whose element is <" + tag.name + ">, not <svg>";
            }
            records.emplace_back();
        }
        records.back().pairs.insert(records.back().pairs.end(), pairs.begin(), pairs.end());
        if (tag.end) {
            open.pop_back();
        } else if (!tag.empty) {
            open.push_back(tag.name);
        }
    }
    if (!open.empty()) {
        return "SVG: <" + open.back() + "> is never closed";
    }
    return records.empty() ? "SVG: no <svg> element" : "";
}

// ------------------------------------------------------------ bpRNA .st

// "#Length: n" as bpRNA writes it, the count between blanks or commas.
bool readStLength(std::string_view line, long long& n) {
    if (!startsWith(line, "#Length: ")) {
        return false;
    }
    std::string_view count = line.substr(9);
    const char edge = count.empty() ? '\0' : count.front();
    if ((edge == ' ' || edge == ',') && count.size() >= 2 && count.back() == edge) {
        count = count.substr(1, count.size() - 2);
    }
    return isCount(count, n);
}

// One record from lines[at] ("#Name: "): its header, the sequence, the
// dot-bracket line, the structure-type and knot lines of as many signs, then
// the element lines up to the next record.
std::string readStRecord(const std::vector<std::string_view>& lines, std::size_t& at, Record& r) {
    long long n = 0, page = 0;
    if (lines.size() - at < 7 || !readStLength(lines[at + 1], n) || !startsWith(lines[at + 2], "#PageNumber: ") ||
        !isCount(lines[at + 2].substr(13), page)) {
        return ".st: no \"#Name:\", \"#Length:\" and \"#PageNumber:\" lines at " + lineAt(at);
    }
    std::size_t k = at + 3;
    while (k < lines.size() && startsWith(lines[k], "#Warning: ")) {
        ++k;
    }
    if (lines.size() - k < 4) {
        return ".st: the record at " + lineAt(at) + " ends before its four lines of positions";
    }
    for (std::size_t j = k; j < k + 4; ++j) {
        const std::string_view signs = j == k + 2 ? "ESHBIMXK" : j == k + 3 ? "NK" : "";
        if (static_cast<long long>(lines[j].size()) != n ||
            (!signs.empty() && lines[j].find_first_not_of(signs) != std::string_view::npos)) {
            return ".st: " + lineAt(j) + " is not a line of " + std::to_string(n) + " positions of its kind";
        }
    }
    BracketReading reading;
    if (const std::string fault = readBracket(lines[k + 1], "dotbracket", false, false, false, reading);
        !fault.empty()) {
        return ".st, " + lineAt(k + 1) + ": " + fault;
    }
    r.length = n;
    r.pairs = reading.pairs;
    at = k + 4;
    while (at < lines.size() && !startsWith(lines[at], "#Name: ")) {
        ++at;
    }
    return "";
}

// Whether the tool's reader is expected to read a sequence line back: a
// line of signs that are no letters may be taken for a structure line.
bool lettersOnly(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return isUpper(c) || isLower(c); });
}

std::string checkBpRna(std::string_view output, std::vector<Record>& records) {
    const std::vector<std::string_view> lines = linesOf(output);
    bool readable = true;
    for (std::size_t at = 0; at < lines.size();) {
        if (!startsWith(lines[at], "#Name: ")) {
            return ".st: no \"#Name:\" line at " + lineAt(at);
        }
        const std::size_t start = at;
        Record r;
        if (const std::string fault = readStRecord(lines, at, r); !fault.empty()) {
            return fault;
        }
        std::size_t sequence = start + 3;
        while (startsWith(lines[sequence], "#Warning: ")) {
            ++sequence;
        }
        readable = readable && lettersOnly(lines[sequence]);
        records.push_back(r);
    }
    if (!readable) {
        return "";
    }
    try {
        ribomorph::MessageList messages;
        ribomorph::ReadOptions options;
        options.format = "folding";
        ribomorph::RecordReader reader{std::string(output), messages, options};
        Structure s;
        for (std::size_t k = 0; k < records.size(); ++k) {
            if (!reader.next(s) || pairsOf(s) != records[k].pairs ||
                static_cast<long long>(s.length) != records[k].length) {
                return ".st: record " + std::to_string(k + 1) + " does not read back with its pairs and length";
            }
        }
    } catch (const ribomorph::Error& e) {
        return ".st: the tool's reader does not read it back: " + e.text();
    }
    return "";
}

// ------------------------------------------------------------ comparison

// A ratio as output 23 writes it: four decimals, NA for NaN.
bool sameRatio(double written, double expected) {
    if (std::isnan(expected) || std::isnan(written)) {
        return std::isnan(expected) && std::isnan(written);
    }
    return std::fabs(written - expected) <= 0.00005 + 1e-9;
}

double ratio(double numerator, double denominator) {
    return denominator == 0 ? std::nan("") : numerator / denominator;
}

std::string checkComparisonLine(std::string_view line, std::size_t index, Figures& f, std::string& name) {
    const std::vector<std::string_view> c = fieldsOf(line);
    long long counts[6] = {};
    double ratios[4] = {};
    bool ok = c.size() == 12 && isCount(c[11], f.distance);
    for (std::size_t k = 0; ok && k < 6; ++k) {
        ok = isCount(c[1 + k], counts[k]);
    }
    for (std::size_t k = 0; ok && k < 4; ++k) {
        ratios[k] = std::nan("");
        ok = c[7 + k] == "NA" || (isNumber(c[7 + k], ratios[k]) && c[7 + k].size() >= 6 &&
                                  c[7 + k][c[7 + k].size() - 5] == '.');
    }
    if (!ok) {
        return "comparison: " + lineAt(index) + " is no line of a name, six counts, four ratios and a distance";
    }
    name = std::string(c[0]);
    f.length = counts[0];
    f.positionPairs = f.length * (f.length - 1) / 2;
    f.reference = counts[1];
    f.predicted = counts[2];
    f.truePositives = counts[3];
    f.falsePositives = counts[4];
    f.falseNegatives = counts[5];
    f.sensitivity = ratios[0];
    f.ppv = ratios[1];
    f.f1 = ratios[2];
    f.mcc = ratios[3];
    return "";
}

std::string checkCountsAgainstRecount(const Figures& f, const Recount& r, long long length, std::size_t record) {
    if (f.length != length || f.reference != r.reference || f.predicted != r.predicted ||
        f.truePositives != r.truePositives) {
        return "comparison, record " + std::to_string(record + 1) + ": it counts " + std::to_string(f.reference) +
               " reference pairs, " + std::to_string(f.predicted) + " predicted and " +
               std::to_string(f.truePositives) + " found, the pairs give " + std::to_string(r.reference) + ", " +
               std::to_string(r.predicted) + " and " + std::to_string(r.truePositives);
    }
    return "";
}

// The header, a line per record and with --all the totals, each line's
// figures sound and, where the structures are known, their counts those of
// a recount.
std::string checkComparison(std::string_view output, const Written& w) {
    const std::vector<std::string_view> lines = linesOf(output);
    if (lines.empty() || lines[0] != ribomorph::comparisonHeader()) {
        return "comparison: the first line is not the header";
    }
    Figures sum;
    const std::size_t records = lines.size() - 1 - (w.all ? 1 : 0);
    if (lines.size() < 2 + (w.all ? 1 : 0) || (!w.all && lines.size() != 2)) {
        return "comparison: " + std::to_string(lines.size()) + " lines are no header and a line per record" +
               (w.all ? " and the totals" : "");
    }
    for (std::size_t k = 1; k < lines.size(); ++k) {
        Figures f;
        std::string name;
        if (const std::string fault = checkComparisonLine(lines[k], k, f, name); !fault.empty()) {
            return fault;
        }
        // The totals' ratios are of the sums, position pairs too.
        f.positionPairs = k > records ? sum.positionPairs : f.positionPairs;
        if (const std::string fault = checkFigures(f); !fault.empty()) {
            return fault + " (" + lineAt(k) + ")";
        }
        if (k <= records && k <= w.structures.size() && k <= w.references.size()) {
            const Recount r = recount(w.structures[k - 1], w.references[k - 1], w.slip);
            const long long length = static_cast<long long>(w.structures[k - 1].length);
            if (const std::string fault = checkCountsAgainstRecount(f, r, length, k - 1); !fault.empty()) {
                return fault;
            }
        }
        if (k > records) {
            if (name != "total" || f.length != sum.length || f.reference != sum.reference ||
                f.predicted != sum.predicted || f.truePositives != sum.truePositives) {
                return "comparison: the last line is not the total of the records' lines";
            }
            break;
        }
        sum.length += f.length;
        sum.positionPairs += f.positionPairs;
        sum.reference += f.reference;
        sum.predicted += f.predicted;
        sum.truePositives += f.truePositives;
    }
    return "";
}

// ---------------------------------------------------------- the recount

// A largest matching of predicted pairs to reference pairs by augmenting
// paths; each predicted pair has at most five candidates.
struct Matching {
    std::vector<std::vector<std::size_t>> candidates;  // per predicted pair
    std::vector<long long> matchOfReference;
    std::vector<char> seen;

    bool augment(std::size_t p) {
        for (const std::size_t r : candidates[p]) {
            if (seen[r]) {
                continue;
            }
            seen[r] = 1;
            if (matchOfReference[r] < 0 || augment(static_cast<std::size_t>(matchOfReference[r]))) {
                matchOfReference[r] = static_cast<long long>(p);
                return true;
            }
        }
        return false;
    }
};

long long strandOf(const Structure& s, long long position) {
    return std::upper_bound(s.strandStarts.begin(), s.strandStarts.end(), static_cast<std::size_t>(position)) -
           s.strandStarts.begin();
}

}  // namespace

Pairs pairsOf(const Structure& structure) {
    Pairs pairs;
    for (const ribomorph::Pair& p : structure.pairs) {
        if (p.first != p.second) {
            pairs.emplace_back(std::min(p.first, p.second), std::max(p.first, p.second));
        }
    }
    return normalised(pairs);
}

Recount recount(const Structure& predicted, const Structure& reference, bool slip) {
    const Pairs p = pairsOf(predicted);
    const Pairs r = pairsOf(reference);
    Recount counts{static_cast<long long>(r.size()), static_cast<long long>(p.size()), 0};
    std::map<std::pair<long long, long long>, std::size_t> where;
    for (std::size_t k = 0; k < r.size(); ++k) {
        where[r[k]] = k;
    }
    Matching m;
    m.candidates.resize(p.size());
    m.matchOfReference.assign(r.size(), -1);
    const long long steps[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (std::size_t k = 0; k < p.size(); ++k) {
        for (const auto& step : steps) {
            if (!slip && (step[0] != 0 || step[1] != 0)) {
                continue;
            }
            const std::pair<long long, long long> near{p[k].first + step[0], p[k].second + step[1]};
            const auto found = where.find(near);
            if (found != where.end() && strandOf(predicted, near.first) == strandOf(predicted, p[k].first) &&
                strandOf(predicted, near.second) == strandOf(predicted, p[k].second)) {
                m.candidates[k].push_back(found->second);
            }
        }
    }
    for (std::size_t k = 0; k < p.size(); ++k) {
        m.seen.assign(r.size(), 0);
        counts.truePositives += m.augment(k) ? 1 : 0;
    }
    return counts;
}

std::string checkFigures(const Figures& f) {
    const double tp = static_cast<double>(f.truePositives);
    const double fp = static_cast<double>(f.falsePositives);
    const double fn = static_cast<double>(f.falseNegatives);
    if (f.truePositives > std::min(f.reference, f.predicted) || f.falsePositives != f.predicted - f.truePositives ||
        f.falseNegatives != f.reference - f.truePositives || f.distance != f.falsePositives + f.falseNegatives) {
        return "comparison: its counts do not add up (TP " + std::to_string(f.truePositives) + ", FP " +
               std::to_string(f.falsePositives) + ", FN " + std::to_string(f.falseNegatives) + ", distance " +
               std::to_string(f.distance) + ")";
    }
    const double tn = static_cast<double>(f.positionPairs) - tp - fp - fn;
    const double mccBelow = std::sqrt((tp + fp) * (tp + fn) * (tn + fp) * (tn + fn));
    const bool mccNa = f.reference == 0 || f.predicted == 0 || mccBelow == 0;
    const double mcc = mccNa ? std::nan("") : (tp * tn - fp * fn) / mccBelow;
    if (!sameRatio(f.sensitivity, ratio(tp, tp + fn)) || !sameRatio(f.ppv, ratio(tp, tp + fp)) ||
        !sameRatio(f.f1, ratio(2 * tp, 2 * tp + fp + fn)) || !sameRatio(f.mcc, mcc)) {
        return "comparison: a ratio is not the one its counts give";
    }
    return "";
}

namespace {

// The structures as a matrix of n positions holds them: a pair beyond it
// is left out with a warning.
Written withinLengths(const Written& w) {
    Written inside = w;
    for (Structure& s : inside.structures) {
        std::erase_if(s.pairs, [&](const ribomorph::Pair& p) {
            return std::max(p.first, p.second) >= static_cast<int>(s.length) || std::min(p.first, p.second) < 0;
        });
    }
    return inside;
}

}  // namespace

std::string check(const Written& w, std::string_view output) {
    if (!output.empty() && output.back() != '\n') {
        return "output id " + std::to_string(w.outputId) + ": the last line has no line end";
    }
    const bool shared = std::any_of(w.structures.begin(), w.structures.end(), sharesPositions) ||
                        (w.structures.empty() && w.mayShare);
    std::vector<Record> records;
    std::string fault;
    std::string family;
    bool known = true;
    switch (w.outputId) {
        case 1:
            fault = checkRegionList(output, w, shared || !w.structures.empty(), records);
            family = "region list";
            known = !w.all || std::all_of(w.structures.begin(), w.structures.end(),
                                          [](const Structure& s) { return !pairsOf(s).empty(); });
            break;
        case 3:
            fault = checkMatrix(output, w.matrixInput, records);
            family = "matrix";
            if (!w.matrixInput && std::all_of(w.structures.begin(), w.structures.end(),
                                              [](const Structure& s) { return s.length > 0; })) {
                return fault.empty() ? holdToKnown(records, withinLengths(w), family) : fault;
            }
            known = false;
            break;
        case 4:
        case 9:
        case 14:
            fault = checkCt(output, shared, records);
            family = "CT";
            known = w.outputId == 4;
            break;
        case 6:
            // A region list's helix may run from its 3' end (start after
            // stop), whose pairs the list writes as they come: where the
            // structure is known, the pairs are held to it either way round.
            fault = checkBasePairList(output, shared || !w.structures.empty(), records);
            family = "base-pair list";
            break;
        case 2:
        case 7:
        case 10:
        case 13:
        case 17:
        case 20:
            fault = checkBracketOutput(output, w, records);
            family = "bracket output";
            known = bracketLayoutOf(w.outputId).structure;
            break;
        case 11:
            fault = checkStockholm(output, w, shared, records);
            family = "Stockholm";
            known = w.structures.size() == 1;
            break;
        case 12:
            fault = checkLengths(output, records);
            family = "length";
            break;
        case 19:
            fault = checkBpseq(output, records);
            family = "BPSEQ";
            break;
        case 21:
        case 22:
            fault = checkSvg(output, records);
            family = "SVG";
            break;
        case 23:
            return checkComparison(output, w);
        case 24:
            fault = checkBpRna(output, records);
            family = ".st";
            break;
        default:
            return "";
    }
    if (!fault.empty() || !known || output.empty()) {
        return fault;
    }
    return holdToKnown(records, w, family);
}

}  // namespace outputcheck
