// Base-pair lists: the reader and the writer.
#include "basepairlist.h"

#include <algorithm>

#include "../../tools2/StringTools.h"
#include "../stemhelp.h"

namespace {

// The name line (dropped) and the sequence lines up to the '$' line.
void readBPLSequence(std::istream& is, std::string& sequence) {
    // The first line is dropped whatever it holds, so a file without a name line loses its first
    // sequence line here.
    getLine(is);
    sequence.clear();
    while (is.good()) {
        const std::string line = getLine(is);
        if (line.empty()) {
            continue;
        }
        if (line[0] == '$') {
            break;
        }
        // Sequence lines are joined without a separator, so a sequence may be wrapped: "ACG" and
        // "UUA" give "ACGUUA". Without a '$' line the loop runs to the end of the stream and
        // leaves no pairs to read.
        sequence += line;
    }
}

// Every line of exactly two numbers after the '$' line, in file order.
template <typename Take>
void readBPLPairs(std::istream& is, Take take) {
    std::vector<std::string_view> tokens;
    while (is.good()) {
        const std::string line = getLine(is);
        if (line.empty()) {
            continue;
        }
        getWords(line, tokens);
        // A line with any other number of words, such as a heading, is passed over without a
        // message.
        if (tokens.size() == 2) {
            const unsigned int i = stouiWord(tokens[0]);
            const unsigned int j = stouiWord(tokens[1]);
            take(i, j);
        }
    }
}

}  // namespace

CellList readBPLCells(std::istream& is, std::string& sequence) {
    // The sequence has to be read first: this leaves the stream just after the '$' line, and the
    // range test below needs the full length.
    readBPLSequence(is, sequence);
    CellList cells;
    readBPLPairs(is, [&](unsigned int i, unsigned int j) {
        // The numbers are unsigned, so one comparison each is enough. With ten letters, 9 is
        // accepted and 10 is refused. Testing before the casts to int keeps oversized numbers out
        // of the cells.
        if (i >= sequence.size() || j >= sequence.size()) {
            vecRangeError();
        }
        // A position paired with itself is dropped silently. Other pairs are stored smaller end
        // first, so "7 2" and "2 7" both give the cell (2, 7); repeated pairs are not removed
        // here.
        if (i != j) {
            cells.emplace_back(static_cast<int>(std::min(i, j)), static_cast<int>(std::max(i, j)));
        }
    });
    return cells;
}

Vec<Stem> readBPLStems(std::istream& is, std::string& sequence, unsigned int minStemLength) {
    CellList cells = readBPLCells(is, sequence);
    return generateStemsFromCells(std::move(cells), minStemLength, sequence);
}

void writeBPLStems(std::ostream& os, const std::string& name, const std::string& sequence,
                   const Vec<Stem>& stems) {
    os << FASTA_CHAR << name << '\n' << sequence << '\n' << '\n' << "$ list1" << '\n';
    for (const Stem& stem : stems) {
        forEachStemPair(stem, 0, OutOfRange::unchecked,
                        [&](long long x, long long y) { os << x + 1 << ' ' << y + 1 << '\n'; });
    }
    os << '\n';
    os.flush();
}
