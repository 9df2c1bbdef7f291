// Plain and score matrices: reading and writing, stems from a matrix and
// into it, gap-fraction rescaling.
#include "matrixhelp.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "../tools2/StringTools.h"
#include "../tools2/debug.h"
#include "stemhelp.h"

// Moves base pairs between three forms: text, square matrices of doubles, and stems. A stem's pair
// fills both (x, y) and (y, x), so matrices built here are symmetric, and the way back to stems
// reads just the cells above the diagonal. The two matrix writers share one text layout, a value
// and a blank per cell, although one of them works from a sorted cell list and holds no matrix.
// The reader keeps rows of unequal length as they are; the functions that index a matrix take its
// row count as its width or rely on the alignment's length.
Vec<Vec<double>> readPlainMatrix(std::istream& is) {
    Vec<Vec<double>> rows;
    std::vector<std::string_view> tokens;
    while (is.good()) {
        const std::string line = getLine(is);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        getWords(line, tokens);
        // A line without any word would otherwise become an empty row and shift the row numbers
        // after it.
        if (tokens.empty()) {
            continue;
        }
        Vec<double> row;
        row.reserve(tokens.size());
        for (std::string_view token : tokens) {
            row.push_back(stodWord(token));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void writeMatrix(std::ostream& os, const Vec<Vec<double>>& m) {
    for (const Vec<double>& row : m) {
        for (double value : row) {
            os << value << " ";
        }
        os << '\n';
    }
    os.flush();
}

void writeStemMatrix(std::ostream& os, const Vec<Stem>& stems, std::size_t n, ribomorph::Messages& messages) {
    // The product is formed in double, so a large n cannot overflow before the bound is tested;
    // the factor 2 is the digit and the blank of a cell.
    const double size = static_cast<double>(n);
    requireMemory(2.0 * size * size);
    // The cells of every pair, both ways, with the warnings of the matrix
    // built whole.
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    auto add = [&](std::size_t row, std::size_t column) {
        // Asked only when the next cell would make the vector grow, not for each cell.
        if (cells.size() == cells.capacity()) {
            requireMemory(2.0 * static_cast<double>(sizeof(cells[0])) * static_cast<double>(cells.size() + 1));
        }
        cells.emplace_back(row, column);
    };
    for (const Stem& stem : stems) {
        const bool whole =
            forEachStemPair(stem, static_cast<long long>(n), OutOfRange::warnAndStop, [&](long long x, long long y) {
                // A position paired with itself lands twice in the same cell and so counts 2, as
                // it does in addStemToMatrix.
                add(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
                add(static_cast<std::size_t>(y), static_cast<std::size_t>(x));
            });
        if (!whole) {
            warnIllegalStemPosition(stem, static_cast<long long>(n), messages);
        }
    }
    // Row order lets one pass serve all the rows, and equal cells become neighbours that can be
    // counted together.
    std::sort(cells.begin(), cells.end());
    const std::string zeros = [n] {
        std::string text;
        text.reserve(2 * n);
        for (std::size_t k = 0; k < n; ++k) {
            text += "0 ";
        }
        return text;
    }();
    std::size_t next = 0;
    for (std::size_t row = 0; row < n; ++row) {
        std::size_t column = 0;
        while (next < cells.size() && cells[next].first == row) {
            const std::size_t at = cells[next].second;
            double value = 0.0;
            while (next < cells.size() && cells[next].first == row && cells[next].second == at) {
                value += 1.0;
                ++next;
            }
            // Fills the gap since the last written column with a slice of the zero text. With n =
            // 5 and cells at columns 1 and 3, the row becomes "0 1 0 1 0 ".
            os.write(zeros.data(), static_cast<std::streamsize>(2 * (at - column)));
            os << value << ' ';
            column = at + 1;
        }
        os.write(zeros.data(), static_cast<std::streamsize>(2 * (n - column)));
        os.put('\n');
    }
    os.flush();
}

// Stacked pairs (r, c) and (r + 1, c - 1) have the same sum, so each sum d is walked from the
// outermost pair inward and every unbroken stretch of cells reaching thresh becomes one stem.
Vec<Stem> generateStemsFromMatrix(const Vec<Vec<double>>& mtx, unsigned int minStemLength,
                                  double thresh, const std::string& s) {
    Vec<Stem> stems;
    const long long n = static_cast<long long>(mtx.size());
    Stem run;
    bool open = false;
    std::string reversed2;  // the 3' strand, collected from its 3' end

    auto closeRun = [&]() {
        if (open) {
            if (static_cast<unsigned long long>(run.getLength()) >= minStemLength) {
                // The column falls as the run grows, so the collected letters are turned round to
                // read in sequence order.
                std::string sequence2(reversed2.rbegin(), reversed2.rend());
                run.setSequence2(sequence2);
                stems.push_back(run);
            }
            open = false;
        }
    };

    // The largest sum above the diagonal is (n - 2) + (n - 1) = 2n - 3; for n below 2 the bound is
    // negative and nothing is visited.
    for (long long d = 0; d <= 2 * n - 3; ++d) {
        // Starts at the first row whose column is still inside: for n = 4 and d = 5 that is r = 2,
        // c = 3.
        long long r = d < n ? 0 : d - n + 1;
        for (; r < d - r; ++r) {
            const long long c = d - r;
            const Vec<double>& row = mtx[static_cast<std::size_t>(r)];
            if (d >= n && static_cast<std::size_t>(c) >= row.size()) {
                // fixed text: scripts match it; the unit tests pin it
                failWith(ribomorph::ErrorKind::internal, "Internal error in line 147!");
            }
            const double score = row[static_cast<std::size_t>(c)];
            if (score >= thresh) {
                const bool letters = static_cast<std::size_t>(r) < s.size() && static_cast<std::size_t>(c) < s.size();
                if (!open) {
                    run.clear();
                    run.setStart(static_cast<int>(r));
                    run.setStop(static_cast<int>(c));
                    run.setLength(1);
                    reversed2.clear();
                    std::string sequence1;
                    if (letters) {
                        sequence1.push_back(s[static_cast<std::size_t>(r)]);
                        reversed2.push_back(s[static_cast<std::size_t>(c)]);
                    }
                    run.setSequence1(sequence1);
                    open = true;
                } else {
                    run.setLength(run.getLength() + 1);
                    if (letters) {
                        run.setSequence1(run.getSequence1() + s[static_cast<std::size_t>(r)]);
                        reversed2.push_back(s[static_cast<std::size_t>(c)]);
                    }
                }
            } else {
                closeRun();
            }
        }
        // A run still open at the diagonal must end here, or the next sum would extend it with
        // pairs that do not stack on it.
        closeRun();
    }
    // The runs were found by rising start + stop, not by start.
    std::sort(stems.begin(), stems.end());
    return stems;
}

void addStemToMatrix(Vec<Vec<double>>& compMatrix, const Stem& stem, double stemWeight,
                     ribomorph::Messages& messages) {
    const long long size = static_cast<long long>(compMatrix.size());
    const bool whole = forEachStemPair(stem, size, OutOfRange::warnAndStop, [&](long long x, long long y) {
        compMatrix[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] += stemWeight;
        compMatrix[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] += stemWeight;
    });
    if (!whole) {
        warnIllegalStemPosition(stem, size, messages);
    }
}

void addStemsToMatrix(Vec<Vec<double>>& compMatrix, const Vec<Stem>& referenceStems, double stemWeight,
                      ribomorph::Messages& messages) {
    for (const Stem& stem : referenceStems) {
        addStemToMatrix(compMatrix, stem, stemWeight, messages);
    }
}

void gapFracRescale(Vec<Vec<double>>& matrix, const SequenceAlignment& ali, double alpha) {
    // Without rows the share below would divide by zero; the matrix stays as it was.
    if (ali.size() == 0) {
        return;
    }
    const unsigned int length = ali.getLength();
    const double rows = static_cast<double>(ali.size());
    for (unsigned int i = 0; i < length; ++i) {
        const std::string columnI = ali.getColumn(i);
        for (unsigned int j = i + 1; j < length; ++j) {
            const std::string columnJ = ali.getColumn(j);
            unsigned int gapCount = 0;
            // A row with gaps in both columns counts once.
            for (std::size_t k = 0; k < columnI.size(); ++k) {
                if (columnI[k] == GAP_CHAR || columnJ[k] == GAP_CHAR) {
                    ++gapCount;
                }
            }
            // With 4 rows, one of them gapped, the share is 0.75, and alpha = 2 gives the factor
            // 0.5625. An alpha of 0 leaves every entry unchanged, even where all rows are gapped,
            // since pow(0, 0) is 1.
            const double charFrac = (rows - gapCount) / rows;
            const double factor = std::pow(charFrac, alpha);
            matrix[i][j] *= factor;
            matrix[j][i] *= factor;
        }
    }
}
