// The SVG pictures of a structure: the pairs to draw and their pages, the
// radiate layout with its search for free room between branches, the arc
// diagram's geometry, and the SVG text of both, formatted into one buffer.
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
    std::vector<Point> cached;  // every base of the subtree in the helix's frame (small subtrees only)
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

// The pairs of element indices (closing helix 0, loop elements from 1) that
// have two bases closer than kCrowded, each pair once.
std::vector<std::pair<std::size_t, std::size_t>> crowdedElements(
    const std::vector<std::vector<Point>>& elementPoints) {
    struct Entry {
        std::size_t element;
        Point p;
    };
    std::unordered_map<std::uint64_t, std::vector<Entry>> grid;
    auto key = [](long long cx, long long cy) {
        return (static_cast<std::uint64_t>(cx + (1LL << 31)) << 32) ^ static_cast<std::uint64_t>(cy + (1LL << 31));
    };
    for (std::size_t e = 0; e < elementPoints.size(); ++e) {
        for (const Point& p : elementPoints[e]) {
            grid[key(std::llround(std::floor(p.x)), std::llround(std::floor(p.y)))].push_back({e, p});
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>> crowded;
    for (std::size_t e = 0; e < elementPoints.size(); ++e) {
        for (const Point& p : elementPoints[e]) {
            const long long cx = std::llround(std::floor(p.x));
            const long long cy = std::llround(std::floor(p.y));
            for (long long dx = -1; dx <= 1; ++dx) {
                for (long long dy = -1; dy <= 1; ++dy) {
                    const auto found = grid.find(key(cx + dx, cy + dy));
                    if (found == grid.end()) {
                        continue;
                    }
                    for (const Entry& other : found->second) {
                        if (other.element > e && length(other.p - p) < kCrowded) {
                            crowded.emplace_back(e, other.element);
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

// The points of each loop element on the loop as shaped (its base, or the
// kept points of its inner helix placed on its side), after the closing
// helix's ladder at elementPoints[0].
void placeElementPoints(const LoopTree& tree, const Helix& h, const LoopShape& shape,
                        std::vector<std::vector<Point>>& elementPoints) {
    for (std::size_t e = 0; e < h.loop.size(); ++e) {
        std::vector<Point>& points = elementPoints[e + 1];
        points.clear();
        if (h.loop[e].position >= 0) {
            points.push_back(shape.corners[shape.cornerOf[e]]);
        } else {
            const Placement p = sidePlacement(shape, shape.cornerOf[e]);
            for (const Point& q : tree.helices[h.loop[e].helix].cached) {
                points.push_back(place(p, q));
            }
        }
    }
}

// One more empty corner right after each of two crowded elements, so that
// both ways round the loop between them grow; at most one per gap and round.
// Adds the corners made to extra.
void widenCrowded(const std::vector<std::pair<std::size_t, std::size_t>>& crowded, std::vector<int>& gaps,
                  std::size_t& extra) {
    std::vector<bool> widened(gaps.size(), false);
    for (const auto& [a, b] : crowded) {
        for (const std::size_t gap : {a, b}) {
            if (!widened[gap]) {
                widened[gap] = true;
                ++gaps[gap];
                ++extra;
            }
        }
    }
}

// The search for free room: empty corners are added between crowded
// elements and the loop shaped anew until no two elements crowd each other,
// or the corners added reach a bound that keeps the search linear.
void searchFreeRoom(const LoopTree& tree, const Helix& h, std::vector<int>& gaps, LoopShape& shape) {
    std::vector<std::vector<Point>> elementPoints(h.loop.size() + 1);
    ladderPoints(h, elementPoints[0]);
    const std::size_t extraBound = 2 * h.size + 20;
    std::size_t extra = 0;
    for (int round = 0; round < 400; ++round) {
        placeElementPoints(tree, h, shape, elementPoints);
        const auto crowded = crowdedElements(elementPoints);
        if (crowded.empty() || extra >= extraBound) {
            break;
        }
        widenCrowded(crowded, gaps, extra);
        shape = shapeLoop(h, gaps);
    }
}

// The loop's bases on their corners, its inner helices on their sides, and
// the empty corners after the closing 5' base and after each element as
// bends; then the ladder of h itself.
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
    for (long long k = 0; k < h.pairs; ++k) {
        const double y = static_cast<double>(k) * kBaseSpacing;
        local[static_cast<std::size_t>(h.first + k)] = {-0.5 * kBaseSpacing, y};
        local[static_cast<std::size_t>(h.last - k)] = {0.5 * kBaseSpacing, y};
    }
}

// The extent of h's subtree, from the subtree's points where they are kept
// (search), else from the extents of the inner helices (their corners
// placed); the inner helices' points are let go, and h keeps its own when
// searched.
void measureSubtree(LoopTree& tree, Helix& h, const std::vector<Point>& local, bool search) {
    std::vector<Point> points;
    ladderPoints(h, points);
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
        } else {
            const double top = static_cast<double>(child.size) * kBaseSpacing;  // no subtree reaches further
            for (const Point& q : {Point{child.minX, -top}, Point{child.maxX, -top}, Point{child.minX, top},
                                   Point{child.maxX, top}}) {
                corners4.push_back(place(child.placement, q));
            }
        }
        std::vector<Point>().swap(child.cached);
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
        h.cached = std::move(points);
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
    measureSubtree(tree, h, local, search);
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

    // The exterior loop along the x axis, left to right; the subtrees side
    // by side, one unit apart, the unpaired bases clear of their low parts.
    const double none = -std::numeric_limits<double>::infinity();
    double cursor = 0.0;      // the next free place on the line
    double lastRight = none;  // right end of every subtree placed so far
    double lastLow = none;    // right end of their parts near the line
    double lastBase = none;   // the last unpaired base on the line
    for (const LoopElement& e : tree.exterior) {
        if (e.position >= 0) {
            const double x = std::max(cursor, lastLow + kBaseSpacing);
            local[static_cast<std::size_t>(e.position)] = {x, 0.0};
            lastBase = x;
            cursor = x + kBaseSpacing;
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
        std::vector<Point>().swap(h.cached);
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
        std::stable_sort(bends->begin(), bends->end(),
                         [](const BackboneBend& a, const BackboneBend& b) { return a.after < b.after; });
    }
    return layout;
}

// ------------------------------------------------------------- radiate SVG

namespace {

const char* const kRadiateStyle =
    "\n.background{fill:#fff}"
    "\n.backbone{fill:none;stroke:#999;stroke-width:1.5}"
    "\n.pair{fill:none;stroke:#333;stroke-width:2.5;stroke-linecap:round}"
    "\n.pk{stroke:#d62728;stroke-width:1.5}"
    "\ntext.base{font-family:sans-serif;font-size:14px;font-weight:bold;fill:#1f3a93;"
    "text-anchor:middle}"
    "\ncircle.base{fill:#fff;stroke:#1f3a93;stroke-width:1.5}"
    "\n.number{font-family:sans-serif;font-size:10px;fill:#777;text-anchor:middle}\n";

// A number label beside a base: the base's index and where the number goes.
using NumberLabel = std::pair<std::size_t, Point>;

// Number labels beside every tenth base, away from its neighbours (below
// the line for the bases of the exterior line).
std::vector<NumberLabel> numberLabels(const std::vector<Point>& layout) {
    const std::size_t n = layout.size();
    std::vector<NumberLabel> labels;
    for (std::size_t k = 9; k < n; k += 10) {
        const Point before = layout[k == 0 ? 0 : k - 1];
        const Point after = layout[k + 1 < n ? k + 1 : k];
        Point normal = perp(after - before);
        if (length(normal) < 1e-9) {
            normal = {0.0, -1.0};
        }
        normal = (1.0 / length(normal)) * normal;
        if (std::fabs(layout[k].y) < 1e-9 && std::fabs(before.y) < 1e-9 && std::fabs(after.y) < 1e-9) {
            normal = {0.0, -1.0};
        }
        labels.emplace_back(k, layout[k] + (1.2 * kBaseSpacing) * normal);
    }
    return labels;
}

// The picture's frame: the extent of everything drawn, in drawing units,
// and the way from drawing units (y up) to pixels (y down) inside a margin.
class RadiateFrame {
public:
    RadiateFrame(const std::vector<Point>& layout, const std::vector<NumberLabel>& labels,
                 const std::vector<BackboneBend>& bends) {
        for (const Point& p : layout) {
            extend(p);
        }
        for (const auto& label : labels) {
            extend(label.second);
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

// Along the chain, through the empty corners of the loops.
void writeBackbone(SvgText& out, const std::vector<Point>& layout, const std::vector<BackboneBend>& bends,
                   const RadiateFrame& frame) {
    out << "<path class=\"backbone\" d=\"M";
    std::size_t bend = 0;
    for (std::size_t k = 0; k < layout.size(); ++k) {
        const Point p = frame.px(layout[k]);
        if (k > 0) {
            out << 'L';
        }
        out.fixed1(p.x) << ' ';
        out.fixed1(p.y);
        for (; bend < bends.size() && bends[bend].after <= static_cast<long long>(k); ++bend) {
            const Point c = frame.px(bends[bend].corner);
            out << 'L';
            out.fixed1(c.x) << ' ';
            out.fixed1(c.y);
        }
    }
    out << "\"/>\n";
}

// A nested pair: a short rung between the letters a and b (in pixels).
void writeRung(SvgText& out, Point a, Point b) {
    const Point d = b - a;
    const double dist = length(d);
    const double cut = dist > 1e-9 ? std::min(0.3 * kRadiatePixelsPerUnit, 0.45 * dist) / dist : 0.0;
    const Point from = a + cut * d;
    const Point to = b - cut * d;
    out << "<line class=\"pair\" x1=\"";
    out.fixed1(from.x) << "\" y1=\"";
    out.fixed1(from.y) << "\" x2=\"";
    out.fixed1(to.x) << "\" y2=\"";
    out.fixed1(to.y) << "\"/>\n";
}

// A pseudoknotted pair: a bow to the side of the pair from a to b (in pixels).
void writeBow(SvgText& out, Point a, Point b) {
    const Point control = 0.5 * (a + b) + 0.25 * perp(b - a);
    out << "<path class=\"pair pk\" d=\"M";
    out.fixed1(a.x) << ' ';
    out.fixed1(a.y) << 'Q';
    out.fixed1(control.x) << ' ';
    out.fixed1(control.y) << ' ';
    out.fixed1(b.x) << ' ';
    out.fixed1(b.y) << "\"/>\n";
}

// The bases as letters of the sequence, or as circles when there is none.
void writeBases(SvgText& out, const std::vector<Point>& layout, const std::string& sequence,
                const RadiateFrame& frame) {
    for (std::size_t k = 0; k < layout.size(); ++k) {
        const Point p = frame.px(layout[k]);
        if (sequence.empty()) {
            out << "<circle class=\"base\" cx=\"";
            out.fixed1(p.x) << "\" cy=\"";
            out.fixed1(p.y) << "\" r=\"";
            out.fixed1(kRadiateBaseSize / 2) << "\"/>\n";
        } else {
            out << "<text class=\"base\" x=\"";
            out.fixed1(p.x) << "\" y=\"";
            out.fixed1(p.y) << kCentred;
            appendLetter(out, sequence[k]);
            out << "</text>\n";
        }
    }
}

}  // namespace

std::string radiateSvg(const std::vector<DrawnPair>& pairs, const std::vector<Point>& layout,
                       const std::vector<BackboneBend>& bends, const std::string& sequence,
                       const std::string& name) {
    const std::size_t n = layout.size();
    const std::vector<NumberLabel> labels = numberLabels(layout);
    const RadiateFrame frame(layout, labels, bends);

    SvgText out(200 * n + 1024);
    openSvg(out, frame.width(), frame.height(), name, kRadiateStyle);
    if (n > 0) {
        writeBackbone(out, layout, bends, frame);
    }
    out << "<g id=\"pairs\">\n";
    for (const DrawnPair& pair : pairs) {
        const Point a = frame.px(layout[static_cast<std::size_t>(pair.first)]);
        const Point b = frame.px(layout[static_cast<std::size_t>(pair.second)]);
        if (pair.page == 0) {
            writeRung(out, a, b);
        } else {
            writeBow(out, a, b);
        }
    }
    out << "</g>\n<g id=\"bases\">\n";
    writeBases(out, layout, sequence, frame);
    out << "</g>\n<g id=\"numbers\">\n";
    for (const auto& [k, at] : labels) {
        const Point p = frame.px(at);
        out << "<text class=\"number\" x=\"";
        out.fixed1(p.x) << "\" y=\"";
        out.fixed1(p.y) << kCentred;
        out.integer(static_cast<long long>(k) + 1) << "</text>\n";
    }
    out << "</g>\n</svg>\n";
    return out.take();
}

// ------------------------------------------------------------ arc diagram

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
        // Half ellipses half as high as wide.
        const long long rise = ((p.second - p.first) * g.step + 3) / 4;
        (p.page == 0 ? up : down) = std::max(p.page == 0 ? up : down, rise);
    }
    g.margin = 20;
    g.baseline = g.margin + up + 10;
    g.width = 2 * g.margin + (length > 0 ? static_cast<long long>(length) - 1 : 0) * g.step;
    g.height = g.baseline + std::max<long long>(down, 24) + g.margin;
    return g;
}

namespace {

const char* const kArcStyle =
    "\n.background{fill:#fff}"
    "\n.backbone{stroke:#999;stroke-width:1}"
    "\n.pair{fill:none;stroke:#1f77b4;stroke-width:1}"
    "\n.pk{stroke:#d62728}.p2{stroke:#2ca02c}.p3{stroke:#9467bd}.p4{stroke:#ff7f0e}.p5{stroke:#8c564b}"
    ".p6{stroke:#e377c2}"
    "\ntext.base{font-family:monospace;font-size:11px;fill:#222;text-anchor:middle}"
    "\ncircle.base{fill:#555}"
    "\n.number{font-family:sans-serif;font-size:10px;fill:#777;text-anchor:middle}\n";

}  // namespace

std::string arcDiagramSvg(const std::vector<DrawnPair>& pairs, std::size_t length, const std::string& sequence,
                          const std::string& name) {
    const ArcGeometry g = arcGeometry(pairs, length, !sequence.empty());
    SvgText out(64 * length + 64 * pairs.size() + 2048);
    openSvg(out, static_cast<double>(g.width), static_cast<double>(g.height), name, kArcStyle);
    const long long y = g.baseline;
    const long long last = g.margin + (length > 0 ? static_cast<long long>(length) - 1 : 0) * g.step;
    out << "<line class=\"backbone\" x1=\"";
    out.integer(g.margin) << "\" y1=\"";
    out.integer(y) << "\" x2=\"";
    out.integer(last) << "\" y2=\"";
    out.integer(y) << "\"/>\n<g id=\"pairs\">\n";
    for (const DrawnPair& p : pairs) {
        const long long x1 = g.margin + p.first * g.step;
        const long long x2 = g.margin + p.second * g.step;
        const long long r = (x2 - x1) / 2;
        if (p.page == 0) {
            out << "<path class=\"pair\" d=\"M";
        } else {
            out << "<path class=\"pair pk p";
            out.integer((p.page - 1) % 6 + 1) << "\" d=\"M";
        }
        out.integer(x1) << ' ';
        out.integer(y) << 'A';
        out.integer(r) << ' ';
        out.fixed1(static_cast<double>(r) / 2.0) << " 0 0 " << (p.page == 0 ? '1' : '0') << ' ';
        out.integer(x2) << ' ';
        out.integer(y) << "\"/>\n";
    }
    out << "</g>\n<g id=\"bases\">\n";
    const long long radius10 = g.step * 3;  // the circle radius in tenths of a pixel
    for (std::size_t k = 0; k < length; ++k) {
        const long long x = g.margin + static_cast<long long>(k) * g.step;
        if (g.letters) {
            out << "<text class=\"base\" x=\"";
            out.integer(x) << "\" y=\"";
            out.integer(y) << kCentred;
            appendLetter(out, sequence[k]);
            out << "</text>\n";
        } else {
            out << "<circle class=\"base\" cx=\"";
            out.integer(x) << "\" cy=\"";
            out.integer(y) << "\" r=\"";
            out.fixed1(static_cast<double>(radius10) / 10.0) << "\"/>\n";
        }
    }
    out << "</g>\n<g id=\"numbers\">\n";
    for (long long k = g.numberEvery; k <= static_cast<long long>(length); k += g.numberEvery) {
        out << "<text class=\"number\" x=\"";
        out.integer(g.margin + (k - 1) * g.step) << "\" y=\"";
        out.integer(y + 18) << "\">";
        out.integer(k) << "</text>\n";
    }
    out << "</g>\n</svg>\n";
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
    return lines.data.starts_with("<?xml") || lines.data.starts_with("<svg");
}
