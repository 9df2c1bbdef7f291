// Routes for the pseudoknotted pairs of the radiate drawing: the pairs
// grouped into helices, a comb beside each strand, a search on a grid of
// quarter units between the two combs (clear of the bases, few lines
// crossed), the way found pulled straight and its corners rounded.
#include "pseudoknotroutes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace {

// ---------------------------------------------------------------- geometry

// The length of a vector, by the square root (no guard against overflow:
// drawing units stay far from it).
double norm(Point a) { return std::sqrt(dot(a, a)); }

Point unit(Point v) {
    const double l = length(v);
    return l > 1e-12 ? (1.0 / l) * v : Point{0.0, 0.0};
}

// How far a route keeps from the bases (hard: never nearer; soft: nearer
// costs more), the cost of crossing a line, and the grid's cell.
constexpr double kHard = 0.45;
constexpr double kSoft = 1.0;
constexpr double kSoftWeight = 3.0;
constexpr double kLineCost = 1.5;
constexpr double kOnLine = 0.15;
constexpr double kCell = 0.25;
// A rounded corner keeps at least this far from the bases.
constexpr double kCurveClear = 0.4;
// The grid covers the picture and this much around it.
constexpr double kAround = 3.0;
// The grid holds at most this many cells (larger cells over a larger
// picture), and the routes of a picture of n bases may take kWorkPerBase * n
// + kWorkFloor steps of work (cells searched, points checked); the helices
// left when it is spent are bows.
constexpr std::size_t kMostGridCells = 8000000;
constexpr std::uint64_t kWorkPerBase = 100;
constexpr std::uint64_t kWorkFloor = 5000000;

// ------------------------------------------------------------ spatial index

// The unit cell of a coordinate: its floor (by the cast, which rounds towards
// zero, stepped down below zero; the same as std::floor, without the call).
long long unitCell(double v) {
    const auto i = static_cast<long long>(v);
    return v < static_cast<double>(i) ? i - 1 : i;
}

// Items filed in the cells of a unit grid that their boxes cover, cell by
// cell, the cells in blocks of kBlock by kBlock over the box of them all
// and only the blocks that hold items kept (added first, then filed).
class UnitIndex {
public:
    // Room for about this many cell entries (a hint: adding more is fine).
    void reserve(std::size_t entries) { added_.reserve(entries); }
    void add(Point a, Point b, std::uint32_t item) {
        for (long long cx = unitCell(std::min(a.x, b.x)); cx <= unitCell(std::max(a.x, b.x)); ++cx) {
            for (long long cy = unitCell(std::min(a.y, b.y)); cy <= unitCell(std::max(a.y, b.y)); ++cy) {
                added_.push_back({cx, cy, item});
                x0_ = std::min(x0_, cx);
                x1_ = std::max(x1_, cx);
                y0_ = std::min(y0_, cy);
                y1_ = std::max(y1_, cy);
            }
        }
    }
    // The items by cell: the blocks that hold any numbered, the items of
    // each cell counted, then placed.
    void file() {
        if (added_.empty()) {
            return;
        }
        bx0_ = x0_ >> kShift;
        by0_ = y0_ >> kShift;
        blocksWide_ = (x1_ >> kShift) - bx0_ + 1;
        slot_.assign(static_cast<std::size_t>(blocksWide_ * ((y1_ >> kShift) - by0_ + 1)), kNoSlot);
        std::uint32_t slots = 0;
        for (const Added& a : added_) {
            std::uint32_t& s = slot_[block(a.cx, a.cy)];
            s = s == kNoSlot ? slots++ : s;
        }
        start_.assign(static_cast<std::size_t>(slots) * kCells + 1, 0);
        for (const Added& a : added_) {
            ++start_[cell(a.cx, a.cy) + 1];
        }
        for (std::size_t c = 1; c < start_.size(); ++c) {
            start_[c] += start_[c - 1];
        }
        items_.resize(added_.size());
        std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
        for (const Added& a : added_) {
            items_[next[cell(a.cx, a.cy)]++] = a.item;
        }
        std::vector<Added>().swap(added_);
    }
    // Calls f(item) for the items of every cell that meets the box from lo
    // to hi (an item filed in several cells may come more than once).
    template <typename F>
    void forEachIn(Point lo, Point hi, F f) const {
        if (start_.empty()) {
            return;
        }
        const long long xa = std::max(unitCell(lo.x), x0_);
        const long long xb = std::min(unitCell(hi.x), x1_);
        for (long long cy = std::max(unitCell(lo.y), y0_); cy <= std::min(unitCell(hi.y), y1_); ++cy) {
            const std::size_t row = static_cast<std::size_t>(((cy >> kShift) - by0_) * blocksWide_);
            const auto inRow = static_cast<std::size_t>((cy & (kBlock - 1)) * kBlock);
            // The row's cells block by block.
            for (long long cx = xa; cx <= xb; cx = ((cx >> kShift) + 1) << kShift) {
                const std::uint32_t slot = slot_[row + static_cast<std::size_t>((cx >> kShift) - bx0_)];
                if (slot == kNoSlot) {
                    continue;
                }
                const std::size_t base = static_cast<std::size_t>(slot) * kCells + inRow;
                const long long last = std::min(xb, cx | (kBlock - 1));
                for (long long x = cx; x <= last; ++x) {
                    const std::size_t c = base + static_cast<std::size_t>(x & (kBlock - 1));
                    for (std::uint32_t k = start_[c]; k < start_[c + 1]; ++k) {
                        f(items_[k]);
                    }
                }
            }
        }
    }

private:
    struct Added {
        long long cx, cy;
        std::uint32_t item;
    };
    static constexpr int kShift = 4;  // blocks of 16 by 16 cells
    static constexpr long long kBlock = 1LL << kShift;
    static constexpr std::size_t kCells = kBlock * kBlock;
    static constexpr std::uint32_t kNoSlot = std::numeric_limits<std::uint32_t>::max();

    std::size_t block(long long cx, long long cy) const {
        return static_cast<std::size_t>(((cy >> kShift) - by0_) * blocksWide_ + ((cx >> kShift) - bx0_));
    }
    // The cell's place among the cells of the blocks kept (its block kept).
    std::size_t cell(long long cx, long long cy) const {
        return static_cast<std::size_t>(slot_[block(cx, cy)]) * kCells +
               static_cast<std::size_t>((cy & (kBlock - 1)) * kBlock + (cx & (kBlock - 1)));
    }

    std::vector<Added> added_;
    long long x0_ = std::numeric_limits<long long>::max(), x1_ = std::numeric_limits<long long>::min();
    long long y0_ = std::numeric_limits<long long>::max(), y1_ = std::numeric_limits<long long>::min();
    long long bx0_ = 0, by0_ = 0, blocksWide_ = 0;
    std::vector<std::uint32_t> slot_;   // per block, its place among those kept, or kNoSlot
    std::vector<std::uint32_t> start_;  // where each kept cell's items start, and the end
    std::vector<std::uint32_t> items_;
};

// The open cells of a search (OpenCells), kept from one search to the next.
struct OpenRoom {
    std::vector<std::int32_t> head;  // per bucket, its first entry (-1: none)
    std::vector<std::uint64_t> keys;
    std::vector<std::int32_t> next;  // per entry, the next of its bucket
};

// The bases and lines of the picture, filed for the questions a route asks.
struct Grid;

class Scene {
public:
    const std::vector<Point>& bases;
    const std::vector<Segment>& lines;
    UnitIndex baseIndex;
    UnitIndex lineIndex;
    mutable std::vector<std::uint32_t> stamp;  // per line: the last count that met it
    mutable std::uint32_t count = 0;

    Scene(const std::vector<Point>& b, const std::vector<Segment>& l) : bases(b), lines(l), stamp(l.size(), 0) {
        baseIndex.reserve(bases.size());
        std::size_t pieces = 0;
        for (const Segment& line : lines) {
            pieces += static_cast<std::size_t>(std::max(1, static_cast<int>(std::ceil(length(line.b - line.a)))));
        }
        lineIndex.reserve(2 * pieces);  // most pieces meet one or two cells
        for (std::size_t k = 0; k < bases.size(); ++k) {
            baseIndex.add(bases[k], bases[k], static_cast<std::uint32_t>(k));
        }
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // A long line in pieces of a unit, each filed in the few cells it meets.
            const Segment& line = lines[k];
            const int pieces = std::max(1, static_cast<int>(std::ceil(length(line.b - line.a))));
            for (int p = 0; p < pieces; ++p) {
                lineIndex.add(line.a + (static_cast<double>(p) / pieces) * (line.b - line.a),
                              line.a + (static_cast<double>(p + 1) / pieces) * (line.b - line.a),
                              static_cast<std::uint32_t>(k));
            }
        }
        for (const Point& p : bases) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        baseIndex.file();
        lineIndex.file();
    }

    // The box around the bases.
    Point lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    Point hi{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};

    // The grid of the whole picture and kAround around it, made when first
    // asked for.
    const Grid& whole() const;

    // The distance from the segment to the nearest base, up to reach (at
    // most a unit): the bases of the cells near the segment looked at.
    double clearance(Point a, Point b, double reach) const {
        countWorkAlong(a, b, reach);
        double best = reach;
        forRowsNear(a, b, reach + kCover, [&](Point lo, Point hi) {
            baseIndex.forEachIn(lo, hi, [&](std::uint32_t k) { best = std::min(best, pointSegmentDistance(bases[k], a, b)); });
        });
        return best;
    }

    // The number of lines the segment crosses.
    std::size_t crossings(Point a, Point b) const {
        countWorkAlong(a, b, 0.0);
        ++count;
        std::size_t crossed = 0;
        forRowsNear(a, b, kCover, [&](Point lo, Point hi) {
            lineIndex.forEachIn(lo, hi, [&](std::uint32_t k) {
                if (stamp[k] != count) {
                    stamp[k] = count;
                    crossed += segmentsCross(a, b, lines[k].a, lines[k].b) ? 1 : 0;
                }
            });
        });
        return crossed;
    }

    // The work spent (cells and points looked at) and what may be spent.
    mutable std::uint64_t work = 0;
    std::uint64_t workLimit = 0;

    // What a search keeps per cell of its window and its open cells, kept
    // from one search to the next.
    struct SearchRoom {
        std::vector<float> cost;
        std::vector<std::int32_t> from;
        std::vector<std::uint8_t> done;
        OpenRoom open;
    };
    mutable SearchRoom room;

private:
    mutable std::unique_ptr<Grid> whole_;

    // Beyond the distance a question asks about, how far the cells looked
    // at reach (more than any rounding).
    static constexpr double kCover = 0.05;

    // Calls f(lo, hi) for each row of unit cells that holds points within
    // reach of the segment, lo and hi the row's cells from the first such
    // point to the last (in their cells' corners).
    template <typename F>
    static void forRowsNear(Point a, Point b, double reach, F f) {
        const double dy = b.y - a.y;
        const long long y0 = unitCell(std::min(a.y, b.y) - reach);
        const long long y1 = unitCell(std::max(a.y, b.y) + reach);
        for (long long cy = y0; cy <= y1; ++cy) {
            // The part of the segment within reach of the row.
            double t0 = 0.0;
            double t1 = 1.0;
            if (std::fabs(dy) > 1e-12) {
                const double u = (static_cast<double>(cy) - reach - a.y) / dy;
                const double v = (static_cast<double>(cy + 1) + reach - a.y) / dy;
                t0 = std::max(0.0, std::min(u, v));
                t1 = std::min(1.0, std::max(u, v));
                if (t0 > t1) {
                    continue;
                }
            }
            const double xa = a.x + t0 * (b.x - a.x);
            const double xb = a.x + t1 * (b.x - a.x);
            const auto row = static_cast<double>(cy);
            f(Point{std::min(xa, xb) - reach, row}, Point{std::max(xa, xb) + reach, row});
        }
    }

    // The work of looking at the unit cells within reach of points along
    // the segment half a unit apart, each point's cells around it.
    void countWorkAlong(Point a, Point b, double reach) const {
        const double l = length(b - a);
        const int steps = std::max(1, static_cast<int>(std::ceil(l / 0.5)));
        const long long r = static_cast<long long>(std::ceil(reach + 0.5));
        long long lastX = 1LL << 40;
        long long lastY = 1LL << 40;
        for (int k = 0; k <= steps; ++k) {
            const Point p = a + (static_cast<double>(k) / steps) * (b - a);
            const long long cx = unitCell(p.x);
            const long long cy = unitCell(p.y);
            if (cx == lastX && cy == lastY) {
                continue;
            }
            lastX = cx;
            lastY = cy;
            work += static_cast<std::uint64_t>((2 * r + 1) * (2 * r + 1));
        }
    }
};

// ------------------------------------------------------------------ helices

// A pseudoknotted helix, bulges and small interior loops aside: its pairs
// (indices into the pairs, by first position) and the ranges of its two
// strands.
struct PkHelix {
    std::vector<std::size_t> pairs;
    long long fiveFirst = 0, fiveLast = 0;    // the 5' strand
    long long threeFirst = 0, threeLast = 0;  // the 3' strand
};

// Pairs of one page further apart than this on either strand belong to
// different helices.
constexpr long long kHelixGap = 3;

std::vector<PkHelix> pseudoknottedHelices(const std::vector<DrawnPair>& pairs) {
    std::vector<PkHelix> helices;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const DrawnPair& q = pairs[k];
        if (q.page == 0) {
            continue;
        }
        // The pair continues one of the last helices begun, or begins one.
        PkHelix* into = nullptr;
        for (std::size_t h = helices.size(); h-- > 0 && h + 4 >= helices.size();) {
            const DrawnPair& p = pairs[helices[h].pairs.back()];
            if (p.page == q.page && q.first - p.first <= kHelixGap && p.second > q.second &&
                p.second - q.second <= kHelixGap) {
                into = &helices[h];
                break;
            }
        }
        if (into == nullptr) {
            helices.push_back({{}, q.first, q.first, q.second, q.second});
            into = &helices.back();
        }
        into->pairs.push_back(k);
        into->fiveLast = q.first;
        into->threeFirst = q.second;
    }
    return helices;
}

// ------------------------------------------------------------------- combs

// The teeth of a strand's comb, one beside each of its bases, in chain
// order, and the port where the route leaves (the middle of the rail).
struct Comb {
    std::vector<Point> teeth;
    Point port;
};

Point portOf(const std::vector<Point>& teeth) {
    const std::size_t k = teeth.size();
    return k % 2 == 1 ? teeth[k / 2] : 0.5 * (teeth[k / 2 - 1] + teeth[k / 2]);
}

// The middle of the bases from to to.
Point centroid(const std::vector<Point>& layout, long long from, long long to) {
    Point sum;
    for (long long k = from; k <= to; ++k) {
        sum = sum + layout[static_cast<std::size_t>(k)];
    }
    return (1.0 / static_cast<double>(to - from + 1)) * sum;
}

// The teeth of the bases from to to (ascending) at distance d on one side
// of the chain, and how far the teeth and the rail keep from the bases (up
// to kSoft; the tooth's own base aside).
Comb teethOf(const Scene& scene, long long from, long long to, double side, double d, double& clear) {
    const std::vector<Point>& layout = scene.bases;
    const long long n = static_cast<long long>(layout.size());
    Comb comb;
    for (long long k = from; k <= to; ++k) {
        const Point before = layout[static_cast<std::size_t>(std::max(0LL, k - 1))];
        const Point after = layout[static_cast<std::size_t>(std::min(n - 1, k + 1))];
        comb.teeth.push_back(layout[static_cast<std::size_t>(k)] + (side * d) * unit(perp(after - before)));
    }
    clear = kSoft;
    for (std::size_t t = 0; t < comb.teeth.size(); ++t) {
        const Point base = layout[static_cast<std::size_t>(from) + t];
        clear = std::min(clear, scene.clearance(0.5 * (base + comb.teeth[t]), comb.teeth[t], kSoft));
        if (t + 1 < comb.teeth.size()) {
            clear = std::min(clear, scene.clearance(comb.teeth[t], comb.teeth[t + 1], kSoft));
        }
    }
    comb.port = portOf(comb.teeth);
    return comb;
}

// The combs of the bases from to to, the better first: on each side of the
// chain the distance that keeps the teeth and the rail clearest of the
// bases; the side whose port faces the other strand (towards) first when
// both are clear of them, else the clearer.
std::vector<Comb> combsOf(const Scene& scene, long long from, long long to, Point towards) {
    const Point middle = centroid(scene.bases, from, to);
    const Point way = unit(towards - middle);
    struct Choice {
        Comb comb;
        double clear = -1.0;
        double facing = 0.0;
    };
    std::vector<Choice> sides;
    for (const double side : {1.0, -1.0}) {
        Choice best;
        for (const double d : {0.7, 0.55, 0.45}) {
            double clear = 0;
            Comb comb = teethOf(scene, from, to, side, d, clear);
            if (clear > best.clear + 1e-9) {
                best = {std::move(comb), clear, 0.0};
            }
        }
        best.facing = dot(unit(best.comb.port - middle), way);
        sides.push_back(std::move(best));
    }
    const bool bothClear = sides[0].clear >= kHard - 1e-9 && sides[1].clear >= kHard - 1e-9;
    const bool secondFirst = bothClear ? sides[1].facing > sides[0].facing : sides[1].clear > sides[0].clear;
    if (secondFirst) {
        std::swap(sides[0], sides[1]);
    }
    return {std::move(sides[0].comb), std::move(sides[1].comb)};
}

// -------------------------------------------------------------- grid search

// A grid over the picture and around it: each cell's clearance from the
// bases (up to kSoft, in 1/100 of a unit) and whether a line runs through
// it (the top bit), worked out when the search first looks at the cell.
struct Grid {
    Point origin;
    double cell = kCell;
    long long width = 0;
    long long height = 0;
    const Scene* scene = nullptr;
    mutable std::vector<std::uint8_t> field;  // kUnknown until looked at

    static constexpr std::uint8_t kLineBit = 0x80;
    static constexpr std::uint8_t kUnknown = 0xFF;  // no cell's: clearances stay at most 100
    static double clear(std::uint8_t f) { return static_cast<double>(f & 0x7F) / 100.0; }
    static bool onLine(std::uint8_t f) { return (f & kLineBit) != 0; }
    std::size_t index(long long x, long long y) const { return static_cast<std::size_t>(y * width + x); }
    Point centre(long long x, long long y) const {
        return origin + Point{(static_cast<double>(x) + 0.5) * cell, (static_cast<double>(y) + 0.5) * cell};
    }
    long long column(double x) const {
        return std::clamp(static_cast<long long>(std::floor((x - origin.x) / cell)), 0LL, width - 1);
    }
    long long row(double y) const {
        return std::clamp(static_cast<long long>(std::floor((y - origin.y) / cell)), 0LL, height - 1);
    }
    // The field of the cell, worked out when first asked for.
    std::uint8_t at(long long x, long long y) const {
        const std::uint8_t f = field[index(x, y)];
        return f != kUnknown ? f : fieldOf(x, y);
    }

    // What may reach the cells of one unit cell, gathered when their fields
    // are worked out: the bases and lines near it.
    mutable std::vector<Point> nearBases;
    mutable std::vector<std::uint32_t> nearLines;
    mutable std::vector<Segment> nearSegments;  // the line of each of nearLines

private:
    std::uint8_t fieldOf(long long x, long long y) const;
    void gatherNear(long long ux, long long uy) const;
    std::uint8_t fieldAt(Point p) const;
};

// Whether a line passes nearer than kOnLine to p, the line taken in pieces
// of a cell's length (the pieces near p alone looked at: a piece further
// along the line than kOnLine from p's foot cannot come nearer).
bool nearLine(const Segment& line, double cell, Point p) {
    if (pointSegmentDistance(p, line.a, line.b) >= kOnLine + 1e-6) {
        return false;  // no piece of it comes nearer than the whole
    }
    const Point d = line.b - line.a;
    const int pieces = std::max(1, static_cast<int>(std::ceil(length(d) / cell)));
    int first = 0;
    int last = pieces - 1;
    const double l2 = dot(d, d);
    if (l2 > 0) {
        const double t = dot(p - line.a, d) / l2;
        const double slack = (kOnLine + 1e-6) / std::sqrt(l2);
        first = std::max(0, static_cast<int>(std::floor((t - slack) * pieces)) - 1);
        last = std::min(pieces - 1, static_cast<int>(std::floor((t + slack) * pieces)) + 1);
    }
    for (int k = first; k <= last; ++k) {
        const Point a = line.a + (static_cast<double>(k) / pieces) * d;
        const Point b = line.a + (static_cast<double>(k + 1) / pieces) * d;
        if (pointSegmentDistance(p, a, b) < kOnLine) {
            return true;
        }
    }
    return false;
}

// How far from a line a cell's centre may be for the line to reach it.
constexpr double kLineReach = kOnLine + 0.05;

// The bases within kSoft of the unit cell ux, uy (the cells around it) and
// the lines whose box, grown by kLineReach, meets it.
void Grid::gatherNear(long long ux, long long uy) const {
    const Point lo{static_cast<double>(ux), static_cast<double>(uy)};
    const Point hi{static_cast<double>(ux + 1), static_cast<double>(uy + 1)};
    nearBases.clear();
    scene->baseIndex.forEachIn(lo - Point{0.5, 0.5}, hi + Point{0.5, 0.5},
                               [&](std::uint32_t k) { nearBases.push_back(scene->bases[k]); });
    nearLines.clear();
    nearSegments.clear();
    const Point reach{kLineReach, kLineReach};
    scene->lineIndex.forEachIn(lo - reach, hi + reach, [&](std::uint32_t k) {
        const Segment& s = scene->lines[k];
        const bool meets = std::min(s.a.x, s.b.x) - kLineReach <= hi.x && std::max(s.a.x, s.b.x) + kLineReach >= lo.x &&
                           std::min(s.a.y, s.b.y) - kLineReach <= hi.y && std::max(s.a.y, s.b.y) + kLineReach >= lo.y;
        if (meets && std::find(nearLines.begin(), nearLines.end(), k) == nearLines.end()) {
            nearLines.push_back(k);
            nearSegments.push_back(s);
        }
    });
}

// The field at p from the bases and lines gathered for its unit cell.
std::uint8_t Grid::fieldAt(Point p) const {
    // The clearance as pointSegmentDistance gives it for the nearest base,
    // in 1/100 of a unit below kSoft (the same as the least over the bases,
    // the rounding being monotone).
    double nearest = kSoft * kSoft;
    for (const Point& base : nearBases) {
        const Point off = p - base;
        nearest = std::min(nearest, dot(off, off));
    }
    const auto v = static_cast<std::uint8_t>(std::min(std::sqrt(nearest), kSoft) * 100.0);
    // A line near enough to be worth the pieces' test.
    constexpr double kNear = kOnLine + 1e-6;
    for (const Segment& s : nearSegments) {
        if (p.x < std::min(s.a.x, s.b.x) - kNear || p.x > std::max(s.a.x, s.b.x) + kNear ||
            p.y < std::min(s.a.y, s.b.y) - kNear || p.y > std::max(s.a.y, s.b.y) + kNear) {
            continue;  // further along an axis than kNear
        }
        const Point d = s.b - s.a;
        const double l2 = dot(d, d);
        const double t = l2 > 0 ? std::clamp(dot(p - s.a, d) / l2, 0.0, 1.0) : 0.0;
        const Point off = p - (s.a + t * d);
        if (dot(off, off) < kNear * kNear && nearLine(s, cell, p)) {
            return static_cast<std::uint8_t>(v | kLineBit);
        }
    }
    return v;
}

// The fields of the cells whose centres share the unit cell of x, y's,
// worked out together; the field of x, y.
std::uint8_t Grid::fieldOf(long long x, long long y) const {
    const long long ux = unitCell(centre(x, y).x);
    const long long uy = unitCell(centre(x, y).y);
    long long x0 = x, x1 = x, y0 = y, y1 = y;
    while (x0 > 0 && unitCell(centre(x0 - 1, y).x) == ux) --x0;
    while (x1 + 1 < width && unitCell(centre(x1 + 1, y).x) == ux) ++x1;
    while (y0 > 0 && unitCell(centre(x, y0 - 1).y) == uy) --y0;
    while (y1 + 1 < height && unitCell(centre(x, y1 + 1).y) == uy) ++y1;
    gatherNear(ux, uy);
    for (long long cy = y0; cy <= y1; ++cy) {
        for (long long cx = x0; cx <= x1; ++cx) {
            std::uint8_t& f = field[index(cx, cy)];
            if (f == kUnknown) {
                f = fieldAt(centre(cx, cy));
            }
        }
    }
    return field[index(x, y)];
}

// The grid over the box from lo to hi (cells of kCell, larger when the box
// would hold more than kMostGridCells), its fields left to be worked out as
// they are looked at; the work counted as that of marking every cell from
// the bases and lines of the scene near it.
Grid makeGrid(const Scene& scene, Point lo, Point hi) {
    Grid g;
    g.origin = lo;
    g.scene = &scene;
    const double area = (hi.x - lo.x) * (hi.y - lo.y);
    g.cell = std::max(kCell, std::sqrt(area / static_cast<double>(kMostGridCells)));
    g.width = std::max(1LL, static_cast<long long>(std::ceil((hi.x - lo.x) / g.cell)));
    g.height = std::max(1LL, static_cast<long long>(std::ceil((hi.y - lo.y) / g.cell)));
    const auto cells = static_cast<std::size_t>(g.width * g.height);
    scene.work += cells;
    const Point margin{kSoft + 1.0, kSoft + 1.0};
    scene.baseIndex.forEachIn(lo - margin, hi + margin, [&](std::uint32_t) { scene.work += 100; });
    scene.lineIndex.forEachIn(lo - margin, hi + margin, [&](std::uint32_t k) {
        const Segment& line = scene.lines[k];
        const int pieces = std::max(1, static_cast<int>(std::ceil(length(line.b - line.a) / g.cell)));
        scene.work += 20 * static_cast<std::uint64_t>(pieces);
    });
    if (scene.work < scene.workLimit) {
        g.field.assign(cells, Grid::kUnknown);  // else no search will look at it
    }
    return g;
}

const Grid& Scene::whole() const {
    if (!whole_) {
        whole_ = std::make_unique<Grid>(makeGrid(*this, lo - Point{kAround, kAround}, hi + Point{kAround, kAround}));
    }
    return *whole_;
}

// The cost of a step into a cell by its field, straight or diagonal, from a
// cell on a line or not (in single precision, as the search adds them),
// and whether the field closes the cell (nearer a base than kHard).
struct StepCosts {
    float costs[2][2][256];
    bool hard[256];

    explicit StepCosts(double cell) {
        for (int f = 0; f < 256; ++f) {
            const double clear = Grid::clear(static_cast<std::uint8_t>(f));
            hard[f] = clear < kHard;
            const double soft = std::max(0.0, (kSoft - clear) / (kSoft - kHard));
            for (int diagonal = 0; diagonal < 2; ++diagonal) {
                for (int here = 0; here < 2; ++here) {
                    const double step = (diagonal != 0 ? std::sqrt(2.0) : 1.0) * cell * (1.0 + kSoftWeight * soft) +
                                        (Grid::onLine(static_cast<std::uint8_t>(f)) && here == 0 ? kLineCost : 0.0);
                    costs[diagonal][here][f] = static_cast<float>(step);
                }
            }
        }
    }
    float of(bool diagonal, bool here, std::uint8_t f) const { return costs[diagonal ? 1 : 0][here ? 1 : 0][f]; }
};

// The open cells of a search, the cheapest estimate first and of equal
// ones the lowest cell: each an estimate (never below 0, whose bits then
// order as the numbers do) above its cell in one key, the keys in buckets
// of 1/kPerUnit of estimate, each a short list in no order. The search takes
// the least key of the cheapest bucket; a step may open a cell a little
// cheaper than the one taken (the estimate is greedy), whose bucket then is
// the cheapest again.
class OpenCells {
public:
    explicit OpenCells(OpenRoom& room) : room_(room) {
        room_.keys.clear();
        room_.next.clear();
    }
    // The buckets left as they were found, all empty: those below first_
    // already are.
    ~OpenCells() {
        if (first_ < used_) {
            std::fill(room_.head.begin() + static_cast<std::ptrdiff_t>(first_),
                      room_.head.begin() + static_cast<std::ptrdiff_t>(used_), -1);
        }
    }
    OpenCells(const OpenCells&) = delete;
    OpenCells& operator=(const OpenCells&) = delete;

    bool empty() const { return size_ == 0; }
    void push(float estimate, std::uint32_t cell) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &estimate, sizeof bits);
        const auto bucket = static_cast<std::size_t>(estimate * kPerUnit);
        if (bucket >= room_.head.size()) {
            room_.head.resize(std::max(bucket + 1, 2 * room_.head.size()), -1);
        }
        room_.next.push_back(room_.head[bucket]);
        room_.head[bucket] = static_cast<std::int32_t>(room_.keys.size());
        room_.keys.push_back((static_cast<std::uint64_t>(bits) << 32) | cell);
        first_ = std::min(first_, bucket);
        used_ = std::max(used_, bucket + 1);
        ++size_;
    }
    std::uint32_t pop() {
        while (room_.head[first_] < 0) {
            ++first_;
        }
        // The least key of the bucket, and the entry before it.
        std::int32_t least = room_.head[first_];
        std::int32_t beforeLeast = -1;
        for (std::int32_t before = least, e = room_.next[static_cast<std::size_t>(least)]; e >= 0;
             before = e, e = room_.next[static_cast<std::size_t>(e)]) {
            if (room_.keys[static_cast<std::size_t>(e)] < room_.keys[static_cast<std::size_t>(least)]) {
                least = e;
                beforeLeast = before;
            }
        }
        const std::int32_t after = room_.next[static_cast<std::size_t>(least)];
        (beforeLeast < 0 ? room_.head[first_] : room_.next[static_cast<std::size_t>(beforeLeast)]) = after;
        --size_;
        return static_cast<std::uint32_t>(room_.keys[static_cast<std::size_t>(least)] & 0xFFFFFFFFu);
    }

private:
    static constexpr float kPerUnit = 256.0f;  // a power of two: the bucket of an estimate is exact
    OpenRoom& room_;
    std::size_t first_ = std::numeric_limits<std::size_t>::max();
    std::size_t used_ = 0;
    std::size_t size_ = 0;
};

// The eight neighbours of a cell.
struct Neighbour {
    int dx, dy;
    bool diagonal;
};
constexpr Neighbour kNeighbours[8] = {{-1, -1, true}, {0, -1, false}, {1, -1, true}, {-1, 0, false},
                                      {1, 0, false},  {-1, 1, true},  {0, 1, false}, {1, 1, true}};

// How much the search trusts the distance left as the cost left: above 1,
// it looks at fewer cells for a way a little dearer than the cheapest.
constexpr double kGreed = 1.3;

// A cheap way over the grid from a to b by the eight neighbours of each
// cell (A*, kGreed times the distance as its estimate): its cell centres, a
// and b at its ends; empty when there is none or the work runs out. Cells
// nearer a base than kHard are closed but within kHard of either end. (A
// cell reached again at a lower cost after it was taken keeps the better
// step back, but is not taken again.)
std::vector<Point> searchGrid(const Scene& scene, const Grid& g, Point a, Point b) {
    const long long width = g.width;
    const auto cells = static_cast<std::size_t>(g.width * g.height);
    scene.work += cells;
    if (scene.work >= scene.workLimit) {
        return {};  // no cell would be taken
    }
    const std::size_t start = g.index(g.column(a.x), g.row(a.y));
    const std::size_t goal = g.index(g.column(b.x), g.row(b.y));
    Scene::SearchRoom& room = scene.room;
    std::vector<float>& cost = room.cost;
    std::vector<std::int32_t>& from = room.from;
    std::vector<std::uint8_t>& done = room.done;
    cost.assign(cells, std::numeric_limits<float>::infinity());
    from.assign(cells, -1);
    done.assign(cells, 0);
    const StepCosts steps(g.cell);
    OpenCells open(room.open);
    cost[start] = 0;
    open.push(static_cast<float>(kGreed * norm(b - a)), static_cast<std::uint32_t>(start));
    while (!open.empty() && scene.work < scene.workLimit) {
        const std::uint32_t c = open.pop();
        if (done[c] != 0) {
            continue;  // an older entry
        }
        done[c] = 1;
        ++scene.work;
        if (c == goal) {
            break;
        }
        const long long x = static_cast<long long>(c) % width;
        const long long y = static_cast<long long>(c) / width;
        const bool here = Grid::onLine(g.at(x, y));
        const float at = cost[c];
        const float* const straightCost = steps.costs[0][here ? 1 : 0];
        const float* const diagonalCost = steps.costs[1][here ? 1 : 0];
        const bool inside = x > 0 && y > 0 && x + 1 < width && y + 1 < g.height;
        for (int k = 0; k < 8; ++k) {
            const long long nx = x + kNeighbours[k].dx;
            const long long ny = y + kNeighbours[k].dy;
            if (!inside && (nx < 0 || ny < 0 || nx >= width || ny >= g.height)) {
                continue;
            }
            const std::size_t next = static_cast<std::size_t>(ny * width + nx);
            std::uint8_t f = g.field[next];
            if (f == Grid::kUnknown) {
                f = g.at(nx, ny);
            }
            if (steps.hard[f]) {
                const Point p = g.centre(nx, ny);
                if (dot(p - a, p - a) >= kHard * kHard && dot(p - b, p - b) >= kHard * kHard) {
                    continue;
                }
            }
            const float through = at + (kNeighbours[k].diagonal ? diagonalCost : straightCost)[f];
            if (through < cost[next]) {
                cost[next] = through;
                from[next] = static_cast<std::int32_t>(c);
                if (done[next] != 0) {
                    continue;  // taken already: it keeps the better step back, and is not taken again
                }
                open.push(through + static_cast<float>(kGreed * norm(b - g.centre(nx, ny))),
                          static_cast<std::uint32_t>(next));
            }
        }
    }
    if (done[goal] == 0) {
        return {};
    }
    std::vector<Point> way = {b};
    for (std::int32_t c = from[goal]; c >= 0 && static_cast<std::size_t>(c) != start; c = from[static_cast<std::size_t>(c)]) {
        way.push_back(g.centre(c % width, c / width));
    }
    way.push_back(a);
    std::reverse(way.begin(), way.end());
    return way;
}

// The way from a to b, over grids of boxes of the margins given around
// them until one holds it (a margin below 0: the grid of the whole picture
// and around it, made once); empty when none does within the work allowed.
std::vector<Point> findWay(const Scene& scene, Point a, Point b, const std::vector<double>& margins) {
    for (const double margin : margins) {
        std::vector<Point> way;
        if (margin < 0) {
            const Grid& whole = scene.whole();
            way = searchGrid(scene, whole, a, b);
        } else {
            const Point lo{std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin};
            const Point hi{std::max(a.x, b.x) + margin, std::max(a.y, b.y) + margin};
            const double cells = (hi.x - lo.x) * (hi.y - lo.y) / (kCell * kCell);
            if (scene.work + static_cast<std::uint64_t>(cells) >= scene.workLimit) {
                return {};
            }
            const Grid grid = makeGrid(scene, lo, hi);
            way = searchGrid(scene, grid, a, b);
        }
        if (!way.empty() || scene.work >= scene.workLimit) {
            return way;
        }
    }
    return {};
}

// ------------------------------------------------------------- smoothing

// The way pulled straight: from each corner on to a far corner that a
// straight line reaches clear of the bases and across no more lines than
// the way between them (found by doubling the reach, then halving the gap
// between the last that did and the first that did not).
std::vector<Point> pullStraight(const Scene& scene, const std::vector<Point>& way) {
    const std::size_t n = way.size();
    std::vector<std::size_t> crossed(n, 0);  // lines crossed from the start to corner k
    for (std::size_t k = 1; k < n; ++k) {
        crossed[k] = crossed[k - 1] + scene.crossings(way[k - 1], way[k]);
    }
    const auto straight = [&](std::size_t i, std::size_t j) {
        return scene.clearance(way[i], way[j], kHard) >= kHard &&
               scene.crossings(way[i], way[j]) <= crossed[j] - crossed[i];
    };
    std::vector<Point> out = {way[0]};
    for (std::size_t i = 0; i + 1 < n;) {
        std::size_t reached = i + 1;  // neighbours always are
        std::size_t failed = n;
        for (std::size_t reach = 2; i + reach < n; reach *= 2) {
            if (!straight(i, i + reach)) {
                failed = i + reach;
                break;
            }
            reached = i + reach;
        }
        if (failed == n && reached < n - 1) {
            failed = straight(i, n - 1) ? n : n - 1;
            reached = failed == n ? n - 1 : reached;
        }
        while (failed < n && failed - reached > 1) {
            const std::size_t middle = reached + (failed - reached) / 2;
            (straight(i, middle) ? reached : failed) = middle;
        }
        out.push_back(way[reached]);
        i = reached;
    }
    return out;
}

// Whether the curve from a through control c to b keeps kCurveClear from the
// bases.
bool curveClear(const Scene& scene, Point a, Point c, Point b) {
    Point last = a;
    for (int k = 1; k <= 8; ++k) {
        const double u = k / 8.0;
        const Point p = ((1 - u) * (1 - u)) * a + (2 * u * (1 - u)) * c + (u * u) * b;
        if (scene.clearance(last, p, kCurveClear) < kCurveClear) {
            return false;
        }
        last = p;
    }
    return true;
}

// The corners of the way rounded by quadratic curves where the rounding
// stays clear of the bases (else tighter, else left sharp), appended to
// the path as steps after its start.
void appendRounded(const Scene& scene, const std::vector<Point>& way, RoutedPath& path) {
    for (std::size_t k = 1; k + 1 < way.size(); ++k) {
        const Point in = way[k] - way[k - 1];
        const Point out = way[k + 1] - way[k];
        double r = std::min({0.45 * length(in), 0.45 * length(out), 2.0});
        bool rounded = false;
        for (int attempt = 0; attempt < 4 && r > 0.05; ++attempt, r *= 0.5) {
            const Point a = way[k] - r * unit(in);
            const Point b = way[k] + r * unit(out);
            if (curveClear(scene, a, way[k], b)) {
                path.steps.push_back({Point(), a, false});
                path.steps.push_back({way[k], b, true});
                rounded = true;
                break;
            }
        }
        if (!rounded) {
            path.steps.push_back({Point(), way[k], false});
        }
    }
    path.steps.push_back({Point(), way.back(), false});
}

// ----------------------------------------------------------- the paths

// The rail of the comb from the tooth of index t to the port: along the
// teeth to the middle one (or two, with the port between them).
std::vector<Point> railFrom(const Comb& comb, std::size_t t) {
    const std::size_t k = comb.teeth.size();
    const std::size_t low = (k - 1) / 2;
    const std::size_t high = k / 2;
    std::vector<Point> rail;
    if (t <= low) {
        for (std::size_t u = t; u <= low; ++u) {
            rail.push_back(comb.teeth[u]);
        }
    } else {
        for (std::size_t u = t + 1; u-- > high;) {
            rail.push_back(comb.teeth[u]);
        }
    }
    if (k % 2 == 0) {
        rail.push_back(comb.port);
    }
    return rail;
}

void appendLines(const std::vector<Point>& points, RoutedPath& path) {
    for (const Point& p : points) {
        path.steps.push_back({Point(), p, false});
    }
}

// A bow beside the pair from a to b, to its left.
RoutedPath bow(Point a, Point b) {
    return {a, {{0.5 * (a + b) - 0.25 * perp(b - a), b, true}}};
}


// The way between the combs of a helix: the better combs' ports joined
// near them, else another side's of either strand, else the better combs'
// over the whole picture; empty when none is found.
void routeHelix(const Scene& scene, const PkHelix& h, std::vector<Point>& way, Comb& five, Comb& three) {
    const std::vector<Point>& layout = scene.bases;
    const std::vector<Comb> fives = combsOf(scene, h.fiveFirst, h.fiveLast, centroid(layout, h.threeFirst, h.threeLast));
    const std::vector<Comb> threes =
        combsOf(scene, h.threeFirst, h.threeLast, centroid(layout, h.fiveFirst, h.fiveLast));
    const std::pair<std::size_t, std::size_t> choices[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& [f, t] : choices) {
        way = findWay(scene, fives[f].port, threes[t].port, {5.0, 15.0});
        if (!way.empty()) {
            five = fives[f];
            three = threes[t];
            return;
        }
    }
    five = fives[0];
    three = threes[0];
    way = findWay(scene, five.port, three.port, {-1.0});
}

}  // namespace

std::vector<RoutedPath> routePseudoknots(const std::vector<DrawnPair>& pairs, const std::vector<Point>& layout,
                                         const std::vector<Segment>& lines) {
    std::vector<RoutedPath> paths(pairs.size());
    const std::vector<PkHelix> helices = pseudoknottedHelices(pairs);
    if (helices.empty()) {
        return paths;
    }
    Scene scene(layout, lines);
    scene.workLimit = kWorkFloor + kWorkPerBase * static_cast<std::uint64_t>(layout.size());
    for (const PkHelix& h : helices) {
        std::vector<Point> way;
        Comb five;
        Comb three;
        if (scene.work < scene.workLimit) {
            routeHelix(scene, h, way, five, three);
        }
        RoutedPath middle{five.port, {}};
        if (!way.empty()) {
            appendRounded(scene, pullStraight(scene, way), middle);
        }
        for (const std::size_t k : h.pairs) {
            const DrawnPair& pair = pairs[k];
            const Point a = layout[static_cast<std::size_t>(pair.first)];
            const Point b = layout[static_cast<std::size_t>(pair.second)];
            if (way.empty()) {
                paths[k] = bow(a, b);
                continue;
            }
            RoutedPath& path = paths[k];
            path.from = a;
            appendLines(railFrom(five, static_cast<std::size_t>(pair.first - h.fiveFirst)), path);
            path.steps.insert(path.steps.end(), middle.steps.begin(), middle.steps.end());
            std::vector<Point> rail = railFrom(three, static_cast<std::size_t>(pair.second - h.threeFirst));
            std::reverse(rail.begin(), rail.end());
            appendLines(rail, path);
            path.steps.push_back({Point(), b, false});
        }
    }
    return paths;
}

std::vector<Point> pathPoints(const RoutedPath& path, double step) {
    std::vector<Point> points = {path.from};
    Point at = path.from;
    for (const PathStep& s : path.steps) {
        const double reach = s.curve ? length(s.control - at) + length(s.to - s.control) : length(s.to - at);
        const int pieces = std::max(1, static_cast<int>(std::ceil(reach / step)));
        for (int k = 1; k <= pieces; ++k) {
            const double u = static_cast<double>(k) / pieces;
            points.push_back(s.curve ? ((1 - u) * (1 - u)) * at + (2 * u * (1 - u)) * s.control + (u * u) * s.to
                                     : at + u * (s.to - at));
        }
        at = s.to;
    }
    return points;
}
