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

#include "../tools2/InputFile.h"
#include "../tools2/Vec.h"
#include "SequenceAlignment.h"
#include "SimpleSequenceAlignment.h"
#include "stockholm.h"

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
    void holdInto(SimpleSequenceAlignment& alignment) const;

protected:
    // The row as the file has it.
    virtual void readFileRow(unsigned int index, std::string& row) const = 0;
    void addRow(const std::string& name, std::size_t length, bool hasResidue);
    std::size_t fileLength(unsigned int index) const { return lengths_[index]; }
    void dropLastRow();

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
    // The first reading, from the lines of the named file. An empty last
    // row is left out with a warning, as readFasta leaves it out;
    // droppedEmptyLast tells.
    void readNamesAndLengths(LineSource& lines, const std::string& fileName);
    bool droppedEmptyLast() const { return droppedEmptyLast_; }

protected:
    void readFileRow(unsigned int index, std::string& row) const override;

private:
    struct Reading {
        std::ifstream file;
        std::unique_ptr<LineSource> lines;
        std::unique_ptr<FastaRecords> records;
    };
    std::string fileName_;
    bool droppedEmptyLast_ = false;
    // The reading under way and the row it gave last.
    mutable std::unique_ptr<Reading> reading_;
    mutable long long current_ = -1;
    mutable const std::string* lastInto_ = nullptr;  // the buffer it went into
    mutable std::string name_;
};

// A Stockholm file, whose rows come in pieces, one per block: the first
// reading (readStockholmRows, with its messages) notes where each piece
// lies. Pieces of rows one after the other that lie evenly spaced and are
// as long as each other (a block as writers lay it out) are noted together
// as one run, so that the notes take memory per block rather than per
// piece. Rows are read in batches of a few MB: one read of the file per run
// and batch.
class StreamedStockholmAlignment : public StreamedAlignment {
public:
    // The first reading, from the lines of the named file, which began at
    // byte start of it. Returns the #=GC SS_cons line; the markup is
    // checked, and only its #=GF and #=GS lines kept.
    std::string readPieces(LineSource& lines, const std::string& fileName, std::uint64_t start,
                           unsigned int& alignmentsLeft);
    const StockholmMarkup& markup() const { return markup_; }

protected:
    void readFileRow(unsigned int index, std::string& row) const override;

private:
    // Pieces of rows firstRow, firstRow + 1, ... at offset, offset + stride, ...
    struct Run {
        unsigned int firstRow = 0;
        unsigned int count = 0;
        std::uint64_t offset = 0;
        std::uint64_t stride = 0;
        std::size_t length = 0;
    };
    class Notes;
    void readBatch(unsigned int first) const;

    std::string fileName_;
    std::uint64_t start_ = 0;
    std::vector<Run> runs_;  // in file order
    StockholmMarkup markup_;
    mutable std::ifstream file_;
    mutable unsigned int batchFirst_ = 0;
    mutable std::vector<std::string> batch_;
    mutable std::string piece_;
};

#endif
