// The options ribomorph knows, each declared once in one table: the word
// the user types, whether it takes a value, whether the command file may
// give it, whether it names a file that a command file must keep inside
// --root, its lines in the usage text and the field of the run options it
// sets. The table drives the option reader, the check for option words the
// tool does not know, the option lines of the usage text and the test
// against the manual page.
#ifndef RIBOMORPH_OPTIONTABLE_H
#define RIBOMORPH_OPTIONTABLE_H

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>

struct RunOptions;
struct RunState;

// When an option is read: the help flags first (the usage text ends the
// run before anything else is read), then the version flags, then the
// listing of the formats (each of these ends the run when given), then what
// finds the command file, then every other option in the table's order
// (a conversion failure stops the run before the later ones are read);
// never: accepted and without effect.
enum class OptionPhase { help, version, listing, start, run, never };

// The field of the run options an option sets.
using OptionField = std::variant<std::monostate, bool RunOptions::*, int RunOptions::*, unsigned int RunOptions::*,
                                 double RunOptions::*, std::string RunOptions::*>;

struct OptionRow {
    std::string_view word;        // as typed: "--if", "-i"
    bool takesValue;              // else a flag
    bool fromCommandFile;         // read from the command file too; the command line wins
    // A file that, named in a command file, must lie inside --root: how
    // messages name it ("matrix file"); null for the other options.
    const char* insideRoot;
    OptionPhase phase;
    OptionField field;
    // How it is read where the field alone does not say (a format id or
    // auto, a row number, a word); null: by the field's type.
    void (*read)(RunState& st, const OptionRow& row) = nullptr;
    // What follows at once when it has been read (the presence flag of
    // --gap-frac-alpha, the ranges of --subset, ...).
    void (*after)(RunState& st) = nullptr;
    // Its lines in the usage text, each with its line end, and where they
    // stand among the option lines (1 first); 0: none of its own (the first
    // line of the usage text or another option's lines name it). The text
    // @STRAND_OUTPUTS@ stands for the outputs that carry strands.
    const char* usage = nullptr;
    int usageLine = 0;
};

std::span<const OptionRow> optionRows();
// The row of the word as typed ("--if"); null for a word the tool does not
// know.
const OptionRow* findOptionRow(std::string_view word);
// The name the option reader (tools2/GetArg) takes: "-if" for --if, "i"
// for -i.
std::string readerName(const OptionRow& row);

// Reads the options of the phase, in the table's order, from the command
// file's words and the command line.
void readOptionPhase(RunState& st, OptionPhase phase);

// The usage lines of the option as the usage text writes them.
std::string optionUsage(const OptionRow& row);
// The option lines of the usage text, in their order.
void writeOptionUsage(std::ostream& os);

// A file named by the option (the word of a row with insideRoot): as given
// on the command line, or, named in the command file, with the root in
// front, where it must lie inside the root with every symbolic link
// resolved; else the run ends ("The matrix file named in the command file
// must stay inside the --root folder.").
std::string pathInsideRoot(const RunState& st, std::string_view word, const std::string& name);

// The first word of words 1 to argc - 1 that is an option word (as the
// option reader classifies words) but no option of the tool; empty when
// every option word is known. A one-letter option that takes a value may
// carry it attached (-l0.5); a long option that takes a value may carry it
// after '=' (--if=4). Flags (--help, -h, --version, -V, --list-formats, --all,
// --nested, --join-strands, --flip, --letters) carry none.
std::string findUnknownOption(int argc, char** argv);

#endif
