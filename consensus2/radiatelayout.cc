// The radiate layout: the loop tree of the nested pairs, each loop shaped as
// a regular polygon and searched for free room between its branches (what
// each laid-out subtree occupies kept once, in its own frame, and compared
// only where circles around its parts come near), the exterior loop as a
// line or a ring, and the frames composed into one page.
#include "radiatelayout.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "../tools2/debug.h"

namespace {

// ---------------------------------------------------------- plane geometry

double squared(Point a) { return dot(a, a); }

// A placement of a local frame in its parent: the local origin goes to
// origin, the local x axis to axis (a unit vector), the local y axis to
// perp(axis).
struct Placement {
    Point origin;
    Point axis{1.0, 0.0};
};

Point place(const Placement& p, Point local) {
    return p.origin + local.x * p.axis + local.y * perp(p.axis);
}

// The local point that p places at q (nearly: the axis is a unit vector up
// to rounding).
Point unplace(const Placement& p, Point q) {
    const Point d = q - p.origin;
    return {dot(d, p.axis), dot(d, perp(p.axis))};
}

// outer after inner: a frame placed by inner in a frame placed by outer.
Placement compose(const Placement& outer, const Placement& inner) {
    return {place(outer, inner.origin), inner.axis.x * outer.axis + inner.axis.y * perp(outer.axis)};
}

// The part of a loop polygon that its corners do not guard: no base or
// empty corner of another part of the drawing may lie in it.
struct Disk {
    Point centre;
    double radius = 0;
};

// A circle around a part of the drawing, to tell quickly what is far apart.
struct Circle {
    Point centre;
    double radius = 0;
};

// Slack for rounding in the tests that only tell what is far apart (the
// exact tests come after them).
constexpr double kSlack = 1e-6;

// The smallest of the circles centred on the middle of the box around the
// points and circles given that holds them all.
Circle enclose(const std::vector<Point>& points, const std::vector<Circle>& circles) {
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -minX;
    double minY = minX;
    double maxY = -minX;
    for (const Point& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    for (const Circle& c : circles) {
        minX = std::min(minX, c.centre.x - c.radius);
        maxX = std::max(maxX, c.centre.x + c.radius);
        minY = std::min(minY, c.centre.y - c.radius);
        maxY = std::max(maxY, c.centre.y + c.radius);
    }
    if (minX > maxX) {
        return {};
    }
    Circle out{{0.5 * (minX + maxX), 0.5 * (minY + maxY)}, 0.0};
    for (const Point& p : points) {
        out.radius = std::max(out.radius, length(p - out.centre));
    }
    for (const Circle& c : circles) {
        out.radius = std::max(out.radius, length(c.centre - out.centre) + c.radius);
    }
    out.radius += kSlack * (1.0 + out.radius);
    return out;
}

// Whether the circles are more than gap apart.
bool apart(const Circle& a, const Circle& b, double gap) {
    const double reach = a.radius + b.radius + gap + kSlack;
    return squared(a.centre - b.centre) >= reach * reach;
}

// ----------------------------------------------------------- loop tree

// A helix of the nested pairs (first + k, last - k), k < pairs, and the loop
// it closes: unpaired positions and inner helices in chain order.
struct LoopElement {
    long long position = -1;  // an unpaired position, or -1
    std::size_t helix = 0;    // else the index of an inner helix
};

// What a laid-out helix holds itself, in its frame: the bases of its ladder
// and of its loop and the loop's empty corners, the loop's disk, a circle
// around them and, when there are many points, the points by cell of a unit
// grid (sorted by key).
struct Own {
    std::vector<Point> points;
    Disk disk;
    Circle circle;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> cells;
};

// The x range of a subtree in its helix's frame, that of its bases below
// y = 1, and its top (the highest base, corner or disk).
struct Extent {
    double minX = 0, maxX = 0;
    double lowMinX = -0.5 * kBaseSpacing, lowMaxX = 0.5 * kBaseSpacing;
    double top = 0;
};

// Rows of a unit's height from the line y = 0 up, and in each the leftmost
// and rightmost x of what is drawn there (bases, empty corners, the disks
// of loops): the outline of a subtree in its helix's frame, or of the
// exterior line's parts placed so far. Nothing is in a row whose left lies
// beyond its right.
struct Outline {
    std::vector<double> left;
    std::vector<double> right;

    void add(double x0, double x1, double y0, double y1) {
        const long long first = std::max(0LL, static_cast<long long>(std::floor(y0)));
        const long long last = std::max(first, static_cast<long long>(std::floor(y1)));
        if (static_cast<std::size_t>(last) >= left.size()) {
            left.resize(static_cast<std::size_t>(last) + 1, std::numeric_limits<double>::infinity());
            right.resize(static_cast<std::size_t>(last) + 1, -std::numeric_limits<double>::infinity());
        }
        for (long long r = first; r <= last; ++r) {
            left[static_cast<std::size_t>(r)] = std::min(left[static_cast<std::size_t>(r)], x0);
            right[static_cast<std::size_t>(r)] = std::max(right[static_cast<std::size_t>(r)], x1);
        }
    }
    // The rightmost x in rows r - 1 to r + 1 (where a point may come closer
    // than a unit to one in row r).
    double rightNear(std::size_t r) const {
        double most = -std::numeric_limits<double>::infinity();
        for (std::size_t k = r == 0 ? 0 : r - 1; k <= r + 1 && k < right.size(); ++k) {
            most = std::max(most, right[k]);
        }
        return most;
    }
};

struct Helix {
    long long first = 0;
    long long last = 0;
    long long pairs = 0;
    std::vector<LoopElement> loop;
    std::vector<std::size_t> inner;  // the inner helices of its loop, in chain order
    std::vector<Circle> innerReach;  // around each inner helix's subtree, in this frame
    Placement placement;     // in the frame of the enclosing loop's helix (or the page)
    std::size_t size = 0;    // bases of the helix, its loop and everything inside
    Own own;                 // once laid out
    Circle reach;            // around the whole subtree, in its frame
    std::vector<BackboneBend> bends;  // the empty corners of its loop, in its frame
    Extent extent;           // of the helices of the exterior loop
    Outline outline;         // of the helices of the exterior loop
};

struct LoopTree {
    std::vector<Helix> helices;         // parents before children
    std::vector<LoopElement> exterior;  // the exterior loop in chain order
    std::vector<long long> parent;      // the enclosing helix of each helix, -1 for the exterior
    std::vector<bool> breakAfter;       // a strand ends at the position (another starts after it)
    bool breaks(long long position) const {
        return position >= 0 && static_cast<std::size_t>(position) < breakAfter.size() &&
               breakAfter[static_cast<std::size_t>(position)];
    }
};

// The empty corners a strand break opens in its loop, and the room it opens
// on the exterior line, so that the strands' ends stand apart.
constexpr int kBreakCorners = 2;
constexpr double kBreakRoom = 2.0 * kBaseSpacing;

// Walks the loop from position from to position to (inclusive), adding its
// unpaired positions and the helices that start in it (a helix ends where
// either of its strands breaks).
void collectLoop(const std::vector<long long>& partner, long long from, long long to, LoopTree& tree,
                 std::vector<LoopElement>& loop, long long parentIndex) {
    for (long long k = from; k <= to;) {
        const long long p = partner[static_cast<std::size_t>(k)];
        if (p > k) {
            Helix h;
            h.first = k;
            h.last = p;
            h.pairs = 1;
            while (h.first + h.pairs < h.last - h.pairs &&
                   partner[static_cast<std::size_t>(h.first + h.pairs)] == h.last - h.pairs &&
                   !tree.breaks(h.first + h.pairs - 1) && !tree.breaks(h.last - h.pairs)) {
                ++h.pairs;
            }
            loop.push_back({-1, tree.helices.size()});
            tree.helices.push_back(std::move(h));
            tree.parent.push_back(parentIndex);
            k = p + 1;
        } else {
            loop.push_back({k, 0});
            ++k;
        }
    }
}

LoopTree buildLoopTree(const std::vector<long long>& partner, const std::vector<unsigned int>& strandStarts) {
    LoopTree tree;
    tree.breakAfter.assign(partner.size(), false);
    for (const unsigned int start : strandStarts) {
        if (start > 0 && start <= partner.size()) {
            tree.breakAfter[start - 1] = true;
        }
    }
    const long long n = static_cast<long long>(partner.size());
    collectLoop(partner, 0, n - 1, tree, tree.exterior, -1);
    // Helices are appended as their loops are walked: every child gets a
    // higher index than its parent.
    for (std::size_t h = 0; h < tree.helices.size(); ++h) {
        std::vector<LoopElement> loop;
        const long long from = tree.helices[h].first + tree.helices[h].pairs;
        const long long to = tree.helices[h].last - tree.helices[h].pairs;
        collectLoop(partner, from, to, tree, loop, static_cast<long long>(h));
        for (const LoopElement& e : loop) {
            if (e.position < 0) {
                tree.helices[h].inner.push_back(e.helix);
            }
        }
        tree.helices[h].loop = std::move(loop);
    }
    return tree;
}

// ------------------------------------------------------ loops as polygons

// The corners of a loop: the innermost pair of its helix first and last,
// between them each element's corners (one for an unpaired base, two for an
// inner helix), after the closing 5' corner and after each element some
// empty corners (gaps[0], gaps[e + 1]). A regular polygon of unit sides,
// its corners clockwise from the innermost 5' base at the lower left.
struct LoopShape {
    std::size_t corners = 0;            // every corner, empty ones included
    std::vector<std::size_t> cornerOf;  // the first corner of each element
    Point centre;
    double radius = 0;
    double apothem = 0;
};

LoopShape shapeLoop(const Helix& h, const std::vector<int>& gaps) {
    const std::size_t elements = h.loop.size();
    std::size_t m = 2;
    for (const LoopElement& e : h.loop) {
        m += e.position >= 0 ? 1 : 2;
    }
    for (int g : gaps) {
        m += static_cast<std::size_t>(g);
    }
    const double pi = std::acos(-1.0);
    LoopShape shape;
    shape.corners = m;
    shape.radius = 0.5 * kBaseSpacing / std::sin(pi / static_cast<double>(m));
    shape.apothem = shape.radius * std::cos(pi / static_cast<double>(m));
    shape.centre = {0.0, static_cast<double>(h.pairs - 1) * kBaseSpacing + shape.apothem};
    std::size_t v = 1 + static_cast<std::size_t>(gaps[0]);
    for (std::size_t e = 0; e < elements; ++e) {
        shape.cornerOf.push_back(v);
        v += (h.loop[e].position >= 0 ? 1 : 2) + static_cast<std::size_t>(gaps[e + 1]);
    }
    return shape;
}

// Corner v of the loop.
Point corner(const LoopShape& shape, std::size_t v) {
    const double pi = std::acos(-1.0);
    const double m = static_cast<double>(shape.corners);
    const double theta = -pi / 2.0 - pi / m - static_cast<double>(v) * (2.0 * pi / m);
    return {shape.centre.x + shape.radius * std::cos(theta), shape.centre.y + shape.radius * std::sin(theta)};
}

// The placement of an inner helix on the loop side from corner v to v + 1.
Placement sidePlacement(const LoopShape& shape, std::size_t v) {
    const Point a = corner(shape, v);
    const Point b = corner(shape, v + 1);
    const Point d = b - a;
    return {0.5 * (a + b), (1.0 / length(d)) * d};
}

// Points closer than this belong to elements that need more room.
constexpr double kCrowded = 0.999 * kBaseSpacing;
// How far inside its rim a loop's disk starts: nearer the rim the corners
// guard the polygon (a point there is closer than a unit to a corner).
constexpr double kRim = 0.8 * kBaseSpacing;
// A point lower than this lies below the line of the loop's closing pair.
constexpr double kBelow = -1e-9;

// The disk of a loop shaped around centre with the given apothem.
Disk loopDisk(const LoopShape& shape) {
    return {shape.centre, std::max(0.0, shape.apothem - kRim)};
}

// The bases of a helix's ladder in its own frame: 5' strand on the left,
// 3' strand on the right, outermost pair on the x axis.
void ladderPoints(const Helix& h, std::vector<Point>& points) {
    for (long long k = 0; k < h.pairs; ++k) {
        const double y = static_cast<double>(k) * kBaseSpacing;
        points.push_back({-0.5 * kBaseSpacing, y});
        points.push_back({0.5 * kBaseSpacing, y});
    }
}

// Counts the bases of h, its loop and everything inside (the inner helices
// are laid out already).
void sizeSubtree(const LoopTree& tree, Helix& h) {
    h.size = static_cast<std::size_t>(2 * h.pairs);
    for (const LoopElement& e : h.loop) {
        h.size += e.position >= 0 ? 1 : tree.helices[e.helix].size;
    }
}

// The position before gap g of the loop (gap 0 follows the closing pair's
// 5' base, gap e + 1 element e).
long long positionBeforeGap(const LoopTree& tree, const Helix& h, std::size_t g) {
    if (g == 0) {
        return h.first + h.pairs - 1;
    }
    const LoopElement& e = h.loop[g - 1];
    return e.position >= 0 ? e.position : tree.helices[e.helix].last;
}

// The empty corners of the loop before any search: kBreakCorners where a
// strand breaks, none elsewhere, but for a hairpin without unpaired bases,
// which gets one to make a triangle.
std::vector<int> firstGaps(const LoopTree& tree, const Helix& h) {
    std::vector<int> gaps(h.loop.size() + 1, 0);
    std::size_t corners = 2;
    for (const LoopElement& e : h.loop) {
        corners += e.position >= 0 ? 1 : 2;
    }
    if (corners < 3) {
        gaps[0] = static_cast<int>(3 - corners);  // a hairpin without unpaired bases: a triangle
    }
    for (std::size_t g = 0; g < gaps.size(); ++g) {
        gaps[g] += tree.breaks(positionBeforeGap(tree, h, g)) ? kBreakCorners : 0;
    }
    return gaps;
}

// ------------------------------------------------- what a subtree occupies

// Cells of a unit grid, keyed by their two coordinates (sorted by x, then y).
std::uint64_t cellKey(long long cx, long long cy) {
    return (static_cast<std::uint64_t>(cx + (1LL << 31)) << 32) | static_cast<std::uint64_t>(cy + (1LL << 31));
}
long long cellOf(double v) {
    return std::llround(std::floor(v));
}

// Helices holding more points than this file them by cell.
constexpr std::size_t kFiledPoints = 24;

// The own points, disk and circle of a helix, its points filed when many.
void fileOwn(Own& own) {
    own.circle = enclose(own.points, {{own.disk.centre, own.disk.radius}});
    own.cells.clear();
    if (own.points.size() <= kFiledPoints) {
        return;
    }
    for (std::size_t i = 0; i < own.points.size(); ++i) {
        own.cells.emplace_back(cellKey(cellOf(own.points[i].x), cellOf(own.points[i].y)),
                               static_cast<std::uint32_t>(i));
    }
    std::sort(own.cells.begin(), own.cells.end());
}

// Whether test holds for one of the own points within r of p (in the own
// frame, where p is known up to rounding; test makes the exact check).
template <typename Test>
bool anyOwnPointNear(const Own& own, Point p, double r, Test test) {
    const double reach = r + kSlack;
    const long long x0 = cellOf(p.x - reach);
    const long long x1 = cellOf(p.x + reach);
    const long long y0 = cellOf(p.y - reach);
    const long long y1 = cellOf(p.y + reach);
    const double cells = static_cast<double>(x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1);
    if (own.cells.empty() || cells > static_cast<double>(own.points.size())) {
        for (const Point& q : own.points) {
            if (std::fabs(q.x - p.x) < reach && std::fabs(q.y - p.y) < reach && test(q)) {
                return true;
            }
        }
        return false;
    }
    using Entry = std::pair<std::uint64_t, std::uint32_t>;
    for (long long cx = x0; cx <= x1; ++cx) {
        // A column's cells are one run of keys.
        auto at = std::lower_bound(own.cells.begin(), own.cells.end(), Entry{cellKey(cx, y0), 0});
        const std::uint64_t last = cellKey(cx, y1);
        for (; at != own.cells.end() && at->first <= last; ++at) {
            if (test(own.points[at->second])) {
                return true;
            }
        }
    }
    return false;
}

// One element of a loop as the search sees it, in the loop's frame: what
// its helix holds itself (for a base: the base; for the closing helix: its
// ladder and the loop's disk), the helices inside it (none for a base or the
// closing helix), where its frame lies, and circles around what it holds
// itself and around all of it.
struct Body {
    const Own* own = nullptr;
    const Helix* helix = nullptr;  // none for a base or the closing helix
    Placement at;
    Circle owned;
    Circle reach;
};

Circle placed(const Placement& at, const Circle& c) {
    return {place(at, c.centre), c.radius};
}

Body makeBody(const Own& own, const Helix* helix, const Circle& reach, const Placement& at) {
    return {&own, helix, at, placed(at, own.circle), placed(at, reach)};
}

// The body of inner helix k of the body's helix, its circle placed in the
// loop's frame.
Body innerBody(const LoopTree& tree, const Body& body, std::size_t k, const Circle& reach) {
    const Helix& child = tree.helices[body.helix->inner[k]];
    const Placement at = compose(body.at, child.placement);
    return {&child.own, &child, at, placed(at, child.own.circle), reach};
}

// Calls visit(inner body) for each inner helix of the body that may come
// within gap of the circle (in the loop's frame): the circle around its
// subtree comes so near, and the circle does not lie below the line of its
// closing pair so far (every subtree lies on the far side of that line).
template <typename Visit>
void forInnerNear(const LoopTree& tree, const Body& body, const Circle& circle, double gap, Visit visit) {
    if (body.helix == nullptr) {
        return;
    }
    const Helix& h = *body.helix;
    const Point q = unplace(body.at, circle.centre);
    const double margin = circle.radius + gap + kSlack;
    for (std::size_t k = 0; k < h.inner.size(); ++k) {
        const Circle& c = h.innerReach[k];
        const Placement& p = tree.helices[h.inner[k]].placement;
        if (squared(q - c.centre) >= (c.radius + margin) * (c.radius + margin) ||
            dot(q - p.origin, perp(p.axis)) + margin < kBelow) {
            continue;
        }
        visit(innerBody(tree, body, k, placed(body.at, c)));
    }
}

// Calls visit(inner body) for each inner helix of the body whose subtree
// may reach below the line of the loop's closing pair.
template <typename Visit>
void forInnerBelow(const LoopTree& tree, const Body& body, Visit visit) {
    if (body.helix == nullptr) {
        return;
    }
    const Helix& h = *body.helix;
    for (std::size_t k = 0; k < h.inner.size(); ++k) {
        const Circle reach = placed(body.at, h.innerReach[k]);
        if (reach.centre.y - reach.radius - kSlack < kBelow) {
            visit(innerBody(tree, body, k, reach));
        }
    }
}

// Whether a point of b lies in a's disk.
bool diskHolds(const Body& a, const Body& b) {
    const Disk& d = a.own->disk;
    if (d.radius <= 0) {
        return false;
    }
    const Point c = place(a.at, d.centre);
    if (apart({c, d.radius}, b.owned, 0.0)) {
        return false;
    }
    return anyOwnPointNear(*b.own, unplace(b.at, c), d.radius,
                           [&](Point q) { return length(place(b.at, q) - c) < d.radius; });
}

// Whether what a and b hold themselves crowds: two points closer than
// kCrowded, or a point of one in the other's disk.
bool ownsCrowd(const Body& a, const Body& b) {
    if (apart(a.owned, b.owned, kCrowded)) {
        return false;
    }
    const bool aFewer = a.own->points.size() <= b.own->points.size();
    const Body& few = aFewer ? a : b;
    const Body& many = aFewer ? b : a;
    const double reach = many.owned.radius + kCrowded + kSlack;
    for (const Point& q : few.own->points) {
        const Point p = place(few.at, q);
        if (squared(p - many.owned.centre) >= reach * reach) {
            continue;
        }
        if (anyOwnPointNear(*many.own, unplace(many.at, p), kCrowded,
                            [&](Point r) { return length(place(many.at, r) - p) < kCrowded; })) {
            return true;
        }
    }
    return diskHolds(a, b) || diskHolds(b, a);
}

// The search's working space, kept from round to round and loop to loop,
// and the work done on the whole structure (parts compared, corners shaped)
// against what it may do.
struct Search {
    struct Task {
        Body a, b;
        bool ownA = false;  // only what a holds itself, against all of b
    };
    std::vector<Task> tasks;
    std::vector<Body> bodies;
    std::vector<std::size_t> order;
    std::uint64_t work = 0;
    std::uint64_t workLimit = 0;
};

// Whether two elements of a loop crowd each other. Subtrees are compared
// part by part, and only where the circles around the parts come near: the
// larger of two is opened first.
bool bodiesCrowd(const LoopTree& tree, const Body& a, const Body& b, Search& search) {
    std::vector<Search::Task>& tasks = search.tasks;
    tasks.clear();
    tasks.push_back({a, b, false});
    while (!tasks.empty()) {
        Search::Task t = tasks.back();
        tasks.pop_back();
        ++search.work;
        if (t.ownA) {
            if (ownsCrowd(t.a, t.b)) {
                return true;
            }
            forInnerNear(tree, t.b, t.a.owned, kCrowded,
                         [&](const Body& inner) { tasks.push_back({t.a, inner, true}); });
            continue;
        }
        if (t.a.reach.radius < t.b.reach.radius) {
            std::swap(t.a, t.b);
        }
        if (!apart(t.a.owned, t.b.reach, kCrowded)) {
            tasks.push_back({t.a, t.b, true});
        }
        forInnerNear(tree, t.a, t.b.reach, kCrowded,
                     [&](const Body& inner) { tasks.push_back({inner, t.b, false}); });
    }
    return false;
}

// Whether a point of the element lies below the line of the loop's closing
// pair (y < 0).
bool reachesBelow(const LoopTree& tree, const Body& body, Search& search) {
    auto below = [](const Circle& c) { return c.centre.y - c.radius - kSlack < kBelow; };
    if (!below(body.reach)) {
        return false;
    }
    std::vector<Search::Task>& tasks = search.tasks;
    tasks.clear();
    tasks.push_back({body, body, false});
    while (!tasks.empty()) {
        const Body b = tasks.back().a;
        tasks.pop_back();
        ++search.work;
        if (below(b.owned)) {
            for (const Point& q : b.own->points) {
                if (place(b.at, q).y < kBelow) {
                    return true;
                }
            }
        }
        forInnerBelow(tree, b, [&](const Body& inner) { tasks.push_back({inner, inner, false}); });
    }
    return false;
}

// ------------------------------------------------- the search for free room

// The elements of a loop as shaped: the closing helix first (its ladder and
// the loop's disk, held in closing), then each base and inner helix.
void placeBodies(const LoopTree& tree, const Helix& h, const LoopShape& shape, Own& closing, const Own& base,
                 std::vector<Body>& bodies) {
    closing.disk = loopDisk(shape);
    closing.circle = enclose(closing.points, {{closing.disk.centre, closing.disk.radius}});
    bodies.assign(1, makeBody(closing, nullptr, closing.circle, {}));
    for (std::size_t e = 0; e < h.loop.size(); ++e) {
        const std::size_t v = shape.cornerOf[e];
        if (h.loop[e].position >= 0) {
            bodies.push_back(makeBody(base, nullptr, base.circle, {corner(shape, v), {1.0, 0.0}}));
        } else {
            const Helix& child = tree.helices[h.loop[e].helix];
            bodies.push_back(makeBody(child.own, &child, child.reach, sidePlacement(shape, v)));
        }
    }
}

// Calls visit(e) for each element e of the loop that is a base on a corner
// within reach of the circle: the corners in the arc of the polygon's
// circumcircle that comes so near, and one more on either side.
template <typename Visit>
void basesNear(const Helix& h, const LoopShape& shape, const Circle& circle, double reach, Visit visit) {
    const double pi = std::acos(-1.0);
    const double m = static_cast<double>(shape.corners);
    const Point d = circle.centre - shape.centre;
    const double distance = length(d);
    const double r = circle.radius + reach + kSlack;
    double half = pi;  // the arc's half width, in radians
    if (distance < 1e-12) {
        if (r < shape.radius) {
            return;
        }
    } else {
        const double cosine =
            (shape.radius * shape.radius + distance * distance - r * r) / (2.0 * shape.radius * distance);
        if (cosine > 1.0) {
            return;
        }
        half = cosine < -1.0 ? pi : std::acos(cosine);
    }
    // Corner v lies at the angle -pi/2 - pi/m - v * step from the centre.
    const double step = 2.0 * pi / m;
    const double middle = (-pi / 2.0 - pi / m - std::atan2(d.y, d.x)) / step;
    long long from = static_cast<long long>(std::floor(middle - half / step)) - 1;
    long long to = static_cast<long long>(std::ceil(middle + half / step)) + 1;
    const long long corners = static_cast<long long>(shape.corners);
    if (to - from + 1 >= corners) {
        from = 0;
        to = corners - 1;
    }
    for (long long v = from; v <= to; ++v) {
        const std::size_t c = static_cast<std::size_t>(((v % corners) + corners) % corners);
        const auto at = std::upper_bound(shape.cornerOf.begin(), shape.cornerOf.end(), c);
        if (at == shape.cornerOf.begin()) {
            continue;
        }
        const std::size_t e = static_cast<std::size_t>(at - shape.cornerOf.begin()) - 1;
        if (shape.cornerOf[e] == c && h.loop[e].position >= 0) {
            visit(e + 1);
        }
    }
}

// The pairs of elements (e < f) that crowd each other: two points closer than
// kCrowded, or a point of one inside a disk of the other; a point below the
// line of the closing pair (y < 0) crowds the helix itself (element 0), so
// that every subtree stays on the far side of its closing pair and cannot
// reach into the loop it hangs from, whatever that loop's shape. The bases
// are corners of the polygon, above the closing pair and a unit or more
// from each other and from the closing ladder: only pairs with an inner
// helix can crowd. An inner helix is compared with the bases on the corners
// near it, and with the closing helix and the other inner helices whose
// circles come near it, found by sweeping along x.
std::vector<std::pair<std::size_t, std::size_t>> crowdedElements(const LoopTree& tree, const Helix& h,
                                                                  const LoopShape& shape, Search& search) {
    const std::vector<Body>& bodies = search.bodies;
    std::vector<std::pair<std::size_t, std::size_t>> crowded;
    std::vector<bool> below(bodies.size(), false);
    std::vector<std::size_t>& parts = search.order;  // the closing helix and the inner helices
    parts.assign(1, 0);
    for (std::size_t e = 1; e < bodies.size(); ++e) {
        if (bodies[e].helix == nullptr) {
            continue;
        }
        parts.push_back(e);
        if (reachesBelow(tree, bodies[e], search)) {
            below[e] = true;
            crowded.emplace_back(0, e);
        }
        basesNear(h, shape, bodies[e].reach, kCrowded, [&](std::size_t b) {
            ++search.work;
            if (bodiesCrowd(tree, bodies[b], bodies[e], search)) {
                crowded.emplace_back(std::min(b, e), std::max(b, e));
            }
        });
    }
    auto left = [&](std::size_t e) { return bodies[e].reach.centre.x - bodies[e].reach.radius; };
    std::sort(parts.begin(), parts.end(), [&](std::size_t a, std::size_t b) { return left(a) < left(b); });
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t e = parts[i];
        const double right = bodies[e].reach.centre.x + bodies[e].reach.radius + kCrowded + kSlack;
        for (std::size_t j = i + 1; j < parts.size() && left(parts[j]) < right; ++j) {
            ++search.work;
            const std::size_t a = std::min(e, parts[j]);
            const std::size_t b = std::max(e, parts[j]);
            if ((a == 0 && below[b]) || apart(bodies[a].reach, bodies[b].reach, kCrowded)) {
                continue;
            }
            if (bodiesCrowd(tree, bodies[a], bodies[b], search)) {
                crowded.emplace_back(a, b);
            }
        }
    }
    return crowded;
}

// Of the span gaps from gap from on (round the loop), the one with the
// fewest empty corners that no crowded pair widened this round, the first
// of them; count (none) when every one was.
std::size_t emptiestGap(const std::vector<int>& gaps, const std::vector<bool>& widened, std::size_t from,
                        std::size_t span) {
    const std::size_t count = gaps.size();
    std::size_t best = count;
    for (std::size_t k = 0; k < span; ++k) {
        const std::size_t g = (from + k) % count;
        if (!widened[g] && (best == count || gaps[g] < gaps[best])) {
            best = g;
        }
    }
    return best;
}

// One more empty corner between two crowded elements, on the shorter way
// round the loop from one to the other (corners elsewhere would only narrow
// the angle between them), in the gap there that holds the fewest, so that
// the elements between them spread out rather than leave one long empty
// arc; at most one per gap and round. Adds the corners made to extra.
void widenCrowded(const Helix& h, const std::vector<std::pair<std::size_t, std::size_t>>& crowded,
                  std::vector<int>& gaps, std::size_t& extra) {
    // ahead[e]: the corners of the elements before e and of the gaps after
    // them (element 0: the closing pair's side).
    std::vector<long long> ahead(gaps.size() + 1, 0);
    for (std::size_t e = 0; e < gaps.size(); ++e) {
        ahead[e + 1] = ahead[e] + gaps[e] + (e == 0 ? 1 : (h.loop[e - 1].position >= 0 ? 1 : 2));
    }
    const long long total = ahead.back();
    const std::size_t count = gaps.size();
    std::vector<bool> widened(count, false);
    for (const auto& [a, b] : crowded) {
        // The gaps on the shorter way from one to the other: after a up to
        // b, or after b round to a.
        const bool forward = 2 * (ahead[b] - ahead[a]) <= total;
        const std::size_t from = forward ? a : b;
        const std::size_t span = forward ? b - a : count - b + a;
        const std::size_t gap = emptiestGap(gaps, widened, from, span);
        if (gap < count) {
            widened[gap] = true;
            ++gaps[gap];
            ++extra;
        }
    }
}

// What the search for free room may do on a structure of n bases, in parts
// compared and corners shaped: ten million, and 16 per base and level of a
// balanced tree. Real structures take at most 450,000 (a 23S rRNA 63,000),
// generated ones shaped like them up to a million bases about 36 per base; a
// hairpin of thousands of helices, each turned by a bulge, needs ever more
// rounds in each loop and reaches the bound in a fraction of a second.
std::uint64_t workLimit(std::size_t n) {
    const double bases = static_cast<double>(n);
    return static_cast<std::uint64_t>(1e7 + 16.0 * bases * std::log2(bases + 2.0));
}

// How a search for free room ended.
enum class Room {
    found,
    none,     // the corners added reached their bound
    tooLong,  // the work on the whole structure reached its bound
};

// The search for free room: empty corners are added between crowded
// elements and the loop shaped anew until no two elements crowd each other,
// or the corners added reach a bound of twice the subtree's size, or the
// work on the whole structure reaches its own.
Room searchFreeRoom(const LoopTree& tree, const Helix& h, std::vector<int>& gaps, LoopShape& shape,
                    Search& search) {
    Own closing;
    ladderPoints(h, closing.points);
    Own base;
    base.points.push_back({0.0, 0.0});
    fileOwn(base);
    const std::size_t extraBound = 2 * h.size + 20;
    std::size_t extra = 0;
    for (;;) {
        placeBodies(tree, h, shape, closing, base, search.bodies);
        search.work += 3 * search.bodies.size();
        const auto crowded = crowdedElements(tree, h, shape, search);
        if (crowded.empty()) {
            return Room::found;
        }
        if (extra >= extraBound) {
            return Room::none;
        }
        if (search.work > search.workLimit) {
            return Room::tooLong;
        }
        widenCrowded(h, crowded, gaps, extra);
        shape = shapeLoop(h, gaps);
    }
}

// ------------------------------------------------------- laying out a loop

// The loop's bases on their corners, its inner helices on their sides, and
// the empty corners after the closing 5' base and after each element as
// bends.
void placeLoop(LoopTree& tree, Helix& h, const LoopShape& shape, const std::vector<int>& gaps,
               std::vector<Point>& local) {
    for (std::size_t e = 0; e < h.loop.size(); ++e) {
        if (h.loop[e].position >= 0) {
            local[static_cast<std::size_t>(h.loop[e].position)] = corner(shape, shape.cornerOf[e]);
        } else {
            tree.helices[h.loop[e].helix].placement = sidePlacement(shape, shape.cornerOf[e]);
        }
    }
    // The empty corners after the closing 5' base and after each element.
    for (std::size_t g = 0; g <= h.loop.size(); ++g) {
        long long after = h.first + h.pairs - 1;
        std::size_t first = 1;
        if (g > 0) {
            const LoopElement& e = h.loop[g - 1];
            after = e.position >= 0 ? e.position : tree.helices[e.helix].last;
            first = shape.cornerOf[g - 1] + (e.position >= 0 ? 1 : 2);
        }
        for (int k = 0; k < gaps[g]; ++k) {
            h.bends.push_back({after, corner(shape, first + static_cast<std::size_t>(k))});
        }
    }
}

// The ladder of h in its frame.
void placeLadder(const Helix& h, std::vector<Point>& local) {
    for (long long k = 0; k < h.pairs; ++k) {
        const double y = static_cast<double>(k) * kBaseSpacing;
        local[static_cast<std::size_t>(h.first + k)] = {-0.5 * kBaseSpacing, y};
        local[static_cast<std::size_t>(h.last - k)] = {0.5 * kBaseSpacing, y};
    }
}

// What h holds itself once laid out (its ladder, its loop's bases and empty
// corners, its loop's disk) and the circle around its whole subtree.
void keepOwn(LoopTree& tree, Helix& h, const LoopShape& shape, const std::vector<Point>& local) {
    ladderPoints(h, h.own.points);
    for (const BackboneBend& b : h.bends) {
        h.own.points.push_back(b.corner);
    }
    for (const LoopElement& e : h.loop) {
        if (e.position >= 0) {
            h.own.points.push_back(local[static_cast<std::size_t>(e.position)]);
        }
    }
    h.own.disk = loopDisk(shape);
    fileOwn(h.own);
    for (const std::size_t c : h.inner) {
        const Helix& child = tree.helices[c];
        h.innerReach.push_back(placed(child.placement, child.reach));
    }
    std::vector<Circle> parts = h.innerReach;
    parts.push_back(h.own.circle);
    h.reach = enclose({}, parts);
}

// Calls visit(helix, at, path) for every helix of the subtree of root, root
// first: at places the helix's frame in the root's (composed), path holds
// the placements from the root's inner helix down to the helix's own.
template <typename Visit>
void walkSubtree(const LoopTree& tree, std::size_t root, Visit visit) {
    struct Step {
        std::size_t index;
        std::size_t depth;
        Placement at;
    };
    std::vector<Step> todo = {{root, 0, Placement()}};
    std::vector<const Placement*> path;
    while (!todo.empty()) {
        const Step step = todo.back();
        todo.pop_back();
        const Helix& h = tree.helices[step.index];
        path.resize(step.depth);
        if (step.depth > 0) {
            path[step.depth - 1] = &h.placement;
        }
        visit(h, step.at, path);
        for (const std::size_t c : h.inner) {
            todo.push_back({c, step.depth + 1, compose(step.at, tree.helices[c].placement)});
        }
    }
}

// A point of a helix of the subtree in the root's frame, placed frame by
// frame from the helix up (as the subtree's points were placed when each
// loop was laid out: the extents depend on the last bit of it).
Point placeAlong(const std::vector<const Placement*>& path, Point q) {
    for (std::size_t k = path.size(); k-- > 0;) {
        q = place(*path[k], q);
    }
    return q;
}

// Whether a value placed by composed frames may be the extreme (or lie on
// the side of a bound) that it is placed near: composing rounds differently
// from placing frame by frame, by far less than this.
bool near(double value, double extreme) {
    return std::fabs(value - extreme) <= 1e-7 * (1.0 + std::fabs(extreme));
}

// The extent of the subtree of a helix in its frame, from every base, empty
// corner and disk in it: found on the points placed by composed frames, and
// made exact by placing frame by frame the few that come near an extreme.
Extent subtreeExtent(const LoopTree& tree, std::size_t root) {
    Extent rough;
    Extent out;
    rough.top = out.top = -std::numeric_limits<double>::infinity();
    walkSubtree(tree, root, [&](const Helix& h, const Placement& at, const std::vector<const Placement*>& path) {
        for (const Point& q : h.own.points) {
            const Point p = place(at, q);
            rough.minX = std::min(rough.minX, p.x);
            rough.maxX = std::max(rough.maxX, p.x);
            rough.top = std::max(rough.top, p.y);
            if (near(p.y, kCrowded)) {
                const Point exact = placeAlong(path, q);
                if (exact.y < kCrowded) {
                    out.lowMinX = std::min(out.lowMinX, exact.x);
                    out.lowMaxX = std::max(out.lowMaxX, exact.x);
                }
            } else if (p.y < kCrowded) {
                rough.lowMinX = std::min(rough.lowMinX, p.x);
                rough.lowMaxX = std::max(rough.lowMaxX, p.x);
            }
        }
        rough.top = std::max(rough.top, place(at, h.own.disk.centre).y + h.own.disk.radius);
    });
    walkSubtree(tree, root, [&](const Helix& h, const Placement& at, const std::vector<const Placement*>& path) {
        for (const Point& q : h.own.points) {
            const Point p = place(at, q);
            const bool low = p.y < kCrowded && !near(p.y, kCrowded);
            if (near(p.x, rough.minX) || near(p.x, rough.maxX) || near(p.y, rough.top) ||
                (low && (near(p.x, rough.lowMinX) || near(p.x, rough.lowMaxX)))) {
                const Point exact = placeAlong(path, q);
                out.minX = std::min(out.minX, exact.x);
                out.maxX = std::max(out.maxX, exact.x);
                out.top = std::max(out.top, exact.y);
                if (low) {
                    out.lowMinX = std::min(out.lowMinX, exact.x);
                    out.lowMaxX = std::max(out.lowMaxX, exact.x);
                }
            }
        }
        const Disk& d = h.own.disk;
        if (near(place(at, d.centre).y + d.radius, rough.top)) {
            out.top = std::max(out.top, placeAlong(path, d.centre).y + d.radius);
        }
    });
    return out;
}

// Slack for the rounding of composed placements in an outline.
constexpr double kOutlineSlack = 1e-6;

// The outline of the subtree of a helix in its frame: its points and disks
// placed by composed frames, each widened by kOutlineSlack.
Outline subtreeOutline(const LoopTree& tree, std::size_t root) {
    Outline outline;
    walkSubtree(tree, root, [&](const Helix& h, const Placement& at, const std::vector<const Placement*>&) {
        for (const Point& q : h.own.points) {
            const Point p = place(at, q);
            outline.add(p.x - kOutlineSlack, p.x + kOutlineSlack, p.y - kOutlineSlack, p.y + kOutlineSlack);
        }
        const Disk& d = h.own.disk;
        if (d.radius > 0) {
            const Point c = place(at, d.centre);
            const double r = d.radius + kOutlineSlack;
            outline.add(c.x - r, c.x + r, c.y - r, c.y + r);
        }
    });
    return outline;
}

// The pair closing a loop, as the messages name it.
std::string pairName(const Helix& h) {
    return std::to_string(h.first + h.pairs) + "-" + std::to_string(h.last - h.pairs + 2);
}

// Shapes the loop of helix h once its inner helices are laid out: places
// them on its sides after the search for free room and keeps what it holds.
void layOutHelix(LoopTree& tree, std::size_t index, std::vector<Point>& local, Search& search) {
    Helix& h = tree.helices[index];
    sizeSubtree(tree, h);
    std::vector<int> gaps = firstGaps(tree, h);
    LoopShape shape = shapeLoop(h, gaps);
    const Room room = searchFreeRoom(tree, h, gaps, shape, search);
    ERROR_IF(room == Room::none, "Cannot draw the structure in the radiate layout: the loop closed by the pair " +
                                     pairName(h) +
                                     " finds no room to keep its branches apart. The arc diagram (--of 22) draws it.");
    ERROR_IF(room == Room::tooLong, "Cannot draw the structure in the radiate layout: keeping the branches of its "
                                    "loops apart takes too long. The arc diagram (--of 22) draws it.");
    placeLoop(tree, h, shape, gaps, local);
    placeLadder(h, local);
    keepOwn(tree, h, shape, local);
}

// ---------------------------------------------------- the exterior loop

// The exterior loop is drawn as a ring when its branches side by side would
// make a picture more than this many times as wide as high, it has at least
// kRingBranches branches and at most kRingCorners corners (a genome keeps
// its line).
constexpr double kRingAspect = 3.0;
constexpr std::size_t kRingBranches = 3;
constexpr std::size_t kRingCorners = 400;

// The exterior loop as a ring: a loop polygon like any other, its closing
// pair (two corners at the bottom that hold no base) left open, so that the
// chain starts and ends there; its branches are placed and searched for room
// as in any loop. False, with nothing placed, when they find no room (the
// line stays).
bool layOutRing(LoopTree& tree, std::vector<Point>& local, std::vector<BackboneBend>& bends, Search& search) {
    const long long n = static_cast<long long>(local.size());
    Helix ring;
    ring.first = -1;
    ring.last = n;
    ring.pairs = 1;
    ring.loop = tree.exterior;
    sizeSubtree(tree, ring);
    std::vector<int> gaps = firstGaps(tree, ring);
    LoopShape shape = shapeLoop(ring, gaps);
    if (searchFreeRoom(tree, ring, gaps, shape, search) != Room::found) {
        return false;
    }
    placeLoop(tree, ring, shape, gaps, local);
    // Empty corners before the 5' end and after the 3' end are not on the chain.
    for (const BackboneBend& b : ring.bends) {
        if (b.after >= 0 && b.after + 1 < n) {
            bends.push_back(b);
        }
    }
    return true;
}

// The unpaired bases at the ends of the exterior line (the 5' and 3'
// tails) stay on the line beside their helix when it holds them within
// this much more than a spacing of it; else the low parts of the helix's
// subtree reach along the line, and the tail hangs below it instead (a unit
// down from the helix's end base, then along), where nothing else lies.
constexpr double kTailSlack = 1.0 * kBaseSpacing;

// The tail's positions (from the helix outward) one unit below the line,
// from x on in the direction given (kBreakRoom more where a strand breaks).
void hangTail(const LoopTree& tree, const std::vector<long long>& tail, double x, double direction,
              std::vector<Point>& local) {
    for (std::size_t k = 0; k < tail.size(); ++k) {
        local[static_cast<std::size_t>(tail[k])] = {x, -kBaseSpacing};
        const long long between = direction > 0 ? tail[k] : tail[k] - 1;  // the break between it and the next
        x += direction * (kBaseSpacing + (tree.breaks(between) ? kBreakRoom : 0.0));
    }
}

// The 5' tail before the first helix (placed at dx, its subtree's extent
// x): on the line to its left when the line holds it there, else hanging.
void placeFiveTail(const LoopTree& tree, std::size_t count, double dx, const Extent& x, std::vector<Point>& local) {
    std::vector<long long> tail;  // from the helix outward
    for (std::size_t k = count; k-- > 0;) {
        tail.push_back(tree.exterior[k].position);
    }
    if (tail.empty()) {
        return;
    }
    const double room = tree.breaks(tail[0]) ? kBreakRoom : 0.0;  // a break before the helix
    const double onLine = std::min(dx - 1.5 * kBaseSpacing - room, dx + x.lowMinX - kBaseSpacing);
    if (onLine < dx - 1.5 * kBaseSpacing - room - kTailSlack) {
        hangTail(tree, tail, dx - 0.5 * kBaseSpacing - room, -1.0, local);
        return;
    }
    double at = onLine;
    for (std::size_t k = 0; k < tail.size(); ++k) {
        local[static_cast<std::size_t>(tail[k])] = {at, 0.0};
        at -= kBaseSpacing + (k + 1 < tail.size() && tree.breaks(tail[k + 1]) ? kBreakRoom : 0.0);
    }
}

// How many times as wide as high the picture would be with the exterior
// loop's subtrees side by side by their x ranges, one unit apart: whether
// the loop goes round a ring instead.
double sideBySideAspect(const LoopTree& tree) {
    const double none = -std::numeric_limits<double>::infinity();
    double cursor = 0.0;      // the next free place on the line
    double lastRight = none;  // right end of every subtree so far
    double lastLow = none;    // right end of their parts near the line
    double lastBase = none;   // the last unpaired base on the line
    double left = 0.0;
    double right = 0.0;
    double top = 1.0;
    bool first = true;
    for (const LoopElement& e : tree.exterior) {
        if (e.position >= 0) {
            const double x = std::max(cursor, lastLow + kBaseSpacing);
            lastBase = x;
            cursor = x + kBaseSpacing + (tree.breaks(e.position) ? kBreakRoom : 0.0);
            left = first ? x : left;
            right = x;
            first = false;
            continue;
        }
        const Helix& h = tree.helices[e.helix];
        const Extent& x = h.extent;
        const double dx =
            std::max({cursor + 0.5 * kBaseSpacing, lastRight + kBaseSpacing - x.minX, lastBase + kBaseSpacing - x.lowMinX});
        const double room = tree.breaks(h.last) ? kBreakRoom : 0.0;
        lastRight = dx + x.maxX + room;
        lastLow = std::max(lastLow, dx + x.lowMaxX + room);
        cursor = dx + 1.5 * kBaseSpacing + room;
        left = first ? dx + x.minX : left;
        right = std::max(right, lastRight);
        top = std::max(top, x.top);
        first = false;
    }
    return (right - left) / top;
}

// A subtree placed at dx on the line after the parts of the outline placed:
// as far left as its rows keep a unit from theirs (and from the rows above
// and below), not before the cursor; placed takes its rows (room more to
// the right where a strand breaks after it). Returns dx.
double packSubtree(const Outline& subtree, Outline& placed, double cursor, double room) {
    double dx = cursor + 0.5 * kBaseSpacing;
    for (std::size_t r = 0; r < subtree.left.size(); ++r) {
        if (subtree.left[r] <= subtree.right[r]) {
            dx = std::max(dx, placed.rightNear(r) + kBaseSpacing + kOutlineSlack - subtree.left[r]);
        }
    }
    for (std::size_t r = 0; r < subtree.left.size(); ++r) {
        if (subtree.left[r] <= subtree.right[r]) {
            placed.add(dx + subtree.left[r], dx + subtree.right[r] + room, static_cast<double>(r),
                       static_cast<double>(r));
        }
    }
    return dx;
}

// The exterior loop along the x axis, left to right; each subtree as close
// after the parts before it as their outlines allow, a unit apart (kBreakRoom
// more where a strand breaks), so that a subtree slides under the overhang
// of the one before; the unpaired bases clear of the low parts before them;
// a tail that the line cannot hold beside its helix hanging below it.
void layOutLine(LoopTree& tree, std::vector<Point>& local) {
    const std::vector<LoopElement>& exterior = tree.exterior;
    std::size_t firstHelix = exterior.size();
    std::size_t lastHelix = exterior.size();
    for (std::size_t k = 0; k < exterior.size(); ++k) {
        if (exterior[k].position < 0) {
            firstHelix = std::min(firstHelix, k);
            lastHelix = k;
        }
    }
    const bool helices = firstHelix < exterior.size();
    Outline placed;       // of what is on the line so far, in the page
    double cursor = 0.0;  // the next free place on the line
    for (std::size_t k = helices ? firstHelix : 0; k < exterior.size(); ++k) {
        const LoopElement& e = exterior[k];
        if (e.position >= 0) {
            const double low = placed.right.empty() ? -std::numeric_limits<double>::infinity() : placed.right[0];
            const double x = std::max(cursor, low + kBaseSpacing);
            if (helices && k > lastHelix && x > cursor + kTailSlack) {
                std::vector<long long> tail;
                for (std::size_t t = k; t < exterior.size(); ++t) {
                    tail.push_back(exterior[t].position);
                }
                hangTail(tree, tail, cursor - kBaseSpacing, 1.0, local);
                break;
            }
            local[static_cast<std::size_t>(e.position)] = {x, 0.0};
            placed.add(x, x, 0.0, 0.0);
            cursor = x + kBaseSpacing + (tree.breaks(e.position) ? kBreakRoom : 0.0);
            continue;
        }
        Helix& h = tree.helices[e.helix];
        const double room = tree.breaks(h.last) ? kBreakRoom : 0.0;
        const double dx = packSubtree(h.outline, placed, cursor, room);
        h.placement = {{dx, 0.0}, {1.0, 0.0}};
        cursor = dx + 1.5 * kBaseSpacing + room;
    }
    if (helices) {
        const Helix& h = tree.helices[exterior[firstHelix].helix];
        placeFiveTail(tree, firstHelix, h.placement.origin.x, h.extent, local);
    }
}

// The exterior loop along its line, or round a ring when the line would
// make a long strip (ringBends: the ring's empty corners).
void layOutExterior(LoopTree& tree, std::vector<Point>& local, std::vector<BackboneBend>& ringBends,
                    Search& search) {
    std::size_t branches = 0;
    std::size_t corners = 2;
    for (const LoopElement& e : tree.exterior) {
        branches += e.position >= 0 ? 0 : 1;
        corners += e.position >= 0 ? 1 : 2;
        if (e.position < 0) {
            tree.helices[e.helix].extent = subtreeExtent(tree, e.helix);
            tree.helices[e.helix].outline = subtreeOutline(tree, e.helix);
        }
    }
    layOutLine(tree, local);
    if (sideBySideAspect(tree) > kRingAspect && branches >= kRingBranches && corners <= kRingCorners) {
        layOutRing(tree, local, ringBends, search);
    }
}

// A gap of more empty corners than this is drawn as a chord: the chain's
// line goes straight from the base before it to the base after it, inside
// the loop's polygon (convex, so it crosses nothing), rather than round an
// empty arc that a reader takes for missing bases.
constexpr std::size_t kMostArcCorners = 3;

// The bends without the runs of more than kMostArcCorners (each run: the
// corners after one position, in chain order).
void dropLongRuns(std::vector<BackboneBend>& bends) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < bends.size();) {
        std::size_t end = k;
        while (end < bends.size() && bends[end].after == bends[k].after) {
            ++end;
        }
        if (end - k <= kMostArcCorners) {
            for (std::size_t c = k; c < end; ++c) {
                bends[kept++] = bends[c];
            }
        }
        k = end;
    }
    bends.resize(kept);
}

}  // namespace

std::vector<Point> radiateLayout(const std::vector<DrawnPair>& pairs, std::size_t length,
                                 std::vector<BackboneBend>* bends, const std::vector<unsigned int>& strandStarts) {
    std::vector<long long> partner(length, -1);
    for (const DrawnPair& p : pairs) {
        if (p.page == 0) {
            partner[static_cast<std::size_t>(p.first)] = p.second;
            partner[static_cast<std::size_t>(p.second)] = p.first;
        }
    }
    LoopTree tree = buildLoopTree(partner, strandStarts);
    std::vector<Point> local(length);
    Search search;
    search.workLimit = workLimit(length);
    // Children have higher indices than their parents: backwards, every
    // helix is laid out after everything inside it.
    for (std::size_t h = tree.helices.size(); h-- > 0;) {
        layOutHelix(tree, h, local, search);
    }
    std::vector<BackboneBend> ringBends;
    layOutExterior(tree, local, ringBends, search);

    // Every frame placed in the page, parents first.
    std::vector<Placement> world(tree.helices.size());
    for (std::size_t h = 0; h < tree.helices.size(); ++h) {
        const long long parent = tree.parent[h];
        world[h] = parent < 0 ? tree.helices[h].placement
                              : compose(world[static_cast<std::size_t>(parent)], tree.helices[h].placement);
    }
    std::vector<Point> layout = local;
    for (std::size_t h = 0; h < tree.helices.size(); ++h) {
        const Helix& helix = tree.helices[h];
        for (long long k = 0; k < helix.pairs; ++k) {
            for (long long pos : {helix.first + k, helix.last - k}) {
                layout[static_cast<std::size_t>(pos)] = place(world[h], local[static_cast<std::size_t>(pos)]);
            }
        }
        for (const LoopElement& e : helix.loop) {
            if (e.position >= 0) {
                const std::size_t pos = static_cast<std::size_t>(e.position);
                layout[pos] = place(world[h], local[pos]);
            }
        }
        if (bends != nullptr) {
            for (const BackboneBend& b : helix.bends) {
                bends->push_back({b.after, place(world[h], b.corner)});
            }
        }
    }
    if (bends != nullptr) {
        bends->insert(bends->end(), ringBends.begin(), ringBends.end());
        std::stable_sort(bends->begin(), bends->end(),
                         [](const BackboneBend& a, const BackboneBend& b) { return a.after < b.after; });
        dropLongRuns(*bends);
    }
    return layout;
}
