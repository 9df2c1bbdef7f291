// Connection tables: the reader, the writer with its reusable table, the
// record splitter, the count of further tables and the content test.
#include "ctformat.h"

#include <algorithm>
#include <cstring>

#include "../../tools2/StringTools.h"
#include "../../tools2/debug.h"
#include "../core/partnercheck.h"
#include "../stemhelp.h"

namespace {

// The largest number a CT line holds apart from its neighbours.
constexpr std::size_t kLargestCtNumber = 99999;

// Every CT line is this long: the numbers fit their widths (5 and 6) once the
// length is below kLargestCtNumber.
constexpr std::size_t kCtLineLength = 32;
constexpr std::size_t kCtLetter = 6;
constexpr std::size_t kCtPartner = 19;

// The name in a CT header: what follows the count, or what follows the
// energy when the header gives one ("74  ENERGY = -20.3  a name").
std::string ctName(const std::vector<std::string_view>& words) {
    if (words.size() < 2) {
        return "";
    }
    return titleAfterEnergy(std::vector<std::string_view>(words.begin() + 1, words.end()));
}

}  // namespace

namespace {

// RNAstructure joins the two strands of bifold and DuplexFold with three
// unpaired rows of the residue I, numbered 0 in the last column.
constexpr std::size_t kLinkerLength = 3;

bool mayBeLinkerRow(const std::vector<std::string_view>& tokens, int partner) {
    return tokens.size() >= 6 && tokens[1] == "I" && tokens[5] == "0" && partner < 1;
}

// The rows of the table that are no base (runs of exactly kLinkerLength
// linker rows) and those that begin a chain: a 0 as the previous position
// after the first row, or as the next position of the row before.
void flagTableRow(std::vector<unsigned char>& flags, std::vector<bool>& linker, std::size_t i,
                  const std::vector<std::string_view>& tokens, int partner) {
    if (i > 0 && tokens[2] == "0") {
        flags[i] |= kChainStartRow;
    }
    if (tokens[3] == "0" && i + 1 < flags.size()) {
        flags[i + 1] |= kChainStartRow;
    }
    linker[i] = mayBeLinkerRow(tokens, partner);
}

// The strands of a table read: the linker rows go, the chain breaks stay.
Strands tableStrands(Vec<int>& partners, std::string& sequence, std::vector<unsigned char>& flags,
                     const std::vector<bool>& linker) {
    for (std::size_t i = 0; i < linker.size();) {
        std::size_t end = i;
        while (end < linker.size() && linker[end]) {
            ++end;
        }
        if (end - i == kLinkerLength) {
            for (std::size_t k = i; k < end; ++k) {
                flags[k] |= kNoBaseRow;
            }
        }
        i = end == i ? i + 1 : end;
    }
    if (std::all_of(flags.begin(), flags.end(), [](unsigned char f) { return f == kBaseRow; })) {
        return Strands();
    }
    return strandsOfTable(partners, sequence, flags, "CT");
}

}  // namespace

void readCtSingle(std::istream& is, Vec<Stem>& stems, std::string& sequence, unsigned int minStemLength,
                  ribomorph::Messages& messages, Strands* strands, bool keepCase) {
    sequence.clear();
    stems.clear();
    if (strands != nullptr) {
        *strands = Strands();
    }
    Vec<std::string> header(getTokens(getLine(is)));
    if (header.empty()) {
        return;
    }
    const unsigned int count = ::stoui(header[0]);
    Vec<int> partners;
    // The row flags grow with the rows read: a header's count alone (up to
    // four billion) allocates nothing.
    std::vector<unsigned char> flags;
    std::vector<bool> linker;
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
            messages.warning("Strange line: " + quotedInput(line));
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
        const std::size_t rows = std::min<std::size_t>(count, std::size_t{i} + 2);
        flags.resize(rows, kBaseRow);
        linker.resize(rows, false);
        flagTableRow(flags, linker, i, tokens, partner);
    }
    if (!keepCase) {
        upperCase(sequence);
    }
    if (partners.size() < count) {
        // Unread lines count as unpaired positions without letters.
        requireConnectionLength(count, sequence);
        partners.resize(count, -1);
    }
    if (sequence.size() == partners.size()) {
        flags.resize(partners.size(), kBaseRow);
        linker.resize(partners.size(), false);
        const Strands found = tableStrands(partners, sequence, flags, linker);
        if (strands != nullptr) {
            *strands = found;
        }
    }
    stems = convertConnectionsToStems(partners, minStemLength, sequence);
    const std::string unmatched = unmatchedPartnerWarning(partners);
    if (!unmatched.empty()) {
        messages.warning(unmatched);
    }
}

void writeChars(std::ostream& os, char c, unsigned int n) {
    for (unsigned int i = 0; i < n; ++i) {
        os << c;
    }
}

namespace {

// A number right-aligned in a field of six, as CT lines give them, and the
// next number in place (a table never counts past 99,999).
struct CtField {
    char text[6] = {' ', ' ', ' ', ' ', ' ', '0'};

    void increment() {
        for (int k = 5;; --k) {
            if (text[k] == ' ') {
                text[k] = '1';
                return;
            }
            if (text[k] != '9') {
                ++text[k];
                return;
            }
            text[k] = '0';
        }
    }
};

}  // namespace

void CtTable::reserve(std::size_t length) {
    // A number of six digits would fill its field and touch the one before
    // it (the "next" field of the last line is n + 1): such a table is
    // refused before its first line.
    if (length + 1 > kLargestCtNumber) {
        ERROR("Index in CT file too large!");
    }
    if (length <= built_) {
        return;
    }
    if (lines_.empty()) {
        lines_.assign(kCtLineLength, ' ');
        lines_[4] = '0';
    }
    lines_.resize(kCtLineLength * (length + 1));
    // Line i: i + 1 (in five), the letter, i, i + 2, the partner (0 until a
    // write fills it in) and i + 1 again.
    CtField previous;  // i
    for (std::size_t i = 0; i < built_; ++i) {
        previous.increment();
    }
    CtField current = previous;  // i + 1
    current.increment();
    CtField next = current;  // i + 2
    next.increment();
    static constexpr char kUnpaired[6] = {' ', ' ', ' ', ' ', ' ', '0'};
    for (std::size_t i = built_; i < length; ++i) {
        char* line = lines_.data() + kCtLineLength * (i + 1);
        std::memcpy(line, current.text + 1, 5);
        line[5] = ' ';
        line[kCtLetter] = 'N';
        std::memcpy(line + 7, previous.text, 6);
        std::memcpy(line + 13, next.text, 6);
        std::memcpy(line + kCtPartner, kUnpaired, 6);
        std::memcpy(line + 25, current.text, 6);
        line[31] = '\n';
        previous = current;
        current = next;
        next.increment();
    }
    built_ = length;
}

const char* CtTable::withStrands(std::size_t length, const std::vector<unsigned int>& strandStarts) {
    const char* lines = lines_.data() + kCtLineLength;
    strandLines_.assign(lines, kCtLineLength * length);
    static constexpr char kZero[6] = {' ', ' ', ' ', ' ', ' ', '0'};
    for (std::size_t s = 0; s <= strandStarts.size(); ++s) {
        const std::size_t start = s == 0 ? 0 : strandStarts[s - 1];
        const std::size_t end = s < strandStarts.size() ? strandStarts[s] : length;
        if (start >= end) {
            continue;
        }
        std::memcpy(strandLines_.data() + kCtLineLength * start + 7, kZero, 6);
        std::memcpy(strandLines_.data() + kCtLineLength * (end - 1) + 13, kZero, 6);
        // The number within the strand is the first field of the line that
        // far from the table's start, in a field one wider.
        for (std::size_t i = start; i < end; ++i) {
            char* last = strandLines_.data() + kCtLineLength * i + 25;
            last[0] = ' ';
            std::memcpy(last + 1, lines + kCtLineLength * (i - start), 5);
        }
    }
    return strandLines_.data();
}

void CtTable::write(std::ostream& os, const std::string& sequence, const int* partners, const std::string& name,
                    const std::vector<unsigned int>& strandStarts) {
    const std::size_t length = sequence.size();
    reserve(length);
    // Slot 0 holds the number of an unpaired position, line i is slot i + 1:
    // the partner's number is the first field of the partner's own line, one
    // character narrower, taken without a branch (pairs fall as good as at
    // random).
    char* const slots = lines_.data();
    const char* const letters = sequence.data();
    for (std::size_t i = 0; i < length; ++i) {
        char* line = slots + kCtLineLength * (i + 1);
        line[kCtLetter] = letters[i] == '.' ? '-' : letters[i];
        const std::size_t slot = static_cast<std::size_t>(static_cast<long long>(partners[i]) + 1);
        std::memcpy(line + kCtPartner + 1, slots + kCtLineLength * slot, 5);
    }
    partnersClear_ = false;
    put(os, strandStarts.empty() ? slots + kCtLineLength : withStrands(length, strandStarts), length, name);
}

void CtTable::writePairs(std::ostream& os, const std::string& sequence, const std::pair<int, int>* pairs,
                         std::size_t count) {
    const std::size_t length = sequence.size();
    reserve(length);
    char* const slots = lines_.data();
    // Slot 0 holds the number of an unpaired position (see write).
    if (!partnersClear_) {
        for (std::size_t i = 0; i < built_; ++i) {
            std::memcpy(slots + kCtLineLength * (i + 1) + kCtPartner + 1, slots, 5);
        }
        partnersClear_ = true;
        pairedCount_ = 0;
    }
    for (std::size_t k = 0; k < pairedCount_; ++k) {
        std::memcpy(slots + kCtLineLength * (static_cast<std::size_t>(paired_[k]) + 1) + kCtPartner + 1, slots, 5);
    }
    if (paired_.size() < 2 * count) {
        paired_.resize(2 * count);
    }
    const char* const letters = sequence.data();
    for (std::size_t i = 0; i < length; ++i) {
        slots[kCtLineLength * (i + 1) + kCtLetter] = letters[i] == '.' ? '-' : letters[i];
    }
    int* const paired = paired_.data();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t p = static_cast<std::size_t>(pairs[k].first) + 1;
        const std::size_t q = static_cast<std::size_t>(pairs[k].second) + 1;
        std::memcpy(slots + kCtLineLength * p + kCtPartner + 1, slots + kCtLineLength * q, 5);
        std::memcpy(slots + kCtLineLength * q + kCtPartner + 1, slots + kCtLineLength * p, 5);
        paired[2 * k] = pairs[k].first;
        paired[2 * k + 1] = pairs[k].second;
    }
    pairedCount_ = 2 * count;
    put(os, slots + kCtLineLength, length, "");
}

void CtTable::put(std::ostream& os, const char* lines, std::size_t length, const std::string& name) const {
    const std::string count = std::to_string(length);
    os.write(count.data(), static_cast<std::streamsize>(count.size()));
    if (!name.empty()) {
        os << ' ' << name;
    }
    os.put('\n');
    os.write(lines, static_cast<std::streamsize>(kCtLineLength * length));
}

void writeCtSingle(std::ostream& os, const Vec<Stem>& stems, const std::string& sequence,
                   const std::string& name, const Strands* strands, CtTable* table) {
    if (strands != nullptr) {
        requireStrandsFit(*strands, sequence.size());
    }
    CtTable own;
    const Vec<int> partners = convertStemsToConnections(stems, static_cast<unsigned int>(sequence.size()));
    (table != nullptr ? *table : own)
        .write(os, sequence, partners.data(), name, strands != nullptr ? strands->starts : std::vector<unsigned int>());
    os.flush();
}

unsigned int countFurtherCtTables(std::istream& is) {
    unsigned int count = 0;
    std::string line;
    std::vector<std::string_view> words;
    while (readLine(is, line)) {
        getWords(line, words);
        if (words.empty()) {
            continue;
        }
        unsigned long long lines = 0;
        if (!parseUnsignedLong(words[0], lines)) {
            break;
        }
        // A table line (index, base, previous, next, partner) is no header.
        unsigned long long number = 0;
        if (words.size() >= 5 && parseUnsignedLong(words[2], number) && parseUnsignedLong(words[3], number) &&
            parseUnsignedLong(words[4], number)) {
            break;
        }
        ++count;
        for (unsigned long long k = 0; k < lines && readLine(is, line); ++k) {
        }
    }
    return count;
}

std::string firstCtRecordName(std::string_view text) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        getWords(text.substr(0, end), words);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!words.empty()) {
            return isUnsignedNumber(words[0]) ? ctName(words) : "";
        }
    }
    return "";
}

std::vector<RecordText> splitCtRecords(std::string_view text) {
    std::vector<RecordText> records;
    const std::vector<std::string_view> lines = linesWithEnds(text);
    // Blank lines wait for the record after them; the last record takes the
    // blank lines at the end.
    std::size_t pending = 0;
    bool blanksPending = false;
    std::size_t k = 0;
    const auto upTo = [&](std::size_t end) {
        const std::size_t stop = end < lines.size() ? static_cast<std::size_t>(lines[end].data() - text.data())
                                                    : text.size();
        return std::string_view(text).substr(pending, stop - pending);
    };
    while (k < lines.size()) {
        if (isBlankLine(lines[k])) {
            if (!blanksPending) {
                pending = static_cast<std::size_t>(lines[k].data() - text.data());
                blanksPending = true;
            }
            ++k;
            continue;
        }
        if (!blanksPending) {
            pending = static_cast<std::size_t>(lines[k].data() - text.data());
        }
        blanksPending = false;
        std::vector<std::string_view> words;
        getWords(lines[k], words);
        unsigned long count = 0;
        const bool number = isUnsignedNumber(words[0]) && words[0].size() < 10;
        if (number) {
            count = std::stoul(std::string(words[0]));
        }
        RecordText record;
        record.name = ctName(words);
        // A table line (index, base, previous, next, partner) is no header.
        const bool tableLine = words.size() >= 5 && isUnsignedNumber(words[2]) && isUnsignedNumber(words[3]) &&
                               isUnsignedNumber(words[4]);
        if (!number || tableLine) {
            // Not a header: the rest goes to the reader as it stands.
            record.text = upTo(lines.size());
            record.name.clear();
            records.push_back(std::move(record));
            return records;
        }
        ++k;
        for (unsigned long n = 0; n < count && k < lines.size(); ++k) {
            n += isBlankLine(lines[k]) ? 0 : 1;
        }
        record.text = upTo(k);
        records.push_back(std::move(record));
    }
    if (blanksPending && !records.empty()) {
        records.back().text = joinViews(records.back().text, std::string_view(text).substr(pending));
    }
    return records;
}

bool isFirstCtLine(const std::vector<std::string_view>& w) {
    // The base is no number: "1 0 0 0 0 0" is a row of a matrix.
    return w.size() >= 6 && w[0] == "1" && !isNumberWord(w[1]) && isInteger(w[2]) && isInteger(w[3]) &&
           isInteger(w[4]) && isInteger(w[5]);
}

namespace {

// The first table line of a count n whose base is a digit: index 1, no
// previous position, the next one 2 (or 0: the table's end or a chain
// break), a partner up to n. A matrix row of that shape under a row whose
// first number is no such count stays a matrix.
bool isFirstDigitCtLine(std::string_view countWord, const std::vector<std::string_view>& w) {
    unsigned long long count = 0, next = 0, partner = 0;
    return parseUnsignedLong(countWord, count) && count >= 1 && w.size() == 6 && w[0] == "1" &&
           isNumberWord(w[1]) && w[2] == "0" && parseUnsignedLong(w[3], next) && (next == 2 || next == 0) &&
           parseUnsignedLong(w[4], partner) && partner <= count && partner != 1 && isInteger(w[5]);
}

}  // namespace

bool ctOfNumbersAlone(const FirstLines& lines) {
    if (lines.dataWords.empty() || !isUnsignedNumber(lines.dataWords[0])) {
        return false;
    }
    std::vector<std::string_view> w;
    getWords(lines.afterData, w);
    if (w.empty()) {
        return lines.dataWords.size() == 1;
    }
    return isFirstDigitCtLine(lines.dataWords[0], w);
}

bool looksLikeCt(const FirstLines& lines) {
    if (lines.dataWords.empty() || !isUnsignedNumber(lines.dataWords[0])) {
        return false;
    }
    std::vector<std::string_view> words;
    getWords(lines.afterData, words);
    // A table whose bases are digits under a header with a name (numbers
    // alone are told apart from a matrix by ctOfNumbersAlone).
    const bool named = std::any_of(lines.dataWords.begin() + 1, lines.dataWords.end(),
                                   [](std::string_view w) { return !isNumberWord(w); });
    return isFirstCtLine(words) || (named && isFirstDigitCtLine(lines.dataWords[0], words));
}
