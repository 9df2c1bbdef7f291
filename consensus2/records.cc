// Record splitters for --all, one per format; each is one pass over the
// lines of the input.
#include "records.h"

#include <cctype>
#include <sstream>
#include <string_view>

#include "../tools2/StringTools.h"
#include "otherformats.h"

namespace {

// The lines of a text as views that keep their line ends.
std::vector<std::string_view> linesOf(const std::string& text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(std::string_view(text).substr(start, end - start));
        start = end;
    }
    return lines;
}

bool isBlank(std::string_view line) {
    for (char c : line) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::string firstWord(std::string_view text) {
    std::vector<std::string_view> words;
    getWords(text, words);
    return words.empty() ? std::string() : std::string(words[0]);
}

// Collects records from the lines, each starting where startsRecord says;
// lines before a record's start go with that record.
class Collector {
public:
    explicit Collector(std::vector<RecordText>& records) : records_(records) {}
    void add(std::string_view line, bool starts, const std::string& name = "") {
        if (starts) {
            if (seen_) {
                records_.push_back({std::move(current_), std::move(name_)});
                current_.clear();
            }
            seen_ = true;
            name_ = name;
        }
        current_ += line;
    }
    void finish() {
        if (seen_) {
            records_.push_back({std::move(current_), std::move(name_)});
        } else if (!records_.empty()) {
            records_.back().text += current_;
        }
    }

private:
    std::vector<RecordText>& records_;
    std::string current_;
    std::string name_;
    bool seen_ = false;
};

// Bracket records: each '>' line starts one; a structure line before the
// first '>' line is a record of its own.
std::vector<RecordText> splitBracket(const std::string& text) {
    std::vector<RecordText> records;
    Collector collector(records);
    bool inRecord = false;
    for (std::string_view line : linesOf(text)) {
        if (!line.empty() && line[0] == '>') {
            collector.add(line, true, firstWord(line.substr(1)));
            inRecord = true;
        } else {
            collector.add(line, !inRecord && !isBlank(line));
            inRecord = inRecord || !isBlank(line);
        }
    }
    collector.finish();
    return records;
}

bool isNumber(std::string_view word) {
    bool digits = !word.empty();
    for (char c : word) {
        digits = digits && c >= '0' && c <= '9';
    }
    return digits;
}

// The name in a CT header: what follows the count, or its last word when the
// header gives an energy ("74  ENERGY = -20.3  name").
std::string ctName(const std::vector<std::string_view>& words) {
    if (words.size() < 2) {
        return "";
    }
    for (std::string_view w : words) {
        if (w == "=" || w.find('=') != std::string_view::npos) {
            return std::string(words.back());
        }
    }
    std::string name(words[1]);
    for (std::size_t k = 2; k < words.size(); ++k) {
        name += ' ';
        name += words[k];
    }
    return name;
}

// CT tables: a header line whose first word is the number of lines that
// follow. What cannot be a header ends the splitting: the rest is one last
// record, for its reader to report.
std::vector<RecordText> splitCt(const std::string& text) {
    std::vector<RecordText> records;
    const std::vector<std::string_view> lines = linesOf(text);
    std::string pending;
    std::size_t k = 0;
    while (k < lines.size()) {
        if (isBlank(lines[k])) {
            pending += lines[k++];
            continue;
        }
        std::vector<std::string_view> words;
        getWords(lines[k], words);
        unsigned long count = 0;
        const bool number = isNumber(words[0]) && words[0].size() < 10;
        if (number) {
            count = std::stoul(std::string(words[0]));
        }
        RecordText record;
        record.text = std::move(pending);
        pending.clear();
        record.name = ctName(words);
        // A table line (index, base, previous, next, partner) is no header.
        const bool tableLine = words.size() >= 5 && isNumber(words[2]) && isNumber(words[3]) && isNumber(words[4]);
        if (!number || tableLine) {
            // Not a header: the rest goes to the reader as it stands.
            for (; k < lines.size(); ++k) {
                record.text += lines[k];
            }
            record.name.clear();
            records.push_back(std::move(record));
            break;
        }
        record.text += lines[k++];
        for (unsigned long n = 0; n < count && k < lines.size(); ++k) {
            record.text += lines[k];
            n += isBlank(lines[k]) ? 0 : 1;
        }
        records.push_back(std::move(record));
    }
    if (!pending.empty() && !records.empty()) {
        records.back().text += pending;
    }
    return records;
}

// Folding-program records, as the reader reads them; lines that begin with
// a bracket character or a blank after a record (the extra structures and
// the ensemble line of RNAfold -p) stay with it.
std::vector<RecordText> splitFolding(const std::string& text) {
    std::vector<RecordText> records;
    std::istringstream is(text);
    std::size_t start = 0;
    std::string sequence;
    std::string structure;
    const std::string brackets = ".-()[]{}<>,:_~ \t";
    while (readFoldingRecord(is, sequence, structure)) {
        is.clear();
        std::size_t end = is.tellg() < 0 ? text.size() : static_cast<std::size_t>(is.tellg());
        while (end < text.size() && text[end] != '>' && brackets.find(text[end]) != std::string::npos) {
            const std::size_t lineEnd = text.find('\n', end);
            end = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
        }
        RecordText record;
        record.text = text.substr(start, end - start);
        for (std::string_view line : linesOf(record.text)) {
            if (!line.empty() && line[0] == '>') {
                record.name = firstWord(line.substr(1));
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

// BPSEQ tables: a data line with the index 1 starts one; '#' lines before it
// belong to it.
std::vector<RecordText> splitBpseq(const std::string& text) {
    std::vector<RecordText> records;
    Collector collector(records);
    bool data = false;  // the current record has a data line
    for (std::string_view line : linesOf(text)) {
        const std::string word = firstWord(line);
        const bool isData = !word.empty() && word[0] != '#';
        collector.add(line, isData && (!data || word == "1"));
        data = data || isData;
    }
    collector.finish();
    return records;
}

}  // namespace

std::vector<RecordText> splitRecords(int inputId, const std::string& text) {
    switch (inputId) {
        case 2:
            return splitBracket(text);
        case 4:
            return splitCt(text);
        case 8:
            return splitFolding(text);
        case 9:
            return splitBpseq(text);
        default:
            return {RecordText{text, ""}};
    }
}

std::vector<RecordText> splitBracketRecords(const std::string& text) {
    return splitBracket(text);
}

std::vector<RecordText> splitCtRecords(const std::string& text) {
    return splitCt(text);
}

std::vector<RecordText> splitFoldingRecords(const std::string& text) {
    return splitFolding(text);
}

std::vector<RecordText> splitBpseqRecords(const std::string& text) {
    return splitBpseq(text);
}
