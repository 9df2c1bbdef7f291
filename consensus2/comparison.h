// Comparing a structure with a reference (output id 23): the pairs both have,
// exactly or with a slip of one position, the ratios made of them, the
// tab-separated line that writes them and the totals over several lines.
//
// With a slip, a predicted pair (i, j) matches a reference pair (i +- 1, j)
// or (i, j +- 1) as well as (i, j); each pair is used at most once, and the
// true positives are a largest such matching (found exactly). The ratios:
// sensitivity TP / reference pairs, PPV TP / predicted pairs, F1
// 2TP / (2TP + FP + FN), MCC over all position pairs i < j, and the
// base-pair distance FP + FN. A ratio whose denominator is 0 is written NA;
// the others with four decimals.
#ifndef RIBOMORPH_COMPARISON_H
#define RIBOMORPH_COMPARISON_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formatdetect.h"

// What a comparison counts; summed over records for the totals.
struct PairCounts {
    long long length = 0;
    long long positionPairs = 0;  // n (n - 1) / 2 of every structure counted
    long long reference = 0;
    long long predicted = 0;
    long long truePositives = 0;
};

// Both lists are pairs (first < second), sorted and unique.
PairCounts comparePairs(const std::vector<std::pair<int, int>>& reference,
                        const std::vector<std::pair<int, int>>& predicted, long long length, bool slip);

// The size of a largest matching between the pairs under the slip rule.
long long slippedMatches(const std::vector<std::pair<int, int>>& reference,
                         const std::vector<std::pair<int, int>>& predicted);

// The ratios of the counts; NaN where the denominator is 0 (the line
// writes NA there).
struct PairRatios {
    double sensitivity = 0.0;
    double ppv = 0.0;
    double f1 = 0.0;
    double mcc = 0.0;
};
PairRatios pairRatios(const PairCounts& counts);

// The header line and the line of one comparison, without the line end. A
// tab or line break in the name is written as a blank.
std::string comparisonHeader();
// The content test of the comparison as a report no reader reads back: its
// first data line is the header.
bool looksLikeComparison(const FirstLines& lines);
std::string comparisonLine(std::string_view name, const PairCounts& counts);

// The name of the totals line.
inline constexpr std::string_view kTotalsName = "total";

// Sums the lines written by comparisonLine, given in pieces of any size;
// other lines are passed over.
class ComparisonTotals {
public:
    void take(std::string_view piece);
    const PairCounts& counts() const { return counts_; }

private:
    void takeLine(std::string_view line);
    std::string pending_;
    PairCounts counts_;
};

#endif
