// Folding-program output: the record reader, the count of further
// structures, the record splitter and the reader into stems.
#include "foldingoutput.h"

#include <cctype>

#include "../tools2/InputFile.h"
#include "../tools2/StringTools.h"
#include "../tools2/debug.h"
#include "bracketreading.h"
#include "foldinglayouts.h"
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
    while (!line.empty() && isWideCharacter(line.back())) {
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

// Reads the first line of a record: comments, blank lines and EternaFold's
// notes before it are skipped. False when the stream holds none.
bool readRecordStart(std::istream& is, std::string& line) {
    while (readLine(is, line)) {
        if (!isComment(line) && !isBlankLine(line) && !isProgramNote(line)) {
            return true;
        }
    }
    return false;
}

// The line after a record's '>' line, comment lines skipped (a comment is no
// sequence). False when nothing follows them.
bool readAfterHeader(std::istream& is, std::string& line) {
    while (readLine(is, line)) {
        if (!isComment(line)) {
            return true;
        }
    }
    return false;
}

// A '>' line inside a record after its sequence: EternaFold's '>structure'
// (the structure follows) and LinearFold's '>verbose' (loop energies follow,
// then the structure). Consumes the marker and, after '>verbose', the lines up
// to the structure; false, with nothing consumed, for any other line.
bool skipRecordMarker(std::istream& is) {
    if (is.peek() != FASTA_CHAR) {
        return false;
    }
    const std::streampos at = is.tellg();
    std::string line;
    readLine(is, line);
    const std::string marker = trimEnd(line);
    if (marker != ">structure" && marker != ">verbose") {
        is.clear();
        is.seekg(at);
        return false;
    }
    if (marker == ">verbose") {
        while (is.peek() != std::char_traits<char>::eof() && is.peek() != FASTA_CHAR &&
               kStructureStartCharacters.find(static_cast<char>(is.peek())) == std::string_view::npos) {
            readLine(is, line);
        }
    }
    return true;
}

// Reads the lines after the sequence's first line up to the one that begins
// the structure (left in line): the further pieces of a wrapped sequence go
// to pieces. False when no line begins a structure.
bool readSequencePieces(std::istream& is, std::vector<std::string>& pieces, std::string& line) {
    for (;;) {
        while (skipRecordMarker(is)) {
        }
        if (!nextLineContinues(is, true)) {
            return false;
        }
        readLine(is, line);
        if (isComment(line)) {
            continue;
        }
        if (beginsStructure(line)) {
            return true;
        }
        pieces.push_back(line);
    }
}

// A line that can only be a structure: bracket characters and strand marks
// with at least one pair and no letter (a record without a sequence, as
// RNAduplex gives it).
bool isBareStructure(const std::string& line) {
    bool more = false;
    const std::string_view word = structureWord(line, more);
    return beginsStructure(line) && word.find_first_of("()[]{}<>") != std::string_view::npos &&
           word.find_first_not_of(".-()[]{}<>,:_~|&+") == std::string_view::npos;
}

std::string joinedSequence(const std::vector<std::string>& pieces) {
    if (pieces.size() == 1) {
        return pieces[0];  // a one-line sequence is kept as it stands
    }
    std::string sequence;
    for (const std::string& piece : pieces) {
        sequence += removeWhiteSpaceFromString(piece);
    }
    return sequence;
}

}  // namespace

bool readFoldingRecord(std::istream& is, std::string& sequence, std::string& structure) {
    sequence.clear();
    structure.clear();
    std::string line;
    if (!readRecordStart(is, line)) {
        return false;
    }
    if (line[0] == FASTA_CHAR && !readAfterHeader(is, line)) {
        return true;  // a header and nothing after it
    }
    // The first line after the header is the sequence, whatever it holds.
    std::vector<std::string> pieces = {line};
    bool structureFound = readSequencePieces(is, pieces, line);
    if (!structureFound && pieces.size() > 1) {
        // Two lines and no bracket in front: the second one is the structure,
        // as a record of one sequence line and one structure line always was.
        line = pieces.back();
        pieces.pop_back();
        structureFound = true;
    }
    bool more = false;
    if (!structureFound) {
        if (isBareStructure(pieces[0])) {
            structure = structureWord(pieces[0], more);
        } else {
            sequence = pieces[0];
        }
        return true;
    }
    structure = structureWord(line, more);
    if (pieces.size() == 2 && pieces[0] == pieces[1] && trimEnd(pieces[0]).size() == structure.size()) {
        pieces.pop_back();  // LinearPartition -M writes the sequence twice
    }
    sequence = joinedSequence(pieces);
    std::size_t target = sequence.size();
    while (target > 0 && isWideCharacter(sequence[target - 1])) {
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

// The name on a '>' line: its first word, or, after RNAstructure's energy
// (ct2dot writes ">  ENERGY = -42.9  label"), the label.
std::string headerName(std::string_view header) {
    std::vector<std::string_view> words;
    getWords(header, words);
    if (words.size() >= 2 && words[0].starts_with("ENERGY") && header.find('=') != std::string_view::npos) {
        return titleAfterEnergy(words);
    }
    return words.empty() ? "" : std::string(words[0]);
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
            return headerName(line.substr(1));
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

// The records of a layout of several structures over one sequence, each
// composed as a record of its own; the block that cannot be read, and all
// after it, go to the reader as they stand.
std::vector<RecordText> splitLayoutRecords(std::string_view text, FoldingLayout layout) {
    std::vector<RecordText> records;
    const LayoutFault fault = forEachLayoutRecord(text, layout, [&](const LayoutRecord& record) {
        auto storage = std::make_shared<const std::string>(recordText(record));
        records.push_back({std::string_view(*storage), record.name, storage, text.data() + record.blockStart});
    });
    if (!fault.fault.empty()) {
        records.push_back({text.substr(fault.start), ""});
    }
    return records;
}

}  // namespace

std::string composedFirstFoldingRecord(std::string_view text) {
    const FoldingLayout layout = foldingLayoutOf(text);
    if (layout == FoldingLayout::plain) {
        return "";
    }
    std::string first;
    const LayoutFault fault = forEachLayoutRecord(text, layout, [&](const LayoutRecord& record) {
        if (first.empty()) {
            first = composedRecord(record);
        }
    });
    if (first.empty()) {
        ERROR(fault.fault);
    }
    return first;
}

std::string firstFoldingRecordName(std::string_view text) {
    const FoldingLayout layout = foldingLayoutOf(text);
    if (layout != FoldingLayout::plain) {
        std::string name;
        bool first = true;
        forEachLayoutRecord(text, layout, [&](const LayoutRecord& record) {
            if (first) {
                name = record.name;
                first = false;
            }
        });
        return name;
    }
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
    const FoldingLayout layout = foldingLayoutOf(text);
    if (layout != FoldingLayout::plain) {
        // Every structure a record: the records after the first, and the
        // rest from a block that cannot be read.
        unsigned int records = 0;
        const LayoutFault fault = forEachLayoutRecord(text, layout, [&](const LayoutRecord&) { ++records; });
        records += fault.fault.empty() ? 0 : 1;
        FurtherFolding further;
        further.records = records > 0 ? records - 1 : 0;
        return further;
    }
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
    const FoldingLayout layout = foldingLayoutOf(text);
    if (layout != FoldingLayout::plain) {
        return splitLayoutRecords(text, layout);
    }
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

Vec<Stem> readRNAfold(std::istream& is, std::string& sequence, ribomorph::Messages& messages, PairPages* pages,
                      Strands* strands, std::size_t* structureLength) {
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
    if (structureLength != nullptr) {
        *structureLength = structure.size();
    }
    unsigned int counter = 0;
    std::vector<unsigned char> classes;
    CellList cells = secToCells(structure, counter, &classes, messages);
    if (pages != nullptr) {
        *pages = pagesOfCells(cells, classes, PairPages::Source::brackets);
    }
    return generateStemsFromCells(std::move(cells), 1, sequence);
}

}  // namespace StemTools
