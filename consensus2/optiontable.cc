// The option table of ribomorph, the reading of its options from the
// command line and the command file, and the check for option words it
// does not know.
#include "optiontable.h"

#include <type_traits>

#include "../tools2/FileName.h"
#include "../tools2/GetArg.h"
#include "../tools2/StringTools.h"
#include "../tools2/debug.h"
#include "formattable.h"
#include "helixplacement.h"
#include "logfile.h"
#include "runstate.h"

namespace {

// ------------------------------------------------------------ sources

// Whether the option is given on the command line, in any form the option
// reader takes (--matrix FILE, --matrix=FILE, -lVALUE).
bool givenOnCommandLine(const RunState& st, const OptionRow& row) {
    const std::string name = readerName(row);
    std::string option;
    std::string value;
    for (int i = 1; i < st.argc; ++i) {
        if (searchValueOfOption(option, value, st.argv[i]) && option == name) {
            return true;
        }
    }
    return false;
}

// Reads the value from the command file's words first, when the option may
// come from there, and from the command line second, so that a value on
// the command line wins. Each source is converted as it is read, so a bad
// word fails even where the command line overrides it.
template <typename T>
void readValue(RunState& st, const OptionRow& row, T& value) {
    const std::string name = readerName(row);
    if (row.fromCommandFile) {
        getArg(name.c_str(), value, st.commandArgs.count(), st.commandArgs.argv(), value);
    }
    getArg(name.c_str(), value, st.argc, st.argv, value);
}

// A flag is set when it is given in any of its sources.
void readFlag(RunState& st, const OptionRow& row, bool& value) {
    const std::string name = readerName(row);
    bool inFile = false;
    if (row.fromCommandFile) {
        getArg(name.c_str(), inFile, st.commandArgs.count(), st.commandArgs.argv());
    }
    bool inLine = false;
    getArg(name.c_str(), inLine, st.argc, st.argv);
    value = value || inFile || inLine;
}

// The option read into its field, by the field's type.
void readField(RunState& st, const OptionRow& row) {
    std::visit(
        [&](auto field) {
            using Field = decltype(field);
            if constexpr (std::is_same_v<Field, bool RunOptions::*>) {
                readFlag(st, row, st.options.*field);
            } else if constexpr (!std::is_same_v<Field, std::monostate>) {
                readValue(st, row, st.options.*field);
            }
        },
        row.field);
}

// ------------------------------------------- options read their own way

// A 1-based row number typed by the user, as a 0-based index; off (-1) when
// not given or not above 0.
void readRowNumber(RunState& st, const OptionRow& row) {
    int& value = st.options.*std::get<int RunOptions::*>(row.field);
    readValue(st, row, value);
    value = value > 0 ? value - 1 : -1;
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

// --if from the command file, then from the command line, which wins.
void readInputFormat(RunState& st, const OptionRow&) {
    applyInputFormat(st.options, st.commandArgs.count(), st.commandArgs.argv());
    applyInputFormat(st.options, st.argc, st.argv);
}

void readRoot(RunState& st, const OptionRow& row) {
    readValue(st, row, st.options.root);
    addSlash(st.options.root);
}

void readCommands(RunState& st, const OptionRow& row) {
    readValue(st, row, st.options.commands);
    addPathIfRelative(st.options.commands, st.options.root);
}

// As for every option, the command line's log wins over the command file's;
// the run keeps whether it came from the command file.
void readLog(RunState& st, const OptionRow&) {
    RunOptions& o = st.options;
    std::string fileLog;
    getArg("-log", fileLog, st.commandArgs.count(), st.commandArgs.argv(), fileLog);
    getArg("-log", o.log, st.argc, st.argv, o.log);
    if (o.log.empty() && !fileLog.empty()) {
        o.log = fileLog;
        o.logFromCommandFile = true;
    }
}

void readNotation(RunState& st, const OptionRow& row) {
    std::string notation = notationWord(st.options.notation);
    readValue(st, row, notation);
    if (!notationFromWord(notation, st.options.notation)) {
        failWith(ribomorph::ErrorKind::usage, "Unknown notation \"" + quotedInput(notation) +
                                                  "\": use --notation classic, dotbracket or wuss.");
    }
}

void readSlip(RunState& st, const OptionRow& row) {
    std::string slip = "0";
    readValue(st, row, slip);
    if (slip != "0" && slip != "1") {
        failWith(ribomorph::ErrorKind::usage, "--slip \"" + quotedInput(slip) +
                                                  "\": give 0 (pairs match exactly) or 1 (a pair may be one "
                                                  "position off).");
    }
    st.options.slip = slip == "1";
}

// -------------------------------------------------- what follows reading

const OptionRow& rowOf(std::string_view word) {
    const OptionRow* row = findOptionRow(word);
    ASSERT(row != nullptr);
    return *row;
}

void afterGapFracAlpha(RunState& st) {
    // The mere presence of the word switches the rescaling on.
    st.gapFracRescaling = isPresent("-gap-frac-alpha", st.commandArgs.count(), st.commandArgs.argv()) ||
                          isPresent("-gap-frac-alpha", st.argc, st.argv);
}

void afterMatrix(RunState& st) {
    st.options.matrixFromCommandFile = !st.options.matrixFile.empty() && !givenOnCommandLine(st, rowOf("--matrix"));
}

void afterValues(RunState& st) {
    st.options.valuesFromCommandFile = !st.options.valuesFile.empty() && !givenOnCommandLine(st, rowOf("--values"));
}

void afterRotate(RunState& st) {
    st.options.rotateGiven =
        isPresent("-rotate", st.argc, st.argv) || isPresent("-rotate", st.commandArgs.count(), st.commandArgs.argv());
}

void afterSubset(RunState& st) {
    st.subsetRanges = parseStringToRanges(st.options.subset);
}

// ------------------------------------------------------------ the table

using O = RunOptions;
constexpr OptionPhase kHelp = OptionPhase::help;
constexpr OptionPhase kVersion = OptionPhase::version;
constexpr OptionPhase kStart = OptionPhase::start;
constexpr OptionPhase kRun = OptionPhase::run;

// In the order they are read. --diag-zero, which the usage text has always
// named, is accepted with its value and has no effect.
const OptionRow kOptions[] = {
    {"--help", false, false, nullptr, kHelp, &O::help},
    {"-h", false, false, nullptr, kHelp, &O::help},
    {"--version", false, false, nullptr, kVersion, &O::version},
    {"-V", false, false, nullptr, kVersion, &O::version},
    {"--list-formats", false, false, nullptr, OptionPhase::listing, &O::listFormats, nullptr, nullptr,
     "--list-formats writes the format ids for scripts, tab-separated: kind, id, name, records,\n"
     "  sequence, auto.\n",
     3},
    {"--root", true, false, nullptr, kStart, &O::root, readRoot},
    {"--commands", true, false, nullptr, kStart, &O::commands, readCommands},
    {"-a", true, false, nullptr, kRun, &O::alignmentFile},
    {"--collapse", true, false, nullptr, kRun, &O::collapse, readRowNumber},
    {"--consensus", true, true, nullptr, kRun, &O::consensus},
    {"--expand", true, false, nullptr, kRun, &O::expand, readRowNumber},
    {"--gap-frac-alpha", true, true, nullptr, kRun, &O::gapFracAlpha, nullptr, afterGapFracAlpha},
    {"-i", true, false, nullptr, kRun, &O::inputFile, nullptr, nullptr,
     "-i - reads standard input; --all converts every record; --version, -V.\n", 2},
    {"--if", true, true, nullptr, kRun, &O::inputFormat, readInputFormat},
    {"-l", true, true, nullptr, kRun, &O::threshold},
    {"--length", true, true, nullptr, kRun, &O::length},
    {"--log", true, true, "log", kRun, &O::log, readLog},
    {"--matrix", true, true, "matrix file", kRun, &O::matrixFile, nullptr, afterMatrix},
    {"--of", true, true, nullptr, kRun, &O::outputFormat},
    {"--offset", true, false, nullptr, kRun, &O::offset},
    {"--stem-length", true, true, nullptr, kRun, &O::stemLength},
    {"--stem-min", true, true, nullptr, kRun, &O::stemMin},
    {"--subset", true, true, nullptr, kRun, &O::subset, nullptr, afterSubset},
    {"--verbose", true, true, nullptr, kRun, &O::verbose},
    {"--wc", true, true, nullptr, kRun, &O::wc, readRowNumber},
    {"--all", false, true, nullptr, kRun, &O::all},
    {"--values", true, true, "values file", kRun, &O::valuesFile, nullptr, afterValues,
     "--values FILE fills the bases of the drawings (21, 22) by a value per position (--value-style\n"
     "  shape|scale, --value-range MIN:MAX); --highlight 10-20,35-40 marks ranges of positions.\n",
     7},
    {"--value-style", true, true, nullptr, kRun, &O::valueStyle},
    {"--value-range", true, true, nullptr, kRun, &O::valueRange},
    {"--highlight", true, true, nullptr, kRun, &O::highlight},
    {"--rotate", true, true, nullptr, kRun, &O::rotate, nullptr, afterRotate,
     "--rotate DEGREES turns the radiate drawing (21) clockwise, --flip mirrors it left to right;\n"
     "  --letters keeps the arc diagram's (22) letters at any length.\n",
     8},
    {"--flip", false, true, nullptr, kRun, &O::flip},
    {"--letters", false, true, nullptr, kRun, &O::letters},
    {"--notation", true, true, nullptr, kRun, std::monostate(), readNotation, nullptr,
     "--notation classic|dotbracket|wuss: how bracket lines mark pairs (default classic).\n", 1},
    {"--nested", false, true, nullptr, kRun, &O::nested, nullptr, nullptr,
     "--nested keeps the largest nested subset of the pairs (after --subset).\n", 4},
    {"--join-strands", false, true, nullptr, kRun, &O::joinStrands, nullptr, nullptr,
     "Strands ('&' or '+' in bracket lines, CT chain breaks): outputs @STRAND_OUTPUTS@\n"
     "  keep them; --join-strands makes one chain of them for the others.\n",
     5},
    {"--compare", true, true, "reference file", kRun, &O::compare, nullptr, nullptr,
     "--compare FILE: the reference of the comparison output, read as --compare-if id|auto (default\n"
     "  auto); --slip 1 lets a pair be one position off.\n",
     6},
    {"--compare-if", true, true, nullptr, kRun, &O::compareIf},
    {"--slip", true, true, nullptr, kRun, std::monostate(), readSlip},
    {"--diag-zero", true, false, nullptr, OptionPhase::never, std::monostate()},
};

// Whether the option reader takes the word as an option word: a dash, then
// anything but a digit (a lone dash and a negative number are values).
bool isOptionWord(std::string_view word) {
    return word.size() >= 2 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}

bool isKnownOptionWord(std::string_view word) {
    if (word[1] == '-') {
        const std::size_t equals = word.find('=');
        const OptionRow* option = findOptionRow(word.substr(0, equals));
        return option != nullptr && (equals == std::string_view::npos || option->takesValue);
    }
    // A one-letter option: its value may follow in the same word.
    const OptionRow* option = findOptionRow(word.substr(0, 2));
    return option != nullptr && (word.size() == 2 || option->takesValue);
}

}  // namespace

std::span<const OptionRow> optionRows() {
    return kOptions;
}

const OptionRow* findOptionRow(std::string_view word) {
    for (const OptionRow& row : kOptions) {
        if (row.word == word) {
            return &row;
        }
    }
    return nullptr;
}

std::string readerName(const OptionRow& row) {
    return std::string(row.word.substr(1));
}

void readOptionPhase(RunState& st, OptionPhase phase) {
    for (const OptionRow& row : kOptions) {
        if (row.phase != phase) {
            continue;
        }
        if (row.read != nullptr) {
            row.read(st, row);
        } else {
            readField(st, row);
        }
        if (row.after != nullptr) {
            row.after(st);
        }
    }
}

std::string optionUsage(const OptionRow& row) {
    std::string text = row.usage == nullptr ? "" : row.usage;
    const std::string_view outputs = "@STRAND_OUTPUTS@";
    if (const std::size_t at = text.find(outputs); at != std::string::npos) {
        text.replace(at, outputs.size(), strandOutputsText());
    }
    return text;
}

void writeOptionUsage(std::ostream& os) {
    for (int line = 1;; ++line) {
        const OptionRow* found = nullptr;
        for (const OptionRow& row : kOptions) {
            if (row.usageLine == line) {
                found = &row;
            }
        }
        if (found == nullptr) {
            return;
        }
        os << optionUsage(*found);
    }
}

std::string pathInsideRoot(const RunState& st, std::string_view word, const std::string& name) {
    const OptionRow& row = rowOf(word);
    ASSERT(row.insideRoot != nullptr);
    if (givenOnCommandLine(st, row)) {
        return name;
    }
    // A command file names files inside the root only, links resolved.
    const std::string& root = st.options.root;
    if (!staysInsideFolder(name) || !resolvesInsideRoot(root + name, root)) {
        failWith(ribomorph::ErrorKind::usage, std::string("The ") + row.insideRoot +
                                                  " named in the command file must stay inside the --root folder.");
    }
    return root + name;
}

std::string findUnknownOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (isOptionWord(word) && !isKnownOptionWord(word)) {
            return std::string(word);
        }
    }
    return "";
}
