// The conversion run: options from the command line and the command file,
// the log, the alignment, the reader of the input format id, the fixed
// transformation sequence and the writer of the output format id.
#include "ribomorphRun.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>

#include "../numerics/vectornumerics.h"
#include "../tools2/FileName.h"
#include "../tools2/InputFile.h"
#include "../tools2/StringTools.h"
#include "../tools2/debug.h"
#include "CompensationScorer.h"
#include "alignhelp.h"
#include "bpseq.h"
#include "bracketreading.h"
#include "ctformat.h"
#include "foldingoutput.h"
#include "formatdetect.h"
#include "individuals.h"
#include "logfile.h"
#include "matrixhelp.h"
#include "optiontable.h"
#include "outputguard.h"
#include "recordruns.h"
#include "records.h"
#include "reporthelp.h"
#include "stemhelp.h"
#include "stockholm.h"
#include "svgdrawing.h"

namespace {

using Reader = void (*)(RunState&, std::istream&);
using Writer = void (*)(RunState&, std::ostream&);

// ---------------------------------------------------------------- options

// Reads an option from the command-file words first and the command line
// second, so that a value on the command line wins.
template <typename T>
void fileThenLine(RunState& st, const char* name, T& value) {
    getArg(name, value, st.commandArgs.count(), st.commandArgs.argv(), value);
    getArg(name, value, st.argc, st.argv, value);
}

// A 1-based row number typed by the user, as a 0-based index; off (-1) when
// not given or not above 0.
int rowIndex(int typed) {
    return typed > 0 ? typed - 1 : -1;
}

// --if from one source: a format id, or auto.
void applyInputFormat(RunOptions& o, int argc, char** argv) {
    std::string text;
    getArg("-if", text, argc, argv, "");
    if (text == "auto") {
        o.inputAuto = true;
    } else if (!text.empty()) {
        o.inputAuto = false;
        o.inputFormat = ::stoi(text);
    }
}

// --if from the command file, then from the command line, which wins. Each
// source is converted as it is read, so a bad word fails even where the
// command line overrides it.
void readInputFormat(RunState& st) {
    applyInputFormat(st.options, st.commandArgs.count(), st.commandArgs.argv());
    applyInputFormat(st.options, st.argc, st.argv);
}

// A flag given in the command file or on the command line.
bool flagInFileOrLine(RunState& st, const char* name) {
    bool inFile = false;
    bool inLine = false;
    getArg(name, inFile, st.commandArgs.count(), st.commandArgs.argv());
    getArg(name, inLine, st.argc, st.argv);
    return inFile || inLine;
}

void readOptions(RunState& st) {
    RunOptions& o = st.options;
    const int argc = st.argc;
    char** argv = st.argv;
    int typed = 0;

    getArg("a", o.alignmentFile, argc, argv, o.alignmentFile);
    getArg("-collapse", typed, argc, argv, 0);
    o.collapse = rowIndex(typed);
    fileThenLine(st, "-consensus", o.consensus);
    getArg("-expand", typed, argc, argv, 0);
    o.expand = rowIndex(typed);
    fileThenLine(st, "-gap-frac-alpha", o.gapFracAlpha);
    st.gapFracRescaling = isPresent("-gap-frac-alpha", st.commandArgs.count(), st.commandArgs.argv()) ||
                          isPresent("-gap-frac-alpha", argc, argv);
    getArg("i", o.inputFile, argc, argv, o.inputFile);
    readInputFormat(st);
    fileThenLine(st, "l", o.threshold);
    fileThenLine(st, "-length", o.length);
    // As for every option, the command line's log wins over the command file's.
    std::string fileLog;
    getArg("-log", fileLog, st.commandArgs.count(), st.commandArgs.argv(), fileLog);
    getArg("-log", o.log, argc, argv, o.log);
    if (o.log.empty() && !fileLog.empty()) {
        o.log = fileLog;
        o.logFromCommandFile = true;
    }
    fileThenLine(st, "-matrix", o.matrixFile);
    fileThenLine(st, "-of", o.outputFormat);
    getArg("-offset", o.offset, argc, argv, o.offset);
    fileThenLine(st, "-stem-length", o.stemLength);
    fileThenLine(st, "-stem-min", o.stemMin);
    fileThenLine(st, "-subset", o.subset);
    st.subsetRanges = parseStringToRanges(o.subset);
    fileThenLine(st, "-verbose", o.verbose);
    typed = 0;
    fileThenLine(st, "-wc", typed);
    o.wc = rowIndex(typed);
    o.all = flagInFileOrLine(st, "-all");
    std::string notation = notationWord(o.notation);
    fileThenLine(st, "-notation", notation);
    if (!notationFromWord(notation, o.notation)) {
        ERROR("Unknown notation \"" + notation + "\": use --notation classic, dotbracket or wuss.");
    }
    st.sequenceLength = o.length;
}

// The --subset positions, 0-based, once the sequence length is known. A long
// list is first checked against the length, so that a mistyped range is
// refused (with the report of getSubset) before it is built.
void buildSubsetList(RunState& st) {
    unsigned long long count = 0;
    for (const IndexRange& range : st.subsetRanges) {
        count += static_cast<unsigned long long>(range.second) - range.first + 1;
    }
    if (count > 65536) {
        checkSubsetRanges(st.subsetRanges, st.sequenceLength);
    }
    st.subsetList = Vec<unsigned int>(expandRanges(st.subsetRanges));
    convert2InternalCounting(st.subsetList);
}

// Appends the command line (and the command-file words) to the log. A log
// that is refused is not written, the run says so on standard error and goes
// on; one that cannot be opened at all is skipped without a word.
void writeLog(RunState& st) {
    const RunOptions& o = st.options;
    if (o.log.empty()) {
        return;
    }
    std::ostringstream text;
    parameterOutput(text, st.argc, st.argv);
    if (st.commandArgs.count() > 1) {
        text << "Parameters from command file: ";
        for (const std::string& word : st.commandArgs.words()) {
            text << word << " ";
        }
        text << std::endl;
    }
    const std::vector<std::string> readFiles = {o.commands, o.inputFile, o.alignmentFile, o.matrixFile};
    const std::string refused = appendToLog(o.log, o.root, o.logFromCommandFile, readFiles, text.str());
    if (!refused.empty()) {
        std::cerr << refused << std::endl;
    }
}

// The input's name in output headers: the record's name with --all, stdin
// for standard input, else the base name of the input file.
std::string inputName(const RunState& st) {
    if (!st.recordName.empty()) {
        return st.recordName;
    }
    return st.options.inputFile == "-" ? "stdin" : fileNameBase(st.options.inputFile);
}

// The alignment the steps and writers read: the one held, or the file read
// row by row.
SequenceAlignment& rowsOf(RunState& st) {
    if (st.streamed) {
        return *st.streamed;
    }
    return st.alignment;
}

// Whether the alignment can be read row by row instead of held: a file
// (standard input cannot be read twice) whose rows the conversion only reads
// in order, for one of the per-sequence writers or Stockholm.
bool readsRowsInOrder(const RunOptions& o) {
    const bool rowWriter = o.outputFormat == 9 || o.outputFormat == 10 || o.outputFormat == 11 ||
                           o.outputFormat == 13 || o.outputFormat == 14;
    const bool alignmentFromInput = o.inputAuto || o.inputFormat == 3 || o.inputFormat == 10;
    const bool rowSteps = o.collapse >= 0 || o.expand >= 0 || o.wc >= 0 || o.consensus > 0.0;
    return rowWriter && !alignmentFromInput && !rowSteps && !o.all && o.alignmentFile != "-";
}

// ---------------------------------------------------------------- readers

void readRegionInput(RunState& st, std::istream& in) {
    st.structure = readStems(in);
    if (!isPresent("-length", st.argc, st.argv) && !isPresent("a", st.argc, st.argv)) {
        ERROR("Neither length nor alignment specified!");
    }
}

void readBracketInput(RunState& st, std::istream& in) {
    // The input is already in memory (read with the bound on a line); the
    // records after the first are counted in it.
    unsigned int classCount = 0;
    st.structure = stemsFromBracketFasta(in, classCount, st.sequenceLength);
    noteRecordsLeftOut(countFurtherBracketRecords(st.inputText));
}

void readScoreMatrixInput(RunState& st, std::istream& in) {
    if (st.options.outputFormat == 3) {
        st.matrixMode = true;
    }
    st.matrix = readPlainMatrix(in);
    if (st.gapFracRescaling) {
        if (st.options.verbose >= 1) {
            std::cout << "Calling gapFracRescale!" << std::endl;
        }
        gapFracRescale(st.matrix, st.alignment, st.options.gapFracAlpha);
    }
    st.sequenceLength = static_cast<unsigned int>(st.matrix.size());
    st.structure = generateStemsFromMatrix(st.matrix, st.options.stemMin, st.options.threshold, st.sequence);
}

void readCtInput(RunState& st, std::istream& in) {
    readCtSingle(in, st.structure, st.sequence, st.options.stemMin);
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
    noteRecordsLeftOut(countFurtherFoldingStructures(in, st.sequence.size()));
}

void readBpseqInput(RunState& st, std::istream& in) {
    unsigned int further = 0;
    const Vec<int> partners = readBpseq(in, st.sequence, further);
    st.structure = convertConnectionsToStems(partners, st.options.stemMin, st.sequence);
    noteRecordsLeftOut(further);
}

// The notice for the alignments of a Stockholm file after the first.
void noteAlignmentsLeftOut(unsigned int count) {
    if (count > 0) {
        std::cerr << "Note: the Stockholm file holds " << count << " more alignment" << (count == 1 ? "" : "s")
                  << " after the first; only the first was read." << std::endl;
    }
}

// A Stockholm file as the input: its rows are the alignment and its
// consensus structure the structure.
void readStockholmInput(RunState& st, std::istream& in) {
    if (!st.options.alignmentFile.empty()) {
        ERROR("Input format 10 reads the alignment from the Stockholm input; do not give -a as well.");
    }
    unsigned int further = 0;
    const std::string ssCons = st.alignment.readStockholm(in, further);
    noteAlignmentsLeftOut(further);
    if (st.options.verbose >= 1) {
        std::cout << "Alignment length and size: " << st.alignment.getLength() << " " << st.alignment.size()
                  << std::endl;
    }
    st.sequenceLength = st.alignment.getLength();
    if (ssCons.empty()) {
        std::cerr << "Note: the Stockholm file has no #=GC SS_cons line; the structure is empty." << std::endl;
        st.structure.clear();
        return;
    }
    unsigned int classCount = 0;
    st.structure = generateStemsFromCells(secToCells(ssCons, classCount), 0, "");
}

// An aligned FASTA file as the input (chosen by --if auto): its rows are the
// alignment and the structure is empty.
void readFastaAlignmentInput(RunState& st, std::istream& in) {
    if (!st.options.alignmentFile.empty()) {
        ERROR("The input is an aligned FASTA file, read as the alignment; do not give -a as well.");
    }
    st.alignment.readFasta(in);
    if (st.options.verbose >= 1) {
        std::cout << "Alignment length and size: " << st.alignment.getLength() << " " << st.alignment.size()
                  << std::endl;
    }
    st.sequenceLength = st.alignment.getLength();
    st.structure.clear();
}

struct ReaderEntry {
    int id;
    Reader read;
};

const ReaderEntry kReaders[] = {
    {1, readRegionInput},
    {2, readBracketInput},
    {3, readScoreMatrixInput},
    {4, readCtInput},
    {5, readPlainMatrixInput},
    {6, readBasePairListInput},
    {8, readFoldingOutputInput},
    {9, readBpseqInput},
    {10, readStockholmInput},
};

Reader findReader(int id) {
    for (const ReaderEntry& e : kReaders) {
        if (e.id == id) {
            return e.read;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- writers

void writeRegionOutput(RunState& st, std::ostream& os) {
    writeStems(os, st.structure, st.options.offset);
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

void writeNamedBracketOutput(RunState& st, std::ostream& os) {
    requireSequenceLength(st);
    requireBracketMemory(st);
    const std::string bracket = stemsToBracketFasta(st.structure, st.sequenceLength, st.options.notation);
    os << FASTA_CHAR << inputName(st) << '\n' << bracket << std::endl;
}

void writeMatrixOutput(RunState& st, std::ostream& os) {
    if (!st.matrixMode) {
        st.matrix = makeSquareMatrix(st.sequenceLength);
        addStemsToMatrix(st.matrix, st.structure, 1.0);
    }
    writeMatrix(os, st.matrix);
}

void writeCtOutput(RunState& st, std::ostream& os) {
    if (st.alignment.size() == 0) {
        // fixed text: scripts match it; the command-line cases pin it
        ERROR("Error: no alignment or sequence specified. Use option -a");
    }
    writeCtSingle(os, st.structure, st.sequence);
}

void writeBasePairListOutput(RunState& st, std::ostream& os) {
    requireSequenceLength(st);
    // Every pair of every stem becomes a line; a stem of more pairs than the
    // sequence has positions (a mistyped region length) would write billions.
    for (const Stem& stem : st.structure) {
        if (static_cast<unsigned long long>(stem.getLength()) > st.sequenceLength) {
            ERROR("Stem index out of bounds!");
        }
    }
    writeBPLStems(os, inputName(st), st.sequence, st.structure);
}

void writeBracketOutput(RunState& st, std::ostream& os) {
    requireSequenceLength(st);
    requireBracketMemory(st);
    os << stemsToBracketFasta(st.structure, st.sequenceLength, st.options.notation) << std::endl;
}

void writeSequenceBracketOutput(RunState& st, std::ostream& os) {
    if (st.sequence.size() != st.sequenceLength) {
        ERROR("Sequence length has to match structure length!");
    }
    requireBracketMemory(st);
    const std::string bracket = stemsToBracketFasta(st.structure, st.sequenceLength, st.options.notation);
    os << st.sequence << '\n' << bracket << std::endl;
}

// A folding record: the name line, the sequence and the bracket line.
void writeNamedSequenceBracketOutput(RunState& st, std::ostream& os) {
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

void writeTopologyOutput(RunState& st, std::ostream& os) {
    requireBracketMemory(st);
    os << convertStemsToTopology(st.structure, st.sequenceLength) << std::endl;
}

void writeStemStatisticsOutput(RunState& st, std::ostream& os) {
    writeStemStatistics(os, st.structure, st.statisticsMatrix, st.options.stemLength);
}

void writeIndividualsOutput(RunState& st, std::ostream& os) {
    writeIndividuals(os, st.structure, rowsOf(st), st.scorer);
}

void writeIndividualsUngappedOutput(RunState& st, std::ostream& os) {
    writeIndividualsNoGrow(os, st.structure, rowsOf(st), st.scorer, 2, 1, st.options.notation);
}

void writeStockholmOutput(RunState& st, std::ostream& os) {
    writeStockholm(os, st.structure, rowsOf(st), st.options.notation);
}

void writeIndividualsAlignedOutput(RunState& st, std::ostream& os) {
    writeIndividualsNoGrow(os, st.structure, rowsOf(st), st.scorer, 2, 0, st.options.notation);
}

void writeIndividualsAlignedCtOutput(RunState& st, std::ostream& os) {
    writeIndividualsNoGrow(os, st.structure, rowsOf(st), st.scorer, 4, 0);
}

void writeStatisticsOutput(RunState& st, std::ostream& os) {
    writeStatistics1(os, st.structure, st.sequenceLength);
}

void writeMcSymOutput(RunState& st, std::ostream& os) {
    writeMcSym(os, st.structure, st.sequence);
}

void writePseudoviewerOutput(RunState& st, std::ostream& os) {
    writePseudoviewerStems(os, inputName(st), st.structure, st.sequence);
}

// Without a sequence the positions get the letter N.
void writeBpseqOutput(RunState& st, std::ostream& os) {
    requireSequenceLength(st);
    if (!st.sequence.empty() && st.sequence.size() != st.sequenceLength) {
        ERROR("Sequence length has to match structure length!");
    }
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
    return pairsForDrawing(st.structure, st.sequenceLength);
}

void writeRadiateOutput(RunState& st, std::ostream& os) {
    const std::vector<DrawnPair> pairs = pairsToDraw(st);
    std::vector<BackboneBend> bends;
    const std::vector<Point> layout = radiateLayout(pairs, st.sequenceLength, &bends);
    os << radiateSvg(pairs, layout, bends, st.sequence, inputName(st));
}

void writeArcDiagramOutput(RunState& st, std::ostream& os) {
    const std::vector<DrawnPair> pairs = pairsToDraw(st);
    os << arcDiagramSvg(pairs, st.sequenceLength, st.sequence, inputName(st));
}

void writeLengthOutput(RunState& st, std::ostream& os) {
    os << st.sequenceLength << std::endl;
}

struct WriterEntry {
    int id;
    Writer write;
};

const WriterEntry kWriters[] = {
    {1, writeRegionOutput},
    {2, writeNamedBracketOutput},
    {3, writeMatrixOutput},
    {4, writeCtOutput},
    {5, writeTopologyOutput},
    {6, writeBasePairListOutput},
    {7, writeBracketOutput},
    {8, writeStemStatisticsOutput},
    {9, writeIndividualsOutput},
    {10, writeIndividualsUngappedOutput},
    {11, writeStockholmOutput},
    {12, writeLengthOutput},
    {13, writeIndividualsAlignedOutput},
    {14, writeIndividualsAlignedCtOutput},
    {15, writeStatisticsOutput},
    {16, writeMcSymOutput},
    {17, writeSequenceBracketOutput},
    {18, writePseudoviewerOutput},
    {19, writeBpseqOutput},
    {20, writeNamedSequenceBracketOutput},
    {21, writeRadiateOutput},
    {22, writeArcDiagramOutput},
};

Writer findWriter(int id) {
    for (const WriterEntry& e : kWriters) {
        if (e.id == id) {
            return e.write;
        }
    }
    return nullptr;
}

bool isRegularFile(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

// The alignment file, read line by line: Stockholm or aligned FASTA, told
// by the first line. A FASTA alignment whose rows the conversion only reads
// in order is not held: its names and lengths are taken, and the rows are
// read again as they are written.
void readAlignment(RunState& st) {
    const RunOptions& o = st.options;
    std::ifstream file;
    if (o.alignmentFile == "-") {
        skipByteOrderMark(std::cin);
    } else if (!openForReading(file, o.alignmentFile)) {
        ERROR("Error opening alignment file!");
    }
    LineSource lines(o.alignmentFile == "-" ? static_cast<std::istream&>(std::cin) : file);
    std::string_view firstLine;
    if (lines.next(firstLine)) {
        lines.giveAgain();
    }
    if (isStockholmHeader(std::string(firstLine))) {
        unsigned int further = 0;
        st.alignment.readStockholm(lines, further);
        noteAlignmentsLeftOut(further);
    } else if (readsRowsInOrder(o) && isRegularFile(o.alignmentFile)) {
        // A pipe (a FIFO, or a process substitution like <(...)) cannot be
        // read a second time: it is held.
        auto streamed = std::make_unique<StreamedFastaAlignment>();
        streamed->readNamesAndLengths(lines, o.alignmentFile);
        if (streamed->size() > 0) {
            st.streamed = std::move(streamed);
        }
    } else {
        st.alignment.readFasta(lines);
    }
    if (o.verbose >= 1) {
        std::cout << "Alignment length and size: " << rowsOf(st).getLength() << " " << rowsOf(st).size()
                  << std::endl;
    }
}

// ------------------------------------------------------- transformations

// A row named by --collapse, --expand or --wc must exist.
void requireRow(const RunState& st, int row, const char* option) {
    if (static_cast<unsigned int>(row) >= st.alignment.size()) {
        ERROR(std::string("Sequence ") + std::to_string(row + 1) + " named by " + option +
              " is beyond the last sequence of the alignment (" + std::to_string(st.alignment.size()) +
              " sequences)!");
    }
}

void collapseOrExpand(RunState& st) {
    const RunOptions& o = st.options;
    if (o.collapse >= 0) {
        const unsigned int c = static_cast<unsigned int>(o.collapse);
        requireRow(st, o.collapse, "--collapse");
        if (o.verbose >= 1) {
            std::cout << "Collapsing gaps with respect to sequence " << c + 1 << std::endl;
        }
        if (st.matrixMode) {
            st.matrix = collapseAlignment(st.alignment.getSequence(c), st.matrix);
        } else {
            collapseAlignment(st.alignment, c, st.structure);
        }
        st.sequence = st.alignment.getSequence(c);
        if (o.verbose >= 1) {
            std::cout << "New length of alignment after collapsing: " << st.alignment.getLength() << std::endl;
        }
    } else if (o.expand >= 0) {
        const unsigned int e = static_cast<unsigned int>(o.expand);
        requireRow(st, o.expand, "--expand");
        if (o.verbose >= 1) {
            std::cout << "Expanding gaps in secondary structure with respect to sequence " << e + 1 << std::endl;
        }
        if (st.matrixMode) {
            const std::size_t before = st.matrix.size();
            expandMatrix(st.alignment.getSequence(e), st.matrix);
            st.sequence = st.alignment.getSequence(e);
            if (o.verbose >= 1) {
                std::cout << "Expanding matrix! " << before << " " << st.matrix.size() << std::endl;
            }
        } else {
            const std::string text = expandSecondary(st.alignment, e, st.structure);
            if (o.verbose >= 1) {
                std::cout << "New length of secondary structure after collapsing: " << text.size() << std::endl;
            }
            st.sequence = text;
        }
    }
}

void selectSubset(RunState& st) {
    const RunOptions& o = st.options;
    if (o.verbose >= 2) {
        Vec<unsigned int> typed = st.subsetList;
        for (std::size_t i = 0; i < typed.size(); ++i) {
            typed[i] = typed[i] + 1;
        }
        std::cerr << "Using subset indices: " << typed << std::endl;
    }
    if (subsetNeedsMatrix(st.matrixMode, o.threshold)) {
        st.structure = selectMatrixSubset(st.structure, st.sequence, st.sequenceLength, st.subsetList, o.threshold,
                                          o.stemMin, st.matrix);
    } else {
        st.matrix.clear();
        st.structure =
            selectStemSubset(st.structure, st.sequence, st.sequenceLength, st.subsetList, o.threshold, o.stemMin);
    }
    st.sequenceLength = static_cast<unsigned int>(st.subsetList.size());
}

// The fixed sequence of steps between reading and writing; the order does
// not depend on the order of the options.
void transform(RunState& st) {
    const RunOptions& o = st.options;
    SequenceAlignment& alignment = rowsOf(st);
    // Without an alignment the working sequence becomes its only row.
    if (alignment.size() == 0 && !st.sequence.empty()) {
        alignment.addSequence(st.sequence, o.inputFile == "-" ? "stdin" : o.inputFile);
    }
    if (alignment.size() > 0) {
        st.sequenceLength = alignment.getLength();
        alignment.upperCaseSequences();
    }

    collapseOrExpand(st);

    if (o.wc >= 0) {
        if (o.verbose >= 1) {
            std::cout << "removing all non-complementary base-pairs of secondary structure according to "
                         "alignment and Watson-Crick sequence id"
                      << std::endl;
        }
        if (st.alignment.size() == 0) {
            ERROR("Alignment has to be specified in order to remove non-complementary base pairs");
        }
        requireRow(st, o.wc, "--wc");
        st.structure = removeNonComplementary(st.alignment.getSequence(static_cast<unsigned int>(o.wc)),
                                              st.structure);
    }

    if (o.consensus > 0.0) {
        st.structure = removeNonConsensus(o.consensus, st.alignment, st.structure);
    }

    if (alignment.size() > 0) {
        const unsigned int length = alignment.getLength();
        const unsigned int conflicts = countConflictingBasePairs(st.structure, length, 0.5);
        if (o.verbose >= 2) {
            std::cout << "Number of conflicting bases: " << conflicts;
            if (length > 0) {
                std::cout << " " << 100.0 * conflicts / length << " %";
            }
            std::cout << std::endl;
        }
    }

    // Sequence and length.
    if (alignment.size() > 0 && st.sequence.size() != alignment.getLength()) {
        st.sequence = alignment.getSequence(0);
    }
    if (!st.sequence.empty()) {
        st.sequenceLength = static_cast<unsigned int>(st.sequence.size());
    }

    buildSubsetList(st);
    if (!st.subsetList.empty()) {
        selectSubset(st);
    }
}

// ------------------------------------------------------ options checks

// Ends the run at the first option word that the tool does not know.
void refuseUnknownOptions(int argc, char** argv) {
    const std::string unknown = findUnknownOption(argc, argv);
    if (!unknown.empty()) {
        ERROR("Unknown option: " + unknown);
    }
}

// Standard input can feed one file only.
void refuseStandardInputTwice(const RunOptions& o) {
    if (o.inputFile == "-" && o.alignmentFile == "-") {
        ERROR("Standard input can give the input (-i -) or the alignment (-a -), not both.");
    }
}

bool isAlignmentOutput(int id) {
    return id == 9 || id == 10 || id == 11 || id == 13 || id == 14;
}

// --all converts records on their own: no alignment, no alignment step and
// no output of an alignment's rows.
void refuseAllWithAlignment(const RunOptions& o) {
    if (!o.all) {
        return;
    }
    if (!o.alignmentFile.empty()) {
        ERROR("--all converts every record on its own and cannot be combined with an alignment (-a).");
    }
    if (o.collapse >= 0 || o.expand >= 0 || o.wc >= 0 || o.consensus > 0.0) {
        ERROR("--all cannot be combined with --collapse, --expand, --wc or --consensus, which work on an "
              "alignment.");
    }
    if (isAlignmentOutput(o.outputFormat)) {
        ERROR("--all cannot write output id " + std::to_string(o.outputFormat) +
              ", which writes the rows of an alignment; choose an output of one structure.");
    }
}

bool holdsRecords(int id) {
    return id == 2 || id == 4 || id == 8 || id == 9;
}

// The reader of the input id or, for --if auto, the one the content asks
// for. Read as a region list (id 1), an input that looks like another
// format gets a hint on standard error before the reader runs.
Reader chooseReader(RunState& st, const std::string& text) {
    RunOptions& o = st.options;
    std::string what = "input id " + std::to_string(o.inputFormat);
    if (o.inputAuto) {
        const Detection detection = detectInputFormat(text);
        if (!isReadable(detection)) {
            ERROR(detection.message);
        }
        if (o.verbose >= 1) {
            std::cout << "Input format: " << detection.name << std::endl;
        }
        what = detection.name;
        if (detection.kind == InputKind::alignedFasta) {
            if (o.all) {
                ERROR("--all reads the records of bracket notation, CT, folding-program output or BPSEQ (ids 2, "
                      "4, 8, 9), not " + what + ".");
            }
            return readFastaAlignmentInput;
        }
        o.inputFormat = detection.id;
    } else if (o.inputFormat == 1) {
        const std::string hint = regionListHint(detectInputFormat(text));
        if (!hint.empty()) {
            std::cerr << hint << std::endl;
        }
    }
    Reader read = findReader(o.inputFormat);
    if (read == nullptr) {
        ERROR("Unknown input format id!");
    }
    if (o.all && !holdsRecords(o.inputFormat)) {
        ERROR("--all reads the records of bracket notation, CT, folding-program output or BPSEQ (ids 2, 4, 8, "
              "9), not " + what + ".");
    }
    return read;
}

// With --all: returns in a child process, whose text is now one record's;
// the parent converts no record itself and ends with the exit code.
bool convertInChildren(RunState& st, std::string& text, int& exitCode) {
    const std::vector<RecordText> records = splitRecords(st.options.inputFormat, text);
    if (records.empty()) {
        ERROR("The input holds no record to convert.");
    }
    std::size_t k = 0;
    if (!forkForEachRecord(records.size(), k, exitCode)) {
        return false;
    }
    text = records[k].text;
    st.recordName = records[k].name.empty() ? inputName(st) + "_" + std::to_string(k + 1) : records[k].name;
    return true;
}

}  // namespace

void helpOutput(std::ostream& os) {
    os << "usage: ribomorph -i inputfile --if inputformat --of outputformat --collapse id "
          "--consensus frac --diag-zero n --expand expandid -a alignmentfile --gap-frac-alpha "
          "alpha --matrix filename --offset indexoffset -l threshold --length length --stem-min "
          "minstemlength --wc 0|1"
       << '\n'
       << "Input format ids (--if):\n"
          "  1   region list: ' 1 )' start stop length energy (needs --length or -a)\n"
          "  2   bracket notation (dot-bracket, WUSS) under an optional >name line\n"
          "  3   plain score matrix; cells of at least -l become pairs\n"
          "  4   connection table (CT)\n"
          "  5   plain matrix, read only (empty structure)\n"
          "  6   base-pair list: >name, sequence, $, pairs counted from 0\n"
          "  8   folding-program output (RNAfold, RNA STRAND .dp, bpRNA .dbn)\n"
          "  9   BPSEQ\n"
          "  10  Stockholm (its rows become the alignment)\n"
          "  auto  chosen from the content (--verbose 1 names it)\n"
          "Output format ids (--of):\n"
          "  1   region list\n"
          "  2   >name and bracket line\n"
          "  3   plain matrix\n"
          "  4   connection table (CT)\n"
          "  5   topology\n"
          "  6   base-pair list\n"
          "  7   bracket line\n"
          "  8   --matrix values of every stem\n"
          "  9   one CT per aligned sequence, helices grown\n"
          "  10  sequence and bracket line per aligned sequence, gaps removed\n"
          "  11  Stockholm with the structure as #=GC SS_cons\n"
          "  12  sequence length\n"
          "  13  as 10, in alignment columns\n"
          "  14  one CT per aligned sequence, in alignment columns\n"
          "  15  stem-length table\n"
          "  16  MC-Sym script\n"
          "  17  sequence line and bracket line\n"
          "  18  PseudoViewer input\n"
          "  19  BPSEQ\n"
          "  20  >name, sequence and bracket line\n"
          "  21  SVG drawing, radiate layout\n"
          "  22  SVG arc diagram\n"
          "--notation classic|dotbracket|wuss: how bracket lines mark pairs (default classic).\n"
          "-i - reads standard input; --all converts every record; --version, -V.\n"
          "Every option and format: man ribomorph (doc/ribomorph.1)."
       << std::endl;
}

void parameterOutput(std::ostream& os, int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        os << argv[i] << " ";
    }
    os << std::endl;
}

int runRibomorph(int argc, char** argv) {
    RunState st;
    st.argc = argc;
    st.argv = argv;
    RunOptions& o = st.options;

    refuseUnknownOptions(argc, argv);
    getArg("-help", o.help, argc, argv);
    bool shortHelp = false;
    getArg("h", shortHelp, argc, argv);
    if (argc <= 1 || o.help || shortHelp) {
        helpOutput(std::cout);
        return 0;
    }
    bool version = false;
    bool shortVersion = false;
    getArg("-version", version, argc, argv);
    getArg("V", shortVersion, argc, argv);
    if (version || shortVersion) {
        std::cout << "ribomorph " << RIBOMORPH_VERSION << std::endl;
        return 0;
    }
    getArg("-root", o.root, argc, argv, o.root);
    addSlash(o.root);
    getArg("-commands", o.commands, argc, argv, o.commands);
    addPathIfRelative(o.commands, o.root);
    if (!o.commands.empty()) {
        std::ifstream file;
        if (!openForReading(file, o.commands)) {
            ERROR("Error opening command file.");
        }
        int count = 0;
        st.commandArgs = streamToCommands(file, count, "mainprogramtemplate");
        refuseUnknownOptions(st.commandArgs.count(), st.commandArgs.argv());
    }

    readOptions(st);
    writeLog(st);
    refuseStandardInputTwice(o);
    refuseAllWithAlignment(o);

    if (!o.alignmentFile.empty()) {
        readAlignment(st);
    }

    {
        std::string text;
        if (!readWholeInput(o.inputFile, text)) {
            ERROR("Error opening input file!");
        }
        Reader read = chooseReader(st, text);
        int exitCode = 0;
        if (o.all && !convertInChildren(st, text, exitCode)) {
            return exitCode;
        }
        st.inputText = text;
        TextStream in(text);
        read(st, in);
    }

    if (!o.matrixFile.empty()) {
        std::ifstream file;
        if (!openForReading(file, o.matrixFile)) {
            ERROR("Error opening matrix file!");
        }
        st.statisticsMatrix = readPlainMatrix(file);
    }

    transform(st);

    Writer write = findWriter(o.outputFormat);
    if (write == nullptr) {
        ERROR("Unknown output format id!");
    }
    write(st, std::cout);
    std::cout.flush();
    return 0;
}

int ribomorphMain(int argc, char** argv) {
    // Standard output gets its own buffer; it is flushed at every exit, and
    // a write that fails ends the run with exit code 1.
    std::ios::sync_with_stdio(false);
    CheckedStream checkedOutput(std::cout, STDOUT_FILENO);
    try {
        const int code = runRibomorph(argc, argv);
        std::cout.flush();
        return code;
    } catch (const MemoryBoundExceeded& e) {
        const double mib = 1024.0 * 1024.0;
        std::cerr << "Not enough memory to convert this input." << std::endl;
        std::cerr << "It needs " << static_cast<long long>(e.needed() / mib) << " MiB, more than the "
                  << static_cast<long long>(e.bound() / mib)
                  << " MiB a conversion may use (a tenth of the free memory, at most "
                  << static_cast<long long>(kMemoryCeiling / mib) << " MiB)." << std::endl;
    } catch (const std::bad_alloc&) {
        std::cerr << "Not enough memory to convert this input." << std::endl;
    } catch (const std::length_error&) {
        std::cerr << "Not enough memory to convert this input." << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "Unexpected failure: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "Unexpected failure." << std::endl;
    }
    return 1;
}
