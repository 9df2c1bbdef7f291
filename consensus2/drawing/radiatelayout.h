// The radiate layout of a structure's nested pairs, as coordinates: loops as
// regular polygons of unit sides, helices as straight ladders, every loop's
// branches given room so that no two parts of the picture meet, the exterior
// loop along a line or round a ring. svgdrawing writes it as SVG.
#ifndef RIBOMORPH_RADIATELAYOUT_H
#define RIBOMORPH_RADIATELAYOUT_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// One base pair to draw, 0-based, first < second. Page 0 holds the nested
// pairs; a pair on a later page is pseudoknotted (the page the dotbracket
// notation puts it on; kMaxBracketPages when no page takes it).
struct DrawnPair {
    long long first = 0;
    long long second = 0;
    int page = 0;
};

struct Point {
    double x = 0.0;
    double y = 0.0;
};

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(double s, Point a) { return {s * a.x, s * a.y}; }
// The vector turned a quarter counterclockwise (y up).
inline Point perp(Point a) { return {-a.y, a.x}; }
// sqrt(x * x + y * y) without overflow or underflow, as std::hypot computes
// it where the C library is GNU's (one square root and one correction, in
// basic operations only), so that every machine and tool chain draws the
// same bits: libraries' hypot differ in the last bit, and a drawing that
// compares two distances may then choose otherwise.
inline double hypotKernel(double ax, double ay) {
    // ax >= ay > 0, neither so large nor so small that its square leaves the
    // normal range.
    double h = std::sqrt(ax * ax + ay * ay);
    double t1 = 0.0;
    double t2 = 0.0;
    if (h <= 2.0 * ay) {
        const double delta = h - ay;
        t1 = ax * (2.0 * delta - ax);
        t2 = (delta - 2.0 * (ax - ay)) * delta;
    } else {
        const double delta = h - ax;
        t1 = 2.0 * delta * (ax - 2.0 * ay);
        t2 = (4.0 * delta - ay) * ay + delta * delta;
    }
    h -= (t1 + t2) / (2.0 * h);
    return h;
}
inline double hypotenuse(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return std::isinf(x) || std::isinf(y) ? HUGE_VAL : x + y;
    }
    x = std::fabs(x);
    y = std::fabs(y);
    const double ax = x < y ? y : x;
    const double ay = x < y ? x : y;
    constexpr double kScale = 0x1p-600;
    if (ay * 0x1p54 <= ax) {
        return ax + ay;  // ay is below half of ax's last bit (exact: a power of two)
    }
    if (ax > 0x1p+511) {
        return hypotKernel(ax * kScale, ay * kScale) / kScale;
    }
    if (ay < 0x1p-459) {
        return hypotKernel(ax / kScale, ay / kScale) * kScale;
    }
    return hypotKernel(ax, ay);
}
inline double length(Point a) { return hypotenuse(a.x, a.y); }
inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }

// The distance from p to the segment from a to b (by the square root: the
// coordinates of a drawing stay far from overflowing it).
inline double pointSegmentDistance(Point p, Point a, Point b) {
    const Point d = b - a;
    const double l2 = dot(d, d);
    const double t = l2 > 0 ? std::clamp(dot(p - a, d) / l2, 0.0, 1.0) : 0.0;
    const Point off = p - (a + t * d);
    return std::sqrt(dot(off, off));
}

// The turn from a to b to c: 1 to the left, -1 to the right, 0 on one line.
inline int orient(Point a, Point b, Point c) {
    const double v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return std::fabs(v) < 1e-12 ? 0 : (v > 0 ? 1 : -1);
}

// Whether the segments from a to b and from c to d cross, each passing
// strictly through the other.
inline bool segmentsCross(Point a, Point b, Point c, Point d) {
    return orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0;
}

// A straight line of a picture.
struct Segment {
    Point a;
    Point b;
};

// Distance between base centres in drawing units; the radiate layout keeps
// neighbours along the chain and the two bases of a pair one unit apart.
constexpr double kBaseSpacing = 1.0;

// The radiate layout, one point per position, y pointing up: the exterior
// loop runs along the x axis from left to right with its helices above it;
// every loop is a regular polygon of side kBaseSpacing whose corners hold
// its bases in order (some corners may stay empty, to make room between
// branches); every helix is a straight ladder of rungs kBaseSpacing wide and
// apart. Only page-0 pairs shape the layout.
// The empty corners of the loops, when wanted, go to bends: the chain's line
// from a position to the next passes through them, in chain order (but for
// those between two strands).
// A loop whose branches find no room apart within the search's bounds ends
// the run with a message (no real structure does: a hairpin of thousands of
// helices, each turned by a bulge, can).
struct BackboneBend {
    long long after = 0;  // the position before the corner
    Point corner;
};
// Where a strand ends and another starts (strandStarts: the first position
// of each strand after the first), a helix ends, its loop opens two
// empty corners, which the backbone does not pass, and the exterior line two
// spacings: the strands' ends stand apart.
std::vector<Point> radiateLayout(const std::vector<DrawnPair>& pairs, std::size_t length,
                                 std::vector<BackboneBend>* bends = nullptr,
                                 const std::vector<unsigned int>& strandStarts = {});

#endif
