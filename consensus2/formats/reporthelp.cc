// Report and special-format writers: MC-Sym, PseudoViewer, the topology
// string and the statistics reports.
#include "reporthelp.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "../../tools2/StringTools.h"
#include "../../tools2/debug.h"
#include "../RnaSecondaryStructure.h"
#include "../align/alignhelp.h"
#include "../notation/helixplacement.h"
#include "../stemhelp.h"

// ========================================================== MC-Sym

void writeMcSymBasePair(std::ostream& os, int i, int j) {
    // The long long 1 widens the sum, so the step from 0-based to 1-based positions cannot
    // overflow even for the largest int. The pair (0, 9) comes out as "1 10 { wct } 100%".
    os << i + 1LL << ' ' << j + 1LL << " { wct } 100%" << '\n';
}

void writeMcSym(std::ostream& os, const Vec<Stem>& stems, const std::string& sequence) {
    if (sequence.empty()) {
        ERROR("Sequence has to be specified for writing McSym format!");
    }
    // Refuses pairs outside the sequence and shared residues before writing.
    const RnaSecondaryStructure table(stems, sequence);
    const std::size_t n = sequence.size();
    // The test is >= 0 rather than > 0 because a partner may sit at position 0.
    auto paired = [&](std::size_t k) { return table.getBasePair(static_cast<int>(k)) >= 0; };

    os << "sequence (r " << "1 " << sequence << ")" << '\n';
    os << "residue (" << '\n';
    // k is the residue number as written, counted from 1, so the table is asked about k - 1.
    for (std::size_t k = 1; k <= n; ++k) {
        os << ' ' << k << " { " << (paired(k - 1) ? "helix }  100%" : " }   5") << '\n';
    }
    os << ")" << '\n' << '\n';
    os << "pair (" << '\n';
    // Walking the stems gives one line per pair; walking the pairing table instead would meet a
    // pair once from either end.
    for (const Stem& stem : stems) {
        // The pairing table above has refused every pair outside the sequence.
        forEachStemPair(stem, static_cast<long long>(n), OutOfRange::unchecked, [&](long long x, long long y) {
            writeMcSymBasePair(os, static_cast<int>(x), static_cast<int>(y));
        });
    }
    os << ")" << '\n' << '\n';
    os << "connect (" << '\n';
    // Stops at n - 1, since a line joins k to k + 1; a sequence of one residue gets no line. Being
    // paired on both sides is enough for the helix mark: the partners are not compared, so the
    // step between two abutting helices carries it too.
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
    // Held as long long so that the sums below cannot overflow int. A stem with start 0, stop 19
    // and length 4 becomes "1-4;17-20": both ranges are 1-based, inclusive and written in
    // ascending order.
    const long long start = stem.getStart(), stop = stem.getStop(), length = stem.getLength();
    os << start + 1 << "-" << start + length << ";" << stop - length + 2 << "-" << stop + 1;
    return os;
}

void writePseudoviewerStems(std::ostream& os, const std::string& name, const Vec<Stem>& stems,
                            const std::string& sequence) {
    // looksLikePseudoviewer recognises this heading, so a change to its lines has to be made in
    // both places. An empty sequence leaves a blank line in its place.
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
    // Slot 0 is never counted or written; it is there so that the index equals the stem length.
    Vec<int> counters(20, 0);
    for (const Stem& stem : stems) {
        // The table is cumulative: a stem of length 3 raises slots 1, 2 and 3. A stem longer than
        // 19 raises all the slots from 1 to 19 and no more.
        for (int j = 1; j <= stem.getLength() && j < 20; ++j) {
            ++counters[static_cast<std::size_t>(j)];
        }
    }
    for (std::size_t j = 1; j < 20; ++j) {
        // The factor 100.0 makes the division a floating-point one: 3 stems with a total of 200
        // give 1.5. The total is repeated in every row, and looksLikeStemLengthTable relies on
        // that.
        os << j << '\t' << counters[j] << '\t' << counters[j] * 100.0 / total << '\t' << total << '\n';
    }
    os.flush();
}

void writeStemStatistics(std::ostream& os, const Vec<Stem>& stems, const Vec<Vec<double>>& matrix, int stemLength) {
    // The row count is the one bound handed to forEachStemPair for both positions of a pair, so
    // the matrix has to be square.
    const long long rows = static_cast<long long>(matrix.size());
    for (const Stem& stem : stems) {
        // Stems of another length are passed over without leaving an empty line, so the output
        // lines correspond to the matching stems in their order.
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

// ======================================================== content tests

bool looksLikeMcSym(const FirstLines& lines) {
    return lines.first.starts_with("sequence (r ");
}

bool looksLikePseudoviewer(const FirstLines& lines) {
    if (!lines.first.starts_with("# ") || lines.data != "1") {
        return false;
    }
    if (lines.afterData == "Positions paired.") {
        return true;  // written without a sequence
    }
    // The emptiness test is needed because all_of is true for an empty range. A gap, digit or
    // blank in the line rules the input out, and the cast keeps isalpha defined for bytes above
    // 127.
    return !lines.afterData.empty() && std::all_of(lines.afterData.begin(), lines.afterData.end(), [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) != 0;
    });
}

bool looksLikeStemLengthTable(const FirstLines& lines) {
    std::vector<std::string_view> next;
    getWords(lines.afterData, next);
    const auto numbers = [](const std::vector<std::string_view>& words) {
        return words.size() == 4 && isUnsignedNumber(words[1]) && isUnsignedNumber(words[3]);
    };
    // The size tests come first, so words 0 and 3 exist by the time they are read. The third word
    // is not tested, as it is a percentage and may hold a decimal point.
    return numbers(lines.dataWords) && numbers(next) && lines.dataWords[0] == "1" && next[0] == "2" &&
           lines.dataWords[3] == next[3];
}
