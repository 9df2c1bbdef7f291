// The format table and the readers and writers of the run state that its
// rows name: each takes from the run state what its format's module needs
// and puts back what it gives.
#include "formattable.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "../../numerics/vectornumerics.h"
#include "../../tools2/InputFile.h"
#include "../../tools2/StringTools.h"
#include "../../tools2/debug.h"
#include "../analysis/bprna.h"
#include "../analysis/comparison.h"
#include "../core/records.h"
#include "../drawing/svgdrawing.h"
#include "../formats/bpseq.h"
#include "../formats/ctformat.h"
#include "../formats/foldingoutput.h"
#include "../formats/formats.h"
#include "../formats/individuals.h"
#include "../formats/matrixhelp.h"
#include "../formats/regionlist.h"
#include "../formats/reporthelp.h"
#include "../formats/stockholm.h"
#include "../notation/bracketreading.h"
#include "runstate.h"

// The --if ids.
enum class InputId : int {
    regions = 1,
    bracket = 2,
    scoreMatrix = 3,
    ct = 4,
    plainMatrix = 5,
    basePairList = 6,
    folding = 8,
    bpseq = 9,
    stockholm = 10,
};

// The --of ids.
enum class OutputId : int {
    regions = 1,
    namedBracket = 2,
    matrix = 3,
    ct = 4,
    topology = 5,
    basePairList = 6,
    bracket = 7,
    stemValues = 8,
    rowCtGrown = 9,
    rowBracketUngapped = 10,
    stockholm = 11,
    length = 12,
    rowBracketAligned = 13,
    rowCtAligned = 14,
    stemLengthTable = 15,
    mcSym = 16,
    sequenceBracket = 17,
    pseudoviewer = 18,
    bpseq = 19,
    foldingRecord = 20,
    radiateDrawing = 21,
    arcDiagram = 22,
    comparison = 23,
    bpRnaStructure = 24,
};

namespace {

// ---------------------------------------------------------------- readers


void readRegionInput(RunState& st, std::istream& in) {
    st.structure = readStems(in);
    if (!st.options.lengthGiven) {
        ERROR("Neither length nor alignment specified!");
    }
}

void readBracketInput(RunState& st, std::istream& in) {
    // The input is already in memory (read with the bound on a line); the
    // records after the first are counted in it.
    unsigned int classCount = 0;
    st.structure =
        stemsFromBracketFasta(in, classCount, st.sequenceLength, st.messages(), &st.inputPages, &st.strands);
    noteRecordsLeftOut(countFurtherBracketRecords(st.inputText), st.messages());
}

void readScoreMatrixInput(RunState& st, std::istream& in) {
    const OutputFormat* output = findOutputFormat(st.options.outputFormat);
    if (output != nullptr && output->isMatrix) {
        st.matrixMode = true;
    }
    st.matrix = readPlainMatrix(in);
    if (st.gapFracRescaling) {
        if (st.options.verbose >= 1) {
            st.messages().progress("Calling gapFracRescale!");
        }
        gapFracRescale(st.matrix, st.alignment, st.options.gapFracAlpha);
    }
    st.sequenceLength = static_cast<unsigned int>(st.matrix.size());
    st.structure = generateStemsFromMatrix(st.matrix, st.options.stemMin, st.options.threshold, st.sequence);
}

void readCtInput(RunState& st, std::istream& in) {
    const OutputFormat* output = findOutputFormat(st.options.outputFormat);
    const bool keepCase = st.keepLetterCase || (output != nullptr && output->keepsSequenceCase);
    readCtSingle(in, st.structure.editStems(), st.sequence, st.options.stemMin, st.messages(), &st.strands, keepCase);
    noteRecordsLeftOut(countFurtherCtTables(in), st.messages());
}

void readPlainMatrixInput(RunState& st, std::istream& in) {
    // Only read: no later step uses this matrix.
    st.matrix = readPlainMatrix(in);
}

void readBasePairListInput(RunState& st, std::istream& in) {
    st.structure = readBPLStems(in, st.sequence, st.options.stemMin);
}

void readFoldingOutputInput(RunState& st, std::istream& in) {
    // The structure and sequence of the first record: where it stands, or
    // composed from a suboptimal set, a local fold or a duplex (whose
    // records after the first are counted whole).
    const std::string composed = composedFirstFoldingRecord(st.inputText);
    TextStream record(composed);
    std::size_t length = 0;
    st.structure = StemTools::readRNAfold(composed.empty() ? in : record, st.sequence, st.messages(), &st.inputPages,
                                          &st.strands, &length);
    if (st.sequence.empty() && length > 0) {
        st.sequenceLength = static_cast<unsigned int>(length);
    }
    FurtherFolding further;
    if (!composed.empty()) {
        further = countFurtherFolding(st.inputText);
    } else {
        // The rest of the input is counted from where the reader stopped.
        in.clear();
        const std::streamoff read = in.tellg();
        further = countFurtherFolding(st.inputText, read < 0 ? st.inputText.size() : static_cast<std::size_t>(read));
    }
    noteStructuresLeftOut(further.structures, st.messages());
    noteRecordsLeftOut(further.records, st.messages());
}

void readBpseqInput(RunState& st, std::istream& in) {
    unsigned int further = 0;
    const Vec<int> partners = readBpseq(in, st.sequence, further);
    st.structure = convertConnectionsToStems(partners, st.options.stemMin, st.sequence);
    noteRecordsLeftOut(further, st.messages());
}

// The rows of a Stockholm input: held, or, from a regular file that the
// run may read again (streamedInputFile), noted where they lie and read
// again. Returns the #=GC SS_cons line.
std::string readStockholmRowsOf(RunState& st, std::istream& in, unsigned int& further) {
    if (st.streamedInputFile.empty()) {
        return st.alignment.readStockholm(in, further);
    }
    FileReader file;
    if (!file.open(st.streamedInputFile)) {
        openFailure("Error opening input file!", st.streamedInputFile);
    }
    const std::uint64_t start = static_cast<std::uint64_t>(static_cast<std::streamoff>(file.tellg()));
    LineSource lines(file);
    auto streamed = std::make_unique<StreamedStockholmAlignment>();
    const std::string ssCons =
        streamed->readPieces(lines, {st.streamedInputFile, file.identity()}, start, further);
    st.streamed = std::move(streamed);
    return ssCons;
}

// A Stockholm file as the input: its rows are the alignment and its
// consensus structure the structure.
void readStockholmInput(RunState& st, std::istream& in) {
    if (!st.options.alignmentFile.empty()) {
        ERROR("Input format 10 reads the alignment from the Stockholm input; do not give -a as well.");
    }
    unsigned int further = 0;
    const std::string ssCons = readStockholmRowsOf(st, in, further);
    noteAlignmentsLeftOut(further, st.messages());
    if (st.options.verbose >= 1) {
        st.messages().progress("Alignment length and size: " + std::to_string(st.rows().getLength()) + " " +
                               std::to_string(st.rows().size()));
    }
    st.sequenceLength = st.rows().getLength();
    if (ssCons.empty()) {
        st.messages().note("Note: the Stockholm file has no #=GC SS_cons line; the structure is empty.");
        st.structure.clear();
        return;
    }
    if (const std::string reversed = reversedConsensusPair(ssCons); !reversed.empty()) {
        ERROR(reversed);
    }
    unsigned int classCount = 0;
    std::vector<unsigned char> classes;
    CellList cells = secToCells(ssCons, classCount, &classes, st.messages());
    st.inputPages = pagesOfCells(cells, classes, PairPages::Source::stockholm);
    // The consensus line's pairs, sorted by their first positions, each
    // once: the working structure's pair list.
    st.structure.setPairs(std::move(cells), std::string());
}

// An aligned FASTA file as the input (chosen by --if auto): its rows are the
// alignment and the structure is empty.
void readFastaAlignmentInput(RunState& st, std::istream& in) {
    if (!st.options.alignmentFile.empty()) {
        ERROR("The input is an aligned FASTA file, read as the alignment; do not give -a as well.");
    }
    st.alignment.readFasta(in, st.messages());
    if (st.options.verbose >= 1) {
        st.messages().progress("Alignment length and size: " + std::to_string(st.alignment.getLength()) + " " +
                               std::to_string(st.alignment.size()));
    }
    st.sequenceLength = st.alignment.getLength();
    st.structure.clear();
}

// ---------------------------------------------------------------- writers

void writeRegionOutput(const RunState& st, std::ostream& os) {
    writeStems(os, st.structure.stems(), st.options.offset);
}

void requireSequenceLength(const RunState& st) {
    if (st.sequenceLength == 0) {
        ERROR("No length of sequence specified!");
    }
}

// A bracket line of the sequence length is built a few times over (the
// unpaired line, the marked copy, the text written); the memory test comes
// before any of them.
void requireBracketMemory(const RunState& st) {
    requireMemory(4.0 * st.sequenceLength);
}

// The bracket lines of the structure: in the notation asked for, with the
// input's pages where the notation has pages (dotbracket, wuss).
BracketStyle bracketStyle(const RunState& st) {
    BracketStyle style;
    style.notation = st.options.notation;
    style.pages = st.options.notation == Notation::classic ? nullptr : &st.inputPages;
    return style;
}

// The bracket line of the structure, with '&' between its strands.
std::string markedBracket(const RunState& st) {
    requireStrandsFit(st.strands, st.sequenceLength);
    return withStrandMarks(stemsToBracketFasta(st.structure.stems(), st.sequenceLength, bracketStyle(st)), st.strands);
}

void writeNamedBracketOutput(const RunState& st, std::ostream& os) {
    requireSequenceLength(st);
    requireBracketMemory(st);
    const std::string bracket = markedBracket(st);
    os << FASTA_CHAR << inputName(st) << '\n' << bracket << std::endl;
}

// A score matrix read for this output is written as it is; else the
// structure's pairs become the matrix.
void writeMatrixOutput(const RunState& st, std::ostream& os) {
    if (st.matrixMode) {
        writeMatrix(os, st.matrix);
        return;
    }
    writeStemMatrix(os, st.structure.stems(), st.sequenceLength, st.messages());
}

void writeCtOutput(const RunState& st, std::ostream& os) {
    if (st.rows().size() == 0) {
        // fixed text: scripts match it; the command-line cases pin it
        ERROR("Error: no alignment or sequence specified. Use option -a");
    }
    // A table of no positions is only its header "0", which no CT reader
    // takes for a structure.
    requireSequenceLength(st);
    writeCtSingle(os, st.structure.stems(), st.sequence, st.ownName, &st.strands, st.ctLines.get());
}

void writeBasePairListOutput(const RunState& st, std::ostream& os) {
    requireSequenceLength(st);
    // Every pair of every stem becomes a line; a stem of more pairs than the
    // sequence has positions (a mistyped region length) would write billions,
    // and one whose 3' strand runs below the first position (a region list's
    // helix too long for its stop) positions 0 and below, which no list holds.
    for (const Stem& stem : st.structure.stems()) {
        if (static_cast<unsigned long long>(stem.getLength()) > st.sequenceLength ||
            static_cast<long long>(stem.getStop()) - stem.getLength() + 1 < 0) {
            ERROR("Stem index out of bounds!");
        }
        // A helix that runs past its own middle, or of one pair from a
        // position to itself.
        const long long span = static_cast<long long>(stem.getStop()) - stem.getStart() + 1;
        if (stem.getLength() > 0 && span > 0 && span % 2 == 1 && 2LL * stem.getLength() > span - 1) {
            ERROR("Cannot write the base-pair list: position " + std::to_string(stem.getStart() + span / 2 + 1) +
                  " is paired with itself.");
        }
    }
    writeBPLStems(os, inputName(st), st.sequence, st.structure.stems());
}

void writeBracketOutput(const RunState& st, std::ostream& os) {
    requireSequenceLength(st);
    requireBracketMemory(st);
    os << markedBracket(st) << std::endl;
}

// A sequence line marks strand breaks with '&' and '+': a reader that took
// them for letters (CT, BPSEQ) cannot give them to one (an alignment row
// that holds one is refused as it is read).
void refuseMarkLetters(const RunState& st) {
    const auto mark = std::find_if(st.sequence.begin(), st.sequence.end(), isStrandMark);
    if (mark != st.sequence.end()) {
        ERROR("Position " + std::to_string(mark - st.sequence.begin() + 1) + " of the sequence holds the letter \"" +
              std::string(1, *mark) + "\", which a sequence line reads as a strand break: output id " +
              std::to_string(st.options.outputFormat) + " cannot write it.");
    }
}

void writeSequenceBracketOutput(const RunState& st, std::ostream& os) {
    if (st.sequence.size() != st.sequenceLength) {
        ERROR("Sequence length has to match structure length!");
    }
    refuseMarkLetters(st);
    requireBracketMemory(st);
    const std::string bracket = markedBracket(st);
    os << withStrandMarks(st.sequence, st.strands) << '\n' << bracket << std::endl;
}

// The refusal of an output that writes the sequence, given none.
[[noreturn]] void refuseWithoutSequence(const char* id) {
    ERROR(std::string("Output format ") + id +
          " needs a sequence: read a CT, BPSEQ, base-pair list, folding record or Stockholm file, or give an "
          "alignment with -a.");
}

// A folding record: the name line, the sequence and the bracket line.
void writeNamedSequenceBracketOutput(const RunState& st, std::ostream& os) {
    if (st.sequence.empty()) {
        refuseWithoutSequence("20");
    }
    if (st.sequence.size() != st.sequenceLength) {
        ERROR("Sequence length has to match structure length!");
    }
    refuseMarkLetters(st);
    requireBracketMemory(st);
    const std::string bracket = markedBracket(st);
    os << FASTA_CHAR << inputName(st) << '\n' << withStrandMarks(st.sequence, st.strands) << '\n' << bracket
       << std::endl;
}

void writeTopologyOutput(const RunState& st, std::ostream& os) {
    requireBracketMemory(st);
    os << convertStemsToTopology(st.structure.stems(), st.sequenceLength) << std::endl;
}

void writeStemStatisticsOutput(const RunState& st, std::ostream& os) {
    writeStemStatistics(os, st.structure.stems(), st.statisticsMatrix, st.options.stemLength);
}

void writeIndividualsOutput(const RunState& st, std::ostream& os) {
    writeIndividuals(os, st.structure.stems(), st.rows(), st.scorer);
}

// Rows of -a are refused when they hold a strand mark; the working
// sequence as the only row is checked here.
void refuseMarkLettersInOwnRow(const RunState& st) {
    if (!st.alignmentGiven) {
        refuseMarkLetters(st);
    }
}

void writeIndividualsUngappedOutput(const RunState& st, std::ostream& os) {
    refuseMarkLettersInOwnRow(st);
    writeIndividualsNoGrow(os, st.structure.stems(), st.rows(), st.scorer, 2, 1, st.options.notation);
}

// The rows of a Stockholm file go back out with their markup.
void writeStockholmOutput(const RunState& st, std::ostream& os) {
    if (st.rows().size() == 0) {
        refuseWithoutSequence("11");
    }
    refuseMarkLettersInOwnRow(st);
    const StockholmMarkup* markup = st.stockholmMarkup();
    // The input's pages are kept in every notation, so that a consumer
    // (cmbuild) builds the input's model whichever notation is asked for.
    writeStockholm(os, st.structure.stems(), st.rows(), st.messages(), st.options.notation, markup, &st.inputPages);
}

void writeIndividualsAlignedOutput(const RunState& st, std::ostream& os) {
    refuseMarkLettersInOwnRow(st);
    writeIndividualsNoGrow(os, st.structure.stems(), st.rows(), st.scorer, 2, 0, st.options.notation);
}

void writeIndividualsAlignedCtOutput(const RunState& st, std::ostream& os) {
    writeIndividualsNoGrow(os, st.structure.stems(), st.rows(), st.scorer, 4, 0);
}

void writeStatisticsOutput(const RunState& st, std::ostream& os) {
    writeStatistics1(os, st.structure.stems(), st.sequenceLength);
}

void writeMcSymOutput(const RunState& st, std::ostream& os) {
    writeMcSym(os, st.structure.stems(), st.sequence);
}

void writePseudoviewerOutput(const RunState& st, std::ostream& os) {
    writePseudoviewerStems(os, inputName(st), st.structure.stems(), st.sequence);
}

// The sequence of a table of positions, as long as the structure; without
// one every position gets the letter N.
std::string sequenceOrN(const RunState& st) {
    requireSequenceLength(st);
    if (!st.sequence.empty() && st.sequence.size() != st.sequenceLength) {
        ERROR("Sequence length has to match structure length!");
    }
    return st.sequence.empty() ? std::string(st.sequenceLength, 'N') : st.sequence;
}

void writeBpseqOutput(const RunState& st, std::ostream& os) {
    writeBpseq(os, inputName(st), st.structure.stems(), sequenceOrN(st));
}

// The pairs of a drawing, checked before anything is written; without a
// sequence the bases are drawn as circles.
std::vector<DrawnPair> pairsToDraw(const RunState& st) {
    requireSequenceLength(st);
    if (!st.sequence.empty() && st.sequence.size() != st.sequenceLength) {
        ERROR("Sequence length has to match structure length!");
    }
    requireStrandsFit(st.strands, st.sequenceLength);
    // The pages, the layout and the text: a few hundred bytes per position.
    requireMemory(400.0 * st.sequenceLength);
    return pairsForDrawing(st.structure.stems(), st.sequenceLength, &st.inputPages);
}

// A bpRNA structure file; without a sequence every base is N.
void writeBpRnaOutput(const RunState& st, std::ostream& os) {
    writeBpRnaStructureFile(os, inputName(st), st.structure.stems(), sequenceOrN(st));
}

// The drawings number the bases from --offset plus one, and show the values
// and highlighted ranges of the options, fitted to this structure (a misfit
// ends the run, or with --all the record).
DrawingOptions drawingOptions(const RunState& st) {
    DrawingOptions options;
    options.firstNumber = static_cast<long long>(st.options.offset) + 1;
    options.strandStarts = st.strands.starts;
    options.strandNames = st.strands.names;
    options.rotate = st.options.rotate;
    options.flip = st.options.flip;
    options.keepLetters = st.options.letters;
    const DrawingData& data = st.drawing;
    if (data.values != nullptr) {
        options.values = valuesForPositions(*data.values, st.sequenceLength, st.sequence);
        options.style = data.style;
        options.range = data.range.set ? data.range : dataRange(options.values);
    }
    if (!data.highlights.empty()) {
        options.highlighted = highlightedPositions(data.highlights, st.sequenceLength);
    }
    return options;
}

void writeRadiateOutput(const RunState& st, std::ostream& os) {
    const std::vector<DrawnPair> pairs = pairsToDraw(st);
    std::vector<BackboneBend> bends;
    const std::vector<Point> layout = radiateLayout(pairs, st.sequenceLength, &bends, st.strands.starts);
    os << radiateSvg(pairs, layout, bends, st.sequence, inputName(st), drawingOptions(st));
}

void writeArcDiagramOutput(const RunState& st, std::ostream& os) {
    const std::vector<DrawnPair> pairs = pairsToDraw(st);
    os << arcDiagramSvg(pairs, st.sequenceLength, st.sequence, inputName(st), drawingOptions(st));
}

// Letters that are the same base: case aside, T and U alike.
bool sameBase(char a, char b) {
    const auto base = [](char c) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper == 'T' ? 'U' : upper;
    };
    return base(a) == base(b);
}

// Structures of several strands are compared strand by strand: a slip of
// one position does not reach from one strand into the next, as it would in
// the continuous numbering. Every strand after the first moves on by one
// position per break, which no pair has.
void spreadOverStrands(CellList& cells, const Strands& strands) {
    if (!strands.several()) {
        return;
    }
    for (auto& [first, second] : cells) {
        first += static_cast<int>(strandOf(strands, static_cast<std::size_t>(first)));
        second += static_cast<int>(strandOf(strands, static_cast<std::size_t>(second)));
    }
}

}  // namespace

PairCounts countAgainstReference(const RunState& st) {
    const ReferenceStructure& reference = st.reference;
    if (reference.length != st.sequenceLength) {
        ERROR("The structure has " + std::to_string(st.sequenceLength) + " positions and the reference (--compare) " +
              std::to_string(reference.length) + ": they cannot be compared.");
    }
    if (reference.strands.starts != st.strands.starts) {
        ERROR("The structure has " + strandLayoutText(st.strands, st.sequenceLength) +
              " and the reference (--compare) " + strandLayoutText(reference.strands, reference.length) +
              ": they are compared strand by strand. Give --join-strands to compare them as one chain.");
    }
    if (!st.sequence.empty() && !reference.sequence.empty()) {
        for (std::size_t k = 0; k < st.sequence.size() && k < reference.sequence.size(); ++k) {
            if (!sameBase(st.sequence[k], reference.sequence[k])) {
                ERROR("The sequence differs from the reference's (--compare) at position " + std::to_string(k + 1) +
                      " (" + quotedInput(st.sequence.substr(k, 1)) + " against " +
                      quotedInput(reference.sequence.substr(k, 1)) + "): they cannot be compared.");
            }
        }
    }
    const auto pairs = [&](const Vec<Stem>& stems, const char* which) {
        for (const Stem& stem : stems) {
            forEachStemPair(stem, 0, OutOfRange::unchecked, [&](long long x, long long y) {
                if (x < 0 || y < 0 || x >= st.sequenceLength || y >= st.sequenceLength) {
                    ERROR(std::string(which) + " has a pair (" + std::to_string(x + 1) + ", " + std::to_string(y + 1) +
                          ") outside its " + std::to_string(st.sequenceLength) + " positions: it cannot be compared.");
                }
            });
        }
        CellList cells = cellsFromStems(stems, st.sequenceLength);
        sortCells(cells);
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        spreadOverStrands(cells, st.strands);
        return cells;
    };
    // The pairs are matched over the positions spread by the strand breaks;
    // the counts are of the structure's own positions.
    const long long length = st.sequenceLength;
    PairCounts counts =
        comparePairs(pairs(reference.structure, "The reference (--compare)"), pairs(st.structure.stems(), "The structure"),
                     length + static_cast<long long>(st.strands.starts.size()), st.options.slip);
    counts.length = length;
    counts.positionPairs = length * (length - 1) / 2;
    return counts;
}

namespace {

// The structure against the reference of --compare: one line under a header
// line (with --all the run writes the header once and the totals last).
void writeComparisonOutput(const RunState& st, std::ostream& os) {
    const PairCounts counts = countAgainstReference(st);
    if (!st.options.all) {
        os << comparisonHeader() << '\n';
    }
    os << comparisonLine(inputName(st), counts) << std::endl;
}

void writeLengthOutput(const RunState& st, std::ostream& os) {
    os << st.sequenceLength << std::endl;
}


// ------------------------------------------------------------ the rows

const char* const kMatrixNeverGuessed = "a matrix of numbers looks alike whether it holds scores or not";

const InputFormat kInputFormats[] = {
    {.id = InputId::regions, .word = "regions", .name = "region list", .fullName = "region list",
     .usage = "region list: ' 1 )' start stop length energy (needs --length or -a)", .read = readRegionInput,
     .looksLike = looksLikeRegionList, .detectedAs = InputKind::regions, .guessed = true},
    {.id = InputId::bracket, .word = "bracket", .name = "bracket notation", .fullName = "bracket notation",
     .usage = "bracket notation (dot-bracket, WUSS) under an optional >name line", .read = readBracketInput,
     .splitRecords = splitBracketRecords, .detectedAs = InputKind::bracket, .guessed = true,
     .firstRecordName = firstFastaRecordName, .refusesOtherFormats = true, .handsOver = InputKind::folding},
    {.id = InputId::scoreMatrix, .word = "score-matrix", .name = "plain score matrix",
     .fullName = "plain score matrix", .usage = "plain score matrix; cells of at least -l become pairs",
     .read = readScoreMatrixInput, .neverGuessed = kMatrixNeverGuessed, .needsHeldAlignment = true},
    {.id = InputId::ct, .word = "ct", .name = "CT", .fullName = "connection table, CT",
     .usage = "connection table (CT)", .read = readCtInput, .sequence = HeldSequence::molecule,
     .splitRecords = splitCtRecords, .looksLike = looksLikeCt, .detectedAs = InputKind::ct, .guessed = true,
     .firstRecordName = firstCtRecordName, .readsNumbersAlone = ctOfNumbersAlone},
    {.id = InputId::plainMatrix, .word = "matrix", .name = "plain matrix", .fullName = "plain matrix",
     .usage = "plain matrix, read only (empty structure)", .read = readPlainMatrixInput,
     .neverGuessed = kMatrixNeverGuessed},
    {.id = InputId::basePairList, .word = "bpl", .name = "base-pair list", .fullName = "base-pair list",
     .usage = "base-pair list: >name, sequence, $, pairs counted from 0", .read = readBasePairListInput,
     .sequence = HeldSequence::molecule, .detectedAs = InputKind::basePairList,
     .neverGuessed = "its reader counts positions from 0 and its writer from 1: the detection names it, but does "
                     "not read it",
     .firstRecordName = firstFastaRecordName, .refusesOtherFormats = true},
    {.id = InputId::folding, .word = "folding", .name = "folding-program output",
     .fullName = "folding-program output",
     .usage = "folding-program output (RNAfold, RNAsubopt, RNALfold, RNAduplex, RNA STRAND .dp, bpRNA .dbn)",
     .read = readFoldingOutputInput, .sequence = HeldSequence::molecule, .splitRecords = splitFoldingRecords,
     .detectedAs = InputKind::folding, .guessed = true, .firstRecordName = firstFoldingRecordName,
     .refusesOtherFormats = true},
    {.id = InputId::bpseq, .word = "bpseq", .name = "BPSEQ", .fullName = "BPSEQ", .usage = "BPSEQ",
     .read = readBpseqInput, .sequence = HeldSequence::molecule, .splitRecords = splitBpseqRecords,
     .looksLike = looksLikeBpseq, .detectedAs = InputKind::bpseq, .guessed = true,
     .firstRecordName = firstBpseqRecordName, .readsNumbersAlone = bpseqOfNumbersAlone},
    {.id = InputId::stockholm, .word = "stockholm", .name = "Stockholm", .fullName = "Stockholm",
     .usage = "Stockholm (its rows become the alignment)", .read = readStockholmInput,
     .sequence = HeldSequence::alignmentRows, .looksLike = looksLikeStockholm, .detectedAs = InputKind::stockholm,
     .guessed = true, .needsHeldAlignment = true, .readsFileAgain = true},
};

const OutputFormat kOutputFormats[] = {
    {.id = OutputId::regions, .word = "regions", .usage = "region list", .write = writeRegionOutput},
    {.id = OutputId::namedBracket, .word = "named-bracket", .usage = ">name and bracket line",
     .write = writeNamedBracketOutput, .carriesStrands = true},
    {.id = OutputId::matrix, .word = "matrix", .usage = "plain matrix", .write = writeMatrixOutput, .isMatrix = true},
    {.id = OutputId::ct, .word = "ct", .usage = "connection table (CT)", .write = writeCtOutput,
     .writesOneMolecule = true, .carriesStrands = true},
    {.id = OutputId::topology, .word = "topology", .usage = "topology", .write = writeTopologyOutput},
    {.id = OutputId::basePairList, .word = "bpl", .usage = "base-pair list", .write = writeBasePairListOutput},
    {.id = OutputId::bracket, .word = "bracket", .usage = "bracket line", .write = writeBracketOutput,
     .carriesStrands = true},
    {.id = OutputId::stemValues, .word = "stem-values", .usage = "--matrix values of every stem",
     .write = writeStemStatisticsOutput},
    {.id = OutputId::rowCtGrown, .word = "row-ct-grown", .usage = "one CT per aligned sequence, helices grown",
     .write = writeIndividualsOutput, .writesRows = true},
    {.id = OutputId::rowBracketUngapped, .word = "row-bracket",
     .usage = "sequence and bracket line per aligned sequence, gaps removed", .write = writeIndividualsUngappedOutput,
     .writesRows = true},
    {.id = OutputId::stockholm, .word = "stockholm", .usage = "Stockholm with the structure as #=GC SS_cons",
     .write = writeStockholmOutput, .writesRows = true, .keepsStockholmRows = true},
    {.id = OutputId::length, .word = "length", .usage = "sequence length", .write = writeLengthOutput},
    {.id = OutputId::rowBracketAligned, .word = "row-bracket-aligned", .usage = "as 10, in alignment columns",
     .write = writeIndividualsAlignedOutput, .writesRows = true},
    {.id = OutputId::rowCtAligned, .word = "row-ct-aligned",
     .usage = "one CT per aligned sequence, in alignment columns", .write = writeIndividualsAlignedCtOutput,
     .writesRows = true},
    {.id = OutputId::stemLengthTable, .word = "stem-lengths", .usage = "stem-length table",
     .write = writeStatisticsOutput, .notReadBack = looksLikeStemLengthTable},
    {.id = OutputId::mcSym, .word = "mcsym", .usage = "MC-Sym script", .write = writeMcSymOutput,
     .notReadBack = looksLikeMcSym},
    {.id = OutputId::sequenceBracket, .word = "sequence-bracket", .usage = "sequence line and bracket line",
     .write = writeSequenceBracketOutput, .writesOneMolecule = true, .carriesStrands = true},
    {.id = OutputId::pseudoviewer, .word = "pseudoviewer", .usage = "PseudoViewer input",
     .write = writePseudoviewerOutput, .notReadBack = looksLikePseudoviewer},
    {.id = OutputId::bpseq, .word = "bpseq", .usage = "BPSEQ", .write = writeBpseqOutput, .writesOneMolecule = true,
     .keepsSequenceCase = true},
    {.id = OutputId::foldingRecord, .word = "dbn", .usage = ">name, sequence and bracket line",
     .write = writeNamedSequenceBracketOutput, .writesOneMolecule = true, .carriesStrands = true,
     .keepsSequenceCase = true},
    {.id = OutputId::radiateDrawing, .word = "radiate", .usage = "SVG drawing, radiate layout",
     .write = writeRadiateOutput, .notReadBack = looksLikeSvg, .drawsData = true, .turnsDrawing = true,
     .onePerFile = true, .carriesStrands = true, .keepsSequenceCase = true},
    {.id = OutputId::arcDiagram, .word = "arcs", .usage = "SVG arc diagram", .write = writeArcDiagramOutput,
     .notReadBack = looksLikeSvg, .drawsData = true, .keepsLetters = true, .onePerFile = true,
     .carriesStrands = true, .keepsSequenceCase = true},
    {.id = OutputId::comparison, .word = "comparison",
     .usage = "comparison with the reference of --compare FILE (tab-separated)", .write = writeComparisonOutput,
     .notReadBack = looksLikeComparison, .comparesWithReference = true, .carriesStrands = true,
     .keepsSequenceCase = true},
    {.id = OutputId::bpRnaStructure, .word = "st", .usage = "bpRNA structure file (.st): loops, pseudoknots, segments",
     .write = writeBpRnaOutput, .writesOneMolecule = true, .keepsSequenceCase = true},
};

// The row of the id in a table; null when there is none.
template <typename Row, std::size_t N>
const Row* findRow(const Row (&rows)[N], int id) {
    for (const Row& row : rows) {
        if (static_cast<int>(row.id) == id) {
            return &row;
        }
    }
    return nullptr;
}

// The row named by its word or its id in a table; null when there is none.
template <typename Row, std::size_t N>
const Row* findNamedRow(const Row (&rows)[N], std::string_view word) {
    for (const Row& row : rows) {
        if ((row.word != nullptr && row.word == word) || std::to_string(static_cast<int>(row.id)) == word) {
            return &row;
        }
    }
    return nullptr;
}

// "  1   usage": the id in a column four wide after two blanks, then the
// usage line, for every row.
template <typename Row, std::size_t N>
void writeIdLines(std::ostream& os, const Row (&rows)[N]) {
    for (const Row& row : rows) {
        std::string column = std::to_string(static_cast<int>(row.id));
        column.resize(std::max<std::size_t>(column.size() + 1, 4), ' ');
        os << "  " << column << row.usage << '\n';
    }
}

}  // namespace

std::span<const InputFormat> inputFormats() {
    return kInputFormats;
}

std::span<const OutputFormat> outputFormats() {
    return kOutputFormats;
}

const InputFormat* findInputFormat(int id) {
    return findRow(kInputFormats, id);
}

const OutputFormat* findOutputFormat(int id) {
    return findRow(kOutputFormats, id);
}

const InputFormat* findInputFormat(std::string_view word) {
    return findNamedRow(kInputFormats, word);
}

const OutputFormat* findOutputFormat(std::string_view word) {
    return findNamedRow(kOutputFormats, word);
}

void takeFirstRecordName(RunState& st, std::string_view text) {
    const InputFormat* format = findInputFormat(st.options.inputFormat);
    if (format != nullptr && format->firstRecordName != nullptr) {
        st.ownName = format->firstRecordName(text);
    }
}

const InputFormat* inputFormatDetectedAs(InputKind kind) {
    for (const InputFormat& format : kInputFormats) {
        if (format.detectedAs == kind && kind != InputKind::none) {
            return &format;
        }
    }
    return nullptr;
}

std::string reportsMatching(const FirstLines& lines) {
    std::vector<const OutputFormat*> matching;
    for (const OutputFormat& format : kOutputFormats) {
        if (format.notReadBack != nullptr && format.notReadBack(lines)) {
            matching.push_back(&format);
        }
    }
    std::string names;
    std::string ids;
    for (std::size_t k = 0; k < matching.size(); ++k) {
        names += (k == 0 ? "" : " or ") + std::string(matching[k]->usage);
        ids += (k == 0 ? "" : ", ") + std::to_string(static_cast<int>(matching[k]->id));
    }
    return matching.empty() ? "" : names + " (output id" + (matching.size() == 1 ? " " : "s ") + ids + ")";
}

namespace {

bool readsMatrix(const InputFormat& format) {
    return format.neverGuessed == kMatrixNeverGuessed;
}

// Why the given reader does not read an input that holds no structure for
// it (numbers, prose, other text without a structure, aligned FASTA); empty
// when it may.
std::string noStructureRefusal(const InputFormat& given, const Detection& detection) {
    const std::string id = std::to_string(static_cast<int>(given.id));
    switch (detection.kind) {
        case InputKind::numbers: {
            // A table whose bases are digits is read by its own reader, and a
            // count alone is a CT header without its table, which the CT
            // reader names.
            if (readsMatrix(given) || detection.numbersReader == static_cast<int>(given.id)) {
                return "";
            }
            std::string matrices;
            for (const InputFormat& format : kInputFormats) {
                if (readsMatrix(format)) {
                    matrices += (matrices.empty() ? "" : " or ") + std::to_string(static_cast<int>(format.id));
                }
            }
            return "The input holds numbers alone, which --if " + id + " does not read; a matrix is read with --if " +
                   matrices + ".";
        }
        case InputKind::prose:
            return given.refusesOtherFormats ? detection.message : "";
        case InputKind::noStructure:
            return detection.message;
        case InputKind::alignedFasta:
            return "The input looks like aligned FASTA (sequences without a structure), which --if " + id +
                   " does not read: give it with -a beside a structure, or read it with --if auto to write its rows "
                   "(output ids " + rowOutputIdsText() + ").";
        default:
            return "";
    }
}

}  // namespace

ReaderChoice readerFor(const InputFormat& given, const Detection& detection) {
    ReaderChoice choice;
    if (detection.kind == InputKind::compressed || detection.kind == InputKind::report) {
        choice.refusal = detection.message;
        return choice;
    }
    choice.refusal = noStructureRefusal(given, detection);
    if (!choice.refusal.empty()) {
        return choice;
    }
    const InputFormat* detected = inputFormatDetectedAs(detection.kind);
    if (detected == nullptr || detected == &given) {
        choice.format = &given;
    } else if (given.handsOver == detection.kind) {
        choice.format = detected;
        choice.note = "Note: the input looks like " + detection.name + " and is read as such.";
    } else {
        choice.refusal = "The input looks like " + fullNameWithId(*detected) + ", which --if " +
                         std::to_string(static_cast<int>(given.id)) + " does not read: give --if " +
                         std::to_string(static_cast<int>(detected->id)) + ".";
    }
    return choice;
}

std::string rowOutputIdsText() {
    std::string ids;
    for (const OutputFormat& format : kOutputFormats) {
        if (format.writesRows) {
            ids += (ids.empty() ? "" : ", ") + std::to_string(static_cast<int>(format.id));
        }
    }
    return ids;
}

std::string withId(const InputFormat& format) {
    return std::string(format.name) + " (id " + std::to_string(static_cast<int>(format.id)) + ")";
}

std::string fullNameWithId(const InputFormat& format) {
    return std::string(format.fullName) + " (id " + std::to_string(static_cast<int>(format.id)) + ")";
}

std::string recordFormatsText() {
    std::vector<const InputFormat*> formats;
    for (const InputFormat& format : kInputFormats) {
        if (format.splitRecords != nullptr) {
            formats.push_back(&format);
        }
    }
    std::string names;
    std::string ids;
    for (std::size_t k = 0; k < formats.size(); ++k) {
        const char* separator = k == 0 ? "" : (k + 1 == formats.size() ? " or " : ", ");
        names += separator + std::string(formats[k]->name);
        ids += (k == 0 ? "" : ", ") + std::to_string(static_cast<int>(formats[k]->id));
    }
    return names + " (ids " + ids + ")";
}

std::string guessedFormatsText() {
    std::string text;
    for (const InputFormat& format : kInputFormats) {
        if (format.guessed) {
            text += (text.empty() ? "" : ", ") + withId(format);
        }
    }
    return text;
}

void writeInputIdLines(std::ostream& os) {
    writeIdLines(os, kInputFormats);
}

void writeOutputIdLines(std::ostream& os) {
    writeIdLines(os, kOutputFormats);
}

namespace {

// The listing's columns after the kind, the id and the name.
const char* recordsOf(const InputFormat& format) {
    return format.splitRecords != nullptr ? "many" : "one";
}

const char* recordsOf(const OutputFormat& format) {
    return format.writesRows ? "rows" : (format.onePerFile ? "one" : "many");
}

const char* sequenceOf(const InputFormat& format) {
    switch (format.sequence) {
        case HeldSequence::molecule:
            return "yes";
        case HeldSequence::alignmentRows:
            return "rows";
        case HeldSequence::none:
            break;
    }
    return "no";
}

const char* sequenceOf(const OutputFormat& format) {
    return format.writesRows ? "rows" : (format.writesOneMolecule ? "molecule" : "any");
}

}  // namespace

void writeFormatListing(std::ostream& os) {
    os << "kind\tid\tname\trecords\tsequence\tauto\n";
    for (const InputFormat& format : kInputFormats) {
        os << "input\t" << static_cast<int>(format.id) << '\t' << format.fullName << '\t' << recordsOf(format)
           << '\t' << sequenceOf(format) << '\t' << (format.guessed ? "yes" : "no") << '\n';
    }
    // Read by --if auto alone, as the alignment (formatdetect).
    os << "input\tauto\taligned FASTA\tone\trows\tyes\n";
    for (const OutputFormat& format : kOutputFormats) {
        os << "output\t" << static_cast<int>(format.id) << '\t' << format.usage << '\t' << recordsOf(format)
           << '\t' << sequenceOf(format) << "\t-\n";
    }
}

std::string strandOutputsText() {
    std::vector<int> ids;
    for (const OutputFormat& format : kOutputFormats) {
        if (format.carriesStrands) {
            ids.push_back(static_cast<int>(format.id));
        }
    }
    std::string text;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        text += (k == 0 ? "" : (k + 1 == ids.size() ? " and " : ", ")) + std::to_string(ids[k]);
    }
    return text;
}

Reader alignedFastaReader() {
    return readFastaAlignmentInput;
}

// The note for the alignments of a Stockholm file after the first.
void noteAlignmentsLeftOut(unsigned int count, ribomorph::Messages& messages) {
    if (count > 0) {
        messages.note("Note: the Stockholm file holds " + std::to_string(count) + " more alignment" +
                      (count == 1 ? "" : "s") + " after the first; only the first was read.");
    }
}

