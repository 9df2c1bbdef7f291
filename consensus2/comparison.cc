// Comparing a structure with a reference: the exact and slipped true
// positives (a largest matching, by Hopcroft and Karp), the ratios and the
// lines of output id 23.
#include "comparison.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

#include "../tools2/StringTools.h"

namespace {

using PairList = std::vector<std::pair<int, int>>;

// The index of the pair in the sorted list, or -1.
long long indexOf(const PairList& pairs, long long first, long long second) {
    if (first < 0 || second <= first || second > std::numeric_limits<int>::max()) {
        return -1;
    }
    const std::pair<int, int> wanted{static_cast<int>(first), static_cast<int>(second)};
    const auto found = std::lower_bound(pairs.begin(), pairs.end(), wanted);
    return found != pairs.end() && *found == wanted ? found - pairs.begin() : -1;
}

// A largest matching of a bipartite graph given by the neighbours of every
// left node (Hopcroft and Karp: shortest augmenting paths in phases, each
// phase a breadth-first layering and depth-first searches along it, without
// recursion).
long long largestMatching(const std::vector<std::vector<std::size_t>>& neighbours, std::size_t rightCount) {
    const std::size_t leftCount = neighbours.size();
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> matchOfLeft(leftCount, none);
    std::vector<std::size_t> matchOfRight(rightCount, none);
    std::vector<std::size_t> layer(leftCount);
    long long matched = 0;
    for (;;) {
        // Layers from the free left nodes.
        std::vector<std::size_t> queue;
        constexpr std::size_t unreached = static_cast<std::size_t>(-1);
        for (std::size_t u = 0; u < leftCount; ++u) {
            layer[u] = matchOfLeft[u] == none ? 0 : unreached;
            if (matchOfLeft[u] == none) {
                queue.push_back(u);
            }
        }
        bool found = false;
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::size_t u = queue[head];
            for (const std::size_t v : neighbours[u]) {
                const std::size_t w = matchOfRight[v];
                if (w == none) {
                    found = true;
                } else if (layer[w] == unreached) {
                    layer[w] = layer[u] + 1;
                    queue.push_back(w);
                }
            }
        }
        if (!found) {
            return matched;
        }
        // Augmenting paths along the layers.
        std::vector<std::size_t> next(leftCount, 0);
        for (std::size_t start = 0; start < leftCount; ++start) {
            if (matchOfLeft[start] != none) {
                continue;
            }
            std::vector<std::size_t> path = {start};
            while (!path.empty()) {
                const std::size_t u = path.back();
                if (next[u] == neighbours[u].size()) {
                    layer[u] = unreached;  // a dead end for this phase
                    path.pop_back();
                    continue;
                }
                const std::size_t v = neighbours[u][next[u]++];
                const std::size_t w = matchOfRight[v];
                if (w == none) {
                    // Flip the path: every left node on it takes the right
                    // node it went through.
                    std::size_t right = v;
                    for (std::size_t k = path.size(); k-- > 0;) {
                        const std::size_t left = path[k];
                        const std::size_t previous = matchOfLeft[left];
                        matchOfLeft[left] = right;
                        matchOfRight[right] = left;
                        right = previous;
                    }
                    ++matched;
                    for (const std::size_t left : path) {
                        layer[left] = unreached;
                    }
                    path.clear();
                } else if (layer[w] == layer[u] + 1) {
                    path.push_back(w);
                }
            }
        }
    }
}

// The quotient; NaN when the denominator is 0.
long double quotient(long double numerator, long double denominator) {
    if (denominator == 0) {
        return std::numeric_limits<long double>::quiet_NaN();
    }
    return numerator / denominator;
}

// The ratios in full precision, as the line writes them.
struct Ratios {
    long double sensitivity;
    long double ppv;
    long double f1;
    long double mcc;
};

Ratios ratiosOf(const PairCounts& c) {
    const long double tp = static_cast<long double>(c.truePositives);
    const long double fp = static_cast<long double>(c.predicted - c.truePositives);
    const long double fn = static_cast<long double>(c.reference - c.truePositives);
    // The Matthews correlation over all position pairs i < j.
    const long double tn = static_cast<long double>(c.positionPairs) - tp - fp - fn;
    const long double product = (tp + fp) * (tp + fn) * (tn + fp) * (tn + fn);
    return {quotient(tp, static_cast<long double>(c.reference)), quotient(tp, static_cast<long double>(c.predicted)),
            quotient(2.0L * tp, 2.0L * tp + fp + fn),
            quotient(tp * tn - fp * fn, product > 0 ? std::sqrt(product) : 0.0L)};
}

// Four decimals, NA for NaN.
std::string ratio(long double value) {
    if (std::isnan(value)) {
        return "NA";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.4Lf", value);
    const std::string written = text;
    return written == "-0.0000" ? "0.0000" : written;
}

// A count of the line; false when the field is no count.
bool field(std::string_view text, long long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

long long slippedMatches(const PairList& reference, const PairList& predicted) {
    std::vector<std::vector<std::size_t>> neighbours(reference.size());
    for (std::size_t k = 0; k < reference.size(); ++k) {
        const long long i = reference[k].first;
        const long long j = reference[k].second;
        const long long candidates[5][2] = {{i, j}, {i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
        for (const auto& candidate : candidates) {
            const long long at = indexOf(predicted, candidate[0], candidate[1]);
            if (at >= 0) {
                neighbours[k].push_back(static_cast<std::size_t>(at));
            }
        }
    }
    return largestMatching(neighbours, predicted.size());
}

PairCounts comparePairs(const PairList& reference, const PairList& predicted, long long length, bool slip) {
    PairCounts counts;
    counts.length = length;
    counts.positionPairs = length * (length - 1) / 2;
    counts.reference = static_cast<long long>(reference.size());
    counts.predicted = static_cast<long long>(predicted.size());
    if (slip) {
        counts.truePositives = slippedMatches(reference, predicted);
    } else {
        PairList common;
        std::set_intersection(reference.begin(), reference.end(), predicted.begin(), predicted.end(),
                              std::back_inserter(common));
        counts.truePositives = static_cast<long long>(common.size());
    }
    return counts;
}

std::string comparisonHeader() {
    return "name\tlength\tref_pairs\tpred_pairs\tTP\tFP\tFN\tsensitivity\tPPV\tF1\tMCC\tbp_distance";
}

bool looksLikeComparison(const FirstLines& lines) {
    return trimEnd(std::string(lines.data)) == comparisonHeader();
}

std::string comparisonLine(std::string_view name, const PairCounts& c) {
    std::string line(name);
    std::replace_if(line.begin(), line.end(), [](char ch) { return ch == '\t' || ch == '\n' || ch == '\r'; }, ' ');
    const long long tp = c.truePositives;
    const long long fp = c.predicted - tp;
    const long long fn = c.reference - tp;
    for (const long long count : {c.length, c.reference, c.predicted, tp, fp, fn}) {
        line += '\t' + std::to_string(count);
    }
    const Ratios r = ratiosOf(c);
    for (const long double value : {r.sensitivity, r.ppv, r.f1, r.mcc}) {
        line += '\t' + ratio(value);
    }
    line += '\t' + std::to_string(fp + fn);
    return line;
}

PairRatios pairRatios(const PairCounts& counts) {
    const Ratios r = ratiosOf(counts);
    return {static_cast<double>(r.sensitivity), static_cast<double>(r.ppv), static_cast<double>(r.f1),
            static_cast<double>(r.mcc)};
}

void ComparisonTotals::take(std::string_view piece) {
    while (!piece.empty()) {
        const std::size_t end = piece.find('\n');
        if (end == std::string_view::npos) {
            pending_.append(piece);
            return;
        }
        pending_.append(piece.substr(0, end));
        takeLine(pending_);
        pending_.clear();
        piece.remove_prefix(end + 1);
    }
}

// The counts of a line: the eleven fields after the name, counted from its
// end (a name may hold anything but a tab). Other lines a record writes to
// standard output (the progress messages of --verbose) are passed over.
void ComparisonTotals::takeLine(std::string_view line) {
    std::vector<std::string_view> fields;
    while (fields.size() < 11) {
        const std::size_t tab = line.rfind('\t');
        if (tab == std::string_view::npos) {
            return;
        }
        fields.push_back(line.substr(tab + 1));
        line = line.substr(0, tab);
    }
    // fields: bp_distance, MCC, F1, PPV, sensitivity, FN, FP, TP, pred, ref, length
    long long length = 0, reference = 0, predicted = 0, truePositives = 0;
    if (!field(fields[10], length) || !field(fields[9], reference) || !field(fields[8], predicted) ||
        !field(fields[7], truePositives)) {
        return;
    }
    counts_.length += length;
    counts_.positionPairs += length * (length - 1) / 2;
    counts_.reference += reference;
    counts_.predicted += predicted;
    counts_.truePositives += truePositives;
}
