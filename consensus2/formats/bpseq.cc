// BPSEQ tables: the reader, the writer, the record splitter and the content
// test.
#include "bpseq.h"

#include <cctype>
#include <utility>

#include "../../tools2/StringTools.h"
#include "../../tools2/debug.h"

namespace {

std::string bpseqLine(unsigned long number) {
    return "BPSEQ line " + std::to_string(number) + ": ";
}

// Takes 0-based positions and shows them 1-based, as the table does: pairText(0, 72) gives "1-73".
std::string pairText(long long a, long long b) {
    return std::to_string(a + 1) + "-" + std::to_string(b + 1);
}

// The one word of a sequence line: letters only.
bool isSequenceLetters(std::string_view word) {
    for (char c : word) {
        // The cast is needed because isalpha is undefined for negative char values, which bytes
        // above 127 can be.
        if (std::isalpha(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return !word.empty();
}

// What LinearPartition writes above a table: a '>name' line and the
// sequence on one line.
struct TableHead {
    bool named = false;
    std::string sequence;
    unsigned long sequenceLine = 0;
    // Takes the line when it is the name line, or the sequence line after it.
    bool takes(const std::vector<std::string_view>& words, unsigned long lineNumber) {
        // words must not be empty here; readBpseq tests that before it calls takes. A second '>'
        // line is not taken, and readBpseq then refuses it as a table line.
        if (!named && words[0][0] == FASTA_CHAR) {
            named = true;
            return true;
        }
        // A table row has three words, so it can't be mistaken for the sequence. One such line is
        // taken at most; a second falls through to the table checks and is refused.
        if (named && sequence.empty() && words.size() == 1 && isSequenceLetters(words[0])) {
            sequence = std::string(words[0]);
            sequenceLine = lineNumber;
            return true;
        }
        return false;
    }
};

[[noreturn]] void refuseTableLine(unsigned long lineNumber, const std::string& line) {
    failOnLine(lineNumber, bpseqLine(lineNumber) + "expected \"index base partner\", found \"" +
                               quotedInput(trimEnd(line)) + "\".");
}

// The records that begin at the line just read and after it: a line whose
// index is 1 again, or a '>' line, begins one.
unsigned int countRecordsFrom(std::istream& is, std::string line) {
    // Expects the line that ended the first table, already read, and uses up the rest of the
    // stream. A '>' line counts its record at once, and named keeps the "1" row under it from
    // counting again: ">b", "ACGU", "1 A 0" is one record, and a later "1 G 0" without a '>' line
    // makes two.
    unsigned int records = 0;
    bool named = false;  // the record begun has its '>' line
    std::vector<std::string_view> words;
    do {
        getWords(line, words);
        if (words.empty() || words[0][0] == '#') {
            // In a do-while loop, continue jumps to the condition, so the next line is still read.
            continue;
        }
        if (words[0][0] == FASTA_CHAR) {
            ++records;
            named = true;
        } else if (words[0] == "1") {
            records += named ? 0 : 1;
            named = false;
        }
    } while (readLine(is, line));
    return records;
}

}  // namespace

// Works in two passes. The first collects the rows and checks their shape and numbering; the
// second checks the partners, which has to wait because a row may name a partner further down the
// table.
Vec<int> readBpseq(std::istream& is, std::string& sequence, unsigned int& furtherRecords) {
    sequence.clear();
    furtherRecords = 0;
    std::vector<long long> partners;    // 1-based, 0 for unpaired
    std::vector<unsigned long> lineOf;  // file line of each position
    std::string line;
    std::vector<std::string_view> words;
    unsigned long lineNumber = 0;
    TableHead head;
    while (readLine(is, line)) {
        ++lineNumber;
        getWords(line, words);
        // The order of these tests matters: the empty test protects words[0], and the head is
        // offered lines only until the first row is stored, so that a '>' line after it ends the
        // table instead.
        if (words.empty() || words[0][0] == '#' || (partners.empty() && head.takes(words, lineNumber))) {
            continue;
        }
        const bool nameLine = words[0][0] == FASTA_CHAR;
        unsigned long long index = 0;
        if (!nameLine && !parseUnsignedLong(words[0], index)) {
            refuseTableLine(lineNumber, line);
        }
        // Needs at least one stored row, since the first row of the table itself has the index 1.
        // This comes before the shape check, so faults in a further record don't stop the reading
        // of this one.
        if ((index == 1 || nameLine) && !partners.empty()) {
            furtherRecords = countRecordsFrom(is, line);
            break;
        }
        unsigned long long partner = 0;
        if (nameLine || words.size() != 3 || !parseUnsignedLong(words[2], partner)) {
            refuseTableLine(lineNumber, line);
        }
        // This makes a row's place in the vectors equal its index minus 1, which the partner pass
        // relies on. After three rows only the index 4 is accepted.
        if (index != partners.size() + 1) {
            failOnLine(lineNumber, bpseqLine(lineNumber) + "index " + std::to_string(index) + " where " +
                       std::to_string(partners.size() + 1) + " was expected (indices run 1, 2, 3, ...).");
        }
        // One letter per row keeps sequence and partners the same length, so both can be indexed
        // by position.
        if (words[1].size() != 1) {
            failOnLine(lineNumber,
                       bpseqLine(lineNumber) + "the base \"" + quotedInput(words[1]) + "\" is not one letter.");
        }
        sequence += words[1];
        partners.push_back(static_cast<long long>(partner));
        lineOf.push_back(lineNumber);
    }
    // Partners are still 1-based here, with 0 for unpaired, while i is 0-based; hence the
    // comparisons with i + 1 and the lookups at p - 1.
    const long long n = static_cast<long long>(partners.size());
    Vec<int> result(partners.size(), -1);
    for (long long i = 0; i < n; ++i) {
        const long long p = partners[static_cast<std::size_t>(i)];
        if (p == 0) {
            continue;
        }
        const unsigned long line = lineOf[static_cast<std::size_t>(i)];
        const std::string where = bpseqLine(line);
        // A partner past the numbers of a long long reads back negative.
        if (p < 0 || p > n) {
            failOnLine(line,
                       where + "partner " + std::to_string(static_cast<unsigned long long>(p)) +
                       " is beyond the last position, " + std::to_string(n) + ".");
        }
        if (p == i + 1) {
            failOnLine(line, where + "position " + std::to_string(p) + " is paired with itself.");
        }
        // The range check above makes p - 1 a valid place. If row 1 names 5, then i is 0, p is 5,
        // and partners[4] must be 1; a 0 there, meaning unpaired, is refused as well.
        const long long back = partners[static_cast<std::size_t>(p - 1)];
        if (back != i + 1) {
            failOnLine(line,
                       where + "position " + std::to_string(i + 1) + " pairs with " + std::to_string(p) +
                       ", but line " + std::to_string(lineOf[static_cast<std::size_t>(p - 1)]) + " gives position " +
                       std::to_string(p) + " the partner " + std::to_string(back) + ".");
        }
        result[static_cast<std::size_t>(i)] = static_cast<int>(p - 1);
    }
    // Compared exactly, so a difference in case is refused too. A '>' line without a sequence line
    // leaves head.sequence empty and skips the test.
    if (!head.sequence.empty() && head.sequence != sequence) {
        failOnLine(head.sequenceLine, bpseqLine(head.sequenceLine) + "the sequence line does not hold the " +
                                          std::to_string(n) + " bases of the table under it.");
    }
    return result;
}

// Fills the partner array from all stems, then builds the whole text in memory, so that a refused
// pair is found before the first byte goes out.
void writeBpseq(std::ostream& os, const std::string& name, const Vec<Stem>& stems, const std::string& sequence) {
    const long long n = static_cast<long long>(sequence.size());
    std::vector<long long> partner(sequence.size(), -1);
    for (const Stem& stem : stems) {
        // Walks the stem inwards from its outer pair: start 0, stop 9 and length 3 give (0, 9),
        // (1, 8) and (2, 7).
        for (long long k = 0; k < stem.getLength(); ++k) {
            const long long a = stem.getStart() + k;
            const long long b = stem.getStop() - k;
            if (a < 0 || b < 0 || a >= n || b >= n) {
                ERROR("Cannot write BPSEQ: the pair " + pairText(a, b) + " lies outside the sequence of " +
                      std::to_string(n) + " positions.");
            }
            // The two ends meet when a stem is too long for its span: start 4 and stop 8 reach 6
            // and 6 at k = 2.
            if (a == b) {
                ERROR("Cannot write BPSEQ: position " + std::to_string(a + 1) + " is paired with itself.");
            }
            // Both directions are recorded, so a conflict is found at either end, and each of the
            // two rows can name the other.
            for (const auto& [x, y] : {std::make_pair(a, b), std::make_pair(b, a)}) {
                const long long old = partner[static_cast<std::size_t>(x)];
                // The same pair given twice, for example by overlapping stems, is accepted; a
                // different partner for the position is refused.
                if (old >= 0 && old != y) {
                    ERROR("Cannot write BPSEQ: position " + std::to_string(x + 1) + " is in two pairs, " +
                          pairText(x, old) + " and " + pairText(x, y) + ".");
                }
                partner[static_cast<std::size_t>(x)] = y;
            }
        }
    }
    std::string text = "# " + name + "\n";
    for (long long i = 0; i < n; ++i) {
        // Adding 1 turns a 0-based partner into its index and the -1 of an unpaired position into
        // 0.
        text += std::to_string(i + 1) + ' ' + sequence[static_cast<std::size_t>(i)] + ' ' +
                std::to_string(partner[static_cast<std::size_t>(i)] + 1) + '\n';
    }
    os << text;
    os.flush();
}

namespace {

bool isCommentWord(std::string_view word) {
    return !word.empty() && word[0] == '#';
}

// The name on the one comment line before a table (the writer's "# name";
// IPknot's "# name (max pF=...)" without its figures in parentheses).
std::string commentName(std::string_view line) {
    // Callers pass comment lines only, so a '#' is present; everything up to the first one is cut
    // off.
    std::string name = trimWhiteSpaceFromString(std::string(line.substr(line.find('#') + 1)));
    if (!name.empty() && name.back() == ')') {
        const std::size_t open = name.rfind(" (");
        // Cuts the parentheses only if the closing one at the end is the only one in the name: "x
        // (max pF=0.8)" becomes "x", while "x (a) (b)" stays whole.
        if (open != std::string::npos && name.find(')') == name.size() - 1) {
            name = trimWhiteSpaceFromString(name.substr(0, open));
        }
    }
    return name;
}

// The name a record takes from the lines before its first table line: its
// '>' line, or its comment line when it has exactly one.
std::string nameBefore(const std::vector<std::string_view>& comments) {
    // With two or more comment lines none can be told to be the name, so the record stays unnamed.
    return comments.size() == 1 ? commentName(comments[0]) : "";
}

}  // namespace

// Works in two steps: the first finds the line and name at which each record starts, the second
// cuts the text from one start to the next. The records together cover every line if there is a
// data line; without one the result is empty.
std::vector<RecordText> splitBpseqRecords(std::string_view text) {
    const std::vector<std::string_view> lines = linesWithEnds(text);
    // Where each record begins (its line) and its name: at a '>' line, or at
    // the comment lines just before a first line of a table.
    std::vector<std::pair<std::size_t, std::string>> starts;
    bool data = false;
    bool awaitingTable = false;  // a '>' line has begun the record, its table not yet
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string_view word = firstWord(lines[k]);
        if (word.empty() || isCommentWord(word)) {
            continue;
        }
        if (word[0] == FASTA_CHAR) {
            starts.emplace_back(k, std::string(firstWord(word.substr(1))));
            data = true;
            awaitingTable = true;
            continue;
        }
        // The very first data line begins a record whatever its index, so a malformed table still
        // gets a record. After that a "1" row begins one, unless a '>' line has already begun the
        // record this row belongs to.
        const bool begins = !data || (word == "1" && !awaitingTable);
        // Stays set across the sequence line and is cleared by the "1" row: in ">a", "ACGU", "1 A
        // 0" the last line starts no second record, but the next "1" row does.
        awaitingTable = awaitingTable && word != "1";
        data = true;
        if (begins) {
            std::size_t first = k;
            std::vector<std::string_view> comments;
            // The floor keeps the walk back from reaching the line where the previous record
            // starts. As first stays above it, lines[first - 1] is always a valid line.
            const std::size_t floor = starts.empty() ? 0 : starts.back().first + 1;
            // A blank line or a table row ends the walk, so comments above a blank line stay with
            // the record before and give no name.
            while (first > floor && isCommentWord(firstWord(lines[first - 1]))) {
                --first;
                comments.insert(comments.begin(), lines[first]);
            }
            starts.emplace_back(starts.empty() ? 0 : first, nameBefore(comments));
        }
    }
    std::vector<RecordText> records;
    for (std::size_t m = 0; m < starts.size(); ++m) {
        const std::size_t begin = m == 0 ? 0 : starts[m].first;
        const std::size_t end = m + 1 < starts.size() ? starts[m + 1].first : lines.size();
        // Starts rise strictly, so each record has at least one line and end - 1 is not before
        // begin.
        records.push_back({joinViews(lines[begin], lines[end - 1]), starts[m].second});
    }
    return records;
}

// Follows the naming rules of splitBpseqRecords but stops at the first data line, so the rest of a
// long text is not scanned.
std::string firstBpseqRecordName(std::string_view text) {
    std::vector<std::string_view> comments;
    while (!text.empty()) {
        // Both limits to text.size() serve a last line without a line end: find gives npos there,
        // and the prefix removed must not exceed what is left.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::string_view word = firstWord(line);
        if (word.empty()) {
            // Matches the splitter, whose walk back over the comments stops at a blank line.
            comments.clear();
            continue;
        }
        if (isCommentWord(word)) {
            comments.push_back(line);
            continue;
        }
        return word[0] == FASTA_CHAR ? std::string(firstWord(word.substr(1))) : nameBefore(comments);
    }
    return "";
}

bool isFirstBpseqLine(const std::vector<std::string_view>& w) {
    // The base is no number: "1 0 0" is the first row of a matrix.
    return w.size() == 3 && w[0] == "1" && isUnsignedNumber(w[2]) && !isNumberWord(w[1]);
}

bool looksLikeBpseq(const FirstLines& lines) {
    return isFirstBpseqLine(lines.dataWords);
}

bool bpseqOfNumbersAlone(const FirstLines& lines) {
    const std::vector<std::string_view>& w = lines.dataWords;
    // The length is tested first, which makes the accesses to w[0], w[1] and w[2] valid.
    if (w.size() != 3 || w[0] != "1" || !isNumberWord(w[1]) || !isUnsignedNumber(w[2])) {
        return false;
    }
    std::vector<std::string_view> next;
    getWords(lines.afterData, next);
    // The second line tells a table from a matrix: "1 0 0" followed by "2 1 0" passes, followed by
    // "0 1 0" it does not. With no words on that line, the first line alone decides.
    return next.empty() || (next.size() == 3 && next[0] == "2" && isNumberWord(next[1]) && isUnsignedNumber(next[2]));
}
