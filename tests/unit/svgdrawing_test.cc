// The drawings' pairs, pages and coordinates: pages as the dotbracket
// notation gives them, the radiate layout's polygons, ladders and exterior
// line, free room between branches, and the arc diagram's geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "consensus2/drawing/svgdrawing.h"
#include "consensus2/formats/formats.h"
#include "support/drawcheck.h"
#include "support/heard.h"

namespace {

Vec<Stem> stemsOf(const std::string& brackets) {
    unsigned int classes = 0;
    testhelp::Heard heard;
    return generateStemsFromCells(secToCells(brackets, classes, heard), 0, "");
}

std::vector<DrawnPair> drawnPairsOf(const std::string& brackets) {
    return pairsForDrawing(stemsOf(brackets), brackets.size());
}

double distance(const Point& a, const Point& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The smallest distance between two bases of the layout.
double closestBases(const std::vector<Point>& layout) {
    double closest = 1e300;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        for (std::size_t j = i + 1; j < layout.size(); ++j) {
            closest = std::min(closest, distance(layout[i], layout[j]));
        }
    }
    return closest;
}

// The pages written back as a dotbracket string.
std::string pagesAsBrackets(const std::vector<DrawnPair>& pairs, std::size_t length) {
    std::string text(length, '.');
    for (const DrawnPair& p : pairs) {
        const auto marks = bracketPageCharacters(Notation::dotbracket, p.page);
        text[static_cast<std::size_t>(p.first)] = marks.first;
        text[static_cast<std::size_t>(p.second)] = marks.second;
    }
    return text;
}

// The drawings' distances are the GNU C library's hypot bit for bit, computed
// in basic operations, so that a build against another C library (the
// WebAssembly build's) draws the same picture: hypot of other libraries
// differs in the last bit, and a tie between two distances then breaks the
// other way.
TEST(Hypotenuse, IsTheGnuLibrarysHypotBitForBit) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the C library is not GNU's: its hypot is not the one held to";
#endif
    const auto same = [](double x, double y) {
        const double expected = std::hypot(x, y);
        const double actual = hypotenuse(x, y);
        return std::memcmp(&expected, &actual, sizeof expected) == 0 || (std::isnan(expected) && std::isnan(actual));
    };
    const double specials[] = {0.0, -0.0, 1.0, 3.0, 4.0, 1e-320, 0x1p-1022, 0x1p-511, 0x1p-459, 0x1p511, 0x1p600,
                               1.7976931348623157e308, HUGE_VAL, -HUGE_VAL, std::nan("")};
    for (const double x : specials) {
        for (const double y : specials) {
            EXPECT_TRUE(same(x, y)) << x << ", " << y;
        }
    }
    std::mt19937_64 rng(21);
    std::uniform_real_distribution<double> drawing(-2000.0, 2000.0);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-1074, 1023);
    int differ = 0;
    for (int k = 0; k < 2000000; ++k) {
        const double x = k % 2 == 0 ? drawing(rng) : std::ldexp(mantissa(rng), exponent(rng));
        const double y = k % 2 == 0 ? drawing(rng) : x * mantissa(rng) * (k % 3 == 0 ? 1.0 : 1e-9);
        differ += same(x, y) ? 0 : 1;
    }
    EXPECT_EQ(differ, 0);
}

TEST(DrawingPairs, PagesAreThoseOfTheDotbracketNotation) {
    for (const std::string& brackets :
         {std::string("......"), std::string("((((....))))"), std::string("((..[[..))..]]"),
          std::string("(((..[[[..{{..)))..]]]..}}"), std::string("[[..((..]]..))"), std::string("((..))((..))"),
          std::string("((((..[[[..))))...((..]]]..))"), std::string("(.)")}) {
        const std::vector<DrawnPair> pairs = drawnPairsOf(brackets);
        EXPECT_EQ(pagesAsBrackets(pairs, brackets.size()),
                  stemsToBracketFasta(stemsOf(brackets), static_cast<unsigned int>(brackets.size()),
                                      Notation::dotbracket))
            << brackets;
        for (std::size_t k = 1; k < pairs.size(); ++k) {
            EXPECT_LT(pairs[k - 1].first, pairs[k].first) << brackets;
        }
    }
}

TEST(DrawingPairs, NoSequenceNoPairs) {
    EXPECT_TRUE(pairsForDrawing(Vec<Stem>(), 0).empty());
}

TEST(DrawingPairs, APairGivenTwiceOrFromItsThreePrimeEndIsDrawnOnce) {
    Vec<Stem> stems;
    stems.push_back(Stem(0, 9, 3));
    stems.push_back(Stem(1, 8, 1));  // a pair of the first helix again
    stems.push_back(Stem(7, 2, 1));  // another, given from its 3' end
    const std::vector<DrawnPair> pairs = pairsForDrawing(stems, 10);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[2].first, 2);
    EXPECT_EQ(pairs[2].second, 7);
    for (const DrawnPair& p : pairs) {
        EXPECT_EQ(p.page, 0);
    }
}

// Loops are regular polygons of unit sides: the bases of a loop without
// empty corners lie on one circle around their centroid, one unit apart.
TEST(RadiateLayout, LoopsAreRegularPolygonsOfUnitSide) {
    struct Row {
        std::string brackets;
        std::vector<long long> loop;  // positions of one loop in chain order
    };
    const std::vector<Row> rows = {
        {"((((....))))", {3, 4, 5, 6, 7, 8}},
        {"(((.....)))", {2, 3, 4, 5, 6, 7, 8}},
        {"((.((...))..((...))..))", {1, 2, 3, 9, 10, 11, 12, 18, 19, 20, 21}},
        {"((..((....))...))", {1, 2, 3, 4, 11, 12, 13, 14, 15}},
    };
    for (const Row& row : rows) {
        const std::vector<Point> layout = radiateLayout(drawnPairsOf(row.brackets), row.brackets.size());
        Point centre;
        for (long long k : row.loop) {
            centre.x += layout[static_cast<std::size_t>(k)].x / static_cast<double>(row.loop.size());
            centre.y += layout[static_cast<std::size_t>(k)].y / static_cast<double>(row.loop.size());
        }
        const double radius = distance(centre, layout[static_cast<std::size_t>(row.loop[0])]);
        for (std::size_t i = 0; i < row.loop.size(); ++i) {
            const Point a = layout[static_cast<std::size_t>(row.loop[i])];
            const Point b = layout[static_cast<std::size_t>(row.loop[(i + 1) % row.loop.size()])];
            EXPECT_NEAR(distance(centre, a), radius, 1e-9) << row.brackets << " base " << row.loop[i];
            EXPECT_NEAR(distance(a, b), kBaseSpacing, 1e-9) << row.brackets << " base " << row.loop[i];
        }
    }
}

// Helices are straight ladders: every pair one unit wide, both strands
// advancing by the same unit step, across the pair.
TEST(RadiateLayout, HelicesAreStraightLaddersOfUnitRungs) {
    const std::string brackets = "..((((((..((((....))))..((((....))))..))))))..";
    const std::vector<Point> layout = radiateLayout(drawnPairsOf(brackets), brackets.size());
    struct Helix {
        long long first, last, pairs;
    };
    for (const Helix& h : {Helix{2, 43, 6}, Helix{10, 21, 4}, Helix{24, 35, 4}}) {
        const Point a0 = layout[static_cast<std::size_t>(h.first)];
        const Point b0 = layout[static_cast<std::size_t>(h.last)];
        const Point rung{b0.x - a0.x, b0.y - a0.y};
        for (long long k = 0; k < h.pairs; ++k) {
            const Point a = layout[static_cast<std::size_t>(h.first + k)];
            const Point b = layout[static_cast<std::size_t>(h.last - k)];
            EXPECT_NEAR(distance(a, b), kBaseSpacing, 1e-9) << h.first << " pair " << k;
            // The step along the helix is a unit at right angles to the rungs.
            const Point step{a.x - a0.x, a.y - a0.y};
            EXPECT_NEAR(std::hypot(step.x, step.y), static_cast<double>(k) * kBaseSpacing, 1e-9);
            EXPECT_NEAR(step.x * rung.x + step.y * rung.y, 0.0, 1e-9);
            EXPECT_NEAR(b.x - a.x, rung.x, 1e-9);
            EXPECT_NEAR(b.y - a.y, rung.y, 1e-9);
        }
    }
}

TEST(RadiateLayout, ExteriorLoopRunsLeftToRightOnTheLine) {
    const std::string brackets = "...((((...))))....((((((....))))))...";
    const std::vector<Point> layout = radiateLayout(drawnPairsOf(brackets), brackets.size());
    const std::vector<long long> exterior = {0, 1, 2, 3, 13, 14, 15, 16, 17, 18, 33, 34, 35, 36};
    for (std::size_t i = 0; i < exterior.size(); ++i) {
        const Point p = layout[static_cast<std::size_t>(exterior[i])];
        EXPECT_NEAR(p.y, 0.0, 1e-9) << exterior[i];
        if (i > 0) {
            EXPECT_GE(p.x - layout[static_cast<std::size_t>(exterior[i - 1])].x, kBaseSpacing - 1e-9);
        }
    }
    // Helices stand above the line.
    EXPECT_GT(layout[8].y, 1.0);
    EXPECT_GT(layout[26].y, 1.0);
    // Without pairs: one straight line of unit steps.
    const std::vector<Point> line = radiateLayout({}, 5);
    for (std::size_t k = 0; k < line.size(); ++k) {
        EXPECT_NEAR(line[k].x, static_cast<double>(k), 1e-9);
        EXPECT_NEAR(line[k].y, 0.0, 1e-9);
    }
    EXPECT_TRUE(radiateLayout({}, 0).empty());
}

// A nested structure of random helices and loops, of about the given
// length.
std::string randomNested(std::mt19937& random, std::size_t length) {
    std::string text;
    std::vector<int> open;  // pairs still open, per helix
    while (text.size() < length || !open.empty()) {
        const bool mayOpen = text.size() + 2 * open.size() + 12 < length;
        const int choice = static_cast<int>(random() % 10);
        if (mayOpen && choice < 3) {
            const int pairs = 2 + static_cast<int>(random() % 7);
            text += std::string(static_cast<std::size_t>(pairs), '(');
            open.push_back(pairs);
            text += std::string(3 + random() % 4, '.');
        } else if (!open.empty() && choice < 6) {
            text += std::string(static_cast<std::size_t>(open.back()), ')');
            open.pop_back();
        } else {
            text += std::string(1 + random() % 3, '.');
        }
    }
    return text;
}

// The chain's steps (through the empty corners) and the nested pairs'
// rungs of a layout, and its bases, for the checks of drawcheck.
std::vector<drawcheck::Segment> drawnLines(const std::vector<Point>& layout, const std::vector<BackboneBend>& bends,
                                           const std::vector<DrawnPair>& pairs) {
    std::vector<drawcheck::Segment> lines;
    std::size_t b = 0;
    for (std::size_t k = 0; k + 1 < layout.size(); ++k) {
        drawcheck::Xy from{layout[k].x, layout[k].y};
        for (; b < bends.size() && bends[b].after == static_cast<long long>(k); ++b) {
            lines.push_back({from, {bends[b].corner.x, bends[b].corner.y}});
            from = {bends[b].corner.x, bends[b].corner.y};
        }
        lines.push_back({from, {layout[k + 1].x, layout[k + 1].y}});
    }
    for (const DrawnPair& p : pairs) {
        if (p.page == 0) {
            const Point a = layout[static_cast<std::size_t>(p.first)];
            const Point c = layout[static_cast<std::size_t>(p.second)];
            lines.push_back({{a.x, a.y}, {c.x, c.y}});
        }
    }
    return lines;
}

// The flaws a reader sees in a layout: bases closer than 0.999 of their
// spacing, lines that cross, and bases inside a loop they do not belong to.
struct Flaws {
    std::size_t close = 0;
    std::size_t crossings = 0;
    std::size_t foreign = 0;
};

Flaws flawsOf(const std::string& brackets, const std::vector<Point>& layout, const std::vector<BackboneBend>& bends) {
    std::vector<drawcheck::Xy> bases;
    for (const Point& p : layout) {
        bases.push_back({p.x, p.y});
    }
    Flaws flaws;
    flaws.close = drawcheck::closePairs(bases, 0.999 * kBaseSpacing);
    flaws.crossings = drawcheck::crossings(drawnLines(layout, bends, drawnPairsOf(brackets)));
    flaws.foreign = drawcheck::basesInForeignLoops(bases, drawcheck::nestedPartners(brackets), 0.3 * kBaseSpacing);
    return flaws;
}

// Room between branches: multiloops with long arms and random nested
// structures up to 300 bases keep every two bases a unit apart, no line
// crosses another and no base lies inside a loop it does not belong to.
TEST(RadiateLayout, BranchesGetRoomSoThatNoTwoBasesMeet) {
    std::vector<std::string> structures;
    std::string star = "((";
    for (int arm = 0; arm < 9; ++arm) {
        star += "((((((((((....))))))))))";
    }
    structures.push_back(star + "))");
    // Junctions inside junctions: two three-way junctions of long arms in
    // a four-way junction.
    const std::string arm = "..((((((((((....))))))))))";
    const std::string junction = "((((((" + arm + arm + ".." + "))))))";
    structures.push_back("((((((((" + junction + junction + arm + "..))))))))");
    std::mt19937 random(15);
    for (int k = 0; k < 200; ++k) {
        structures.push_back(randomNested(random, 60 + random() % 240));
    }
    for (int k = 0; k < 10; ++k) {
        structures.push_back(randomNested(random, 1000 + random() % 2000));
    }
    std::size_t bent = 0;
    for (const std::string& brackets : structures) {
        std::vector<BackboneBend> bends;
        const std::vector<Point> layout = radiateLayout(drawnPairsOf(brackets), brackets.size(), &bends);
        EXPECT_GE(closestBases(layout), 0.999 * kBaseSpacing) << brackets;
        const Flaws flaws = flawsOf(brackets, layout, bends);
        EXPECT_EQ(flaws.crossings, 0u) << brackets;
        EXPECT_EQ(flaws.foreign, 0u) << brackets;
        // The chain passes through the empty corners of its loop polygon:
        // from a base through its corners to the next base, unit steps; a
        // gap of more than three corners is a chord (no bends there).
        std::size_t run = 0;
        for (std::size_t b = 0; b < bends.size(); ++b) {
            const bool first = b == 0 || bends[b - 1].after != bends[b].after;
            const bool last = b + 1 == bends.size() || bends[b + 1].after != bends[b].after;
            run = first ? 1 : run + 1;
            EXPECT_LE(run, 3u) << brackets;
            const Point before = first ? layout[static_cast<std::size_t>(bends[b].after)] : bends[b - 1].corner;
            ASSERT_LT(static_cast<std::size_t>(bends[b].after) + 1, layout.size());
            EXPECT_NEAR(distance(before, bends[b].corner), kBaseSpacing, 1e-9) << brackets;
            if (last) {
                const Point after = layout[static_cast<std::size_t>(bends[b].after) + 1];
                EXPECT_NEAR(distance(bends[b].corner, after), kBaseSpacing, 1e-9) << brackets;
            }
        }
        bent += bends.size();
    }
    EXPECT_GT(bent, 0u);  // the search made room somewhere
}

// One domain of more bases than any real one (50,000 in random loops and
// helices, all closed by one helix) gets room everywhere, as small ones do;
// the whole of it takes the search's time of a few real structures.
TEST(RadiateLayout, ASingleDomainOfAnySizeGetsRoom) {
    std::mt19937 random(35);
    const std::string brackets = "(((((" + randomNested(random, 50000) + ")))))";
    ASSERT_EQ(drawcheck::nestedPartners(brackets).back(), 0);
    std::vector<BackboneBend> bends;
    const std::vector<Point> layout = radiateLayout(drawnPairsOf(brackets), brackets.size(), &bends);
    const Flaws flaws = flawsOf(brackets, layout, bends);
    EXPECT_EQ(flaws.close, 0u);
    EXPECT_EQ(flaws.crossings, 0u);
    EXPECT_EQ(flaws.foreign, 0u);
}

// An exterior loop of many branches that side by side would make a long
// strip goes round a ring instead: the picture no more than three times as
// wide as high, still without crossings, close bases or bases in foreign
// loops; a few branches keep the line.
TEST(RadiateLayout, ManyBranchesOfTheExteriorLoopGoRoundARing) {
    for (const auto& [arms, ring] : {std::pair<int, bool>{3, false}, std::pair<int, bool>{24, true}}) {
        std::string brackets = "..";
        for (int k = 0; k < arms; ++k) {
            brackets += "((((((....))))))..";
        }
        std::vector<BackboneBend> bends;
        const std::vector<DrawnPair> pairs = drawnPairsOf(brackets);
        const std::vector<Point> layout = radiateLayout(pairs, brackets.size(), &bends);
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        std::vector<drawcheck::Xy> bases;
        for (const Point& p : layout) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
            bases.push_back({p.x, p.y});
        }
        if (ring) {
            EXPECT_LE(x1 - x0, 3.0 * (y1 - y0)) << brackets;
        } else {
            EXPECT_NEAR(layout.front().y, 0.0, 1e-9);
            EXPECT_NEAR(layout.back().y, 0.0, 1e-9);
        }
        EXPECT_GE(closestBases(layout), 0.999 * kBaseSpacing) << brackets;
        EXPECT_EQ(drawcheck::crossings(drawnLines(layout, bends, pairs)), 0u) << brackets;
        EXPECT_EQ(drawcheck::basesInForeignLoops(bases, drawcheck::nestedPartners(brackets), 0.3 * kBaseSpacing), 0u)
            << brackets;
    }
}

// A molecule closed by its ends stands upright: its ends at the top, the
// 5' end on the left, everything else below them; any other keeps its
// exterior line at the bottom as laid out. Then --flip mirrors it left to
// right and --rotate turns it clockwise (y up: (x, y) to (y, -x) at 90).
TEST(Orientation, MoleculesClosedByTheirEndsStandUprightThenFlipAndRotate) {
    struct Row {
        std::string brackets;
        bool upright;
    };
    const std::vector<Row> rows = {
        {"((((...((((....))))..((((....))))...))))", true},
        {"........((((....))))........", true},  // eight unpaired bases either side at most
        {".........((((....))))", false},
        {"((((....))))((((....))))", false},
        {"..((((....))))..((((....))))..", false},
    };
    for (const Row& row : rows) {
        const std::vector<DrawnPair> pairs = drawnPairsOf(row.brackets);
        std::vector<BackboneBend> bends;
        const std::vector<Point> laid = radiateLayout(pairs, row.brackets.size(), &bends);
        std::vector<Point> layout = laid;
        std::vector<BackboneBend> turned = bends;
        orientLayout(layout, turned, pairs, {});
        const std::size_t last = layout.size() - 1;
        double top = -1e300;
        for (const Point& p : layout) {
            top = std::max(top, p.y);
        }
        EXPECT_EQ(std::fabs(layout[0].y - top) < 1e-9, row.upright) << row.brackets;
        EXPECT_LT(layout[0].x, layout[last].x) << row.brackets;
        for (std::size_t k = 0; k < layout.size(); ++k) {
            EXPECT_NEAR(layout[k].x, laid[k].x, 1e-9) << row.brackets;
            EXPECT_NEAR(layout[k].y, row.upright ? -laid[k].y : laid[k].y, 1e-9) << row.brackets;
        }
        struct Turn {
            double degrees;
            bool flip;
        };
        for (const Turn turn : {Turn{90, false}, Turn{0, true}, Turn{90, true}, Turn{-180, false}}) {
            DrawingOptions options;
            options.rotate = turn.degrees;
            options.flip = turn.flip;
            std::vector<Point> t = laid;
            std::vector<BackboneBend> tb = bends;
            orientLayout(t, tb, pairs, options);
            for (std::size_t k = 0; k < t.size(); ++k) {
                const double x = turn.flip ? -layout[k].x : layout[k].x;
                const double y = layout[k].y;
                const double a = turn.degrees * std::acos(-1.0) / 180.0;
                EXPECT_NEAR(t[k].x, x * std::cos(a) + y * std::sin(a), 1e-9) << row.brackets;
                EXPECT_NEAR(t[k].y, -x * std::sin(a) + y * std::cos(a), 1e-9) << row.brackets;
            }
            ASSERT_EQ(tb.size(), bends.size());
        }
    }
}

// Where a strand ends, its helix ends and its loop opens two empty corners
// that the backbone does not pass (they follow the strand's last base); on
// the exterior line the next strand starts two spacings further. Still no
// two bases closer than a spacing.
TEST(RadiateLayout, StrandBreaksOpenTheirLoopOrTheLine) {
    struct Row {
        std::string brackets;
        unsigned int start;
        std::size_t cornersAfter;  // empty corners after the strand's last base
        double gap;                // the distance between the strands' ends, at least
    };
    const std::vector<Row> rows = {
        {"(((())))", 4, 2, 1.0},             // ((((&)))): one helix of two strands
        {"((((....))))", 6, 2, 1.9},          // the break in the hairpin loop
        {"((((....((((....))))", 4, 0, 3.0},  // the break on the exterior line
        {"(((((...)))))", 2, 2, 1.0},         // a nick in a helix: two helices
    };
    for (const Row& row : rows) {
        const std::string& brackets = row.brackets;
        const std::vector<DrawnPair> pairs = drawnPairsOf(brackets);
        std::vector<BackboneBend> bends;
        const std::vector<Point> layout = radiateLayout(pairs, brackets.size(), &bends, {row.start});
        std::size_t after = 0;
        for (const BackboneBend& b : bends) {
            after += b.after == static_cast<long long>(row.start) - 1 ? 1 : 0;
        }
        EXPECT_GE(after, row.cornersAfter) << brackets;
        EXPECT_GE(distance(layout[row.start - 1], layout[row.start]), row.gap - 1e-9) << brackets;
        EXPECT_GE(closestBases(layout), 0.999 * kBaseSpacing) << brackets;
    }
}

TEST(ArcDiagram, StrandsStartAGapFurtherRight) {
    const std::vector<DrawnPair> pairs = drawnPairsOf("((((....))))");
    const ArcGeometry one = arcGeometry(pairs, 12, true);
    const ArcGeometry two = arcGeometry(pairs, 12, true, {6});
    EXPECT_EQ(two.breakSteps * two.step >= kArcBreak, true);
    for (long long k = 0; k < 12; ++k) {
        EXPECT_EQ(arcX(one, k), one.margin + k * one.step);
        EXPECT_EQ(arcX(two, k), arcX(one, k) + (k >= 6 ? two.breakSteps * two.step : 0)) << k;
    }
    EXPECT_EQ(two.width, one.width + two.breakSteps * two.step);
    EXPECT_EQ(arcGeometry({}, 12, true, {6}).height, arcGeometry({}, 12, true).height + kArcNameRow);
    // The letters kept at any length with keepLetters.
    EXPECT_FALSE(arcGeometry({}, 5000, true).letters);
    EXPECT_TRUE(arcGeometry({}, 5000, true, {}, true).letters);
    EXPECT_FALSE(arcGeometry({}, 5000, false, {}, true).letters);
}

TEST(ArcDiagram, GeometryGrowsLinearlyAndShowsLettersOnlyWithRoom) {
    struct Row {
        std::size_t length;
        bool sequence;
        bool letters;
    };
    for (const Row& row : {Row{74, true, true}, Row{74, false, false}, Row{1000, true, true},
                           Row{1001, true, false}, Row{30000, true, false}}) {
        const ArcGeometry g = arcGeometry({}, row.length, row.sequence);
        EXPECT_EQ(g.letters, row.letters) << row.length;
        EXPECT_EQ(g.width, 2 * g.margin + static_cast<long long>(row.length - 1) * g.step);
        EXPECT_EQ(g.numberEvery % 10, 0);
        EXPECT_GE(g.numberEvery * g.step, 50) << row.length;
    }
    // The diagram is as high as the widest arc needs: above for page 0,
    // below for the pseudoknotted pages.
    const std::vector<DrawnPair> pairs = drawnPairsOf("((..[[..))..]]");
    const ArcGeometry g = arcGeometry(pairs, 14, false);
    EXPECT_EQ(g.baseline, g.margin + (9 * g.step + 3) / 4 + 10);
    EXPECT_GE(g.height, g.baseline + (9 * g.step) / 4);
}

// The height of an arc of the given half width and rise at x (from its
// left end), 0 outside it.
double arcHeightAt(double left, double half, double rise, double x) {
    const double u = (x - left - half) / half;
    return std::fabs(u) >= 1.0 ? 0.0 : rise * std::sqrt(1.0 - u * u);
}

// Long-range arcs stay low, short ones keep their half-as-high-as-wide
// shape, and an arc inside another (one step in from either end or both,
// any width) stays under it everywhere.
TEST(ArcDiagram, LongArcsStayLowAndNestedArcsDoNotCross) {
    EXPECT_EQ(arcRise(24), 6);
    EXPECT_EQ(arcRise(200), 50);
    EXPECT_LE(arcRise(18000), 500);  // a 16S's outermost pair at 12 pixels a base
    EXPECT_LE(arcRise(60000), 900);  // a genome's at 2 pixels a base
    for (long long step : {2, 4, 12}) {
        for (long long outer = 3; outer < 400; outer += 7) {
            const long long wide = outer * step;
            for (long long inner = 1; inner <= outer - 1; inner += 3) {
                for (long long shift : {1LL, outer - inner - 1}) {
                    if (shift < 0 || shift + inner > outer) {
                        continue;
                    }
                    const double riseOut = static_cast<double>(arcRise(wide));
                    const double riseIn = static_cast<double>(arcRise(inner * step));
                    for (double x = 0; x <= static_cast<double>(wide); x += 0.25 * static_cast<double>(step)) {
                        const double under = arcHeightAt(static_cast<double>(shift * step),
                                                         0.5 * static_cast<double>(inner * step), riseIn, x);
                        ASSERT_LE(under, arcHeightAt(0, 0.5 * static_cast<double>(wide), riseOut, x) + 1.0)
                            << "step " << step << " outer " << outer << " inner " << inner << " shift " << shift;
                    }
                }
            }
        }
    }
}

TEST(ArcDiagram, TextGrowsLinearlyWithTheStructure) {
    // The same hairpin side by side, 2000 and 4000 times.
    std::string unit = "((((....))))";
    std::string twice;
    std::string once;
    for (int k = 0; k < 2000; ++k) {
        once += unit;
    }
    twice = once + once;
    const std::string seqOnce(once.size(), 'G');
    const std::string seqTwice(twice.size(), 'G');
    const std::size_t small = arcDiagramSvg(drawnPairsOf(once), once.size(), seqOnce, "x").size();
    const std::size_t large = arcDiagramSvg(drawnPairsOf(twice), twice.size(), seqTwice, "x").size();
    // Only the numbers grow a digit longer now and then.
    EXPECT_LT(static_cast<double>(large), 2.05 * static_cast<double>(small));
    EXPECT_GT(static_cast<double>(large), 1.95 * static_cast<double>(small));
}

TEST(XmlEscape, SpecialCharactersEscapedBytesThatAreNoCharacterReplaced) {
    EXPECT_EQ(xmlEscape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
    EXPECT_EQ(xmlEscape("tRNA/1-74"), "tRNA/1-74");
    const std::string utf8 = "Fl\xc3\xa4" "che \xe2\x86\x92 \xf0\x9f\xa7\xac";
    EXPECT_EQ(xmlEscape(utf8), utf8);
    // Latin-1, a cut character, an overlong form, a surrogate, control characters.
    EXPECT_EQ(xmlEscape("caf\xe9"), "caf?");
    EXPECT_EQ(xmlEscape("x\xe2\x86"), "x??");
    EXPECT_EQ(xmlEscape("\xc0\xaf"), "??");
    EXPECT_EQ(xmlEscape("\xed\xa0\x80"), "???");
    EXPECT_EQ(xmlEscape(std::string("a\x01\tb\0", 5)), "a??b?");
}

}  // namespace
