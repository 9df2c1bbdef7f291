// The format table: one row per input and one per output format id, with
// everything the driver knows of a format besides the code of its own
// module: its name, usage line, reader or writer, record splitter, how
// --if auto finds it and the flags that decide what a run may do with it.
// The usage text, the --all checks, --if auto, the decision to read an
// alignment row by row and the fuzz targets all come from here.
#ifndef RIBOMORPH_FORMATTABLE_H
#define RIBOMORPH_FORMATTABLE_H

#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "../analysis/comparison.h"
#include "../core/records.h"
#include "formatdetect.h"

struct RunState;

// The --if and --of ids, named in the table (formattable.cc), the one place
// that decides by id; elsewhere an id is a number typed by the user, looked
// up in the table.
enum class InputId : int;
enum class OutputId : int;

// A reader fills the run state from the input; it also notes (through the
// run state's messages) the records the input holds after the one it
// converts.
using Reader = void (*)(RunState&, std::istream&);
// A writer only reads the run state.
using Writer = void (*)(const RunState&, std::ostream&);
// Whether the first lines of an input are those of the format.
using ContentTest = bool (*)(const FirstLines&);

// What an input holds besides its pairs: nothing (a sequence comes from -a
// only), the sequence of the molecule, or the rows of an alignment.
enum class HeldSequence { none, molecule, alignmentRows };

struct InputFormat {
    InputId id;
    const char* word = nullptr;  // the format by name, as the library takes it: "ct"
    const char* name;       // as lists in messages name it: "CT"
    const char* fullName;   // as --if auto names it: "connection table, CT"
    const char* usage;      // its line in the usage text
    Reader read;
    HeldSequence sequence = HeldSequence::none;
    RecordSplitter splitRecords = nullptr;  // null: one structure per input, no --all
    // How --if auto finds it: by its content test, tried in the table's
    // order before the detection tells records of sequence and structure
    // lines apart (null for the formats found that way). detectedAs is the
    // detection's answer that means this format (InputKind::byContent for a
    // format that only its content test finds); guessed, whether --if auto
    // reads it then. A format the detection never names has InputKind::none
    // and the reason in neverGuessed.
    ContentTest looksLike = nullptr;
    InputKind detectedAs = InputKind::none;
    bool guessed = false;
    const char* neverGuessed = nullptr;
    // The reader reads or fills the alignment held in memory (Stockholm
    // brings its own rows; the score matrix is rescaled by the alignment's
    // gaps), so -a cannot be read row by row.
    bool needsHeldAlignment = false;
    // The reader can read a regular input file in passes instead of holding
    // it (RunState::streamedInputFile): Stockholm.
    bool readsFileAgain = false;
    // The name the first record of an input gives itself; null for a format
    // whose records carry no name.
    std::string (*firstRecordName)(std::string_view text) = nullptr;
    // Given with --if, every reader refuses compressed data, the reports of
    // readerFor, an input the detection names as another format of the
    // table, aligned FASTA and text without a structure (numbers alone: all
    // but the matrix readers); one that would take any text (bracket
    // notation, folding output, the base-pair list) also refuses prose.
    // handsOver: an input the detection names so is read by that format's
    // reader instead, with a note.
    bool refusesOtherFormats = false;
    InputKind handsOver = InputKind::none;
    // Numbers alone that this reader reads all the same when --if names it
    // (a table whose bases are digits); null: it refuses them.
    ContentTest readsNumbersAlone = nullptr;
};

struct OutputFormat {
    OutputId id;
    const char* word = nullptr;  // the format by name, as the library takes it: "ct"
    const char* usage;  // its line in the usage text
    Writer write;
    // Writes the rows of an alignment one after the other (no --all).
    bool writesRows = false;
    // Writes the contact matrix: a score matrix read is kept as it is.
    bool isMatrix = false;
    // Writes the sequence of one molecule position by position, which gap
    // characters would corrupt.
    bool writesOneMolecule = false;
    // Writes the rows of a Stockholm file back as Stockholm: they keep the
    // case they were read in (else rows are upper-cased) and go out with
    // the file's markup.
    bool keepsStockholmRows = false;
    // A report that no reader takes back, told by this content test: --if
    // auto and every reader refuse it, naming the output id.
    ContentTest notReadBack = nullptr;
    // Compares the structure with the reference of --compare, which it
    // needs and which no other output takes.
    bool comparesWithReference = false;
    // Draws the structure: takes --values and --highlight.
    bool drawsData = false;
    // The radiate drawing, which --rotate and --flip turn; the arc
    // diagram, whose letters --letters keeps.
    bool turnsDrawing = false;
    bool keepsLetters = false;
    // One structure makes a whole file (an SVG document): with --all the
    // records' documents follow one another in one output, which no reader
    // of the format opens as one file.
    bool onePerFile = false;
    // Writes a structure of several strands as such (the mark '&', the CT
    // chain break, a backbone per strand, a comparison strand by strand);
    // every other output refuses one unless --join-strands makes it one chain.
    bool carriesStrands = false;
    // Writes the sequence's letters in the case the input gives them: the
    // outputs beyond the original eighteen, which the CT reader's upper case
    // does not bind (the others get the CT's letters upper-cased).
    bool keepsSequenceCase = false;
};

std::span<const InputFormat> inputFormats();
std::span<const OutputFormat> outputFormats();
// The row of the id; null for an id the tool does not know.
const InputFormat* findInputFormat(int id);
const OutputFormat* findOutputFormat(int id);
// The row of the format named by its word ("ct") or its id ("4"); null
// for any other word.
const InputFormat* findInputFormat(std::string_view word);
const OutputFormat* findOutputFormat(std::string_view word);
// The name of the text's first record, as the input format of the run state
// gives it, put in st.ownName; formats that name no record leave it as it is.
void takeFirstRecordName(RunState& st, std::string_view text);
// The row the detection's answer names; null for answers that name none.
const InputFormat* inputFormatDetectedAs(InputKind kind);

// The reports that the first lines fit ("MC-Sym script (output id 16)",
// "SVG drawing, radiate layout or SVG arc diagram (output ids 21, 22)");
// empty when they fit none.
std::string reportsMatching(const FirstLines& lines);

// The reader that an input given with --if goes to: the given row's, or the
// row it hands the input over to (note says so, for the messages); refusal
// says why the given reader does not read it (then format is null).
struct ReaderChoice {
    const InputFormat* format = nullptr;
    std::string note;
    std::string refusal;
};
ReaderChoice readerFor(const InputFormat& given, const Detection& detection);

// "9, 10, 11, 13, 14": the outputs that write the rows of an alignment.
std::string rowOutputIdsText();

// "CT (id 4)" and "connection table, CT (id 4)".
std::string withId(const InputFormat& format);
std::string fullNameWithId(const InputFormat& format);
// "bracket notation, CT, folding-program output or BPSEQ (ids 2, 4, 8, 9)":
// the formats whose records --all converts.
std::string recordFormatsText();
// "region list (id 1), ..., Stockholm (id 10)": the formats --if auto reads.
std::string guessedFormatsText();

// The lines of the usage text that list the ids.
void writeInputIdLines(std::ostream& os);
void writeOutputIdLines(std::ostream& os);

// The counts of the comparison output (id 23): the run state's structure
// against its reference. Structures of different lengths, sequences that
// differ in a base and a pair outside the positions end the run first.
PairCounts countAgainstReference(const RunState& st);
// The table for scripts (--list-formats): a header line, then a line per
// input and per output format, tab-separated: kind (input, output), id
// (auto for the aligned FASTA input, which has none), name (as --verbose 1
// names an input; an output's usage line), records (input: many when --all
// converts each of its records, else one; output: many when what --all
// writes is one file of the format, one when each record makes a whole
// file, rows when it writes an alignment's rows, never with --all),
// sequence (input: no, yes, rows; output: any, molecule when the structure
// must be in the positions of one molecule, rows when it needs an
// alignment's rows) and auto (yes when --if auto reads the input; - for
// outputs).
void writeFormatListing(std::ostream& os);
// "2, 4, 7, 17, 20, 21, 22 and 23": the outputs that carry strands.
std::string strandOutputsText();

// The reader --if auto takes for an aligned FASTA input, which has no id:
// its rows become the alignment and the structure is empty.
Reader alignedFastaReader();

// The note for the alignments of a Stockholm file after the first.
void noteAlignmentsLeftOut(unsigned int count, ribomorph::Messages& messages);

#endif
