// The routes of the pseudoknotted pairs in the radiate layout: each joins
// its two bases, keeps clear of every other base, and the pairs of one
// helix share one route between their combs; on generated structures with
// pseudoknotted helices between random loops, and on small cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "consensus2/pseudoknotroutes.h"
#include "consensus2/stemhelp.h"
#include "consensus2/svgdrawing.h"
#include "support/heard.h"

namespace {

std::vector<DrawnPair> drawnPairsOf(const std::string& brackets) {
    unsigned int classes = 0;
    testhelp::Heard heard;
    return pairsForDrawing(generateStemsFromCells(secToCells(brackets, classes, heard), 0, ""), brackets.size());
}

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The chain's steps and the rungs of the layout.
std::vector<Segment> linesOf(const std::vector<Point>& layout, const std::vector<DrawnPair>& pairs) {
    std::vector<Segment> lines;
    for (std::size_t k = 0; k + 1 < layout.size(); ++k) {
        lines.push_back({layout[k], layout[k + 1]});
    }
    for (const DrawnPair& p : pairs) {
        if (p.page == 0) {
            lines.push_back({layout[static_cast<std::size_t>(p.first)], layout[static_cast<std::size_t>(p.second)]});
        }
    }
    return lines;
}

// The nearest base to the path but its own two.
double nearestOtherBase(const RoutedPath& path, const std::vector<Point>& layout, const DrawnPair& pair) {
    double nearest = 1e300;
    for (const Point& p : pathPoints(path, 0.05)) {
        for (std::size_t k = 0; k < layout.size(); ++k) {
            if (static_cast<long long>(k) != pair.first && static_cast<long long>(k) != pair.second) {
                nearest = std::min(nearest, distance(p, layout[k]));
            }
        }
    }
    return nearest;
}

// A nested structure of random hairpins and multiloops with a few
// pseudoknotted helices of 2 to 5 pairs between unpaired runs, as brackets.
std::string randomKnotted(std::mt19937& random) {
    std::string text;
    for (int domain = 0; domain < 2 + static_cast<int>(random() % 3); ++domain) {
        text += std::string(1 + random() % 3, '.');
        const int arms = 1 + static_cast<int>(random() % 3);
        text += "(((";
        for (int a = 0; a < arms; ++a) {
            text += ".((((" + std::string(6 + random() % 5, '.') + "))))";
        }
        text += "..)))";
    }
    text += std::string(4 + random() % 6, '.');
    // Pseudoknotted helices between unpaired runs of five or more.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t k = 0; k < text.size();) {
        std::size_t end = k;
        while (end < text.size() && text[end] == '.') {
            ++end;
        }
        if (end - k >= 5) {
            runs.emplace_back(k, end);
        }
        k = end + 1;
    }
    for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
        const std::size_t pairs = 2 + random() % 4;
        const std::size_t five = runs[r].first + 1;
        const std::size_t three = runs[r + 1].second - 1 - pairs;
        if (five + pairs < runs[r].second && three > runs[r + 1].first) {
            for (std::size_t m = 0; m < pairs; ++m) {
                text[five + m] = '[';
                text[three + m] = ']';
            }
        }
    }
    return text;
}

// Every connection starts on its first base and ends on its second; on
// generated structures at least 95 % of them keep more than 0.35 spacing
// from every other base, and the pairs of a helix run along one route
// (their paths share every step between the combs).
TEST(PseudoknotRoutes, ConnectionsJoinTheirBasesClearOfTheOthers) {
    std::mt19937 random(36);
    std::size_t connections = 0;
    std::size_t clear = 0;
    for (int k = 0; k < 60; ++k) {
        const std::string brackets = randomKnotted(random);
        const std::vector<DrawnPair> pairs = drawnPairsOf(brackets);
        const std::vector<Point> layout = radiateLayout(pairs, brackets.size());
        const std::vector<RoutedPath> routes = routePseudoknots(pairs, layout, linesOf(layout, pairs));
        ASSERT_EQ(routes.size(), pairs.size());
        for (std::size_t p = 0; p < pairs.size(); ++p) {
            if (pairs[p].page == 0) {
                EXPECT_TRUE(routes[p].steps.empty()) << brackets;
                continue;
            }
            ASSERT_FALSE(routes[p].steps.empty()) << brackets;
            EXPECT_LT(distance(routes[p].from, layout[static_cast<std::size_t>(pairs[p].first)]), 1e-9);
            EXPECT_LT(distance(routes[p].steps.back().to, layout[static_cast<std::size_t>(pairs[p].second)]), 1e-9);
            ++connections;
            clear += nearestOtherBase(routes[p], layout, pairs[p]) > 0.35 * kBaseSpacing ? 1 : 0;
        }
    }
    ASSERT_GT(connections, 100u);
    EXPECT_GE(20 * clear, 19 * connections) << clear << " of " << connections;
}

TEST(PseudoknotRoutes, ThePairsOfAHelixShareOneRoute) {
    const std::string brackets = "..((((..[[[[..))))..((((......))))....]]]]..";
    const std::vector<DrawnPair> pairs = drawnPairsOf(brackets);
    const std::vector<Point> layout = radiateLayout(pairs, brackets.size());
    const std::vector<RoutedPath> routes = routePseudoknots(pairs, layout, linesOf(layout, pairs));
    std::vector<std::vector<Point>> knotted;
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        if (pairs[p].page != 0) {
            knotted.push_back(pathPoints(routes[p], 0.1));
        }
    }
    ASSERT_EQ(knotted.size(), 4u);
    // Away from the strands' combs, every point of a pair's path is a point
    // of the first pair's path.
    const std::vector<long long> strands = {8, 9, 10, 11, 38, 39, 40, 41};
    std::size_t shared = 0;
    for (const std::vector<Point>& path : knotted) {
        for (const Point& p : path) {
            bool nearComb = false;
            for (const long long k : strands) {
                nearComb = nearComb || distance(p, layout[static_cast<std::size_t>(k)]) < 1.2;
            }
            if (nearComb) {
                continue;
            }
            bool found = false;
            for (const Point& q : knotted[0]) {
                found = found || distance(p, q) < 1e-9;
            }
            EXPECT_TRUE(found) << p.x << " " << p.y;
            ++shared;
        }
    }
    EXPECT_GT(shared, 40u);
}

// Points along a path: its ends, its corners, no two further apart than
// the step, on the curve where a step is a curve.
TEST(PseudoknotRoutes, PathPointsFollowLinesAndCurves) {
    const RoutedPath path{{0, 0}, {{{}, {3, 0}, false}, {{4, 0}, {4, 1}, true}}};
    const std::vector<Point> points = pathPoints(path, 0.5);
    ASSERT_GE(points.size(), 8u);
    EXPECT_LT(distance(points.front(), {0, 0}), 1e-12);
    EXPECT_LT(distance(points.back(), {4, 1}), 1e-12);
    bool corner = false;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        EXPECT_LE(distance(points[k], points[k + 1]), 0.5 + 1e-12);
        corner = corner || distance(points[k], {3, 0}) < 1e-12;
    }
    EXPECT_TRUE(corner);
    // The middle of the curve from (3, 0) through (4, 0) to (4, 1).
    bool middle = false;
    for (const Point& p : points) {
        middle = middle || distance(p, {3.75, 0.25}) < 1e-9;
    }
    EXPECT_TRUE(middle);
}

}  // namespace
