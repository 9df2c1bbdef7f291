// Folding-program output: the record reader, the count of further
// structures, the record splitter and the reader into stems.
#include "foldingoutput.h"

#include <sstream>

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
std::string structureWord(const std::string& line, bool& more) {
    const std::string text = trimEnd(line);
    const std::size_t blank = text.find_first_of(" \t\n\v\f\r");
    more = blank != std::string::npos;
    return more ? text.substr(0, blank) : text;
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
    const std::size_t target = trimEnd(sequence).size();
    while (!more && structure.size() < target && nextLineContinues(is, false)) {
        readLine(is, line);
        structure += structureWord(line, more);
    }
    return true;
}

unsigned int countFurtherFoldingStructures(std::istream& is, std::size_t sequenceLength) {
    unsigned int count = 0;
    std::size_t length = sequenceLength;  // of the record the lines belong to
    std::size_t missing = 0;              // of a structure wrapped over lines
    bool inSequence = false;
    std::string line;
    while (readLine(is, line)) {
        if (isBlankLine(line)) {
            missing = 0;
            inSequence = false;
            continue;
        }
        if (isComment(line)) {
            continue;
        }
        if (line[0] == FASTA_CHAR) {
            length = 0;
            missing = 0;
            inSequence = true;
            continue;
        }
        bool more = false;
        const std::string word = structureWord(line, more);
        if (missing > 0) {
            missing = more || word.size() >= missing ? 0 : missing - word.size();
            continue;
        }
        if (beginsStructure(line)) {
            ++count;
            missing = more || word.size() >= length ? 0 : length - word.size();
            inSequence = false;
            continue;
        }
        if (!inSequence) {
            length = 0;
            inSequence = true;
        }
        length += removeWhiteSpaceFromString(line).size();
    }
    return count;
}

std::vector<RecordText> splitFoldingRecords(const std::string& text) {
    std::vector<RecordText> records;
    std::istringstream is(text);
    std::size_t start = 0;
    std::string sequence;
    std::string structure;
    const std::string brackets = std::string(kStructureStartCharacters) + " \t";
    while (readFoldingRecord(is, sequence, structure)) {
        is.clear();
        std::size_t end = is.tellg() < 0 ? text.size() : static_cast<std::size_t>(is.tellg());
        while (end < text.size() && text[end] != '>' && brackets.find(text[end]) != std::string::npos) {
            const std::size_t lineEnd = text.find('\n', end);
            end = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
        }
        RecordText record;
        record.text = text.substr(start, end - start);
        for (std::string_view line : linesWithEnds(record.text)) {
            if (!line.empty() && line[0] == '>') {
                record.name = std::string(firstWord(line.substr(1)));
                break;
            }
        }
        records.push_back(std::move(record));
        start = end;
        is.seekg(static_cast<std::streamoff>(end));
    }
    if (start < text.size() && !records.empty()) {
        records.back().text += text.substr(start);
    }
    return records;
}

// =================================================== folding-program output

namespace StemTools {

Vec<Stem> readRNAfold(std::istream& is, std::string& sequence, PairPages* pages) {
    // Comment lines, wrapped lines and an energy after the structure are
    // handled there.
    std::string structure;
    if (!readFoldingRecord(is, sequence, structure)) {
        // fixed text: scripts match it; the command-line cases pin it
        ERROR("readRNAfoldUnexcected empty first line encountered.");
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
