// Folding-program output: the record reader, the count of further
// structures, the record splitter and the reader into stems.
#include "foldingoutput.h"

#include <cctype>

#include "../tools2/InputFile.h"
#include "../tools2/StringTools.h"
#include "../tools2/debug.h"
#include "bracketreading.h"
#include "stemhelp.h"

namespace {

bool beginsStructure(const std::string& line) {
    return !line.empty() && kStructureStartCharacters.find(line[0]) != std::string_view::npos;
}

bool isComment(const std::string& line) {
    return !line.empty() && line[0] == '#';
}

// The structure on a line: the text up to its first white space; more tells
// whether anything (an energy) follows it.
std::string_view structureWord(std::string_view line, bool& more) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
        line.remove_suffix(1);
    }
    std::size_t blank = 0;
    while (blank < line.size() && !isWideCharacter(line[blank])) {
        ++blank;
    }
    more = blank < line.size();
    return line.substr(0, blank);
}

// Whether the next line of the stream can carry on a sequence or a
// structure: not at the end, not a header, not blank.
bool nextLineContinues(std::istream& is, bool allowComment) {
    const int next = is.peek();
    return next != std::char_traits<char>::eof() && next != FASTA_CHAR && next != '\n' && next != '\r' &&
           (allowComment || next != '#');
}

}  // namespace

bool readFoldingRecord(std::istream& is, std::string& sequence, std::string& structure) {
    sequence.clear();
    structure.clear();
    std::string line;
    bool found = false;
    while (readLine(is, line)) {
        if (!isComment(line) && !isBlankLine(line)) {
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
        if (isComment(line)) {
            continue;
        }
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
    std::size_t target = sequence.size();
    while (target > 0 && std::isspace(static_cast<unsigned char>(sequence[target - 1]))) {
        --target;
    }
    while (!more && structure.size() < target && nextLineContinues(is, false)) {
        readLine(is, line);
        structure += structureWord(line, more);
    }
    return true;
}

namespace {

// One record of folding-program output as the splitter and the count see it.
struct RecordSpan {
    std::size_t end = 0;         // the text after the record's last line
    std::string name;            // from its '>' or '#Name:' line
    unsigned int structures = 0;  // the structure lines after its own
};

// The line that begins at pos, without its line end.
std::string_view lineAt(std::string_view text, std::size_t pos) {
    const std::size_t end = text.find('\n', pos);
    return text.substr(pos, (end == std::string_view::npos ? text.size() : end) - pos);
}

std::size_t nextLineStart(std::string_view text, std::size_t pos) {
    const std::size_t end = text.find('\n', pos);
    return end == std::string_view::npos ? text.size() : end + 1;
}

// The name of a record from its lines up to the end of its structure: its
// '>' line or, in a bpRNA structure file, its '#Name:' line; bpRna tells
// which of the two it was.
std::string recordName(std::string_view lines, bool& bpRna) {
    constexpr std::string_view kBpRnaName = "#Name:";
    bpRna = false;
    for (std::size_t pos = 0; pos < lines.size(); pos = nextLineStart(lines, pos)) {
        const std::string_view line = lineAt(lines, pos);
        if (!line.empty() && line[0] == FASTA_CHAR) {
            return std::string(firstWord(line.substr(1)));
        }
        if (line.starts_with(kBpRnaName)) {
            bpRna = true;
            return std::string(firstWord(line.substr(kBpRnaName.size())));
        }
    }
    return "";
}

// The lines after a record's structure that still belong to it: further
// structures and the lines RNAfold -p writes with them (a line that begins
// with a bracket character, '|' or a blank), and in a bpRNA structure file
// every line up to the next comment or '>' line.
std::size_t recordTail(std::string_view text, std::size_t pos, bool bpRna, unsigned int& structures) {
    while (pos < text.size() && text[pos] != FASTA_CHAR) {
        const char c = text[pos];
        const bool structureLine = kStructureStartCharacters.find(c) != std::string_view::npos || c == '|';
        if (structureLine) {
            ++structures;
        } else if (bpRna ? c == '#' : c != ' ' && c != '\t') {
            break;
        }
        pos = nextLineStart(text, pos);
    }
    return pos;
}

// Calls take for every record of the text, in order.
template <typename Take>
void forEachFoldingRecord(std::string_view text, Take take) {
    TextStream is(text);
    std::size_t start = 0;
    std::string sequence;
    std::string structure;
    while (readFoldingRecord(is, sequence, structure)) {
        is.clear();
        const std::size_t afterStructure = is.tellg() < 0 ? text.size() : static_cast<std::size_t>(is.tellg());
        RecordSpan record;
        bool bpRna = false;
        record.name = recordName(text.substr(start, afterStructure - start), bpRna);
        record.end = recordTail(text, afterStructure, bpRna, record.structures);
        take(start, record);
        start = record.end;
        is.seekg(static_cast<std::streamoff>(start));
    }
}

}  // namespace

std::string firstFoldingRecordName(std::string_view text) {
    TextStream is(text);
    std::string sequence;
    std::string structure;
    if (!readFoldingRecord(is, sequence, structure)) {
        return "";
    }
    is.clear();
    const std::size_t afterStructure = is.tellg() < 0 ? text.size() : static_cast<std::size_t>(is.tellg());
    bool bpRna = false;
    return recordName(text.substr(0, afterStructure), bpRna);
}

FurtherFolding countFurtherFolding(std::string_view text) {
    TextStream is(text);
    std::string sequence;
    std::string structure;
    if (!readFoldingRecord(is, sequence, structure)) {
        return FurtherFolding();
    }
    is.clear();
    return countFurtherFolding(text, is.tellg() < 0 ? text.size() : static_cast<std::size_t>(is.tellg()));
}

FurtherFolding countFurtherFolding(std::string_view text, std::size_t afterStructure) {
    FurtherFolding further;
    bool bpRna = false;
    recordName(text.substr(0, afterStructure), bpRna);
    const std::size_t end = recordTail(text, afterStructure, bpRna, further.structures);
    if (end < text.size()) {
        forEachFoldingRecord(text.substr(end), [&](std::size_t, const RecordSpan&) { ++further.records; });
    }
    return further;
}

std::vector<RecordText> splitFoldingRecords(std::string_view text) {
    std::vector<RecordText> records;
    std::size_t end = 0;
    forEachFoldingRecord(text, [&](std::size_t start, const RecordSpan& record) {
        records.push_back({std::string_view(text).substr(start, record.end - start), record.name});
        end = record.end;
    });
    if (end < text.size() && !records.empty()) {
        records.back().text = joinViews(records.back().text, std::string_view(text).substr(end));
    }
    return records;
}

// =================================================== folding-program output

namespace StemTools {

Vec<Stem> readRNAfold(std::istream& is, std::string& sequence, PairPages* pages, Strands* strands) {
    // Comment lines, wrapped lines and an energy after the structure are
    // handled there.
    std::string structure;
    if (!readFoldingRecord(is, sequence, structure)) {
        // fixed text: scripts match it; the command-line cases pin it
        ERROR("readRNAfoldUnexcected empty first line encountered.");
    }
    std::vector<unsigned int> starts = takeRecordStrandMarks(sequence, structure);
    if (strands != nullptr) {
        *strands = Strands();
        strands->starts = std::move(starts);
    }
    unsigned int counter = 0;
    std::vector<unsigned char> classes;
    CellList cells = secToCells(structure, counter, &classes);
    if (pages != nullptr) {
        *pages = pagesOfCells(cells, classes, PairPages::Source::brackets);
    }
    return generateStemsFromCells(std::move(cells), 1, sequence);
}

}  // namespace StemTools
