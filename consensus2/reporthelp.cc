// Report and special-format writers.
#include "reporthelp.h"

#include <algorithm>
#include <iostream>
#include <map>

#include "../tools2/StringTools.h"
#include "../tools2/debug.h"
#include "RnaSecondaryStructure.h"
#include "alignhelp.h"
#include "stemhelp.h"

// ======================================================== Stockholm

std::string conformName(const std::string& name, int n) {
    // A negative n counts as 0, which gives an empty result, instead of turning into a huge width.
    // "abc" with n = 5 gets two blanks, with n = 2 it becomes "ab".
    const std::size_t width = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (name.size() >= width) {
        return name.substr(0, width);
    }
    return name + std::string(width - name.size(), ' ');
}

void writeStockholm(std::ostream& os, const Vec<Stem>& stems, const AlignmentRows& alignment,
                    Notation notation) {
    // Every row is checked and the consensus line built before the first
    // byte is written.
    std::vector<std::string> names;
    std::size_t longest = 0;
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        const std::vector<std::string> words = getTokens(alignment.getName(i));
        if (words.empty()) {
            ERROR("writeStockholm: No sequence name specified!");
        }
        // Only the first word of a row's name is written, since a blank ends the name in a
        // Stockholm row. Names that differ only after it therefore count as duplicates below.
        names.push_back(words[0]);
        longest = std::max(longest, words[0].size());
    }
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        requireAlignedLength(alignment, i);
    }
    const std::string bracket = stemsToBracketFasta(stems, alignment.getLength(), notation);
    // Names in full, the name column one blank wider than the longest name
    // and never narrower than 20.
    const int width = static_cast<int>(std::max<std::size_t>(19, longest));
    // Stockholm readers such as cmbuild refuse a name that two rows share;
    // the rows are not renamed.
    std::map<std::string, unsigned int> firstRow;
    for (unsigned int i = 0; i < names.size(); ++i) {
        // emplace keeps the entry already there, so each warning names the first row with that
        // name: a name in rows 1, 3 and 5 gives warnings for 1 and 3, then 1 and 5.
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
        // The width is at least that of the longest name, so this only pads and never cuts a name.
        line = conformName(names[i], width);
        line += ' ';
        os.write(line.data(), static_cast<std::streamsize>(line.size()));
        const std::string& row = alignment.getSequence(i);
        os.write(row.data(), static_cast<std::streamsize>(row.size()));
        os.put('\n');
    }
    // The label has 12 characters and the width is at least 19, so it is written whole and the
    // brackets start in the same column as the rows above. The "//" line closes the alignment.
    os << conformName("#=GC SS_cons", width) << ' ' << bracket << '\n' << "//\n";
    os.flush();
}

// ========================================================== MC-Sym

void writeMcSymBasePair(std::ostream& os, int i, int j) {
    // Takes 0-based positions and writes them 1-based. Adding 1LL makes the sum a long long, so
    // the largest int does not overflow.
    os << i + 1LL << ' ' << j + 1LL << " { wct } 100%" << '\n';
}

void writeMcSym(std::ostream& os, const Vec<Stem>& stems, const std::string& sequence) {
    if (sequence.empty()) {
        ERROR("Sequence has to be specified for writing McSym format!");
    }
    // Refuses pairs outside the sequence and shared residues before writing.
    const RnaSecondaryStructure table(stems, sequence);
    const std::size_t n = sequence.size();
    // The table gives the 0-based partner of a residue, and a negative value for one without a
    // partner; partner 0 is a valid pair, hence >= 0.
    auto paired = [&](std::size_t k) { return table.getBasePair(static_cast<int>(k)) >= 0; };

    os << "sequence (r " << "1 " << sequence << ")" << '\n';
    os << "residue (" << '\n';
    // k is the 1-based number that is written, while the table is asked for k - 1.
    for (std::size_t k = 1; k <= n; ++k) {
        os << ' ' << k << " { " << (paired(k - 1) ? "helix }  100%" : " }   5") << '\n';
    }
    os << ")" << '\n' << '\n';
    os << "pair (" << '\n';
    for (const Stem& stem : stems) {
        // The pairing table above has refused every pair outside the sequence.
        forEachStemPair(stem, static_cast<long long>(n), OutOfRange::unchecked, [&](long long x, long long y) {
            writeMcSymBasePair(os, static_cast<int>(x), static_cast<int>(y));
        });
    }
    os << ")" << '\n' << '\n';
    os << "connect (" << '\n';
    // One line for each pair of neighbours, so n residues give n - 1 lines and a single residue
    // gives none. The helix form needs both neighbours paired; the test does not ask whether they
    // lie in the same stem.
    for (std::size_t k = 1; k < n; ++k) {
        os << ' ' << k << ' ' << k + 1 << " { "
           << (paired(k - 1) && paired(k) ? " helix }  100%" : " connect }  5") << '\n';
    }
    os << ")" << '\n' << '\n';
    os << "exploreLV (" << '\n'
       << " unnamed" << '\n'
       << " rmsd (1 align base_only no_hydrogen)" << '\n'
       << " file_pdb (\"unnamed-%.pdb\")" << '\n'
       << " time_limit (1 days)" << '\n'
       << ")" << '\n';
    os.flush();
}

// ============================================== PseudoViewer and topology

std::ostream& writePseudoviewerStem(std::ostream& os, const Stem& stem) {
    // Widened to long long before the additions below, so that positions near the largest int are
    // written correctly.
    const long long start = stem.getStart(), stop = stem.getStop(), length = stem.getLength();
    // Both strands are written as 1-based ranges with their ends included, each in rising order.
    // Start 0, stop 9 and length 3 give "1-3;8-10": the 3' strand runs inward from stop, so its
    // lowest position is stop - length + 1, written as 8.
    os << start + 1 << "-" << start + length << ";" << stop - length + 2 << "-" << stop + 1;
    return os;
}

void writePseudoviewerStems(std::ostream& os, const std::string& name, const Vec<Stem>& stems,
                            const std::string& sequence) {
    os << "# " << name << '\n' << "1" << '\n' << sequence << '\n' << '\n' << "Positions paired." << '\n';
    for (const Stem& stem : stems) {
        writePseudoviewerStem(os, stem) << '\n';
    }
    os.flush();
}

std::string convertStemsToTopology(const Vec<Stem>& stems, unsigned int length) {
    return outermostPairBrackets(stems, length);
}

// ======================================================== statistics

void writeStatistics1(std::ostream& os, const Vec<Stem>& stems, unsigned int total) {
    // Slot 0 stays unused, so that the index is the stem length itself, 1 to 19.
    Vec<int> counters(20, 0);
    for (const Stem& stem : stems) {
        // A stem counts for every length up to its own, so counters[j] is the number of stems with
        // at least j pairs. Lengths 3 and 5 give 2 for j = 1 to 3, 1 for j = 4 and 5, and 0 after
        // that. A stem longer than 19 counts in all the slots from 1 to 19.
        for (int j = 1; j <= stem.getLength() && j < 20; ++j) {
            ++counters[static_cast<std::size_t>(j)];
        }
    }
    for (std::size_t j = 1; j < 20; ++j) {
        // The factor 100.0 makes the division a floating one: a counter of 2 with a total of 8
        // gives 25.
        os << j << '\t' << counters[j] << '\t' << counters[j] * 100.0 / total << '\t' << total << '\n';
    }
    os.flush();
}

void writeStemStatistics(std::ostream& os, const Vec<Stem>& stems, const Vec<Vec<double>>& matrix, int stemLength) {
    // The row count is the only limit handed on for both positions of a pair, so every row of the
    // matrix must have at least as many columns as the matrix has rows.
    const long long rows = static_cast<long long>(matrix.size());
    for (const Stem& stem : stems) {
        // Stems of any other length leave no line at all, so the lines written do not match the
        // indexes of stems.
        if (stem.getLength() != stemLength) {
            continue;
        }
        os.flush();  // the values before a failing pair are written
        forEachStemPair(stem, rows, OutOfRange::matrixTooSmall, [&](long long p, long long q) {
            os << matrix[static_cast<std::size_t>(p)][static_cast<std::size_t>(q)] << ' ';
        });
        os << '\n';
    }
    os.flush();
}
