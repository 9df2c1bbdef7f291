// The state of one conversion run: the option values as read and everything
// the reader fills, the steps change and the writer reads.
#ifndef RIBOMORPH_RUNSTATE_H
#define RIBOMORPH_RUNSTATE_H

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../include/ribomorph/errors.h"
#include "../tools2/GetArg.h"
#include "../tools2/StringTools.h"
#include "../tools2/Vec.h"
#include "CompensationScorer.h"
#include "SimpleSequenceAlignment.h"
#include "drawingdata.h"
#include "streamedalignment.h"
#include "Stem.h"
#include "stemhelp.h"
#include "strands.h"

// Option values as read; row numbers are 0-based, -1 (or below) means off.
struct RunOptions {
    bool help = false;     // --help or -h
    bool version = false;  // --version or -V
    bool listFormats = false;  // --list-formats
    std::string root = ".";
    std::string commands;
    std::string alignmentFile;
    int collapse = -1;
    double consensus = 0.0;
    int expand = -1;
    double gapFracAlpha = 1.0;
    std::string inputFile;
    int inputFormat = 1;
    bool inputAuto = false;  // --if auto: the reader is chosen from the content
    bool all = false;        // --all: every record of the input
    double threshold = 0.5;
    unsigned int length = 0;
    // The command line holds the word --length or -a (a region list, which
    // has no length of its own, needs one of them there).
    bool lengthGiven = false;
    std::string log;
    bool logFromCommandFile = false;
    std::string matrixFile;
    bool matrixFromCommandFile = false;  // then it is read inside the root only
    int outputFormat = 1;
    int offset = 0;
    int stemLength = 3;
    unsigned int stemMin = 1;
    std::string subset;
    unsigned int verbose = 0;
    int wc = -1;
    Notation notation = Notation::classic;  // of every bracket string written
    bool nested = false;         // --nested: the largest nested subset of the pairs
    std::string compare;         // --compare: the reference structure's file
    std::string compareIf = "auto";  // --compare-if: its format id, or auto
    bool slip = false;           // --slip 1: a pair may be one position off
    bool joinStrands = false;    // --join-strands: several strands become one chain
    // The data drawn on the pictures, as typed.
    std::string valuesFile;
    bool valuesFromCommandFile = false;  // then it is read inside the root only
    std::string valueStyle;              // empty: not given
    std::string valueRange;
    std::string highlight;
    // How the drawings are laid out: the radiate drawing turned clockwise
    // (--rotate DEGREES) and mirrored (--flip), the arc diagram's letters
    // kept at any length (--letters).
    double rotate = 0.0;
    bool rotateGiven = false;
    bool flip = false;
    bool letters = false;
};

// The structure of --compare, as its reader gives it: the sequence is empty
// where the format has none, the length that of the sequence, else of the
// structure's own notation or --length.
struct ReferenceStructure {
    Vec<Stem> structure;
    std::string sequence;
    unsigned int length = 0;
    Strands strands;
};

// Everything one run works on, from the first option to the written result.
struct RunState {
    // Set while the options are read, before any input (stateForRecord
    // copies them).
    int argc = 0;
    char** argv = nullptr;
    ArgumentVector commandArgs;
    RunOptions options;
    bool gapFracRescaling = false;
    // --subset as typed, built into subsetList once the length is known.
    std::vector<IndexRange> subsetRanges;
    // Where the warnings, notes and progress messages of the run go (the
    // program's: standard error and standard output); never null while the
    // run reads or writes.
    ribomorph::Messages* sink = nullptr;
    // The CT reader keeps the letters' case whatever the output (a library
    // read that asks for it); else only for an output that keeps it.
    bool keepLetterCase = false;
    // With --all: the CT lines every record's table is written from, built
    // once for the run (stateForRecord shares them); null otherwise.
    std::shared_ptr<CtTable> ctLines;

    // Filled by the reader, changed by the steps, read by the writer.

    Vec<Stem> structure;
    // The page of every pair, when the input said (bracket kinds); emptied
    // by the steps that move positions (--collapse, --expand, --subset).
    PairPages inputPages;
    // Where each strand after the first starts, when the structure has
    // several (a duplex); set by the reader, joined by --join-strands.
    Strands strands;
    std::string sequence;
    unsigned int sequenceLength = 0;
    Vec<Vec<double>> matrix;
    Vec<Vec<double>> statisticsMatrix;
    // The alignment held in memory: from -a, from an input that brings one,
    // or the working sequence as its only row.
    SimpleSequenceAlignment alignment;
    // Instead of alignment, when the alignment comes from a regular file
    // and no step or writer needs it held (see streamsAlignment in the
    // driver): the file is read again rather than held.
    std::unique_ptr<StreamedAlignment> streamed;
    // The Stockholm input file read so instead of held (empty: the input is
    // held); the input text is then only its first lines.
    std::string streamedInputFile;
    CompensationScorer scorer;
    bool matrixMode = false;
    Vec<unsigned int> subsetList;
    std::string recordName;  // with --all: the name of the record converted
    // The name the input gives the structure converted (its '>' line, its CT
    // header, the record's with --all, the row's with --collapse); empty
    // when it gives none.
    std::string ownName;
    // Whether the rows came from -a or from the input, rather than being
    // the working sequence alone.
    bool alignmentGiven = false;
    std::string_view inputText;  // the whole input (or record) being read
    ReferenceStructure reference;  // with --compare
    // --values, --value-style, --value-range and --highlight as read; the
    // drawings fit them to each structure they draw.
    DrawingData drawing;

    // The messages' sink.
    ribomorph::Messages& messages() const {
        ASSERT(sink != nullptr);
        return *sink;
    }
    // The rows the writers read: the streamed file or the held alignment.
    const AlignmentRows& rows() const {
        if (streamed) {
            return *streamed;
        }
        return alignment;
    }
    // The markup of the Stockholm file the rows came from (empty markup or
    // null otherwise).
    const StockholmMarkup* stockholmMarkup() const {
        if (streamed) {
            return streamed->markup();
        }
        return &alignment.stockholmMarkup();
    }
    // The same, for gap collapse to cut the columns of.
    AlignmentColumns& columns() {
        if (streamed) {
            return *streamed;
        }
        return alignment;
    }
};

// A run state for one record of --all: what reading the options set in run
// (the first group of fields, and the length of --length), nothing that a
// conversion fills, so that no record sees what an earlier one left.
RunState stateForRecord(const RunState& run);

// The input's name in output headers: the record's name with --all, else
// the name the input gives the structure, else stdin for standard input or
// the base name of the input file.
std::string inputName(const RunState& st);

#endif
