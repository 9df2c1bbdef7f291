// Alignments read again from their file: the shared row access, the FASTA
// reading on from row to row and the Stockholm pieces read in batches.
#include "streamedalignment.h"

#include <algorithm>

#include "../tools2/StringTools.h"
#include "../tools2/debug.h"

namespace {

// Serves the rows of an alignment from its file instead of from memory. A first reading notes
// names, lengths and fingerprints; later requests read the text again, and a mismatch with the
// notes goes to changed(). getSequence is the common path: the file kind's readFileRow fetches the
// raw row, then the column cut and the upper-casing are applied. FASTA rows are reached by reading
// on, Stockholm rows are put together in batches from the noted positions of their pieces. The
// const getters share mutable buffers, so a returned row lasts until the next request.
bool holdsResidue(std::string_view row) {
    return std::any_of(row.begin(), row.end(), [](char c) { return c != '-' && c != '.'; });
}

// Rows of a Stockholm batch take about this much memory: a batch costs one
// read per run, so a file in blocks takes larger batches than a file whose
// rows are one line each (one run, one read however small the batch), where
// the memory a larger batch first touches costs more than its reads save.
constexpr std::size_t kBatchBytes = std::size_t(1) << 20;
// With rows of 1000 columns this gives batches of 262 rows, against 1048 with kBatchBytes.
constexpr std::size_t kOneRunBatchBytes = std::size_t(1) << 18;

}  // namespace

// ------------------------------------------------------------ shared part

void AlignmentFile::openAgain(FileReader& file) const {
    if (!file.open(name)) {
        ERROR("The alignment file " + name + " cannot be read a second time.");
    }
    // Catches a file replaced under the same name between the two readings, before any noted
    // position is used on it.
    if (!(file.identity() == identity)) {
        changed();
    }
}

void AlignmentFile::changed() const {
    ERROR("The alignment file " + name + " changed while it was read.");
}

// The three lists run in parallel, one entry per row. The length is that in the file, before any
// column cut.
void StreamedAlignment::addRow(const std::string& name, std::size_t length, bool hasResidue) {
    names_.push_back(name);
    lengths_.push_back(length);
    hasResidue_.push_back(hasResidue);
}

void StreamedAlignment::dropLastRow() {
    names_.pop_back();
    lengths_.pop_back();
    hasResidue_.pop_back();
}

unsigned int StreamedAlignment::size() const {
    return static_cast<unsigned int>(lengths_.size());
}

unsigned int StreamedAlignment::getLength() const {
    if (lengths_.empty()) {
        return 0;
    }
    // Before a cut the rows may differ in length, and the first one stands for the alignment.
    return static_cast<unsigned int>(columnsCut_ ? kept_.size() : lengths_[0]);
}

const std::string& StreamedAlignment::getName(unsigned int index) const {
    return names_[index];
}

std::size_t StreamedAlignment::rowLength(unsigned int index) const {
    if (index >= lengths_.size()) {
        vecRangeError();
    }
    return columnsCut_ ? kept_.size() : lengths_[index];
}

bool StreamedAlignment::rowHasResidue(unsigned int index) const {
    if (index >= hasResidue_.size()) {
        vecRangeError();
    }
    if (!residuesKnown_) {
        for (unsigned int k = 0; k < size(); ++k) {
            // Goes through getSequence, so the flags describe the cut rows; this overwrites row_,
            // and with it a row handed out earlier.
            hasResidue_[k] = holdsResidue(getSequence(k));
        }
        residuesKnown_ = true;
    }
    return hasResidue_[index];
}

const std::string& StreamedAlignment::getSequence(unsigned int index) const {
    if (index >= lengths_.size()) {
        vecRangeError();
    }
    if (!columnsCut_) {
        readFileRow(index, row_);
    } else {
        // The raw row gets its own buffer, so that the cut does not destroy text readFileRow may
        // find still in place when the same row is asked for again.
        readFileRow(index, fileRow_);
        cutColumns(fileRow_, row_);
    }
    if (upperCase_) {
        upperCase(row_);
    }
    return row_;
}

void StreamedAlignment::cutColumns(const std::string& file, std::string& kept) const {
    if (!columnsCut_) {
        kept = file;
        return;
    }
    // The two strings must be different objects, as the resize comes before the copying. Kept
    // columns 0, 2, 5 turn "AC-GUA" into "A-A".
    kept.resize(kept_.size());
    for (std::size_t k = 0; k < kept_.size(); ++k) {
        kept[k] = file[static_cast<std::size_t>(kept_[k])];
    }
}

void StreamedAlignment::keepColumns(const std::vector<int>& columns) {
    // The rows are as long as each other here (gap collapse keeps columns
    // only then); columns kept twice over compose.
    if (columnsCut_) {
        // New columns count within those already kept: with 0, 2, 5, 7 kept, asking for 1 and 3
        // leaves file columns 2 and 7.
        std::vector<int> composed;
        composed.reserve(columns.size());
        for (int c : columns) {
            composed.push_back(kept_[static_cast<std::size_t>(c)]);
        }
        kept_ = std::move(composed);
    } else {
        kept_ = columns;
    }
    columnsCut_ = true;
    // A row whose residues all lay in dropped columns now has none, so the flags of the first
    // reading no longer hold.
    residuesKnown_ = false;
}

void StreamedAlignment::upperCaseSequences() {
    // The residue flags stay valid, since case does not matter to the gap test.
    upperCase_ = true;
}

void StreamedAlignment::holdInto(SimpleSequenceAlignment& alignment) const {
    alignment.clear();
    for (unsigned int k = 0; k < size(); ++k) {
        alignment.addSequence(getSequence(k), getName(k));
    }
}

// ------------------------------------------------------------ aligned FASTA

void StreamedFastaAlignment::readNamesAndLengths(LineSource& lines, const AlignmentFile& file,
                                                 ribomorph::Messages& messages) {
    file_ = file;
    FastaRecords records(lines, true);
    std::string name;
    std::size_t length = 0;
    bool hasResidue = false;
    while (records.nextLength(name, length, hasResidue)) {
        addRow(name, length, hasResidue);
        fingerprints_.push_back(records.fingerprint());
    }
    // Looks at the last row alone; an empty row further up stays in the lists.
    if (size() > 0 && fileLength(size() - 1) == 0) {
        messages.warning("Warning: last sequence was empty!");
        droppedEmptyLast_ = true;
        dropLastRow();
        // Must go together with the row, as fingerprints are looked up by row index.
        fingerprints_.pop_back();
    }
}

void StreamedFastaAlignment::readFileRow(unsigned int index, std::string& row) const {
    if (static_cast<long long>(index) == current_ && &row == lastInto_) {
        return;  // the row given last, still in the buffer
    }
    // The reader moves forward only. After row 5, a request for 7 reads 6 and 7, while one for 3
    // opens the file again and reads 0 to 3.
    if (static_cast<long long>(index) <= current_ || !reading_) {
        reading_ = std::make_unique<Reading>();
        file_.openAgain(reading_->file);
        reading_->lines = std::make_unique<LineSource>(reading_->file);
        reading_->records = std::make_unique<FastaRecords>(*reading_->lines, true);
        current_ = -1;
    }
    lastInto_ = &row;
    while (current_ < static_cast<long long>(index)) {
        if (!reading_->records->next(name_, row)) {
            // When the records run out, an empty row goes into the comparison below instead of the
            // text of the row before.
            row.clear();
        }
        ++current_;
        const unsigned int read = static_cast<unsigned int>(current_);
        // Rows passed over on the way are compared too, so a change ahead of the wanted row is
        // also noticed.
        if (row.size() != fileLength(read) || reading_->records->fingerprint() != fingerprints_[read]) {
            file_.changed();
        }
    }
}

// ------------------------------------------------------------ pieces

void PieceFile::add(std::size_t line, std::string_view piece, std::uint64_t offset) {
    if (line >= lengths_.size()) {
        lengths_.resize(line + 1, 0);
    }
    lengths_[line] += piece.size();
    if (line >= fingerprints_.size()) {
        fingerprints_.resize(line + 1, 0);
    }
    // The fingerprint so far seeds the next one, so both readings must feed a line's pieces in the
    // same order.
    fingerprints_[line] = textFingerprint(piece, fingerprints_[line]);
    if (!runs_.empty()) {
        Run& last = runs_.back();
        const bool next = line == last.first + last.count && piece.size() == last.length;
        // The second piece sets the stride; the offset test keeps the unsigned difference from
        // wrapping. Pieces of 60 bytes at 100, 175 and 250 form one run of stride 75; a fourth at
        // 330 instead of 325 starts a new run.
        if (next && last.count == 1 && offset > last.offset) {
            last.stride = offset - last.offset;
            ++last.count;
            return;
        }
        if (next && last.count > 1 && offset == last.offset + last.count * last.stride) {
            ++last.count;
            return;
        }
    }
    runs_.push_back({line, 1, offset, 0, piece.size()});
}

void PieceFile::readBatch(const AlignmentFile& file, std::size_t first) const {
    if (!opened_) {
        file.openAgain(file_);
        opened_ = true;
    }
    // At least 1, so that an empty first line does not divide by zero.
    const std::size_t lineBytes = std::max<std::size_t>(1, lengths_[first]);
    const std::size_t bytes = runs_.size() > 1 ? kBatchBytes : kOneRunBatchBytes;
    // Sized by the first line: at 4000 bytes a line and several runs, 1048576 / 4000 gives 262
    // lines, fewer near the end. A line longer than the batch size is still read, alone.
    const std::size_t count = std::min(lengths_.size() - first, std::max<std::size_t>(1, bytes / lineBytes));
    batch_.assign(count, std::string());
    batchFingerprints_.assign(count, 0);
    for (std::size_t k = 0; k < count; ++k) {
        batch_[k].reserve(lengths_[first + k]);
    }
    batchFirst_ = first;
    const std::size_t end = first + count;
    for (const Run& run : runs_) {
        const std::size_t from = std::max(run.first, first);
        const std::size_t to = std::min(run.first + run.count, end);
        if (from >= to) {
            continue;
        }
        // One read from the first piece wanted to the end of the last.
        const std::uint64_t begin = run.offset + (from - run.first) * run.stride;
        // Four pieces of length 60 and stride 75 span 3 * 75 + 60 = 285 bytes, including what lies
        // between the pieces, which is skipped below.
        const std::uint64_t span = (to - 1 - from) * run.stride + run.length;
        span_.resize(static_cast<std::size_t>(span));
        if (file_.readAt(begin, span_.data(), span_.size()) != span_.size()) {
            file.changed();
        }
        for (std::size_t k = from; k < to; ++k) {
            const std::string_view piece =
                std::string_view(span_).substr(static_cast<std::size_t>((k - from) * run.stride), run.length);
            batch_[k - first].append(piece);
            batchFingerprints_[k - first] = textFingerprint(piece, batchFingerprints_[k - first]);
        }
    }
    // Can be checked only after all runs, because a line's pieces may be spread over several of
    // them.
    for (std::size_t k = 0; k < count; ++k) {
        if (batchFingerprints_[k] != fingerprints_[first + k]) {
            file.changed();
        }
    }
}

const std::string& PieceFile::line(const AlignmentFile& file, std::size_t k) const {
    if (batch_.empty() || k < batchFirst_ || k >= batchFirst_ + batch_.size()) {
        // The new batch starts at k, so rising requests use all of it, while a step back before
        // its start costs another read. The returned reference lasts until the next batch.
        readBatch(file, k);
    }
    return batch_[k - batchFirst_];
}

// ------------------------------------------------------------ Stockholm

// The first reading's notes: where the pieces lie, whether rows hold a
// residue.
class StreamedStockholmAlignment::Notes : public StockholmRowSink {
public:
    Notes(PieceFile& rows, PieceFile& residues, std::uint64_t start)
        : rows_(rows), residues_(residues), start_(start) {}

    // Must come before the row's first piece, which looks up hasResidue by row.
    void addRow(const std::string& name) override {
        names.push_back(name);
        hasResidue.push_back(false);
    }
    void addPiece(unsigned int row, std::string_view piece, std::uint64_t offset) override {
        if (!hasResidue[row]) {
            hasResidue[row] = holdsResidue(piece);
        }
        // Piece offsets count from where the line source began, so start_ turns them into
        // positions in the file.
        rows_.add(row, piece, start_ + offset);
    }
    void addResiduePiece(std::size_t line, std::string_view piece, std::uint64_t offset) override {
        residues_.add(line, piece, start_ + offset);
    }

    std::vector<std::string> names;
    std::vector<bool> hasResidue;

private:
    PieceFile& rows_;
    PieceFile& residues_;
    std::uint64_t start_;
};

std::string StreamedStockholmAlignment::readPieces(LineSource& lines, const AlignmentFile& file,
                                                   std::uint64_t start, unsigned int& alignmentsLeft) {
    file_ = file;
    Notes notes(rows_, residues_, start);
    const std::string ssCons = readStockholmRows(lines, notes, markup_, true, alignmentsLeft);
    // Rows are added after the whole reading, since a length is complete only once the last block
    // has been seen.
    for (std::size_t k = 0; k < notes.names.size(); ++k) {
        addRow(notes.names[k], rows_.length(k), notes.hasResidue[k]);
    }
    // The markup now refers to this object, which must stay in place as long as the markup is
    // used.
    markup_.residueSource = this;
    return ssCons;
}

void StreamedStockholmAlignment::readFileRow(unsigned int index, std::string& row) const {
    // Copied out of the batch, because getSequence may upper-case the row in place and the batch
    // must keep the file's text.
    row = rows_.line(file_, index);
    if (row.size() != fileLength(index)) {
        file_.changed();
    }
}

const std::string& StreamedStockholmAlignment::residueColumns(std::size_t line) const {
    const std::string& read = residues_.line(file_, line);
    if (read.size() != residues_.length(line)) {
        file_.changed();
    }
    // Residue lines get the same cut as the rows, so they stay aligned with them, but they are not
    // upper-cased.
    cutColumns(read, residueLine_);
    return residueLine_;
}

void StreamedStockholmAlignment::keepColumns(const std::vector<int>& columns) {
    StreamedAlignment::keepColumns(columns);
    // Rows and markup must be given the same columns, or the annotation would no longer match the
    // rows.
    markup_.keepColumns(columns);
}

void StreamedStockholmAlignment::holdInto(SimpleSequenceAlignment& alignment) const {
    StreamedAlignment::holdInto(alignment);
    StockholmMarkup held = markup_;
    // The copy gets the residue text itself below, so it no longer depends on this object or its
    // file.
    held.residueSource = nullptr;
    for (std::size_t k = 0; k < held.residueColumns.size(); ++k) {
        held.residueColumns[k].columns = residueColumns(k);
    }
    alignment.setStockholmMarkup(std::move(held));
}
