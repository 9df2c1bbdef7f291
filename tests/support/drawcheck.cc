// Counting the flaws of a drawing from its coordinates, each through a grid
// so that whole genomes are measured quickly.
#include "drawcheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace drawcheck {

namespace {

using Cell = std::pair<long long, long long>;

// Floor, not a plain cast, because a cast rounds toward zero: with size 1, -0.5 and 0.5 would both
// land in cell 0, making that cell twice as wide as the others.
long long cellOf(double v, double size) {
    return static_cast<long long>(std::floor(v / size));
}

// The sign of the cross product of b - a and c - a, so 0 means the three points lie on a line. The
// tolerance grows with both lengths so that rounding does not decide the side: for a (0,0), b
// (10,0) and c (5,1e-9), v is 1e-8 and scale about 6.6e-8, which gives 0.
int orient(Xy a, Xy b, Xy c) {
    const double v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    const double scale = 1e-9 * (std::fabs(b.x - a.x) + std::fabs(b.y - a.y) + 1) *
                         (std::fabs(c.x - a.x) + std::fabs(c.y - a.y) + 1);
    return std::fabs(v) <= scale ? 0 : (v > 0 ? 1 : -1);
}

// True when each segment has its ends strictly on opposite sides of the other. An end that
// touches, or an overlap along one line, makes a product 0 and does not count, so neighbouring
// segments that share an end are no crossing.
bool cross(const Segment& s, const Segment& t) {
    return orient(s.a, s.b, t.a) * orient(s.a, s.b, t.b) < 0 && orient(t.a, t.b, s.a) * orient(t.a, t.b, s.b) < 0;
}

// Projects p onto the line through a and b and clamps the position t to 0..1, so beyond an end the
// distance is to that end. A segment of no length takes t = 0, which avoids dividing by zero.
double segmentDistance(Xy p, Xy a, Xy b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    const double t = l2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Even-odd rule: each edge that a ray from p toward larger x meets flips the answer. Comparing
// with > on both ends counts a corner at the ray's height consistently and skips level edges,
// whose b.y - a.y would divide by zero.
bool inside(Xy p, const std::vector<Xy>& polygon) {
    bool in = false;
    for (std::size_t k = 0; k < polygon.size(); ++k) {
        const Xy a = polygon[k];
        const Xy b = polygon[(k + 1) % polygon.size()];
        if ((a.y > p.y) != (b.y > p.y) && a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y) > p.x) {
            in = !in;
        }
    }
    return in;
}

// Points filed by grid cells of the given size.
struct PointGrid {
    double size;
    std::map<Cell, std::vector<std::size_t>> cells;

    // The cell size must be above zero, since cellOf divides by it.
    PointGrid(const std::vector<Xy>& points, double cellSize) : size(cellSize) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            cells[{cellOf(points[i].x, size), cellOf(points[i].y, size)}].push_back(i);
        }
    }
    // Calls f(index) for the points in the cells around p.
    template <typename F>
    void near(Xy p, F f) const {
        // Two points nearer than size differ by at most one cell on each axis, so these nine cells
        // suffice for distances up to size and no further. Each point is filed once, so f sees it
        // once; p itself is included when it is one of the points.
        for (long long dx = -1; dx <= 1; ++dx) {
            for (long long dy = -1; dy <= 1; ++dy) {
                const auto found = cells.find({cellOf(p.x, size) + dx, cellOf(p.y, size) + dy});
                if (found != cells.end()) {
                    for (const std::size_t i : found->second) {
                        f(i);
                    }
                }
            }
        }
    }
};

// Segments filed in every cell their boxes cover, cells a few segments wide.
struct SegmentGrid {
    double size = 1.0;
    std::map<Cell, std::vector<std::size_t>> cells;

    explicit SegmentGrid(const std::vector<Segment>& segments) {
        double total = 0;
        for (const Segment& s : segments) {
            total += std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
        }
        // Four times the mean length: lengths 1, 1 and 4 give cells of 8. With no segments, or
        // only segments of no length, the size stays 1 so that cellOf never divides by zero.
        size = segments.empty() || total <= 0 ? 1.0 : 4.0 * total / static_cast<double>(segments.size());
        for (std::size_t k = 0; k < segments.size(); ++k) {
            const Segment& s = segments[k];
            // Two segments that meet share a point, and both are filed in the cell of that point,
            // so looking within single cells misses no meeting.
            for (long long cx = cellOf(std::min(s.a.x, s.b.x), size); cx <= cellOf(std::max(s.a.x, s.b.x), size); ++cx) {
                for (long long cy = cellOf(std::min(s.a.y, s.b.y), size); cy <= cellOf(std::max(s.a.y, s.b.y), size);
                     ++cy) {
                    cells[{cx, cy}].push_back(k);
                }
            }
        }
    }
    // Calls f(index) for the segments filed in the cells of the box (some
    // more than once).
    template <typename F>
    void near(Xy lo, Xy hi, F f) const {
        // lo must not exceed hi on either axis, or no cell is visited. As an index can come up
        // repeatedly, callers set a flag or fill a set instead of adding up calls.
        for (long long cx = cellOf(lo.x, size); cx <= cellOf(hi.x, size); ++cx) {
            for (long long cy = cellOf(lo.y, size); cy <= cellOf(hi.y, size); ++cy) {
                const auto found = cells.find({cx, cy});
                if (found != cells.end()) {
                    for (const std::size_t k : found->second) {
                        f(k);
                    }
                }
            }
        }
    }
};

bool inBox(Xy p, const Box& b) {
    return p.x >= b.lo.x && p.x <= b.hi.x && p.y >= b.lo.y && p.y <= b.hi.y;
}

// A segment wholly inside is caught by its ends; one passing through must cross a side. Passing
// exactly through a corner is no crossing for cross(), hence the corner distances as well.
bool segmentMeetsBox(const Segment& s, const Box& b) {
    if (inBox(s.a, b) || inBox(s.b, b)) {
        return true;
    }
    const Xy corners[] = {b.lo, {b.hi.x, b.lo.y}, b.hi, {b.lo.x, b.hi.y}};
    for (int k = 0; k < 4; ++k) {
        const Segment side{corners[k], corners[(k + 1) % 4]};
        if (cross(s, side) || segmentDistance(side.a, s.a, s.b) < 1e-9 || segmentDistance(side.b, s.a, s.b) < 1e-9) {
            return true;
        }
    }
    return false;
}

// Segments that do not cross are nearest at an end of one of them, so four end distances are
// enough. Crossing is tested first because those four can all be large while the true distance is
// 0.
double segmentsDistance(const Segment& s, const Segment& t) {
    if (cross(s, t)) {
        return 0.0;
    }
    return std::min({segmentDistance(s.a, t.a, t.b), segmentDistance(s.b, t.a, t.b), segmentDistance(t.a, s.a, s.b),
                     segmentDistance(t.b, s.a, s.b)});
}


}  // namespace

// The distance doubles as the cell size and so must be above zero. j > i leaves out the point
// itself and counts each pair once: three points on one spot give 3.
std::size_t closePairs(const std::vector<Xy>& points, double distance) {
    const PointGrid grid(points, distance);
    std::size_t close = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        grid.near(points[i], [&](std::size_t j) {
            close += j > i && std::hypot(points[i].x - points[j].x, points[i].y - points[j].y) < distance ? 1 : 0;
        });
    }
    return close;
}

std::size_t crossings(const std::vector<Segment>& segments) {
    std::vector<Segment> kept;
    for (const Segment& s : segments) {
        // A segment of no length can cross nothing, but it would pull down the mean length and
        // with it the cell size.
        if (std::hypot(s.b.x - s.a.x, s.b.y - s.a.y) > 1e-9) {
            kept.push_back(s);
        }
    }
    // Cells a few segments wide; a long segment enters every cell of its box.
    const SegmentGrid grid(kept);
    // Two long segments may share several cells; the set keeps their crossing from being counted
    // in each.
    std::set<std::pair<std::size_t, std::size_t>> found;
    for (const auto& [cell, members] : grid.cells) {
        for (std::size_t i = 0; i < members.size(); ++i) {
            for (std::size_t j = i + 1; j < members.size(); ++j) {
                if (cross(kept[members[i]], kept[members[j]])) {
                    found.insert({std::min(members[i], members[j]), std::max(members[i], members[j])});
                }
            }
        }
    }
    return found.size();
}

// Takes each loop closed by a pair as a polygon through its bases and counts the bases of other
// parts lying inside, deeper than margin from its outline. partner holds 0-based indexes, -1 for
// unpaired, and its pairs must nest, as nestedPartners gives them.
std::size_t basesInForeignLoops(const std::vector<Xy>& bases, const std::vector<long long>& partner,
                                double margin) {
    const long long n = static_cast<long long>(partner.size());
    // The bases by cell, to find those inside a loop's box.
    const double size = 4.0 * margin + 1e-9;
    std::map<Cell, std::vector<std::size_t>> grid;
    for (std::size_t i = 0; i < bases.size(); ++i) {
        grid[{cellOf(bases[i].x, size), cellOf(bases[i].y, size)}].push_back(i);
    }
    std::set<std::size_t> foreign;
    for (long long i = 0; i < n; ++i) {
        const long long j = partner[static_cast<std::size_t>(i)];
        // Skips unpaired bases and the closing side of a pair, then pairs stacked directly on
        // another, which enclose no loop. In "((...))" the pair 0-6 is skipped for 1-5, and only
        // the latter is examined.
        if (j <= i || (i + 1 < j - 1 && partner[static_cast<std::size_t>(i + 1)] == j - 1)) {
            continue;
        }
        std::vector<long long> corners = {i};
        // Walks the loop from i to j and jumps over each inner helix, keeping just its two end
        // bases. For "(.(..).)" the corners are 0, 1, 2, 5, 6 and 7.
        for (long long k = i + 1; k < j;) {
            const long long p = partner[static_cast<std::size_t>(k)];
            if (p > k) {
                corners.push_back(k);
                corners.push_back(p);
                k = p + 1;
            } else {
                corners.push_back(k);
                ++k;
            }
        }
        corners.push_back(j);
        std::vector<Xy> polygon;
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        for (long long c : corners) {
            const Xy p = bases[static_cast<std::size_t>(c)];
            polygon.push_back(p);
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        const std::set<long long> own(corners.begin(), corners.end());
        for (long long cx = cellOf(x0, size); cx <= cellOf(x1, size); ++cx) {
            for (long long cy = cellOf(y0, size); cy <= cellOf(y1, size); ++cy) {
                const auto found = grid.find({cx, cy});
                if (found == grid.end()) {
                    continue;
                }
                for (std::size_t b : found->second) {
                    // The loop's own bases are the polygon's corners, where the inside test could
                    // fall either way.
                    if (own.count(static_cast<long long>(b)) != 0 || !inside(bases[b], polygon)) {
                        continue;
                    }
                    double nearest = 1e300;
                    for (std::size_t k = 0; k < polygon.size(); ++k) {
                        nearest = std::min(nearest, segmentDistance(bases[b], polygon[k],
                                                                    polygon[(k + 1) % polygon.size()]));
                    }
                    if (nearest > margin) {
                        // A set, so a base lying in several foreign loops counts once.
                        foreign.insert(b);
                    }
                }
            }
        }
    }
    return foreign.size();
}


// Counts connections, not bases: one is counted once however many bases it passes. Distances are
// taken from the listed points of the path, not from the stretches between them, and the two bases
// it joins are left out.
std::size_t connectionsNearOtherBases(const std::vector<Connection>& connections, const std::vector<Xy>& bases,
                                      double distance) {
    const PointGrid grid(bases, distance);
    std::size_t near = 0;
    for (const Connection& c : connections) {
        bool hit = false;
        for (const Xy& p : c.path) {
            grid.near(p, [&](std::size_t i) {
                hit = hit || (i != c.first && i != c.second &&
                              std::hypot(p.x - bases[i].x, p.y - bases[i].y) < distance);
            });
        }
        near += hit ? 1 : 0;
    }
    return near;
}

std::size_t pathsThroughBoxes(const std::vector<std::vector<Xy>>& paths, const std::vector<Box>& boxes) {
    // The boxes filed by their diagonals, which cover the same cells.
    std::vector<Segment> diagonals;
    for (const Box& b : boxes) {
        diagonals.push_back({b.lo, b.hi});
    }
    const SegmentGrid grid(diagonals);
    std::size_t through = 0;
    for (const std::vector<Xy>& path : paths) {
        bool hit = false;
        // Stops at the first step that meets a box. k + 1 < size also keeps paths of no points or
        // one point out without the unsigned size wrapping.
        for (std::size_t k = 0; k + 1 < path.size() && !hit; ++k) {
            const Segment step{path[k], path[k + 1]};
            // A step may run in either direction, while near needs the smaller coordinates in lo.
            const Xy lo{std::min(step.a.x, step.b.x), std::min(step.a.y, step.b.y)};
            const Xy hi{std::max(step.a.x, step.b.x), std::max(step.a.y, step.b.y)};
            grid.near(lo, hi, [&](std::size_t b) { hit = hit || segmentMeetsBox(step, boxes[b]); });
        }
        through += hit ? 1 : 0;
    }
    return through;
}

// Touching the edge is enough, and a box counts once however many segments meet it.
std::size_t boxesOnSegments(const std::vector<Box>& boxes, const std::vector<Segment>& segments) {
    const SegmentGrid grid(segments);
    std::size_t on = 0;
    for (const Box& b : boxes) {
        bool hit = false;
        grid.near(b.lo, b.hi, [&](std::size_t k) { hit = hit || segmentMeetsBox(segments[k], b); });
        on += hit ? 1 : 0;
    }
    return on;
}

std::size_t segmentsNear(const std::vector<Segment>& first, const std::vector<Segment>& second, double distance) {
    const SegmentGrid grid(second);
    std::size_t near = 0;
    for (const Segment& s : first) {
        bool hit = false;
        // The box is widened by distance on every side, so a segment of the second list that comes
        // nearer than that has a point in it and is filed in a cell visited here.
        const Xy lo{std::min(s.a.x, s.b.x) - distance, std::min(s.a.y, s.b.y) - distance};
        const Xy hi{std::max(s.a.x, s.b.x) + distance, std::max(s.a.y, s.b.y) + distance};
        grid.near(lo, hi, [&](std::size_t k) { hit = hit || segmentsDistance(s, second[k]) < distance; });
        near += hit ? 1 : 0;
    }
    return near;
}

// The longest way along a path without passing one of the points. The way from the path's start to
// its first match counts, what follows the last match does not: a path at x = 0, 3, 5, 9 with
// points at 0 and 5 gives 5.
double longestStretchBetween(const std::vector<std::vector<Xy>>& paths, const std::vector<Xy>& points) {
    std::set<std::pair<long long, long long>> at;
    for (const Xy& p : points) {
        // Coordinates are matched as whole tenths, so 12.31 and 12.34 both become 123 and small
        // rounding differences do not hide a match.
        at.insert({std::llround(p.x * 10), std::llround(p.y * 10)});
    }
    double longest = 0;
    for (const std::vector<Xy>& path : paths) {
        double stretch = 0;
        for (std::size_t k = 0; k < path.size(); ++k) {
            if (k > 0) {
                stretch += std::hypot(path[k].x - path[k - 1].x, path[k].y - path[k - 1].y);
            }
            if (at.count({std::llround(path[k].x * 10), std::llround(path[k].y * 10)}) != 0) {
                longest = std::max(longest, stretch);
                stretch = 0;
            }
        }
    }
    return longest;
}

// Reads round brackets alone; other signs stay -1, as do brackets without a mate. "(.[)]" gives 3,
// -1, -1, 0, -1.
std::vector<long long> nestedPartners(const std::string& dotbracket) {
    std::vector<long long> partner(dotbracket.size(), -1);
    std::vector<long long> open;
    for (std::size_t k = 0; k < dotbracket.size(); ++k) {
        if (dotbracket[k] == '(') {
            open.push_back(static_cast<long long>(k));
        } else if (dotbracket[k] == ')' && !open.empty()) {
            partner[k] = open.back();
            partner[static_cast<std::size_t>(open.back())] = static_cast<long long>(k);
            open.pop_back();
        }
    }
    return partner;
}

}  // namespace drawcheck
