// Format detection: the first data line tells the tabular formats (region
// list, CT, BPSEQ) and Stockholm apart by the content tests of their
// modules; the first record of a FASTA-style or folding-program file is
// split into sequence lines and structure lines.
#include "formatdetect.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>
#include <string_view>
#include <vector>

#include "../tools2/StringTools.h"
#include "SimpleSequenceAlignment.h"
#include "foldingoutput.h"
#include "formattable.h"

namespace {

const std::string_view kPairCharacters = "()[]{}<>";

// Reads the text one line at a time, without copies; a '\r' before the line
// end is dropped.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) {
            return false;
        }
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) {
            end = text_.size();
        }
        line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        pos_ = end + 1;
        furthest_ = std::max(furthest_, pos_);
        return true;
    }
    std::size_t position() const { return pos_; }
    void rewind(std::size_t pos) { pos_ = pos; }
    // How far any line read reached (past its line end).
    std::size_t furthest() const { return furthest_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t furthest_ = 0;
};

bool isLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool contains(std::string_view set, char c) {
    return set.find(c) != std::string_view::npos;
}

std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    getWords(line, words);
    return words;
}

// The start of a structure, as the folding-program reader sees it: a line
// that begins with a bracket character and holds a pair character or no
// letter (an aligned row with gaps has letters and no pair character).
bool startsStructure(std::string_view line) {
    const std::string_view word = firstWord(line);
    if (word.empty() || word.data() != line.data() || !contains(kStructureStartCharacters, word[0])) {
        return false;
    }
    bool letters = false;
    for (char c : word) {
        if (contains(kPairCharacters, c)) {
            return true;
        }
        letters = letters || isLetter(c);
    }
    return !letters;
}

// Letters and bracket characters only, with at least one pair character: a
// structure line that begins with a crossing helix's letter.
bool isLetterLedStructure(std::string_view line) {
    const std::string_view word = firstWord(line);
    bool pairs = false;
    for (char c : word) {
        if (!isLetter(c) && !contains(kStructureStartCharacters, c)) {
            return false;
        }
        pairs = pairs || contains(kPairCharacters, c);
    }
    return pairs && word.size() == line.size();
}

// Letters and the gap characters '-' and '.' only.
bool isSequenceRow(std::string_view line) {
    bool letters = false;
    for (char c : line) {
        if (isLetter(c)) {
            letters = true;
        } else if (c != '-' && c != '.' && !std::isspace(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return letters;
}

bool isLettersOnly(std::string_view line) {
    const std::string_view word = firstWord(line);
    if (word.empty() || word.size() != line.size()) {
        return false;
    }
    for (char c : word) {
        if (!isLetter(c)) {
            return false;
        }
    }
    return true;
}

// The lines of one record: after a '>' line up to the next one, or from the
// first data line up to a blank line. Comment lines are left out.
std::vector<std::string_view> recordLines(LineCursor& cursor, bool named) {
    std::vector<std::string_view> lines;
    std::string_view line;
    std::size_t before = cursor.position();
    while (cursor.next(line)) {
        if (!line.empty() && line[0] == '>') {
            cursor.rewind(before);
            break;
        }
        if (isBlankLine(line)) {
            if (!named) {
                break;
            }
        } else if (line[0] != '#') {
            lines.push_back(line);
        }
        before = cursor.position();
    }
    return lines;
}

Detection make(InputKind kind);

bool isNumber(std::string_view word) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// A line of numbers alone, or no line at all.
bool numbersOnly(std::string_view line) {
    const std::vector<std::string_view> words = wordsOf(line);
    return std::all_of(words.begin(), words.end(), isNumber);
}

// A record of a bracket file, of folding-program output or of an aligned
// FASTA file (named: it came after a '>' line).
Detection classifyRecord(const std::vector<std::string_view>& lines, bool named) {
    if (lines.empty()) {
        return make(InputKind::none);
    }
    std::size_t s = 0;
    while (s < lines.size() && !startsStructure(lines[s])) {
        ++s;
    }
    if (s == 0) {
        // A line of gaps alone can begin a wrapped alignment row as well.
        if (named && lines[0].find_first_of(kPairCharacters) == std::string_view::npos) {
            for (std::size_t k = 1; k < lines.size(); ++k) {
                if (isSequenceRow(lines[k])) {
                    return make(InputKind::alignedFasta);
                }
            }
        }
        return make(InputKind::bracket);
    }
    if (s < lines.size()) {
        bool gaps = false;
        for (std::size_t k = 0; k < s; ++k) {
            gaps = gaps || lines[k].find_first_of("-.") != std::string_view::npos;
        }
        if (named && gaps) {
            return make(InputKind::alignedFasta);  // a gapped row, wrapped over a line of gaps
        }
        return make(InputKind::folding);
    }
    if (isLetterLedStructure(lines[0])) {
        return make(lines.size() == 1 ? InputKind::bracket : InputKind::none);
    }
    if (named) {
        for (std::string_view line : lines) {
            if (!isSequenceRow(line)) {
                return make(InputKind::none);
            }
        }
        return make(InputKind::alignedFasta);
    }
    if (lines.size() == 1 && isLettersOnly(lines[0])) {
        Detection d = make(InputKind::ambiguous);
        d.message =
            "Cannot tell the format of the input: one line of letters fits bracket notation (id 2), the letters "
            "pairing as classes, and folding-program output (id 8), a sequence without its structure, equally. "
            "Give the format with --if.";
        return d;
    }
    return make(InputKind::none);
}

Detection makeFound(const InputFormat& format) {
    Detection d;
    d.kind = format.detectedAs;
    d.name = fullNameWithId(format);
    if (format.guessed) {
        d.id = static_cast<int>(format.id);
    }
    return d;
}

Detection make(InputKind kind) {
    if (const InputFormat* format = inputFormatDetectedAs(kind)) {
        Detection d = makeFound(*format);
        if (kind == InputKind::basePairList) {
            d.message =
                "The input looks like a base-pair list (id 6), which --if auto does not choose: its reader "
                "counts positions from 0 and its writer from 1. Give --if 6 to read it as it stands, or give "
                "the pairs as BPSEQ (--if 9).";
        }
        return d;
    }
    Detection d;
    d.kind = kind;
    if (kind == InputKind::alignedFasta) {
        d.name = "aligned FASTA (read as the alignment, with an empty structure)";
    } else if (kind == InputKind::none) {
        d.message = "Cannot tell the format of the input: it fits none of " + guessedFormatsText() +
                    " and aligned FASTA. Give the format with --if.";
    }
    return d;
}

}  // namespace

std::string_view compressionOf(std::string_view text) {
    struct Magic {
        std::string_view bytes;
        std::string_view name;
    };
    static constexpr Magic kMagic[] = {
        {"\x1f\x8b", "gzip"},
        {"BZh", "bzip2"},
        {std::string_view("\xfd" "7zXZ\0", 6), "xz"},
        {"\x28\xb5\x2f\xfd", "zstd"},
    };
    for (const Magic& magic : kMagic) {
        if (text.starts_with(magic.bytes)) {
            // "BZh" begins text too: bzip2 goes on with the block size and a
            // block or end-of-stream mark.
            if (magic.name == "bzip2" &&
                (text.size() < 10 || text[3] < '1' || text[3] > '9' ||
                 (text.substr(4, 6) != "\x31\x41\x59\x26\x53\x59" && text.substr(4, 6) != "\x17\x72\x45\x38\x50\x90"))) {
                continue;
            }
            return magic.name;
        }
    }
    return "";
}

std::string compressedMessage(std::string_view what, std::string_view text) {
    const std::string_view compression = compressionOf(text);
    if (compression.empty()) {
        return "";
    }
    const std::string name(compression);
    return "The " + std::string(what) + " is compressed (" + name + "): decompress it first (" + name + " -dc).";
}

namespace {

Detection detectWith(std::string_view text, LineCursor& cursor) {
    if (std::string message = compressedMessage("input", text); !message.empty()) {
        Detection d;
        d.kind = InputKind::compressed;
        d.message = std::move(message);
        return d;
    }
    FirstLines lines;
    std::string_view line;
    bool found = false;
    while (!found && cursor.next(line)) {
        if (isBlankLine(line)) {
            continue;
        }
        if (lines.first.empty()) {
            lines.first = line;
        }
        found = line[0] != '#';
    }
    if (found) {
        lines.data = line;
        lines.dataWords = wordsOf(line);
        const std::size_t afterData = cursor.position();
        while (cursor.next(lines.afterData) && isBlankLine(lines.afterData)) {
        }
        cursor.rewind(afterData);
    }
    if (const std::string report = reportsMatching(lines); !report.empty()) {
        Detection d;
        d.kind = InputKind::report;
        d.name = "ribomorph's " + report;
        d.message = "The input looks like " + d.name + ", which no reader reads back.";
        return d;
    }
    for (const InputFormat& format : inputFormats()) {
        if (format.looksLike != nullptr && format.looksLike(lines)) {
            return makeFound(format);
        }
    }
    if (!found) {
        Detection d = make(InputKind::none);
        if (lines.first.empty()) {
            d.message = "Cannot tell the format of the input: it is empty.";
        }
        return d;
    }
    if (!lines.dataWords.empty() && numbersOnly(lines.data) && numbersOnly(lines.afterData)) {
        Detection d = make(InputKind::none);
        d.kind = InputKind::numbers;
        return d;
    }
    if (line[0] == '>') {
        const std::vector<std::string_view> record = recordLines(cursor, true);
        for (std::string_view l : record) {
            if (l[0] == '$') {
                return make(InputKind::basePairList);
            }
        }
        return classifyRecord(record, true);
    }
    // The first data line belongs to the record: start it there.
    const std::size_t start = static_cast<std::size_t>(line.data() - text.data());
    cursor.rewind(start);
    return classifyRecord(recordLines(cursor, false), false);
}

}  // namespace

Detection detectInputFormat(std::string_view text) {
    LineCursor cursor(text);
    Detection d = detectWith(text, cursor);
    d.reach = std::min(cursor.furthest(), text.size());
    return d;
}

bool isReadable(const Detection& detection) {
    return detection.kind != InputKind::none && detection.kind != InputKind::ambiguous &&
           detection.kind != InputKind::basePairList && detection.kind != InputKind::compressed &&
           detection.kind != InputKind::report && detection.kind != InputKind::numbers;
}

std::string regionListHint(const Detection& detection) {
    switch (detection.kind) {
        case InputKind::none:
        case InputKind::ambiguous:
        case InputKind::regions:
        case InputKind::compressed:
        case InputKind::report:
        case InputKind::numbers:
            return "";
        case InputKind::basePairList:
            return "Note: the input looks like a base-pair list; read it with --if 6.";
        case InputKind::alignedFasta:
            return "Note: the input looks like an aligned FASTA file; give it with -a, or read it with --if auto.";
        default:
            return "Note: the input looks like " + detection.name + "; read it with --if " +
                   std::to_string(detection.id) + " or --if auto.";
    }
}
