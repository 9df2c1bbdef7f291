// ribomorph as a library: RNA secondary structures read from the text of
// every format the tool reads, written in every output format it writes,
// compared with a reference, cut down to their largest nested subset,
// annotated as bpRNA does, drawn, and carried between the columns of an
// alignment and the positions of one of its sequences.
//
// The calls are plain functions over plain values; they keep no state
// between calls, so they may be called again and again in one process. A call
// that cannot do what it is asked throws ribomorph::Error (errors.h) with
// the lines the command-line tool writes for the same failure, their kind,
// and the file and line of the input where they are known. Warnings and
// notes, which the tool writes on standard error, go to the Messages sink
// the caller gives; the library writes nothing anywhere itself.
//
// Positions are 0-based; a structure's pairs have first < second. Formats
// are named by their id as the tool's --if and --of take it ("4") or by
// their name ("ct"): inputFormats() and outputFormats() list them.
// doc/API.md describes every call with examples.
#ifndef RIBOMORPH_RIBOMORPH_H
#define RIBOMORPH_RIBOMORPH_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "errors.h"

namespace ribomorph {

// ----------------------------------------------------------- the values

// One base pair; page is the page the input put it on (its bracket kind: 0
// the nested part, 1 the first kind of crossing pairs, ...), where the
// structure's pageOrigin says the input gave pages, else unused (-1 for a
// pair the input gave no page).
struct Pair {
    int first = 0;
    int second = 0;
    int page = 0;
};

// Whether the input gave the pages of the pairs: none (the writers place
// crossing helices themselves), by the kinds of a bracket line, or by a
// Stockholm consensus line (WUSS: every bracket kind the nested part; the
// Stockholm writer keeps those pages in every notation).
enum class PageOrigin { none, brackets, stockholm };

struct Structure {
    // As the input names it (a '>' line, a CT header, a record's name);
    // empty when it names none.
    std::string name;
    // The file it was read from, as given; empty for a text. Where the
    // input names no structure, the writers name it after the file, as the
    // command line does.
    std::string file;
    // The input format that read it, by name ("ct"; for "auto" the one the
    // content named); empty for a structure built otherwise. A CT table's
    // letters were read as ReadOptions::keepCase says.
    std::string format;
    // One letter per position; empty when the format has none.
    std::string sequence;
    std::size_t length = 0;
    // Sorted by first, then second; a position may be in more than one
    // pair (the bracket notations refuse to write that).
    std::vector<Pair> pairs;
    PageOrigin pageOrigin = PageOrigin::none;
    // Strands of a structure of several molecules: the 0-based position at
    // which each strand after the first starts, and the strands' names where
    // the input gives them. Empty for one molecule.
    std::vector<std::size_t> strandStarts;
    std::vector<std::string> strandNames;
};

// One row of an alignment: its name and its letters with the gaps '-' and
// '.'.
struct AlignedRow {
    std::string name;
    std::string sequence;
};

// Rows of one length, and a structure over their columns (a Stockholm
// file's #=GC SS_cons; no pairs for aligned FASTA). The Stockholm markup
// other than the rows and SS_cons is not carried.
struct Alignment {
    std::vector<AlignedRow> rows;
    Structure structure;
};

// A message the tool writes on standard error or, for progress, on
// standard output.
struct Message {
    enum class Kind { warning, note, progress };
    Kind kind;
    std::string text;
};

// A sink that keeps every message in order.
class MessageList : public Messages {
public:
    void warning(std::string_view text) override { list.push_back({Message::Kind::warning, std::string(text)}); }
    void note(std::string_view text) override { list.push_back({Message::Kind::note, std::string(text)}); }
    void progress(std::string_view text) override { list.push_back({Message::Kind::progress, std::string(text)}); }
    std::vector<Message> list;
};

// ------------------------------------------------------------ formats

struct FormatInfo {
    int id;
    std::string name;         // "ct"
    std::string description;  // its line in the tool's usage text
    // For an output: the command line keeps the letters of a CT input as
    // the file has them when it writes this output, and upper-cases them
    // for the others (ReadOptions::keepCase).
    bool keepsCase = false;
};
std::vector<FormatInfo> inputFormats();
std::vector<FormatInfo> outputFormats();

// The id of a format named by its name or id; "auto" is 0 among the input
// formats. A word that names none throws an error of the kind usage.
int inputFormatId(std::string_view format);
int outputFormatId(std::string_view format);

// ------------------------------------------------------------ reading

struct ReadOptions {
    // An input format by name or id, or "auto": chosen from the content as
    // --if auto chooses it.
    std::string format = "auto";
    // The file the text stands for (messages and names use it, as the
    // command line uses its -i file).
    std::string file;
    // The length of a structure whose format has none (region lists, the
    // plain matrix): --length.
    std::size_t length = 0;
    // The shortest helix kept where a reader builds helices (--stem-min).
    unsigned int stemMin = 1;
    // The score that makes a pair of a score matrix (-l).
    double threshold = 0.5;
    // The letters of a CT table as the file has them, as the command line
    // reads them for an output whose FormatInfo::keepsCase is set; else
    // upper-cased, as it reads them for the other outputs.
    bool keepCase = false;
};

// The first structure of the text, as the command line converts it; a text
// of several records says so in a note. An aligned FASTA text holds no
// structure (readAlignment reads it).
Structure read(std::string_view text, Messages& messages, const ReadOptions& options = {});
// The same from a file (options.file is the path).
Structure readFile(const std::string& path, Messages& messages, ReadOptions options = {});

// The records of a text one by one, as --all converts them: a structure per
// record (a format without records is one record), each named by its
// record, else after the file and its number (NAME_N). A record that
// cannot be read throws its error (its line counted in the whole text);
// the next call goes on with the record after it.
class RecordReader {
public:
    RecordReader(std::string text, Messages& messages, const ReadOptions& options = {});
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // The next record; false after the last.
    bool next(Structure& structure);
    std::size_t count() const;
    // The number of records given (or failed) so far.
    std::size_t done() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// ------------------------------------------------------------ writing

struct WriteOptions {
    // How bracket lines mark pairs: "classic", "dotbracket" or "wuss".
    std::string notation = "classic";
    // Added to the positions of a region list; the drawings number their
    // bases from offset + 1.
    int offset = 0;
    // The text of a plain matrix (--matrix) and the stem length of the
    // per-stem matrix values (output 8).
    std::string matrix;
    int stemLength = 3;
    // The data of the drawings (outputs 21 and 22): the text of a values
    // file (lines of "position value" or "position letter value"), the name
    // its messages use, --value-style (shape or scale), --value-range
    // (MIN:MAX) and --highlight (10-20,35-40); empty: not given.
    std::string values;
    std::string valuesName = "values";
    std::string valueStyle;
    std::string valueRange;
    std::string highlight;
    // The radiate drawing (output 21) turned clockwise by rotate degrees
    // after a mirror left to right (flip), as --rotate and --flip; the arc
    // diagram (22) keeping its letters at any length, as --letters.
    double rotate = 0.0;
    bool flip = false;
    bool letters = false;
};

// The structure in an output format, as the command line writes it for a
// structure read with these pairs, sequence and length (helices are
// rebuilt as the runs of stacked pairs, their letters from the sequence).
// The outputs of alignment rows take an alignment (writeRows), the
// comparison two structures (compare).
std::string write(const Structure& structure, std::string_view format, Messages& messages,
                  const WriteOptions& options = {});

// The bpRNA structure file (.st, output 24) of the structure: its stems,
// loops, pseudoknots and segments.
std::string annotate(const Structure& structure, Messages& messages);

// An SVG drawing: the radiate layout (output 21) or the arc diagram (22),
// with the values and highlights of the options.
enum class Drawing { radiate, arcs };
std::string draw(const Structure& structure, Drawing drawing, Messages& messages, const WriteOptions& options = {});

// ------------------------------------------------ detecting, converting

// The input format that "auto" takes the text for, as --if auto chooses it:
// its id and name, and as description what --verbose 1 says of it
// ("connection table, CT (id 4)"). An aligned FASTA text, which the command
// line reads as an alignment with an empty structure, has id 0 and no name.
// A text that no reader takes throws the error --if auto gives.
FormatInfo detectFormat(std::string_view text);

// The text in an output format, as the command line converts it with --if
// options.format, -i options.file, --of output and the write options: the
// first structure of the text, or the rows of an alignment input (Stockholm;
// aligned FASTA with an empty structure) with the structure over their
// columns, through the same steps and writer, with the same messages. The
// letters of a CT table keep their case for the outputs that keep it
// (FormatInfo::keepsCase), or for all with options.keepCase. A write option
// that the output does not take is refused as write refuses it. The
// comparison (23) is compare.
std::string convert(std::string_view text, std::string_view output, Messages& messages,
                    const ReadOptions& options = {}, const WriteOptions& write = {});

// ----------------------------------------------------- steps and reports

// The structure with its largest nested subset of pairs (--nested): the
// pairs that cross others are removed, as few as can be; a note says how
// many.
Structure nested(const Structure& structure, Messages& messages);

// A predicted structure against a reference of the same length (output 23,
// --slip 1 for slip): the counts, the ratios (NaN where the output writes
// NA) and the output's line, named after the predicted structure.
struct Comparison {
    std::size_t length = 0;
    std::size_t referencePairs = 0;
    std::size_t predictedPairs = 0;
    std::size_t truePositives = 0;
    std::size_t falsePositives = 0;
    std::size_t falseNegatives = 0;
    double sensitivity = 0.0;
    double ppv = 0.0;
    double f1 = 0.0;
    double mcc = 0.0;
    std::size_t distance = 0;  // base-pair distance: false positives and negatives
    std::string line;          // without its line end
};
Comparison compare(const Structure& predicted, const Structure& reference, Messages& messages, bool slip = false);
// The header line of output 23, without its line end.
std::string comparisonHeader();

// ---------------------------------------------------------- alignments

// An aligned FASTA or Stockholm text (told by its first line), as -a reads
// it; a Stockholm file's #=GC SS_cons becomes the structure.
Alignment readAlignment(std::string_view text, Messages& messages);

// The alignment's structure carried to the positions of one row (0-based):
// every column where the row has a gap is removed (--collapse); the
// sequence is the row without gaps, the name the row's first word.
Structure collapse(const Alignment& alignment, std::size_t row, Messages& messages);

// A structure over the residues of one row carried back to the columns of
// the alignment (--expand): the sequence is the row with '-' for every gap.
Structure expand(const Structure& structure, const Alignment& alignment, std::size_t row, Messages& messages);

// The alignment's rows in an output of rows (9, 10, 11, 13, 14: one
// structure per row, or Stockholm), its structure the consensus.
std::string writeRows(const Alignment& alignment, std::string_view format, Messages& messages,
                      const WriteOptions& options = {});

}  // namespace ribomorph

#endif
