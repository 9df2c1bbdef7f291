// Comparing a drawing of several strands with the one chain's: the
// elements read back (svgread), the strands' ends found by their positions.
#include "drawnstrands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "svgread.h"

namespace {

// The pairs of a drawing: positions and whether pseudoknotted.
std::set<std::tuple<long long, long long, bool>> drawnPairs(const svgread::Drawing& d) {
    std::set<std::tuple<long long, long long, bool>> pairs;
    for (const svgread::Pair& p : d.pairs) {
        pairs.insert({p.first, p.second, p.pseudoknotted});
    }
    return pairs;
}

double distance(drawcheck::Xy a, drawcheck::Xy b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Whether a mark of the text lies within reach of the point.
bool markNear(const std::vector<svgread::Text>& marks, const std::string& text, drawcheck::Xy at, double reach) {
    return std::any_of(marks.begin(), marks.end(),
                       [&](const svgread::Text& m) { return m.text == text && distance(m.at, at) < reach; });
}

}  // namespace

void expectDrawnStrands(const std::string& marked, const std::string& plain, const std::vector<std::size_t>& starts,
                        bool radiate, double spacing, double arcGap) {
    const svgread::Drawing m = svgread::readDrawing(marked);
    const svgread::Drawing p = svgread::readDrawing(plain);
    EXPECT_EQ(m.positions, p.positions);
    EXPECT_EQ(drawnPairs(m), drawnPairs(p));
    ASSERT_EQ(m.backbones.size(), starts.size() + 1);
    EXPECT_EQ(m.ends.size(), 2 * (starts.size() + 1));
    EXPECT_EQ(m.strands.size(), starts.size() + 1);
    EXPECT_EQ(p.strands.size(), 0u);
    for (std::size_t s = 0; s <= starts.size(); ++s) {
        const std::size_t first = s == 0 ? 0 : starts[s - 1];
        const std::size_t last = (s < starts.size() ? starts[s] : m.bases.size()) - 1;
        const drawcheck::Xy from = m.backbones[s].front();
        const drawcheck::Xy to = m.backbones[s].back();
        // The arc diagram's line runs under the letters: compare x there.
        EXPECT_NEAR(from.x, m.bases[first].x, 0.05) << "strand " << s + 1;
        EXPECT_NEAR(to.x, m.bases[last].x, 0.05) << "strand " << s + 1;
        if (radiate) {
            EXPECT_NEAR(from.y, m.bases[first].y, 0.05) << "strand " << s + 1;
            EXPECT_NEAR(to.y, m.bases[last].y, 0.05) << "strand " << s + 1;
        }
        const double reach = radiate ? 3.0 * spacing : 20.0;
        EXPECT_TRUE(markNear(m.ends, "5&apos;", m.bases[first], reach)) << "strand " << s + 1;
        EXPECT_TRUE(markNear(m.ends, "3&apos;", m.bases[last], reach)) << "strand " << s + 1;
        if (s < starts.size()) {
            const double gap = distance(m.bases[last], m.bases[last + 1]);
            EXPECT_GE(gap, radiate ? spacing - 0.05 : arcGap) << "after strand " << s + 1;
        }
    }
}
