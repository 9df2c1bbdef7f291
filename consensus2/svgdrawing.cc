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
// kCell units (the obstacles sorted by cell, column by column; the labels
// filed by blocks of cells).
class LabelRoom {
public:
    LabelRoom(const std::vector<Point>& layout, const std::vector<DrawnPair>& pairs,
              const std::vector<BackboneBend>& bends) {
        std::vector<Filed> filed;
        filed.reserve(3 * layout.size() + bends.size());
        auto add = [&filed](Point p, double radius) { filed.push_back({cellOf(p.x), cellOf(p.y), {p, radius}}); };
        for (const Point& p : layout) {
            add(p, kBaseRadius);
        }
        for (std::size_t k = 0; k + 1 < layout.size(); ++k) {
            add(0.5 * (layout[k] + layout[k + 1]), kLineRadius);
        }
        for (const DrawnPair& p : pairs) {
            if (p.page == 0) {
                add(0.5 * (layout[static_cast<std::size_t>(p.first)] + layout[static_cast<std::size_t>(p.second)]),
                    kLineRadius);
            }
        }
        for (const BackboneBend& b : bends) {
            add(b.corner, kLineRadius);
        }
        file(filed);
    }

    // Whether the label's box and its tick are clear of everything (the
    // tick may start at its own base).
    bool free(const Label& label, Point base) const {
        const double reach = hypotenuse(label.halfWidth, label.halfHeight) + 1.5 * kCell;
        const bool tick = label.tickFrom.x != label.tickTo.x || label.tickFrom.y != label.tickTo.y;
        const bool blocked = anyObstacle(label.at, reach, [&](const Obstacle& o) {
            return boxDistance(label, o.p) < o.radius + kMargin ||
                   (tick && length(o.p - base) > 1e-9 && segmentDistance(o.p, label.tickFrom, label.tickTo) < o.radius);
        });
        return !blocked && !anyLabelNear(label.at, [&](const Label& other) {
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
            best = std::min(best, length(o.p - p) - o.radius);
            return false;
        });
        return best;
    }

private:
    struct Obstacle {
        Point p;
        double radius;
    };
    struct Filed {
        long long cx, cy;  // its cell
        Obstacle o;
    };
    struct PlacedLabel {
        long long cx, cy;  // its cell
        Label label;
    };
    static constexpr double kCell = 1.0;
    static constexpr double kBaseRadius = 0.4;
    static constexpr double kLineRadius = 0.15;
    static constexpr double kMargin = 0.08;
    // Labels are filed by blocks of this many cells a side.
    static constexpr long long kBlock = 8;

    static long long cellOf(double v) { return static_cast<long long>(std::floor(v / kCell)); }
    static long long blockOf(long long cell) { return cell >= 0 ? cell / kBlock : -((-cell + kBlock - 1) / kBlock); }
    static std::uint64_t cellKey(long long cx, long long cy) {
        return (static_cast<std::uint64_t>(cx + (1LL << 31)) << 32) ^ static_cast<std::uint64_t>(cy + (1LL << 31));
    }

    // The obstacles in order of their cells, column by column.
    void file(std::vector<Filed>& filed) {
        std::sort(filed.begin(), filed.end(),
                  [](const Filed& a, const Filed& b) { return a.cx != b.cx ? a.cx < b.cx : a.cy < b.cy; });
        for (const Filed& f : filed) {
            if (columns_.empty() || columns_.back() != f.cx) {
                columns_.push_back(f.cx);
                columnStart_.push_back(obstacles_.size());
            }
            rows_.push_back(f.cy);
            obstacles_.push_back(f.o);
        }
        columnStart_.push_back(obstacles_.size());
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
                if (test(obstacles_[static_cast<std::size_t>(row - rows_.begin())])) {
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

    static double boxDistance(const Label& label, Point p) {
        const double dx = std::max(0.0, std::fabs(p.x - label.at.x) - label.halfWidth);
        const double dy = std::max(0.0, std::fabs(p.y - label.at.y) - label.halfHeight);
        return hypotenuse(dx, dy);
    }
    static double segmentDistance(Point p, Point a, Point b) {
        const Point d = b - a;
        const double l2 = d.x * d.x + d.y * d.y;
        const double t = l2 > 0 ? std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / l2, 0.0, 1.0) : 0.0;
        return length(p - (a + t * d));
    }

    std::vector<long long> columns_;        // the cell columns that hold obstacles, ascending
    std::vector<std::size_t> columnStart_;  // where each column's obstacles start, and the end
    std::vector<long long> rows_;           // the cell row of each obstacle
    std::vector<Obstacle> obstacles_;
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
