// Routes for the pseudoknotted pairs of the radiate drawing: the pairs
// grouped into helices, a comb beside each strand, a search on a grid of
// quarter units between the two combs (clear of the bases, few lines
// crossed), the way found pulled straight and its corners rounded.
#include "pseudoknotroutes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <queue>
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

long long unitCell(double v) { return static_cast<long long>(std::floor(v)); }

// Items filed in the cells of a unit grid that their boxes cover, cell by
// cell over the box of them all (added first, then filed).
class UnitIndex {
public:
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
    // The items by cell: counted, then placed.
    void file() {
        if (added_.empty()) {
            return;
        }
        width_ = x1_ - x0_ + 1;
        start_.assign(static_cast<std::size_t>(width_ * (y1_ - y0_ + 1) + 1), 0);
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
        for (long long cy = std::max(unitCell(lo.y), y0_); cy <= std::min(unitCell(hi.y), y1_); ++cy) {
            for (long long cx = std::max(unitCell(lo.x), x0_); cx <= std::min(unitCell(hi.x), x1_); ++cx) {
                const std::size_t c = cell(cx, cy);
                for (std::uint32_t k = start_[c]; k < start_[c + 1]; ++k) {
                    f(items_[k]);
                }
            }
        }
    }

private:
    struct Added {
        long long cx, cy;
        std::uint32_t item;
    };
    std::size_t cell(long long cx, long long cy) const { return static_cast<std::size_t>((cy - y0_) * width_ + (cx - x0_)); }

    std::vector<Added> added_;
    long long x0_ = std::numeric_limits<long long>::max(), x1_ = std::numeric_limits<long long>::min();
    long long y0_ = std::numeric_limits<long long>::max(), y1_ = std::numeric_limits<long long>::min();
    long long width_ = 0;
    std::vector<std::uint32_t> start_;  // where each cell's items start, and the end
    std::vector<std::uint32_t> items_;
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
    // most a unit): the cells along the segment looked at.
    double clearance(Point a, Point b, double reach) const {
        double best = reach;
        forCellsAlong(a, b, reach, [&](long long cx, long long cy) {
            baseIndex.forEachIn({static_cast<double>(cx), static_cast<double>(cy)},
                                {static_cast<double>(cx), static_cast<double>(cy)},
                                [&](std::uint32_t k) { best = std::min(best, pointSegmentDistance(bases[k], a, b)); });
        });
        return best;
    }

    // The number of lines the segment crosses.
    std::size_t crossings(Point a, Point b) const {
        ++count;
        std::size_t crossed = 0;
        forCellsAlong(a, b, 0.0, [&](long long cx, long long cy) {
            lineIndex.forEachIn({static_cast<double>(cx), static_cast<double>(cy)},
                                {static_cast<double>(cx), static_cast<double>(cy)}, [&](std::uint32_t k) {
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

private:
    mutable std::unique_ptr<Grid> whole_;

    // Calls f(cx, cy) for the unit cells within reach of points along the
    // segment half a unit apart (some cells more than once).
    template <typename F>
    void forCellsAlong(Point a, Point b, double reach, F f) const {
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
            for (long long dx = -r; dx <= r; ++dx) {
                for (long long dy = -r; dy <= r; ++dy) {
                    f(cx + dx, cy + dy);
                }
            }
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
// it (the top bit).
struct Grid {
    Point origin;
    double cell = kCell;
    long long width = 0;
    long long height = 0;
    std::vector<std::uint8_t> field;

    static constexpr std::uint8_t kLineBit = 0x80;
    double clear(std::size_t c) const { return static_cast<double>(field[c] & 0x7F) / 100.0; }
    bool onLine(std::size_t c) const { return (field[c] & kLineBit) != 0; }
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
};

// Calls take(cell, distance) for every cell of the grid within reach of the
// segment from a to b.
template <typename Take>
void markNear(Grid& g, Point a, Point b, double reach, Take take) {
    const long long x0 = g.column(std::min(a.x, b.x) - reach);
    const long long x1 = g.column(std::max(a.x, b.x) + reach);
    const long long y0 = g.row(std::min(a.y, b.y) - reach);
    const long long y1 = g.row(std::max(a.y, b.y) + reach);
    for (long long y = y0; y <= y1; ++y) {
        for (long long x = x0; x <= x1; ++x) {
            take(g.index(x, y), pointSegmentDistance(g.centre(x, y), a, b));
        }
    }
}

// The grid over the box from lo to hi (cells of kCell, larger when the box
// would hold more than kMostGridCells), its fields filled from the bases
// and lines of the scene near it.
Grid makeGrid(const Scene& scene, Point lo, Point hi) {
    Grid g;
    g.origin = lo;
    const double area = (hi.x - lo.x) * (hi.y - lo.y);
    g.cell = std::max(kCell, std::sqrt(area / static_cast<double>(kMostGridCells)));
    g.width = std::max(1LL, static_cast<long long>(std::ceil((hi.x - lo.x) / g.cell)));
    g.height = std::max(1LL, static_cast<long long>(std::ceil((hi.y - lo.y) / g.cell)));
    g.field.assign(static_cast<std::size_t>(g.width * g.height), static_cast<std::uint8_t>(100.0 * kSoft));
    scene.work += g.field.size();
    const Point margin{kSoft + 1.0, kSoft + 1.0};
    scene.baseIndex.forEachIn(lo - margin, hi + margin, [&](std::uint32_t k) {
        scene.work += 100;
        markNear(g, scene.bases[k], scene.bases[k], kSoft, [&g](std::size_t c, double d) {
            const auto v = static_cast<std::uint8_t>(std::min(d, kSoft) * 100.0);
            g.field[c] = static_cast<std::uint8_t>((g.field[c] & Grid::kLineBit) | std::min<std::uint8_t>(g.field[c] & 0x7F, v));
        });
    });
    scene.lineIndex.forEachIn(lo - margin, hi + margin, [&](std::uint32_t k) {
        // A long line marked piece by piece, each of a cell's length.
        const Segment& line = scene.lines[k];
        const int pieces = std::max(1, static_cast<int>(std::ceil(length(line.b - line.a) / g.cell)));
        scene.work += 20 * static_cast<std::uint64_t>(pieces);
        for (int p = 0; p < pieces; ++p) {
            const Point a = line.a + (static_cast<double>(p) / pieces) * (line.b - line.a);
            const Point b = line.a + (static_cast<double>(p + 1) / pieces) * (line.b - line.a);
            markNear(g, a, b, kOnLine, [&g](std::size_t c, double d) {
                if (d < kOnLine) {
                    g.field[c] = static_cast<std::uint8_t>(g.field[c] | Grid::kLineBit);
                }
            });
        }
    });
    return g;
}

const Grid& Scene::whole() const {
    if (!whole_) {
        whole_ = std::make_unique<Grid>(makeGrid(*this, lo - Point{kAround, kAround}, hi + Point{kAround, kAround}));
    }
    return *whole_;
}

// A window of the grid, in its columns and rows (inclusive).
struct Window {
    long long x0, x1, y0, y1;
};

// How much the search trusts the distance left as the cost left: above 1,
// it looks at fewer cells for a way a little dearer than the cheapest.
constexpr double kGreed = 1.3;

// A cheap way over the window from a to b by the eight neighbours of each
// cell (A*, kGreed times the distance as its estimate): its cell centres, a and b at
// its ends; empty when there is none or the work runs out. Cells nearer a
// base than kHard are closed but within kHard of either end.
std::vector<Point> searchGrid(const Scene& scene, const Grid& g, const Window& w, Point a, Point b) {
    const long long ww = w.x1 - w.x0 + 1;
    const long long wh = w.y1 - w.y0 + 1;
    const auto local = [&](long long x, long long y) { return static_cast<std::size_t>((y - w.y0) * ww + (x - w.x0)); };
    const std::size_t cells = static_cast<std::size_t>(ww * wh);
    scene.work += cells;
    const std::size_t start = local(g.column(a.x), g.row(a.y));
    const std::size_t goal = local(g.column(b.x), g.row(b.y));
    std::vector<float> cost(cells, std::numeric_limits<float>::infinity());
    std::vector<std::int32_t> from(cells, -1);
    std::vector<unsigned char> done(cells, 0);
    using Entry = std::pair<float, std::uint32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    cost[start] = 0;
    open.push({static_cast<float>(kGreed * norm(b - a)), static_cast<std::uint32_t>(start)});
    while (!open.empty() && scene.work < scene.workLimit) {
        const std::uint32_t c = open.top().second;
        open.pop();
        if (done[c] != 0) {
            continue;  // an older entry
        }
        done[c] = 1;
        ++scene.work;
        if (c == goal) {
            break;
        }
        const long long x = w.x0 + static_cast<long long>(c) % ww;
        const long long y = w.y0 + static_cast<long long>(c) / ww;
        for (long long dy = -1; dy <= 1; ++dy) {
            for (long long dx = -1; dx <= 1; ++dx) {
                const long long nx = x + dx;
                const long long ny = y + dy;
                if ((dx == 0 && dy == 0) || nx < w.x0 || ny < w.y0 || nx > w.x1 || ny > w.y1) {
                    continue;
                }
                const std::size_t gc = g.index(nx, ny);
                const Point p = g.centre(nx, ny);
                if (g.clear(gc) < kHard && dot(p - a, p - a) >= kHard * kHard && dot(p - b, p - b) >= kHard * kHard) {
                    continue;
                }
                const double soft = std::max(0.0, (kSoft - g.clear(gc)) / (kSoft - kHard));
                const double step = (dx != 0 && dy != 0 ? std::sqrt(2.0) : 1.0) * g.cell * (1.0 + kSoftWeight * soft) +
                                    (g.onLine(gc) && !g.onLine(g.index(x, y)) ? kLineCost : 0.0);
                const std::size_t next = local(nx, ny);
                const float through = cost[c] + static_cast<float>(step);
                if (through < cost[next]) {
                    cost[next] = through;
                    from[next] = static_cast<std::int32_t>(c);
                    open.push({through + static_cast<float>(kGreed * norm(b - p)), static_cast<std::uint32_t>(next)});
                }
            }
        }
    }
    if (done[goal] == 0) {
        return {};
    }
    std::vector<Point> way = {b};
    for (std::int32_t c = from[goal]; c >= 0 && static_cast<std::size_t>(c) != start; c = from[static_cast<std::size_t>(c)]) {
        way.push_back(g.centre(w.x0 + c % ww, w.y0 + c / ww));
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
            way = searchGrid(scene, whole, {0, whole.width - 1, 0, whole.height - 1}, a, b);
        } else {
            const Point lo{std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin};
            const Point hi{std::max(a.x, b.x) + margin, std::max(a.y, b.y) + margin};
            const double cells = (hi.x - lo.x) * (hi.y - lo.y) / (kCell * kCell);
            if (scene.work + static_cast<std::uint64_t>(cells) >= scene.workLimit) {
                return {};
            }
            const Grid grid = makeGrid(scene, lo, hi);
            way = searchGrid(scene, grid, {0, grid.width - 1, 0, grid.height - 1}, a, b);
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

}  // namespace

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
