// Stockholm alignments: the content test, the reader of
// SimpleSequenceAlignment and the writer.
#include "stockholm.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <string_view>
#include <vector>

#include "../tools2/StringTools.h"
#include "../tools2/debug.h"
#include "SimpleSequenceAlignment.h"
#include "alignhelp.h"

bool isStockholmHeader(const std::string& line) {
    return trimWhiteSpaceFromString(line) == "# STOCKHOLM 1.0";
}

std::string SimpleSequenceAlignment::readStockholm(std::istream& is, unsigned int& alignmentsLeft) {
    LineSource lines(is);
    return readStockholm(lines, alignmentsLeft);
}

std::string SimpleSequenceAlignment::readStockholm(LineSource& lines, unsigned int& alignmentsLeft) {
    clear();
    alignmentsLeft = 0;
    std::string_view line;
    if (!lines.next(line) || !isStockholmHeader(std::string(line))) {
        ERROR("Stockholm line 1: expected \"# STOCKHOLM 1.0\".");
    }
    std::string ssCons;
    std::map<std::string, unsigned int> rowOf;
    std::vector<std::string_view> words;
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
            continue;  // other markup and comments
        }
        if (words.size() != 2) {
            ERROR("Stockholm line " + std::to_string(lineNumber) + ": expected a name and a row, found \"" +
                  trimWhiteSpaceFromString(std::string(line)) + "\".");
        }
        const std::string name(words[0]);
        auto found = rowOf.find(name);
        if (found == rowOf.end()) {
            found = rowOf.emplace(name, size()).first;
            addSequence("", name);
        }
        sequences[found->second] += words[1];
    }
    while (lines.next(line)) {
        if (isStockholmHeader(std::string(line))) {
            ++alignmentsLeft;
        }
    }
    if (size() == 0) {
        ERROR("The Stockholm alignment holds no sequence.");
    }
    for (unsigned int k = 1; k < size(); ++k) {
        if (sequences[k].size() != sequences[0].size()) {
            ERROR("Stockholm row " + names[k] + " has " + std::to_string(sequences[k].size()) +
                  " columns, the first row " + std::to_string(sequences[0].size()) + ".");
        }
    }
    if (!ssCons.empty() && ssCons.size() != sequences[0].size()) {
        ERROR("Stockholm #=GC SS_cons has " + std::to_string(ssCons.size()) + " columns, the alignment " +
              std::to_string(sequences[0].size()) + ".");
    }
    return ssCons;
}

std::string conformName(const std::string& name, int n) {
    const std::size_t width = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (name.size() >= width) {
        return name.substr(0, width);
    }
    return name + std::string(width - name.size(), ' ');
}

void writeStockholm(std::ostream& os, const Vec<Stem>& stems, const AlignmentRows& alignment,
                    Notation notation, const PairPages* pages) {
    // Every row is checked and the consensus line built before the first
    // byte is written.
    std::vector<std::string> names;
    std::size_t longest = 0;
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        const std::vector<std::string> words = getTokens(alignment.getName(i));
        if (words.empty()) {
            ERROR("writeStockholm: No sequence name specified!");
        }
        names.push_back(words[0]);
        longest = std::max(longest, words[0].size());
    }
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        requireAlignedLength(alignment, i);
    }
    const std::string bracket =
        stemsToBracketFasta(stems, alignment.getLength(), BracketStyle{notation, pages, true});
    // Names in full, the name column one blank wider than the longest name
    // and never narrower than 20.
    const int width = static_cast<int>(std::max<std::size_t>(19, longest));
    // Stockholm readers such as cmbuild refuse a name that two rows share;
    // the rows are not renamed.
    std::map<std::string, unsigned int> firstRow;
    for (unsigned int i = 0; i < names.size(); ++i) {
        const auto found = firstRow.emplace(names[i], i);
        if (!found.second) {
            std::cerr << "Warning: rows " << found.first->second + 1 << " and " << i + 1
                      << " of the Stockholm alignment share the name " << names[i]
                      << "; Stockholm readers refuse duplicate names." << std::endl;
        }
    }
    // Every check is done: the rows go out as they are.
    os << "# STOCKHOLM 1.0\n";
    std::string line;
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        line = conformName(names[i], width);
        line += ' ';
        os.write(line.data(), static_cast<std::streamsize>(line.size()));
        const std::string& row = alignment.getSequence(i);
        os.write(row.data(), static_cast<std::streamsize>(row.size()));
        os.put('\n');
    }
    os << conformName("#=GC SS_cons", width) << ' ' << bracket << '\n' << "//\n";
    os.flush();
}

bool looksLikeStockholm(const FirstLines& lines) {
    return !lines.first.empty() && isStockholmHeader(std::string(lines.first));
}
