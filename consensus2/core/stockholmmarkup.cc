// The reading of a Stockholm alignment's rows and markup, into a sink for
// the rows: the held alignment and the one read again from its file share
// it. The markup's column cuts.
#include "stockholmmarkup.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../../tools2/StringTools.h"
#include "../../tools2/debug.h"

bool isStockholmHeader(const std::string& line) {
    return trimWhiteSpaceFromString(line) == "# STOCKHOLM 1.0";
}

void StockholmMarkup::keepColumns(const std::vector<int>& columns) {
    for (auto* lines : {&residueColumns, &alignmentColumns}) {
        if (lines == &residueColumns && residueSource != nullptr) {
            continue;  // cut by the source as they are read
        }
        for (ColumnLine& line : *lines) {
            std::string kept;
            kept.reserve(columns.size());
            for (int c : columns) {
                kept.push_back(line.columns[static_cast<std::size_t>(c)]);
            }
            line.columns = std::move(kept);
        }
    }
}

void StockholmMarkup::deleteColumn(unsigned int column) {
    for (auto* lines : {&residueColumns, &alignmentColumns}) {
        if (lines == &residueColumns && residueSource != nullptr) {
            continue;
        }
        for (ColumnLine& line : *lines) {
            if (line.columns.size() > column) {
                line.columns.erase(column, 1);
            }
        }
    }
}

namespace {

std::string lineText(std::string_view line) {
    return trimWhiteSpaceFromString(std::string(line));
}

// The text of a line after one of its words, without the blanks around it.
std::string textAfter(std::string_view line, std::string_view word) {
    const std::size_t start = static_cast<std::size_t>(word.data() - line.data()) + word.size();
    return lineText(line.substr(start));
}

// The markup lines of one Stockholm alignment as they are read: #=GF and
// #=GS lines in order, #=GR and #=GC lines joined per row and tag, as
// Easel reads them. The line shapes it refuses, Easel refuses too. With a
// residue sink, the #=GR columns go there instead of into the markup.
class MarkupReader {
public:
    MarkupReader(StockholmMarkup& markup, StockholmRowSink* residueSink) : markup_(markup), residueSink_(residueSink) {
        markup_.fromStockholm = true;
    }

    // Takes a #=GF, #=GS, #=GR or #=GC line, which begins at offset; other
    // lines that begin with '#' are comments and left out.
    void take(std::string_view line, const std::vector<std::string_view>& words, unsigned long number,
              std::uint64_t offset);
    // Once the rows are read: every #=GR names one of them, every
    // per-column line is as long as the alignment.
    void check(const std::map<std::string, unsigned int>& rowOf, std::size_t length) const;

private:
    // Appends the columns to the line of the key, begun at the first.
    // Returns the index of the line, which previous then holds.
    std::size_t join(std::map<std::string, std::size_t>& index, std::vector<StockholmMarkup::ColumnLine>& lines,
                     std::vector<std::size_t>& lengths, std::size_t& previous, const std::string& key,
                     StockholmMarkup::ColumnLine line);

    StockholmMarkup& markup_;
    StockholmRowSink* residueSink_;
    std::map<std::string, std::size_t> residueIndex_;    // "NAME TAG" -> #=GR line
    std::map<std::string, std::size_t> alignmentIndex_;  // TAG -> #=GC line
    std::vector<std::size_t> residueLengths_;            // columns of each #=GR line
    std::vector<std::size_t> alignmentLengths_;          // columns of each #=GC line
    std::size_t residuePrevious_ = 0;                    // the #=GR line joined last
    std::size_t alignmentPrevious_ = 0;                  // the #=GC line joined last
};

void refuseShape(unsigned long number, const char* shape, std::string_view line) {
    failOnLine(number, "Stockholm line " + std::to_string(number) + ": expected \"" + shape + "\", found \"" +
               quotedInput(lineText(line)) + "\".");
}

void MarkupReader::take(std::string_view line, const std::vector<std::string_view>& words,
                        unsigned long number, std::uint64_t offset) {
    const std::string_view kind = words[0];
    if (kind == "#=GF") {
        if (words.size() < 2) {
            refuseShape(number, "#=GF TAG text", line);
        }
        markup_.fileFeatures.push_back({"", std::string(words[1]), textAfter(line, words[1]), number});
    } else if (kind == "#=GS") {
        if (words.size() < 3) {
            refuseShape(number, "#=GS NAME TAG text", line);
        }
        markup_.sequenceFeatures.push_back(
            {std::string(words[1]), std::string(words[2]), textAfter(line, words[2]), number});
    } else if (kind == "#=GR") {
        if (words.size() != 4) {
            refuseShape(number, "#=GR NAME TAG columns", line);
        }
        const std::string name(words[1]);
        const std::string tag(words[2]);
        if (residueSink_ == nullptr) {
            join(residueIndex_, markup_.residueColumns, residueLengths_, residuePrevious_, name + ' ' + tag,
                 {name, tag, std::string(words[3]), number});
            return;
        }
        const std::size_t k = join(residueIndex_, markup_.residueColumns, residueLengths_, residuePrevious_,
                                   name + ' ' + tag, {name, tag, "", number});
        residueLengths_[k] += words[3].size();
        residueSink_->addResiduePiece(k, words[3], offset + static_cast<std::uint64_t>(words[3].data() - line.data()));
    } else if (kind == "#=GC") {
        if (words.size() >= 2 && words[1] == "SS_cons") {
            return;  // the structure's line, read by the caller
        }
        if (words.size() != 3) {
            refuseShape(number, "#=GC TAG columns", line);
        }
        const std::string tag(words[1]);
        join(alignmentIndex_, markup_.alignmentColumns, alignmentLengths_, alignmentPrevious_, tag,
             {"", tag, std::string(words[2]), number});
    }
}

std::size_t MarkupReader::join(std::map<std::string, std::size_t>& index,
                               std::vector<StockholmMarkup::ColumnLine>& lines, std::vector<std::size_t>& lengths,
                               std::size_t& previous, const std::string& key, StockholmMarkup::ColumnLine line) {
    const std::size_t columns = line.columns.size();
    // Blocks list their lines in the same order: the line after the
    // previous one is tried before the keys are looked up (a key is its
    // name and tag, unique, so both give the same line).
    const std::size_t next = previous + 1 < lines.size() ? previous + 1 : 0;
    if (next < lines.size() && lines[next].name == line.name && lines[next].tag == line.tag) {
        lines[next].columns += line.columns;
        lengths[next] += columns;
        return previous = next;
    }
    const auto found = index.emplace(key, lines.size());
    if (found.second) {
        lines.push_back(std::move(line));
        lengths.push_back(columns);
    } else {
        lines[found.first->second].columns += line.columns;
        lengths[found.first->second] += columns;
    }
    return previous = found.first->second;
}

void MarkupReader::check(const std::map<std::string, unsigned int>& rowOf, std::size_t length) const {
    for (const StockholmMarkup::ColumnLine& line : markup_.residueColumns) {
        if (rowOf.count(line.name) == 0) {
            failOnLine(line.line, "Stockholm line " + std::to_string(line.line) + ": #=GR for " + line.name +
                       ", which is no sequence of the alignment.");
        }
    }
    const std::pair<const std::vector<StockholmMarkup::ColumnLine>*, const std::vector<std::size_t>*> kinds[] = {
        {&markup_.residueColumns, &residueLengths_}, {&markup_.alignmentColumns, &alignmentLengths_}};
    for (const auto& [lines, lengths] : kinds) {
        for (std::size_t k = 0; k < lines->size(); ++k) {
            const StockholmMarkup::ColumnLine& line = (*lines)[k];
            if ((*lengths)[k] != length) {
                const std::string label = line.name.empty() ? "#=GC " + line.tag : "#=GR " + line.name + ' ' + line.tag;
                failOnLine(line.line, "Stockholm " + label + " (line " + std::to_string(line.line) + ") has " +
                           std::to_string((*lengths)[k]) + " columns, the alignment " + std::to_string(length) +
                           ".");
            }
        }
    }
}

// The rows of an alignment by name, in the order they first come.
struct RowIndex {
    std::map<std::string, unsigned int> rows;
    std::vector<std::string> names;
    std::vector<std::size_t> lengths;  // of each row's pieces so far
    unsigned int previous = 0;         // the row of the last row line

    // The row of the name, added to the sink when it is new. Blocks list
    // their rows in the same order, so the row after the previous one is
    // tried before the names are looked up (names are unique: both give
    // the same row).
    unsigned int rowOf(const std::string& name, StockholmRowSink& sink) {
        const unsigned int next = previous + 1 < names.size() ? previous + 1 : 0;
        if (next < names.size() && names[next] == name) {
            return previous = next;
        }
        const auto found = rows.try_emplace(name, static_cast<unsigned int>(names.size())).first;
        if (found->second == names.size()) {
            names.push_back(name);
            lengths.push_back(0);
            sink.addRow(name);
        }
        return previous = found->second;
    }
};

}  // namespace

std::string readStockholmRows(LineSource& lines, StockholmRowSink& rows, StockholmMarkup& markup,
                              bool residuesToSink, unsigned int& alignmentsLeft) {
    alignmentsLeft = 0;
    std::string_view line;
    if (!lines.next(line) || !isStockholmHeader(std::string(line))) {
        failOnLine(1, "Stockholm line 1: expected \"# STOCKHOLM 1.0\".");
    }
    std::string ssCons;
    RowIndex index;
    const std::vector<std::string>& names = index.names;
    std::vector<std::size_t>& lengths = index.lengths;
    std::vector<std::string_view> words;
    MarkupReader markupReader(markup, residuesToSink ? &rows : nullptr);
    unsigned long lineNumber = 1;
    while (lines.next(line)) {
        ++lineNumber;
        getWords(line, words);
        if (words.empty()) {
            continue;
        }
        if (words[0] == "//") {
            break;
        }
        if (words[0] == "#=GC" && words.size() >= 3 && words[1] == "SS_cons") {
            ssCons += words[2];
            continue;
        }
        if (words[0][0] == '#') {
            markupReader.take(line, words, lineNumber, lines.lineOffset());
            continue;
        }
        if (words.size() != 2) {
            failOnLine(lineNumber,
                       "Stockholm line " + std::to_string(lineNumber) + ": expected a name and a row, found \"" +
                       quotedInput(lineText(line)) + "\".");
        }
        const std::string name(words[0]);
        if (const std::string refusal = controlCharacterInRow(words[1], name); !refusal.empty()) {
            ERROR(refusal);
        }
        const unsigned int row = index.rowOf(name, rows);
        lengths[row] += words[1].size();
        rows.addPiece(row, words[1], lines.lineOffset() + static_cast<std::uint64_t>(words[1].data() - line.data()));
    }
    while (lines.next(line)) {
        if (isStockholmHeader(std::string(line))) {
            ++alignmentsLeft;
        }
    }
    if (names.empty()) {
        ERROR("The Stockholm alignment holds no sequence.");
    }
    for (std::size_t k = 1; k < names.size(); ++k) {
        if (lengths[k] != lengths[0]) {
            ERROR("Stockholm row " + names[k] + " has " + std::to_string(lengths[k]) + " columns, the first row " +
                  std::to_string(lengths[0]) + ".");
        }
    }
    if (!ssCons.empty() && ssCons.size() != lengths[0]) {
        ERROR("Stockholm #=GC SS_cons has " + std::to_string(ssCons.size()) + " columns, the alignment " +
              std::to_string(lengths[0]) + ".");
    }
    markupReader.check(index.rows, lengths[0]);
    return ssCons;
}
