// SimpleSequenceAlignment: the alignment as plain strings, and its FASTA and
// Stockholm readers (the Stockholm lines are read by align/stockholmmarkup).
#ifndef RIBOMORPH_SIMPLESEQUENCEALIGNMENT_H
#define RIBOMORPH_SIMPLESEQUENCEALIGNMENT_H

#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

#include "../tools2/InputFile.h"
#include "../tools2/Vec.h"
#include "SequenceAlignment.h"
#include "core/stockholmmarkup.h"

// '>', '%' and '#' mark a name line of a FASTA alignment.
bool isFastaNameMarker(char c);

// The records of an aligned FASTA text one after the other, as
// SimpleSequenceAlignment::readFasta takes them: a first line ended by the
// end of the input is refused ("Abnormal input file end."), only the first
// record may lack its marker (the whole line is then its name), later name
// lines lose their blanks, rows are joined without blanks. Every record is
// given, also an empty last one.
class FastaRecords {
public:
    // With fingerprints, each record's name and data lines are fingerprinted
    // as they are read (fingerprint()).
    explicit FastaRecords(LineSource& lines, bool fingerprints = false);
    // The next record; false when there is none. The row's memory is kept
    // when it is large enough.
    bool next(std::string& name, std::string& row);
    // The next record without building its row: its length and whether it
    // holds a residue (a character other than the gaps '-' and '.').
    bool nextLength(std::string& name, std::size_t& length, bool& hasResidue);
    // The fingerprint of the record last given, as the file has it (0
    // without fingerprints).
    std::uint64_t fingerprint() const { return fingerprint_; }

private:
    // The next record, its data lines given to take (line, name, whole):
    // whole when the line holds residues and gaps only, else take checks
    // it and returns its refusal, or empty.
    template <typename Take>
    bool nextRecord(std::string& name, Take&& take);
    // The row lines already read that are whole, taken at once: lines that
    // start with neither a name marker nor a blank and hold no blank or
    // control character, as the line-by-line reading would take them.
    template <typename Take>
    void takeWholeRowLines(const std::string& name, Take& take);

    LineSource& lines_;
    std::string line_;  // the name line of the next record, empty at the end
    std::size_t rowLength_ = 0;
    bool fingerprints_;
    std::uint64_t fingerprint_ = 0;
};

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
    void readFasta(std::istream& is, ribomorph::Messages& messages) override;
    // The same, from lines (the first may have been looked at and given
    // again).
    void readFasta(LineSource& lines, ribomorph::Messages& messages);
    // Replaces the content with the rows of the first alignment of a
    // Stockholm file (defined in stockholm.cc): blocks joined, names in
    // full, gap characters and case as in the file, and its other markup
    // (stockholmMarkup). Returns its #=GC SS_cons (empty when it has none);
    // alignmentsLeft counts the alignments after the first.
    std::string readStockholm(std::istream& is, unsigned int& alignmentsLeft);
    std::string readStockholm(LineSource& lines, unsigned int& alignmentsLeft);
    void keepColumns(const std::vector<int>& columns) override;
    void removeSequence(unsigned int index) override;
    void setSequence(const std::string& sequence, unsigned int index) override;
    unsigned int size() const override;
    void upperCaseSequences() override;
    // The markup read with the rows from a Stockholm file, kept in step with
    // the columns (empty otherwise).
    const StockholmMarkup& stockholmMarkup() const { return markup; }
    // The markup of rows read elsewhere and given to this alignment.
    void setStockholmMarkup(StockholmMarkup other) { markup = std::move(other); }

    virtual void copy(const SimpleSequenceAlignment& other);
    virtual void copy(const SequenceAlignment& other);
    // '>', '%' and '#' mark a name line.
    virtual bool isFastaChar(char c) const;

private:
    Vec<std::string> sequences;
    Vec<std::string> names;
    StockholmMarkup markup;
};

#endif
