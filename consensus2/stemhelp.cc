// The conversions the structure formats share: walking the pairs of a
// stem, the set cells of a contact matrix and the stems they form, partner
// lists, and the subset step. Each format's reader and writer is in its own
// module (see stemhelp.h).
#include "stemhelp.h"

#include <algorithm>
#include <sstream>

#include "../numerics/vectornumerics.h"
#include "../tools2/debug.h"

// ====================================================== walking stem pairs

void warnIllegalStemPosition(const Stem& stem, long long size, ribomorph::Messages& messages) {
    std::ostringstream text;
    // fixed text: scripts match it; the command-line cases pin it
    text << "Warning: illegal stem position (ignoring): " << stem << " " << size;
    messages.warning(text.str());
}

// A policy whose own condition does not hold for the pair breaks out of the switch and ends in
// vecRangeError, so the switch only picks the more specific message. The first case has no break
// and relies on ERROR not returning.
void stemPairOutOfRange(OutOfRange policy, long long x, long long y, long long size) {
    switch (policy) {
        case OutOfRange::outOfBounds:
            ERROR("Stem index out of bounds!");
        case OutOfRange::outOfBoundsOrRange:
            // Along a stem x rises and y falls, so these are the two ends a stem too long for the
            // sequence runs over. With size 10, the stem (8, 1) of length 3 reaches (10, -1) and
            // is reported here, while a stop of 12 goes on to the range error.
            if (x >= size || y < 0) {
                ERROR("Stem index out of bounds!");
            }
            break;
        case OutOfRange::matrixTooSmall:
            if (x >= size || y >= size) {
                // fixed text: scripts match it; the command-line cases pin it
                ERROR("Unsufficient matrix definition!");
            }
            break;
        default:
            break;
    }
    vecRangeError();
}

// ======================================================= contact-matrix cells

void sortCells(CellList& cells) {
    // Input already in order costs one scan and goes straight to the removal of repeats.
    if (!std::is_sorted(cells.begin(), cells.end())) {
        long long low = 0, high = 0;
        for (const std::pair<int, int>& cell : cells) {
            low = std::min<long long>(low, std::min(cell.first, cell.second));
            high = std::max<long long>(high, std::max(cell.first, cell.second));
        }
        // The counting sort needs a table of high + 2 entries, so it is used only while the
        // largest position stays in proportion to the list: 1000 cells allow positions up to
        // 73535. Since low starts at 0, the first test rejects negative positions, which could not
        // index the table. The limit on the number of cells keeps the counts within unsigned int.
        if (low >= 0 && high < 8 * static_cast<long long>(cells.size()) + 65536 && cells.size() < (1ULL << 31)) {
            // Positions of a sequence: by second, then stably by first.
            CellList other(cells.size());
            std::vector<unsigned int> count(static_cast<std::size_t>(high) + 2);
            // One stable counting pass. Value v is counted in slot v + 1, so after the running sum
            // count[v] is the number of cells with a smaller key, which is the first free place
            // for v. For the keys 2, 0, 2 the table becomes 0, 1, 1, 3: key 0 goes to place 0 and
            // the two cells of key 2 to places 1 and 2, in their old order.
            auto pass = [&](const CellList& from, CellList& to, bool byFirst) {
                std::fill(count.begin(), count.end(), 0);
                for (const std::pair<int, int>& cell : from) {
                    ++count[static_cast<std::size_t>(byFirst ? cell.first : cell.second) + 1];
                }
                for (std::size_t v = 1; v < count.size(); ++v) {
                    count[v] += count[v - 1];
                }
                for (const std::pair<int, int>& cell : from) {
                    to[count[static_cast<std::size_t>(byFirst ? cell.first : cell.second)]++] = cell;
                }
            };
            // The less significant key goes first; the second pass is stable and so keeps that
            // order among cells of equal first. Two passes also bring the result back into cells,
            // with other as scratch space.
            pass(cells, other, false);
            pass(other, cells, true);
        } else {
            std::sort(cells.begin(), cells.end());
        }
    }
    // std::unique drops only equal neighbours, so this has to follow the sort.
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

// A run is opened at its outermost pair, so the stems come out ordered by start, then stop. The
// cells (0,9), (1,8), (2,7), (4,6) give the runs (0,9) of length 3 and (4,6) of length 1; with
// minStemLength 2 only the first is returned.
Vec<Stem> generateStemsFromCells(CellList cells, unsigned int minStemLength, const std::string& s) {
    // A stem is a run of cells along an anti-diagonal, (i, j), (i + 1, j - 1)
    // and so on, as far as the cells go. With the cells in order of (first,
    // second), the cell before (i, j) on its run, (i - 1, j + 1), lies in the
    // group of first i - 1, which a pointer walks alongside the group of i.
    sortCells(cells);
    struct Run {
        int start;
        int stop;
        int length;
    };
    std::vector<Run> runs;
    // Index into runs for the cell of the same index, so that a later cell can extend the run of
    // its outer neighbour.
    std::vector<unsigned int> runOf(cells.size());
    std::size_t previousBegin = 0, previousEnd = 0, groupBegin = 0, walk = 0;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const long long first = cells[k].first;
        // A new value of first starts a group. The group just finished is searched only if its
        // first is exactly one lower; after a gap the previous range is set empty, so no run
        // continues across it.
        if (k == 0 || cells[k - 1].first != first) {
            if (k > 0 && cells[k - 1].first == first - 1) {
                previousBegin = groupBegin;
                previousEnd = k;
            } else {
                previousBegin = previousEnd = k;
            }
            groupBegin = k;
            walk = previousBegin;
        }
        // Within a group second rises, and wanted with it, so walk never has to go back and the
        // search stays linear over all cells. As the cells are unique, no cell is extended twice.
        const long long wanted = static_cast<long long>(cells[k].second) + 1;
        while (walk < previousEnd && cells[walk].second < wanted) {
            ++walk;
        }
        if (walk < previousEnd && cells[walk].second == wanted) {
            runOf[k] = runOf[walk];
            ++runs[runOf[k]].length;
        } else {
            runOf[k] = static_cast<unsigned int>(runs.size());
            runs.push_back(Run{cells[k].first, cells[k].second, 1});
        }
    }
    Vec<Stem> stems;
    stems.reserve(runs.size());
    std::string sequence1;
    std::string sequence2;
    for (const Run& run : runs) {
        // A run holds at least one cell, so a minimum of 0 keeps the same stems as a minimum of 1.
        if (static_cast<unsigned long long>(run.length) < minStemLength) {
            continue;
        }
        stems.push_back(Stem(run.start, run.stop, run.length, 0.0));
        if (s.empty()) {
            continue;
        }
        sequence1.clear();
        sequence2.clear();
        for (int k = 0; k < run.length; ++k) {
            // The sum is formed in long long, and a negative position turns into a huge
            // std::size_t, so the single comparison below catches both ends of the range. A pair
            // with one end outside s adds no letter to either side, which keeps the two sequences
            // equally long.
            const std::size_t r = static_cast<std::size_t>(static_cast<long long>(run.start) + k);
            const std::size_t c = static_cast<std::size_t>(static_cast<long long>(run.stop) - k);
            if (r < s.size() && c < s.size()) {
                sequence1.push_back(s[r]);
                sequence2.push_back(s[c]);
            }
        }
        // The letters were collected from stop downwards; reversed, they read in ascending
        // position. For the run (0,9) of length 3 that is s[7], s[8], s[9].
        std::reverse(sequence2.begin(), sequence2.end());
        stems.back().setSequence1(sequence1);
        stems.back().setSequence2(sequence2);
    }
    return stems;
}

CellList cellsFromStems(const Vec<Stem>& stems, unsigned int nSize, std::vector<int>* selfPairs) {
    CellList cells;
    for (const Stem& stem : stems) {
        forEachStemPair(stem, nSize, OutOfRange::rangeError, [&](long long x, long long y) {
            if (x == y) {
                if (selfPairs != nullptr) {
                    selfPairs->push_back(static_cast<int>(x));
                }
            } else {
                // Ordering the ends puts the cell above the diagonal whichever way round the stem
                // gives them. A stem (3,5) of length 3 walks (3,5), (4,4), (5,3): the cell (3,5)
                // twice, merged by sortCells, and the self pair 4.
                cells.emplace_back(static_cast<int>(std::min(x, y)), static_cast<int>(std::max(x, y)));
            }
        });
    }
    sortCells(cells);
    if (selfPairs != nullptr) {
        // The caller's vector is appended to, not cleared, so whatever it held before is sorted
        // and merged as well.
        std::sort(selfPairs->begin(), selfPairs->end());
        selfPairs->erase(std::unique(selfPairs->begin(), selfPairs->end()), selfPairs->end());
    }
    return cells;
}

// ============================================================ the subset step

bool subsetNeedsMatrix(bool matrixMode, double thresh) {
    // Matrix mode writes the restricted matrix; a threshold of 0 or below
    // keeps every cell, paired or not.
    return matrixMode || thresh <= 0.0;
}

Vec<Stem> selectStemSubset(const Vec<Stem>& stems, std::string& sequence, unsigned int length,
                           const Vec<unsigned int>& subset, double thresh, unsigned int minStemLength,
                           ribomorph::Messages& messages) {
    // A pair weighs 1.0 for every stem that holds it, as in the matrix the
    // stems are added to.
    CellList held;
    for (const Stem& stem : stems) {
        // The pairs taken before the first one out of range stay in held; only the rest of that
        // stem is lost.
        const bool whole = forEachStemPair(stem, length, OutOfRange::warnAndStop, [&](long long x, long long y) {
            if (x != y) {
                held.emplace_back(static_cast<int>(std::min(x, y)), static_cast<int>(std::max(x, y)));
            }
        });
        if (!whole) {
            warnIllegalStemPosition(stem, length, messages);
        }
    }
    // The list is checked even when there is no sequence to cut, and before any new index is
    // derived from it.
    checkSubsetIndices(subset, length);
    if (!sequence.empty()) {
        sequence = getSubset(sequence, subset);
    }
    // Old position to new one, for the listed positions only; the length
    // may be far larger than the list.
    std::vector<std::pair<unsigned int, int>> listed;
    for (std::size_t k = 0; k < subset.size(); ++k) {
        listed.emplace_back(subset[k], static_cast<int>(k));
    }
    std::sort(listed.begin(), listed.end());
    // The -1 sorts before every real new index, so lower_bound lands on the first entry of the
    // position if there is one. For the list 5, 2, 9 the entries are (2,1), (5,0), (9,2): position
    // 5 gives 0, and position 3 lands on (5,0), does not match and gives -1.
    auto newIndex = [&](int position) {
        const auto it = std::lower_bound(listed.begin(), listed.end(),
                                         std::make_pair(static_cast<unsigned int>(position), -1));
        return it != listed.end() && it->first == static_cast<unsigned int>(position) ? it->second : -1;
    };
    // Not sortCells, because the repeats are the weight: two stems holding the same pair leave two
    // equal cells, counted below as 2.0.
    std::sort(held.begin(), held.end());
    CellList cells;
    for (std::size_t k = 0; k < held.size();) {
        const std::pair<int, int> cell = held[k];
        double weight = 0.0;
        for (; k < held.size() && held[k] == cell; ++k) {
            weight += 1.0;
        }
        const int a = newIndex(cell.first);
        const int b = newIndex(cell.second);
        if (a >= 0 && b >= 0 && weight >= thresh) {
            // The list need not ascend, so the new ends can swap: with the list 5, 2 the pair
            // (2,5) becomes a = 1, b = 0 and is stored as (0,1).
            cells.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    // Runs are formed in the new numbering, so pairs apart before can join: with the list 0, 2, 7,
    // 9 the pairs (0,9) and (2,7) become (0,3) and (1,2), one stem of length 2. The letters are
    // read at new positions too, hence the sequence cut earlier.
    return generateStemsFromCells(std::move(cells), minStemLength, sequence);
}

Vec<Stem> selectMatrixSubset(const Vec<Stem>& stems, std::string& sequence, unsigned int length,
                             const Vec<unsigned int>& subset, double thresh, unsigned int minStemLength,
                             Vec<Vec<double>>& matrix, ribomorph::Messages& messages) {
    matrix = makeSquareMatrix(length);
    addStemsToMatrix(matrix, stems, 1.0, messages);
    // This picks the listed rows at full width; the loop then cuts each kept row to the listed
    // columns, which makes the matrix square again.
    matrix = getSubset(matrix, subset);
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        matrix[i] = getSubset(matrix[i], subset);
    }
    if (!sequence.empty()) {
        sequence = getSubset(sequence, subset);
    }
    return generateStemsFromMatrix(matrix, minStemLength, thresh, sequence);
}

// ============================================================ partner lists

void requireConnectionLength(std::size_t listSize, const std::string& s) {
    if (!s.empty() && s.size() != listSize) {
        assertionFailed(RIBOMORPH_SOURCE_NAME, __LINE__, "convertConnectionsToStems");
    }
    if (s.size() != listSize) {
        // fixed text: scripts match it; the command-line cases pin it
        failWith(ribomorph::ErrorKind::internal, "Internal error in line 17!");
    }
}

// Position 0 is a valid partner; any negative value counts as unpaired.
bool isPartOfStem(int n) {
    return n >= 0;
}

// The list names a pair at both ends, so a pair is taken only from its lower end. A run stays open
// while the partner falls by one per position. For 5, 4, -1, -1, 1, 0 position 0 opens (0,5),
// position 1 extends it to length 2, position 2 closes it, and positions 4 and 5 are passed over
// as upper ends.
Vec<Stem> convertConnectionsToStems(const Vec<int>& v, unsigned int minStemLength, const std::string& s) {
    requireConnectionLength(v.size(), s);
    Vec<Stem> stems;
    Stem newStem;
    bool openFlag = false;
    std::string reversed2;

    auto closeRun = [&]() {
        if (static_cast<unsigned long long>(newStem.getLength()) >= minStemLength) {
            newStem.setSequence2(std::string(reversed2.rbegin(), reversed2.rend()));
            stems.push_back(newStem);
        }
    };
    auto startRun = [&](std::size_t i, int errorLine) {
        const std::size_t partner = static_cast<std::size_t>(v[i]);
        // Checking the partner where a run starts is enough: each further partner of the run is
        // one smaller than the last.
        if (partner >= v.size()) {
            // fixed text: scripts match it; the unit tests pin it
            failWith(ribomorph::ErrorKind::internal, "Internal error in line " + std::to_string(errorLine) + "!");
        }
        newStem.clear();
        newStem.setStart(static_cast<int>(i));
        newStem.setStop(v[i]);
        newStem.setLength(1);
        reversed2.clear();
        if (!s.empty()) {
            newStem.setSequence1(std::string(1, s[i]));
            reversed2.push_back(s[partner]);
        }
    };

    for (std::size_t i = 0; i < v.size(); ++i) {
        const int partner = v[i];
        if (isPartOfStem(partner) && static_cast<long long>(i) < partner) {
            if (!openFlag) {
                startRun(i, 31);
                openFlag = true;
            } else if (i > 0 && static_cast<long long>(partner) + 1 == v[i - 1]) {
                newStem.setLength(newStem.getLength() + 1);
                if (!s.empty()) {
                    newStem.setSequence1(newStem.getSequence1() + s[i]);
                    reversed2.push_back(s[static_cast<std::size_t>(partner)]);
                }
            } else {
                // The position is paired but does not continue the run, for example partner 7
                // after partner 9. The old run is closed and a new one opened at the same
                // position, so openFlag stays set.
                closeRun();
                startRun(i, 58);
            }
        } else if (openFlag) {
            closeRun();
            openFlag = false;
        }
    }
    if (openFlag) {
        closeRun();
    }
    return stems;
}

Vec<int> convertStemsToConnections(const Vec<Stem>& stems, unsigned int nSize) {
    Vec<int> list(nSize, -1);
    const long long size = static_cast<long long>(list.size());
    for (const Stem& stem : stems) {
        forEachStemPair(stem, size, OutOfRange::outOfBoundsOrRange, [&](long long a, long long b) {
            // Both ends are entered, so the list can be read from either side. Where stems share a
            // position, the later stem overwrites its entry.
            list[static_cast<std::size_t>(a)] = static_cast<int>(b);
            list[static_cast<std::size_t>(b)] = static_cast<int>(a);
        });
    }
    return list;
}
