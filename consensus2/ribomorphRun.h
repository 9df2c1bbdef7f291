// The conversion run of ribomorph: options, run state, reader and writer
// tables by format id, the fixed transformation sequence, usage text and log.
#ifndef RIBOMORPH_RIBOMORPHRUN_H
#define RIBOMORPH_RIBOMORPHRUN_H

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "../tools2/GetArg.h"
#include "../tools2/StringTools.h"
#include "../tools2/Vec.h"
#include "CompensationScorer.h"
#include "SimpleSequenceAlignment.h"
#include "Stem.h"
#include "stemhelp.h"

// Option values as read; row numbers are 0-based, -1 (or below) means off.
struct RunOptions {
    bool help = false;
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
    std::string log;
    bool logFromCommandFile = false;
    std::string matrixFile;
    int outputFormat = 1;
    int offset = 0;
    int stemLength = 3;
    unsigned int stemMin = 1;
    std::string subset;
    unsigned int verbose = 0;
    int wc = -1;
    Notation notation = Notation::classic;  // of every bracket string written
};

// Everything one run works on, from the first option to the written result.
struct RunState {
    int argc = 0;
    char** argv = nullptr;
    ArgumentVector commandArgs;
    RunOptions options;

    Vec<Stem> structure;
    std::string sequence;
    unsigned int sequenceLength = 0;
    Vec<Vec<double>> matrix;
    Vec<Vec<double>> statisticsMatrix;
    SimpleSequenceAlignment alignment;
    // Instead of alignment, for conversions that only read its rows in
    // order: the file is read again rather than held.
    std::unique_ptr<StreamedFastaAlignment> streamed;
    CompensationScorer scorer;
    bool matrixMode = false;
    bool gapFracRescaling = false;
    Vec<unsigned int> subsetList;
    // --subset as typed, built into subsetList once the length is known.
    std::vector<IndexRange> subsetRanges;
    std::string recordName;  // with --all: the name of the record converted
    std::string_view inputText;  // the whole input (or record) being read
};

// The usage text and a line end.
void helpOutput(std::ostream& os);

// Every word of the argument vector followed by a blank, then a line end.
void parameterOutput(std::ostream& os, int argc, char** argv);

// One whole conversion; returns the exit code (failures end the process).
int runRibomorph(int argc, char** argv);

// runRibomorph for main: what escapes it as an exception (an allocation that
// cannot be met, above all) becomes a one-line message and exit code 1.
int ribomorphMain(int argc, char** argv);

#endif
