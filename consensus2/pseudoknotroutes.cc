// Routes for the pseudoknotted pairs of the radiate drawing: the pairs
// grouped into helices, a comb beside each strand, a search on a grid of
// quarter units between the two combs (clear of the bases, few lines
// crossed), the way found pulled straight and its corners rounded.
#include "pseudoknotroutes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>
#include <unordered_map>
#include <utility>

namespace {

// ---------------------------------------------------------------- geometry

double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }

double segmentDistance(Point p, Point a, Point b) {
    const Point d = b - a;
    const double l2 = dot(d, d);
    const double t = l2 > 0 ? std::clamp(dot(p - a, d) / l2, 0.0, 1.0) : 0.0;
    return length(p - (a + t * d));
}

int orient(Point a, Point b, Point c) {
    const double v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return std::fabs(v) < 1e-12 ? 0 : (v > 0 ? 1 : -1);
}

// Whether the segments cross, each passing strictly through the other.
bool crossing(Point a, Point b, Point c, Point d) {
    return orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0;
}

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
// The cells one search may take, and all searches of a picture together.
constexpr std::size_t kMostDomainCells = 4000000;
constexpr std::size_t kMostCells = 40000000;

// ------------------------------------------------------------ spatial index

std::uint64_t cellKey(long long cx, long long cy) {
    return (static_cast<std::uint64_t>(cx + (1LL << 31)) << 32) | static_cast<std::uint64_t>(cy + (1LL << 31));
}
long long unitCell(double v) { return static_cast<long long>(std::floor(v)); }

// Items filed in the cells of a unit grid that their boxes cover.
class UnitIndex {
public:
    void add(Point a, Point b, std::uint32_t item) {
        for (long long cx = unitCell(std::min(a.x, b.x)); cx <= unitCell(std::max(a.x, b.x)); ++cx) {
            for (long long cy = unitCell(std::min(a.y, b.y)); cy <= unitCell(std::max(a.y, b.y)); ++cy) {
                cells_[cellKey(cx, cy)].push_back(item);
            }
        }
    }
    // Calls f(item) for the items of every cell that meets the box from lo
    // to hi (an item filed in several cells may come more than once).
    template <typename F>
    void forEachIn(Point lo, Point hi, F f) const {
        for (long long cx = unitCell(lo.x); cx <= unitCell(hi.x); ++cx) {
            for (long long cy = unitCell(lo.y); cy <= unitCell(hi.y); ++cy) {
                const auto found = cells_.find(cellKey(cx, cy));
                if (found != cells_.end()) {
                    for (const std::uint32_t item : found->second) {
                        f(item);
                    }
                }
            }
        }
    }

private:
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
};

// The bases and lines of the picture, filed for the questions a route asks.
struct Scene {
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
            lineIndex.add(lines[k].a, lines[k].b, static_cast<std::uint32_t>(k));
        }
    }

    // The distance from the segment to the nearest base, up to reach.
    double clearance(Point a, Point b, double reach) const {
        double best = reach;
        const Point lo{std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach};
        const Point hi{std::max(a.x, b.x) + reach, std::max(a.y, b.y) + reach};
        baseIndex.forEachIn(lo, hi, [&](std::uint32_t k) { best = std::min(best, segmentDistance(bases[k], a, b)); });
        return best;
    }

    // The number of lines the segment crosses.
    std::size_t crossings(Point a, Point b) const {
        ++count;
        std::size_t crossed = 0;
        const Point lo{std::min(a.x, b.x), std::min(a.y, b.y)};
        const Point hi{std::max(a.x, b.x), std::max(a.y, b.y)};
        lineIndex.forEachIn(lo, hi, [&](std::uint32_t k) {
            if (stamp[k] != count) {
                stamp[k] = count;
                crossed += crossing(a, b, lines[k].a, lines[k].b) ? 1 : 0;
            }
        });
        return crossed;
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

// The comb of the bases from to to: of the sides and distances that keep
// the teeth and the rail clear of the bases, the one whose port faces the
// other strand (towards) most, then the clearest; when none is clear, the
// clearest.
Comb combOf(const Scene& scene, long long from, long long to, Point towards) {
    const Point middle = centroid(scene.bases, from, to);
    const Point way = unit(towards - middle);
    Comb best;
    double bestFacing = -2.0;
    double bestClear = -1.0;
    for (const double side : {1.0, -1.0}) {
        for (const double d : {0.7, 0.55, 0.45}) {
            double clear = 0;
            Comb comb = teethOf(scene, from, to, side, d, clear);
            const bool ok = clear >= kHard - 1e-9;
            const double facing = ok ? std::round(4.0 * dot(unit(comb.port - middle), way)) : -2.0;
            if (facing > bestFacing + 1e-9 || (std::fabs(facing - bestFacing) < 1e-9 && clear > bestClear + 1e-9)) {
                bestFacing = facing;
                bestClear = clear;
                best = std::move(comb);
            }
        }
    }
    return best;
}

// -------------------------------------------------------------- grid search

// A grid of kCell cells over a box, with each cell's clearance from the
// bases and whether a line runs through it.
struct Grid {
    Point origin;
    long long width = 0;
    long long height = 0;
    std::vector<float> clear;
    std::vector<unsigned char> onLine;

    std::size_t index(long long x, long long y) const { return static_cast<std::size_t>(y * width + x); }
    Point centre(std::size_t c) const {
        const long long x = static_cast<long long>(c) % width;
        const long long y = static_cast<long long>(c) / width;
        return origin + Point{(static_cast<double>(x) + 0.5) * kCell, (static_cast<double>(y) + 0.5) * kCell};
    }
    std::size_t cellOf(Point p) const {
        const long long x = std::clamp(static_cast<long long>(std::floor((p.x - origin.x) / kCell)), 0LL, width - 1);
        const long long y = std::clamp(static_cast<long long>(std::floor((p.y - origin.y) / kCell)), 0LL, height - 1);
        return index(x, y);
    }
};

// The grid over the box from lo to hi, its fields filled from the scene.
Grid makeGrid(const Scene& scene, Point lo, Point hi) {
    Grid g;
    g.origin = lo;
    g.width = std::max(1LL, static_cast<long long>(std::ceil((hi.x - lo.x) / kCell)));
    g.height = std::max(1LL, static_cast<long long>(std::ceil((hi.y - lo.y) / kCell)));
    g.clear.assign(static_cast<std::size_t>(g.width * g.height), static_cast<float>(kSoft));
    g.onLine.assign(g.clear.size(), 0);
    // Every cell within reach of an item, given its distance from it.
    auto mark = [&g](Point a, Point b, double reach, auto take) {
        const long long x0 = std::max(0LL, static_cast<long long>(std::floor((std::min(a.x, b.x) - reach - g.origin.x) / kCell)));
        const long long x1 = std::min(g.width - 1, static_cast<long long>(std::floor((std::max(a.x, b.x) + reach - g.origin.x) / kCell)));
        const long long y0 = std::max(0LL, static_cast<long long>(std::floor((std::min(a.y, b.y) - reach - g.origin.y) / kCell)));
        const long long y1 = std::min(g.height - 1, static_cast<long long>(std::floor((std::max(a.y, b.y) + reach - g.origin.y) / kCell)));
        for (long long y = y0; y <= y1; ++y) {
            for (long long x = x0; x <= x1; ++x) {
                const std::size_t c = g.index(x, y);
                take(c, segmentDistance(g.centre(c), a, b));
            }
        }
    };
    const Point margin{kSoft + 1.0, kSoft + 1.0};
    scene.baseIndex.forEachIn(lo - margin, hi + margin, [&](std::uint32_t k) {
        mark(scene.bases[k], scene.bases[k], kSoft, [&g](std::size_t c, double d) {
            g.clear[c] = std::min(g.clear[c], static_cast<float>(d));
        });
    });
    scene.lineIndex.forEachIn(lo - margin, hi + margin, [&](std::uint32_t k) {
        mark(scene.lines[k].a, scene.lines[k].b, kOnLine, [&g](std::size_t c, double d) {
            g.onLine[c] = static_cast<unsigned char>(g.onLine[c] | (d < kOnLine ? 1 : 0));
        });
    });
    return g;
}

// The cheapest way over the grid from a to b by the eight neighbours of each
// cell (A*, the distance as its estimate): its cell centres, a and b at its
// ends; empty when there is none. Cells nearer a base than kHard are closed
// but within kHard of either end.
std::vector<Point> searchGrid(const Grid& g, Point a, Point b, std::size_t& budget) {
    const std::size_t cells = g.clear.size();
    const std::size_t start = g.cellOf(a);
    const std::size_t goal = g.cellOf(b);
    const float none = std::numeric_limits<float>::infinity();
    std::vector<float> cost(cells, none);
    std::vector<std::int32_t> from(cells, -1);
    std::vector<unsigned char> done(cells, 0);
    using Entry = std::pair<float, std::uint32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    cost[start] = 0;
    open.push({static_cast<float>(length(b - a)), static_cast<std::uint32_t>(start)});
    auto passable = [&](std::size_t c) {
        const Point p = g.centre(c);
        return g.clear[c] >= kHard || length(p - a) < kHard || length(p - b) < kHard;
    };
    while (!open.empty() && budget > 0) {
        const std::uint32_t c = open.top().second;
        open.pop();
        --budget;
        if (c == goal) {
            break;
        }
        if (done[c] != 0) {
            continue;  // an older entry
        }
        done[c] = 1;
        const long long x = static_cast<long long>(c) % g.width;
        const long long y = static_cast<long long>(c) / g.width;
        for (long long dy = -1; dy <= 1; ++dy) {
            for (long long dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dy == 0) || x + dx < 0 || y + dy < 0 || x + dx >= g.width || y + dy >= g.height) {
                    continue;
                }
                const std::size_t next = g.index(x + dx, y + dy);
                if (!passable(next)) {
                    continue;
                }
                const double soft = std::max(0.0, (kSoft - g.clear[next]) / (kSoft - kHard));
                const double step = (dx != 0 && dy != 0 ? std::sqrt(2.0) : 1.0) * kCell * (1.0 + kSoftWeight * soft) +
                                    (g.onLine[next] != 0 && g.onLine[c] == 0 ? kLineCost : 0.0);
                const float through = cost[c] + static_cast<float>(step);
                if (through < cost[next]) {
                    cost[next] = through;
                    from[next] = static_cast<std::int32_t>(c);
                    open.push({through + static_cast<float>(length(b - g.centre(next))), static_cast<std::uint32_t>(next)});
                }
            }
        }
    }
    if (from[goal] < 0 && goal != start) {
        return {};
    }
    std::vector<Point> way = {b};
    for (std::int32_t c = from[goal]; c >= 0 && static_cast<std::size_t>(c) != start; c = from[static_cast<std::size_t>(c)]) {
        way.push_back(g.centre(static_cast<std::size_t>(c)));
    }
    way.push_back(a);
    std::reverse(way.begin(), way.end());
    return way;
}

// The way from a to b, in larger boxes around them until one holds it;
// empty when none does within the budget.
std::vector<Point> findWay(const Scene& scene, Point a, Point b, Point pictureLo, Point pictureHi,
                           std::size_t& budget) {
    for (const double margin : {5.0, 15.0, -1.0}) {
        const double m = std::max(margin, 3.0);
        Point lo{std::min(a.x, b.x) - m, std::min(a.y, b.y) - m};
        Point hi{std::max(a.x, b.x) + m, std::max(a.y, b.y) + m};
        if (margin < 0) {  // the whole picture
            lo = {std::min(lo.x, pictureLo.x - 3.0), std::min(lo.y, pictureLo.y - 3.0)};
            hi = {std::max(hi.x, pictureHi.x + 3.0), std::max(hi.y, pictureHi.y + 3.0)};
        }
        const double cells = (hi.x - lo.x) / kCell * (hi.y - lo.y) / kCell;
        if (cells > static_cast<double>(std::min(kMostDomainCells, budget))) {
            return {};
        }
        budget -= static_cast<std::size_t>(cells);
        const Grid grid = makeGrid(scene, lo, hi);
        std::vector<Point> way = searchGrid(grid, a, b, budget);
        if (!way.empty()) {
            return way;
        }
    }
    return {};
}

// ------------------------------------------------------------- smoothing

// The way pulled straight: from each corner on to the furthest corner a
// straight line reaches clear of the bases and across no more lines than
// the way between them.
std::vector<Point> pullStraight(const Scene& scene, const std::vector<Point>& way) {
    const std::size_t n = way.size();
    std::vector<std::size_t> crossed(n, 0);  // lines crossed from the start to corner k
    for (std::size_t k = 1; k < n; ++k) {
        crossed[k] = crossed[k - 1] + scene.crossings(way[k - 1], way[k]);
    }
    std::vector<Point> out = {way[0]};
    for (std::size_t i = 0; i + 1 < n;) {
        std::size_t best = i + 1;
        int misses = 0;
        for (std::size_t j = i + 2; j < n && misses < 12; ++j) {
            if (scene.clearance(way[i], way[j], kHard) >= kHard &&
                scene.crossings(way[i], way[j]) <= crossed[j] - crossed[i]) {
                best = j;
                misses = 0;
            } else {
                ++misses;
            }
        }
        out.push_back(way[best]);
        i = best;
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

std::vector<RoutedPath> routePseudoknots(const std::vector<DrawnPair>& pairs, const std::vector<Point>& layout,
                                         const std::vector<Segment>& lines) {
    std::vector<RoutedPath> paths(pairs.size());
    const std::vector<PkHelix> helices = pseudoknottedHelices(pairs);
    if (helices.empty()) {
        return paths;
    }
    const Scene scene(layout, lines);
    Point lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    Point hi = -1.0 * lo;
    for (const Point& p : layout) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    std::size_t budget = kMostCells;
    for (const PkHelix& h : helices) {
        const Comb five = combOf(scene, h.fiveFirst, h.fiveLast, centroid(layout, h.threeFirst, h.threeLast));
        const Comb three = combOf(scene, h.threeFirst, h.threeLast, centroid(layout, h.fiveFirst, h.fiveLast));
        const std::vector<Point> way = findWay(scene, five.port, three.port, lo, hi, budget);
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
