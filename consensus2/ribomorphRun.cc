// The conversion run: options from the command line and the command file,
// the log, the alignment, the reader of the input format id, the fixed
// transformation sequence and the writer of the output format id.
#include "ribomorphRun.h"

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
#include "individuals.h"
#include "matrixhelp.h"
#include "otherformats.h"
#include "reporthelp.h"
#include "stemhelp.h"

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
    fileThenLine(st, "-if", o.inputFormat);
    fileThenLine(st, "l", o.threshold);
    fileThenLine(st, "-length", o.length);
    // The log file is the one option whose command-file value wins.
    getArg("-log", o.log, argc, argv, o.log);
    getArg("-log", o.log, st.commandArgs.count(), st.commandArgs.argv(), o.log);
    fileThenLine(st, "-matrix", o.matrixFile);
    fileThenLine(st, "-of", o.outputFormat);
    getArg("-offset", o.offset, argc, argv, o.offset);
    fileThenLine(st, "-stem-length", o.stemLength);
    fileThenLine(st, "-stem-min", o.stemMin);
    fileThenLine(st, "-subset", o.subset);
    st.subsetList = Vec<unsigned int>(parseStringToVector(o.subset));
    convert2InternalCounting(st.subsetList);
    fileThenLine(st, "-verbose", o.verbose);
    typed = 0;
    fileThenLine(st, "-wc", typed);
    o.wc = rowIndex(typed);
    std::string notation = notationWord(o.notation);
    fileThenLine(st, "-notation", notation);
    if (!notationFromWord(notation, o.notation)) {
        ERROR("Unknown notation \"" + notation + "\": use --notation classic, dotbracket or wuss.");
    }
    st.sequenceLength = o.length;
}

void writeLog(RunState& st) {
    std::string name = st.options.log;
    if (name.empty()) {
        return;
    }
    addPathIfRelative(name, st.options.root);
    std::ofstream log(name, std::ios::app);
    if (!log.is_open()) {
        return;  // an unwritable log is silently skipped
    }
    parameterOutput(log, st.argc, st.argv);
    if (st.commandArgs.count() > 1) {
        log << "Parameters from command file: ";
        for (const std::string& word : st.commandArgs.words()) {
            log << word << " ";
        }
        log << std::endl;
    }
}

// ---------------------------------------------------------------- readers

void readRegionInput(RunState& st, std::istream& in) {
    st.structure = readStems(in);
    if (!isPresent("-length", st.argc, st.argv) && !isPresent("a", st.argc, st.argv)) {
        ERROR("Neither length nor alignment specified!");
    }
}

void readBracketInput(RunState& st, std::istream& in) {
    // Read whole, so that the records after the first can be counted.
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    std::istringstream first(text);
    unsigned int classCount = 0;
    st.structure = stemsFromBracketFasta(first, classCount, st.sequenceLength);
    noteRecordsLeftOut(countFurtherBracketRecords(text));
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

void writeNamedBracketOutput(RunState& st, std::ostream& os) {
    requireSequenceLength(st);
    const std::string bracket = stemsToBracketFasta(st.structure, st.sequenceLength, st.options.notation);
    os << FASTA_CHAR << fileNameBase(st.options.inputFile) << '\n' << bracket << std::endl;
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
    writeBPLStems(os, fileNameBase(st.options.inputFile), st.sequence, st.structure);
}

void writeBracketOutput(RunState& st, std::ostream& os) {
    requireSequenceLength(st);
    os << stemsToBracketFasta(st.structure, st.sequenceLength, st.options.notation) << std::endl;
}

void writeSequenceBracketOutput(RunState& st, std::ostream& os) {
    if (st.sequence.size() != st.sequenceLength) {
        ERROR("Sequence length has to match structure length!");
    }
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
    const std::string bracket = stemsToBracketFasta(st.structure, st.sequenceLength, st.options.notation);
    os << FASTA_CHAR << fileNameBase(st.options.inputFile) << '\n' << st.sequence << '\n' << bracket << std::endl;
}

void writeTopologyOutput(RunState& st, std::ostream& os) {
    os << convertStemsToTopology(st.structure, st.sequenceLength) << std::endl;
}

void writeStemStatisticsOutput(RunState& st, std::ostream& os) {
    writeStemStatistics(os, st.structure, st.statisticsMatrix, st.options.stemLength);
}

void writeIndividualsOutput(RunState& st, std::ostream& os) {
    writeIndividuals(os, st.structure, st.alignment, st.scorer);
}

void writeIndividualsUngappedOutput(RunState& st, std::ostream& os) {
    writeIndividualsNoGrow(os, st.structure, st.alignment, st.scorer, 2, 1, st.options.notation);
}

void writeStockholmOutput(RunState& st, std::ostream& os) {
    writeStockholm(os, st.structure, st.alignment, st.options.notation);
}

void writeIndividualsAlignedOutput(RunState& st, std::ostream& os) {
    writeIndividualsNoGrow(os, st.structure, st.alignment, st.scorer, 2, 0, st.options.notation);
}

void writeIndividualsAlignedCtOutput(RunState& st, std::ostream& os) {
    writeIndividualsNoGrow(os, st.structure, st.alignment, st.scorer, 4, 0);
}

void writeStatisticsOutput(RunState& st, std::ostream& os) {
    writeStatistics1(os, st.structure, st.sequenceLength);
}

void writeMcSymOutput(RunState& st, std::ostream& os) {
    writeMcSym(os, st.structure, st.sequence);
}

void writePseudoviewerOutput(RunState& st, std::ostream& os) {
    writePseudoviewerStems(os, fileNameBase(st.options.inputFile), st.structure, st.sequence);
}

// Without a sequence the positions get the letter N.
void writeBpseqOutput(RunState& st, std::ostream& os) {
    requireSequenceLength(st);
    if (!st.sequence.empty() && st.sequence.size() != st.sequenceLength) {
        ERROR("Sequence length has to match structure length!");
    }
    const std::string sequence = st.sequence.empty() ? std::string(st.sequenceLength, 'N') : st.sequence;
    writeBpseq(os, fileNameBase(st.options.inputFile), st.structure, sequence);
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
};

Writer findWriter(int id) {
    for (const WriterEntry& e : kWriters) {
        if (e.id == id) {
            return e.write;
        }
    }
    return nullptr;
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
    // Without an alignment the working sequence becomes its only row.
    if (st.alignment.size() == 0 && !st.sequence.empty()) {
        st.alignment.addSequence(st.sequence, o.inputFile);
    }
    if (st.alignment.size() > 0) {
        st.sequenceLength = st.alignment.getLength();
        st.alignment.upperCaseSequences();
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

    if (st.alignment.size() > 0) {
        const unsigned int length = st.alignment.getLength();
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
    if (st.alignment.size() > 0 && st.sequence.size() != st.alignment.getLength()) {
        st.sequence = st.alignment.getSequence(0);
    }
    if (!st.sequence.empty()) {
        st.sequenceLength = static_cast<unsigned int>(st.sequence.size());
    }

    if (!st.subsetList.empty()) {
        selectSubset(st);
    }
}

}  // namespace

void helpOutput(std::ostream& os) {
    os << "usage: ribomorph -i inputfile --if inputformat --of outputformat --collapse id "
          "--consensus frac --diag-zero n --expand expandid -a alignmentfile --gap-frac-alpha "
          "alpha --matrix filename --offset indexoffset -l threshold --length length --stem-min "
          "minstemlength --wc 0|1 --notation classic|dotbracket|wuss"
       << '\n'
       << "input formats 1-6, 8-10; output formats 1-20 (20: name, sequence and bracket line); "
          "--notation applies to output formats 2, 7, 10, 11, 13, 17 and 20"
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

    getArg("-help", o.help, argc, argv);
    if (argc <= 1 || o.help) {
        helpOutput(std::cout);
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
    }

    readOptions(st);
    writeLog(st);

    if (!o.alignmentFile.empty()) {
        std::ifstream file;
        if (!openForReading(file, o.alignmentFile)) {
            ERROR("Error opening alignment file!");
        }
        // A Stockholm file is told by its first line.
        const std::streampos start = file.tellg();
        std::string firstLine;
        std::getline(file, firstLine);
        file.clear();
        file.seekg(start);
        if (isStockholmHeader(firstLine)) {
            unsigned int further = 0;
            st.alignment.readStockholm(file, further);
            noteAlignmentsLeftOut(further);
        } else {
            st.alignment.readFasta(file);
        }
        if (o.verbose >= 1) {
            std::cout << "Alignment length and size: " << st.alignment.getLength() << " "
                      << st.alignment.size() << std::endl;
        }
    }

    {
        std::ifstream in;
        if (!openForReading(in, o.inputFile)) {
            ERROR("Error opening input file!");
        }
        Reader read = findReader(o.inputFormat);
        if (read == nullptr) {
            ERROR("Unknown input format id!");
        }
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
    // Standard output gets its own buffer; it is flushed at every exit.
    std::ios::sync_with_stdio(false);
    try {
        return runRibomorph(argc, argv);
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
