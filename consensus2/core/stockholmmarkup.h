// The markup of a Stockholm alignment (#=GF, #=GS, #=GR, #=GC) that goes
// back out with its rows, and the reading of a Stockholm file's rows into a
// sink: the held alignment (SimpleSequenceAlignment) joins the pieces, the
// one read again from its file (streamedalignment) notes where they lie.
#ifndef RIBOMORPH_STOCKHOLMMARKUP_H
#define RIBOMORPH_STOCKHOLMMARKUP_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../../tools2/InputFile.h"

// Where the #=GR columns are read when the markup does not hold them (an
// alignment read again from its file): those of line k of residueColumns,
// cut as the rows are.
class ResidueColumnSource {
public:
    virtual ~ResidueColumnSource() = default;
    virtual const std::string& residueColumns(std::size_t line) const = 0;
};

// The markup of a Stockholm alignment that goes back out with its rows: the
// #=GF and #=GS lines in file order, the #=GR lines per row and tag and the
// #=GC lines per tag (all but SS_cons, which the structure stands for), the
// per-column ones joined across the blocks as the rows are. Empty for an
// alignment that did not come from a Stockholm file.
struct StockholmMarkup {
    // #=GF TAG text, #=GS NAME TAG text.
    struct Feature {
        std::string name;  // the row named by #=GS; empty for #=GF
        std::string tag;
        std::string text;  // the rest of the line without its outer blanks; may be empty
        unsigned long line = 0;
    };
    // #=GR NAME TAG columns, #=GC TAG columns: one character per column.
    struct ColumnLine {
        std::string name;  // the row of #=GR; empty for #=GC
        std::string tag;
        std::string columns;
        unsigned long line = 0;  // where it begins
    };
    bool fromStockholm = false;  // the rows were read from a Stockholm file
    std::vector<Feature> fileFeatures;         // #=GF
    std::vector<Feature> sequenceFeatures;     // #=GS
    std::vector<ColumnLine> residueColumns;    // #=GR, in the order first seen
    std::vector<ColumnLine> alignmentColumns;  // #=GC but SS_cons, in the order first seen
    // When set, the #=GR columns are read from it and left empty here.
    const ResidueColumnSource* residueSource = nullptr;

    void clear() { *this = StockholmMarkup(); }
    // Keeps of each per-column line the columns listed, in ascending order,
    // as the rows keep them.
    void keepColumns(const std::vector<int>& columns);
    // Removes the column from each per-column line long enough to have it.
    void deleteColumn(unsigned int column);
};

// Where the reading of a Stockholm alignment puts its rows: the held
// alignment joins the pieces in memory, the one read again from its file
// notes where they lie.
class StockholmRowSink {
public:
    virtual ~StockholmRowSink() = default;
    // A row first named, the next index.
    virtual void addRow(const std::string& name) = 0;
    // The next piece of a row and where it begins: bytes from the point at
    // which the lines began.
    virtual void addPiece(unsigned int row, std::string_view piece, std::uint64_t offset) = 0;
    // The same for line k of the markup's #=GR lines, when they go to the
    // sink rather than into the markup.
    virtual void addResiduePiece(std::size_t line, std::string_view piece, std::uint64_t offset) = 0;
};

// Reads the first alignment of a Stockholm file: its rows (blocks joined,
// names in full, gap characters and case as in the file) into the sink and
// its other markup; the #=GR columns go into the markup, or with
// residuesToSink to the sink (their lines in the markup then have no
// columns), and are checked either way. Returns its #=GC SS_cons (empty when it has none);
// alignmentsLeft counts the alignments after the first. One reader for
// the held alignment (SimpleSequenceAlignment::readStockholm) and for the
// one read again from its file.
std::string readStockholmRows(LineSource& lines, StockholmRowSink& rows, StockholmMarkup& markup,
                              bool residuesToSink, unsigned int& alignmentsLeft);

// Whether a first line marks a Stockholm file ("# STOCKHOLM 1.0").
bool isStockholmHeader(const std::string& line);

#endif
