// The labels of the radiate drawing: clear of every base, every line given
// and each other; the ends' marks and names of every strand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "consensus2/radiatelabels.h"

namespace {

double pointSegment(Point p, Segment s) {
    const Point d = s.b - s.a;
    const double l2 = d.x * d.x + d.y * d.y;
    const double t = l2 > 0 ? std::clamp(((p.x - s.a.x) * d.x + (p.y - s.a.y) * d.y) / l2, 0.0, 1.0) : 0.0;
    return length(p - (s.a + t * d));
}

// The distance from a label's box to a segment, by points along the segment.
double boxToSegment(const Label& label, Segment s) {
    double nearest = 1e300;
    for (int k = 0; k <= 400; ++k) {
        const Point p = s.a + (k / 400.0) * (s.b - s.a);
        const double dx = std::max(0.0, std::fabs(p.x - label.at.x) - label.halfWidth);
        const double dy = std::max(0.0, std::fabs(p.y - label.at.y) - label.halfHeight);
        nearest = std::min(nearest, std::hypot(dx, dy));
    }
    return nearest;
}

// A straight chain with lines below and above it where its numbers would
// go: every number is placed clear of them (or left out), and no tick
// touches them.
TEST(RadiateLabels, NumbersKeepClearOfEveryLine) {
    std::vector<Point> layout;
    for (int k = 0; k < 60; ++k) {
        layout.push_back({static_cast<double>(k), 0.0});
    }
    std::vector<Segment> lines;
    for (int k = 0; k + 1 < 60; ++k) {
        lines.push_back({layout[static_cast<std::size_t>(k)], layout[static_cast<std::size_t>(k) + 1]});
    }
    // Long lines across the places below and above the chain, broken every
    // ten units so that some room is left.
    for (int k = 0; k < 60; k += 10) {
        lines.push_back({{k - 0.5, -1.7}, {k + 7.0, -1.7}});
        lines.push_back({{k + 1.0, 1.7}, {k + 8.5, 1.7}});
    }
    LabelPlan plan;
    plan.onLine.assign(layout.size(), true);
    const std::vector<Label> labels = radiateLabels(layout, lines, plan);
    std::size_t numbers = 0;
    for (const Label& label : labels) {
        for (const Segment& s : lines) {
            EXPECT_GE(boxToSegment(label, s), 0.15) << label.text;
            if (label.tickFrom.x != label.tickTo.x || label.tickFrom.y != label.tickTo.y) {
                for (int k = 0; k <= 100; ++k) {
                    const Point p = label.tickFrom + (k / 100.0) * (label.tickTo - label.tickFrom);
                    EXPECT_GE(pointSegment(p, s), 0.1) << label.text;
                }
            }
        }
        for (const Point& b : layout) {
            EXPECT_GE(length(label.at - b), 0.6) << label.text;
        }
        numbers += std::string(label.kind) == "number" ? 1 : 0;
    }
    EXPECT_GE(numbers, 4u);
}

// Each strand has its 5' mark beside its first base, its 3' mark beside
// its last, and its name (given, or "strand N").
TEST(RadiateLabels, EveryStrandHasItsEndsAndItsName) {
    std::vector<Point> layout;
    for (int k = 0; k < 15; ++k) {
        layout.push_back({static_cast<double>(k + 3 * (k / 5)), 0.0});  // three strands, apart
    }
    for (const std::vector<std::string>& names : {std::vector<std::string>{"a", "b", "c"}, std::vector<std::string>{}}) {
        LabelPlan plan;
        plan.strandStarts = {5, 10};
        plan.strandNames = names;
        const std::vector<Label> labels = radiateLabels(layout, {}, plan);
        for (std::size_t s = 0; s < 3; ++s) {
            const Point first = layout[5 * s];
            const Point last = layout[5 * s + 4];
            bool five = false;
            bool three = false;
            bool name = false;
            const std::string expected = names.empty() ? "strand " + std::to_string(s + 1) : names[s];
            for (const Label& label : labels) {
                five = five || (label.text == "5'" && length(label.at - first) < 2.0);
                three = three || (label.text == "3'" && length(label.at - last) < 2.0);
                name = name || (std::string(label.kind) == "strand" && label.text == expected);
            }
            EXPECT_TRUE(five) << s;
            EXPECT_TRUE(three) << s;
            EXPECT_TRUE(name) << expected;
        }
    }
}

}  // namespace
