// Connection tables: the reader, the writer with its reusable table, the
// record splitter, the count of further tables and the content test.
#include "ctformat.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "../tools2/StringTools.h"
#include "../tools2/debug.h"
#include "partnercheck.h"
#include "stemhelp.h"

namespace {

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
                  Strands* strands, bool keepCase) {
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
    std::vector<unsigned char> flags(count, kBaseRow);
    std::vector<bool> linker(count, false);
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
            std::cerr << "Strange line: " << quotedInput(line) << std::endl;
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
        const Strands found = tableStrands(partners, sequence, flags, linker);
        if (strands != nullptr) {
            *strands = found;
        }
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

CtTable::CtTable(std::size_t length, const std::vector<unsigned int>& strandStarts) : length_(length) {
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
    // Several strands: a chain break (previous 0 at a strand's first base,
    // next 0 at its last) and each strand numbered from 1 in the last column.
    const bool several = !strandStarts.empty();
    std::size_t strand = 0;
    long long strandStart = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const long long index = static_cast<long long>(i);
        if (strand < strandStarts.size() && strandStarts[strand] == i) {
            strandStart = index;
            ++strand;
        }
        const bool first = several && index == strandStart;
        const bool last = several && (i + 1 == length || (strand < strandStarts.size() && strandStarts[strand] == i + 1));
        std::size_t used = 0;
        appendCtField(line, used, index + 1, 5);
        line[used++] = ' ';
        line[used++] = 'N';
        appendCtField(line, used, first ? 0 : index, 6);
        appendCtField(line, used, last ? 0 : index + 2, 6);
        appendCtField(line, used, 0, 6);
        appendCtField(line, used, index - strandStart + 1, 6);
        line[used++] = '\n';
        table_.append(line, used);
    }
}

void CtTable::write(std::ostream& os, const std::string& sequence, const int* partners, const std::string& name) {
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
    if (name.empty()) {
        os.write(table_.data(), static_cast<std::streamsize>(table_.size()));
        return;
    }
    // The built header line is the length and its line end.
    os.write(table_.data(), static_cast<std::streamsize>(header_ - 1));
    os << ' ' << name;
    os.write(table_.data() + header_ - 1, static_cast<std::streamsize>(table_.size() - header_ + 1));
}

void writeCtSingle(std::ostream& os, const Vec<Stem>& stems, const std::string& sequence,
                   const std::string& name, const Strands* strands) {
    if (strands != nullptr) {
        requireStrandsFit(*strands, sequence.size());
    }
    CtTable table(sequence.size(), strands != nullptr ? strands->starts : std::vector<unsigned int>());
    const Vec<int> partners = convertStemsToConnections(stems, static_cast<unsigned int>(sequence.size()));
    table.write(os, sequence, partners.data(), name);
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
        unsigned long lines = 0;
        if (!parseUnsignedLong(words[0], lines)) {
            break;
        }
        // A table line (index, base, previous, next, partner) is no header.
        unsigned long number = 0;
        if (words.size() >= 5 && parseUnsignedLong(words[2], number) && parseUnsignedLong(words[3], number) &&
            parseUnsignedLong(words[4], number)) {
            break;
        }
        ++count;
        for (unsigned long k = 0; k < lines && readLine(is, line); ++k) {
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

std::vector<RecordText> splitCtRecords(const std::string& text) {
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

bool looksLikeCt(const FirstLines& lines) {
    if (lines.dataWords.empty() || !isUnsignedNumber(lines.dataWords[0])) {
        return false;
    }
    std::vector<std::string_view> words;
    getWords(lines.afterData, words);
    return isFirstCtLine(words);
}
