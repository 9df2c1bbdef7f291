// The public interface (include/ribomorph/ribomorph.h) over the library: each
// call builds a run state as the command line would for the same options,
// goes through the same reader, steps and writer (conversion, formattable),
// and gives back plain values. Every failure leaves as ribomorph::Error.
#include "../../include/ribomorph/ribomorph.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "../../tools2/FileName.h"
#include "../../tools2/InputFile.h"
#include "../../tools2/StringTools.h"
#include "../../tools2/debug.h"
#include "../analysis/nesting.h"
#include "../convert/conversion.h"
#include "../convert/formatdetect.h"
#include "../convert/formattable.h"
#include "../convert/runstate.h"
#include "../drawing/drawingdata.h"
#include "../formats/formats.h"
#include "../formats/matrixhelp.h"
#include "../formats/stockholm.h"
#include "../notation/helixplacement.h"

namespace ribomorph {

namespace {

// The call, with whatever escapes it as the error the tool reports
// (errorOfCurrentException), placed in the file where one is given.
template <typename Call>
auto guarded(Call&& call, const std::string& file = std::string()) -> decltype(call()) {
    try {
        return call();
    } catch (...) {
        Error error = errorOfCurrentException();
        if (!file.empty()) {
            error.inFile(file);
        }
        throw error;
    }
}

// ------------------------------------------------ structures and states

PageOrigin originOf(const PairPages& pages) {
    if (pages.empty()) {
        return PageOrigin::none;
    }
    return pages.source() == PairPages::Source::stockholm ? PageOrigin::stockholm : PageOrigin::brackets;
}

// What a run state holds of the structure after reading or a step. A
// region list may give helices of a billion pairs: their pairs are counted
// against the memory bound before they are listed.
Structure structureOf(const RunState& st) {
    requireMemory(4.0 * sizeof(Pair) * st.structure.pairBound());
    Structure s;
    s.name = st.ownName;
    s.file = st.options.inputFile;
    s.sequence = st.sequence;
    s.length = st.sequenceLength;
    s.pageOrigin = originOf(st.inputPages);
    for (const auto& [first, second] : st.structure.pairList()) {
        const int page = s.pageOrigin == PageOrigin::none ? 0 : st.inputPages.rankOf(first, second);
        s.pairs.push_back({first, second, page});
    }
    s.strandStarts.assign(st.strands.starts.begin(), st.strands.starts.end());
    s.strandNames = st.strands.names;
    return s;
}

// The strands of the structure as the run state holds them; they must fit
// its positions.
Strands strandsOf(const Structure& s) {
    Strands strands;
    for (const std::size_t start : s.strandStarts) {
        if (start > 4294967295u) {
            failWith(ErrorKind::usage, "A strand of the structure starts beyond any position.");
        }
        strands.starts.push_back(static_cast<unsigned int>(start));
    }
    strands.names = s.strandNames;
    if (!strands.names.empty() && strands.names.size() != strands.count()) {
        failWith(ErrorKind::usage, "The structure names " + std::to_string(strands.names.size()) +
                                       " strands but has " + std::to_string(strands.count()) + ".");
    }
    requireStrandsFit(strands, s.sequence.empty() ? s.length : s.sequence.size());
    return strands;
}

// The pairs as the working structure's pair list (the helices the readers
// build, runs of stacked pairs with their letters from the sequence, are
// made from it when asked for); and the pages the pairs have, where given.
void putStructure(RunState& st, const Structure& s) {
    CellList cells;
    std::vector<std::pair<int, int>> paged;
    std::vector<int> ranks;
    for (std::size_t k = 0; k < s.pairs.size(); ++k) {
        const Pair& pair = s.pairs[k];
        if (pair.first < 0 || pair.first >= pair.second) {
            failWith(ErrorKind::usage, "Pair " + std::to_string(k + 1) + " of the structure is (" +
                                           std::to_string(pair.first) + ", " + std::to_string(pair.second) +
                                           "): a pair is given by two positions from 0, the lower first.");
        }
        cells.emplace_back(pair.first, pair.second);
        if (s.pageOrigin != PageOrigin::none && pair.page >= 0) {
            paged.emplace_back(pair.first, pair.second);
            ranks.push_back(pair.page);
        }
    }
    sortCells(cells);
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    // The steps take the pairs as they are; stems, runs of stacked pairs
    // with their letters, are made when a step or a writer asks.
    st.structure.setPairs(std::move(cells), s.sequence);
    if (s.pageOrigin != PageOrigin::none) {
        const auto source = s.pageOrigin == PageOrigin::stockholm ? PairPages::Source::stockholm
                                                                  : PairPages::Source::brackets;
        st.inputPages = PairPages(std::move(paged), ranks, source);
    }
}

// A run state holding the structure, as a reader leaves it.
RunState stateOf(const Structure& s, Messages& messages) {
    RunState st;
    st.sink = &messages;
    st.options.inputFile = s.file;
    st.ownName = s.name;
    st.sequence = s.sequence;
    st.sequenceLength = static_cast<unsigned int>(s.length);
    putStructure(st, s);
    st.strands = strandsOf(s);
    return st;
}

// The rows and the structure of an alignment in a run state, as -a and the
// input give them.
RunState stateOf(const Alignment& alignment, Messages& messages) {
    RunState st = stateOf(alignment.structure, messages);
    for (const AlignedRow& row : alignment.rows) {
        st.alignment.addSequence(row.sequence, row.name);
    }
    return st;
}

int rowNumber(std::size_t row) {
    if (row > 2147483646u) {
        failWith(ErrorKind::usage, "Row " + std::to_string(row) + " is beyond any alignment.");
    }
    return static_cast<int>(row);
}

// ------------------------------------------------------------ reading

RunState readingState(const ReadOptions& options, Messages& messages) {
    RunState st;
    st.sink = &messages;
    RunOptions& o = st.options;
    o.inputFormat = inputFormatId(options.format);
    o.inputAuto = o.inputFormat == 0;
    o.inputFile = options.file;
    o.length = static_cast<unsigned int>(options.length);
    o.lengthGiven = options.length > 0;
    o.stemMin = options.stemMin;
    o.threshold = options.threshold;
    st.keepLetterCase = options.keepCase;
    st.sequenceLength = o.length;
    return st;
}

// The reader of the text; an aligned FASTA text holds no structure.
Reader structureReader(RunState& st, const std::string& text) {
    const Reader read = chooseReader(st, text);
    if (read == alignedFastaReader()) {
        failWith(ErrorKind::usage, "The input is an aligned FASTA file, which holds no structure: read it as an "
                                   "alignment.");
    }
    return read;
}

// One text read as the command line reads it, and the steps after reading
// (none is asked for: the sequence and length settle). An input that
// brings the rows of an alignment (Stockholm) is no structure of one
// molecule: its rows would be lost and its gapped row taken for a sequence.
Structure readStructure(RunState& st, std::string_view text, Reader read) {
    ::readText(st, text, read);
    if (st.alignment.size() > 0) {
        failWith(ErrorKind::usage, "The input is an alignment, which holds a structure over its columns: read it "
                                   "as an alignment.");
    }
    replaceUnprintableLetters(st);
    transform(st);
    Structure s = structureOf(st);
    const InputFormat* format = findInputFormat(st.options.inputFormat);
    s.format = format != nullptr && format->word != nullptr ? format->word : "";
    return s;
}

Structure readFirst(std::string_view text, Messages& messages, const ReadOptions& options) {
    RunState st = readingState(options, messages);
    const std::string whole(text);
    const Reader read = structureReader(st, whole);
    takeFirstRecordName(st, whole);
    return readStructure(st, whole, read);
}

// The line of the text at which the view into it begins, less one.
std::size_t linesBefore(const std::string& text, std::string_view view) {
    const std::size_t offset = static_cast<std::size_t>(view.data() - text.data());
    return static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// ------------------------------------------------------------ writing

Notation notationOf(const std::string& word) {
    Notation notation = Notation::classic;
    if (!notationFromWord(word, notation)) {
        failWith(ErrorKind::usage, "Unknown notation \"" + quotedInput(word) + "\": use classic, dotbracket or wuss.");
    }
    return notation;
}

// The options of writing in the run state: the notation, the numbers, the
// matrix of output 8 and the data of the drawings, fitted to the output.
void putWriteOptions(RunState& st, int output, const WriteOptions& w) {
    RunOptions& o = st.options;
    o.outputFormat = output;
    o.notation = notationOf(w.notation);
    o.offset = w.offset;
    o.stemLength = w.stemLength;
    if (!w.matrix.empty()) {
        TextStream in(w.matrix);
        st.statisticsMatrix = readPlainMatrix(in);
    }
    const OutputFormat* row = findOutputFormat(output);
    if ((w.rotate != 0.0 || w.flip) && !row->turnsDrawing) {
        failWith(ErrorKind::usage, "Rotating and flipping are for the radiate drawing (output 21).");
    }
    if (w.letters && !row->keepsLetters) {
        failWith(ErrorKind::usage, "Keeping the letters is for the arc diagram (output 22).");
    }
    o.rotate = w.rotate;
    o.rotateGiven = w.rotate != 0.0;
    o.flip = w.flip;
    o.letters = w.letters;
    const bool drawingData = !w.values.empty() || !w.valueStyle.empty() || !w.valueRange.empty() ||
                             !w.highlight.empty();
    if (!drawingData) {
        return;
    }
    if (!findOutputFormat(output)->drawsData) {
        failWith(ErrorKind::usage, "Values and highlights are for the drawings (outputs 21 and 22).");
    }
    st.drawing = drawingSettings(w.valueStyle, w.valueRange, w.highlight, !w.values.empty());
    if (!w.values.empty()) {
        st.drawing.values = std::make_shared<const ValueFile>(parseValueFile(w.values, w.valuesName));
    }
}

// The steps settle the sequence and length (none is asked for), the writer
// writes.
std::string written(RunState& st) {
    transform(st);
    std::ostringstream os;
    writeResult(st, os);
    return os.str();
}

// An output the call may write: not the comparison (compare), and for
// writeRows an output of alignment rows.
int writableOutput(std::string_view format, bool rows) {
    const int id = outputFormatId(format);
    const OutputFormat* output = findOutputFormat(id);
    if (output->comparesWithReference) {
        failWith(ErrorKind::usage, "Output " + std::to_string(id) + " compares two structures: call compare.");
    }
    if (rows && !output->writesRows) {
        failWith(ErrorKind::usage, "Output " + std::to_string(id) + " writes one structure, not the rows of an "
                                   "alignment: call write with the structure.");
    }
    return id;
}

// ---------------------------------------------------------- alignments

// The reader of an alignment text, told by its first line as -a tells it.
Reader alignmentReader(RunState& st, std::string_view text) {
    const std::string_view first = text.substr(0, text.find('\n'));
    if (const std::string compressed = compressedMessage("alignment file", first); !compressed.empty()) {
        ERROR(compressed);
    }
    if (isStockholmHeader(std::string(first))) {
        st.options.inputFormat = inputFormatId("stockholm");
        return findInputFormat(st.options.inputFormat)->read;
    }
    return alignedFastaReader();
}

Alignment alignmentOf(const RunState& st) {
    Alignment alignment;
    for (unsigned int k = 0; k < st.alignment.size(); ++k) {
        alignment.rows.push_back({st.alignment.getName(k), st.alignment.getSequence(k)});
    }
    alignment.structure = structureOf(st);
    alignment.structure.name.clear();
    alignment.structure.sequence.clear();
    return alignment;
}

}  // namespace

// ------------------------------------------------------------- formats

std::vector<FormatInfo> inputFormats() {
    std::vector<FormatInfo> list;
    for (const InputFormat& format : ::inputFormats()) {
        list.push_back({static_cast<int>(format.id), format.word != nullptr ? format.word : "", format.usage, false});
    }
    return list;
}

std::vector<FormatInfo> outputFormats() {
    std::vector<FormatInfo> list;
    for (const OutputFormat& format : ::outputFormats()) {
        list.push_back({static_cast<int>(format.id), format.word != nullptr ? format.word : "", format.usage,
                        format.keepsSequenceCase});
    }
    return list;
}

int inputFormatId(std::string_view format) {
    if (format == "auto") {
        return 0;
    }
    const InputFormat* row = findInputFormat(format);
    if (row == nullptr) {
        failWith(ErrorKind::usage, "Unknown input format \"" + quotedInput(format) +
                                       "\": give the name or id of an input format, or auto.");
    }
    return static_cast<int>(row->id);
}

int outputFormatId(std::string_view format) {
    const OutputFormat* row = findOutputFormat(format);
    if (row == nullptr) {
        failWith(ErrorKind::usage, "Unknown output format \"" + quotedInput(format) +
                                       "\": give the name or id of an output format.");
    }
    return static_cast<int>(row->id);
}

// ------------------------------------------------------------- reading

Structure read(std::string_view text, Messages& messages, const ReadOptions& options) {
    return guarded([&] { return readFirst(text, messages, options); }, options.file);
}

Structure readFile(const std::string& path, Messages& messages, ReadOptions options) {
    options.file = path;
    return guarded(
        [&] {
            if (path == "-") {
                failWith(ErrorKind::usage, "The library reads no standard input: give its text to read.");
            }
            std::string text;
            if (!readWholeInput(path, text)) {
                openFailure("Error opening input file!", path);
            }
            return readFirst(text, messages, options);
        },
        path);
}

struct RecordReader::State {
    State(std::string whole, Messages& sink, const ReadOptions& readOptions)
        : text(std::move(whole)), messages(sink), options(readOptions), base(readingState(readOptions, sink)) {}
    std::string text;
    Messages& messages;
    ReadOptions options;
    RunState base;
    Reader read = nullptr;
    std::vector<RecordText> records;
    std::size_t next = 0;
};

RecordReader::RecordReader(std::string text, Messages& messages, const ReadOptions& options) {
    guarded(
        [&] {
            state_ = std::make_unique<State>(std::move(text), messages, options);
            State& s = *state_;
            s.read = structureReader(s.base, s.text);
            const InputFormat* format = findInputFormat(s.base.options.inputFormat);
            if (format->splitRecords != nullptr) {
                s.records = format->splitRecords(s.text);
            } else {
                s.records.push_back({s.text, format->firstRecordName ? format->firstRecordName(s.text) : ""});
            }
        },
        options.file);
}

RecordReader::~RecordReader() = default;

bool RecordReader::next(Structure& structure) {
    State& s = *state_;
    if (s.next >= s.records.size()) {
        return false;
    }
    const std::size_t k = s.next++;
    const RecordText& record = s.records[k];
    try {
        RunState st = stateForRecord(s.base);
        st.ownName = record.name;
        structure = readStructure(st, record.text, s.read);
    } catch (...) {
        Error error = errorOfCurrentException();
        error.inFile(s.options.file);
        if (error.line() > 0) {
            error.onLine(error.line() + linesBefore(s.text, record.text));
        }
        throw error;
    }
    if (structure.name.empty()) {
        const std::string base = s.options.file.empty() ? "record" : fileNameBase(s.options.file);
        structure.name = base + "_" + std::to_string(k + 1);
    }
    return true;
}

std::size_t RecordReader::count() const {
    return state_->records.size();
}

std::size_t RecordReader::done() const {
    return state_->next;
}

// ---------------------------------------------- detecting, converting

FormatInfo detectFormat(std::string_view text) {
    return guarded([&] {
        const Detection detection = detectInputFormat(text);
        if (!isReadable(detection)) {
            ERROR(detection.message);
        }
        FormatInfo info{detection.kind == InputKind::alignedFasta ? 0 : detection.id, "", detection.name, false};
        if (const InputFormat* row = findInputFormat(info.id); row != nullptr && row->word != nullptr) {
            info.name = row->word;
        }
        return info;
    });
}

std::string convert(std::string_view text, std::string_view output, Messages& messages, const ReadOptions& options,
                    const WriteOptions& write) {
    return guarded(
        [&] {
            RunState st = readingState(options, messages);
            // The options first, as the program reads them; the matrix of
            // output 8 after the input, as the program reads its file.
            WriteOptions early = write;
            early.matrix.clear();
            putWriteOptions(st, writableOutput(output, false), early);
            const std::string whole(text);
            const Reader read = chooseReader(st, whole);
            takeFirstRecordName(st, whole);
            ::readText(st, whole, read);
            replaceUnprintableLetters(st);
            if (!write.matrix.empty()) {
                TextStream in(write.matrix);
                st.statisticsMatrix = readPlainMatrix(in);
            }
            return written(st);
        },
        options.file);
}

// ------------------------------------------------------------- writing

std::string write(const Structure& structure, std::string_view format, Messages& messages,
                  const WriteOptions& options) {
    return guarded([&] {
        RunState st = stateOf(structure, messages);
        putWriteOptions(st, writableOutput(format, false), options);
        return written(st);
    });
}

std::string annotate(const Structure& structure, Messages& messages) {
    return write(structure, "st", messages);
}

std::string draw(const Structure& structure, Drawing drawing, Messages& messages, const WriteOptions& options) {
    return write(structure, drawing == Drawing::radiate ? "radiate" : "arcs", messages, options);
}

// ----------------------------------------------------- steps and reports

Structure nested(const Structure& structure, Messages& messages) {
    return guarded([&] {
        RunState st = stateOf(structure, messages);
        st.options.nested = true;
        transform(st);
        Structure flat = structureOf(st);
        flat.format = structure.format;
        return flat;
    });
}

Comparison compare(const Structure& predicted, const Structure& reference, Messages& messages, bool slip) {
    return guarded([&] {
        RunState st = stateOf(predicted, messages);
        st.options.outputFormat = outputFormatId("comparison");
        st.options.slip = slip;
        RunState ref = stateOf(reference, messages);
        st.reference.structure = ref.structure.stems();
        st.reference.sequence = reference.sequence;
        st.reference.strands = ref.strands;
        st.reference.length =
            reference.sequence.empty() ? static_cast<unsigned int>(reference.length)
                                       : static_cast<unsigned int>(reference.sequence.size());
        transform(st);
        const PairCounts counts = countAgainstReference(st);
        const PairRatios ratios = pairRatios(counts);
        Comparison c;
        c.length = static_cast<std::size_t>(counts.length);
        c.referencePairs = static_cast<std::size_t>(counts.reference);
        c.predictedPairs = static_cast<std::size_t>(counts.predicted);
        c.truePositives = static_cast<std::size_t>(counts.truePositives);
        c.falsePositives = c.predictedPairs - c.truePositives;
        c.falseNegatives = c.referencePairs - c.truePositives;
        c.sensitivity = ratios.sensitivity;
        c.ppv = ratios.ppv;
        c.f1 = ratios.f1;
        c.mcc = ratios.mcc;
        c.distance = c.falsePositives + c.falseNegatives;
        c.line = comparisonLine(inputName(st), counts);
        return c;
    });
}

std::string comparisonHeader() {
    return ::comparisonHeader();
}

// ---------------------------------------------------------- alignments

Alignment readAlignment(std::string_view text, Messages& messages) {
    return guarded([&] {
        RunState st;
        st.sink = &messages;
        const Reader read = alignmentReader(st, text);
        ::readText(st, text, read);
        return alignmentOf(st);
    });
}

Structure collapse(const Alignment& alignment, std::size_t row, Messages& messages) {
    return guarded([&] {
        RunState st = stateOf(alignment, messages);
        st.options.collapse = rowNumber(row);
        refuseMovingStrands(st);
        transform(st);
        return structureOf(st);
    });
}

Structure expand(const Structure& structure, const Alignment& alignment, std::size_t row, Messages& messages) {
    return guarded([&] {
        Alignment carried = alignment;
        carried.structure = structure;
        RunState st = stateOf(carried, messages);
        st.options.expand = rowNumber(row);
        refuseMovingStrands(st);
        transform(st);
        return structureOf(st);
    });
}

std::string writeRows(const Alignment& alignment, std::string_view format, Messages& messages,
                      const WriteOptions& options) {
    return guarded([&] {
        RunState st = stateOf(alignment, messages);
        putWriteOptions(st, writableOutput(format, true), options);
        return written(st);
    });
}

}  // namespace ribomorph
