// Stockholm alignments: the content test, the reader of
// SimpleSequenceAlignment and the writer.
#include "stockholm.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../tools2/StringTools.h"
#include "../tools2/debug.h"
#include "SimpleSequenceAlignment.h"
#include "alignhelp.h"

// The first character of each kind decides: if it closes, the message is returned, and later ones
// of that kind are skipped. "<<..>>" gives an empty string, ">..<" the message for column 1.
// Balance and the partners themselves are not looked at.
std::string reversedConsensusPair(std::string_view ssCons) {
    constexpr std::string_view kOpening = "([{<";
    constexpr std::string_view kClosing = ")]}>";
    // Slots 0 to 3 are the bracket kinds, 4 to 29 the letters.
    bool seen[4 + 26] = {};
    for (std::size_t column = 0; column < ssCons.size(); ++column) {
        const char c = ssCons[column];
        const unsigned char u = static_cast<unsigned char>(c);
        // The index in kOpening doubles as the bracket kind, so kOpening and kClosing must list
        // their kinds in the same order.
        std::size_t kind = kOpening.find(c);
        bool closes = false;
        if (kind == std::string_view::npos && kClosing.find(c) != std::string_view::npos) {
            kind = kClosing.find(c);
            closes = true;
        } else if (kind == std::string_view::npos && std::isalpha(u) != 0 && u < 128) {
            // Both cases of a letter share a slot, 'C' and 'c' both 6; the lower case closes. The
            // test for u below 128 keeps letters of a wider locale from giving an index outside
            // seen.
            kind = 4 + static_cast<std::size_t>(std::tolower(u) - 'a');
            closes = std::islower(u) != 0;
        }
        if (kind == std::string_view::npos || seen[kind]) {
            continue;
        }
        seen[kind] = true;
        if (closes) {
            const char opening = kind < 4 ? kOpening[kind] : static_cast<char>(std::toupper(u));
            return std::string("The #=GC SS_cons line closes a pair before it opens one: '") + c + "' at column " +
                   std::to_string(column + 1) + " comes before any '" + opening +
                   "'. Easel and Infernal's cmbuild refuse such a consensus structure as inconsistent.";
        }
    }
    return "";
}

// Blanks around the header are tolerated; its inner spacing and the version must match exactly.
bool isStockholmHeader(const std::string& line) {
    return trimWhiteSpaceFromString(line) == "# STOCKHOLM 1.0";
}

// The indices must lie within every line held here, as they are not checked. The columns come out
// in the order given: 0, 2 turns "ABCD" into "AC".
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

// The columns behind the deleted one move down by one, so a caller that removes several must go
// from the highest to the lowest or adjust its indices. A line too short to have the column is
// left as it is.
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
    // The word must be a view into this same line, because its address gives its place. In "#=GF
    // ID my family" the word "ID" begins at 5, so the text is taken from 7 on and trimmed to "my
    // family".
    const std::size_t start = static_cast<std::size_t>(word.data() - line.data()) + word.size();
    return lineText(line.substr(start));
}

// The markup lines of one Stockholm alignment as they are read: #=GF and
// #=GS lines in order, #=GR and #=GC lines joined per row and tag, as
// Easel reads them. The line shapes it refuses, Easel refuses too. With a
// residue sink, the #=GR columns go there instead of into the markup.
class MarkupReader {
public:
    // The markup and the sink are held by reference and pointer and must outlive the reader. The
    // two column lists of the markup have to start empty, since join numbers lines by the size of
    // those lists and keeps the lengths under the same numbers.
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
    // Returns the index of the line.
    std::size_t join(std::map<std::string, std::size_t>& index, std::vector<StockholmMarkup::ColumnLine>& lines,
                     std::vector<std::size_t>& lengths, const std::string& key, StockholmMarkup::ColumnLine line);

    StockholmMarkup& markup_;
    StockholmRowSink* residueSink_;
    std::map<std::string, std::size_t> residueIndex_;    // "NAME TAG" -> #=GR line
    std::map<std::string, std::size_t> alignmentIndex_;  // TAG -> #=GC line
    // Counted apart from the text because with a residue sink the columns of a #=GR line stay
    // empty in the markup, and check still needs their number.
    std::vector<std::size_t> residueLengths_;            // columns of each #=GR line
    std::vector<std::size_t> alignmentLengths_;          // columns of each #=GC line
};

void refuseShape(unsigned long number, const char* shape, std::string_view line) {
    // The callers read the words they have just found missing right after this call, so it relies
    // on failOnLine not returning.
    failOnLine(number, "Stockholm line " + std::to_string(number) + ": expected \"" + shape + "\", found \"" +
               quotedInput(lineText(line)) + "\".");
}

void MarkupReader::take(std::string_view line, const std::vector<std::string_view>& words,
                        unsigned long number, std::uint64_t offset) {
    // The caller skips lines without words, so there is a first word to read.
    const std::string_view kind = words[0];
    if (kind == "#=GF") {
        if (words.size() < 2) {
            refuseShape(number, "#=GF TAG text", line);
        }
        // A #=GF line belongs to no row, hence the empty name, which writeFeature leaves out. The
        // text may be empty: two words are enough.
        markup_.fileFeatures.push_back({"", std::string(words[1]), textAfter(line, words[1]), number});
    } else if (kind == "#=GS") {
        if (words.size() < 3) {
            refuseShape(number, "#=GS NAME TAG text", line);
        }
        markup_.sequenceFeatures.push_back(
            {std::string(words[1]), std::string(words[2]), textAfter(line, words[2]), number});
    } else if (kind == "#=GR") {
        // Exactly four words, so a blank inside the columns is refused instead of cutting them
        // short.
        if (words.size() != 4) {
            refuseShape(number, "#=GR NAME TAG columns", line);
        }
        const std::string name(words[1]);
        const std::string tag(words[2]);
        // Without a sink the text is kept, and join counts its columns itself.
        if (residueSink_ == nullptr) {
            join(residueIndex_, markup_.residueColumns, residueLengths_, name + ' ' + tag,
                 {name, tag, std::string(words[3]), number});
            return;
        }
        // The line is registered with empty columns, for which join counts 0, so the real length
        // is added after it. The index k is also the place in residueColumns, and the writer asks
        // a residueSource for the text by that same index.
        const std::size_t k = join(residueIndex_, markup_.residueColumns, residueLengths_, name + ' ' + tag,
                                   {name, tag, "", number});
        residueLengths_[k] += words[3].size();
        // The file position of the piece is the offset of the line plus the distance of the word
        // within it: a word 20 bytes into a line at 1000 lies at 1020.
        residueSink_->addResiduePiece(k, words[3], offset + static_cast<std::uint64_t>(words[3].data() - line.data()));
    } else if (kind == "#=GC") {
        // The caller takes SS_cons lines that carry columns, so what arrives here has none and
        // adds nothing.
        if (words.size() >= 2 && words[1] == "SS_cons") {
            return;  // the structure's line, read by the caller
        }
        if (words.size() != 3) {
            refuseShape(number, "#=GC TAG columns", line);
        }
        const std::string tag(words[1]);
        // The empty name marks the line as #=GC; check picks its label by that.
        join(alignmentIndex_, markup_.alignmentColumns, alignmentLengths_, tag, {"", tag, std::string(words[2]), number});
    }
}

std::size_t MarkupReader::join(std::map<std::string, std::size_t>& index,
                               std::vector<StockholmMarkup::ColumnLine>& lines, std::vector<std::size_t>& lengths,
                               const std::string& key, StockholmMarkup::ColumnLine line) {
    // emplace inserts only a new key, and lines.size() is the place the line is about to get. If a
    // key comes with "AB" in one block and "CD" in the next, the first call stores "AB" with
    // length 2 and the second makes it "ABCD" with length 4. The line number stays that of the
    // first piece, which is the one later messages name.
    const auto found = index.emplace(key, lines.size());
    const std::size_t columns = line.columns.size();
    if (found.second) {
        lines.push_back(std::move(line));
        lengths.push_back(columns);
    } else {
        lines[found.first->second].columns += line.columns;
        lengths[found.first->second] += columns;
    }
    return found.first->second;
}

void MarkupReader::check(const std::map<std::string, unsigned int>& rowOf, std::size_t length) const {
    // This has to wait for the end of the alignment, as a #=GR line may come before its row. A
    // #=GS line for an unknown name is not refused here; the writer leaves it out with a note.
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
            // The counted length is compared, not the size of the text, which is empty for lines
            // sent to a sink.
            if ((*lengths)[k] != length) {
                const std::string label = line.name.empty() ? "#=GC " + line.tag : "#=GR " + line.name + ' ' + line.tag;
                failOnLine(line.line, "Stockholm " + label + " (line " + std::to_string(line.line) + ") has " +
                           std::to_string((*lengths)[k]) + " columns, the alignment " + std::to_string(length) +
                           ".");
            }
        }
    }
}

// The rows of the held alignment: the pieces joined in memory.
class HeldStockholmRows : public StockholmRowSink {
public:
    HeldStockholmRows(Vec<std::string>& names, Vec<std::string>& rows) : names_(names), rows_(rows) {}
    // Names and rows grow together, and readStockholmRows numbers its rows in the order of these
    // calls, so a row number is the index into both.
    void addRow(const std::string& name) override {
        names_.push_back(name);
        rows_.push_back(std::string());
    }
    void addPiece(unsigned int row, std::string_view piece, std::uint64_t) override { rows_[row] += piece; }
    // The held markup joins its #=GR columns itself.
    void addResiduePiece(std::size_t, std::string_view, std::uint64_t) override {}

private:
    Vec<std::string>& names_;
    Vec<std::string>& rows_;
};

}  // namespace

std::string SimpleSequenceAlignment::readStockholm(std::istream& is, unsigned int& alignmentsLeft) {
    LineSource lines(is);
    return readStockholm(lines, alignmentsLeft);
}

std::string SimpleSequenceAlignment::readStockholm(LineSource& lines, unsigned int& alignmentsLeft) {
    // Names, rows and markup are filled by appending, so the old content has to go first.
    clear();
    HeldStockholmRows rows(names, sequences);
    // The flag must be false here: HeldStockholmRows discards residue pieces, so the #=GR columns
    // have to be joined in the markup.
    return readStockholmRows(lines, rows, markup, false, alignmentsLeft);
}

// Reads the first alignment and returns its SS_cons text, empty if there is none. Rows go to the
// sink piece by piece as lines are read, while the lengths are compared only at the end, so input
// that fails then has already filled the sink and the markup.
std::string readStockholmRows(LineSource& lines, StockholmRowSink& rows, StockholmMarkup& markup,
                              bool residuesToSink, unsigned int& alignmentsLeft) {
    alignmentsLeft = 0;
    std::string_view line;
    // Empty input fails with the same message as a wrong first line.
    if (!lines.next(line) || !isStockholmHeader(std::string(line))) {
        failOnLine(1, "Stockholm line 1: expected \"# STOCKHOLM 1.0\".");
    }
    std::string ssCons;
    std::map<std::string, unsigned int> rowOf;
    std::vector<std::string> names;
    std::vector<std::size_t> lengths;
    std::vector<std::string_view> words;
    MarkupReader markupReader(markup, residuesToSink ? &rows : nullptr);
    unsigned long lineNumber = 1;
    while (lines.next(line)) {
        ++lineNumber;
        getWords(line, words);
        if (words.empty()) {
            continue;
        }
        // The end of the input closes the alignment just as well; a missing "//" is no error.
        if (words[0] == "//") {
            break;
        }
        // The pieces of successive blocks are joined in order. This has to come before the general
        // test for '#', since take drops SS_cons.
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
        // The words are views into the current line, while the name is kept beyond it, so it is
        // copied.
        const std::string name(words[0]);
        // The row piece is tested before its name is entered, so a refused piece never reaches the
        // sink.
        if (const std::string refusal = controlCharacterInRow(words[1], name); !refusal.empty()) {
            ERROR(refusal);
        }
        // A name seen before continues its row, which is how alignments split into blocks are
        // joined: "s1 AC", "s2 GG", "s1 GU" give s1 row 0 with 4 columns so far and s2 row 1 with
        // 2. Two rows of the same name therefore become one longer row.
        auto found = rowOf.find(name);
        if (found == rowOf.end()) {
            found = rowOf.emplace(name, static_cast<unsigned int>(names.size())).first;
            names.push_back(name);
            lengths.push_back(0);
            rows.addRow(name);
        }
        // The length is counted here because a sink need not hold the rows it is given.
        lengths[found->second] += words[1].size();
        rows.addPiece(found->second, words[1],
                      lines.lineOffset() + static_cast<std::uint64_t>(words[1].data() - line.data()));
    }
    // The rest of the input is read to its end but only its header lines are counted: a file of
    // three alignments leaves alignmentsLeft at 2.
    while (lines.next(line)) {
        if (isStockholmHeader(std::string(line))) {
            ++alignmentsLeft;
        }
    }
    // This comes first because the checks below read lengths[0].
    if (names.empty()) {
        ERROR("The Stockholm alignment holds no sequence.");
    }
    for (std::size_t k = 1; k < names.size(); ++k) {
        if (lengths[k] != lengths[0]) {
            ERROR("Stockholm row " + names[k] + " has " + std::to_string(lengths[k]) + " columns, the first row " +
                  std::to_string(lengths[0]) + ".");
        }
    }
    // A missing consensus line is accepted; one that is present must span the alignment.
    if (!ssCons.empty() && ssCons.size() != lengths[0]) {
        ERROR("Stockholm #=GC SS_cons has " + std::to_string(ssCons.size()) + " columns, the alignment " +
              std::to_string(lengths[0]) + ".");
    }
    // By now all rows have the length of the first, so lengths[0] stands for the whole alignment.
    markupReader.check(rowOf, lengths[0]);
    return ssCons;
}

// The result has exactly n characters, or none for n of 0 or below: with n = 4, "ab" becomes "ab"
// and two blanks, and "abcdef" becomes "abcd". The writer picks a width at which nothing is cut.
std::string conformName(const std::string& name, int n) {
    const std::size_t width = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (name.size() >= width) {
        return name.substr(0, width);
    }
    return name + std::string(width - name.size(), ' ');
}

namespace {

// The same label is used to measure the name column and to write the line; if the two differed, a
// label could be cut.
std::string residueLabel(const StockholmMarkup::ColumnLine& line) {
    return "#=GR " + line.name + ' ' + line.tag;
}

std::string alignmentLabel(const StockholmMarkup::ColumnLine& line) {
    return "#=GC " + line.tag;
}

// The widest label of a per-column line.
std::size_t widestMarkupLabel(const StockholmMarkup& markup) {
    // Without per-column lines the result is 0. The label "#=GC SS_cons" is not counted here; its
    // 12 characters fit the minimum width of 19 in writeStockholm.
    std::size_t widest = 0;
    for (const StockholmMarkup::ColumnLine& line : markup.residueColumns) {
        widest = std::max(widest, residueLabel(line).size());
    }
    for (const StockholmMarkup::ColumnLine& line : markup.alignmentColumns) {
        widest = std::max(widest, alignmentLabel(line).size());
    }
    return widest;
}

// Whether each #=GS line names a row; a note for each that does not.
std::vector<bool> sequenceFeaturesKept(const StockholmMarkup& markup, const AlignmentRows& alignment,
                                       ribomorph::Messages& messages) {
    std::vector<bool> kept;
    // Without #=GS lines the set of names is not built. The empty result is fine for the writer,
    // whose loop runs over the same features.
    if (markup.sequenceFeatures.empty()) {
        return kept;
    }
    std::set<std::string> isRow;
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        // The full row name is entered, not the first word that the writer puts out.
        isRow.insert(alignment.getName(i));
    }
    for (const StockholmMarkup::Feature& feature : markup.sequenceFeatures) {
        // One entry is added per feature, in order, so the writer can use the same index for both.
        kept.push_back(isRow.count(feature.name) > 0);
        if (!kept.back()) {
            messages.note("Note: #=GS line " + std::to_string(feature.line) + " names no sequence of the alignment (" +
                          feature.name + "); it is left out.");
        }
    }
    return kept;
}

void writeFeature(std::ostream& os, const char* kind, const StockholmMarkup::Feature& feature) {
    os << kind << ' ';
    // An empty name or text is left out together with its blank, so the line has no double or
    // trailing blanks from it.
    if (!feature.name.empty()) {
        os << feature.name << ' ';
    }
    os << feature.tag;
    if (!feature.text.empty()) {
        os << ' ' << feature.text;
    }
    os << '\n';
}

void writeColumnLine(std::ostream& os, const std::string& label, int width, const std::string& columns) {
    // Rows and per-column lines both put one blank after a label of the same width, which keeps
    // their columns under each other; at width 19 the columns start at the 21st character.
    const std::string start = conformName(label, width) + ' ';
    os.write(start.data(), static_cast<std::streamsize>(start.size()));
    os.write(columns.data(), static_cast<std::streamsize>(columns.size()));
    os.put('\n');
}

// The rows, each followed by its #=GR lines.
void writeRows(std::ostream& os, const std::vector<std::string>& names, int width, const AlignmentRows& alignment,
               const StockholmMarkup& markup) {
    // The indices are grouped by row name in the order of the markup, so the #=GR lines of a row
    // keep their order, and the full list is not searched again for each row.
    std::map<std::string, std::vector<std::size_t>> residueLinesOf;
    for (std::size_t k = 0; k < markup.residueColumns.size(); ++k) {
        residueLinesOf[markup.residueColumns[k].name].push_back(k);
    }
    std::string line;
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        line = conformName(names[i], width);
        line += ' ';
        os.write(line.data(), static_cast<std::streamsize>(line.size()));
        const std::string& row = alignment.getSequence(i);
        os.write(row.data(), static_cast<std::streamsize>(row.size()));
        os.put('\n');
        const auto found = residueLinesOf.find(alignment.getName(i));
        if (found != residueLinesOf.end()) {
            for (std::size_t k : found->second) {
                // With a residueSource the held columns are empty, so the text is fetched from the
                // source under the index the reader gave the line.
                const StockholmMarkup::ColumnLine& residues = markup.residueColumns[k];
                writeColumnLine(os, residueLabel(residues), width,
                                markup.residueSource != nullptr ? markup.residueSource->residueColumns(k)
                                                                : residues.columns);
            }
        }
    }
}

}  // namespace

// Names, lengths and consensus are settled first, then the parts go out in a fixed order: header,
// #=GF, #=GS, rows with their #=GR lines, #=GC, and SS_cons last before "//".
void writeStockholm(std::ostream& os, const Vec<Stem>& stems, const AlignmentRows& alignment,
                    ribomorph::Messages& messages, Notation notation, const StockholmMarkup* markup,
                    const PairPages* pages) {
    // An empty markup stands in for a null pointer, so the code below needs no test for it.
    const StockholmMarkup none;
    const StockholmMarkup& m = markup != nullptr ? *markup : none;
    // Every row is checked and the consensus line built before the first
    // byte is written.
    std::vector<std::string> names;
    std::size_t longest = 0;
    std::vector<std::string_view> words;
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        // Only the first word of a name is written, because a blank would split the row into more
        // than the name and its columns: "seq1 human" goes out as "seq1". Names that differed only
        // in later words can thus become equal, which the warning below catches.
        getWords(alignment.getName(i), words);
        if (words.empty()) {
            ERROR("writeStockholm: No sequence name specified!");
        }
        // Readers take a line that begins with '#' for markup and one that
        // begins with "//" for the end of the alignment.
        if (words[0][0] == '#' || words[0].substr(0, 2) == "//") {
            ERROR("Cannot write Stockholm: row " + std::to_string(i + 1) + " is named \"" + quotedInput(words[0]) + "\"" +
                  ", which Stockholm readers take for " + (words[0][0] == '#' ? "markup" : "the end of the alignment") +
                  ". Rename the row.");
        }
        names.emplace_back(words[0]);
        longest = std::max(longest, words[0].size());
    }
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        requireAlignedLength(alignment, i);
    }
    const std::string bracket =
        stemsToBracketFasta(stems, alignment.getLength(), BracketStyle{notation, pages, true});
    // Names in full, the name column one blank wider than the longest name
    // or markup label and never narrower than 20.
    const int width = static_cast<int>(std::max<std::size_t>({19, longest, widestMarkupLabel(m)}));
    // Stockholm readers such as cmbuild refuse a name that two rows share;
    // the rows are not renamed.
    std::unordered_map<std::string_view, unsigned int> firstRow;
    // The keys are views of the strings in names, so names must not change while the map is in
    // use.
    firstRow.reserve(names.size());
    for (unsigned int i = 0; i < names.size(); ++i) {
        // emplace keeps the first row of a name, so every repeat is reported against that one: if
        // rows 1, 3 and 5 share a name, the warnings are for 1 and 3 and for 1 and 5.
        const auto found = firstRow.emplace(names[i], i);
        if (!found.second) {
            messages.warning("Warning: rows " + std::to_string(found.first->second + 1) + " and " +
                             std::to_string(i + 1) + " of the Stockholm alignment share the name " + names[i] +
                             "; Stockholm readers refuse duplicate names.");
        }
    }
    const std::vector<bool> sequenceFeatures = sequenceFeaturesKept(m, alignment, messages);
    // Every check is done: the rows go out as they are.
    os << "# STOCKHOLM 1.0\n";
    for (const StockholmMarkup::Feature& feature : m.fileFeatures) {
        writeFeature(os, "#=GF", feature);
    }
    for (std::size_t k = 0; k < m.sequenceFeatures.size(); ++k) {
        if (sequenceFeatures[k]) {
            writeFeature(os, "#=GS", m.sequenceFeatures[k]);
        }
    }
    writeRows(os, names, width, alignment, m);
    for (const StockholmMarkup::ColumnLine& columns : m.alignmentColumns) {
        writeColumnLine(os, alignmentLabel(columns), width, columns.columns);
    }
    os << conformName("#=GC SS_cons", width) << ' ' << bracket << '\n' << "//\n";
    os.flush();
}

// The same header test as in readStockholmRows, so a first line accepted here is not refused by
// the reader.
bool looksLikeStockholm(const FirstLines& lines) {
    return !lines.first.empty() && isStockholmHeader(std::string(lines.first));
}
