// The conversion run: options from the command line and the command file,
// the log, the alignment, the reader of the input format id, the fixed
// transformation sequence and the writer of the output format id.
#include "ribomorphRun.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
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
#include "comparison.h"
#include "formatdetect.h"
#include "formattable.h"
#include "logfile.h"
#include "matrixhelp.h"
#include "nesting.h"
#include "optiontable.h"
#include "outputguard.h"
#include "recordruns.h"
#include "records.h"
#include "stemhelp.h"
#include "stockholm.h"

namespace {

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

// --compare, --compare-if and --slip, which belong together and to output
// id 23: each without the others it needs ends the run.
void readComparisonOptions(RunState& st) {
    RunOptions& o = st.options;
    fileThenLine(st, "-compare", o.compare);
    fileThenLine(st, "-compare-if", o.compareIf);
    std::string slip = "0";
    fileThenLine(st, "-slip", slip);
    if (slip != "0" && slip != "1") {
        ERROR("--slip \"" + quotedInput(slip) + "\": give 0 (pairs match exactly) or 1 (a pair may be one position "
              "off).");
    }
    o.slip = slip == "1";
    const bool comparing = !o.compare.empty();
    // A command file names files inside the root only, links resolved.
    if (comparing && !isPresent("-compare", st.argc, st.argv)) {
        if (!staysInsideFolder(o.compare) || !resolvesInsideRoot(o.root + o.compare, o.root)) {
            ERROR("The reference file named in the command file must stay inside the --root folder.");
        }
        o.compare = o.root + o.compare;
    }
    const auto given = [&](const char* name) {
        return isPresent(name, st.argc, st.argv) || isPresent(name, st.commandArgs.count(), st.commandArgs.argv());
    };
    if (!comparing && (given("-compare-if") || given("-slip"))) {
        ERROR("--compare-if and --slip describe the reference of --compare FILE, which is not given.");
    }
    std::string comparisonId;
    for (const OutputFormat& format : outputFormats()) {
        if (format.comparesWithReference) {
            comparisonId = std::to_string(static_cast<int>(format.id));
        }
    }
    const OutputFormat* output = findOutputFormat(o.outputFormat);
    const bool comparisonOutput = output != nullptr && output->comparesWithReference;
    if (comparing && !comparisonOutput) {
        ERROR("--compare FILE compares the structure with a reference and writes the result as output id " +
              comparisonId + ": give --of " + comparisonId + ".");
    }
    if (!comparing && comparisonOutput) {
        ERROR("Output id " + comparisonId + " compares the structure with a reference structure: give it with "
              "--compare FILE.");
    }
    if (comparing && (o.compare == "-") && (o.inputFile == "-" || o.alignmentFile == "-")) {
        ERROR("Standard input can give one file only: the input, the alignment or the reference (--compare -).");
    }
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
    o.matrixFromCommandFile = !o.matrixFile.empty() && !isPresent("-matrix", argc, argv);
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
    fileThenLine(st, "-values", o.valuesFile);
    o.valuesFromCommandFile = !o.valuesFile.empty() && !isPresent("-values", argc, argv);
    fileThenLine(st, "-value-style", o.valueStyle);
    fileThenLine(st, "-value-range", o.valueRange);
    fileThenLine(st, "-highlight", o.highlight);
    std::string notation = notationWord(o.notation);
    fileThenLine(st, "-notation", notation);
    if (!notationFromWord(notation, o.notation)) {
        ERROR("Unknown notation \"" + quotedInput(notation) + "\": use --notation classic, dotbracket or wuss.");
    }
    o.nested = flagInFileOrLine(st, "-nested");
    o.joinStrands = flagInFileOrLine(st, "-join-strands");
    fileThenLine(st, "-rotate", o.rotate);
    o.rotateGiven = isPresent("-rotate", argc, argv) || isPresent("-rotate", st.commandArgs.count(), st.commandArgs.argv());
    o.flip = flagInFileOrLine(st, "-flip");
    o.letters = flagInFileOrLine(st, "-letters");
    readComparisonOptions(st);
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
    const std::string matrixPath = o.matrixFromCommandFile ? o.root + o.matrixFile : o.matrixFile;
    const std::string valuesPath = o.valuesFromCommandFile ? o.root + o.valuesFile : o.valuesFile;
    const std::vector<std::string> readFiles = {o.commands, o.inputFile, o.alignmentFile, matrixPath, o.compare,
                                                valuesPath};
    const std::string refused = appendToLog(o.log, o.root, o.logFromCommandFile, readFiles, text.str());
    if (!refused.empty()) {
        std::cerr << refused << std::endl;
    }
}

// ------------------------------------------------------- transformations

// A row named by --collapse, --expand or --wc must exist.
void requireRow(const RunState& st, int row, const char* option) {
    if (static_cast<unsigned int>(row) >= st.rows().size()) {
        ERROR(std::string("Sequence ") + std::to_string(row + 1) + " named by " + option +
              " is beyond the last sequence of the alignment (" + std::to_string(st.rows().size()) +
              " sequences)!");
    }
}

// The alignment read again from its file goes into memory after all: for
// the steps that go one column at a time.
void holdStreamedRows(RunState& st) {
    st.streamed->holdInto(st.alignment);
    st.streamed.reset();
}

// Gap collapse of the alignment and the structure; an alignment read again
// from its file has its columns cut as it is read, unless the collapse goes
// one column at a time (collapseStepByStep), which holds it.
void collapseRows(RunState& st, unsigned int row) {
    if (st.streamed && collapseStepByStep(*st.streamed, row)) {
        holdStreamedRows(st);
    }
    if (st.streamed) {
        collapseAllColumns(st.columns(), row, st.structure);
    } else {
        collapseAlignment(st.alignment, row, st.structure);
    }
}

void collapseOrExpand(RunState& st) {
    const RunOptions& o = st.options;
    if (o.collapse >= 0 || o.expand >= 0) {
        // The positions move: the input's pages are not followed.
        st.inputPages = PairPages();
    }
    if (o.collapse >= 0) {
        const unsigned int c = static_cast<unsigned int>(o.collapse);
        requireRow(st, o.collapse, "--collapse");
        if (o.verbose >= 1) {
            std::cout << "Collapsing gaps with respect to sequence " << c + 1 << std::endl;
        }
        if (st.matrixMode) {
            st.matrix = collapseAlignment(st.rows().getSequence(c), st.matrix);
        } else {
            collapseRows(st, c);
        }
        st.sequence = st.rows().getSequence(c);
        if (st.ownName.empty()) {
            st.ownName = std::string(firstWord(st.rows().getName(c)));
        }
        if (o.verbose >= 1) {
            std::cout << "New length of alignment after collapsing: " << st.rows().getLength() << std::endl;
        }
    } else if (o.expand >= 0) {
        const unsigned int e = static_cast<unsigned int>(o.expand);
        requireRow(st, o.expand, "--expand");
        if (o.verbose >= 1) {
            std::cout << "Expanding gaps in secondary structure with respect to sequence " << e + 1 << std::endl;
        }
        if (st.matrixMode) {
            const std::size_t before = st.matrix.size();
            expandMatrix(st.rows().getSequence(e), st.matrix);
            st.sequence = st.rows().getSequence(e);
            if (o.verbose >= 1) {
                std::cout << "Expanding matrix! " << before << " " << st.matrix.size() << std::endl;
            }
        } else {
            const std::string text = expandSecondary(st.rows(), e, st.structure);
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
    // The positions move: the input's pages are not followed.
    st.inputPages = PairPages();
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

// --nested: the largest nested subset of the pairs; the input's pages stay
// (every pair kept has its page).
void makeNested(RunState& st) {
    if (st.matrixMode) {
        ERROR("--nested works on the pairs of the structure, but output id " + std::to_string(st.options.outputFormat) +
              " writes the score matrix read as it is; choose another output.");
    }
    const PairList pairs = pairsOfStems(st.structure);
    const PairList kept = largestNestedSubset(pairs);
    if (kept.size() == pairs.size()) {
        return;
    }
    st.structure = keepOnlyPairs(st.structure, kept);
    std::cerr << "Removed " << pairs.size() - kept.size() << " of " << pairs.size()
              << " pairs to make the structure nested." << std::endl;
}

bool isRegularFile(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

// Whether the alignment file is read again instead of held: every step of
// transform and every writer reads its rows through AlignmentRows, most in
// order, and a row asked for out of order is read again. Held: from
// standard input or a pipe, which cannot be read a second time; when the
// input brings an alignment of its own or reads one (a score matrix
// compares its columns pairwise), nor may --if auto choose one that does;
// with --all (refused later) or an unknown output id.
bool streamsAlignment(const RunState& st) {
    const RunOptions& o = st.options;
    const OutputFormat* output = findOutputFormat(o.outputFormat);
    const InputFormat* input = findInputFormat(o.inputFormat);
    const bool alignmentFromInput = o.inputAuto || (input != nullptr && input->needsHeldAlignment);
    return output != nullptr && !alignmentFromInput && !o.all && o.alignmentFile != "-" &&
           isRegularFile(o.alignmentFile);
}

// Rows read from a Stockholm file keep their case when they are written
// back as Stockholm; no step before the writer tells the case of letters.
bool keepsRowCase(const RunState& st) {
    const OutputFormat* output = findOutputFormat(st.options.outputFormat);
    const StockholmMarkup* markup = st.stockholmMarkup();
    return output != nullptr && output->keepsStockholmRows && markup != nullptr && markup->fromStockholm;
}

// The fixed sequence of steps between reading and writing; the order does
// not depend on the order of the options.
void transform(RunState& st) {
    const RunOptions& o = st.options;
    if (st.streamed) {
        st.alignmentGiven = true;
        st.sequenceLength = st.streamed->getLength();
        if (!keepsRowCase(st)) {
            st.streamed->upperCaseSequences();
        }
    } else {
        // Without an alignment the working sequence becomes its only row,
        // under the structure's own name where the input gives one.
        st.alignmentGiven = st.alignment.size() > 0;
        if (st.alignment.size() == 0 && !st.sequence.empty()) {
            const std::string path = o.inputFile == "-" ? "stdin" : o.inputFile;
            st.alignment.addSequence(st.sequence, st.ownName.empty() ? path : st.ownName);
        }
        if (st.alignment.size() > 0) {
            st.sequenceLength = st.alignment.getLength();
            if (!keepsRowCase(st)) {
                st.alignment.upperCaseSequences();
            }
        }
    }
    collapseOrExpand(st);
    // Collapse may have taken a streamed alignment into memory.
    const AlignmentRows& alignment = st.rows();

    if (o.wc >= 0) {
        if (o.verbose >= 1) {
            std::cout << "removing all non-complementary base-pairs of secondary structure according to "
                         "alignment and Watson-Crick sequence id"
                      << std::endl;
        }
        if (alignment.size() == 0) {
            ERROR("Alignment has to be specified in order to remove non-complementary base pairs");
        }
        requireRow(st, o.wc, "--wc");
        st.structure = removeNonComplementary(alignment.getSequence(static_cast<unsigned int>(o.wc)),
                                              st.structure);
    }

    if (o.consensus > 0.0) {
        st.structure = removeNonConsensus(o.consensus, alignment, st.structure);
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
    if (o.nested) {
        makeNested(st);
    }
}

// An output of one molecule gets the structure in alignment columns only
// where the sequence written has no gaps: a gap would be written as a
// residue of a longer molecule.
void refuseGappedMolecule(const RunState& st, const OutputFormat& output) {
    if (!output.writesOneMolecule || !st.alignmentGiven || st.options.collapse >= 0) {
        return;
    }
    if (std::none_of(st.sequence.begin(), st.sequence.end(), isGap)) {
        return;
    }
    const std::string rowOutputs = rowOutputIdsText();
    ERROR("Output format " + std::to_string(st.options.outputFormat) +
          " writes one molecule, but the structure is in the columns of an alignment whose sequence has gaps.\n"
          "Give --collapse N to carry it to the positions of sequence N, or choose an output per aligned sequence "
          "(" + rowOutputs + ").");
}

// A blank, a control character or a byte outside ASCII is no base letter:
// it is written as N, with one warning.
void replaceUnprintableLetters(RunState& st) {
    const std::size_t replaced = ::replaceUnprintableLetters(st.sequence);
    if (replaced > 0) {
        std::cerr << "Warning: " << replaced << (replaced == 1 ? " position" : " positions")
                  << " of the sequence held a blank, a control character or a byte outside ASCII, written as N." << std::endl;
    }
}

// --rotate and --flip turn the radiate drawing, --letters keeps the arc
// diagram's letters: each refused for another output.
void checkDrawingLayout(const RunOptions& o) {
    const OutputFormat* output = findOutputFormat(o.outputFormat);
    if (output == nullptr) {
        return;  // the writer refuses the id
    }
    if ((o.rotateGiven || o.flip) && !output->turnsDrawing) {
        ERROR("--rotate and --flip turn the radiate drawing: give --of 21.");
    }
    if (o.letters && !output->keepsLetters) {
        ERROR("--letters keeps the letters of the arc diagram: give --of 22.");
    }
}

// --values, --value-style, --value-range and --highlight: refused where the
// output draws nothing or an option would go unused, and read once, before
// any record; the drawings fit them to each structure.
void readDrawingData(RunState& st) {
    RunOptions& o = st.options;
    DrawingData& d = st.drawing;
    const bool given = !o.valuesFile.empty() || !o.valueStyle.empty() || !o.valueRange.empty() || !o.highlight.empty();
    if (!given) {
        return;
    }
    const OutputFormat* output = findOutputFormat(o.outputFormat);
    if (output != nullptr && !output->drawsData) {
        ERROR("--values, --value-style, --value-range and --highlight are for the drawings: give --of 21 or --of 22.");
    }
    if (o.valuesFile.empty() && (!o.valueStyle.empty() || !o.valueRange.empty())) {
        ERROR("--value-style and --value-range colour the values of --values FILE, which is not given.");
    }
    if (!o.valueStyle.empty() && !valueStyleFromWord(o.valueStyle, d.style)) {
        ERROR("Unknown value style \"" + quotedInput(o.valueStyle) + "\": use --value-style shape or scale.");
    }
    if (!o.valueRange.empty()) {
        if (!o.valueStyle.empty() && d.style == ValueStyle::shape) {
            ERROR("--value-range sets the ends of --value-style scale; the shape style has fixed classes.");
        }
        d.style = ValueStyle::scale;  // a range asks for the continuous scale
        d.range = parseValueRange(o.valueRange);
    }
    if (!o.highlight.empty()) {
        d.highlights = parseHighlightRanges(o.highlight);
    }
    if (o.valuesFile.empty()) {
        return;
    }
    std::string path = o.valuesFile;
    if (o.valuesFromCommandFile) {
        // A command file names files inside the root only, links resolved.
        if (!staysInsideFolder(path) || !resolvesInsideRoot(o.root + path, o.root)) {
            ERROR("The values file named in the command file must stay inside the --root folder.");
        }
        path = o.root + path;
    }
    if (path == "-") {
        ERROR("--values reads a file, not standard input: name the file.");
    }
    std::string text;
    if (!readWholeInput(path, text)) {
        ERROR(openFailureMessage("Error opening values file!", path));
    }
    d.values = std::make_shared<const ValueFile>(parseValueFile(text, o.valuesFile));
}

// The alignment file, read line by line: Stockholm or aligned FASTA, told
// by the first line. An alignment from a regular file is not held unless
// the run needs it so (streamsAlignment): a first reading takes its names
// and lengths (and, for Stockholm, where the pieces of each row lie), and
// the rows are read again as they are asked for.
void readAlignment(RunState& st) {
    const RunOptions& o = st.options;
    FileReader file;
    std::uint64_t start = 0;
    if (o.alignmentFile == "-") {
        skipByteOrderMark(std::cin);
    } else if (!file.open(o.alignmentFile)) {
        ERROR(openFailureMessage("Error opening alignment file!", o.alignmentFile));
    } else {
        start = static_cast<std::uint64_t>(static_cast<std::streamoff>(file.tellg()));
    }
    LineSource lines(o.alignmentFile == "-" ? static_cast<std::istream&>(std::cin) : file);
    std::string_view firstLine;
    if (lines.next(firstLine)) {
        lines.giveAgain();
    }
    if (const std::string compressed = compressedMessage("alignment file", firstLine); !compressed.empty()) {
        ERROR(compressed);
    }
    if (isStockholmHeader(std::string(firstLine))) {
        unsigned int further = 0;
        if (streamsAlignment(st)) {
            auto streamed = std::make_unique<StreamedStockholmAlignment>();
            streamed->readPieces(lines, {o.alignmentFile, file.identity()}, start, further);
            st.streamed = std::move(streamed);
        } else {
            st.alignment.readStockholm(lines, further);
        }
        noteAlignmentsLeftOut(further);
    } else if (streamsAlignment(st)) {
        // A pipe (a FIFO, or a process substitution like <(...)) cannot be
        // read a second time: it is held.
        auto streamed = std::make_unique<StreamedFastaAlignment>();
        streamed->readNamesAndLengths(lines, {o.alignmentFile, file.identity()});
        if (streamed->size() > 0) {
            st.streamed = std::move(streamed);
        }
    } else {
        st.alignment.readFasta(lines);
    }
    if (o.verbose >= 1) {
        std::cout << "Alignment length and size: " << st.rows().getLength() << " " << st.rows().size()
                  << std::endl;
    }
}

// ------------------------------------------------------ options checks

// Ends the run at the first option word that the tool does not know.
void refuseUnknownOptions(int argc, char** argv) {
    const std::string unknown = findUnknownOption(argc, argv);
    if (!unknown.empty()) {
        ERROR("Unknown option: " + quotedInput(unknown));
    }
}

// Standard input can feed one file only.
void refuseStandardInputTwice(const RunOptions& o) {
    if (o.inputFile == "-" && o.alignmentFile == "-") {
        ERROR("Standard input can give the input (-i -) or the alignment (-a -), not both.");
    }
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
    const OutputFormat* output = findOutputFormat(o.outputFormat);
    if (output != nullptr && output->writesRows) {
        ERROR("--all cannot write output id " + std::to_string(o.outputFormat) +
              ", which writes the rows of an alignment; choose an output of one structure.");
    }
}

// The reader of the input id or, for --if auto, the one the content asks
// for. Compressed data and the tool's reports are refused, and a reader that
// takes any text refuses an input of another format or hands it over
// (readerFor). Read as a region list (id 1), an input that looks like
// another format gets a hint on standard error before the reader runs.
Reader chooseReader(RunState& st, std::string_view text) {
    RunOptions& o = st.options;
    std::string what = "input id " + std::to_string(o.inputFormat);
    const std::string refusedByAll = "--all reads the records of " + recordFormatsText() + ", not ";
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
                ERROR(refusedByAll + what + ".");
            }
            return alignedFastaReader();
        }
        o.inputFormat = detection.id;
    } else if (const InputFormat* given = findInputFormat(o.inputFormat)) {
        const Detection detection = detectInputFormat(text);
        const ReaderChoice choice = readerFor(*given, detection);
        if (!choice.refusal.empty()) {
            ERROR(choice.refusal);
        }
        if (!choice.note.empty()) {
            std::cerr << choice.note << std::endl;
        }
        o.inputFormat = static_cast<int>(choice.format->id);
    }
    const InputFormat* format = findInputFormat(o.inputFormat);
    if (format == nullptr) {
        ERROR("Unknown input format id!");
    }
    if (o.all && format->splitRecords == nullptr) {
        ERROR(refusedByAll + what + ".");
    }
    return format->read;
}

// The first lines of a Stockholm input file, as far as the format detection
// reads them (the first line that is neither blank nor a comment, and the
// next line that is not blank); false when the file does not begin with
// the Stockholm header.
bool readStockholmHead(const std::string& name, std::string& head) {
    std::ifstream file;
    if (!openForReading(file, name)) {
        return false;
    }
    LineSource lines(file);
    std::string_view line;
    if (!lines.next(line) || !isStockholmHeader(std::string(line))) {
        return false;
    }
    head.clear();
    bool dataSeen = false;
    do {
        head += line;
        if (!lines.endedByInputEnd()) {
            head += '\n';
        }
        if (isBlankLine(line)) {
            continue;
        }
        if (dataSeen) {
            break;
        }
        dataSeen = line[0] != '#';
    } while (lines.next(line));
    return true;
}

// The input text: the whole input, or, for an input that its reader reads
// again from its regular file (readsFileAgain: Stockholm), only its first
// lines, when the detection names that format in them as it would in the
// whole text (its answer comes from those lines alone) and the alignment
// may be read in passes as for -a (not beside -a, which the reader
// refuses; not with --all). False when the input cannot be opened.
bool readInputText(RunState& st, std::string& text) {
    const RunOptions& o = st.options;
    const InputFormat* given = findInputFormat(o.inputFormat);
    const bool mayStream = o.inputFile != "-" && isRegularFile(o.inputFile) && !o.all && o.alignmentFile.empty() &&
                           findOutputFormat(o.outputFormat) != nullptr &&
                           (o.inputAuto || (given != nullptr && given->readsFileAgain));
    if (mayStream && readStockholmHead(o.inputFile, text)) {
        const InputFormat* detected = inputFormatDetectedAs(detectInputFormat(text).kind);
        if (detected != nullptr && detected->readsFileAgain && (o.inputAuto || detected == given)) {
            st.streamedInputFile = o.inputFile;
            return true;
        }
    }
    return readWholeInput(o.inputFile, text);
}

// ------------------------------------------------------------ --compare

// The reference of --compare: its whole text and the reader chosen for it
// (null without --compare).
struct Reference {
    std::string text;
    Reader read = nullptr;
    int format = 0;
};

// A run state for reading the reference: the run's options with the
// reference as the input, read with --compare-if, without an alignment and
// without progress messages.
RunState referenceState(const RunState& st) {
    RunState ref;
    ref.argc = st.argc;
    ref.argv = st.argv;
    ref.options = st.options;
    RunOptions& o = ref.options;
    o.inputFile = st.options.compare;
    o.alignmentFile.clear();
    o.verbose = 0;
    o.inputAuto = o.compareIf == "auto";
    if (!o.inputAuto) {
        o.inputFormat = ::stoi(o.compareIf);
    }
    o.all = false;
    ref.sequenceLength = o.length;
    return ref;
}

// Reads the reference file and chooses its reader as --if chooses the
// input's; an aligned FASTA file holds no structure.
Reference chooseReference(const RunState& st) {
    Reference reference;
    if (st.options.compare.empty()) {
        return reference;
    }
    if (!readWholeInput(st.options.compare, reference.text)) {
        ERROR(openFailureMessage("Error opening reference file!", st.options.compare));
    }
    RunState ref = referenceState(st);
    reference.read = chooseReader(ref, reference.text);
    if (reference.read == alignedFastaReader()) {
        ERROR("The reference (--compare) is an aligned FASTA file, which holds no structure.");
    }
    reference.format = ref.options.inputFormat;
    const InputFormat* format = findInputFormat(reference.format);
    if (st.options.all && format->splitRecords == nullptr) {
        ERROR("--all compares record by record, but the reference (--compare) is " + withId(*format) +
              ", which holds one structure; give the reference as " + recordFormatsText() + ".");
    }
    return reference;
}

// The reference structure from its text (the whole file, or one record with
// --all).
void readReference(RunState& st, const Reference& reference, std::string_view text) {
    RunState ref = referenceState(st);
    ref.options.inputAuto = false;
    ref.options.inputFormat = reference.format;
    ref.inputText = text;
    TextStream in(text);
    reference.read(ref, in);
    st.reference.structure = std::move(ref.structure);
    st.reference.sequence = ref.sequence;
    st.reference.strands = std::move(ref.strands);
    st.reference.length =
        ref.sequence.empty() ? ref.sequenceLength : static_cast<unsigned int>(ref.sequence.size());
}

// Without --all: the first record of a reference that holds several, with a
// note (the reader's own note would name the input).
std::string firstReferenceRecord(const Reference& reference) {
    const InputFormat* format = findInputFormat(reference.format);
    if (format->splitRecords == nullptr) {
        return reference.text;
    }
    const std::vector<RecordText> records = format->splitRecords(reference.text);
    if (records.size() <= 1) {
        return reference.text;
    }
    std::cerr << "Note: the reference (--compare) holds " << records.size() - 1 << " more record"
              << (records.size() == 2 ? "" : "s") << " after the first; only the first was compared." << std::endl;
    return std::string(records.front().text);
}

// With --all: the reference's records, as many as the input's, matched in
// order.
std::vector<RecordText> referenceRecords(const Reference& reference, std::size_t count) {
    const std::vector<RecordText> records = findInputFormat(reference.format)->splitRecords(reference.text);
    if (records.size() != count) {
        ERROR("With --all the records are compared in order, but the input holds " + std::to_string(count) +
              " and the reference (--compare) " + std::to_string(records.size()) + ".");
    }
    return records;
}

// A record and its reference record that both have a name must have the same.
void requireSameName(const std::string& name, const RecordText& reference) {
    if (!name.empty() && !reference.name.empty() && name != reference.name) {
        ERROR("The record is named \"" + quotedInput(name) + "\" and the reference's record \"" +
              quotedInput(reference.name) + "\": with --all the records are compared in order, and their names must "
              "agree.");
    }
}

// The message for an exception that escaped a conversion (an allocation that
// cannot be met, above all); called while it is handled.
std::string escapedFailureMessage() {
    try {
        throw;
    } catch (const MemoryBoundExceeded& e) {
        const double mib = 1024.0 * 1024.0;
        return "Not enough memory to convert this input.\nIt needs " +
               std::to_string(static_cast<long long>(e.needed() / mib)) + " MiB, more than the " +
               std::to_string(static_cast<long long>(e.bound() / mib)) +
               " MiB a conversion may use (a tenth of the free memory, at most " +
               std::to_string(static_cast<long long>(kMemoryCeiling / mib)) + " MiB).";
    } catch (const std::bad_alloc&) {
        return "Not enough memory to convert this input.";
    } catch (const std::length_error&) {
        return "Not enough memory to convert this input.";
    } catch (const std::exception& e) {
        return std::string("Unexpected failure: ") + e.what();
    } catch (...) {
        return "Unexpected failure.";
    }
}

// The --matrix file for output 8.
void readMatrixFile(RunState& st) {
    RunOptions& o = st.options;
    if (!o.matrixFile.empty()) {
        // A command file names files inside the root only, links resolved.
        if (o.matrixFromCommandFile) {
            if (!staysInsideFolder(o.matrixFile) || !resolvesInsideRoot(o.root + o.matrixFile, o.root)) {
                ERROR("The matrix file named in the command file must stay inside the --root folder.");
            }
            o.matrixFile = o.root + o.matrixFile;
        }
        std::ifstream file;
        if (!openForReading(file, o.matrixFile)) {
            ERROR(openFailureMessage("Error opening matrix file!", o.matrixFile));
        }
        st.statisticsMatrix = readPlainMatrix(file);
    }
}

// Step 4 from the reader on: one text, the whole input or one record with
// --all, read into the run state.
void readText(RunState& st, std::string_view text, Reader read) {
    st.inputText = text;
    TextStream in(text);
    read(st, in);
    st.inputText = std::string_view();
    nameStrands(st.strands, st.ownName);
}

// --join-strands: a structure of several strands becomes one chain, with a
// note (whose names the structure: "structure", "reference (--compare)").
void joinStrands(const RunOptions& o, Strands& strands, const char* whose) {
    if (o.joinStrands && strands.several()) {
        std::cerr << "Note: the " << strands.count() << " strands of the " << whose
                  << " were joined into one chain (--join-strands)." << std::endl;
        strands = Strands();
    }
}

// A step that moves positions (--collapse, --expand, --subset) would leave
// the strand breaks where they were: before the steps, a structure of
// several strands is refused, unless --join-strands made it one chain.
void refuseMovingStrands(const RunState& st) {
    const RunOptions& o = st.options;
    const char* option = o.collapse >= 0 ? "--collapse" : o.expand >= 0 ? "--expand" : "--subset";
    if (!st.strands.several() || (o.collapse < 0 && o.expand < 0 && st.subsetRanges.empty())) {
        return;
    }
    // The length as read: the sequence's, or the structure's own.
    const std::size_t length = st.sequence.empty() ? st.sequenceLength : st.sequence.size();
    ERROR(std::string(option) + " moves the positions of the structure, which has " +
          strandLayoutText(st.strands, length) +
          ": its strand breaks would shift. Give --join-strands to treat the strands as one chain.");
}

// An output that has no mark for strands refuses a structure of several.
void refuseSeveralStrands(const RunState& st, const OutputFormat& output) {
    if (output.carriesStrands || !st.strands.several()) {
        return;
    }
    ERROR("The structure has " + strandLayoutText(st.strands, st.sequenceLength) + ", which output id " +
          std::to_string(st.options.outputFormat) + " cannot mark: outputs " + strandOutputsText() +
          " carry strands. Give --join-strands to write them as one chain.");
}

// Steps 5 to 7 on what was read; with --compare, the reference (the text
// of its structure) is read after the steps.
void convertRead(RunState& st, const Reference* reference = nullptr, std::string_view referenceText = {}) {
    const RunOptions& o = st.options;
    replaceUnprintableLetters(st);
    readMatrixFile(st);
    joinStrands(o, st.strands, "structure");
    refuseMovingStrands(st);
    transform(st);
    if (reference != nullptr && reference->read != nullptr) {
        readReference(st, *reference, referenceText);
        joinStrands(o, st.reference.strands, "reference (--compare)");
    }
    const OutputFormat* output = findOutputFormat(o.outputFormat);
    if (output == nullptr) {
        ERROR("Unknown output format id!");
    }
    refuseGappedMolecule(st, *output);
    refuseSeveralStrands(st, *output);
    // The sequence may have been taken from a row of the alignment since.
    replaceUnprintableLetters(st);
    output->write(st, std::cout);
    std::cout.flush();
}

// --all: the records converted one after the other, each from a fresh run
// state; a record that fails ends only itself (recordruns). The input is
// read a window at a time (RecordWindow, in a mapping a child process
// shares), never held whole: the first window holds at least what the
// format detection reads of it. With --compare, each record is compared
// with the reference's record in the same place: the whole input comes into
// one window first, so that the numbers of records are checked before any
// output; the header first, the totals of the records that succeeded last.
// Returns the exit code.
int convertEachRecordIn(RunState& st) {
    const RunOptions& o = st.options;
    std::ifstream file;
    const bool standardInput = o.inputFile == "-";
    if (!standardInput && !openForReading(file, o.inputFile)) {
        ERROR(openFailureMessage("Error opening input file!", o.inputFile));
    }
    RecordWindow window(standardInput ? static_cast<std::istream&>(std::cin) : file, standardInput);
    while (!window.atEnd() && detectInputFormat(window.text()).reach >= window.text().size()) {
        window.readOn(0);
    }
    const Reader read = chooseReader(st, window.text());
    const Reference reference = chooseReference(st);
    const bool comparing = reference.read != nullptr;
    while (comparing && !window.atEnd()) {
        window.readOn(0);
    }
    RecordBatches batches(window, findInputFormat(st.options.inputFormat)->splitRecords);
    if (!batches.next()) {
        ERROR("The input holds no record to convert.");
    }
    std::vector<RecordText> references;
    if (comparing) {
        references = referenceRecords(reference, batches.records().size());
    }
    ComparisonTotals totals;
    std::function<void(std::string_view)> sum;
    if (comparing) {
        std::cout << comparisonHeader() << '\n';
        sum = [&](std::string_view piece) { totals.take(piece); };
    }
    const std::string unnamed = inputName(st) + "_";
    st.ctLines = std::make_shared<CtTable>();
    std::size_t first = 0;  // the index of the batch's first record
    bool ready = true;      // the first batch is
    const auto nextBatch = [&](std::size_t before) -> RecordBatch {
        first = before;
        if (!ready && !batches.next()) {
            return RecordBatch{};
        }
        ready = false;
        // A batch that reaches the end of the input holds every record left.
        return RecordBatch{batches.records().size(), window.atEnd()};
    };
    const int exitCode = convertEachRecord(
        nextBatch,
        [&](std::size_t k) {
            const RecordText& text = batches.records()[k - first];
            RunState record = stateForRecord(st);
            record.ownName = text.name;
            record.recordName = record.ownName.empty() ? unnamed + std::to_string(k + 1) : record.ownName;
            try {
                if (comparing) {
                    requireSameName(record.ownName, references[k]);
                }
                readText(record, text.text, read);
                convertRead(record, comparing ? &reference : nullptr,
                            comparing ? std::string_view(references[k].text) : std::string_view());
            } catch (const std::exception&) {
                // The same message as ribomorphMain's, for this record alone.
                ERROR(escapedFailureMessage());
            }
        },
        sum);
    if (comparing) {
        std::cout << comparisonLine(kTotalsName, totals.counts()) << std::endl;
    }
    return exitCode;
}

// The words of the command file (--commands), checked like the command
// line's.
void readCommandFile(RunState& st) {
    const RunOptions& o = st.options;
    if (!o.commands.empty()) {
        std::ifstream file;
        if (!openForReading(file, o.commands)) {
            ERROR(openFailureMessage("Error opening command file.", o.commands));
        }
        int count = 0;
        st.commandArgs = streamToCommands(file, count, "mainprogramtemplate");
        refuseUnknownOptions(st.commandArgs.count(), st.commandArgs.argv());
    }
}

}  // namespace

void helpOutput(std::ostream& os) {
    os << "usage: ribomorph -i inputfile --if inputformat --of outputformat --collapse id "
          "--consensus frac --diag-zero n --expand expandid -a alignmentfile --gap-frac-alpha "
          "alpha --matrix filename --offset indexoffset -l threshold --length length --stem-min "
          "minstemlength --wc row"
       << '\n'
       << "Input format ids (--if):\n";
    writeInputIdLines(os);
    os << "  auto  chosen from the content (--verbose 1 names it)\n"
          "Output format ids (--of):\n";
    writeOutputIdLines(os);
    os << "--notation classic|dotbracket|wuss: how bracket lines mark pairs (default classic).\n"
          "-i - reads standard input; --all converts every record; --version, -V.\n"
          "--list-formats writes the format ids for scripts, tab-separated: kind, id, name, records,\n"
          "  sequence, auto.\n"
          "--nested keeps the largest nested subset of the pairs (after --subset).\n"
          "Strands ('&' or '+' in bracket lines, CT chain breaks): outputs " << strandOutputsText() << "\n"
          "  keep them; --join-strands makes one chain of them for the others.\n"
          "--compare FILE: the reference of the comparison output, read as --compare-if id|auto (default\n"
          "  auto); --slip 1 lets a pair be one position off.\n"
          "--values FILE fills the bases of the drawings (21, 22) by a value per position (--value-style\n"
          "  shape|scale, --value-range MIN:MAX); --highlight 10-20,35-40 marks ranges of positions.\n"
          "--rotate DEGREES turns the radiate drawing (21) clockwise, --flip mirrors it left to right;\n"
          "  --letters keeps the arc diagram's (22) letters at any length.\n"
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
    bool listFormats = false;
    getArg("-list-formats", listFormats, argc, argv);
    if (listFormats) {
        writeFormatListing(std::cout);
        return 0;
    }
    getArg("-root", o.root, argc, argv, o.root);
    addSlash(o.root);
    getArg("-commands", o.commands, argc, argv, o.commands);
    addPathIfRelative(o.commands, o.root);
    readCommandFile(st);

    readOptions(st);
    writeLog(st);
    refuseStandardInputTwice(o);
    refuseAllWithAlignment(o);
    checkDrawingLayout(o);
    readDrawingData(st);

    if (!o.alignmentFile.empty()) {
        readAlignment(st);
    }

    if (o.all) {
        return convertEachRecordIn(st);
    }
    Reference reference;
    {
        std::string text;
        if (!readInputText(st, text)) {
            ERROR(openFailureMessage("Error opening input file!", o.inputFile));
        }
        Reader read = chooseReader(st, text);
        reference = chooseReference(st);
        if (const InputFormat* format = findInputFormat(o.inputFormat);
            format != nullptr && format->firstRecordName != nullptr) {
            st.ownName = format->firstRecordName(text);
        }
        readText(st, text, read);
    }
    std::string referenceText;
    if (reference.read != nullptr) {
        referenceText = firstReferenceRecord(reference);
    }
    convertRead(st, &reference, referenceText);
    return 0;
}

int ribomorphMain(int argc, char** argv) {
    // Standard output gets its own buffer; it is flushed at every exit, and
    // a write that fails ends the run with exit code 1. The standard streams
    // stay in step with C's (no sync_with_stdio(false)): the input is read
    // in large pieces and standard error is written unbuffered either way,
    // and leaving them saves a small run the buffers of all six streams
    // (a quarter of the CPU of one small record).
    CheckedStream checkedOutput(std::cout, STDOUT_FILENO);
    try {
        const int code = runRibomorph(argc, argv);
        std::cout.flush();
        return code;
    } catch (...) {
        std::cerr << escapedFailureMessage() << std::endl;
    }
    return 1;
}
