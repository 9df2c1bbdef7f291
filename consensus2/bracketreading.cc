// Bracket notation read: the FASTA-style record, the pairs of its delimiter
// classes, the record splitter and the count of further records.
#include "bracketreading.h"

#include <algorithm>
#include <string>

#include "../tools2/StringTools.h"
#include "../tools2/debug.h"
#include "stemhelp.h"

namespace {

// Delimiter classes, always processed in this order: four bracket kinds,
// then the letters, each upper-case letter with its lower-case one.
const char* const kAllowedPairs[] = {"()", "[]", "{}", "<>", "aA", "bB", "cC", "dD", "eE", "fF", "gG",
                                     "hH", "iI", "jJ", "kK", "lL", "mM", "nN", "oO", "pP", "qQ", "rR",
                                     "sS", "tT", "uU", "vV", "wW", "xX", "yY", "zZ"};
constexpr std::size_t kClassCount = sizeof(kAllowedPairs) / sizeof(kAllowedPairs[0]);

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

// The warning for the open delimiters of class k that no closing one
// matched. A long line is quoted in part, with where its first unmatched
// delimiter stands.
void warnUnmatched(const ClassScan& scan, std::size_t k, const std::string& sec, const CellList& cells,
                   ribomorph::Messages& messages) {
    std::string text = std::string("Warning: not matching set of delimiters in secondary structure: ") + scan.open +
                       " " + scan.close + " " +
                       quotedInput(maskedTo(sec.substr(0, QUOTED_WORD_LENGTH + 1), kAllowedPairs[k]));
    if (sec.size() > QUOTED_WORD_LENGTH) {
        text += " (first unmatched at position " + std::to_string(cells[scan.stack.front()].first + 1) + ")";
    }
    messages.warning(text);
}

}  // namespace

CellList secToCells(const std::string& sec, unsigned int& pkCounter, ribomorph::Messages& messages) {
    return secToCells(sec, pkCounter, nullptr, messages);
}

CellList secToCells(const std::string& sec, unsigned int& pkCounter, std::vector<unsigned char>* classes,
                    ribomorph::Messages& messages) {
    static_assert(kClassCount < 255, "class numbers fit a byte");
    const std::vector<unsigned char> table = classTable();
    std::vector<ClassScan> scans(kClassCount);
    // Every open position gets its cell when it is met, so the cells come
    // in the order of their first positions; a cell whose position is never
    // closed is dropped at the end.
    constexpr int kOpen = -1;
    CellList cells;
    cells.reserve(sec.size() / 2 + 1);
    std::vector<unsigned char> classOf;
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
            classOf.push_back(static_cast<unsigned char>(k));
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
            warnUnmatched(scan, k, sec, cells, messages);
        }
    }
    std::size_t kept = 0;
    for (std::size_t m = 0; m < cells.size(); ++m) {
        if (cells[m].second != kOpen) {
            cells[kept] = cells[m];
            classOf[kept] = classOf[m];
            ++kept;
        }
    }
    cells.resize(kept);
    if (classes != nullptr) {
        classOf.resize(kept);
        *classes = std::move(classOf);
    }
    return cells;
}

PairPages pagesOfCells(const CellList& cells, const std::vector<unsigned char>& classes, PairPages::Source source) {
    std::vector<int> ranks(classes.size());
    for (std::size_t m = 0; m < classes.size(); ++m) {
        const int k = classes[m];
        // WUSS: every bracket kind is the nested part, each letter pair a page.
        ranks[m] = source == PairPages::Source::stockholm ? std::max(0, k - 3) : k;
    }
    return PairPages(cells, ranks, source);
}

Vec<Stem> stemsFromBracketFasta(std::istream& is, unsigned int& pkCounter, unsigned int& length,
                                ribomorph::Messages& messages, PairPages* pages, Strands* strands) {
    std::string sec = readFasta(is);
    ASSERT(!sec.empty());
    std::vector<unsigned int> starts = takeStrandMarks(sec, "The structure");
    if (strands != nullptr) {
        *strands = Strands();
        strands->starts = std::move(starts);
    }
    std::vector<unsigned char> classes;
    CellList cells = secToCells(sec, pkCounter, &classes, messages);
    length = static_cast<unsigned int>(sec.size());
    if (pages != nullptr) {
        *pages = pagesOfCells(cells, classes, PairPages::Source::brackets);
    }
    return generateStemsFromCells(std::move(cells), 0, "");
}

std::vector<RecordText> splitBracketRecords(std::string_view text) {
    std::vector<RecordText> records;
    RecordCollector collector(records);
    bool inRecord = false;
    for (std::string_view line : linesWithEnds(text)) {
        if (!line.empty() && line[0] == '>') {
            collector.add(line, true, std::string(firstWord(line.substr(1))));
            inRecord = true;
        } else {
            collector.add(line, !inRecord && !isBlankLine(line));
            inRecord = inRecord || !isBlankLine(line);
        }
    }
    collector.finish();
    return records;
}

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
    return firstIsHeader ? headers - 1 : headers;
}
