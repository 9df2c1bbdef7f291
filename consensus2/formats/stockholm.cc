// Stockholm alignments: the content test and the writer. The reading is in
// align/stockholmmarkup.
#include "stockholm.h"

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
#include "../align/alignhelp.h"

// Only the first character of a kind can decide, so a single pass with one flag per kind is
// enough. Balance is not tested: "<<>" passes, while "><" is refused at column 1.
std::string reversedConsensusPair(std::string_view ssCons) {
    constexpr std::string_view kOpening = "([{<";
    constexpr std::string_view kClosing = ")]}>";
    // Slots 0 to 3 stand for the four bracket kinds and 4 to 29 for the letters a to z, upper and
    // lower case sharing a slot.
    bool seen[4 + 26] = {};
    for (std::size_t column = 0; column < ssCons.size(); ++column) {
        const char c = ssCons[column];
        const unsigned char u = static_cast<unsigned char>(c);
        // A kind is the position in kOpening, and kClosing lists the partners in the same order;
        // the two strings must stay aligned.
        std::size_t kind = kOpening.find(c);
        bool closes = false;
        if (kind == std::string_view::npos && kClosing.find(c) != std::string_view::npos) {
            kind = kClosing.find(c);
            closes = true;
        } else if (kind == std::string_view::npos && std::isalpha(u) != 0 && u < 128) {
            // Reached only for ASCII letters: a letter above 127, which some locales accept, would
            // give an index beyond the flags. 'C' and 'c' both give 4 + 2 = 6, and lower case
            // counts as closing.
            kind = 4 + static_cast<std::size_t>(std::tolower(u) - 'a');
            closes = std::islower(u) != 0;
        }
        // Unpaired marks such as '.' have no kind, and a kind already met has been decided by its
        // first character.
        if (kind == std::string_view::npos || seen[kind]) {
            continue;
        }
        seen[kind] = true;
        if (closes) {
            // Recovers the opening partner for the message: '>' yields '<' and 'a' yields 'A'.
            const char opening = kind < 4 ? kOpening[kind] : static_cast<char>(std::toupper(u));
            return std::string("The #=GC SS_cons line closes a pair before it opens one: '") + c + "' at column " +
                   std::to_string(column + 1) + " comes before any '" + opening +
                   "'. Easel and Infernal's cmbuild refuse such a consensus structure as inconsistent.";
        }
    }
    return "";
}

std::string conformName(const std::string& name, int n) {
    // Zero or a negative n gives width 0 and so an empty result. With n = 4, "abcdef" is cut to
    // "abcd" and "ab" gets two blanks.
    const std::size_t width = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (name.size() >= width) {
        return name.substr(0, width);
    }
    return name + std::string(width - name.size(), ' ');
}

namespace {

std::string residueLabel(const StockholmMarkup::ColumnLine& line) {
    return "#=GR " + line.name + ' ' + line.tag;
}

std::string alignmentLabel(const StockholmMarkup::ColumnLine& line) {
    return "#=GC " + line.tag;
}

// The widest label of a per-column line.
std::size_t widestMarkupLabel(const StockholmMarkup& markup) {
    // Measures with the same label functions that the writing uses, so the name column is wide
    // enough and conformName does not cut a label. Markup without per-column lines gives 0.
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
    // An empty result suits the writer, which looks up a flag only for an existing #=GS line; it
    // also saves collecting the row names.
    if (markup.sequenceFeatures.empty()) {
        return kept;
    }
    std::set<std::string> isRow;
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        isRow.insert(alignment.getName(i));
    }
    for (const StockholmMarkup::Feature& feature : markup.sequenceFeatures) {
        // One flag is pushed per feature, in the order of the features, so writeStockholm can use
        // one index for both.
        kept.push_back(isRow.count(feature.name) > 0);
        if (!kept.back()) {
            messages.note("Note: #=GS line " + std::to_string(feature.line) + " names no sequence of the alignment (" +
                          feature.name + "); it is left out.");
        }
    }
    return kept;
}

void writeFeature(std::ostream& os, const char* kind, const StockholmMarkup::Feature& feature) {
    // An empty name or text is dropped together with its blank, so no double or trailing blank
    // appears. A #=GF feature with tag ID and text tRNA becomes "#=GF ID tRNA".
    os << kind << ' ';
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
    // Padded to the same width as the row names, so the markup columns stand exactly under the
    // residues they describe.
    const std::string start = conformName(label, width) + ' ';
    os.write(start.data(), static_cast<std::streamsize>(start.size()));
    os.write(columns.data(), static_cast<std::streamsize>(columns.size()));
    os.put('\n');
}

// The rows, each followed by its #=GR lines.
void writeRows(std::ostream& os, const std::vector<std::string>& names, int width, const AlignmentRows& alignment,
               const StockholmMarkup& markup) {
    // Groups the #=GR lines by row name once, which spares a scan of all of them for each row. The
    // indices are added in ascending order, so the lines of a row keep their order.
    std::map<std::string, std::vector<std::size_t>> residueLinesOf;
    for (std::size_t k = 0; k < markup.residueColumns.size(); ++k) {
        residueLinesOf[markup.residueColumns[k].name].push_back(k);
    }
    std::string line;
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        // The buffer is reused from row to row, while the residues go straight to the stream
        // without being copied into it.
        line = conformName(names[i], width);
        line += ' ';
        os.write(line.data(), static_cast<std::streamsize>(line.size()));
        const std::string& row = alignment.getSequence(i);
        os.write(row.data(), static_cast<std::streamsize>(row.size()));
        os.put('\n');
        // Looked up by the name in the alignment, not by the shortened one in names. Rows that
        // share a name each get the same #=GR lines.
        const auto found = residueLinesOf.find(alignment.getName(i));
        if (found != residueLinesOf.end()) {
            for (std::size_t k : found->second) {
                const StockholmMarkup::ColumnLine& residues = markup.residueColumns[k];
                // With a residueSource the columns are fetched from it by the index of the line in
                // residueColumns; otherwise they are held in the line itself.
                writeColumnLine(os, residueLabel(residues), width,
                                markup.residueSource != nullptr ? markup.residueSource->residueColumns(k)
                                                                : residues.columns);
            }
        }
    }
}

}  // namespace

void writeStockholm(std::ostream& os, const Vec<Stem>& stems, const AlignmentRows& alignment,
                    ribomorph::Messages& messages, Notation notation, const StockholmMarkup* markup,
                    const PairPages* pages) {
    // An empty markup stands in for a null pointer, so the steps below need no null tests and
    // simply loop over nothing.
    const StockholmMarkup none;
    const StockholmMarkup& m = markup != nullptr ? *markup : none;
    // Every row is checked and the consensus line built before the first
    // byte is written.
    std::vector<std::string> names;
    std::size_t longest = 0;
    std::vector<std::string_view> words;
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        // Only the first word of a name is written, because a blank ends the name in a Stockholm
        // row. A name of blanks alone has no word and ends the run.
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
        // Copied into a string because words is refilled for the next row.
        names.emplace_back(words[0]);
        longest = std::max(longest, words[0].size());
    }
    // Runs after all the names have passed, so a bad name in a late row is reported before a wrong
    // length in an early one.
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
    // The keys are views into the strings of names, so names must not be changed while this map is
    // in use.
    firstRow.reserve(names.size());
    for (unsigned int i = 0; i < names.size(); ++i) {
        // emplace leaves an existing entry alone, so the first holder of a name stays on record:
        // if rows 1, 2 and 3 share one, the warnings name 1 and 2, then 1 and 3.
        const auto found = firstRow.emplace(names[i], i);
        if (!found.second) {
            messages.warning("Warning: rows " + std::to_string(found.first->second + 1) + " and " +
                             std::to_string(i + 1) + " of the Stockholm alignment share the name " + names[i] +
                             "; Stockholm readers refuse duplicate names.");
        }
    }
    // Worked out ahead of the header, so the notes about left-out lines are raised before any
    // output.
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
    // The label has 12 characters and the width is at least 19, so it is padded and never cut.
    os << conformName("#=GC SS_cons", width) << ' ' << bracket << '\n' << "//\n";
    os.flush();
}

bool looksLikeStockholm(const FirstLines& lines) {
    return !lines.first.empty() && isStockholmHeader(std::string(lines.first));
}
