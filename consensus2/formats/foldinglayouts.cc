// Folding-program layouts of several structures over one sequence: the
// lines of each (a sequence, a structure and what follows it), the layout of
// an input and the walk over its records.
#include "foldinglayouts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <system_error>
#include <vector>

#include "../../tools2/StringTools.h"
#include "../core/strands.h"

namespace {

struct Line {
    std::string_view text;  // without its line end (and a '\r' before it)
    std::size_t start = 0;  // where it begins in the text
    unsigned long number = 0;
};

std::vector<Line> linesOf(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    unsigned long number = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        end = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back({line, pos, ++number});
        pos = next;
    }
    return lines;
}

bool isSkipped(std::string_view line);

// The first count lines of the text that are not skipped (isSkipped); reach
// receives where the reading stopped.
std::vector<Line> usedLines(std::string_view text, std::size_t count, std::size_t& reach) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    unsigned long number = 0;
    while (pos < text.size() && lines.size() < count) {
        std::size_t end = text.find('\n', pos);
        end = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        ++number;
        if (!isSkipped(line)) {
            lines.push_back({line, pos, number});
        }
        pos = end + 1;
    }
    reach = std::min(pos, text.size());
    return lines;
}

// The characters of the structures these programs write.
constexpr std::string_view kStructureCharacters = ".()[]{}<>&+";

bool isStructureWord(std::string_view word) {
    // The characters as a table: a word is tested one lookup a character.
    static constexpr std::array<bool, 256> kStructure = [] {
        std::array<bool, 256> table{};
        for (char c : kStructureCharacters) {
            table[static_cast<unsigned char>(c)] = true;
        }
        return table;
    }();
    if (word.empty()) {
        return false;
    }
    for (char c : word) {
        if (!kStructure[static_cast<unsigned char>(c)]) {
            return false;
        }
    }
    return !isStrandMark(word[0]);
}

// Letters, and the strand marks of a complex.
bool isSequenceWord(std::string_view word) {
    if (word.empty() || !isAsciiLetter(word[0])) {
        return false;
    }
    for (char c : word) {
        if (!isAsciiLetter(c) && !isStrandMark(c)) {
            return false;
        }
    }
    return true;
}

// The number at first, as std::from_chars reads it.
std::from_chars_result numberAt(const char* first, const char* last, double& value) {
    return doubleFromChars(first, last, value);
}
std::from_chars_result numberAt(const char* first, const char* last, unsigned long& value) {
    return std::from_chars(first, last, value);
}

// Reads the text after a structure or a sequence piece by piece.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}
    void blanks() {
        while (pos_ < text_.size() && isWideCharacter(text_[pos_])) {
            ++pos_;
        }
    }
    bool literal(char c) {
        blanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool number(double& value) { return parsed(value); }
    bool integer(unsigned long& value) { return parsed(value); }
    bool word(std::string_view expected) {
        blanks();
        if (text_.substr(pos_).starts_with(expected)) {
            pos_ += expected.size();
            return true;
        }
        return false;
    }
    bool atEnd() {
        blanks();
        return pos_ == text_.size();
    }

private:
    // The number after the blanks, as from_chars reads it.
    template <typename Number>
    bool parsed(Number& value) {
        blanks();
        const char* begin = text_.data() + pos_;
        const auto [end, error] = numberAt(begin, text_.data() + text_.size(), value);
        if (error != std::errc() || end == begin) {
            return false;
        }
        pos_ += static_cast<std::size_t>(end - begin);
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The text of a line after its first word.
std::string_view afterFirstWord(std::string_view line) {
    const std::string_view word = firstWord(line);
    return line.substr(static_cast<std::size_t>(word.data() + word.size() - line.data()));
}

// "(E)", "( E)", "[E]", "E" or nothing: what RNAsubopt, LinearFold and
// RNAfold write after a structure.
enum class Suffix { none, bare, square, round, other };

Suffix suffixOf(std::string_view rest) {
    Scanner scan(rest);
    double value = 0.0;
    if (scan.atEnd()) {
        return Suffix::none;
    }
    if (scan.literal('[')) {
        return scan.number(value) && scan.literal(']') && scan.atEnd() ? Suffix::square : Suffix::other;
    }
    if (scan.literal('(')) {
        return scan.number(value) && scan.literal(')') && scan.atEnd() ? Suffix::round : Suffix::other;
    }
    while (scan.number(value)) {
        if (scan.atEnd()) {
            return Suffix::bare;
        }
    }
    return Suffix::other;
}

// A structure of a suboptimal set: the structure and at most an energy.
bool isSetStructureLine(std::string_view line) {
    const std::string_view word = firstWord(line);
    return line.data() == word.data() && isStructureWord(word) &&
           suffixOf(line.substr(word.size())) != Suffix::other;
}

// A sequence line: the sequence, and (RNAsubopt -e, -s) its energy and range.
bool isSequenceLine(std::string_view line, bool& numbers) {
    const std::string_view word = firstWord(line);
    if (word.data() != line.data() || !isSequenceWord(word)) {
        return false;
    }
    const Suffix suffix = suffixOf(afterFirstWord(line));
    numbers = suffix == Suffix::bare;
    return suffix == Suffix::none || suffix == Suffix::bare;
}

// 'STRUCTURE (E) START', perhaps with ' z= Z' after it (RNALfold).
bool isLocalLine(std::string_view line, unsigned long& start) {
    const std::string_view word = firstWord(line);
    if (word.data() != line.data() || !isStructureWord(word)) {
        return false;
    }
    Scanner scan(afterFirstWord(line));
    double energy = 0.0;
    if (!scan.literal('(') || !scan.number(energy) || !scan.literal(')') || !scan.integer(start)) {
        return false;
    }
    if (scan.word("z=")) {
        double z = 0.0;
        return scan.number(z) && scan.atEnd();
    }
    return scan.atEnd();
}

// 'S1&S2  i,j  :  k,l  (E)' (RNAduplex); range holds i, j, k, l.
bool isDuplexLine(std::string_view line, unsigned long (&range)[4]) {
    const std::string_view word = firstWord(line);
    if (word.data() != line.data() || !isStructureWord(word) || word.find('&') == std::string_view::npos ||
        word.find('&') != word.rfind('&')) {
        return false;
    }
    Scanner scan(afterFirstWord(line));
    double energy = 0.0;
    return scan.integer(range[0]) && scan.literal(',') && scan.integer(range[1]) && scan.literal(':') &&
           scan.integer(range[2]) && scan.literal(',') && scan.integer(range[3]) && scan.literal('(') &&
           scan.number(energy) && scan.literal(')') && scan.atEnd();
}

// Lines that no layout reads: blank lines, comments and EternaFold's note on
// its estimator.
bool isSkipped(std::string_view line) {
    return isBlankLine(line) || line[0] == '#' || isProgramNote(line);
}

// A '>' line that names a record: not EternaFold's '>structure' nor
// LinearFold's '>verbose' (which come inside a record).
bool isNameLine(std::string_view line) {
    if (line.empty() || line[0] != '>') {
        return false;
    }
    const std::string_view rest = line.substr(1);
    return rest != "structure" && rest != "verbose";
}

std::string nameOf(std::string_view line) {
    return std::string(firstWord(line.substr(1)));
}

std::string lineText(const Line& line) {
    return "line " + std::to_string(line.number) + " (\"" + quotedInput(line.text) + "\")";
}

// The index of the first line at or after k that is not skipped.
std::size_t nextUsed(const std::vector<Line>& lines, std::size_t k) {
    while (k < lines.size() && isSkipped(lines[k].text)) {
        ++k;
    }
    return k;
}

std::string range(unsigned long first, unsigned long last) {
    return std::to_string(first) + "-" + std::to_string(last);
}

std::string withRange(const std::string& name, unsigned long first, unsigned long last) {
    return (name.empty() ? "" : name + "/") + range(first, last);
}

// --------------------------------------------------------------- the walks

// The name of the name line at k, and k moved past it; empty, with k where
// it is, when there is none.
std::string takeNameLine(const std::vector<Line>& lines, std::size_t& k) {
    if (k >= lines.size() || !isNameLine(lines[k].text)) {
        return "";
    }
    const std::string name = nameOf(lines[k].text);
    k = nextUsed(lines, k + 1);
    return name;
}

// The line at k as a message names it, or the end of the input.
std::string lineOrEnd(const std::vector<Line>& lines, std::size_t k) {
    return k < lines.size() ? lineText(lines[k]) : std::string("the end of the input");
}

// The records of one block (a name line and what follows it), taken only
// when the whole block reads.
struct Block {
    std::vector<LayoutRecord> records;
    std::string fault;
};

using Take = std::function<void(const LayoutRecord&)>;

// Suboptimal sets: '>name', a sequence line, then structure lines as long as
// the sequence; a sequence line after structures starts a set without a name.
Block suboptimalBlock(const std::vector<Line>& lines, std::size_t& k) {
    Block block;
    const std::string name = takeNameLine(lines, k);
    bool numbers = false;
    if (k >= lines.size() || !isSequenceLine(lines[k].text, numbers)) {
        block.fault = "RNAsubopt output: " + lineOrEnd(lines, k) +
                      " where the sequence of the set \"" + quotedInput(name) + "\" was expected.";
        return block;
    }
    const std::string_view sequence = firstWord(lines[k].text);
    for (k = nextUsed(lines, k + 1); k < lines.size() && !isNameLine(lines[k].text); k = nextUsed(lines, k + 1)) {
        const std::string_view line = lines[k].text;
        if (line.starts_with("Zuker suboptimal structures")) {
            continue;
        }
        if (!block.records.empty() && isSequenceLine(line, numbers)) {
            break;
        }
        if (!isSetStructureLine(line)) {
            block.fault = "RNAsubopt output: " + lineText(lines[k]) + " is no structure of the set.";
            return block;
        }
        const std::string_view structure = firstWord(line);
        if (structure.size() != sequence.size()) {
            block.fault = "RNAsubopt output: the structure of " + lineText(lines[k]) + " has " +
                          std::to_string(structure.size()) + " positions, its sequence " +
                          std::to_string(sequence.size()) + ".";
            return block;
        }
        block.records.push_back({name, sequence, structure, "", 0});
    }
    if (block.records.empty()) {
        block.fault = "RNAsubopt output: the sequence of the set \"" + quotedInput(name) + "\" has no structure after it.";
    }
    return block;
}

// RNALfold: '>name', local structures, the sequence, its MFE line.
Block localBlock(const std::vector<Line>& lines, std::size_t& k) {
    Block block;
    const std::string name = takeNameLine(lines, k);
    struct Local {
        std::string_view structure;
        unsigned long start;
        const Line* line;
    };
    std::vector<Local> locals;
    unsigned long start = 0;
    for (; k < lines.size() && isLocalLine(lines[k].text, start); k = nextUsed(lines, k + 1)) {
        locals.push_back({firstWord(lines[k].text), start, &lines[k]});
    }
    bool numbers = false;
    if (locals.empty() || k >= lines.size() || !isSequenceLine(lines[k].text, numbers) || numbers) {
        block.fault = "RNALfold output: " + lineOrEnd(lines, k) +
                      " where " + (locals.empty() ? "a local structure" : "the sequence after the local structures") +
                      " of \"" + quotedInput(name) + "\" was expected.";
        return block;
    }
    const std::string_view sequence = firstWord(lines[k].text);
    for (const Local& local : locals) {
        if (local.start < 1 || local.start - 1 + local.structure.size() > sequence.size()) {
            block.fault = "RNALfold output: the local structure of " + lineText(*local.line) + " reaches past the " +
                          std::to_string(sequence.size()) + " positions of its sequence.";
            return block;
        }
        const unsigned long last = local.start + local.structure.size() - 1;
        block.records.push_back(
            {withRange(name, local.start, last), sequence.substr(local.start - 1, local.structure.size()), local.structure,
             "", 0});
    }
    // The whole sequence's MFE, " (-41.80)", closes the record.
    k = nextUsed(lines, k + 1);
    if (k < lines.size() && suffixOf(lines[k].text) == Suffix::round) {
        k = nextUsed(lines, k + 1);
    }
    return block;
}

// RNAduplex: two name lines (or none), then one duplex a line.
Block duplexBlock(const std::vector<Line>& lines, std::size_t& k) {
    Block block;
    std::string names[2];
    std::string nameLines;  // as the input writes them, for each record's own text
    for (std::string& name : names) {
        if (k < lines.size() && isNameLine(lines[k].text)) {
            nameLines += std::string(lines[k].text) + '\n';
        }
        name = takeNameLine(lines, k);
    }
    unsigned long r[4] = {0, 0, 0, 0};
    for (; k < lines.size() && !isNameLine(lines[k].text); k = nextUsed(lines, k + 1)) {
        if (!isDuplexLine(lines[k].text, r)) {
            block.fault = "RNAduplex output: " + lineText(lines[k]) + " is no duplex (\"S1&S2  i,j  :  k,l  (E)\").";
            return block;
        }
        const std::string_view structure = firstWord(lines[k].text);
        const std::size_t mark = structure.find('&');
        if (r[0] < 1 || r[2] < 1 || r[1] < r[0] || r[3] < r[2] || mark != r[1] - r[0] + 1 ||
            structure.size() - mark - 1 != r[3] - r[2] + 1) {
            block.fault = "RNAduplex output: the strands of " + lineText(lines[k]) + " do not span the ranges " +
                          range(r[0], r[1]) + " and " + range(r[2], r[3]) + ".";
            return block;
        }
        block.records.push_back({withRange(names[0], r[0], r[1]) + "&" + withRange(names[1], r[2], r[3]),
                                 std::string_view(), structure, nameLines + std::string(lines[k].text) + '\n', 0});
    }
    if (block.records.empty()) {
        block.fault = "RNAduplex output: the names \"" + quotedInput(names[0]) + "\" and \"" + quotedInput(names[1]) +
                      "\" have no duplex after them.";
    }
    return block;
}

}  // namespace

bool isProgramNote(std::string_view line) {
    while (!line.empty() && isWideCharacter(line.back())) {
        line.remove_suffix(1);
    }
    return line.starts_with("Predicting using ") && line.ends_with(" estimator.");
}

FoldingLayout foldingLayoutOf(std::string_view text, std::size_t* reach) {
    // Two name lines, the first line after them and two more tell the
    // layout; blank and comment lines between them do not count.
    std::size_t read = 0;
    const std::vector<Line> lines = usedLines(text, 5, read);
    if (reach != nullptr) {
        *reach = read;
    }
    std::size_t k = 0;
    while (k < lines.size() && k < 2 && isNameLine(lines[k].text)) {
        ++k;
    }
    if (k >= lines.size()) {
        return FoldingLayout::plain;
    }
    const std::string_view line = lines[k].text;
    unsigned long r[4];
    if (isDuplexLine(line, r)) {
        return FoldingLayout::duplex;
    }
    unsigned long start = 0;
    bool numbers = false;
    if (k == 2 || isNameLine(line) || !isSequenceLine(line, numbers)) {
        return k < 2 && isLocalLine(line, start) ? FoldingLayout::local : FoldingLayout::plain;
    }
    const std::size_t length = firstWord(line).size();
    const auto structureOfSet = [&](std::size_t m, Suffix& suffix) {
        if (m >= lines.size() || !isSetStructureLine(lines[m].text) || firstWord(lines[m].text).size() != length) {
            return false;
        }
        suffix = suffixOf(afterFirstWord(lines[m].text));
        return true;
    };
    Suffix first = Suffix::other;
    Suffix second = Suffix::other;
    if (!structureOfSet(k + 1, first)) {
        return FoldingLayout::plain;
    }
    const bool twoBare = first == Suffix::none && structureOfSet(k + 2, second) && second == Suffix::none;
    const bool zuker = first == Suffix::round && k + 2 < lines.size() &&
                       lines[k + 2].text.starts_with("Zuker suboptimal structures");
    if (numbers || first == Suffix::square || twoBare || zuker) {
        return FoldingLayout::suboptimal;
    }
    return FoldingLayout::plain;
}

LayoutFault forEachLayoutRecord(std::string_view text, FoldingLayout layout, const Take& take) {
    const std::vector<Line> lines = linesOf(text);
    LayoutFault fault;
    for (std::size_t k = nextUsed(lines, 0); k < lines.size();) {
        const std::size_t blockStart = lines[k].start;
        Block block;
        if (layout == FoldingLayout::suboptimal) {
            block = suboptimalBlock(lines, k);
        } else if (layout == FoldingLayout::local) {
            block = localBlock(lines, k);
        } else {
            block = duplexBlock(lines, k);
        }
        if (!block.fault.empty()) {
            fault.fault = block.fault;
            fault.start = blockStart;
            return fault;
        }
        for (LayoutRecord& record : block.records) {
            record.blockStart = blockStart;
            take(record);
        }
    }
    return fault;
}

std::string composedRecord(const LayoutRecord& record) {
    std::string text;
    text.reserve(record.name.size() + record.sequence.size() + record.structure.size() + 4);
    if (!record.name.empty()) {
        text += FASTA_CHAR + record.name + '\n';
    }
    if (!record.sequence.empty()) {
        text += std::string(record.sequence) + '\n';
    }
    text += std::string(record.structure) + '\n';
    return text;
}

std::string recordText(const LayoutRecord& record) {
    return record.own.empty() ? composedRecord(record) : record.own;
}
