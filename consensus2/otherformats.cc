// Structure files of other tools: folding-program records, BPSEQ tables and
// the counts of records left after the converted one.
#include "otherformats.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string_view>
#include <utility>
#include <vector>

#include "../tools2/StringTools.h"
#include "../tools2/debug.h"

namespace {

// A line that begins with one of these starts the structure of a record.
const std::string kBracketCharacters = ".-()[]{}<>,:_~";

bool beginsStructure(const std::string& line) {
    return !line.empty() && kBracketCharacters.find(line[0]) != std::string::npos;
}

bool isBlank(const std::string& line) {
    return trimWhiteSpaceFromString(line).empty();
}

bool isComment(const std::string& line) {
    return !line.empty() && line[0] == '#';
}

std::string trimEnd(std::string text) {
    // The cast matters because isspace is undefined for negative char values.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    return text;
}

// The structure on a line: the text up to its first white space; more tells
// whether anything (an energy) follows it.
std::string structureWord(const std::string& line, bool& more) {
    // Trailing white space goes first, so that a carriage return at the line end is not taken for
    // an energy. "((..)) -1.20" gives "((..))" with more set, "((..)) " the same word without it.
    const std::string text = trimEnd(line);
    const std::size_t blank = text.find_first_of(" \t\n\v\f\r");
    more = blank != std::string::npos;
    return more ? text.substr(0, blank) : text;
}

// Whether the next line of the stream can carry on a sequence or a
// structure: not at the end, not a header, not blank.
bool nextLineContinues(std::istream& is, bool allowComment) {
    // Peeking leaves the line in the stream, so a header seen here is still there for whoever
    // reads the next record.
    const int next = is.peek();
    return next != std::char_traits<char>::eof() && next != FASTA_CHAR && next != '\n' && next != '\r' &&
           (allowComment || next != '#');
}

bool parseNumber(std::string_view word, unsigned long& value) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    // The whole word must be used up: "12a" and "-1" fail, and so does a number too large for the
    // type.
    return ec == std::errc() && ptr == end && !word.empty();
}

std::string bpseqLine(unsigned long number) {
    return "BPSEQ line " + std::to_string(number) + ": ";
}

// Positions are counted from 0 inside and from 1 in messages: (0, 8) is shown as "1-9".
std::string pairText(long long a, long long b) {
    return std::to_string(a + 1) + "-" + std::to_string(b + 1);
}

}  // namespace

// Reads one record in three steps: skip to its first line, gather sequence lines until a structure
// begins, then gather the structure until it is as long as the sequence. The stream is left just
// behind the record, where a count of further structures can go on. The result is false only when
// nothing but blank lines and comments was left.
bool readFoldingRecord(std::istream& is, std::string& sequence, std::string& structure) {
    sequence.clear();
    structure.clear();
    std::string line;
    bool found = false;
    while (readLine(is, line)) {
        if (!isComment(line) && !isBlank(line)) {
            found = true;
            break;
        }
    }
    if (!found) {
        return false;
    }
    if (line[0] == FASTA_CHAR && !readLine(is, line)) {
        return true;  // a header and nothing after it
    }
    // The first line after the header is the sequence, whatever it holds.
    std::vector<std::string> pieces = {line};
    bool structureFound = false;
    while (nextLineContinues(is, true)) {
        readLine(is, line);
        // A comment between sequence lines is dropped and does not end the sequence.
        if (isComment(line)) {
            continue;
        }
        // The structure line stays in line, which is read again after the loop.
        if (beginsStructure(line)) {
            structureFound = true;
            break;
        }
        pieces.push_back(line);
    }
    if (!structureFound && pieces.size() > 1) {
        // Two lines and no bracket in front: the second one is the structure,
        // as a record of one sequence line and one structure line always was.
        line = pieces.back();
        pieces.pop_back();
        structureFound = true;
    }
    // A sequence on one line is handed over as it stands, blanks included; only pieces that must
    // be joined lose their white space.
    if (pieces.size() == 1) {
        sequence = pieces[0];
    } else {
        for (const std::string& piece : pieces) {
            sequence += removeWhiteSpaceFromString(piece);
        }
    }
    if (!structureFound) {
        return true;
    }
    bool more = false;
    structure = structureWord(line, more);
    const std::size_t target = trimEnd(sequence).size();
    // A structure may be wrapped like its sequence: for 100 letters and a first line of 60
    // brackets, reading goes on until 100 are reached. An energy after the brackets marks the end
    // even when the structure is shorter, and a comment line also stops it here.
    while (!more && structure.size() < target && nextLineContinues(is, false)) {
        readLine(is, line);
        structure += structureWord(line, more);
    }
    return true;
}

// Goes through the rest of the stream with the same idea of a record as readFoldingRecord, but
// keeps only lengths. The length passed in is that of the sequence already read, since more
// structures for it may follow directly: after 8 letters, the lines "((....))" and "(......)"
// count as two.
unsigned int countFurtherFoldingStructures(std::istream& is, std::size_t sequenceLength) {
    unsigned int count = 0;
    std::size_t length = sequenceLength;  // of the record the lines belong to
    std::size_t missing = 0;              // of a structure wrapped over lines
    bool inSequence = false;
    std::string line;
    while (readLine(is, line)) {
        if (isBlank(line)) {
            // The blank line ends a wrapped structure, but length is kept, so a structure after it
            // is still measured against the same sequence.
            missing = 0;
            inSequence = false;
            continue;
        }
        if (isComment(line)) {
            continue;
        }
        // This comes before the test of missing, so a header ends a structure that stayed too
        // short.
        if (line[0] == FASTA_CHAR) {
            length = 0;
            missing = 0;
            inSequence = true;
            continue;
        }
        bool more = false;
        const std::string word = structureWord(line, more);
        // Such a line is the rest of a structure already counted, whatever it begins with. With
        // length 100 and a first word of 60, missing is 40, and a line of 40 brings it to 0.
        if (missing > 0) {
            missing = more || word.size() >= missing ? 0 : missing - word.size();
            continue;
        }
        if (beginsStructure(line)) {
            ++count;
            // Comparing first keeps the unsigned subtraction from wrapping when the word is longer
            // than the sequence.
            missing = more || word.size() >= length ? 0 : length - word.size();
            inSequence = false;
            continue;
        }
        // The first letters after a structure or a blank line open a new record without a header,
        // so its length starts from zero; the lines that follow add to it.
        if (!inSequence) {
            length = 0;
            inSequence = true;
        }
        length += removeWhiteSpaceFromString(line).size();
    }
    return count;
}

// Counts records by their headers alone; the lines between them are not looked into. An empty text
// gives 0.
unsigned int countFurtherBracketRecords(std::string_view text) {
    unsigned int headers = 0;
    bool firstLine = true;
    bool firstIsHeader = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && (line.front() == ' ' || (line.front() >= '\t' && line.front() <= '\r'))) {
            line.remove_prefix(1);
        }
        if (firstLine && line.empty()) {
            return 0;  // the bracket reader refuses such a file
        }
        const bool header = !line.empty() && line[0] == FASTA_CHAR;
        if (firstLine) {
            firstIsHeader = header;
        }
        if (header) {
            ++headers;
        }
        firstLine = false;
        start = end + 1;
    }
    // A header on the first line belongs to the converted record and is taken off. Without one the
    // converted record has no name, so each header found starts another record.
    return firstIsHeader ? headers - 1 : headers;
}

// The first word of a table's header line is the number of lines below it, so each table is
// counted and then skipped by that number. The count ends at the first line that cannot be such a
// header.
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
        if (!parseNumber(words[0], lines)) {
            break;
        }
        // A table line (index, base, previous, next, partner) is no header.
        unsigned long number = 0;
        if (words.size() >= 5 && parseNumber(words[2], number) && parseNumber(words[3], number) &&
            parseNumber(words[4], number)) {
            break;
        }
        ++count;
        // The header alone makes the table count, even if the stream ends before all its lines
        // were read.
        for (unsigned long k = 0; k < lines && readLine(is, line); ++k) {
        }
    }
    return count;
}

// Works in two passes, because a partner may stand on a later line: the first collects the columns
// and checks each line by itself, the second checks the pairs against each other. lineOf lets the
// second pass still name the file line of a position.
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
        if (!parseNumber(words[0], index)) {
            ERROR(bpseqLine(lineNumber) + "expected \"index base partner\", found \"" + trimEnd(line) + "\".");
        }
        // Index 1 opens a record, so meeting it again after some positions means that another one
        // begins. The lines from there on are only searched for further starts and not checked.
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
        if (words.size() != 3 || !parseNumber(words[2], partner)) {
            ERROR(bpseqLine(lineNumber) + "expected \"index base partner\", found \"" + trimEnd(line) + "\".");
        }
        // Gapless numbering makes the slot in partners the position less one, which the second
        // pass relies on.
        if (index != partners.size() + 1) {
            ERROR(bpseqLine(lineNumber) + "index " + std::to_string(index) + " where " +
                  std::to_string(partners.size() + 1) + " was expected (indices run 1, 2, 3, ...).");
        }
        if (words[1].size() != 1) {
            ERROR(bpseqLine(lineNumber) + "the base \"" + std::string(words[1]) + "\" is not one letter.");
        }
        sequence += words[1];
        partners.push_back(static_cast<long long>(partner));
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
        if (p > n) {
            ERROR(where + "partner " + std::to_string(p) + " is beyond the last position, " + std::to_string(n) + ".");
        }
        if (p == i + 1) {
            ERROR(where + "position " + std::to_string(p) + " is paired with itself.");
        }
        // Both lines of a pair must agree: if position 1 names 9, position 9 must name 1. As each
        // position has one partner, this also rules out two positions sharing the same one.
        const long long back = partners[static_cast<std::size_t>(p - 1)];
        if (back != i + 1) {
            ERROR(where + "position " + std::to_string(i + 1) + " pairs with " + std::to_string(p) + ", but line " +
                  std::to_string(lineOf[static_cast<std::size_t>(p - 1)]) + " gives position " + std::to_string(p) +
                  " the partner " + std::to_string(back) + ".");
        }
        // The file counts from 1 and the result from 0; unpaired positions keep the -1 they were
        // filled with.
        result[static_cast<std::size_t>(i)] = static_cast<int>(p - 1);
    }
    upperCase(sequence);
    return result;
}

// The stems are first turned into one partner per position, and the whole text is built before
// anything goes to the stream, so the checks on pairs all come ahead of the output.
void writeBpseq(std::ostream& os, const std::string& name, const Vec<Stem>& stems, const std::string& sequence) {
    const long long n = static_cast<long long>(sequence.size());
    std::vector<long long> partner(sequence.size(), -1);
    for (const Stem& stem : stems) {
        for (long long k = 0; k < stem.getLength(); ++k) {
            // Pair k of a stem lies k steps inside the outermost one: start 0, stop 8 and length 3
            // give the pairs 1-9, 2-8 and 3-7.
            const long long a = stem.getStart() + k;
            const long long b = stem.getStop() - k;
            if (a < 0 || b < 0 || a >= n || b >= n) {
                ERROR("Cannot write BPSEQ: the pair " + pairText(a, b) + " lies outside the sequence of " +
                      std::to_string(n) + " positions.");
            }
            if (a == b) {
                ERROR("Cannot write BPSEQ: position " + std::to_string(a + 1) + " is paired with itself.");
            }
            // Each pair is entered from both ends, because the table has a line for either
            // position.
            for (const auto& [x, y] : {std::make_pair(a, b), std::make_pair(b, a)}) {
                const long long old = partner[static_cast<std::size_t>(x)];
                // The same pair may come twice, as when stems overlap; only a different partner is
                // a conflict.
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
        // Adding 1 turns positions into file numbers and the -1 of an unpaired one into 0.
        text += std::to_string(i + 1) + ' ' + sequence[static_cast<std::size_t>(i)] + ' ' +
                std::to_string(partner[static_cast<std::size_t>(i)] + 1) + '\n';
    }
    os << text;
    os.flush();
}

// The note goes to standard error, which keeps it out of a result written to standard output; a
// count of 0 prints nothing.
void noteRecordsLeftOut(unsigned int count) {
    if (count == 1) {
        std::cerr << "Note: 1 more record in the input was not converted." << std::endl;
    } else if (count > 1) {
        std::cerr << "Note: " << count << " more records in the input were not converted." << std::endl;
    }
}
