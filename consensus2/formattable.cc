// The format table and the readers and writers of the run state that its
// rows name: each takes from the run state what its format's module needs
// and puts back what it gives.
#include "formattable.h"

#include <iostream>
#include <sstream>

#include "../numerics/vectornumerics.h"
#include "../tools2/StringTools.h"
#include "../tools2/debug.h"
#include "bpseq.h"
#include "bracketreading.h"
#include "ctformat.h"
#include "foldingoutput.h"
#include "individuals.h"
#include "matrixhelp.h"
#include "records.h"
#include "regionlist.h"
#include "reporthelp.h"
#include "runstate.h"
#include "stemhelp.h"
#include "stockholm.h"
#include "svgdrawing.h"

namespace {

// ---------------------------------------------------------------- readers


void readRegionInput(RunState& st, std::istream& in) {
    st.structure = readStems(in);
    // A region list holds positions but no sequence length, so the length has to come from the
    // command line, directly or through an alignment. The test looks at the arguments themselves
    // and runs after the list has been read.
    if (!isPresent("-length", st.argc, st.argv) && !isPresent("a", st.argc, st.argv)) {
        ERROR("Neither length nor alignment specified!");
    }
}

void readBracketInput(RunState& st, std::istream& in) {
    // The input is already in memory (read with the bound on a line); the
    // records after the first are counted in it.
    unsigned int classCount = 0;
    // classCount is there for the call and is not used afterwards.
    st.structure = stemsFromBracketFasta(in, classCount, st.sequenceLength);
    noteRecordsLeftOut(countFurtherBracketRecords(st.inputText));
}

void readScoreMatrixInput(RunState& st, std::istream& in) {
    const OutputFormat* output = findOutputFormat(st.options.outputFormat);
    // With matrixMode set, writeMatrixOutput writes the matrix itself instead of rebuilding one
    // from the pairs. An output id that is not in the table gives null here and leaves the mode as
    // it was.
    if (output != nullptr && output->isMatrix) {
        st.matrixMode = true;
    }
    st.matrix = readPlainMatrix(in);
    // Has to come before the stems are generated, so that the threshold is applied to the rescaled
    // scores. In matrixMode the rescaled values are also the ones written.
    if (st.gapFracRescaling) {
        if (st.options.verbose >= 1) {
            std::cout << "Calling gapFracRescale!" << std::endl;
        }
        gapFracRescale(st.matrix, st.alignment, st.options.gapFracAlpha);
    }
    // The row count becomes the sequence length, which the bracket, BPSEQ and drawing writers
    // need.
    st.sequenceLength = static_cast<unsigned int>(st.matrix.size());
    st.structure = generateStemsFromMatrix(st.matrix, st.options.stemMin, st.options.threshold, st.sequence);
}

void readCtInput(RunState& st, std::istream& in) {
    readCtSingle(in, st.structure, st.sequence, st.options.stemMin);
    // Counts on from where the first table ended in the same stream, so it must follow
    // readCtSingle.
    noteRecordsLeftOut(countFurtherCtTables(in));
}

void readPlainMatrixInput(RunState& st, std::istream& in) {
    // Only read: no later step uses this matrix.
    st.matrix = readPlainMatrix(in);
}

void readBasePairListInput(RunState& st, std::istream& in) {
    st.structure = readBPLStems(in, st.sequence, st.options.stemMin);
}

void readFoldingOutputInput(RunState& st, std::istream& in) {
    // The structure and sequence of the first record.
    st.structure = StemTools::readRNAfold(in, st.sequence);
    // Takes the length of the sequence just read, so it cannot be moved ahead of readRNAfold,
    // which sets it.
    noteRecordsLeftOut(countFurtherFoldingStructures(in, st.sequence.size()));
}

void readBpseqInput(RunState& st, std::istream& in) {
    unsigned int further = 0;
    // One pass gives the partners of the first record, its sequence and the number of further
    // records; the partner list is then grouped into stems, for which stemMin is passed on.
    const Vec<int> partners = readBpseq(in, st.sequence, further);
    st.structure = convertConnectionsToStems(partners, st.options.stemMin, st.sequence);
    noteRecordsLeftOut(further);
}

// A Stockholm file as the input: its rows are the alignment and its
// consensus structure the structure.
void readStockholmInput(RunState& st, std::istream& in) {
    // Refused before anything is read, because the rows of the input are stored in st.alignment,
    // where a second alignment would compete with them.
    if (!st.options.alignmentFile.empty()) {
        ERROR("Input format 10 reads the alignment from the Stockholm input; do not give -a as well.");
    }
    unsigned int further = 0;
    // One call does two things: it fills st.alignment with the rows and returns the consensus
    // line, which is empty when there is none.
    const std::string ssCons = st.alignment.readStockholm(in, further);
    noteAlignmentsLeftOut(further);
    if (st.options.verbose >= 1) {
        std::cout << "Alignment length and size: " << st.alignment.getLength() << " " << st.alignment.size()
                  << std::endl;
    }
    // Set before the test for a missing consensus line, so the length is known on both ways out.
    st.sequenceLength = st.alignment.getLength();
    // A missing consensus line is no error: the rows are still of use, so the run goes on with a
    // note on standard error and no stems.
    if (ssCons.empty()) {
        std::cerr << "Note: the Stockholm file has no #=GC SS_cons line; the structure is empty." << std::endl;
        st.structure.clear();
        return;
    }
    unsigned int classCount = 0;
    // The consensus line is first turned into cells and these are then grouped into stems.
    st.structure = generateStemsFromCells(secToCells(ssCons, classCount), 0, "");
}

// An aligned FASTA file as the input (chosen by --if auto): its rows are the
// alignment and the structure is empty.
void readFastaAlignmentInput(RunState& st, std::istream& in) {
    // The same rule as for a Stockholm input: the alignment may come from the input or from -a,
    // but not from both.
    if (!st.options.alignmentFile.empty()) {
        ERROR("The input is an aligned FASTA file, read as the alignment; do not give -a as well.");
    }
    st.alignment.readFasta(in);
    if (st.options.verbose >= 1) {
        std::cout << "Alignment length and size: " << st.alignment.getLength() << " " << st.alignment.size()
                  << std::endl;
    }
    // The aligned length, gap columns included, is the sequence length from here on.
    st.sequenceLength = st.alignment.getLength();
    st.structure.clear();
}

// ---------------------------------------------------------------- writers

void writeRegionOutput(const RunState& st, std::ostream& os) {
    writeStems(os, st.structure, st.options.offset);
}

void requireSequenceLength(const RunState& st) {
    // A length of zero means that none is known. Called first by the writers whose output is laid
    // out position by position, so they stop before writing anything.
    if (st.sequenceLength == 0) {
        ERROR("No length of sequence specified!");
    }
}

// A bracket line of the sequence length is built a few times over (the
// unpaired line, the marked copy, the text written); the memory test comes
// before any of them.
void requireBracketMemory(const RunState& st) {
    // The double factor keeps the product from wrapping: at 2000000000 positions four bytes each
    // make 8000000000, more than a 32-bit unsigned int can hold.
    requireMemory(4.0 * st.sequenceLength);
}

void writeNamedBracketOutput(const RunState& st, std::ostream& os) {
    requireSequenceLength(st);
    requireBracketMemory(st);
    // Built before the name line goes out, so a structure that the notation cannot show does not
    // leave a name without its bracket line.
    const std::string bracket = stemsToBracketFasta(st.structure, st.sequenceLength, st.options.notation);
    os << FASTA_CHAR << inputName(st) << '\n' << bracket << std::endl;
}

// A score matrix read for this output is written as it is; else the
// structure's pairs become the matrix.
void writeMatrixOutput(const RunState& st, std::ostream& os) {
    // Set by readScoreMatrixInput when the chosen output is a matrix; without this branch the
    // scores would be lost and only the pairs of the derived stems would appear.
    if (st.matrixMode) {
        writeMatrix(os, st.matrix);
        return;
    }
    // The matrix is square over the sequence length, and 1.0 is the value handed over for the
    // pairs.
    Vec<Vec<double>> matrix = makeSquareMatrix(st.sequenceLength);
    addStemsToMatrix(matrix, st.structure, 1.0);
    writeMatrix(os, matrix);
}

void writeCtOutput(const RunState& st, std::ostream& os) {
    if (st.alignment.size() == 0) {
        // fixed text: scripts match it; the command-line cases pin it
        ERROR("Error: no alignment or sequence specified. Use option -a");
    }
    writeCtSingle(os, st.structure, st.sequence);
}

void writeBasePairListOutput(const RunState& st, std::ostream& os) {
    requireSequenceLength(st);
    // Every pair of every stem becomes a line; a stem of more pairs than the
    // sequence has positions (a mistyped region length) would write billions.
    for (const Stem& stem : st.structure) {
        // The cast also catches a negative length, which turns into a huge unsigned number and is
        // refused like one that is too long. The whole structure is tested before the first line
        // is written.
        if (static_cast<unsigned long long>(stem.getLength()) > st.sequenceLength) {
            ERROR("Stem index out of bounds!");
        }
    }
    writeBPLStems(os, inputName(st), st.sequence, st.structure);
}

void writeBracketOutput(const RunState& st, std::ostream& os) {
    requireSequenceLength(st);
    requireBracketMemory(st);
    os << stemsToBracketFasta(st.structure, st.sequenceLength, st.options.notation) << std::endl;
}

void writeSequenceBracketOutput(const RunState& st, std::ostream& os) {
    // An empty sequence fails here too whenever the structure has a length, so the two lines
    // written are equally long.
    if (st.sequence.size() != st.sequenceLength) {
        ERROR("Sequence length has to match structure length!");
    }
    requireBracketMemory(st);
    const std::string bracket = stemsToBracketFasta(st.structure, st.sequenceLength, st.options.notation);
    os << st.sequence << '\n' << bracket << std::endl;
}

// A folding record: the name line, the sequence and the bracket line.
void writeNamedSequenceBracketOutput(const RunState& st, std::ostream& os) {
    // Tested ahead of the length comparison, which would also fail for an empty sequence but could
    // not tell the user how to supply one.
    if (st.sequence.empty()) {
        ERROR("Output format 20 needs a sequence: read a CT, BPSEQ, base-pair list, folding record or Stockholm "
              "file, or give an alignment with -a.");
    }
    if (st.sequence.size() != st.sequenceLength) {
        ERROR("Sequence length has to match structure length!");
    }
    requireBracketMemory(st);
    const std::string bracket = stemsToBracketFasta(st.structure, st.sequenceLength, st.options.notation);
    os << FASTA_CHAR << inputName(st) << '\n' << st.sequence << '\n' << bracket << std::endl;
}

void writeTopologyOutput(const RunState& st, std::ostream& os) {
    requireBracketMemory(st);
    os << convertStemsToTopology(st.structure, st.sequenceLength) << std::endl;
}

void writeStemStatisticsOutput(const RunState& st, std::ostream& os) {
    // Reads statisticsMatrix, a field apart from the st.matrix that the matrix readers fill, so a
    // score matrix given as input is not what gets reported here.
    writeStemStatistics(os, st.structure, st.statisticsMatrix, st.options.stemLength);
}

void writeIndividualsOutput(const RunState& st, std::ostream& os) {
    writeIndividuals(os, st.structure, st.rows(), st.scorer);
}

void writeIndividualsUngappedOutput(const RunState& st, std::ostream& os) {
    // The 2 asks for sequence and bracket lines, and the 1 drops the gap columns, so each sequence
    // is written at its own length.
    writeIndividualsNoGrow(os, st.structure, st.rows(), st.scorer, 2, 1, st.options.notation);
}

void writeStockholmOutput(const RunState& st, std::ostream& os) {
    writeStockholm(os, st.structure, st.rows(), st.options.notation);
}

void writeIndividualsAlignedOutput(const RunState& st, std::ostream& os) {
    // Differs from the ungapped writer only in the 0, which keeps the gap columns, so the lines of
    // all sequences stay in alignment columns.
    writeIndividualsNoGrow(os, st.structure, st.rows(), st.scorer, 2, 0, st.options.notation);
}

void writeIndividualsAlignedCtOutput(const RunState& st, std::ostream& os) {
    // The 4 asks for CT blocks and the 0 keeps the gap columns. No notation is passed, since a
    // connection table has no bracket line.
    writeIndividualsNoGrow(os, st.structure, st.rows(), st.scorer, 4, 0);
}

void writeStatisticsOutput(const RunState& st, std::ostream& os) {
    writeStatistics1(os, st.structure, st.sequenceLength);
}

void writeMcSymOutput(const RunState& st, std::ostream& os) {
    writeMcSym(os, st.structure, st.sequence);
}

void writePseudoviewerOutput(const RunState& st, std::ostream& os) {
    writePseudoviewerStems(os, inputName(st), st.structure, st.sequence);
}

// Without a sequence the positions get the letter N.
void writeBpseqOutput(const RunState& st, std::ostream& os) {
    requireSequenceLength(st);
    // A missing sequence is acceptable here, but one that is present must match the length, as
    // each position is written with its letter.
    if (!st.sequence.empty() && st.sequence.size() != st.sequenceLength) {
        ERROR("Sequence length has to match structure length!");
    }
    // For a length of 5 without a sequence this gives "NNNNN".
    const std::string sequence = st.sequence.empty() ? std::string(st.sequenceLength, 'N') : st.sequence;
    writeBpseq(os, inputName(st), st.structure, sequence);
}

// The pairs of a drawing, checked before anything is written; without a
// sequence the bases are drawn as circles.
std::vector<DrawnPair> pairsToDraw(const RunState& st) {
    requireSequenceLength(st);
    if (!st.sequence.empty() && st.sequence.size() != st.sequenceLength) {
        ERROR("Sequence length has to match structure length!");
    }
    // The pages, the layout and the text: a few hundred bytes per position.
    requireMemory(400.0 * st.sequenceLength);
    // Comes after the memory test, because the estimate covers the pages worked out here as well
    // as the layout and text that follow. For 1000000 positions the estimate is 400000000 bytes.
    return pairsForDrawing(st.structure, st.sequenceLength);
}

void writeRadiateOutput(const RunState& st, std::ostream& os) {
    const std::vector<DrawnPair> pairs = pairsToDraw(st);
    std::vector<BackboneBend> bends;
    // Fills bends along with the points, so it has to run before radiateSvg, which takes both. The
    // drawing is returned as finished text and written in one go.
    const std::vector<Point> layout = radiateLayout(pairs, st.sequenceLength, &bends);
    os << radiateSvg(pairs, layout, bends, st.sequence, inputName(st));
}

void writeArcDiagramOutput(const RunState& st, std::ostream& os) {
    // Shares its checks with the radiate drawing, but needs no layout step: the pairs and the
    // length are enough to place the arcs.
    const std::vector<DrawnPair> pairs = pairsToDraw(st);
    os << arcDiagramSvg(pairs, st.sequenceLength, st.sequence, inputName(st));
}

void writeLengthOutput(const RunState& st, std::ostream& os) {
    os << st.sequenceLength << std::endl;
}


// ------------------------------------------------------------ the rows

const InputFormat kInputFormats[] = {
    {InputId::regions, "region list", "region list", "region list: ' 1 )' start stop length energy (needs --length or -a)",
     readRegionInput, nullptr, looksLikeRegionList, InputKind::regions, true, nullptr, false},
    {InputId::bracket, "bracket notation", "bracket notation",
     "bracket notation (dot-bracket, WUSS) under an optional >name line", readBracketInput, splitBracketRecords,
     nullptr, InputKind::bracket, true, nullptr, false},
    {InputId::scoreMatrix, "plain score matrix", "plain score matrix",
     "plain score matrix; cells of at least -l become pairs", readScoreMatrixInput, nullptr, nullptr, InputKind::none, false,
     "a matrix of numbers looks alike whether it holds scores or not", true},
    {InputId::ct, "CT", "connection table, CT", "connection table (CT)", readCtInput, splitCtRecords, looksLikeCt, InputKind::ct,
     true, nullptr, false},
    {InputId::plainMatrix, "plain matrix", "plain matrix", "plain matrix, read only (empty structure)",
     readPlainMatrixInput, nullptr, nullptr, InputKind::none, false,
     "a matrix of numbers looks alike whether it holds scores or not", false},
    {InputId::basePairList, "base-pair list", "base-pair list", "base-pair list: >name, sequence, $, pairs counted from 0",
     readBasePairListInput, nullptr, nullptr, InputKind::basePairList, false,
     "its reader counts positions from 0 and its writer from 1: the detection names it, but does not read it", false},
    {InputId::folding, "folding-program output", "folding-program output",
     "folding-program output (RNAfold, RNA STRAND .dp, bpRNA .dbn)", readFoldingOutputInput, splitFoldingRecords,
     nullptr, InputKind::folding, true, nullptr, false},
    {InputId::bpseq, "BPSEQ", "BPSEQ", "BPSEQ", readBpseqInput, splitBpseqRecords, looksLikeBpseq, InputKind::bpseq, true, nullptr,
     false},
    {InputId::stockholm, "Stockholm", "Stockholm", "Stockholm (its rows become the alignment)", readStockholmInput,
     nullptr, looksLikeStockholm, InputKind::stockholm, true, nullptr, true},
};

// The first flag is true for exactly those rows whose writer takes st.rows(), the second only for
// the matrix output, where readScoreMatrixInput asks for it. A new row must keep to this. Ids have
// to be unique, since findOutputFormat returns the first match, and the order of the rows is the
// order of the printed list.
const OutputFormat kOutputFormats[] = {
    {OutputId::regions, "region list", writeRegionOutput, false, false},
    {OutputId::namedBracket, ">name and bracket line", writeNamedBracketOutput, false, false},
    {OutputId::matrix, "plain matrix", writeMatrixOutput, false, true},
    {OutputId::ct, "connection table (CT)", writeCtOutput, false, false},
    {OutputId::topology, "topology", writeTopologyOutput, false, false},
    {OutputId::basePairList, "base-pair list", writeBasePairListOutput, false, false},
    {OutputId::bracket, "bracket line", writeBracketOutput, false, false},
    {OutputId::stemValues, "--matrix values of every stem", writeStemStatisticsOutput, false, false},
    {OutputId::rowCtGrown, "one CT per aligned sequence, helices grown", writeIndividualsOutput, true, false},
    {OutputId::rowBracketUngapped, "sequence and bracket line per aligned sequence, gaps removed",
     writeIndividualsUngappedOutput, true, false},
    {OutputId::stockholm, "Stockholm with the structure as #=GC SS_cons", writeStockholmOutput, true, false},
    {OutputId::length, "sequence length", writeLengthOutput, false, false},
    {OutputId::rowBracketAligned, "as 10, in alignment columns", writeIndividualsAlignedOutput, true, false},
    {OutputId::rowCtAligned, "one CT per aligned sequence, in alignment columns", writeIndividualsAlignedCtOutput,
     true, false},
    {OutputId::stemLengthTable, "stem-length table", writeStatisticsOutput, false, false},
    {OutputId::mcSym, "MC-Sym script", writeMcSymOutput, false, false},
    {OutputId::sequenceBracket, "sequence line and bracket line", writeSequenceBracketOutput, false, false},
    {OutputId::pseudoviewer, "PseudoViewer input", writePseudoviewerOutput, false, false},
    {OutputId::bpseq, "BPSEQ", writeBpseqOutput, false, false},
    {OutputId::foldingRecord, ">name, sequence and bracket line", writeNamedSequenceBracketOutput, false, false},
    {OutputId::radiateDrawing, "SVG drawing, radiate layout", writeRadiateOutput, false, false},
    {OutputId::arcDiagram, "SVG arc diagram", writeArcDiagramOutput, false, false},
};

// "  1   ": the id in a column four wide after two blanks.
void writeIdColumn(std::ostream& os, int id) {
    std::string column = std::to_string(id);
    // At least one blank always follows the id: "1" and "20" are filled up to four characters,
    // while an id of four digits gets a column of five.
    column.resize(std::max<std::size_t>(column.size() + 1, 4), ' ');
    os << "  " << column;
}

}  // namespace

std::span<const InputFormat> inputFormats() {
    // The span refers to the static table and copies nothing, so it and the pointers returned by
    // the find functions stay valid for the whole run.
    return kInputFormats;
}

std::span<const OutputFormat> outputFormats() {
    return kOutputFormats;
}

// Takes a plain int, so a number that is no valid id can be asked about; the answer is then null,
// which the caller must test for.
const InputFormat* findInputFormat(int id) {
    for (const InputFormat& format : kInputFormats) {
        if (static_cast<int>(format.id) == id) {
            return &format;
        }
    }
    return nullptr;
}

// Null for an id without a row; readScoreMatrixInput tests for it before it looks at the flag.
const OutputFormat* findOutputFormat(int id) {
    for (const OutputFormat& format : kOutputFormats) {
        if (static_cast<int>(format.id) == id) {
            return &format;
        }
    }
    return nullptr;
}

const InputFormat* inputFormatDetectedAs(InputKind kind) {
    for (const InputFormat& format : kInputFormats) {
        // Several rows carry InputKind::none because their content is not detected. Without the
        // second condition, asking for none would return the first of them, the score matrix.
        if (format.detectedAs == kind && kind != InputKind::none) {
            return &format;
        }
    }
    return nullptr;
}

std::string withId(const InputFormat& format) {
    // Uses the short name: the Stockholm row gives "Stockholm (id 10)".
    return std::string(format.name) + " (id " + std::to_string(static_cast<int>(format.id)) + ")";
}

std::string fullNameWithId(const InputFormat& format) {
    // Differs from withId where a row has a longer name: the CT row gives "connection table, CT"
    // here and "CT" there.
    return std::string(format.fullName) + " (id " + std::to_string(static_cast<int>(format.id)) + ")";
}

std::string recordFormatsText() {
    // Collected first, because the separator below depends on knowing which entry is the last. A
    // row belongs here if it has a function that splits its input into records.
    std::vector<const InputFormat*> formats;
    for (const InputFormat& format : kInputFormats) {
        if (format.splitRecords != nullptr) {
            formats.push_back(&format);
        }
    }
    std::string names;
    std::string ids;
    for (std::size_t k = 0; k < formats.size(); ++k) {
        // Nothing before the first name, " or " before the last and a comma between the others:
        // "bracket notation, CT, folding-program output or BPSEQ". The ids are joined by commas
        // throughout.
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
            // The text is still empty at the first match, so only later ones get a comma in front.
            text += (text.empty() ? "" : ", ") + withId(format);
        }
    }
    return text;
}

void writeInputIdLines(std::ostream& os) {
    // Lists the rows in table order without sorting them by id; the usage text comes from the same
    // row that the reader is taken from, so adding a row also adds its line here.
    for (const InputFormat& format : kInputFormats) {
        writeIdColumn(os, static_cast<int>(format.id));
        os << format.usage << '\n';
    }
}

void writeOutputIdLines(std::ostream& os) {
    for (const OutputFormat& format : kOutputFormats) {
        writeIdColumn(os, static_cast<int>(format.id));
        os << format.usage << '\n';
    }
}

Reader alignedFastaReader() {
    // This reader has no row in kInputFormats and so no id, which means findInputFormat cannot
    // reach it; this function is the way to get at it.
    return readFastaAlignmentInput;
}

// The notice for the alignments of a Stockholm file after the first.
void noteAlignmentsLeftOut(unsigned int count) {
    // Silent when nothing was left out. One further alignment gives "1 more alignment", two give
    // "2 more alignments". The note goes to standard error, so it does not mix with results on
    // standard output.
    if (count > 0) {
        std::cerr << "Note: the Stockholm file holds " << count << " more alignment" << (count == 1 ? "" : "s")
                  << " after the first; only the first was read." << std::endl;
    }
}

