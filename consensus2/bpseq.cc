// BPSEQ tables: the reader, the writer, the record splitter and the content
// test.
#include "bpseq.h"

#include <utility>

#include "../tools2/StringTools.h"
#include "../tools2/debug.h"

namespace {

std::string bpseqLine(unsigned long number) {
    return "BPSEQ line " + std::to_string(number) + ": ";
}

// Takes 0-based positions and prints them 1-based, as BPSEQ numbers them: (0, 8) gives "1-9".
std::string pairText(long long a, long long b) {
    return std::to_string(a + 1) + "-" + std::to_string(b + 1);
}

}  // namespace

// Works in two passes. The first collects the partner column of one record, the second checks it,
// because a partner usually stands on a line not yet read. The result holds 0-based partners, -1
// for unpaired; input without data lines gives an empty sequence and an empty result.
Vec<int> readBpseq(std::istream& is, std::string& sequence, unsigned int& furtherRecords) {
    sequence.clear();
    furtherRecords = 0;
    std::vector<long long> partners;    // 1-based, 0 for unpaired
    std::vector<unsigned long> lineOf;  // file line of each position
    std::string line;
    std::vector<std::string_view> words;
    unsigned long lineNumber = 0;
    while (readLine(is, line)) {
        ++lineNumber;
        getWords(line, words);
        if (words.empty() || words[0][0] == '#') {
            continue;
        }
        unsigned long index = 0;
        if (!parseUnsignedLong(words[0], index)) {
            ERROR(bpseqLine(lineNumber) + "expected \"index base partner\", found \"" + quotedInput(trimEnd(line)) + "\".");
        }
        // The record's own first line also has index 1, but partners is still empty then. The test
        // stands before the field checks, so lines of further records are counted and not
        // validated.
        if (index == 1 && !partners.empty()) {
            // A second record: count it and the ones after it.
            ++furtherRecords;
            while (readLine(is, line)) {
                getWords(line, words);
                if (!words.empty() && words[0] == "1") {
                    ++furtherRecords;
                }
            }
            break;
        }
        unsigned long partner = 0;
        if (words.size() != 3 || !parseUnsignedLong(words[2], partner)) {
            ERROR(bpseqLine(lineNumber) + "expected \"index base partner\", found \"" + quotedInput(trimEnd(line)) + "\".");
        }
        // Keeps the position equal to the vector offset plus one, which the second pass relies on:
        // after three data lines only index 4 is accepted, so gaps, repeats and 0 are refused.
        if (index != partners.size() + 1) {
            ERROR(bpseqLine(lineNumber) + "index " + std::to_string(index) + " where " +
                  std::to_string(partners.size() + 1) + " was expected (indices run 1, 2, 3, ...).");
        }
        if (words[1].size() != 1) {
            ERROR(bpseqLine(lineNumber) + "the base \"" + quotedInput(words[1]) + "\" is not one letter.");
        }
        sequence += words[1];
        partners.push_back(static_cast<long long>(partner));
        // Comment and blank lines count as file lines but not as positions, so the two numbers can
        // differ.
        lineOf.push_back(lineNumber);
    }
    const long long n = static_cast<long long>(partners.size());
    Vec<int> result(partners.size(), -1);
    for (long long i = 0; i < n; ++i) {
        const long long p = partners[static_cast<std::size_t>(i)];
        const std::string where = bpseqLine(lineOf[static_cast<std::size_t>(i)]);
        if (p == 0) {
            continue;
        }
        // Has to come before partners[p - 1] is read below.
        if (p > n) {
            ERROR(where + "partner " + std::to_string(p) + " is beyond the last position, " + std::to_string(n) + ".");
        }
        // The mutual check below would let this through, since such a position does name itself
        // back.
        if (p == i + 1) {
            ERROR(where + "position " + std::to_string(p) + " is paired with itself.");
        }
        // Both ends must agree: if position 2 names 7, partners[6] must be 2. Two positions naming
        // the same partner therefore fail, as it can name only one back.
        const long long back = partners[static_cast<std::size_t>(p - 1)];
        if (back != i + 1) {
            ERROR(where + "position " + std::to_string(i + 1) + " pairs with " + std::to_string(p) + ", but line " +
                  std::to_string(lineOf[static_cast<std::size_t>(p - 1)]) + " gives position " + std::to_string(p) +
                  " the partner " + std::to_string(back) + ".");
        }
        result[static_cast<std::size_t>(i)] = static_cast<int>(p - 1);
    }
    upperCase(sequence);
    return result;
}

// Fills a partner table from the stems first and writes only after every pair has been checked, so
// the stream gets no partial table. A stem with start 0, stop 8 and length 3 gives the pairs 0-8,
// 1-7 and 2-6.
void writeBpseq(std::ostream& os, const std::string& name, const Vec<Stem>& stems, const std::string& sequence) {
    const long long n = static_cast<long long>(sequence.size());
    std::vector<long long> partner(sequence.size(), -1);
    for (const Stem& stem : stems) {
        for (long long k = 0; k < stem.getLength(); ++k) {
            const long long a = stem.getStart() + k;
            const long long b = stem.getStop() - k;
            if (a < 0 || b < 0 || a >= n || b >= n) {
                ERROR("Cannot write BPSEQ: the pair " + pairText(a, b) + " lies outside the sequence of " +
                      std::to_string(n) + " positions.");
            }
            // Happens when a stem is too long for its span: start 0, stop 4, length 3 reaches 2-2.
            if (a == b) {
                ERROR("Cannot write BPSEQ: position " + std::to_string(a + 1) + " is paired with itself.");
            }
            // Each pair is entered from both ends. A pair that occurs again with the same partner
            // is accepted, only a different partner is a conflict.
            for (const auto& [x, y] : {std::make_pair(a, b), std::make_pair(b, a)}) {
                const long long old = partner[static_cast<std::size_t>(x)];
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
        // Adding 1 turns the -1 of an unpaired position into the 0 the format uses.
        text += std::to_string(i + 1) + ' ' + sequence[static_cast<std::size_t>(i)] + ' ' +
                std::to_string(partner[static_cast<std::size_t>(i)] + 1) + '\n';
    }
    os << text;
    os.flush();
}

std::vector<RecordText> splitBpseqRecords(std::string_view text) {
    std::vector<RecordText> records;
    RecordCollector collector(records);
    bool data = false;  // the current record has a data line
    for (std::string_view line : linesWithEnds(text)) {
        const std::string_view word = firstWord(line);
        const bool isData = !word.empty() && word[0] != '#';
        // The first data line opens a record whatever its index is; after that only a line whose
        // first word is "1" does. The flag is never reset, since each later record opens with a
        // data line.
        collector.add(line, isData && (!data || word == "1"));
        data = data || isData;
    }
    collector.finish();
    return records;
}

bool isFirstBpseqLine(const std::vector<std::string_view>& w) {
    // The size test comes first so that w[0] and w[2] exist. "1 G 72" passes, "1 G x" does not;
    // the base itself is not looked at.
    return w.size() == 3 && w[0] == "1" && isUnsignedNumber(w[2]);
}

bool looksLikeBpseq(const FirstLines& lines) {
    return isFirstBpseqLine(lines.dataWords);
}
