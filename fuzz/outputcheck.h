// Checks of what ribomorph writes, one per family of outputs, for the fuzz
// targets and for the test that breaks written outputs on purpose: tables
// (CT, BPSEQ, base-pair lists, region lists, matrices, lengths), bracket
// lines, Stockholm, SVG, bpRNA structure files (.st) and comparisons. Each
// check gives an empty text for a sound output and else says what is wrong.
// Where the structures written are known (read from the same input through
// the library's interface), what is written is held to them too: lengths,
// pairs, strands, and a comparison's counts against a recount from the two
// structures' pairs. Stockholm and .st are read back by the tool's own
// readers.
#ifndef RIBOMORPH_FUZZ_OUTPUTCHECK_H
#define RIBOMORPH_FUZZ_OUTPUTCHECK_H

#include <ribomorph/ribomorph.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace outputcheck {

// What was written: the output id and the options that shape it, and where
// known, the structures written (one per record, in order) and for the
// comparison the reference of each.
struct Written {
    int outputId = 0;
    std::string notation = "classic";
    bool all = false;
    int offset = 0;
    // The input was a matrix (ids 3, 5): output 3 writes its scores.
    bool matrixInput = false;
    std::vector<ribomorph::Structure> structures;
    std::vector<ribomorph::Structure> references;
    bool slip = false;
    // Where the structures are not known: whether the structure written
    // has a position in two pairs (which the writers overwrite or pass on).
    bool mayShare = false;
};

// The check of the output's family: every output ends its last line, and
// the families below hold their own rules. Empty when all is well.
std::string check(const Written& written, std::string_view output);

// Whether a position of the structure is in two pairs or paired with
// itself: the writers refuse what they cannot show, or (a CT table, the
// classic notation) let the later pair overwrite the earlier.
bool sharesPositions(const ribomorph::Structure& structure);

// Pairs of positions counted from 0, first < second, sorted, no repeats.
using Pairs = std::vector<std::pair<long long, long long>>;

// The pairs of a structure as every output counts them: sorted, without
// repeats and without a position paired with itself.
Pairs pairsOf(const ribomorph::Structure& structure);

// What one bracket line reads as, by the rules of the notation's alphabet:
// its pairs, its number of positions and its strand starts.
struct BracketReading {
    Pairs pairs;
    long long length = 0;
    std::vector<long long> strandStarts;
};

// The comparison's counts recounted from the two structures' pairs: a
// predicted pair matches a reference pair that is the same or, with slip,
// one position off at one end within the same strand; each pair is used
// once and the true positives are a largest matching.
struct Recount {
    long long reference = 0;
    long long predicted = 0;
    long long truePositives = 0;
};
Recount recount(const ribomorph::Structure& predicted, const ribomorph::Structure& reference, bool slip);

// A comparison's figures (of the library's compare or of a line of output
// 23) against the counts and the length: FP, FN, the ratios to four
// decimals or NA, the base-pair distance.
struct Figures {
    long long length = 0;
    long long positionPairs = 0;
    long long reference = 0;
    long long predicted = 0;
    long long truePositives = 0;
    long long falsePositives = 0;
    long long falseNegatives = 0;
    double sensitivity = 0;
    double ppv = 0;
    double f1 = 0;
    double mcc = 0;
    long long distance = 0;
};
std::string checkFigures(const Figures& figures);

}  // namespace outputcheck

#endif
