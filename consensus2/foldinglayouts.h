// The layouts of folding-program output that hold several structures over
// one sequence, or structures without a sequence: the suboptimal sets of
// RNAsubopt (-e, -s, -p, -z) and LinearFold --zuker, the local structures of
// RNALfold and the duplexes of RNAduplex. Which layout an input has, and the
// records a user means in it: one per structure, each with its own sequence
// and name, as plain folding records (a name line, the sequence, the
// structure) that the folding reader reads like any other.
#ifndef RIBOMORPH_FOLDINGLAYOUTS_H
#define RIBOMORPH_FOLDINGLAYOUTS_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

enum class FoldingLayout {
    plain,       // records of a sequence and its structure (RNAfold and most programs)
    suboptimal,  // '>name', the sequence (RNAsubopt -e, -s: with its energy and range after it),
                 // then one structure a line (LinearFold --zuker: the MFE line, then
                 // "Zuker suboptimal structures...", then the structures)
    local,       // RNALfold: '>name', lines 'STRUCTURE (E) START', then the sequence and
                 // ' (MFE)' on the next line
    duplex,      // RNAduplex: '>name1', '>name2', then 'S1&S2  i,j  :  k,l  (E)' lines
};

// EternaFold's line before each record, "Predicting using MEA estimator.": no
// part of a record.
bool isProgramNote(std::string_view line);

// The layout of folding-program output, told by its first record (lines
// that begin with '#' and blank lines before it are skipped, and so is
// EternaFold's "Predicting using ... estimator." line).
// reach, when given, receives how far into the text it read (past the line
// end of the last line it looked at).
FoldingLayout foldingLayoutOf(std::string_view text, std::size_t* reach = nullptr);

// One structure of a layout other than plain, as a record of its own.
struct LayoutRecord {
    // The set's name for a suboptimal structure; "NAME/START-END" for a local
    // structure (its window, 1-based); "NAME1/i-j&NAME2/k-l" for a duplex (the
    // two ranges that pair, one name per strand); without a name line only
    // the ranges ("START-END").
    std::string name;
    std::string_view sequence;   // the set's sequence, or the window; empty for a duplex
    std::string_view structure;  // the structure, without what follows it on its line
    // The record in its program's own layout, where it reads as the same
    // record on its own (a duplex: its two name lines and its line); empty
    // where only the composed record does (composedRecord).
    std::string own;
    std::size_t blockStart = 0;  // where its block (the name line and what follows) begins in the text
};

// Where a walk over the records of a layout stopped early: fault, when not
// empty, is the message naming the line that cannot be read; the block of
// that line (a name line and what follows it) begins at start, and none of
// its records were taken.
struct LayoutFault {
    std::string fault;
    std::size_t start = 0;
};

// Calls take for every record of the text in the layout (not plain), in
// order; a block that cannot be read stops the walk.
LayoutFault forEachLayoutRecord(std::string_view text, FoldingLayout layout,
                                const std::function<void(const LayoutRecord&)>& take);

// The record as plain folding output: its name line (when it has a name),
// its sequence (when it has one) and its structure, each with a line end.
std::string composedRecord(const LayoutRecord& record);
// The record's text as the splitter cuts it: its own layout where it has
// one, else composed; read on its own, it gives the same record.
std::string recordText(const LayoutRecord& record);

#endif
