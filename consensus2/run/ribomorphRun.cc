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

#include "../../numerics/vectornumerics.h"
#include "../../tools2/FileName.h"
#include "../../tools2/InputFile.h"
#include "../../tools2/StringTools.h"
#include "../../tools2/debug.h"
#include "../CompensationScorer.h"
#include "../align/alignhelp.h"
#include "../analysis/comparison.h"
#include "../analysis/nesting.h"
#include "../batch/recordruns.h"
#include "../batch/recordwindow.h"
#include "../convert/conversion.h"
#include "../convert/formatdetect.h"
#include "../convert/formattable.h"
#include "../core/records.h"
#include "../formats/formats.h"
#include "../formats/matrixhelp.h"
#include "../formats/stockholm.h"
#include "logfile.h"
#include "optiontable.h"
#include "../batch/outputguard.h"

namespace {

// The program's messages: warnings and notes on the error stream, progress
// on the output stream, each with a line end as it comes (standard error is
// tied to standard output, which is flushed first). A record of --all has
// streams of its own.
class StreamMessages : public ribomorph::Messages {
public:
    StreamMessages(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    void warning(std::string_view text) override { err_ << text << std::endl; }
    void note(std::string_view text) override { err_ << text << std::endl; }
    void progress(std::string_view text) override { out_ << text << std::endl; }

private:
    std::ostream& out_;
    std::ostream& err_;
};

// ---------------------------------------------------------------- options

// The checks of --compare, --compare-if and --slip, which belong together
// and to output id 23: each without the others it needs ends the run. A
// reference named in the command file lies inside --root.
void checkComparisonOptions(RunState& st) {
    RunOptions& o = st.options;
    const bool comparing = !o.compare.empty();
    if (comparing) {
        o.compare = pathInsideRoot(st, "--compare", o.compare);
    }
    const auto given = [&](const char* name) {
        return isPresent(name, st.argc, st.argv) || isPresent(name, st.commandArgs.count(), st.commandArgs.argv());
    };
    if (!comparing && (given("-compare-if") || given("-slip"))) {
        failWith(ribomorph::ErrorKind::usage,
                 "--compare-if and --slip describe the reference of --compare FILE, which is not given.");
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
        failWith(ribomorph::ErrorKind::usage, "--compare FILE compares the structure with a reference and writes the "
                                              "result as output id " +
                                                  comparisonId + ": give --of " + comparisonId + ".");
    }
    if (!comparing && comparisonOutput) {
        failWith(ribomorph::ErrorKind::usage, "Output id " + comparisonId +
                                                  " compares the structure with a reference structure: give it with "
                                                  "--compare FILE.");
    }
    if (comparing && (o.compare == "-") && (o.inputFile == "-" || o.alignmentFile == "-")) {
        failWith(ribomorph::ErrorKind::usage,
                 "Standard input can give one file only: the input, the alignment or the reference (--compare -).");
    }
}

// Every option of the table that the run reads, from the command file's
// words and the command line (optiontable), then the checks of the options
// that belong together.
void readOptions(RunState& st) {
    readOptionPhase(st, OptionPhase::run);
    checkComparisonOptions(st);
    st.options.lengthGiven = isPresent("-length", st.argc, st.argv) || isPresent("a", st.argc, st.argv);
    st.sequenceLength = st.options.length;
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
        st.messages().warning(refused);
    }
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

// --rotate and --flip turn the radiate drawing, --letters keeps the arc
// diagram's letters: each refused for another output.
void checkDrawingLayout(const RunOptions& o) {
    const OutputFormat* output = findOutputFormat(o.outputFormat);
    if (output == nullptr) {
        return;  // the writer refuses the id
    }
    if ((o.rotateGiven || o.flip) && !output->turnsDrawing) {
        failWith(ribomorph::ErrorKind::usage, "--rotate and --flip turn the radiate drawing: give --of 21.");
    }
    if (o.letters && !output->keepsLetters) {
        failWith(ribomorph::ErrorKind::usage, "--letters keeps the letters of the arc diagram: give --of 22.");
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
    d = drawingSettings(o.valueStyle, o.valueRange, o.highlight, !o.valuesFile.empty());
    if (o.valuesFile.empty()) {
        return;
    }
    const std::string path = pathInsideRoot(st, "--values", o.valuesFile);
    if (path == "-") {
        ERROR("--values reads a file, not standard input: name the file.");
    }
    std::string text;
    if (!readWholeInput(path, text)) {
        openFailure("Error opening values file!", path);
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
    const bool standardInput = o.alignmentFile == "-";
    if (!standardInput && !file.open(o.alignmentFile)) {
        openFailure("Error opening alignment file!", o.alignmentFile);
    } else if (!standardInput) {
        start = static_cast<std::uint64_t>(static_cast<std::streamoff>(file.tellg()));
    }
    LineSource lines(standardInput ? static_cast<std::istream&>(std::cin) : file, standardInput);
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
        noteAlignmentsLeftOut(further, st.messages());
    } else if (streamsAlignment(st)) {
        // A pipe (a FIFO, or a process substitution like <(...)) cannot be
        // read a second time: it is held.
        auto streamed = std::make_unique<StreamedFastaAlignment>();
        streamed->readNamesAndLengths(lines, {o.alignmentFile, file.identity()}, st.messages());
        if (streamed->size() > 0) {
            st.streamed = std::move(streamed);
        }
    } else {
        st.alignment.readFasta(lines, st.messages());
    }
    if (o.verbose >= 1) {
        st.messages().progress("Alignment length and size: " + std::to_string(st.rows().getLength()) + " " +
                               std::to_string(st.rows().size()));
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
    ref.sink = st.sink;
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
        openFailure("Error opening reference file!", st.options.compare);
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
    st.reference.structure = ref.structure.takeStems();
    st.reference.sequence = ref.sequence;
    st.reference.strands = std::move(ref.strands);
    st.reference.length =
        ref.sequence.empty() ? ref.sequenceLength : static_cast<unsigned int>(ref.sequence.size());
}

// Without --all: the first record of a reference that holds several, with a
// note (the reader's own note would name the input).
std::string firstReferenceRecord(const Reference& reference, ribomorph::Messages& messages) {
    const InputFormat* format = findInputFormat(reference.format);
    if (format->splitRecords == nullptr) {
        return reference.text;
    }
    const std::vector<RecordText> records = format->splitRecords(reference.text);
    if (records.size() <= 1) {
        return reference.text;
    }
    messages.note("Note: the reference (--compare) holds " + std::to_string(records.size() - 1) + " more record" +
                  (records.size() == 2 ? "" : "s") + " after the first; only the first was compared.");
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

// The --matrix file for output 8.
void readMatrixFile(RunState& st) {
    RunOptions& o = st.options;
    if (!o.matrixFile.empty()) {
        o.matrixFile = pathInsideRoot(st, "--matrix", o.matrixFile);
        std::ifstream file;
        if (!openForReading(file, o.matrixFile)) {
            openFailure("Error opening matrix file!", o.matrixFile);
        }
        st.statisticsMatrix = readPlainMatrix(file);
    }
}

// Steps 5 to 7 on what was read, the result written to out; with --compare,
// the reference (the text of its structure) is read after the steps.
void convertRead(RunState& st, std::ostream& out, const Reference* reference = nullptr,
                 std::string_view referenceText = {}) {
    replaceUnprintableLetters(st);
    readMatrixFile(st);
    joinStrands(st.options, st.strands, "structure", st.messages());
    refuseMovingStrands(st);
    transform(st);
    if (reference != nullptr && reference->read != nullptr) {
        readReference(st, *reference, referenceText);
        joinStrands(st.options, st.reference.strands, "reference (--compare)", st.messages());
    }
    writeResult(st, out);
    out.flush();
}

// --all: the records converted one after the other, each from a fresh run
// state; a record that fails ends only itself (recordruns). The input is
// read a window at a time (RecordWindow), never held whole: the first window holds at least what the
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
        openFailure("Error opening input file!", o.inputFile);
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
        [&](std::size_t k, std::ostream& out, std::ostream& err) {
            const RecordText& text = batches.records()[k - first];
            StreamMessages messages(out, err);
            RunState record = stateForRecord(st);
            record.sink = &messages;
            record.ownName = text.name;
            record.recordName = record.ownName.empty() ? unnamed + std::to_string(k + 1) : record.ownName;
            if (comparing) {
                requireSameName(record.ownName, references[k]);
            }
            readText(record, text.text, read);
            convertRead(record, out, comparing ? &reference : nullptr,
                        comparing ? std::string_view(references[k].text) : std::string_view());
        },
        std::cout, std::cerr, sum);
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
            openFailure("Error opening command file.", o.commands);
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
    writeOptionUsage(os);
    os << "Every option and format: man ribomorph (doc/ribomorph.1)." << std::endl;
}

void parameterOutput(std::ostream& os, int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        os << argv[i] << " ";
    }
    os << std::endl;
}

int runRibomorph(int argc, char** argv) {
    StreamMessages streams(std::cout, std::cerr);
    RunState st;
    st.argc = argc;
    st.argv = argv;
    st.sink = &streams;
    RunOptions& o = st.options;

    refuseUnknownOptions(argc, argv);
    readOptionPhase(st, OptionPhase::help);
    if (argc <= 1 || o.help) {
        helpOutput(std::cout);
        return 0;
    }
    readOptionPhase(st, OptionPhase::version);
    if (o.version) {
        std::cout << "ribomorph " << RIBOMORPH_VERSION << std::endl;
        return 0;
    }
    readOptionPhase(st, OptionPhase::listing);
    if (o.listFormats) {
        writeFormatListing(std::cout);
        return 0;
    }
    readOptionPhase(st, OptionPhase::start);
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
            openFailure("Error opening input file!", o.inputFile);
        }
        Reader read = chooseReader(st, text);
        reference = chooseReference(st);
        takeFirstRecordName(st, text);
        readText(st, text, read);
    }
    std::string referenceText;
    if (reference.read != nullptr) {
        referenceText = firstReferenceRecord(reference, st.messages());
    }
    convertRead(st, std::cout, &reference, referenceText);
    return 0;
}

void reportFailure(const ribomorph::Error& error) {
    std::cerr << error.text() << std::endl;
}

int ribomorphMain(int argc, char** argv) {
    // Standard output gets its own buffer; it is flushed at every end, and
    // a write that fails ends the run with exit code 1. The standard streams
    // stay in step with C's (no sync_with_stdio(false)): the input is read
    // in large pieces and standard error is written unbuffered either way,
    // and leaving them saves a small run the buffers of all six streams
    // (a quarter of the CPU of one small record).
    CheckedStream checkedOutput(std::cout, STDOUT_FILENO);
    try {
        const int code = runRibomorph(argc, argv);
        checkedOutput.flush();
        return code;
    } catch (...) {
        ribomorph::Error error = errorOfCurrentException();
        // Standard error is tied to standard output: what the run wrote
        // before it failed goes out first. Where that write fails, the
        // failure to write is the one reported; once one failed, nothing
        // more goes out.
        if (!checkedOutput.failed()) {
            try {
                checkedOutput.flush();
            } catch (...) {
                error = errorOfCurrentException();
            }
        }
        checkedOutput.stopRaising();
        reportFailure(error);
    }
    return 1;
}
