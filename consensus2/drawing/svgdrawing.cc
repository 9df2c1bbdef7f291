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

#include "../../tools2/debug.h"
#include "../stemhelp.h"
#include "pseudoknotroutes.h"
#include "radiatelabels.h"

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

// A number of the scale's legend, rounded to what a scale of the given
// width needs to tell its three numbers apart: two significant digits of the
// width (0 to 3.78247 reads "0", "1.9", "3.8"), trailing zeros left out; a
// scale wider than a million or narrower than a hundred-thousandth, with six
// significant digits.
std::string scaleText(double value, double width) {
    if (!(width >= 1e-5 && width <= 1e6)) {
        return valueText(value);
    }
    const int decimals = std::clamp(1 - static_cast<int>(std::floor(std::log10(width))), 0, 6);
    char text[48];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    std::string out = text;
    if (out.find('.') != std::string::npos) {
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.') {
            out.pop_back();
        }
    }
    return out == "-0" ? "0" : out;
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
        const double span = options.range.max - options.range.min;
        label(x, y + 18, scaleText(options.range.min, span), "start");
        label(x + width / 2, y + 18, scaleText(mid, span), "middle");
        label(x + width, y + 18, scaleText(options.range.max, span), "end");
        y += 2 * kValueLegendRow + 6;
        swatch(x, y, 20, valueColour(none, options.style, options.range));
        label(x + 26, y + 5, "no data", nullptr);
    }
    out << "</g>\n";
}

}  // namespace

// ------------------------------------------------------ orientation

namespace {

// The linear part of how the layout is turned on the page (y up): upright
// (the one branch of the exterior loop hanging down from its ends), flipped
// left to right, then turned clockwise by the degrees.
struct Turn {
    double xx = 1, xy = 0, yx = 0, yy = 1;
    Point operator()(Point p) const { return {xx * p.x + xy * p.y, yx * p.x + yy * p.y}; }
};

// A molecule closed by its ends leaves at most this many bases unpaired
// before and after its one branch.
constexpr long long kMostTail = 8;

// Whether the exterior loop holds exactly one branch and little more: a
// single domain closed by a helix of its ends, as the acceptor stem closes
// a tRNA.
bool closedByItsEnds(const std::vector<DrawnPair>& pairs, std::size_t length) {
    std::size_t branches = 0;
    long long reach = -1;
    long long first = -1;
    for (const DrawnPair& p : pairs) {
        if (p.page == 0 && p.first > reach) {
            ++branches;
            reach = p.second;
            first = first < 0 ? p.first : first;
        }
    }
    return branches == 1 && first <= kMostTail && static_cast<long long>(length) - 1 - reach <= kMostTail;
}

Turn turnOf(const std::vector<DrawnPair>& pairs, std::size_t length, const DrawingOptions& options) {
    Turn t;
    if (closedByItsEnds(pairs, length)) {
        t.yy = -1;  // the ends at the top, the branch below them
    }
    if (options.flip) {
        t.xx = -t.xx;
        t.xy = -t.xy;
    }
    const double a = options.rotate * std::acos(-1.0) / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // Clockwise on the page: (x, y) to (x cos a + y sin a, -x sin a + y cos a).
    return {c * t.xx + s * t.yx, c * t.xy + s * t.yy, -s * t.xx + c * t.yx, -s * t.xy + c * t.yy};
}

void applyTurn(const Turn& turn, std::vector<Point>& layout, std::vector<BackboneBend>& bends) {
    for (Point& p : layout) {
        p = turn(p);
    }
    for (BackboneBend& b : bends) {
        b.corner = turn(b.corner);
    }
}

}  // namespace

void orientLayout(std::vector<Point>& layout, std::vector<BackboneBend>& bends, const std::vector<DrawnPair>& pairs,
                  const DrawingOptions& options) {
    applyTurn(turnOf(pairs, layout.size(), options), layout, bends);
}

// ------------------------------------------------------------- radiate SVG

namespace {

const char* const kRadiateStyle =
    "\n.background{fill:#fff}"
    "\n.backbone{fill:none;stroke:#999;stroke-width:1.5}"
    "\n.pair{fill:none;stroke:#333;stroke-width:2.5;stroke-linecap:round}"
    "\n.pk{stroke-width:1.5;stroke-linejoin:round}"
    "\ntext.base{font-family:sans-serif;font-size:14px;font-weight:bold;fill:#1f3a93;text-anchor:middle}"
    "\ncircle.base{fill:#fff;stroke:#1f3a93;stroke-width:1.5}"
    "\n.number{font-family:sans-serif;font-size:10px;fill:#777;text-anchor:middle}"
    "\n.end{font-family:sans-serif;font-size:11px;font-weight:bold;fill:#555;text-anchor:middle}"
    "\n.strand{font-family:sans-serif;font-size:11px;font-style:italic;fill:#555;text-anchor:middle}"
    "\n.tick{stroke:#999;stroke-width:1}"
    "\n.key{stroke:#333;stroke-width:2}";

// The chain of each strand through the empty corners of its loops: no line
// joins the end of a strand to the next one's start.
std::vector<std::vector<Point>> backboneChains(const std::vector<Point>& layout, const std::vector<BackboneBend>& bends,
                                               const std::vector<unsigned int>& strandStarts) {
    std::vector<std::vector<Point>> chains;
    std::size_t bend = 0;
    std::size_t strand = 0;
    for (std::size_t k = 0; k < layout.size(); ++k) {
        if (k == 0 || (strand < strandStarts.size() && strandStarts[strand] == k)) {
            strand += k == 0 ? 0 : 1;
            chains.emplace_back();
        }
        chains.back().push_back(layout[k]);
        const bool lastOfStrand = strand < strandStarts.size() && strandStarts[strand] == k + 1;
        for (; bend < bends.size() && bends[bend].after <= static_cast<long long>(k); ++bend) {
            if (!lastOfStrand) {  // a corner between two strands is on no line
                chains.back().push_back(bends[bend].corner);
            }
        }
    }
    return chains;
}

// The part of a nested pair's rung that is drawn: clear of both letters.
Segment rungOf(Point a, Point b) {
    const Point d = b - a;
    const double dist = length(d);
    const double cut = dist > 1e-9 ? std::min(0.3, 0.45 * dist) / dist : 0.0;
    return {a + cut * d, b - cut * d};
}

// The lines of the picture but the pseudoknotted pairs': the chains' steps
// and the rungs.
std::vector<Segment> chainAndRungLines(const std::vector<std::vector<Point>>& chains, const std::vector<Point>& layout,
                                       const std::vector<DrawnPair>& pairs) {
    std::vector<Segment> lines;
    for (const std::vector<Point>& chain : chains) {
        for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
            lines.push_back({chain[k], chain[k + 1]});
        }
    }
    for (const DrawnPair& p : pairs) {
        if (p.page == 0) {
            lines.push_back(rungOf(layout[static_cast<std::size_t>(p.first)], layout[static_cast<std::size_t>(p.second)]));
        }
    }
    return lines;
}

// The picture's frame: the extent of everything drawn, in drawing units,
// and the way from drawing units (y up) to pixels (y down) inside a margin.
class RadiateFrame {
public:
    RadiateFrame(const std::vector<Point>& layout, const std::vector<RoutedPath>& routes,
                 const std::vector<Label>& labels, const std::vector<BackboneBend>& bends) {
        for (const Point& p : layout) {
            extend(p);
        }
        // The pseudoknotted pairs' connections, which may reach beyond the
        // bases: each step's end, and a curve's furthest point along each axis.
        for (const RoutedPath& route : routes) {
            Point at = route.from;
            for (const PathStep& step : route.steps) {
                extend(step.to);
                if (step.curve) {
                    extendCurve(at, step.control, step.to);
                }
                at = step.to;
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

    // The points of the quadratic curve from a through c to b where it
    // turns along x and along y.
    void extendCurve(Point a, Point c, Point b) {
        const auto turn = [](double p0, double p1, double p2) {
            const double d = p0 - 2 * p1 + p2;
            return std::fabs(d) > 1e-12 ? std::clamp((p0 - p1) / d, 0.0, 1.0) : 0.0;
        };
        for (const double t : {turn(a.x, c.x, b.x), turn(a.y, c.y, b.y)}) {
            extend(((1 - t) * (1 - t)) * a + (2 * t * (1 - t)) * c + (t * t) * b);
        }
    }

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

// One path per strand.
void writeBackbone(SvgText& out, const std::vector<std::vector<Point>>& chains, const RadiateFrame& frame) {
    for (const std::vector<Point>& chain : chains) {
        for (std::size_t k = 0; k < chain.size(); ++k) {
            out << (k == 0 ? "<path class=\"backbone\" d=\"M" : "L");
            const Point p = frame.px(chain[k]);
            out.fixed1(p.x) << ' ';
            out.fixed1(p.y);
        }
        out << "\"/>\n";
    }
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

// A nested pair: a short rung between the letters a and b.
void writeRung(SvgText& out, Point a, Point b, const RadiateFrame& frame, const DrawnPair& pair,
               const DrawingOptions& options) {
    const Segment rung = rungOf(a, b);
    writeLine(out, "pair", frame.px(rung.a), frame.px(rung.b), &pair, &options);
}

// The d attribute of a routed path in pixels, without steps that go
// nowhere at a tenth of a pixel.
void writePathData(SvgText& out, const RoutedPath& path, const RadiateFrame& frame) {
    const auto tenths = [](Point p) { return std::make_pair(std::llround(p.x * 10), std::llround(p.y * 10)); };
    Point at = frame.px(path.from);
    out << " d=\"M";
    out.fixed1(at.x) << ' ';
    out.fixed1(at.y);
    for (const PathStep& s : path.steps) {
        const Point to = frame.px(s.to);
        if (!s.curve && tenths(to) == tenths(at)) {
            continue;
        }
        if (s.curve) {
            const Point c = frame.px(s.control);
            out << 'Q';
            out.fixed1(c.x) << ' ';
            out.fixed1(c.y) << ' ';
        } else {
            out << 'L';
        }
        out.fixed1(to.x) << ' ';
        out.fixed1(to.y);
        at = to;
    }
    out << "\"/>\n";
}

// A pseudoknotted pair: its routed connection in its page's colour; as the
// soft background of a highlighted pair, with the class given instead.
void writeConnection(SvgText& out, const RoutedPath& path, const RadiateFrame& frame, const DrawnPair& pair,
                     const DrawingOptions& options, const char* background = nullptr) {
    if (background != nullptr) {
        out << "<path class=\"" << background << "\" style=\"fill:none;stroke-width:10\"";
    } else {
        out << "<path class=\"pair pk p";
        out.integer(pageColour(pair.page)) << '"';
        writePairData(out, pair, options);
    }
    writePathData(out, path, frame);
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

// What the radiate picture draws, in drawing units.
struct RadiatePicture {
    std::vector<Point> layout;
    std::vector<std::vector<Point>> chains;
    std::vector<RoutedPath> routes;  // one per pair, empty for page 0
    std::vector<Label> labels;
};

// The soft background of the highlighted positions, and of the pairs whose
// two positions are both highlighted.
void writeRadiateHighlights(SvgText& out, const std::vector<DrawnPair>& pairs, const RadiatePicture& picture,
                            const RadiateFrame& frame, const DrawingOptions& options) {
    out << "<g id=\"highlights\">\n";
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const DrawnPair& pair = pairs[k];
        const std::size_t i = static_cast<std::size_t>(pair.first);
        const std::size_t j = static_cast<std::size_t>(pair.second);
        if (!highlighted(options, i) || !highlighted(options, j)) {
            continue;
        }
        if (pair.page == 0) {
            const Point a = frame.px(picture.layout[i]);
            const Point b = frame.px(picture.layout[j]);
            out << "<line class=\"highlight\" style=\"stroke-width:12\" x1=\"";
            out.fixed1(a.x) << "\" y1=\"";
            out.fixed1(a.y) << "\" x2=\"";
            out.fixed1(b.x) << "\" y2=\"";
            out.fixed1(b.y) << "\"/>\n";
        } else {
            writeConnection(out, picture.routes[k], frame, pair, options, "highlight");
        }
    }
    for (std::size_t k = 0; k < picture.layout.size(); ++k) {
        if (highlighted(options, k)) {
            const Point p = frame.px(picture.layout[k]);
            writeDisc(out, "highlight", p.x, p.y, 0.6 * kRadiatePixelsPerUnit, "");
        }
    }
    out << "</g>\n";
}

// The numbers with their ticks, the 5' and 3' marks and the strands' names.
void writeLabels(SvgText& out, const std::vector<Label>& labels, const RadiateFrame& frame) {
    for (const Label& label : labels) {
        if (label.tickFrom.x != label.tickTo.x || label.tickFrom.y != label.tickTo.y) {
            writeLine(out, "tick", frame.px(label.tickFrom), frame.px(label.tickTo));
        }
    }
    for (const Label& label : labels) {
        const Point p = frame.px(label.at);
        out << "<text class=\"" << label.kind << "\" x=\"";
        out.fixed1(p.x) << "\" y=\"";
        out.fixed1(p.y) << kCentred << xmlEscape(label.text) << "</text>\n";
    }
}

// The bases of the straight exterior line (before the layout is turned).
std::vector<bool> onExteriorLine(const std::vector<Point>& layout) {
    std::vector<bool> on(layout.size(), false);
    for (std::size_t k = 0; k < layout.size(); ++k) {
        const Point before = layout[k == 0 ? 0 : k - 1];
        const Point after = layout[k + 1 < layout.size() ? k + 1 : k];
        on[k] = std::fabs(layout[k].y) < 1e-9 && std::fabs(before.y) < 1e-9 && std::fabs(after.y) < 1e-9;
    }
    return on;
}

// The length of the pseudoknotted pairs' connections that the labels keep
// clear of, in spacings per base.
constexpr double kMostLabelLines = 10.0;

// Everything the picture draws: the layout turned, the chains, the
// pseudoknotted pairs' routes and the labels clear of all lines.
RadiatePicture radiatePicture(const std::vector<DrawnPair>& pairs, const std::vector<Point>& layout,
                              std::vector<BackboneBend>& bends, const DrawingOptions& options) {
    RadiatePicture picture;
    LabelPlan plan;
    plan.firstNumber = options.firstNumber;
    plan.strandStarts = options.strandStarts;
    plan.strandNames = options.strandNames;
    plan.onLine = onExteriorLine(layout);
    picture.layout = layout;
    const Turn turn = turnOf(pairs, layout.size(), options);
    applyTurn(turn, picture.layout, bends);
    plan.outside = turn(Point{0.0, -1.0});
    picture.chains = backboneChains(picture.layout, bends, options.strandStarts);
    std::vector<Segment> lines = chainAndRungLines(picture.chains, picture.layout, pairs);
    picture.routes = routePseudoknots(pairs, picture.layout, lines);
    // The connections the labels keep clear of, up to kMostLabelLines a base
    // of their length together (only the bows of a picture whose routes ran
    // out of work reach it).
    double room = kMostLabelLines * static_cast<double>(layout.size() + 200);
    for (const RoutedPath& route : picture.routes) {
        if (route.steps.empty() || room <= 0) {
            continue;
        }
        const std::vector<Point> points = pathPoints(route, 1.0);
        for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            lines.push_back({points[k], points[k + 1]});
            room -= length(points[k + 1] - points[k]);
        }
    }
    picture.labels = radiateLabels(picture.layout, lines, plan);
    return picture;
}

}  // namespace

std::string radiateSvg(const std::vector<DrawnPair>& pairs, const std::vector<Point>& layout,
                       const std::vector<BackboneBend>& bends, const std::string& sequence,
                       const std::string& name, const DrawingOptions& options) {
    const std::size_t n = layout.size();
    std::vector<BackboneBend> turned = bends;
    const RadiatePicture picture = radiatePicture(pairs, layout, turned, options);
    const RadiateFrame frame(picture.layout, picture.routes, picture.labels, turned);
    const std::vector<int> pages = legendPages(pairs);

    SvgText out(200 * n + 1024);
    const double legends = frame.height() + legendHeight(pages);
    openSvg(out, frame.width(), legends + valueLegendHeight(options), name,
            (std::string(kRadiateStyle) + kPageColours + (hasData(options) ? kDataStyle : "")).c_str());
    writeBackbone(out, picture.chains, frame);
    if (!options.highlighted.empty()) {
        writeRadiateHighlights(out, pairs, picture, frame, options);
    }
    out << "<g id=\"pairs\">\n";
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const DrawnPair& pair = pairs[k];
        if (pair.page == 0) {
            writeRung(out, picture.layout[static_cast<std::size_t>(pair.first)],
                      picture.layout[static_cast<std::size_t>(pair.second)], frame, pair, options);
        } else {
            writeConnection(out, picture.routes[k], frame, pair, options);
        }
    }
    out << "</g>\n";
    if (!options.values.empty()) {
        out << "<g id=\"value-discs\">\n";
        for (std::size_t k = 0; k < n; ++k) {
            const Point p = frame.px(picture.layout[k]);
            writeValueDisc(out, k, p.x, p.y, 0.36 * kRadiatePixelsPerUnit, options);
        }
        out << "</g>\n";
    }
    out << "<g id=\"bases\">\n";
    writeBases(out, picture.layout, sequence, frame, options);
    out << "</g>\n<g id=\"numbers\">\n";
    writeLabels(out, picture.labels, frame);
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

ArcGeometry arcGeometry(const std::vector<DrawnPair>& pairs, std::size_t length, bool haveSequence,
                        const std::vector<unsigned int>& strandStarts, bool keepLetters) {
    ArcGeometry g;
    g.step = length <= 1000 || (keepLetters && haveSequence) ? 12 : (length <= 4000 ? 4 : 2);
    g.letters = haveSequence && g.step >= 12;
    g.numberEvery = 10;
    for (long long every : {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000}) {
        g.numberEvery = every;
        if (every * g.step >= 50) {
            break;
        }
    }
    g.strandStarts = strandStarts;
    g.breakSteps = (kArcBreak + g.step - 1) / g.step;
    long long up = 0;
    long long down = 0;
    for (const DrawnPair& p : pairs) {
        const long long rise = arcRise(arcX(g, p.second) - arcX(g, p.first));
        (p.page == 0 ? up : down) = std::max(p.page == 0 ? up : down, rise);
    }
    // Letters stand between the feet of the arcs above and the backbone
    // line below them.
    const long long half = g.letters ? 8 : 0;
    g.margin = 20;
    g.baseline = g.margin + up + 10 + half;
    g.arcFoot = g.baseline - half;
    g.line = g.baseline + half;
    g.width = 2 * g.margin + (length > 0 ? arcX(g, static_cast<long long>(length) - 1) - g.margin : 0);
    g.height = g.line + std::max<long long>(down, 24) + g.margin + (strandStarts.empty() ? 0 : kArcNameRow);
    return g;
}

long long arcX(const ArcGeometry& g, long long k) {
    const auto strand = std::upper_bound(g.strandStarts.begin(), g.strandStarts.end(), static_cast<unsigned long long>(k),
                                         [](unsigned long long v, unsigned int s) { return v < s; }) -
                        g.strandStarts.begin();
    return g.margin + (k + g.breakSteps * static_cast<long long>(strand)) * g.step;
}

namespace {

const char* const kArcStyle =
    "\n.background{fill:#fff}"
    "\n.backbone{stroke:#999;stroke-width:1}"
    "\n.pair{fill:none;stroke:#1f77b4;stroke-width:1}"
    "\ntext.base{font-family:monospace;font-size:11px;fill:#222;text-anchor:middle}"
    "\ncircle.base{fill:#555}"
    "\n.number{font-family:sans-serif;font-size:10px;fill:#777;text-anchor:middle}"
    "\n.end{font-family:sans-serif;font-size:10px;font-weight:bold;fill:#555}"
    "\n.strand{font-family:sans-serif;font-size:10px;font-style:italic;fill:#555}"
    "\n.key{stroke:#1f77b4;stroke-width:2}";

// The first and last position of each strand.
std::vector<std::pair<long long, long long>> strandRanges(const std::vector<unsigned int>& starts, std::size_t length) {
    std::vector<std::pair<long long, long long>> ranges;
    long long from = 0;
    for (std::size_t s = 0; s <= starts.size(); ++s) {
        const long long to = s < starts.size() ? starts[s] : static_cast<long long>(length);
        ranges.emplace_back(from, to - 1);
        from = to;
    }
    return ranges;
}

// One backbone line per strand, its 5' and 3' marks beyond its ends and,
// for several strands, each strand's name in a row at the bottom.
void writeArcStrands(SvgText& out, const ArcGeometry& g, std::size_t length, const DrawingOptions& options) {
    const auto ranges = strandRanges(options.strandStarts, std::max<std::size_t>(length, 1));
    for (const auto& [from, to] : ranges) {
        out << "<line class=\"backbone\" x1=\"";
        out.integer(arcX(g, from)) << "\" y1=\"";
        out.integer(g.line) << "\" x2=\"";
        out.integer(arcX(g, to)) << "\" y2=\"";
        out.integer(g.line) << "\"/>\n";
    }
    if (length == 0) {
        return;
    }
    for (std::size_t s = 0; s < ranges.size(); ++s) {
        const auto [from, to] = ranges[s];
        out << "<text class=\"end\" text-anchor=\"end\" x=\"";
        out.integer(arcX(g, from) - g.step / 2 - 4) << "\" y=\"";
        out.integer(g.line) << kCentred << "5&apos;</text>\n<text class=\"end\" text-anchor=\"start\" x=\"";
        out.integer(arcX(g, to) + g.step / 2 + 4) << "\" y=\"";
        out.integer(g.line) << kCentred << "3&apos;</text>\n";
        if (ranges.size() > 1) {
            out << "<text class=\"strand\" x=\"";
            out.integer(arcX(g, from)) << "\" y=\"";
            out.integer(g.height - g.margin - kArcNameRow / 2) << kCentred
                << xmlEscape(s < options.strandNames.size() ? options.strandNames[s] : "strand " + std::to_string(s + 1))
                << "</text>\n";
        }
    }
}

// Where the pseudoknotted pages' arcs pass through the row of numbers
// below the line: x ranges, sorted by their start.
std::vector<std::pair<double, double>> arcsThroughNumbers(const std::vector<DrawnPair>& pairs, const ArcGeometry& g) {
    std::vector<std::pair<double, double>> spans;
    const double top = kNumberTop;
    const double bottom = kNumberBottom;
    for (const DrawnPair& p : pairs) {
        if (p.page == 0) {
            continue;
        }
        const double x1 = static_cast<double>(arcX(g, p.first));
        const double x2 = static_cast<double>(arcX(g, p.second));
        const double rx = 0.5 * (x2 - x1);
        const double ry = static_cast<double>(arcRise(arcX(g, p.second) - arcX(g, p.first)));
        if (ry <= top || rx <= 0) {
            continue;  // the arc stays above the numbers
        }
        // |x - centre| from inner to outer: the arc between the two depths.
        const double outer = rx * std::sqrt(1.0 - (top / ry) * (top / ry));
        const double inner = bottom < ry ? rx * std::sqrt(1.0 - (bottom / ry) * (bottom / ry)) : 0.0;
        const double centre = 0.5 * (x1 + x2);
        spans.emplace_back(centre - outer, centre - inner);
        spans.emplace_back(centre + inner, centre + outer);
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

// Whether a number from x0 to x1 lies under one of the spans.
bool crossedBy(const std::vector<std::pair<double, double>>& spans, double x0, double x1) {
    // Spans are short and few overlap: those that start before x1, from the
    // last that starts well before x0.
    auto at = std::lower_bound(spans.begin(), spans.end(), std::make_pair(x0 - 4096.0, 0.0));
    for (; at != spans.end() && at->first <= x1; ++at) {
        if (at->second >= x0) {
            return true;
        }
    }
    return false;
}

// Every numberEvery-th number from options.firstNumber on, under its base;
// a number that a pseudoknotted arc would cross is left out.
void writeArcNumbers(SvgText& out, const std::vector<DrawnPair>& pairs, const ArcGeometry& g, std::size_t length,
                     const DrawingOptions& options) {
    const std::vector<std::pair<double, double>> spans = arcsThroughNumbers(pairs, g);
    const long long every = g.numberEvery;
    const long long firstNumber = options.firstNumber;
    long long k = ((every - firstNumber % every) % every + every) % every;  // the first base with such a number
    for (; k < static_cast<long long>(length); k += every) {
        const long long number = k + firstNumber;
        if (number == 0) {
            continue;
        }
        const double half = 3.0 * static_cast<double>(std::to_string(number).size()) + 1.0;
        const double x = static_cast<double>(arcX(g, k));
        if (crossedBy(spans, x - half, x + half)) {
            continue;
        }
        out << "<text class=\"number\" x=\"";
        out.integer(arcX(g, k)) << "\" y=\"";
        out.integer(g.line + 18) << "\">";
        out.integer(number) << "</text>\n";
    }
}

// The soft background of the highlighted positions, and of the arcs of
// pairs whose two positions are both highlighted (writeArc: an arc's d).
template <typename WriteArc>
void writeArcHighlights(SvgText& out, const std::vector<DrawnPair>& pairs, const ArcGeometry& g, std::size_t length,
                        const DrawingOptions& options, WriteArc writeArc) {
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
            out.fixed1(static_cast<double>(arcX(g, static_cast<long long>(k))) - g.step / 2.0) << "\" y=\"";
            out.integer(g.arcFoot - 2) << "\" width=\"";
            out.integer(g.step) << "\" height=\"";
            out.integer(g.line - g.arcFoot + 4) << "\"/>\n";
        }
    }
    out << "</g>\n";
}

// The bases as letters when there is room, else as small circles.
void writeArcBases(SvgText& out, const ArcGeometry& g, std::size_t length, const std::string& sequence,
                   const DrawingOptions& options) {
    out << "<g id=\"bases\">\n";
    const long long radius10 = g.step * 3;  // the circle radius in tenths of a pixel
    for (std::size_t k = 0; k < length; ++k) {
        const long long x = arcX(g, static_cast<long long>(k));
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
}

}  // namespace

std::string arcDiagramSvg(const std::vector<DrawnPair>& pairs, std::size_t length, const std::string& sequence,
                          const std::string& name, const DrawingOptions& options) {
    const ArcGeometry g = arcGeometry(pairs, length, !sequence.empty(), options.strandStarts, options.keepLetters);
    const std::vector<int> pages = legendPages(pairs);
    SvgText out(64 * length + 64 * pairs.size() + 2048);
    const double legends = static_cast<double>(g.height) + legendHeight(pages);
    openSvg(out, static_cast<double>(g.width), legends + valueLegendHeight(options), name,
            (std::string(kArcStyle) + kPageColours + (hasData(options) ? kDataStyle : "")).c_str());
    writeArcStrands(out, g, length, options);
    // The arc of a pair: its path's d attribute.
    auto writeArc = [&](const DrawnPair& p) {
        const long long x1 = arcX(g, p.first);
        const long long x2 = arcX(g, p.second);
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
        writeArcHighlights(out, pairs, g, length, options, writeArc);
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
            writeValueDisc(out, k, static_cast<double>(arcX(g, static_cast<long long>(k))),
                           static_cast<double>(g.baseline), r, options);
        }
        out << "</g>\n";
    }
    writeArcBases(out, g, length, sequence, options);
    out << "</g>\n<g id=\"numbers\">\n";
    writeArcNumbers(out, pairs, g, length, options);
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
