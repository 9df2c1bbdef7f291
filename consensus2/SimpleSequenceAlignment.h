// SimpleSequenceAlignment: the alignment as plain strings, and its FASTA and
// Stockholm readers.
#ifndef RIBOMORPH_SIMPLESEQUENCEALIGNMENT_H
#define RIBOMORPH_SIMPLESEQUENCEALIGNMENT_H

#include "../tools2/InputFile.h"
#include "../tools2/Vec.h"
#include "SequenceAlignment.h"

// Whether a first line marks a Stockholm file ("# STOCKHOLM 1.0").
bool isStockholmHeader(const std::string& line);

class SimpleSequenceAlignment : public SequenceAlignment {
public:
    SimpleSequenceAlignment() = default;
    ~SimpleSequenceAlignment() override = default;

    void addSequence(const std::string& sequence, const std::string& name) override;
    void clear() override;
    void deleteColumn(unsigned int column) override;
    std::string getColumn(unsigned int column) const override;
    unsigned int getLength() const override;
    const std::string& getName(unsigned int index) const override;
    const std::string& getSequence(unsigned int index) const override;
    void readFasta(std::istream& is) override;
    // The same, from lines (the first may have been looked at and given
    // again).
    void readFasta(LineSource& lines);
    // Replaces the content with the rows of the first alignment of a
    // Stockholm file: blocks joined, names in full, gap characters and case
    // as in the file. Returns its #=GC SS_cons (empty when it has none);
    // alignmentsLeft counts the alignments after the first.
    std::string readStockholm(std::istream& is, unsigned int& alignmentsLeft);
    std::string readStockholm(LineSource& lines, unsigned int& alignmentsLeft);
    void removeSequence(unsigned int index) override;
    void setSequence(const std::string& sequence, unsigned int index) override;
    unsigned int size() const override;
    void upperCaseSequences() override;

    virtual void copy(const SimpleSequenceAlignment& other);
    virtual void copy(const SequenceAlignment& other);
    // '>', '%' and '#' mark a name line.
    virtual bool isFastaChar(char c) const;

private:
    Vec<std::string> sequences;
    Vec<std::string> names;
};

#endif
