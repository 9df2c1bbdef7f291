// Alignments read again from their file instead of held: the rows of an
// aligned FASTA or Stockholm file, found by a first reading and read again
// as they are asked for, with the columns gap collapse keeps.
#ifndef RIBOMORPH_STREAMEDALIGNMENT_H
#define RIBOMORPH_STREAMEDALIGNMENT_H

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../tools2/InputFile.h"
#include "../../tools2/Vec.h"
#include "../SequenceAlignment.h"
#include "../SimpleSequenceAlignment.h"
#include "../core/stockholmmarkup.h"

// The file an alignment is read again from: its name, and the identity of
// the file that the first reading read, which every later reading must find
// under the name (not another file renamed over it or reached by a swapped
// symbolic link).
struct AlignmentFile {
    std::string name;
    FileIdentity identity;

    // Opens the file again; another file ends the run (changed()).
    void openAgain(FileReader& file) const;
    // Ends the run: "The alignment file NAME changed while it was read."
    [[noreturn]] void changed() const;
};

// What the two file kinds share: the names, lengths and residue flags of
// the first reading, the columns kept (all until keepColumns) and the
// upper-casing, both applied to each row as it is read. Rows are best asked
// for in order; asking for an earlier one reads again from the top.
class StreamedAlignment : public AlignmentColumns {
public:
    ~StreamedAlignment() override = default;

    unsigned int size() const override;
    unsigned int getLength() const override;
    const std::string& getName(unsigned int index) const override;
    const std::string& getSequence(unsigned int index) const override;
    std::size_t rowLength(unsigned int index) const override;
    // After keepColumns, known from one more reading of every row, made at
    // the first question.
    bool rowHasResidue(unsigned int index) const override;
    void keepColumns(const std::vector<int>& columns) override;
    // Rows are upper-cased as they are read from now on.
    void upperCaseSequences();
    // Every row read into memory, as the held alignment would hold it after
    // the same steps (for the steps that need the rows at once).
    virtual void holdInto(SimpleSequenceAlignment& alignment) const;
    // The Stockholm markup read with the rows; null for aligned FASTA.
    virtual const StockholmMarkup* markup() const { return nullptr; }

protected:
    // The row as the file has it.
    virtual void readFileRow(unsigned int index, std::string& row) const = 0;
    void addRow(const std::string& name, std::size_t length, bool hasResidue);
    std::size_t fileLength(unsigned int index) const { return lengths_[index]; }
    void dropLastRow();
    // The columns kept of a line as the file has it (all until keepColumns).
    void cutColumns(const std::string& file, std::string& kept) const;

private:
    Vec<std::string> names_;
    std::vector<std::size_t> lengths_;  // in the file
    mutable std::vector<bool> hasResidue_;
    mutable bool residuesKnown_ = true;
    bool upperCase_ = false;
    bool columnsCut_ = false;
    std::vector<int> kept_;
    mutable std::string fileRow_;
    mutable std::string row_;
};

// An aligned FASTA file: the first reading takes the names and row lengths
// (with readFasta's messages); a row is read by reading on from the last
// one given.
class StreamedFastaAlignment : public StreamedAlignment {
public:
    // The first reading, from the lines of the file. An empty last row is
    // left out with a warning, as readFasta leaves it out; droppedEmptyLast
    // tells. Each record is fingerprinted, and read again only as it was.
    void readNamesAndLengths(LineSource& lines, const AlignmentFile& file, ribomorph::Messages& messages);
    bool droppedEmptyLast() const { return droppedEmptyLast_; }

protected:
    void readFileRow(unsigned int index, std::string& row) const override;

private:
    struct Reading {
        FileReader file;
        std::unique_ptr<LineSource> lines;
        std::unique_ptr<FastaRecords> records;
    };
    AlignmentFile file_;
    std::vector<std::uint64_t> fingerprints_;  // of each record
    bool droppedEmptyLast_ = false;
    // The reading under way and the row it gave last.
    mutable std::unique_ptr<Reading> reading_;
    mutable long long current_ = -1;
    mutable const std::string* lastInto_ = nullptr;  // the buffer it went into
    mutable std::string name_;
};

// Pieces of lines one after the other in a file, noted where they lie, and
// lines read back from them in batches: pieces of lines k, k + 1, ... that
// lie evenly spaced and are as long as each other (a block as writers lay
// it out) are noted together as one run, so that the notes take memory per
// block rather than per piece. A batch of lines of about 4 MB is read with
// one read of the file per run. Each line is fingerprinted as its pieces are
// noted, and read back only as it was.
class PieceFile {
public:
    // The next piece of line k (lines are numbered from 0 as they first
    // come), at the offset in the file.
    void add(std::size_t line, std::string_view piece, std::uint64_t offset);
    std::size_t lines() const { return lengths_.size(); }
    std::size_t length(std::size_t line) const { return lengths_[line]; }
    // Line k as the file has it; the file is opened at the first call.
    const std::string& line(const AlignmentFile& file, std::size_t k) const;

private:
    // Pieces of lines first, first + 1, ... at offset, offset + stride, ...
    struct Run {
        std::size_t first = 0;
        std::size_t count = 0;
        std::uint64_t offset = 0;
        std::uint64_t stride = 0;
        std::size_t length = 0;
    };
    void readBatch(const AlignmentFile& file, std::size_t first) const;

    std::vector<Run> runs_;  // in file order
    std::vector<std::size_t> lengths_;
    std::vector<std::uint64_t> fingerprints_;  // of each line's pieces, in order
    mutable FileReader file_;
    mutable bool opened_ = false;
    mutable std::size_t batchFirst_ = 0;
    mutable std::vector<std::string> batch_;
    mutable std::vector<std::uint64_t> batchFingerprints_;
    mutable std::string span_;
};

// A Stockholm file, whose rows and #=GR lines come in pieces, one per
// block: the first reading (readStockholmRows, with its messages) notes
// where each piece lies (PieceFile), and keeps the rest of the markup. The
// #=GR lines are read back from the file as the Stockholm writer asks for
// them (the markup's residueSource), cut as the rows are.
class StreamedStockholmAlignment : public StreamedAlignment, public ResidueColumnSource {
public:
    StreamedStockholmAlignment() = default;
    StreamedStockholmAlignment(const StreamedStockholmAlignment&) = delete;
    StreamedStockholmAlignment& operator=(const StreamedStockholmAlignment&) = delete;

    // The first reading, from the lines of the file, which began at byte
    // start of it. Returns the #=GC SS_cons line.
    std::string readPieces(LineSource& lines, const AlignmentFile& file, std::uint64_t start,
                           unsigned int& alignmentsLeft);
    const StockholmMarkup* markup() const override { return &markup_; }
    void keepColumns(const std::vector<int>& columns) override;
    void holdInto(SimpleSequenceAlignment& alignment) const override;
    const std::string& residueColumns(std::size_t line) const override;

protected:
    void readFileRow(unsigned int index, std::string& row) const override;

private:
    class Notes;

    AlignmentFile file_;
    PieceFile rows_;
    PieceFile residues_;  // the #=GR lines, numbered as in the markup
    StockholmMarkup markup_;
    mutable std::string residueLine_;
};

#endif
