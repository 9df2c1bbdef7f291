// Placing the labels of the radiate drawing: what a label keeps clear of
// (bases as discs, lines as thin strips, labels as boxes) filed by cells,
// the search around a base for the first free place, and the numbers, end
// marks and strand names in turn.
#include "radiatelabels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

double segmentDistance(Point a, Point b, Point c, Point d) {
    if (segmentsCross(a, b, c, d)) {
        return 0.0;
    }
    return std::min({pointSegmentDistance(a, c, d), pointSegmentDistance(b, c, d), pointSegmentDistance(c, a, b),
                     pointSegmentDistance(d, a, b)});
}

// The distance from the label's box to the segment from a to b (0 when
// they meet).
double boxDistance(const Label& label, Point a, Point b) {
    const Point lo = label.at - Point{label.halfWidth, label.halfHeight};
    const Point hi = label.at + Point{label.halfWidth, label.halfHeight};
    auto toBox = [&](Point v) {
        const Point off{std::max({lo.x - v.x, 0.0, v.x - hi.x}), std::max({lo.y - v.y, 0.0, v.y - hi.y})};
        return std::sqrt(dot(off, off));
    };
    if (a.x == b.x && a.y == b.y) {
        return toBox(a);  // a disc's centre
    }
    // The segment clipped to the box (Liang and Barsky): any part left meets it.
    double t0 = 0.0;
    double t1 = 1.0;
    const Point d = b - a;
    const double p[] = {-d.x, d.x, -d.y, d.y};
    const double q[] = {a.x - lo.x, hi.x - a.x, a.y - lo.y, hi.y - a.y};
    bool meets = true;
    for (int k = 0; k < 4 && meets; ++k) {
        if (std::fabs(p[k]) < 1e-15) {
            meets = q[k] >= 0;
        } else if (p[k] < 0) {
            t0 = std::max(t0, q[k] / p[k]);
        } else {
            t1 = std::min(t1, q[k] / p[k]);
        }
    }
    if (meets && t0 <= t1) {
        return 0.0;
    }
    return std::min({toBox(a), toBox(b), pointSegmentDistance(lo, a, b), pointSegmentDistance(hi, a, b),
                     pointSegmentDistance({lo.x, hi.y}, a, b), pointSegmentDistance({hi.x, lo.y}, a, b)});
}

bool hasTick(const Label& label) {
    return label.tickFrom.x != label.tickTo.x || label.tickFrom.y != label.tickTo.y;
}

// What a label must keep clear of: the bases (discs), the lines (thin
// strips) and the labels placed so far, in cells of kCell units (the
// obstacles sorted by cell, column by column; a line filed in every cell its
// box covers; the labels filed by blocks of cells).
class LabelRoom {
public:
    LabelRoom(const std::vector<Point>& layout, const std::vector<Segment>& lines) {
        std::vector<Filed> filed;
        filed.reserve(layout.size() + 3 * lines.size());
        std::size_t pieces = 0;
        for (const Segment& s : lines) {
            pieces += static_cast<std::size_t>(std::max(1, static_cast<int>(std::ceil(length(s.b - s.a) / kCell))));
        }
        obstacles_.reserve(layout.size() + pieces);
        for (const Point& p : layout) {
            addObstacle({p, p, kBaseRadius}, filed);
        }
        for (const Segment& s : lines) {
            // A long line in pieces of a unit, each filed in the few cells it meets.
            const int pieces = std::max(1, static_cast<int>(std::ceil(length(s.b - s.a) / kCell)));
            for (int p = 0; p < pieces; ++p) {
                addObstacle({s.a + (static_cast<double>(p) / pieces) * (s.b - s.a),
                             s.a + (static_cast<double>(p + 1) / pieces) * (s.b - s.a), kLineRadius},
                            filed);
            }
        }
        file(filed);
    }

    // Whether the label's box and its tick are clear of everything (the
    // tick may start at its own base).
    bool free(const Label& label, Point base) const {
        // An obstacle further from the box than its radius and the margin
        // along either axis cannot come nearer: only those whose cells meet
        // the box grown by that much are looked at, and of them those whose
        // own box comes near.
        const Point half{label.halfWidth, label.halfHeight};
        const double grow = kBaseRadius + kMargin + kSlack;
        const Point lo = label.at - half;
        const Point hi = label.at + half;
        if (anyObstacleIn(lo - Point{grow, grow}, hi + Point{grow, grow}, [&](const Obstacle& o) {
                const double g = o.radius + kMargin + kSlack;
                return boxesMeet(o, lo - Point{g, g}, hi + Point{g, g}) &&
                       boxDistance(label, o.a, o.b) < o.radius + kMargin;
            })) {
            return false;
        }
        if (hasTick(label)) {
            const Point tickLo{std::min(label.tickFrom.x, label.tickTo.x), std::min(label.tickFrom.y, label.tickTo.y)};
            const Point tickHi{std::max(label.tickFrom.x, label.tickTo.x), std::max(label.tickFrom.y, label.tickTo.y)};
            const double reach = kBaseRadius + kSlack;
            if (anyObstacleIn(tickLo - Point{reach, reach}, tickHi + Point{reach, reach}, [&](const Obstacle& o) {
                    const bool ownBase = o.a.x == base.x && o.a.y == base.y && o.b.x == base.x && o.b.y == base.y;
                    const double g = o.radius + kSlack;
                    return !ownBase && boxesMeet(o, tickLo - Point{g, g}, tickHi + Point{g, g}) &&
                           segmentDistance(label.tickFrom, label.tickTo, o.a, o.b) < o.radius;
                })) {
                return false;
            }
        }
        return !anyLabelNear(label.at, [&](const Label& other) {
            return std::fabs(other.at.x - label.at.x) < other.halfWidth + label.halfWidth + kMargin &&
                   std::fabs(other.at.y - label.at.y) < other.halfHeight + label.halfHeight + kMargin;
        });
    }

    void add(const Label& label) {
        const long long cx = cellOf(label.at.x);
        const long long cy = cellOf(label.at.y);
        labelBlocks_[cellKey(blockOf(cx), blockOf(cy))].push_back(labels_.size());
        labels_.push_back({cx, cy, label});
    }

    // The distance from p to the closest obstacle within the reach, or the reach.
    double clearance(Point p, double reach) const {
        double best = reach;
        anyObstacle(p, reach, [&](const Obstacle& o) {
            best = std::min(best, pointSegmentDistance(p, o.a, o.b) - o.radius);
            return false;
        });
        return best;
    }

private:
    struct Obstacle {
        Point a, b;  // a disc when both are the same
        double radius;
    };
    struct Filed {
        long long cx, cy;  // its cell
        std::uint32_t obstacle;
    };
    struct PlacedLabel {
        long long cx, cy;  // its cell
        Label label;
    };
    static constexpr double kCell = 1.0;
    static constexpr double kBaseRadius = 0.4;
    static constexpr double kLineRadius = 0.12;
    static constexpr double kMargin = 0.08;
    // Beyond the rounding of any distance: what a box test leaves out is
    // surely further than the distance it stands for.
    static constexpr double kSlack = 1e-6;
    // Labels are filed by blocks of this many cells a side.
    static constexpr long long kBlock = 8;

    static long long cellOf(double v) { return static_cast<long long>(std::floor(v / kCell)); }
    static long long blockOf(long long cell) { return cell >= 0 ? cell / kBlock : -((-cell + kBlock - 1) / kBlock); }
    static std::uint64_t cellKey(long long cx, long long cy) {
        return (static_cast<std::uint64_t>(cx + (1LL << 31)) << 32) ^ static_cast<std::uint64_t>(cy + (1LL << 31));
    }

    void addObstacle(const Obstacle& o, std::vector<Filed>& filed) {
        const std::uint32_t index = static_cast<std::uint32_t>(obstacles_.size());
        obstacles_.push_back(o);
        for (long long cx = cellOf(std::min(o.a.x, o.b.x)); cx <= cellOf(std::max(o.a.x, o.b.x)); ++cx) {
            for (long long cy = cellOf(std::min(o.a.y, o.b.y)); cy <= cellOf(std::max(o.a.y, o.b.y)); ++cy) {
                filed.push_back({cx, cy, index});
            }
        }
    }

    // The entries stably in order of one coordinate of their cells
    // (counted, then placed).
    template <typename Key>
    static std::vector<Filed> countingSorted(const std::vector<Filed>& filed, Key key) {
        long long lo = key(filed.front());
        long long hi = lo;
        for (const Filed& f : filed) {
            lo = std::min(lo, key(f));
            hi = std::max(hi, key(f));
        }
        std::vector<std::size_t> start(static_cast<std::size_t>(hi - lo + 2), 0);
        for (const Filed& f : filed) {
            ++start[static_cast<std::size_t>(key(f) - lo) + 1];
        }
        for (std::size_t k = 1; k < start.size(); ++k) {
            start[k] += start[k - 1];
        }
        std::vector<Filed> sorted(filed.size());
        for (const Filed& f : filed) {
            sorted[start[static_cast<std::size_t>(key(f) - lo)]++] = f;
        }
        return sorted;
    }

    // The obstacles in order of their cells, column by column (by rows,
    // then stably by columns; the order within a cell matters to no
    // question asked of them).
    void file(std::vector<Filed>& filed) {
        if (!filed.empty()) {
            filed = countingSorted(countingSorted(filed, [](const Filed& f) { return f.cy; }),
                                   [](const Filed& f) { return f.cx; });
        }
        for (const Filed& f : filed) {
            if (columns_.empty() || columns_.back() != f.cx) {
                columns_.push_back(f.cx);
                columnStart_.push_back(rows_.size());
            }
            rows_.push_back(f.cy);
            filedObstacles_.push_back(f.obstacle);
        }
        columnStart_.push_back(rows_.size());
    }

    // Whether test holds for an obstacle in the cells within the reach of p.
    template <typename Test>
    bool anyObstacle(Point p, double reach, Test test) const {
        const long long r = static_cast<long long>(std::ceil(reach / kCell));
        const long long cx = cellOf(p.x);
        const long long cy = cellOf(p.y);
        auto column = std::lower_bound(columns_.begin(), columns_.end(), cx - r);
        for (; column != columns_.end() && *column <= cx + r; ++column) {
            const std::size_t c = static_cast<std::size_t>(column - columns_.begin());
            const auto rowsEnd = rows_.begin() + static_cast<std::ptrdiff_t>(columnStart_[c + 1]);
            auto row = std::lower_bound(rows_.begin() + static_cast<std::ptrdiff_t>(columnStart_[c]), rowsEnd, cy - r);
            for (; row != rowsEnd && *row <= cy + r; ++row) {
                if (test(obstacles_[filedObstacles_[static_cast<std::size_t>(row - rows_.begin())]])) {
                    return true;
                }
            }
        }
        return false;
    }

    // Whether the obstacle's box meets the box from lo to hi.
    static bool boxesMeet(const Obstacle& o, Point lo, Point hi) {
        return std::max(o.a.x, o.b.x) >= lo.x && std::min(o.a.x, o.b.x) <= hi.x && std::max(o.a.y, o.b.y) >= lo.y &&
               std::min(o.a.y, o.b.y) <= hi.y;
    }

    // Whether test holds for an obstacle filed in the cells that meet the
    // box from lo to hi.
    template <typename Test>
    bool anyObstacleIn(Point lo, Point hi, Test test) const {
        const long long x1 = cellOf(hi.x);
        const long long y0 = cellOf(lo.y);
        const long long y1 = cellOf(hi.y);
        auto column = std::lower_bound(columns_.begin(), columns_.end(), cellOf(lo.x));
        for (; column != columns_.end() && *column <= x1; ++column) {
            const std::size_t c = static_cast<std::size_t>(column - columns_.begin());
            const auto rowsEnd = rows_.begin() + static_cast<std::ptrdiff_t>(columnStart_[c + 1]);
            auto row = std::lower_bound(rows_.begin() + static_cast<std::ptrdiff_t>(columnStart_[c]), rowsEnd, y0);
            for (; row != rowsEnd && *row <= y1; ++row) {
                if (test(obstacles_[filedObstacles_[static_cast<std::size_t>(row - rows_.begin())]])) {
                    return true;
                }
            }
        }
        return false;
    }

    // Whether test holds for a label placed in the cells near p (three
    // columns and two rows on either side).
    template <typename Test>
    bool anyLabelNear(Point p, Test test) const {
        const long long cx = cellOf(p.x);
        const long long cy = cellOf(p.y);
        for (long long bx = blockOf(cx - 3); bx <= blockOf(cx + 3); ++bx) {
            for (long long by = blockOf(cy - 2); by <= blockOf(cy + 2); ++by) {
                const auto found = labelBlocks_.find(cellKey(bx, by));
                if (found == labelBlocks_.end()) {
                    continue;
                }
                for (const std::size_t k : found->second) {
                    const PlacedLabel& other = labels_[k];
                    if (std::llabs(other.cx - cx) <= 3 && std::llabs(other.cy - cy) <= 2 && test(other.label)) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

    std::vector<Obstacle> obstacles_;
    std::vector<long long> columns_;        // the cell columns that hold obstacles, ascending
    std::vector<std::size_t> columnStart_;  // where each column's entries start, and the end
    std::vector<long long> rows_;           // the cell row of each entry
    std::vector<std::uint32_t> filedObstacles_;  // the obstacle of each entry
    std::vector<PlacedLabel> labels_;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> labelBlocks_;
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

constexpr double kPad = 0.12;

// The way from base at on out of the chain: away from its neighbour in the
// chain (a lone base: to the left for a 5' end, else to the right).
Point awayFrom(const std::vector<Point>& layout, std::size_t at, std::size_t neighbour, bool five) {
    const Point d = layout[at] - layout[neighbour];
    return length(d) > 1e-9 ? (1.0 / length(d)) * d : Point{five ? -1.0 : 1.0, 0.0};
}

// The 5' and 3' marks of each strand beyond its ends and, for several
// strands, each strand's name beside its 5' end.
void placeEnds(const std::vector<Point>& layout, const LabelPlan& plan, LabelRoom& room, std::vector<Label>& labels) {
    const std::size_t strands = plan.strandStarts.size() + 1;
    for (std::size_t s = 0; s < strands; ++s) {
        const std::size_t from = s == 0 ? 0 : plan.strandStarts[s - 1];
        const std::size_t to = s + 1 < strands ? plan.strandStarts[s] - 1 : layout.size() - 1;
        for (bool five : {true, false}) {
            Label label;
            label.text = five ? "5'" : "3'";
            label.kind = "end";
            label.halfWidth = 0.4 + kPad;
            label.halfHeight = 0.3;
            const std::size_t at = five ? from : to;
            const Point away = awayFrom(layout, at, five ? std::min(from + 1, to) : std::max(to, from + 1) - 1, five);
            if (placeLabel(label, layout[at], away, room, false)) {
                room.add(label);
                labels.push_back(label);
            }
        }
        if (strands == 1) {
            continue;
        }
        Label name;
        name.text = s < plan.strandNames.size() ? plan.strandNames[s] : "strand " + std::to_string(s + 1);
        name.kind = "strand";
        name.halfWidth = 0.19 * static_cast<double>(name.text.size()) + kPad;
        name.halfHeight = 0.32;
        if (placeLabel(name, layout[from], awayFrom(layout, from, std::min(from + 1, to), true), room, false)) {
            room.add(name);
            labels.push_back(name);
        }
    }
}

}  // namespace

std::vector<Label> radiateLabels(const std::vector<Point>& layout, const std::vector<Segment>& lines,
                                 const LabelPlan& plan) {
    const std::size_t n = layout.size();
    std::vector<Label> labels;
    if (n == 0) {
        return labels;
    }
    LabelRoom room(layout, lines);
    placeEnds(layout, plan, room, labels);
    const long long firstNumber = plan.firstNumber;
    const long long first = ((firstNumber % 10) + 10) % 10;
    for (std::size_t k = static_cast<std::size_t>((10 - first) % 10); k < n; k += 10) {
        const long long number = static_cast<long long>(k) + firstNumber;
        if (number == 0) {
            continue;
        }
        Label label;
        label.text = std::to_string(number);
        label.halfWidth = 0.15 * static_cast<double>(label.text.size()) + kPad;
        label.halfHeight = 0.28;
        const Point before = layout[k == 0 ? 0 : k - 1];
        const Point after = layout[k + 1 < n ? k + 1 : k];
        Point normal = perp(after - before);
        if (length(normal) < 1e-9) {
            normal = plan.outside;
        }
        normal = (1.0 / length(normal)) * normal;
        if (k < plan.onLine.size() && plan.onLine[k]) {
            normal = plan.outside;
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
