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

#include "../../tools2/StringTools.h"
#include "../SimpleSequenceAlignment.h"
#include "../formats/bpseq.h"
#include "../formats/foldinglayouts.h"
#include "../formats/foldingoutput.h"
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
    // A reading of the text beside the cursor's reached so far.
    void reached(std::size_t end) { furthest_ = std::max(furthest_, end); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t furthest_ = 0;
};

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
        letters = letters || isAsciiLetter(c);
    }
    return !letters;
}

// Letters and bracket characters only, with at least one pair character: a
// structure line that begins with a crossing helix's letter.
bool isLetterLedStructure(std::string_view line) {
    const std::string_view word = firstWord(line);
    bool pairs = false;
    for (char c : word) {
        if (!isAsciiLetter(c) && !contains(kStructureStartCharacters, c)) {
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
        if (isAsciiLetter(c)) {
            letters = true;
        } else if (c != '-' && c != '.' && !isWideCharacter(c)) {
            return false;
        }
    }
    return letters;
}

// Letters and at least one strand mark between them ("ACGU&GGCC"): the
// input of RNAcofold or RNAmultifold.
bool isStrandSequence(std::string_view line) {
    const std::string_view word = firstWord(line);
    return word.size() == line.size() && word.find_first_of("&+") != std::string_view::npos &&
           std::all_of(word.begin(), word.end(), [](char c) { return isAsciiLetter(c) || c == '&' || c == '+'; });
}

// Gaps and letters, every letter as often in upper as in lower case
// ("AAA---aaa"): the pseudoknot letters of bracket notation rather than an
// aligned row.
bool pairsAsLetterClasses(std::string_view line) {
    int count[26] = {};
    bool gaps = false;
    for (char c : line) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isupper(u) != 0) {
            ++count[u - 'A'];
        } else if (std::islower(u) != 0) {
            --count[u - 'a'];
        } else {
            gaps = gaps || c == '-' || c == '.';
        }
    }
    return gaps && std::all_of(std::begin(count), std::end(count), [](int n) { return n == 0; });
}

bool isLettersOnly(std::string_view line) {
    const std::string_view word = firstWord(line);
    if (word.empty() || word.size() != line.size()) {
        return false;
    }
    for (char c : word) {
        if (!isAsciiLetter(c)) {
            return false;
        }
    }
    return true;
}

// The lines of one record: after a '>' line up to the next one, or from the
// first data line up to a blank line. Comment lines are left out, and so are
// the lines inside a record that are no part of its sequence or structure:
// EternaFold's '>structure' line, and LinearFold's '>verbose' line with the
// loop energies after it.
std::vector<std::string_view> recordLines(LineCursor& cursor, bool named) {
    std::vector<std::string_view> lines;
    std::string_view line;
    std::size_t before = cursor.position();
    bool verbose = false;
    while (cursor.next(line)) {
        if (line == ">structure" || line == ">verbose") {
            verbose = line == ">verbose";
            before = cursor.position();
            continue;
        }
        if (verbose && !startsStructure(line) && (line.empty() || line[0] != '>')) {
            before = cursor.position();
            continue;
        }
        verbose = false;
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

// A word of prose: two letters or more, with the marks of a sentence around
// them.
bool isProseWord(std::string_view word) {
    while (!word.empty() && contains("`*_\"'(),.;:!?", word.back())) {
        word.remove_suffix(1);
    }
    while (!word.empty() && contains("`*_\"'(", word.front())) {
        word.remove_prefix(1);
    }
    return word.size() >= 2 && std::all_of(word.begin(), word.end(), isAsciiLetter);
}

// Lines "index base partner:probability ...", from the first data line (a
// view into the text) on: the first line that has more than a base (within
// the first thousand) holds a probability.
bool hasPairProbabilities(std::string_view data, std::string_view text, LineCursor& reading) {
    const std::size_t from = static_cast<std::size_t>(data.data() - text.data());
    LineCursor cursor(text.substr(from));
    std::string_view line;
    bool found = false;
    for (int k = 0; k < 1000 && cursor.next(line); ++k) {
        const std::vector<std::string_view> words = wordsOf(line);
        if (words.size() > 2) {
            found = words[2].find(':') != std::string_view::npos;
            break;
        }
        if (words.size() != 2 || !isUnsignedNumber(words[0])) {
            break;
        }
    }
    reading.reached(from + cursor.furthest());
    return found;
}

// What a first data line that holds no structure looks like, for the
// message; empty when it looks like none of these. prose tells a line of
// sentences apart from the tables.
std::string noStructureText(const FirstLines& lines, std::string_view text, LineCursor& reading, bool& prose) {
    const std::vector<std::string_view>& w = lines.dataWords;
    prose = false;
    if (w.empty() || w[0][0] == '>') {
        return "";
    }
    if (w[0] == "Structure:" && lines.data.find("Energy =") != std::string_view::npos) {
        return "a list of energies (\"Structure: 1   Energy = -42.0\", as RNAstructure's efn2 writes it)";
    }
    if (w.size() >= 2 && isUnsignedNumber(w[0]) && !isNumberWord(w[1]) && hasPairProbabilities(lines.data, text, reading)) {
        return "pair probabilities (\"index base partner:probability ...\", as EternaFold --posteriors writes them)";
    }
    if (w.size() >= 3 && isUnsignedNumber(w[0]) && !isNumberWord(w[1])) {
        const bool values = std::all_of(w.begin() + 2, w.end(), isNumberWord) &&
                            !std::all_of(w.begin() + 2, w.end(), isUnsignedNumber);
        if (values) {
            return "a table of values per position (\"index base value\", such as SHAPE reactivities)";
        }
    }
    if (std::count_if(w.begin(), w.end(), isProseWord) >= 2) {
        prose = true;
        return "prose (sentences of words, as in a README or a Markdown file)";
    }
    return "";
}

// A line of numbers alone, or no line at all.
bool numbersOnly(std::string_view line) {
    const std::vector<std::string_view> words = wordsOf(line);
    return std::all_of(words.begin(), words.end(), isNumberWord);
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
    if (lines.size() >= 2 && isLetterLedStructure(lines.back()) &&
        std::all_of(lines.begin(), lines.end() - 1, isLettersOnly)) {
        // A sequence and a structure that begins with a crossing helix's
        // letter (the folding record of output id 20 in classic notation).
        return make(InputKind::folding);
    }
    if (named) {
        if (std::all_of(lines.begin(), lines.end(), isStrandSequence)) {
            Detection d = make(InputKind::noStructure);
            d.message = "The input looks like a sequence of several strands joined by '&' or '+' (FASTA), which "
                        "holds no structure.";
            return d;
        }
        for (std::string_view line : lines) {
            if (!isSequenceRow(line)) {
                return make(InputKind::none);
            }
        }
        if (lines.size() == 1 && pairsAsLetterClasses(lines[0])) {
            return make(InputKind::bracket);  // "AAA---aaa": pseudoknot letters, not a row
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

// The first lines of the text (FirstLines), the cursor left after the first
// data line. Blank lines and EternaFold's note are passed over.
FirstLines firstLinesOf(LineCursor& cursor) {
    FirstLines lines;
    std::string_view line;
    bool found = false;
    while (!found && cursor.next(line)) {
        if (isBlankLine(line) || isProgramNote(line)) {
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
    return lines;
}

Detection detectWith(std::string_view text, LineCursor& cursor) {
    if (std::string message = compressedMessage("input", text); !message.empty()) {
        Detection d;
        d.kind = InputKind::compressed;
        d.message = std::move(message);
        return d;
    }
    const FirstLines lines = firstLinesOf(cursor);
    const bool found = !lines.data.empty();
    const std::string_view line = lines.data;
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
    std::size_t layoutReach = 0;
    const FoldingLayout layout = foldingLayoutOf(text, &layoutReach);
    cursor.reached(layoutReach);
    if (layout != FoldingLayout::plain) {
        return make(InputKind::folding);  // suboptimal sets, local folds, duplexes
    }
    bool prose = false;
    if (const std::string what = noStructureText(lines, text, cursor, prose); !what.empty()) {
        Detection d;
        d.kind = prose ? InputKind::prose : InputKind::noStructure;
        d.message = "The input looks like " + what + ", which holds no structure.";
        return d;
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
        for (const InputFormat& format : inputFormats()) {
            if (format.readsNumbersAlone != nullptr && format.readsNumbersAlone(lines)) {
                d.numbersReader = static_cast<int>(format.id);
            }
        }
        return d;
    }
    if (line[0] == '>') {
        const std::vector<std::string_view> record = recordLines(cursor, true);
        for (std::string_view l : record) {
            if (l[0] == '$') {
                return make(InputKind::basePairList);
            }
        }
        // A BPSEQ table under the '>' line and the sequence (LinearPartition).
        const std::size_t table = !record.empty() && isLettersOnly(record[0]) ? 1 : 0;
        if (table < record.size() && isFirstBpseqLine(wordsOf(record[table]))) {
            return make(InputKind::bpseq);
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
    switch (detection.kind) {
        case InputKind::none:
        case InputKind::ambiguous:
        case InputKind::basePairList:
        case InputKind::compressed:
        case InputKind::report:
        case InputKind::numbers:
        case InputKind::prose:
        case InputKind::noStructure:
            return false;
        default:
            return true;
    }
}
