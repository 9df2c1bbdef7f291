// SimpleSequenceAlignment: row access, column operations, the FASTA reader
// and the FASTA records, and the Stockholm reader's sink.
#include "SimpleSequenceAlignment.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "../tools2/StringTools.h"
#include "../tools2/debug.h"

// Holds an alignment as two parallel lists, rows and names, linked by index, with Stockholm markup
// that follows the column cuts. FASTA text comes in through FastaRecords, which stays one name
// line ahead: nextRecord reads up to the following name line and hands each data line to a
// callback, so that next can join a row while nextLength only measures it. Stockholm text comes in
// through a small sink that appends to the same two lists. Both readers clear the old content
// first.
void SimpleSequenceAlignment::addSequence(const std::string& sequence, const std::string& name) {
    sequences.push_back(sequence);
    names.push_back(name);
}

void SimpleSequenceAlignment::clear() {
    sequences.clear();
    names.clear();
    markup.clear();
}

void SimpleSequenceAlignment::deleteColumn(unsigned int column) {
    for (std::string& row : sequences) {
        // Rows may differ in length: one that ends before the column stays as it is, because erase
        // throws for a position beyond the end.
        if (row.size() > column) {
            row.erase(column, 1);
        }
    }
    markup.deleteColumn(column);
}

// Rebuilds each row from the listed columns, so "A-C" with columns 0 and 2 becomes "AC". Every
// listed column must lie inside every row, as there is no length test here as in deleteColumn.
void SimpleSequenceAlignment::keepColumns(const std::vector<int>& columns) {
    for (std::string& row : sequences) {
        std::string kept;
        kept.reserve(columns.size());
        for (int c : columns) {
            kept.push_back(row[static_cast<std::size_t>(c)]);
        }
        row = std::move(kept);
    }
    markup.keepColumns(columns);
}

std::string SimpleSequenceAlignment::getColumn(unsigned int column) const {
    // Starts as all gaps, so short rows need no case of their own: rows "ACG" and "A" give "G-"
    // for column 2.
    std::string result(size(), GAP_CHAR);
    for (unsigned int k = 0; k < size(); ++k) {
        const std::string& row = getSequence(k);
        // A row that ends before the column has nothing there: a gap.
        if (column < row.size()) {
            result[k] = row[column];
        }
    }
    return result;
}

unsigned int SimpleSequenceAlignment::getLength() const {
    return sequences.empty() ? 0u : static_cast<unsigned int>(sequences[0].size());
}

const std::string& SimpleSequenceAlignment::getName(unsigned int index) const {
    return names[index];
}

const std::string& SimpleSequenceAlignment::getSequence(unsigned int index) const {
    return sequences[index];
}

void SimpleSequenceAlignment::removeSequence(unsigned int index) {
    if (index >= sequences.size()) {
        vecRangeError();
    }
    // Row and name are erased together, or every later name would belong to the wrong row.
    sequences.erase(sequences.begin() + index);
    names.erase(names.begin() + index);
}

void SimpleSequenceAlignment::setSequence(const std::string& sequence, unsigned int index) {
    sequences[index] = sequence;
}

unsigned int SimpleSequenceAlignment::size() const {
    return static_cast<unsigned int>(sequences.size());
}

void SimpleSequenceAlignment::upperCaseSequences() {
    for (std::string& row : sequences) {
        upperCase(row);
    }
}

void SimpleSequenceAlignment::copy(const SimpleSequenceAlignment& other) {
    sequences = other.sequences;
    names = other.names;
    markup = other.markup;
}

// Reads through the interface, which offers rows and names but no markup, so the markup stays
// cleared, unlike in the overload above. Since clear() runs before the reading, other must not be
// this same object.
void SimpleSequenceAlignment::copy(const SequenceAlignment& other) {
    clear();
    for (unsigned int i = 0; i < other.size(); ++i) {
        addSequence(other.getSequence(i), other.getName(i));
    }
}

bool SimpleSequenceAlignment::isFastaChar(char c) const {
    return isFastaNameMarker(c);
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

void SimpleSequenceAlignment::readFasta(std::istream& is, ribomorph::Messages& messages) {
    LineSource lines(is);
    readFasta(lines, messages);
}

void SimpleSequenceAlignment::readFasta(LineSource& lines, ribomorph::Messages& messages) {
    clear();
    FastaRecords records(lines);
    std::string name;
    std::string row;
    while (records.next(name, row)) {
        names.push_back(std::move(name));
        sequences.push_back(std::move(row));
        // Both strings were moved from, so they start afresh before the next record is read into
        // them.
        name = std::string();
        row = std::string();
    }
    // Only the last row is tested; an empty row further up stays. The size test comes first
    // because size() - 1 would wrap around on an empty alignment.
    if (size() > 0 && sequences[size() - 1].empty()) {
        messages.warning("Warning: last sequence was empty!");
        removeSequence(size() - 1);
    }
}

bool isFastaNameMarker(char c) {
    return c == '>' || c == '%' || c == '#';
}

FastaRecords::FastaRecords(LineSource& lines, bool fingerprints) : lines_(lines), fingerprints_(fingerprints) {
    std::string_view view;
    // A first line ended by the end of the input (or no line at all) is
    // refused, as is a name line there after blank lines.
    if (!lines_.next(view) || lines_.endedByInputEnd()) {
        ERROR("Abnormal input file end.");
    }
    while (view.empty()) {
        if (!lines_.next(view) || lines_.endedByInputEnd()) {
            // An empty line_ means that no record follows, so input of blank lines only, or blank
            // lines and then a name line without a line end, gives no records.
            view = std::string_view();
            break;
        }
    }
    line_ = std::string(view);
}

// Works on the text already buffered and moves the source on once, at the end. With
// "ACGU\nAC-\n>b\n" buffered, at goes from 0 to 5 to 9 and stops at the marker, so 9 bytes are
// skipped and the name line is left for lines_.next.
template <typename Take>
void FastaRecords::takeWholeRowLines(const std::string& name, Take& take) {
    const std::string_view ahead = lines_.buffered();
    std::size_t at = 0;
    while (at < ahead.size() && !isFastaNameMarker(ahead[at])) {
        const std::size_t end = findRowStop(ahead, at);
        // A line that starts with a blank, holds one, a control character or
        // a byte outside ASCII, or is not whole yet goes the way of every
        // line.
        if (end == at || end == ahead.size() || ahead[end] != '\n' || end - at > MAX_LINE_LENGTH) {
            break;
        }
        take(ahead.substr(at, end - at), name, true);
        at = end + 1;
    }
    lines_.skipBuffered(at);
}

template <typename Take>
bool FastaRecords::nextRecord(std::string& name, Take&& take) {
    if (line_.empty()) {
        return false;
    }
    // Only the first record can start without a marker: the whole line is
    // then its name.
    if (isFastaNameMarker(line_[0])) {
        // Copies from index 1 on, which drops the marker: ">seq1" gives "seq1".
        name.assign(line_, 1);
    } else {
        name = line_;
    }
    // Emptied before the data lines are read: unless another name line refills it, the next call
    // finds it empty and returns false.
    line_.clear();
    TextFingerprint fingerprint;
    if (fingerprints_) {
        fingerprint.add(name);
    }
    // Each data line reaches take once, whole, by either way below.
    auto give = [&](std::string_view view, const std::string& rowName, bool whole) {
        // The fingerprint takes the line before any blanks are removed, so it covers the text as
        // the file has it. Lines of blanks only never get here.
        if (fingerprints_) {
            fingerprint.add(view);
        }
        return take(view, rowName, whole);
    };
    std::string_view view;
    // The bulk step stands in the loop header so that it runs before the first line and again
    // after each line handled singly, also after a continue.
    for (takeWholeRowLines(name, give); lines_.next(view); takeWholeRowLines(name, give)) {
        std::size_t first = 0;
        while (first < view.size() && isBlank(view[first])) {
            ++first;
        }
        if (first == view.size()) {
            if (lines_.endedByInputEnd()) {
                break;
            }
            continue;
        }
        if (isFastaNameMarker(view[first])) {
            // A name line cut off by the end of the input is dropped and starts no record.
            // Otherwise the line is kept without its blanks, marker first, as the following call
            // expects it: "> seq 2" becomes ">seq2".
            if (!lines_.endedByInputEnd()) {
                appendWithoutWhiteSpace(line_, view);
            }
            break;
        }
        // The row readers take the piece and check it in one pass.
        if (const std::string refusal = give(view, name, false); !refusal.empty()) {
            ERROR(refusal);
        }
        if (lines_.endedByInputEnd()) {
            break;
        }
    }
    if (fingerprints_) {
        fingerprint_ = fingerprint.value();
    }
    return true;
}

bool FastaRecords::next(std::string& name, std::string& row) {
    row.clear();
    // Rows after the first are usually as long as it is.
    row.reserve(rowLength_);
    // A whole line is appended unchecked, since the scan has already vetted it; other lines go
    // through appendRowPiece, whose non-empty answer is the refusal that nextRecord raises.
    if (!nextRecord(name, [&](std::string_view view, const std::string& rowName, bool whole) {
            if (whole) {
                row.append(view);
                return std::string();
            }
            return appendRowPiece(row, view, rowName);
        })) {
        return false;
    }
    // Serves only as the size to reserve for later rows, and is no check that they are equally
    // long.
    if (rowLength_ == 0) {
        rowLength_ = row.size();
    }
    return true;
}

bool FastaRecords::nextLength(std::string& name, std::size_t& length, bool& hasResidue) {
    length = 0;
    hasResidue = false;
    return nextRecord(name, [&](std::string_view view, const std::string& rowName, bool whole) {
        // Once a residue is found, later lines are not searched. Blanks must be excluded here
        // because lines that are not whole still contain them.
        if (!hasResidue) {
            hasResidue = std::any_of(view.begin(), view.end(), [](char c) {
                return c != '-' && c != '.' && !isBlank(c);
            });
        }
        if (whole) {
            length += view.size();
            return std::string();
        }
        return measureRowPiece(view, rowName, length);
    });
}

namespace {

// The rows of the held alignment: the pieces joined in memory.
class HeldStockholmRows : public StockholmRowSink {
public:
    // Keeps references to the alignment's own lists, so the rows need no copying afterwards; both
    // lists must outlive the sink.
    HeldStockholmRows(Vec<std::string>& names, Vec<std::string>& rows) : names_(names), rows_(rows) {}
    void addRow(const std::string& name) override {
        names_.push_back(name);
        rows_.push_back(std::string());
    }
    // Pieces of one row are joined in the order they come: "AC" from one block and "GU" from the
    // next give "ACGU".
    void addPiece(unsigned int row, std::string_view piece, std::uint64_t) override { rows_[row] += piece; }
    // The held markup joins its #=GR columns itself.
    void addResiduePiece(std::size_t, std::string_view, std::uint64_t) override {}

private:
    Vec<std::string>& names_;
    Vec<std::string>& rows_;
};

}  // namespace

std::string SimpleSequenceAlignment::readStockholm(std::istream& is, unsigned int& alignmentsLeft) {
    LineSource lines(is);
    return readStockholm(lines, alignmentsLeft);
}

std::string SimpleSequenceAlignment::readStockholm(LineSource& lines, unsigned int& alignmentsLeft) {
    // The lists must be empty before the sink is used, because it appends new rows but addresses
    // them by their index in the list.
    clear();
    HeldStockholmRows rows(names, sequences);
    return readStockholmRows(lines, rows, markup, false, alignmentsLeft);
}
