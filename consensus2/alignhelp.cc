// Gap collapse and expansion, consensus and complementarity filters.
#include "alignhelp.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "../numerics/vectornumerics.h"
#include "../tools2/StringTools.h"
#include "../tools2/debug.h"
#include "SimpleSequenceAlignment.h"
#include "stemhelp.h"

namespace {

// Character c of a row; a row that ends before it is a range fault.
char rowChar(const std::string& row, std::size_t c) {
    if (c >= row.size()) {
        vecRangeError();
    }
    return row[c];
}

bool uniformRows(const AlignmentRows& alignment) {
    for (unsigned int i = 0; i < alignment.size(); ++i) {
        if (alignment.rowLength(i) != alignment.getLength()) {
            return false;
        }
    }
    return true;
}

// The partner list renumbered through a map of old positions to new ones
// (-1: the position goes, and so does its pair).
Vec<int> renumberPartners(const Vec<int>& list, const std::vector<int>& newIndex, std::size_t newSize) {
    // Starting from -1 leaves every position that no old one maps to unpaired, which is how gap
    // columns come out when expanding.
    Vec<int> newList(newSize, -1);
    for (std::size_t c = 0; c < list.size(); ++c) {
        if (newIndex[c] >= 0 && list[c] >= 0) {
            // A partner that goes has the new index -1, so storing it unpairs this position as
            // well. With list {3, -1, -1, 0} and newIndex {0, -1, 1, 2}, the result of size 3 is
            // {2, -1, 0}.
            newList[static_cast<std::size_t>(newIndex[c])] = newIndex[static_cast<std::size_t>(list[c])];
        }
    }
    return newList;
}

}  // namespace

// ==================================================== columns and residues


void requireAlignedLength(const AlignmentRows& alignment, unsigned int row) {
    // An alignment read row by row knows its lengths without reading again.
    const std::size_t length = alignment.rowLength(row);
    if (length != alignment.getLength()) {
        ERROR("Sequence " + std::to_string(row + 1) + " of the alignment has " + std::to_string(length) +
              " characters instead of the alignment length " + std::to_string(alignment.getLength()) + "!");
    }
}

bool rowHasResidue(const AlignmentRows& alignment, unsigned int row) {
    return alignment.rowHasResidue(row);
}

ResidueMap mapResidues(const std::string& row) {
    ResidueMap map;
    mapResidues(row, map, true);
    return map;
}

namespace {

// The letters of the row without gaps and the residue of every column
// (and, with columns, the column of every residue), from column c on with
// count residues before it; the number of residues. Without branches (gaps
// fall at random in real rows), through plain pointers (a store of a letter
// could otherwise be any of them).
template <bool kColumns>
std::size_t mapColumns(const char* in, std::size_t c, std::size_t n, std::size_t count, char* letters, int* residue,
                       int* column) {
    for (; c < n; ++c) {
        const char x = in[c];
        const int gap = isGap(x) ? 1 : 0;
        // -1 on a gap: every bit set.
        residue[c] = static_cast<int>(count) | -gap;
        letters[count] = x;
        if constexpr (kColumns) {
            column[count] = static_cast<int>(c);
        }
        count += static_cast<std::size_t>(1 - gap);
    }
    return count;
}

#if defined(__SSE2__)
// Sixteen columns at a time, where the processor has the instructions for
// it. A running sum over the bytes gives the residues before each column:
// the residue numbers, and where each letter goes. Every column's letter
// (and column number) is stored there, a gap's too: the residue after it
// goes to the same place and is stored later.
template <bool kColumns>
std::size_t mapRow(const char* in, std::size_t n, char* letters, int* residue, int* column) {
    const __m128i dash = _mm_set1_epi8(GAP_CHAR);
    const __m128i dot = _mm_set1_epi8(GAP_ALT);
    const __m128i zero = _mm_setzero_si128();
    std::size_t count = 0;
    std::size_t c = 0;
    alignas(16) unsigned char before[16];
    for (; c + 16 <= n; c += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c));
        const __m128i gap = _mm_or_si128(_mm_cmpeq_epi8(bytes, dash), _mm_cmpeq_epi8(bytes, dot));
        __m128i sum = _mm_slli_si128(_mm_andnot_si128(gap, _mm_set1_epi8(1)), 1);
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 1));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 2));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 4));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 8));
        _mm_store_si128(reinterpret_cast<__m128i*>(before), sum);
        // The residue numbers, 0xffffffff on the gaps.
        const __m128i base = _mm_set1_epi32(static_cast<int>(count));
        const __m128i sumLow = _mm_unpacklo_epi8(sum, zero);
        const __m128i sumHigh = _mm_unpackhi_epi8(sum, zero);
        const __m128i gapLow = _mm_unpacklo_epi8(gap, gap);
        const __m128i gapHigh = _mm_unpackhi_epi8(gap, gap);
        int* numbers = residue + c;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(numbers), _mm_or_si128(_mm_add_epi32(_mm_unpacklo_epi16(sumLow, zero), base), _mm_unpacklo_epi16(gapLow, gapLow)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(numbers + 4), _mm_or_si128(_mm_add_epi32(_mm_unpackhi_epi16(sumLow, zero), base), _mm_unpackhi_epi16(gapLow, gapLow)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(numbers + 8), _mm_or_si128(_mm_add_epi32(_mm_unpacklo_epi16(sumHigh, zero), base), _mm_unpacklo_epi16(gapHigh, gapHigh)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(numbers + 12), _mm_or_si128(_mm_add_epi32(_mm_unpackhi_epi16(sumHigh, zero), base), _mm_unpackhi_epi16(gapHigh, gapHigh)));
        for (std::size_t k = 0; k < 16; ++k) {
            letters[count + before[k]] = in[c + k];
            if constexpr (kColumns) {
                column[count + before[k]] = static_cast<int>(c + k);
            }
        }
        count += before[15] + (isGap(in[c + 15]) ? 0u : 1u);
    }
    return mapColumns<kColumns>(in, c, n, count, letters, residue, column);
}
#else
template <bool kColumns>
std::size_t mapRow(const char* in, std::size_t n, char* letters, int* residue, int* column) {
    return mapColumns<kColumns>(in, 0, n, 0, letters, residue, column);
}
#endif

}  // namespace

void mapResidues(const std::string& row, ResidueMap& map, bool withColumns) {
    const std::size_t n = row.size();
    map.residues.resize(n + 1);
    map.residueOf.resize(n);
    map.columnOf.resize(withColumns ? n + 1 : 0);
    const std::size_t count =
        withColumns ? mapRow<true>(row.data(), n, map.residues.data(), map.residueOf.data(), map.columnOf.data())
                    : mapRow<false>(row.data(), n, map.residues.data(), map.residueOf.data(), nullptr);
    map.residues.resize(count);
    map.columnOf.resize(withColumns ? count : 0);
}

bool collapseStepByStep(const AlignmentRows& alignment, unsigned int row) {
    return alignment.getLength() <= 1 || !alignment.rowHasResidue(row) || !uniformRows(alignment);
}

bool expandStepByStep(const AlignmentRows& alignment, const std::string& reference,
                      const std::string& residues) {
    return reference.size() != alignment.getLength() || alignment.getLength() <= 1 || residues.size() <= 1;
}

bool hasSharedPositions(const Vec<Stem>& stems, unsigned int size) {
    const Vec<int> list = convertStemsToConnections(stems, size);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int partner = list[i];
        // The list has room for one partner per position, so a position used by two pairs leaves
        // an entry whose partner does not point back. If 0 and 3 both name 5 while 5 names 3,
        // position 0 reveals it.
        if (partner >= 0 && list[static_cast<std::size_t>(partner)] != static_cast<int>(i)) {
            return true;
        }
    }
    return false;
}

// ================================================= gap collapse and expansion

void deletePositionInStems(Vec<Stem>& stems, std::string sequence, unsigned int delPos) {
    // At least one position must remain after the deletion.
    ASSERT(sequence.size() > 1);
    Vec<int> list = convertStemsToConnections(stems, static_cast<unsigned int>(sequence.size()));
    // Signed and wide, so that comparing with the -1 of unpaired entries works; an unsigned
    // comparison would turn -1 into a huge position.
    const long long del = delPos;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Partners are renumbered before the entry itself is removed. Deleting position 3 unpairs
        // whatever named 3, turns partner 5 into 4 and leaves partner 2 alone.
        if (list[i] == del) {
            list[i] = -1;
        } else if (list[i] > del) {
            --list[i];
        }
    }
    if (delPos >= list.size()) {
        vecRangeError();
    }
    list.erase(list.begin() + delPos);
    // The sequence is this function's own copy, shortened so that it fits the list again. A caller
    // deleting several positions must shorten its own string too.
    sequence.erase(delPos, 1);
    stems = convertConnectionsToStems(list, 1, sequence);
}

void collapseAlignment(SequenceAlignment& alignment, unsigned int row, unsigned int column, Vec<Stem>& stems) {
    if (row >= alignment.size() || column >= alignment.getLength() || alignment.getLength() <= 1) {
        // fixed text: scripts match it; the command-line cases pin it
        failWith(ribomorph::ErrorKind::internal, "Internal error in line 2584!");
    }
    deletePositionInStems(stems, alignment.getSequence(row), column);
    alignment.deleteColumn(column);
}

void collapseAlignment(SequenceAlignment& alignment, unsigned int row, Vec<Stem>& stems) {
    if (row >= alignment.size()) {
        return;
    }
    if (collapseStepByStep(alignment, row)) {
        // Descending, so that the columns still to be visited keep their numbers.
        for (long long c = static_cast<long long>(alignment.getLength()) - 1; c >= 0; --c) {
            if (isGap(rowChar(alignment.getSequence(row), static_cast<std::size_t>(c)))) {
                collapseAlignment(alignment, row, static_cast<unsigned int>(c), stems);
            }
        }
        return;
    }
    collapseAllColumns(alignment, row, stems);
}

void collapseAllColumns(AlignmentColumns& alignment, unsigned int row, Vec<Stem>& stems) {
    const std::string reference = alignment.getSequence(row);
    const std::size_t length = alignment.getLength();
    const ResidueMap map = mapResidues(reference);
    if (map.residues.size() == length) {
        return;  // nothing to delete: the structure stays as it is
    }
    if (hasSharedPositions(stems, static_cast<unsigned int>(length))) {
        // Every deletion leaves at least one residue, so none can fail.
        std::string current = reference;
        for (std::size_t c = length; c-- > 0;) {
            if (map.residueOf[c] < 0) {
                deletePositionInStems(stems, current, static_cast<unsigned int>(c));
                current.erase(c, 1);
            }
        }
    } else {
        const Vec<int> list = convertStemsToConnections(stems, static_cast<unsigned int>(length));
        stems = convertConnectionsToStems(renumberPartners(list, map.residueOf, map.residues.size()), 1,
                                          map.residues);
    }
    alignment.keepColumns(map.columnOf);
}

void insertGapInStems(Vec<Stem>& stems, std::string& sequence, unsigned int insPos) {
    ASSERT(sequence.size() > 1);
    Vec<int> list = convertStemsToConnections(stems, static_cast<unsigned int>(sequence.size()));
    const long long ins = insPos;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Partners at or after the insertion point move up by one. For "ACG" with list {2, -1, 0},
        // inserting at 1 gives {3, -1, -1, 0} and "A-CG".
        if (list[i] >= 0 && list[i] >= ins) {
            ++list[i];
        }
    }
    // Equality is allowed: inserting at the size puts the gap after the last letter, which a
    // trailing gap in the reference needs.
    if (insPos > list.size()) {
        vecRangeError();
    }
    list.insert(list.begin() + insPos, -1);
    // The caller's string grows with the list, so the next insertion converts the stems with the
    // right size.
    sequence.insert(sequence.begin() + insPos, GAP_CHAR);
    stems = convertConnectionsToStems(list, 1, sequence);
}

void expandSecondary(const AlignmentRows& alignment, unsigned int row, unsigned int insPos,
                     std::string& sequence, Vec<Stem>& stems) {
    if (row >= alignment.size() || insPos >= alignment.getLength() || alignment.getLength() <= 1) {
        // fixed text: scripts match it; the command-line cases pin it
        failWith(ribomorph::ErrorKind::internal, "Internal error in line 2584!");
    }
    insertGapInStems(stems, sequence, insPos);
}

std::string expandSecondary(const AlignmentRows& alignment, unsigned int row, Vec<Stem>& stems) {
    if (row >= alignment.size()) {
        // fixed text: scripts match it; the unit tests pin it
        failWith(ribomorph::ErrorKind::internal, "Internal error in line 108!");
    }
    const std::string& reference = alignment.getSequence(row);
    const ResidueMap map = mapResidues(reference);
    std::string sequence = map.residues;
    if (sequence.size() == reference.size() && reference.size() == alignment.getLength()) {
        return sequence;  // no gap: the structure stays as it is
    }
    if (expandStepByStep(alignment, reference, sequence) ||
        hasSharedPositions(stems, static_cast<unsigned int>(sequence.size()))) {
        // Ascending, so that each insertion happens at its final column.
        for (unsigned int c = 0; c < alignment.getLength(); ++c) {
            if (isGap(rowChar(reference, c))) {
                expandSecondary(alignment, row, c, sequence, stems);
            }
        }
        return sequence;
    }
    // Residue k of the structure moves to its column; gaps become '-'.
    std::string expanded(reference.size(), GAP_CHAR);
    for (std::size_t k = 0; k < map.columnOf.size(); ++k) {
        expanded[static_cast<std::size_t>(map.columnOf[k])] = map.residues[k];
    }
    const Vec<int> list = convertStemsToConnections(stems, static_cast<unsigned int>(sequence.size()));
    stems = convertConnectionsToStems(renumberPartners(list, map.columnOf, expanded.size()), 1, expanded);
    return expanded;
}

std::vector<unsigned int> getNoGapSubset(const std::string& sequence) {
    std::vector<unsigned int> positions;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (!isGap(sequence[i])) {
            positions.push_back(static_cast<unsigned int>(i));
        }
    }
    return positions;
}

Vec<Vec<double>> collapseAlignment(const std::string& sequence, const Vec<Vec<double>>& matrix) {
    const Vec<unsigned int> indices(getNoGapSubset(sequence));
    // Rows are selected first, then the same positions within each kept row. For "A-C" the indices
    // are 0 and 2, so a 3 by 3 matrix shrinks to the four values where those rows and columns
    // cross.
    Vec<Vec<double>> result = getSubset(matrix, indices);
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = getSubset(result[i], indices);
    }
    return result;
}

void insertGapInMatrix(Vec<Vec<double>>& matrix, unsigned int pos, double value) {
    // The size is taken before anything is inserted. Each old row grows by one value first, and
    // the new row gets n + 1 values, so a square matrix stays square.
    const std::size_t n = matrix.size();
    if (pos > n) {
        vecRangeError();
    }
    for (Vec<double>& row : matrix) {
        if (pos > row.size()) {
            vecRangeError();
        }
        row.insert(row.begin() + pos, value);
    }
    matrix.insert(matrix.begin() + pos, Vec<double>(n + 1, value));
}

void expandMatrix(const std::string& sequence, Vec<Vec<double>>& matrix) {
    // Ascending order makes i the final index of each gap, as everything before it is already in
    // place. "A-C" turns a 2 by 2 matrix into 3 by 3 with row and column 1 all zero. The matrix
    // must have one row and column for each residue.
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (isGap(sequence[i])) {
            insertGapInMatrix(matrix, static_cast<unsigned int>(i), 0.0);
        }
    }
}

// =========================================== consensus and complementarity


double computeComplementaryFraction(const SequenceAlignment& alignment, unsigned int i, unsigned int j) {
    const std::string columnI = alignment.getColumn(i);
    const std::string columnJ = alignment.getColumn(j);
    unsigned int count = 0;
    for (std::size_t k = 0; k < columnI.size(); ++k) {
        if (isComplementary(columnI[k], columnJ[k])) {
            ++count;
        }
    }
    // Every row counts in the divisor, also those with a gap in either column: 3 complementary
    // rows of 4 give 0.75. Without rows the quotient is not a number, which fails the threshold
    // comparison in removeNonConsensus.
    return static_cast<double>(count) / static_cast<double>(alignment.size());
}

Vec<Stem> removeNonConsensus(double thresh, const AlignmentRows& alignment, const Vec<Stem>& stems) {
    // One reading of the rows in order, counting per pair: memory in pairs,
    // and an alignment read again from its file is read once more only.
    const CellList cells = cellsFromStems(stems, alignment.getLength());
    std::vector<unsigned int> complementary(cells.size(), 0);
    // The letters come from the first row (none without rows).
    std::string first;
    for (unsigned int k = 0; k < alignment.size(); ++k) {
        const std::string& row = alignment.getSequence(k);
        if (k == 0) {
            first = row;
        }
        // A row that ends before a column has a gap there.
        const auto at = [&row](int c) { return static_cast<std::size_t>(c) < row.size() ? row[static_cast<std::size_t>(c)] : GAP_CHAR; };
        for (std::size_t p = 0; p < cells.size(); ++p) {
            complementary[p] += isComplementary(at(cells[p].second), at(cells[p].first)) ? 1 : 0;
        }
    }
    CellList kept;
    for (std::size_t p = 0; p < cells.size(); ++p) {
        const double f = static_cast<double>(complementary[p]) / static_cast<double>(alignment.size());
        if (f >= thresh) {
            kept.push_back(cells[p]);
        }
    }
    return generateStemsFromCells(std::move(kept), 1, first);
}

Vec<Stem> removeNonComplementary(const std::string& sequence, const Vec<Stem>& stems) {
    CellList kept;
    for (const std::pair<int, int>& cell : cellsFromStems(stems, static_cast<unsigned int>(sequence.size()))) {
        // The cells are limited by the sequence length passed above, which these unchecked lookups
        // rely on.
        if (isComplementary(sequence[static_cast<std::size_t>(cell.second)],
                            sequence[static_cast<std::size_t>(cell.first)])) {
            kept.push_back(cell);
        }
    }
    return generateStemsFromCells(std::move(kept), 1, sequence);
}

unsigned int countConflictingBasePairs(const Vec<Stem>& stems, unsigned int nSize, double thresh) {
    const CellList cells = cellsFromStems(stems, nSize);
    if (thresh <= 0.0) {
        // Every cell but the diagonal reaches the threshold: each position
        // has nSize - 1 partners.
        return nSize > 2 ? nSize : 0;
    }
    // The test is negated on purpose: a comparison with not-a-number is false, so thresh > 1.0
    // would let it through.
    if (!(thresh <= 1.0)) {
        return 0;  // no cell reaches it (above 1, or not a number)
    }
    std::vector<unsigned int> partners(nSize, 0);
    for (const std::pair<int, int>& cell : cells) {
        // Each cell adds a partner to both of its ends.
        ++partners[static_cast<std::size_t>(cell.first)];
        ++partners[static_cast<std::size_t>(cell.second)];
    }
    unsigned int conflicts = 0;
    for (unsigned int count : partners) {
        // A position counts once however many partners it has. The cells (8, 1) and (9, 1) give
        // position 1 two partners and the others one, so the result is 1.
        conflicts += count > 1 ? 1 : 0;
    }
    return conflicts;
}
