// The SVG pictures of a structure: the pairs to draw and their pages, the
// radiate layout with its search for free room between branches (line or
// ring for the exterior loop), the page colours and their legend, the
// labels of the radiate picture, the arc diagram's geometry, and the SVG
// text of both, formatted into one buffer.
#include "svgdrawing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

#include "../tools2/debug.h"
#include "stemhelp.h"

namespace {

std::string pairText(long long a, long long b) {
    return std::to_string(a + 1) + "-" + std::to_string(b + 1);
}

// ------------------------------------------------------------ text buffer

// The SVG text: appended piece by piece, numbers formatted in place.
class SvgText {
public:
    explicit SvgText(std::size_t expected) { text_.reserve(expected); }
    SvgText& operator<<(const char* piece) {
        text_ += piece;
        return *this;
    }
    SvgText& operator<<(const std::string& piece) {
        text_ += piece;
        return *this;
    }
    SvgText& operator<<(char c) {
        text_ += c;
        return *this;
    }
    SvgText& integer(long long value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        text_.append(digits, end);
        return *this;
    }
    // The value rounded to one decimal; ".0" is left out.
    SvgText& fixed1(double value) {
        long long tenths = std::llround(value * 10.0);
        if (tenths < 0) {
            text_ += '-';
            tenths = -tenths;
        }
        integer(tenths / 10);
        if (tenths % 10 != 0) {
            text_ += '.';
            text_ += static_cast<char>('0' + tenths % 10);
        }
        return *this;
    }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

// The end of a text element's y attribute and its start tag: the letters
// moved down by a third of their height, so that (x, y) is their middle in
// every renderer (librsvg ignores dominant-baseline).
const char* const kCentred = "\" dy=\".35em\">";

// The start of the document up to the style sheet and the background.
void openSvg(SvgText& out, double width, double height, const std::string& name, const char* style) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    out.fixed1(width) << "\" height=\"";
    out.fixed1(height) << "\" viewBox=\"0 0 ";
    out.fixed1(width) << ' ';
    out.fixed1(height) << "\">\n<title>" << xmlEscape(name) << "</title>\n<style>" << style
                       << "</style>\n<rect class=\"background\" x=\"0\" y=\"0\" width=\"";
    out.fixed1(width) << "\" height=\"";
    out.fixed1(height) << "\"/>\n";
}

// One byte of text as XML: the five special characters escaped, control
// characters (not allowed in XML) and, for a single letter, bytes beyond
// ASCII (no UTF-8 character on their own) as '?'.
void appendLetter(SvgText& out, char c) {
    switch (c) {
        case '&': out << "&amp;"; break;
        case '<': out << "&lt;"; break;
        case '>': out << "&gt;"; break;
        case '"': out << "&quot;"; break;
        case '\'': out << "&apos;"; break;
        default: {
            const unsigned char u = static_cast<unsigned char>(c);
            out << (u < 0x20 || u >= 0x80 ? '?' : c);
        }
    }
}

// The length of the well-formed UTF-8 character at text[at] of two to four
// bytes, 0 when there is none.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned long code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0u) != 0x80u) {
            return 0;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
        code == 0xFFFF) {
        return 0;
    }
    return length;
}

// ---------------------------------------------------------- plane geometry

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(double s, Point a) { return {s * a.x, s * a.y}; }
// The vector turned a quarter counterclockwise (y up).
Point perp(Point a) { return {-a.y, a.x}; }
double length(Point a) { return std::hypot(a.x, a.y); }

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

// An axis-parallel box; empty at first.
struct Box {
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
    void add(Point p, double r = 0.0) {
        minX = std::min(minX, p.x - r);
        maxX = std::max(maxX, p.x + r);
        minY = std::min(minY, p.y - r);
        maxY = std::max(maxY, p.y + r);
    }
    bool meets(const Box& o, double margin) const {
        return minX < o.maxX + margin && o.minX < maxX + margin && minY < o.maxY + margin && o.minY < maxY + margin;
    }
};

// The box around a box placed by p (its four corners placed).
Box placedBox(const Placement& p, const Box& b) {
    Box out;
    for (const Point& q : {Point{b.minX, b.minY}, Point{b.minX, b.maxY}, Point{b.maxX, b.minY}, Point{b.maxX, b.maxY}}) {
        out.add(place(p, q));
    }
    return out;
}

// ----------------------------------------------------------- loop tree

// A helix of the nested pairs (first + k, last - k), k < pairs, and the loop
// it closes: unpaired positions and inner helices in chain order.
struct LoopElement {
    long long position = -1;  // an unpaired position, or -1
    std::size_t helix = 0;    // else the index of an inner helix
};
struct Helix {
    long long first = 0;
    long long last = 0;
    long long pairs = 0;
    std::vector<LoopElement> loop;
    Placement placement;     // in the frame of the enclosing loop's helix (or the page)
    std::size_t size = 0;    // bases of the helix, its loop and everything inside
    std::vector<Point> cached;  // every base and empty corner of the subtree in the helix's frame (small subtrees only)
    std::vector<Disk> disks;  // with the inner parts of its loops
    Box box;                  // around both
    std::vector<BackboneBend> bends;  // the empty corners of its loop, in its frame
    double minX = 0, maxX = 0;  // x range of the subtree in the helix's frame
    double lowMinX = 0, lowMaxX = 0;  // x range of its bases below y = 1
};

struct LoopTree {
    std::vector<Helix> helices;         // parents before children
    std::vector<LoopElement> exterior;  // the exterior loop in chain order
    std::vector<long long> parent;      // the enclosing helix of each helix, -1 for the exterior
};

// Walks the loop from position from to position to (inclusive), adding its
// unpaired positions and the helices that start in it.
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
                   partner[static_cast<std::size_t>(h.first + h.pairs)] == h.last - h.pairs) {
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

LoopTree buildLoopTree(const std::vector<long long>& partner) {
    LoopTree tree;
    const long long n = static_cast<long long>(partner.size());
    collectLoop(partner, 0, n - 1, tree, tree.exterior, -1);
    // Helices are appended as their loops are walked: every child gets a
    // higher index than its parent.
    for (std::size_t h = 0; h < tree.helices.size(); ++h) {
        std::vector<LoopElement> loop;
        const long long from = tree.helices[h].first + tree.helices[h].pairs;
        const long long to = tree.helices[h].last - tree.helices[h].pairs;
        collectLoop(partner, from, to, tree, loop, static_cast<long long>(h));
        tree.helices[h].loop = std::move(loop);
    }
    return tree;
}

// ------------------------------------------------------ loops as polygons

// The corners of a loop: the innermost pair of its helix first and last,
// between them each element's corners (one for an unpaired base, two for an
// inner helix), after the closing 5' corner and after each element some
// empty corners (gaps[0], gaps[e + 1]).
struct LoopShape {
    std::vector<Point> corners;       // every corner, empty ones included
    std::vector<std::size_t> cornerOf;  // the first corner of each element
    Point centre;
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
    const double angle = 2.0 * pi / static_cast<double>(m);
    const double radius = 0.5 * kBaseSpacing / std::sin(pi / static_cast<double>(m));
    const double apothem = radius * std::cos(pi / static_cast<double>(m));
    const Point centre{0.0, static_cast<double>(h.pairs - 1) * kBaseSpacing + apothem};
    LoopShape shape;
    shape.centre = centre;
    shape.apothem = apothem;
    shape.corners.resize(m);
    for (std::size_t v = 0; v < m; ++v) {
        // Clockwise from the innermost 5' base at the lower left.
        const double theta = -pi / 2.0 - pi / static_cast<double>(m) - static_cast<double>(v) * angle;
        shape.corners[v] = {centre.x + radius * std::cos(theta), centre.y + radius * std::sin(theta)};
    }
    std::size_t v = 1 + static_cast<std::size_t>(gaps[0]);
    for (std::size_t e = 0; e < elements; ++e) {
        shape.cornerOf.push_back(v);
        v += (h.loop[e].position >= 0 ? 1 : 2) + static_cast<std::size_t>(gaps[e + 1]);
    }
    return shape;
}

// The placement of an inner helix on the loop side from corner v to v + 1.
Placement sidePlacement(const LoopShape& shape, std::size_t v) {
    const Point a = shape.corners[v];
    const Point b = shape.corners[v + 1];
    const Point d = b - a;
    return {0.5 * (a + b), (1.0 / length(d)) * d};
}

// Points closer than this belong to elements that need more room.
constexpr double kCrowded = 0.999 * kBaseSpacing;
// How far inside its rim a loop's disk starts: nearer the rim the corners
// guard the polygon (a point there is closer than a unit to a corner).
constexpr double kRim = 0.8 * kBaseSpacing;

// What one element of a loop occupies in the loop's frame: its bases and
// empty corners, and the disks of its loops.
struct Occupied {
    std::vector<Point> points;
    std::vector<Disk> disks;
    Box box;
    bool placed = false;  // points and disks filled in (only where boxes meet)
};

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
// are laid out already); true when the loop is to be searched for free room:
// the subtree is small enough and every inner helix kept its points.
bool sizeSubtree(const LoopTree& tree, Helix& h) {
    h.size = static_cast<std::size_t>(2 * h.pairs);
    bool allCached = true;
    for (const LoopElement& e : h.loop) {
        if (e.position >= 0) {
            ++h.size;
        } else {
            h.size += tree.helices[e.helix].size;
            allCached = allCached && !tree.helices[e.helix].cached.empty();
        }
    }
    return allCached && h.size <= kRadiateCheckedSize;
}

// The empty corners of the loop before any search: none, but for a hairpin
// without unpaired bases, which gets one to make a triangle.
std::vector<int> firstGaps(const Helix& h) {
    std::vector<int> gaps(h.loop.size() + 1, 0);
    std::size_t corners = 2;
    for (const LoopElement& e : h.loop) {
        corners += e.position >= 0 ? 1 : 2;
    }
    if (corners < 3) {
        gaps[0] = static_cast<int>(3 - corners);  // a hairpin without unpaired bases: a triangle
    }
    return gaps;
}


// Cells of a unit grid, keyed by their two coordinates.
std::uint64_t cellKey(long long cx, long long cy) {
    return (static_cast<std::uint64_t>(cx + (1LL << 31)) << 32) ^ static_cast<std::uint64_t>(cy + (1LL << 31));
}
long long cellOf(double v) {
    return std::llround(std::floor(v));
}

// The pairs of elements (e < f) that crowd each other: two points closer than
// kCrowded, or a point of one inside a disk of the other; a point below the
// line of the closing pair (y < 0) crowds the helix itself (element 0), so
// that every subtree stays on the far side of its closing pair and cannot
// reach into the loop it hangs from, whatever that loop's shape.
std::vector<std::pair<std::size_t, std::size_t>> crowdedElements(const std::vector<Occupied>& elements) {
    struct Entry {
        std::size_t element;
        Point p;
    };
    const std::size_t count = elements.size();
    // Only the points and disks of an element within reach of another's box
    // can crowd anything: the others are neither filed nor looked up.
    std::vector<std::vector<std::size_t>> meets(count);
    for (std::size_t e = 0; e < count; ++e) {
        for (std::size_t f = e + 1; f < count; ++f) {
            if (elements[e].placed && elements[f].placed && elements[e].box.meets(elements[f].box, kCrowded)) {
                meets[e].push_back(f);
                meets[f].push_back(e);
            }
        }
    }
    auto near = [&](std::size_t e, Point p, double r) {
        for (const std::size_t f : meets[e]) {
            const Box& b = elements[f].box;
            const double m = kCrowded + r;
            if (p.x > b.minX - m && p.x < b.maxX + m && p.y > b.minY - m && p.y < b.maxY + m) {
                return true;
            }
        }
        return false;
    };
    std::unordered_map<std::uint64_t, std::vector<Entry>> grid;
    for (std::size_t e = 0; e < count; ++e) {
        for (const Point& p : elements[e].points) {
            if (near(e, p, 0.0)) {
                grid[cellKey(cellOf(p.x), cellOf(p.y))].push_back({e, p});
            }
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>> crowded;
    auto crowd = [&crowded](std::size_t a, std::size_t b) { crowded.emplace_back(std::min(a, b), std::max(a, b)); };
    for (std::size_t e = 0; e < count; ++e) {
        for (const Point& p : elements[e].points) {
            if (e > 0 && p.y < -1e-9) {
                crowd(0, e);
            }
            if (!near(e, p, 0.0)) {
                continue;
            }
            const long long cx = cellOf(p.x);
            const long long cy = cellOf(p.y);
            for (long long dx = -1; dx <= 1; ++dx) {
                for (long long dy = -1; dy <= 1; ++dy) {
                    const auto found = grid.find(cellKey(cx + dx, cy + dy));
                    if (found == grid.end()) {
                        continue;
                    }
                    for (const Entry& other : found->second) {
                        if (other.element > e && length(other.p - p) < kCrowded) {
                            crowd(e, other.element);
                        }
                    }
                }
            }
        }
        for (const Disk& d : elements[e].disks) {
            if (d.radius <= 0 || !near(e, d.centre, d.radius)) {
                continue;
            }
            // The cells of the disk's box that lie within the boxes it meets.
            Box reach;
            for (const std::size_t f : meets[e]) {
                reach.add({elements[f].box.minX - kCrowded, elements[f].box.minY - kCrowded});
                reach.add({elements[f].box.maxX + kCrowded, elements[f].box.maxY + kCrowded});
            }
            const long long x0 = cellOf(std::max(d.centre.x - d.radius, reach.minX));
            const long long x1 = cellOf(std::min(d.centre.x + d.radius, reach.maxX));
            const long long y0 = cellOf(std::max(d.centre.y - d.radius, reach.minY));
            const long long y1 = cellOf(std::min(d.centre.y + d.radius, reach.maxY));
            for (long long cx = x0; cx <= x1; ++cx) {
                for (long long cy = y0; cy <= y1; ++cy) {
                    const auto found = grid.find(cellKey(cx, cy));
                    if (found == grid.end()) {
                        continue;
                    }
                    for (const Entry& other : found->second) {
                        if (other.element != e && length(other.p - d.centre) < d.radius) {
                            crowd(e, other.element);
                        }
                    }
                }
            }
        }
    }
    std::sort(crowded.begin(), crowded.end());
    crowded.erase(std::unique(crowded.begin(), crowded.end()), crowded.end());
    return crowded;
}

// What each element of the loop occupies with the loop as shaped, after the
// closing helix's ladder and the loop's own disk at elements[0]; only the
// elements whose boxes meet another's (or reach below the closing pair) get
// their points and disks, the others only their box.
void placeElements(const LoopTree& tree, const Helix& h, const LoopShape& shape, std::vector<Occupied>& elements) {
    Occupied& own = elements[0];
    own = Occupied();
    ladderPoints(h, own.points);
    own.disks.push_back(loopDisk(shape));
    for (const Point& p : own.points) {
        own.box.add(p);
    }
    own.box.add(own.disks[0].centre, own.disks[0].radius);
    own.placed = true;
    for (std::size_t e = 0; e < h.loop.size(); ++e) {
        Occupied& o = elements[e + 1];
        o = Occupied();
        if (h.loop[e].position >= 0) {
            o.points.push_back(shape.corners[shape.cornerOf[e]]);
            o.box.add(o.points[0]);
            o.placed = true;
        } else {
            o.box = placedBox(sidePlacement(shape, shape.cornerOf[e]), tree.helices[h.loop[e].helix].box);
        }
    }
    for (std::size_t e = 1; e < elements.size(); ++e) {
        if (elements[e].placed) {
            continue;
        }
        bool meets = elements[e].box.minY < 0.0;
        for (std::size_t f = 0; f < elements.size() && !meets; ++f) {
            meets = f != e && elements[e].box.meets(elements[f].box, kCrowded);
        }
        if (!meets) {
            continue;
        }
        const Helix& child = tree.helices[h.loop[e - 1].helix];
        const Placement p = sidePlacement(shape, shape.cornerOf[e - 1]);
        for (const Point& q : child.cached) {
            elements[e].points.push_back(place(p, q));
        }
        for (const Disk& d : child.disks) {
            elements[e].disks.push_back({place(p, d.centre), d.radius});
        }
        elements[e].placed = true;
    }
}

// One more empty corner between two crowded elements, on the shorter way
// round the loop from one to the other (corners elsewhere would only narrow
// the angle between them), right after the first; at most one per gap and
// round. Adds the corners made to extra.
void widenCrowded(const Helix& h, const std::vector<std::pair<std::size_t, std::size_t>>& crowded,
                  std::vector<int>& gaps, std::size_t& extra) {
    // corners[e]: the corners of element e and of the gap after it (element 0:
    // the closing pair's side).
    std::vector<int> corners(gaps.size(), 0);
    int total = 0;
    for (std::size_t e = 0; e < gaps.size(); ++e) {
        corners[e] = gaps[e] + (e == 0 ? 1 : (h.loop[e - 1].position >= 0 ? 1 : 2));
        total += corners[e];
    }
    std::vector<bool> widened(gaps.size(), false);
    for (const auto& [a, b] : crowded) {
        int forward = 0;
        for (std::size_t e = a; e < b; ++e) {
            forward += corners[e];
        }
        const std::size_t gap = 2 * forward <= total ? a : b;
        if (!widened[gap]) {
            widened[gap] = true;
            ++gaps[gap];
            ++extra;
        }
    }
}

// The search for free room: empty corners are added between crowded
// elements and the loop shaped anew until no two elements crowd each other,
// or the corners added reach a bound that keeps the search linear.
void searchFreeRoom(const LoopTree& tree, const Helix& h, std::vector<int>& gaps, LoopShape& shape) {
    std::vector<Occupied> elements(h.loop.size() + 1);
    const std::size_t extraBound = 2 * h.size + 20;
    std::size_t extra = 0;
    for (int round = 0; round < 400; ++round) {
        placeElements(tree, h, shape, elements);
        const auto crowded = crowdedElements(elements);
        if (crowded.empty() || extra >= extraBound) {
            break;
        }
        widenCrowded(h, crowded, gaps, extra);
        shape = shapeLoop(h, gaps);
    }
}

// The loop's bases on their corners, its inner helices on their sides, and
// the empty corners after the closing 5' base and after each element as
// bends.
void placeLoop(LoopTree& tree, Helix& h, const LoopShape& shape, const std::vector<int>& gaps,
               std::vector<Point>& local) {
    for (std::size_t e = 0; e < h.loop.size(); ++e) {
        if (h.loop[e].position >= 0) {
            local[static_cast<std::size_t>(h.loop[e].position)] = shape.corners[shape.cornerOf[e]];
        } else {
            tree.helices[h.loop[e].helix].placement = sidePlacement(shape, shape.cornerOf[e]);
        }
    }
    // The empty corners after the closing 5' base and after each element.
    for (std::size_t g = 0; g <= h.loop.size(); ++g) {
        long long after = h.first + h.pairs - 1;
        std::size_t corner = 1;
        if (g > 0) {
            const LoopElement& e = h.loop[g - 1];
            after = e.position >= 0 ? e.position : tree.helices[e.helix].last;
            corner = shape.cornerOf[g - 1] + (e.position >= 0 ? 1 : 2);
        }
        for (int k = 0; k < gaps[g]; ++k) {
            h.bends.push_back({after, shape.corners[corner + static_cast<std::size_t>(k)]});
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

// The extent of h's subtree, from the subtree's points where they are kept
// (search), else from the extents of the inner helices (their corners
// placed); the inner helices' points are let go, and h keeps its own (with
// its empty corners and the disks of its loops) when searched.
void measureSubtree(LoopTree& tree, Helix& h, const LoopShape& shape, const std::vector<Point>& local,
                    bool search) {
    std::vector<Point> points;
    std::vector<Disk> disks;
    ladderPoints(h, points);
    for (const BackboneBend& b : h.bends) {
        points.push_back(b.corner);
    }
    disks.push_back(loopDisk(shape));
    std::vector<Point> corners4;
    for (const LoopElement& e : h.loop) {
        if (e.position >= 0) {
            points.push_back(local[static_cast<std::size_t>(e.position)]);
            continue;
        }
        Helix& child = tree.helices[e.helix];
        if (search) {
            for (const Point& q : child.cached) {
                points.push_back(place(child.placement, q));
            }
            for (const Disk& d : child.disks) {
                disks.push_back({place(child.placement, d.centre), d.radius});
            }
        } else {
            const double top = static_cast<double>(child.size) * kBaseSpacing;  // no subtree reaches further
            for (const Point& q : {Point{child.minX, -top}, Point{child.maxX, -top}, Point{child.minX, top},
                                   Point{child.maxX, top}}) {
                corners4.push_back(place(child.placement, q));
            }
        }
        std::vector<Point>().swap(child.cached);
        std::vector<Disk>().swap(child.disks);
    }
    h.minX = h.maxX = 0.0;
    h.lowMinX = -0.5 * kBaseSpacing;
    h.lowMaxX = 0.5 * kBaseSpacing;
    for (const std::vector<Point>* set : {&points, &corners4}) {
        for (const Point& q : *set) {
            h.minX = std::min(h.minX, q.x);
            h.maxX = std::max(h.maxX, q.x);
            if (q.y < kCrowded || set == &corners4) {
                h.lowMinX = std::min(h.lowMinX, q.x);
                h.lowMaxX = std::max(h.lowMaxX, q.x);
            }
        }
    }
    if (search) {
        h.box = Box();
        for (const Point& q : points) {
            h.box.add(q);
        }
        for (const Disk& d : disks) {
            h.box.add(d.centre, d.radius);
        }
        h.cached = std::move(points);
        h.disks = std::move(disks);
    }
}

// Shapes the loop of helix h once its inner helices are laid out: places
// them on its sides, searches for free room when the subtree is small
// enough, and records the local points of its loop bases, the subtree's
// points (when small) and its extent.
void layOutHelix(LoopTree& tree, std::size_t index, std::vector<Point>& local) {
    Helix& h = tree.helices[index];
    const bool search = sizeSubtree(tree, h);
    std::vector<int> gaps = firstGaps(h);
    LoopShape shape = shapeLoop(h, gaps);
    if (search) {
        searchFreeRoom(tree, h, gaps, shape);
    }
    placeLoop(tree, h, shape, gaps, local);
    placeLadder(h, local);
    measureSubtree(tree, h, shape, local, search);
}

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
// as in any loop. False, with nothing placed, when a branch was laid out
// without keeping its points.
bool layOutRing(LoopTree& tree, std::vector<Point>& local, std::vector<BackboneBend>& bends) {
    const long long n = static_cast<long long>(local.size());
    Helix ring;
    ring.first = -1;
    ring.last = n;
    ring.pairs = 1;
    ring.loop = tree.exterior;
    ring.size = 2;
    for (const LoopElement& e : ring.loop) {
        if (e.position >= 0) {
            ++ring.size;
        } else if (tree.helices[e.helix].cached.empty()) {
            return false;
        } else {
            ring.size += tree.helices[e.helix].size;
        }
    }
    std::vector<int> gaps = firstGaps(ring);
    LoopShape shape = shapeLoop(ring, gaps);
    searchFreeRoom(tree, ring, gaps, shape);
    placeLoop(tree, ring, shape, gaps, local);
    // Empty corners before the 5' end and after the 3' end are not on the chain.
    for (const BackboneBend& b : ring.bends) {
        if (b.after >= 0 && b.after + 1 < n) {
            bends.push_back(b);
        }
    }
    return true;
}

// The exterior loop along the x axis, left to right; the subtrees side by
// side, one unit apart, the unpaired bases clear of their low parts. Returns
// how many times as wide as high the picture is.
double layOutLine(LoopTree& tree, std::vector<Point>& local) {
    const double none = -std::numeric_limits<double>::infinity();
    double cursor = 0.0;      // the next free place on the line
    double lastRight = none;  // right end of every subtree placed so far
    double lastLow = none;    // right end of their parts near the line
    double lastBase = none;   // the last unpaired base on the line
    double left = 0.0;
    double right = 0.0;
    double top = 1.0;
    bool first = true;
    for (const LoopElement& e : tree.exterior) {
        if (e.position >= 0) {
            const double x = std::max(cursor, lastLow + kBaseSpacing);
            local[static_cast<std::size_t>(e.position)] = {x, 0.0};
            lastBase = x;
            cursor = x + kBaseSpacing;
            left = first ? x : left;
            right = x;
            first = false;
            continue;
        }
        Helix& h = tree.helices[e.helix];
        double dx = cursor + 0.5 * kBaseSpacing;
        dx = std::max(dx, lastRight + kBaseSpacing - h.minX);
        dx = std::max(dx, lastBase + kBaseSpacing - h.lowMinX);
        h.placement = {{dx, 0.0}, {1.0, 0.0}};
        lastRight = dx + h.maxX;
        lastLow = std::max(lastLow, dx + h.lowMaxX);
        cursor = dx + 1.5 * kBaseSpacing;
        left = first ? dx + h.minX : left;
        right = std::max(right, lastRight);
        top = std::max(top, h.cached.empty() ? static_cast<double>(h.size) : h.box.maxY);
        first = false;
    }
    return (right - left) / top;
}

}  // namespace

// ----------------------------------------------------------------- pairs

std::vector<DrawnPair> pairsForDrawing(const Vec<Stem>& stems, std::size_t length, const PairPages* pages) {
    const long long n = static_cast<long long>(length);
    std::vector<long long> partner(length, -1);
    Vec<Stem> helices;
    for (const Stem& stem : stems) {
        for (long long k = 0; k < stem.getLength(); ++k) {
            const long long x = static_cast<long long>(stem.getStart()) + k;
            const long long y = static_cast<long long>(stem.getStop()) - k;
            if (x < 0 || y < 0 || x >= n || y >= n) {
                // fixed text: scripts match it; the command-line cases pin it
                ERROR("Cannot draw the structure: the pair " + pairText(x, y) + " lies outside the sequence of " +
                      std::to_string(n) + " positions.");
            }
            if (x == y) {
                // fixed text: scripts match it; the command-line cases pin it
                ERROR("Cannot draw the structure: position " + std::to_string(x + 1) + " is paired with itself.");
            }
            const long long a = std::min(x, y);
            const long long b = std::max(x, y);
            if (partner[static_cast<std::size_t>(a)] == b) {
                continue;  // the same pair once more
            }
            for (const auto& [p, q] : {std::make_pair(a, b), std::make_pair(b, a)}) {
                const long long old = partner[static_cast<std::size_t>(p)];
                if (old >= 0) {
                    // fixed text: scripts match it; the command-line cases pin it
                    ERROR("Cannot draw the structure: position " + std::to_string(p + 1) + " is in two pairs, " +
                          pairText(std::min(p, old), std::max(p, old)) + " and " +
                          pairText(std::min(p, q), std::max(p, q)) + ".");
                }
            }
            partner[static_cast<std::size_t>(a)] = b;
            partner[static_cast<std::size_t>(b)] = a;
        }
        if (stem.getLength() <= 0) {
            continue;
        }
        // As the bracket writers place it.
        helices.push_back(fromFivePrimeEnd(stem));
    }
    // Each pair takes the page of the first placed helix that holds it.
    std::vector<int> page(length, -1);
    std::vector<DrawnPair> pairs;
    for (const PlacedHelix& h : placeHelices(helices, pages)) {
        const int p = h.page < 0 ? kMaxBracketPages : h.page;
        for (long long k = 0; k < h.stem.getLength(); ++k) {
            const long long a = static_cast<long long>(h.stem.getStart()) + k;
            const long long b = static_cast<long long>(h.stem.getStop()) - k;
            const std::size_t lo = static_cast<std::size_t>(std::min(a, b));
            if (page[lo] < 0) {
                page[lo] = p;
                pairs.push_back({std::min(a, b), std::max(a, b), p});
            }
        }
    }
    std::sort(pairs.begin(), pairs.end(),
              [](const DrawnPair& x, const DrawnPair& y) { return x.first < y.first; });
    return pairs;
}

// --------------------------------------------------------- radiate layout

std::vector<Point> radiateLayout(const std::vector<DrawnPair>& pairs, std::size_t length,
                                 std::vector<BackboneBend>* bends) {
    std::vector<long long> partner(length, -1);
    for (const DrawnPair& p : pairs) {
        if (p.page == 0) {
            partner[static_cast<std::size_t>(p.first)] = p.second;
            partner[static_cast<std::size_t>(p.second)] = p.first;
        }
    }
    LoopTree tree = buildLoopTree(partner);
    std::vector<Point> local(length);
    // Children have higher indices than their parents: backwards, every
    // helix is laid out after everything inside it.
    for (std::size_t h = tree.helices.size(); h-- > 0;) {
        layOutHelix(tree, h, local);
    }

    std::vector<BackboneBend> ringBends;
    const double aspect = layOutLine(tree, local);
    std::size_t branches = 0;
    std::size_t corners = 2;
    for (const LoopElement& e : tree.exterior) {
        branches += e.position >= 0 ? 0 : 1;
        corners += e.position >= 0 ? 1 : 2;
    }
    if (aspect > kRingAspect && branches >= kRingBranches && corners <= kRingCorners) {
        layOutRing(tree, local, ringBends);
    }
    for (const LoopElement& e : tree.exterior) {
        if (e.position < 0) {
            std::vector<Point>().swap(tree.helices[e.helix].cached);
            std::vector<Disk>().swap(tree.helices[e.helix].disks);
        }
    }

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
    }
    return layout;
}

// ------------------------------------------------- page colours and legend

namespace {

// The colours of the pages of pseudoknotted pairs, shared by both drawings
// (class pN, N from 1 to 6, again from 1 after the sixth), after the style
// of page 0's pairs and of .key, the legend's swatch of page 0.
const char* const kPageColours =
    ".p1{stroke:#d62728}.p2{stroke:#2ca02c}.p3{stroke:#9467bd}.p4{stroke:#ff7f0e}.p5{stroke:#8c564b}"
    ".p6{stroke:#e377c2}"
    "\n.keytext{font-family:sans-serif;font-size:10px;fill:#333}\n";

int pageColour(int page) {
    return (page - 1) % 6 + 1;
}

// The pages the pairs lie on, in order, when any pair is pseudoknotted;
// else none (no legend).
std::vector<int> legendPages(const std::vector<DrawnPair>& pairs) {
    std::vector<int> pages;
    for (const DrawnPair& p : pairs) {
        pages.push_back(p.page);
    }
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    if (pages.empty() || pages.back() == 0) {
        return {};
    }
    if (pages.front() != 0) {
        pages.insert(pages.begin(), 0);
    }
    return pages;
}

constexpr double kLegendRow = 14.0;

double legendHeight(const std::vector<int>& pages) {
    return pages.empty() ? 0.0 : kLegendRow * static_cast<double>(pages.size()) + 6.0;
}

// One row per page from (x, top) down: a short line in the page's colour
// and what the page holds (page 1 the nested pairs, as the dotbracket
// notation numbers its bracket kinds).
void writeLegend(SvgText& out, const std::vector<int>& pages, double x, double top) {
    if (pages.empty()) {
        return;
    }
    out << "<g id=\"legend\">\n";
    for (std::size_t row = 0; row < pages.size(); ++row) {
        const int page = pages[row];
        const double y = top + kLegendRow * (static_cast<double>(row) + 0.5);
        out << "<line class=\"key";
        if (page > 0) {
            out << " p";
            out.integer(pageColour(page));
        }
        out << "\" x1=\"";
        out.fixed1(x) << "\" y1=\"";
        out.fixed1(y) << "\" x2=\"";
        out.fixed1(x + 20) << "\" y2=\"";
        out.fixed1(y) << "\"/>\n<text class=\"keytext\" x=\"";
        out.fixed1(x + 26) << "\" y=\"";
        out.fixed1(y) << kCentred;
        if (page == 0) {
            out << "page 1: nested pairs";
        } else if (page >= kMaxBracketPages) {
            out << "pseudoknotted, on no page";
        } else {
            out << "page ";
            out.integer(page + 1) << ": pseudoknotted";
        }
        out << "</text>\n";
    }
    out << "</g>\n";
}

}  // namespace

// ------------------------------------------------------ data on the drawings

namespace {

// The style of the data, added only when there is some: discs behind the
// bases, white letters on dark discs, the soft background of highlighted
// positions and pairs, and the value legend.
const char* const kDataStyle =
    ".value{stroke:none}"
    "\ntext.base.onDark{fill:#fff}"
    "\n.highlight{fill:#fde68a;stroke:#fde68a;stroke-linecap:round}"
    "\n.legend text{font-family:sans-serif;font-size:10px;fill:#333}"
    "\n.legend rect{stroke:#999;stroke-width:0.5}\n";

bool hasData(const DrawingOptions& options) {
    return !options.values.empty() || !options.highlighted.empty();
}

bool hasValue(const DrawingOptions& options, std::size_t k) {
    return k < options.values.size() && !std::isnan(options.values[k]);
}

bool highlighted(const DrawingOptions& options, std::size_t k) {
    return k < options.highlighted.size() && options.highlighted[k];
}

// A value as the data attribute and the legend write it: six significant
// digits at most.
std::string valueText(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", value);
    return text;
}

// The class of a letter, so that a style sheet may colour by letter: A, C,
// G or U (T taken as U, case aside), else other.
const char* letterClass(char c) {
    switch (c) {
        case 'A': case 'a': return "A";
        case 'C': case 'c': return "C";
        case 'G': case 'g': return "G";
        case 'U': case 'u': case 'T': case 't': return "U";
        default: return "other";
    }
}

// The start of a base element's tag after its class: the letter's class
// (when there is a letter), on a dark disc "onDark", then its position
// (numbered as the drawing numbers it) and its value.
void writeBaseClassAndData(SvgText& out, std::size_t k, const std::string& sequence,
                           const DrawingOptions& options) {
    if (k < sequence.size()) {
        out << ' ' << letterClass(sequence[k]);
        if (hasValue(options, k) && darkFill(options.values[k], options.style, options.range)) {
            out << " onDark";
        }
    }
    out << "\" data-pos=\"";
    out.integer(options.firstNumber + static_cast<long long>(k));
    if (hasValue(options, k)) {
        out << "\" data-value=\"" << valueText(options.values[k]);
    }
}

// The positions of a pair element, numbered as the drawing numbers them.
void writePairData(SvgText& out, const DrawnPair& pair, const DrawingOptions& options) {
    out << " data-first=\"";
    out.integer(options.firstNumber + pair.first) << "\" data-second=\"";
    out.integer(options.firstNumber + pair.second) << '"';
}

// A disc of radius r at (x, y) in pixels, of the given class and fill.
void writeDisc(SvgText& out, const char* classes, double x, double y, double r, const std::string& fill) {
    out << "<circle class=\"" << classes << "\" cx=\"";
    out.fixed1(x) << "\" cy=\"";
    out.fixed1(y) << "\" r=\"";
    out.fixed1(r) << '"';
    if (!fill.empty()) {
        out << " fill=\"" << fill << '"';
    }
    out << "/>\n";
}

// The disc behind base k in the colour of its value (grey without one).
void writeValueDisc(SvgText& out, std::size_t k, double x, double y, double r, const DrawingOptions& options) {
    const double value = hasValue(options, k) ? options.values[k] : std::nan("");
    out << "<circle class=\"value\" data-pos=\"";
    out.integer(options.firstNumber + static_cast<long long>(k)) << "\" cx=\"";
    out.fixed1(x) << "\" cy=\"";
    out.fixed1(y) << "\" r=\"";
    out.fixed1(r) << "\" fill=\"" << valueColour(value, options.style, options.range) << "\"/>\n";
}

constexpr double kValueLegendRow = 14.0;
constexpr int kScaleSteps = 20;

double valueLegendHeight(const DrawingOptions& options) {
    if (options.values.empty()) {
        return 0.0;
    }
    // The SHAPE classes and no data as four rows; the scale as one bar with
    // its numbers below, and no data.
    return options.style == ValueStyle::shape ? 4 * kValueLegendRow + 20.0 : 2 * kValueLegendRow + 34.0;
}

// The legend of the values from (x, top) down: what each colour means.
void writeValueLegend(SvgText& out, const DrawingOptions& options, double x, double top) {
    if (options.values.empty()) {
        return;
    }
    out << "<g id=\"values\" class=\"legend\">\n<text x=\"";
    out.fixed1(x) << "\" y=\"";
    out.fixed1(top + 8) << kCentred << "values</text>\n";
    double y = top + 16;
    auto swatch = [&](double sx, double sy, double w, const std::string& fill) {
        out << "<rect x=\"";
        out.fixed1(sx) << "\" y=\"";
        out.fixed1(sy) << "\" width=\"";
        out.fixed1(w) << "\" height=\"10\" fill=\"" << fill << "\"/>\n";
    };
    auto label = [&](double lx, double ly, const std::string& text, const char* anchor) {
        out << "<text x=\"";
        out.fixed1(lx) << "\" y=\"";
        out.fixed1(ly) << '"';
        if (anchor != nullptr) {
            out << " text-anchor=\"" << anchor << '"';
        }
        out << " dy=\".35em\">" << text << "</text>\n";
    };
    const double none = std::nan("");
    if (options.style == ValueStyle::shape) {
        const struct {
            double value;
            std::string text;
        } rows[] = {
            {kShapeHigh, valueText(kShapeHigh) + " and above"},
            {kShapeLow, valueText(kShapeLow) + " to " + valueText(kShapeHigh)},
            {kShapeLow - 1.0, "below " + valueText(kShapeLow)},
            {none, "no data"},
        };
        for (const auto& row : rows) {
            swatch(x, y, 20, valueColour(row.value, options.style, options.range));
            label(x + 26, y + 5, row.text, nullptr);
            y += kValueLegendRow;
        }
    } else {
        const double width = 200;
        const double step = width / kScaleSteps;
        for (int i = 0; i < kScaleSteps; ++i) {
            const double v = options.range.min + (options.range.max - options.range.min) * (i + 0.5) / kScaleSteps;
            swatch(x + step * i, y, step, valueColour(v, options.style, options.range));
        }
        const double sum = options.range.min + options.range.max;
        const double mid = std::isfinite(sum) ? sum / 2 : options.range.min / 2 + options.range.max / 2;
        label(x, y + 18, valueText(options.range.min), "start");
        label(x + width / 2, y + 18, valueText(mid), "middle");
        label(x + width, y + 18, valueText(options.range.max), "end");
        y += 2 * kValueLegendRow + 6;
        swatch(x, y, 20, valueColour(none, options.style, options.range));
        label(x + 26, y + 5, "no data", nullptr);
    }
    out << "</g>\n";
}

}  // namespace

// ------------------------------------------------------------- radiate SVG

namespace {

const char* const kRadiateStyle =
    "\n.background{fill:#fff}"
    "\n.backbone{fill:none;stroke:#999;stroke-width:1.5}"
    "\n.pair{fill:none;stroke:#333;stroke-width:2.5;stroke-linecap:round}"
    "\n.pk{stroke-width:1.5}"
    "\ntext.base{font-family:sans-serif;font-size:14px;font-weight:bold;fill:#1f3a93;text-anchor:middle}"
    "\ncircle.base{fill:#fff;stroke:#1f3a93;stroke-width:1.5}"
    "\n.number{font-family:sans-serif;font-size:10px;fill:#777;text-anchor:middle}"
    "\n.end{font-family:sans-serif;font-size:11px;font-weight:bold;fill:#555;text-anchor:middle}"
    "\n.tick{stroke:#999;stroke-width:1}"
    "\n.key{stroke:#333;stroke-width:2}";

// A label of the radiate drawing, in drawing units: a number (every tenth
// base's, from a tick beside its base) or the 5' or 3' mark of an end.
struct Label {
    Point at;              // the middle of the text
    Point tickFrom, tickTo;  // the tick, none when both are the same
    std::string text;
    bool end = false;      // 5' or 3'
    double halfWidth = 0;
    double halfHeight = 0;
};

// What a label must keep clear of: the bases, the middles of the chain's
// steps and of the pairs' rungs, and the labels placed so far, in cells of
// kCell units.
class LabelRoom {
public:
    LabelRoom(const std::vector<Point>& layout, const std::vector<DrawnPair>& pairs,
              const std::vector<BackboneBend>& bends) {
        for (const Point& p : layout) {
            addPoint(p, kBaseRadius);
        }
        for (std::size_t k = 0; k + 1 < layout.size(); ++k) {
            addPoint(0.5 * (layout[k] + layout[k + 1]), kLineRadius);
        }
        for (const DrawnPair& p : pairs) {
            if (p.page == 0) {
                addPoint(0.5 * (layout[static_cast<std::size_t>(p.first)] + layout[static_cast<std::size_t>(p.second)]),
                         kLineRadius);
            }
        }
        for (const BackboneBend& b : bends) {
            addPoint(b.corner, kLineRadius);
        }
    }

    // Whether the label's box and its tick are clear of everything (the
    // tick may start at its own base).
    bool free(const Label& label, Point base) const {
        const double reach = std::hypot(label.halfWidth, label.halfHeight) + 1.5 * kCell;
        bool clear = true;
        visit(label.at, reach, [&](const Obstacle& o) {
            if (boxDistance(label, o.p) < o.radius + kMargin) {
                clear = false;
            }
            if (label.tickFrom.x != label.tickTo.x || label.tickFrom.y != label.tickTo.y) {
                if (length(o.p - base) > 1e-9 && segmentDistance(o.p, label.tickFrom, label.tickTo) < o.radius) {
                    clear = false;
                }
            }
        });
        if (!clear) {
            return false;
        }
        for (const Label& other : nearLabels(label.at)) {
            if (std::fabs(other.at.x - label.at.x) < other.halfWidth + label.halfWidth + kMargin &&
                std::fabs(other.at.y - label.at.y) < other.halfHeight + label.halfHeight + kMargin) {
                return false;
            }
        }
        return true;
    }

    void add(const Label& label) { labels_[cellKey(cellOf(label.at.x), cellOf(label.at.y))].push_back(label); }

    // The distance from p to the closest obstacle within the reach, or the reach.
    double clearance(Point p, double reach) const {
        double best = reach;
        visit(p, reach, [&](const Obstacle& o) { best = std::min(best, length(o.p - p) - o.radius); });
        return best;
    }

private:
    struct Obstacle {
        Point p;
        double radius;
    };
    static constexpr double kCell = 1.0;
    static constexpr double kBaseRadius = 0.4;
    static constexpr double kLineRadius = 0.15;
    static constexpr double kMargin = 0.08;

    static long long cellOf(double v) { return static_cast<long long>(std::floor(v / kCell)); }
    static std::uint64_t cellKey(long long cx, long long cy) {
        return (static_cast<std::uint64_t>(cx + (1LL << 31)) << 32) ^ static_cast<std::uint64_t>(cy + (1LL << 31));
    }
    void addPoint(Point p, double radius) { cells_[cellKey(cellOf(p.x), cellOf(p.y))].push_back({p, radius}); }

    template <typename F>
    void visit(Point p, double reach, F f) const {
        const long long r = static_cast<long long>(std::ceil(reach / kCell));
        for (long long dx = -r; dx <= r; ++dx) {
            for (long long dy = -r; dy <= r; ++dy) {
                const auto found = cells_.find(cellKey(cellOf(p.x) + dx, cellOf(p.y) + dy));
                if (found != cells_.end()) {
                    for (const Obstacle& o : found->second) {
                        f(o);
                    }
                }
            }
        }
    }

    std::vector<Label> nearLabels(Point p) const {
        std::vector<Label> near;
        for (long long dx = -3; dx <= 3; ++dx) {
            for (long long dy = -2; dy <= 2; ++dy) {
                const auto found = labels_.find(cellKey(cellOf(p.x) + dx, cellOf(p.y) + dy));
                if (found != labels_.end()) {
                    near.insert(near.end(), found->second.begin(), found->second.end());
                }
            }
        }
        return near;
    }

    static double boxDistance(const Label& label, Point p) {
        const double dx = std::max(0.0, std::fabs(p.x - label.at.x) - label.halfWidth);
        const double dy = std::max(0.0, std::fabs(p.y - label.at.y) - label.halfHeight);
        return std::hypot(dx, dy);
    }
    static double segmentDistance(Point p, Point a, Point b) {
        const Point d = b - a;
        const double l2 = d.x * d.x + d.y * d.y;
        const double t = l2 > 0 ? std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / l2, 0.0, 1.0) : 0.0;
        return length(p - (a + t * d));
    }

    std::unordered_map<std::uint64_t, std::vector<Obstacle>> cells_;
    std::unordered_map<std::uint64_t, std::vector<Label>> labels_;
};

// The label at the first free place around the base, starting in the
// direction given and turning both ways, nearer places first; false when
// there is none.
bool placeLabel(Label& label, Point base, Point direction, const LabelRoom& room, bool tick) {
    const double pi = std::acos(-1.0);
    const double turns[] = {0, 25, -25, 50, -50, 75, -75, 100, -100, 130, -130, 160, -160, 180};
    for (double distance : {1.4, 1.9, 2.5, 3.2, 4.0}) {
        for (double degrees : turns) {
            const double a = degrees * pi / 180.0;
            const Point d{direction.x * std::cos(a) - direction.y * std::sin(a),
                          direction.x * std::sin(a) + direction.y * std::cos(a)};
            // Far enough along d that the box clears the base.
            const double edge = std::min(std::fabs(d.x) > 1e-9 ? label.halfWidth / std::fabs(d.x) : 1e300,
                                         std::fabs(d.y) > 1e-9 ? label.halfHeight / std::fabs(d.y) : 1e300);
            const double along = (tick ? distance : distance - 0.5) + edge - 0.3;
            label.at = base + along * d;
            if (tick) {
                label.tickFrom = base + 0.45 * d;
                label.tickTo = base + (along - edge - 0.1) * d;
            } else {
                label.tickFrom = label.tickTo = base;
            }
            if (room.free(label, base)) {
                return true;
            }
        }
    }
    return false;
}

// Labels beside every base whose number (from firstNumber) is a multiple of
// ten, away from its neighbours (below the exterior line there), and the
// 5' and 3' marks beyond the ends of the chain; never on a base, a line's
// middle or another label (a number without free room around it is left
// out).
std::vector<Label> radiateLabels(const std::vector<Point>& layout, const std::vector<DrawnPair>& pairs,
                                 const std::vector<BackboneBend>& bends, long long firstNumber) {
    const std::size_t n = layout.size();
    std::vector<Label> labels;
    if (n == 0) {
        return labels;
    }
    LabelRoom room(layout, pairs, bends);
    const double pad = 0.12;
    for (bool five : {true, false}) {
        Label label;
        label.text = five ? "5'" : "3'";
        label.end = true;
        label.halfWidth = 0.4 + pad;
        label.halfHeight = 0.3;
        const std::size_t at = five ? 0 : n - 1;
        Point away = five ? Point{-1.0, 0.0} : Point{1.0, 0.0};
        if (n > 1) {
            const Point d = layout[at] - layout[five ? 1 : n - 2];
            if (length(d) > 1e-9) {
                away = (1.0 / length(d)) * d;
            }
        }
        if (placeLabel(label, layout[at], away, room, false)) {
            room.add(label);
            labels.push_back(label);
        }
    }
    const long long first = ((firstNumber % 10) + 10) % 10;
    for (std::size_t k = static_cast<std::size_t>((10 - first) % 10); k < n; k += 10) {
        const long long number = static_cast<long long>(k) + firstNumber;
        if (number == 0) {
            continue;
        }
        Label label;
        label.text = std::to_string(number);
        label.halfWidth = 0.15 * static_cast<double>(label.text.size()) + pad;
        label.halfHeight = 0.28;
        const Point before = layout[k == 0 ? 0 : k - 1];
        const Point after = layout[k + 1 < n ? k + 1 : k];
        Point normal = perp(after - before);
        if (length(normal) < 1e-9) {
            normal = {0.0, -1.0};
        }
        normal = (1.0 / length(normal)) * normal;
        if (std::fabs(layout[k].y) < 1e-9 && std::fabs(before.y) < 1e-9 && std::fabs(after.y) < 1e-9) {
            normal = {0.0, -1.0};
        } else if (room.clearance(layout[k] - 1.5 * normal, 3.0) > room.clearance(layout[k] + 1.5 * normal, 3.0)) {
            normal = -1.0 * normal;
        }
        if (placeLabel(label, layout[k], normal, room, true)) {
            room.add(label);
            labels.push_back(label);
        }
    }
    return labels;
}

// The control point of the bow of a pseudoknotted pair from a to b, to the
// right of the way from a to b in pixels (y down), and the bow's middle, its
// point furthest from the pair, in drawing units (y up), where the same side
// is the left.
Point bowControl(Point a, Point b) {
    return 0.5 * (a + b) + 0.25 * perp(b - a);
}
Point bowMiddle(Point a, Point b) {
    return 0.5 * (a + b) - 0.125 * perp(b - a);
}

// The picture's frame: the extent of everything drawn, in drawing units,
// and the way from drawing units (y up) to pixels (y down) inside a margin.
class RadiateFrame {
public:
    RadiateFrame(const std::vector<Point>& layout, const std::vector<DrawnPair>& pairs,
                 const std::vector<Label>& labels, const std::vector<BackboneBend>& bends) {
        for (const Point& p : layout) {
            extend(p);
        }
        // The pseudoknotted pairs' bows, which may reach beyond the bases.
        for (const DrawnPair& pair : pairs) {
            if (pair.page != 0) {
                const Point a = layout[static_cast<std::size_t>(pair.first)];
                const Point b = layout[static_cast<std::size_t>(pair.second)];
                extend(bowMiddle(a, b));
            }
        }
        for (const Label& label : labels) {
            extend(label.at - Point{label.halfWidth, label.halfHeight});
            extend(label.at + Point{label.halfWidth, label.halfHeight});
        }
        for (const BackboneBend& b : bends) {
            extend(b.corner);
        }
    }
    double width() const { return (maxX_ - minX_) * kUnit + 2 * kPad; }
    double height() const { return (maxY_ - minY_) * kUnit + 2 * kPad; }
    Point px(const Point& p) const { return Point{(p.x - minX_) * kUnit + kPad, (maxY_ - p.y) * kUnit + kPad}; }

private:
    static constexpr double kUnit = kRadiatePixelsPerUnit;
    static constexpr double kPad = 20.0;

    void extend(Point p) {
        if (first_) {
            minX_ = maxX_ = p.x;
            minY_ = maxY_ = p.y;
            first_ = false;
        }
        minX_ = std::min(minX_, p.x);
        maxX_ = std::max(maxX_, p.x);
        minY_ = std::min(minY_, p.y);
        maxY_ = std::max(maxY_, p.y);
    }

    double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
    bool first_ = true;
};

// Along the chain, through the empty corners of the loops: one path per
// strand, so that no line joins the end of a strand to the next one's start.
void writeBackbone(SvgText& out, const std::vector<Point>& layout, const std::vector<BackboneBend>& bends,
                   const RadiateFrame& frame, const std::vector<unsigned int>& strandStarts) {
    std::size_t bend = 0;
    std::size_t strand = 0;
    for (std::size_t k = 0; k < layout.size(); ++k) {
        const bool starts = k == 0 || (strand < strandStarts.size() && strandStarts[strand] == k);
        if (starts && k > 0) {
            ++strand;
            out << "\"/>\n";
        }
        out << (starts ? "<path class=\"backbone\" d=\"M" : "L");
        const Point p = frame.px(layout[k]);
        out.fixed1(p.x) << ' ';
        out.fixed1(p.y);
        const bool lastOfStrand = strand < strandStarts.size() && strandStarts[strand] == k + 1;
        for (; bend < bends.size() && bends[bend].after <= static_cast<long long>(k); ++bend) {
            if (lastOfStrand) {
                continue;  // a corner between two strands is on no line
            }
            const Point c = frame.px(bends[bend].corner);
            out << 'L';
            out.fixed1(c.x) << ' ';
            out.fixed1(c.y);
        }
    }
    out << "\"/>\n";
}

// A line; the pair, when given, adds the positions of a pair element.
void writeLine(SvgText& out, const char* classes, Point from, Point to, const DrawnPair* pair = nullptr,
               const DrawingOptions* options = nullptr) {
    out << "<line class=\"" << classes << '"';
    if (pair != nullptr) {
        writePairData(out, *pair, *options);
    }
    out << " x1=\"";
    out.fixed1(from.x) << "\" y1=\"";
    out.fixed1(from.y) << "\" x2=\"";
    out.fixed1(to.x) << "\" y2=\"";
    out.fixed1(to.y) << "\"/>\n";
}

// A nested pair: a short rung between the letters a and b (in pixels).
void writeRung(SvgText& out, Point a, Point b, const DrawnPair& pair, const DrawingOptions& options) {
    const Point d = b - a;
    const double dist = length(d);
    const double cut = dist > 1e-9 ? std::min(0.3 * kRadiatePixelsPerUnit, 0.45 * dist) / dist : 0.0;
    writeLine(out, "pair", a + cut * d, b - cut * d, &pair, &options);
}

// A pseudoknotted pair: a bow to the side of the pair from a to b (in
// pixels), in its page's colour; as the soft background of a highlighted
// pair, with the class given instead.
void writeBow(SvgText& out, Point a, Point b, const DrawnPair& pair, const DrawingOptions& options,
              const char* background = nullptr) {
    const Point control = bowControl(a, b);
    if (background != nullptr) {
        out << "<path class=\"" << background << "\" style=\"fill:none;stroke-width:10\" d=\"M";
    } else {
        out << "<path class=\"pair pk p";
        out.integer(pageColour(pair.page)) << '"';
        writePairData(out, pair, options);
        out << " d=\"M";
    }
    out.fixed1(a.x) << ' ';
    out.fixed1(a.y) << 'Q';
    out.fixed1(control.x) << ' ';
    out.fixed1(control.y) << ' ';
    out.fixed1(b.x) << ' ';
    out.fixed1(b.y) << "\"/>\n";
}

// The bases as letters of the sequence, or as circles when there is none.
void writeBases(SvgText& out, const std::vector<Point>& layout, const std::string& sequence,
                const RadiateFrame& frame, const DrawingOptions& options) {
    for (std::size_t k = 0; k < layout.size(); ++k) {
        const Point p = frame.px(layout[k]);
        if (sequence.empty()) {
            out << "<circle class=\"base";
            writeBaseClassAndData(out, k, sequence, options);
            out << "\" cx=\"";
            out.fixed1(p.x) << "\" cy=\"";
            out.fixed1(p.y) << "\" r=\"";
            out.fixed1(kRadiateBaseSize / 2) << "\"/>\n";
        } else {
            out << "<text class=\"base";
            writeBaseClassAndData(out, k, sequence, options);
            out << "\" x=\"";
            out.fixed1(p.x) << "\" y=\"";
            out.fixed1(p.y) << kCentred;
            appendLetter(out, sequence[k]);
            out << "</text>\n";
        }
    }
}

// The soft background of the highlighted positions, and of the pairs whose
// two positions are both highlighted.
void writeRadiateHighlights(SvgText& out, const std::vector<DrawnPair>& pairs, const std::vector<Point>& layout,
                            const RadiateFrame& frame, const DrawingOptions& options) {
    out << "<g id=\"highlights\">\n";
    for (const DrawnPair& pair : pairs) {
        const std::size_t i = static_cast<std::size_t>(pair.first);
        const std::size_t j = static_cast<std::size_t>(pair.second);
        if (!highlighted(options, i) || !highlighted(options, j)) {
            continue;
        }
        const Point a = frame.px(layout[i]);
        const Point b = frame.px(layout[j]);
        if (pair.page == 0) {
            out << "<line class=\"highlight\" style=\"stroke-width:12\" x1=\"";
            out.fixed1(a.x) << "\" y1=\"";
            out.fixed1(a.y) << "\" x2=\"";
            out.fixed1(b.x) << "\" y2=\"";
            out.fixed1(b.y) << "\"/>\n";
        } else {
            writeBow(out, a, b, pair, options, "highlight");
        }
    }
    for (std::size_t k = 0; k < layout.size(); ++k) {
        if (highlighted(options, k)) {
            const Point p = frame.px(layout[k]);
            writeDisc(out, "highlight", p.x, p.y, 0.6 * kRadiatePixelsPerUnit, "");
        }
    }
    out << "</g>\n";
}

// The numbers with their ticks, and the 5' and 3' marks.
void writeLabels(SvgText& out, const std::vector<Label>& labels, const RadiateFrame& frame) {
    for (const Label& label : labels) {
        if (label.tickFrom.x != label.tickTo.x || label.tickFrom.y != label.tickTo.y) {
            writeLine(out, "tick", frame.px(label.tickFrom), frame.px(label.tickTo));
        }
    }
    for (const Label& label : labels) {
        const Point p = frame.px(label.at);
        out << (label.end ? "<text class=\"end\" x=\"" : "<text class=\"number\" x=\"");
        out.fixed1(p.x) << "\" y=\"";
        out.fixed1(p.y) << kCentred;
        appendLetter(out, label.text[0]);
        for (std::size_t c = 1; c < label.text.size(); ++c) {
            appendLetter(out, label.text[c]);
        }
        out << "</text>\n";
    }
}

}  // namespace

std::string radiateSvg(const std::vector<DrawnPair>& pairs, const std::vector<Point>& layout,
                       const std::vector<BackboneBend>& bends, const std::string& sequence,
                       const std::string& name, const DrawingOptions& options) {
    const std::size_t n = layout.size();
    const std::vector<Label> labels = radiateLabels(layout, pairs, bends, options.firstNumber);
    const RadiateFrame frame(layout, pairs, labels, bends);
    const std::vector<int> pages = legendPages(pairs);

    SvgText out(200 * n + 1024);
    const double legends = frame.height() + legendHeight(pages);
    openSvg(out, frame.width(), legends + valueLegendHeight(options), name,
            (std::string(kRadiateStyle) + kPageColours + (hasData(options) ? kDataStyle : "")).c_str());
    if (n > 0) {
        writeBackbone(out, layout, bends, frame, options.strandStarts);
    }
    if (!options.highlighted.empty()) {
        writeRadiateHighlights(out, pairs, layout, frame, options);
    }
    out << "<g id=\"pairs\">\n";
    for (const DrawnPair& pair : pairs) {
        const Point a = frame.px(layout[static_cast<std::size_t>(pair.first)]);
        const Point b = frame.px(layout[static_cast<std::size_t>(pair.second)]);
        if (pair.page == 0) {
            writeRung(out, a, b, pair, options);
        } else {
            writeBow(out, a, b, pair, options);
        }
    }
    out << "</g>\n";
    if (!options.values.empty()) {
        out << "<g id=\"value-discs\">\n";
        for (std::size_t k = 0; k < n; ++k) {
            const Point p = frame.px(layout[k]);
            writeValueDisc(out, k, p.x, p.y, 0.36 * kRadiatePixelsPerUnit, options);
        }
        out << "</g>\n";
    }
    out << "<g id=\"bases\">\n";
    writeBases(out, layout, sequence, frame, options);
    out << "</g>\n<g id=\"numbers\">\n";
    writeLabels(out, labels, frame);
    out << "</g>\n";
    writeLegend(out, pages, 20.0, frame.height());
    writeValueLegend(out, options, 20.0, legends);
    out << "</svg>\n";
    return out.take();
}

// ------------------------------------------------------------ arc diagram

long long arcRise(long long span) {
    // Half ellipses half as high as wide up to 200 pixels, then rising with
    // the square root of the width: long-range arcs stay within a few
    // hundred pixels and nested arcs still do not cross.
    const long long half = span / 2;
    if (half <= 100) {
        return (half + 1) / 2;
    }
    return std::llround(5.0 * std::sqrt(static_cast<double>(half)));
}

ArcGeometry arcGeometry(const std::vector<DrawnPair>& pairs, std::size_t length, bool haveSequence) {
    ArcGeometry g;
    g.step = length <= 1000 ? 12 : (length <= 4000 ? 4 : 2);
    g.letters = haveSequence && g.step >= 12;
    g.numberEvery = 10;
    for (long long every : {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000}) {
        g.numberEvery = every;
        if (every * g.step >= 50) {
            break;
        }
    }
    long long up = 0;
    long long down = 0;
    for (const DrawnPair& p : pairs) {
        const long long rise = arcRise((p.second - p.first) * g.step);
        (p.page == 0 ? up : down) = std::max(p.page == 0 ? up : down, rise);
    }
    // Letters stand between the feet of the arcs above and the backbone
    // line below them.
    const long long half = g.letters ? 8 : 0;
    g.margin = 20;
    g.baseline = g.margin + up + 10 + half;
    g.arcFoot = g.baseline - half;
    g.line = g.baseline + half;
    g.width = 2 * g.margin + (length > 0 ? static_cast<long long>(length) - 1 : 0) * g.step;
    g.height = g.line + std::max<long long>(down, 24) + g.margin;
    return g;
}

namespace {

const char* const kArcStyle =
    "\n.background{fill:#fff}"
    "\n.backbone{stroke:#999;stroke-width:1}"
    "\n.pair{fill:none;stroke:#1f77b4;stroke-width:1}"
    "\ntext.base{font-family:monospace;font-size:11px;fill:#222;text-anchor:middle}"
    "\ncircle.base{fill:#555}"
    "\n.number{font-family:sans-serif;font-size:10px;fill:#777;text-anchor:middle}"
    "\n.key{stroke:#1f77b4;stroke-width:2}";

}  // namespace

std::string arcDiagramSvg(const std::vector<DrawnPair>& pairs, std::size_t length, const std::string& sequence,
                          const std::string& name, const DrawingOptions& options) {
    const ArcGeometry g = arcGeometry(pairs, length, !sequence.empty());
    const std::vector<int> pages = legendPages(pairs);
    SvgText out(64 * length + 64 * pairs.size() + 2048);
    const double legends = static_cast<double>(g.height) + legendHeight(pages);
    openSvg(out, static_cast<double>(g.width), legends + valueLegendHeight(options), name,
            (std::string(kArcStyle) + kPageColours + (hasData(options) ? kDataStyle : "")).c_str());
    // One line per strand.
    long long from = 0;
    for (std::size_t strand = 0; strand <= options.strandStarts.size(); ++strand) {
        const long long to = strand < options.strandStarts.size() ? options.strandStarts[strand]
                                                                   : std::max<long long>(static_cast<long long>(length), 1);
        out << "<line class=\"backbone\" x1=\"";
        out.integer(g.margin + from * g.step) << "\" y1=\"";
        out.integer(g.line) << "\" x2=\"";
        out.integer(g.margin + (to - 1) * g.step) << "\" y2=\"";
        out.integer(g.line) << "\"/>\n";
        from = to;
    }
    // The arc of a pair: its path's d attribute.
    auto writeArc = [&](const DrawnPair& p) {
        const long long x1 = g.margin + p.first * g.step;
        const long long x2 = g.margin + p.second * g.step;
        const long long y = p.page == 0 ? g.arcFoot : g.line;
        out << " d=\"M";
        out.integer(x1) << ' ';
        out.integer(y) << 'A';
        out.integer((x2 - x1) / 2) << ' ';
        out.integer(arcRise(x2 - x1)) << " 0 0 " << (p.page == 0 ? '1' : '0') << ' ';
        out.integer(x2) << ' ';
        out.integer(y) << "\"/>\n";
    };
    if (!options.highlighted.empty()) {
        out << "<g id=\"highlights\">\n";
        for (const DrawnPair& p : pairs) {
            if (highlighted(options, static_cast<std::size_t>(p.first)) &&
                highlighted(options, static_cast<std::size_t>(p.second))) {
                out << "<path class=\"highlight\" style=\"fill:none;stroke-width:6\"";
                writeArc(p);
            }
        }
        for (std::size_t k = 0; k < length; ++k) {
            if (highlighted(options, k)) {
                out << "<rect class=\"highlight\" x=\"";
                out.fixed1(static_cast<double>(g.margin + static_cast<long long>(k) * g.step) - g.step / 2.0)
                    << "\" y=\"";
                out.integer(g.arcFoot - 2) << "\" width=\"";
                out.integer(g.step) << "\" height=\"";
                out.integer(g.line - g.arcFoot + 4) << "\"/>\n";
            }
        }
        out << "</g>\n";
    }
    out << "<g id=\"pairs\">\n";
    for (const DrawnPair& p : pairs) {
        if (p.page == 0) {
            out << "<path class=\"pair\"";
        } else {
            out << "<path class=\"pair pk p";
            out.integer(pageColour(p.page)) << '"';
        }
        writePairData(out, p, options);
        writeArc(p);
    }
    out << "</g>\n";
    if (!options.values.empty()) {
        out << "<g id=\"value-discs\">\n";
        const double r = std::max(1.0, 0.5 * static_cast<double>(g.step));
        for (std::size_t k = 0; k < length; ++k) {
            writeValueDisc(out, k, static_cast<double>(g.margin + static_cast<long long>(k) * g.step),
                           static_cast<double>(g.baseline), r, options);
        }
        out << "</g>\n";
    }
    out << "<g id=\"bases\">\n";
    const long long radius10 = g.step * 3;  // the circle radius in tenths of a pixel
    for (std::size_t k = 0; k < length; ++k) {
        const long long x = g.margin + static_cast<long long>(k) * g.step;
        if (g.letters) {
            out << "<text class=\"base";
            writeBaseClassAndData(out, k, sequence, options);
            out << "\" x=\"";
            out.integer(x) << "\" y=\"";
            out.integer(g.baseline) << kCentred;
            appendLetter(out, sequence[k]);
            out << "</text>\n";
        } else {
            out << "<circle class=\"base";
            writeBaseClassAndData(out, k, sequence, options);
            out << "\" cx=\"";
            out.integer(x) << "\" cy=\"";
            out.integer(g.baseline) << "\" r=\"";
            out.fixed1(static_cast<double>(radius10) / 10.0) << "\"/>\n";
        }
    }
    out << "</g>\n<g id=\"numbers\">\n";
    // Every numberEvery-th number from options.firstNumber on.
    const long long every = g.numberEvery;
    const long long firstNumber = options.firstNumber;
    long long k = ((every - firstNumber % every) % every + every) % every;  // the first base with such a number
    for (; k < static_cast<long long>(length); k += every) {
        if (k + firstNumber == 0) {
            continue;
        }
        out << "<text class=\"number\" x=\"";
        out.integer(g.margin + k * g.step) << "\" y=\"";
        out.integer(g.line + 18) << "\">";
        out.integer(k + firstNumber) << "</text>\n";
    }
    out << "</g>\n";
    writeLegend(out, pages, static_cast<double>(g.margin), static_cast<double>(g.height));
    writeValueLegend(out, options, static_cast<double>(g.margin), legends);
    out << "</svg>\n";
    return out.take();
}

std::string xmlEscape(const std::string& text) {
    SvgText out(text.size() + 16);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8Length(text, at);
        if (length > 0) {
            out << text.substr(at, length);
            at += length;
        } else {
            appendLetter(out, text[at]);
            ++at;
        }
    }
    return out.take();
}

bool looksLikeSvg(const FirstLines& lines) {
    // The first line: a later line starting so (a Stockholm row named
    // "<svg1") is no drawing.
    return lines.first.starts_with("<?xml") || lines.first.starts_with("<svg");
}
