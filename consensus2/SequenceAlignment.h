// SequenceAlignment: the interface of a multiple alignment, a list of named
// rows whose first row gives the alignment length; AlignmentRows: the
// read-only view of the rows that the writers take; AlignmentColumns: the
// view with columns that gap collapse cuts.
#ifndef RIBOMORPH_SEQUENCEALIGNMENT_H
#define RIBOMORPH_SEQUENCEALIGNMENT_H

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "../include/ribomorph/errors.h"

// The rows of an alignment as the writers read them: only reading, and the
// rows asked for in order (an alignment that is read from its file again
// starts over when an earlier row is asked for).
class AlignmentRows {
public:
    virtual ~AlignmentRows() {}

    virtual unsigned int size() const = 0;
    // The length of the first row.
    virtual unsigned int getLength() const = 0;
    virtual const std::string& getName(unsigned int index) const = 0;
    virtual const std::string& getSequence(unsigned int index) const = 0;
    // The length of a row and whether it holds a residue (a character other
    // than the gaps '-' and '.'), known without reading the row.
    virtual std::size_t rowLength(unsigned int index) const = 0;
    virtual bool rowHasResidue(unsigned int index) const = 0;
};

// Rows whose columns can be cut, for gap collapse: an alignment held in
// memory or one read again from its file.
class AlignmentColumns : public AlignmentRows {
public:
    ~AlignmentColumns() override {}
    // Keeps of every row the columns listed, in ascending order, and
    // whatever else the alignment holds per column in step with them.
    virtual void keepColumns(const std::vector<int>& columns) = 0;
};

class SequenceAlignment : public AlignmentColumns {
public:
    ~SequenceAlignment() override {}

    std::size_t rowLength(unsigned int index) const override;
    bool rowHasResidue(unsigned int index) const override;

    virtual void addSequence(const std::string& sequence, const std::string& name) = 0;
    virtual void clear() = 0;
    virtual void deleteColumn(unsigned int column) = 0;
    virtual std::string getColumn(unsigned int column) const = 0;
    // Replaces the rows with those of an aligned FASTA text; an empty last
    // row is left out with a warning.
    virtual void readFasta(std::istream& is, ribomorph::Messages& messages) = 0;
    virtual void removeSequence(unsigned int index) = 0;
    virtual void setSequence(const std::string& sequence, unsigned int index) = 0;
    virtual void upperCaseSequences() = 0;
};

#endif
