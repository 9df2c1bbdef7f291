// SequenceAlignment: the interface of a multiple alignment, a list of named
// rows whose first row gives the alignment length.
#ifndef RIBOMORPH_SEQUENCEALIGNMENT_H
#define RIBOMORPH_SEQUENCEALIGNMENT_H

#include <istream>
#include <string>

class SequenceAlignment {
public:
    virtual ~SequenceAlignment() {}

    virtual void addSequence(const std::string& sequence, const std::string& name) = 0;
    virtual void clear() = 0;
    virtual void deleteColumn(unsigned int column) = 0;
    virtual std::string getColumn(unsigned int column) const = 0;
    virtual unsigned int getLength() const = 0;
    virtual const std::string& getName(unsigned int index) const = 0;
    virtual const std::string& getSequence(unsigned int index) const = 0;
    virtual void readFasta(std::istream& is) = 0;
    virtual void removeSequence(unsigned int index) = 0;
    virtual void setSequence(const std::string& sequence, unsigned int index) = 0;
    virtual unsigned int size() const = 0;
    virtual void upperCaseSequences() = 0;
};

#endif
