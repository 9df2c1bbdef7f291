// Reading the drawings back: tags found by their angle brackets, classes
// and attributes by name, paths sampled command by command.
#include "svgread.h"

#include <cmath>
#include <sstream>

namespace svgread {

namespace {

using drawcheck::Xy;

// The commands and numbers of a path's d attribute.
struct PathToken {
    // A token is either a letter or a number, and value means something only while command is 0.
    char command = 0;  // 0: a number
    double value = 0;
};

// Numbers are split by what std::stod accepts, not by separators: "M10-5" gives the letter M, then
// 10, then -5. Spaces and commas are dropped, and any other character becomes a command token.
std::vector<PathToken> pathTokens(const std::string& d) {
    std::vector<PathToken> tokens;
    for (std::size_t at = 0; at < d.size();) {
        const char c = d[at];
        if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            std::size_t used = 0;
            tokens.push_back({0, std::stod(d.substr(at), &used)});
            // used is how much std::stod consumed, so the scan resumes right behind the number. It
            // is at least 1, since std::stod throws when it can convert nothing.
            at += used;
        } else {
            if (c != ' ' && c != ',') {
                tokens.push_back({c, 0});
            }
            ++at;
        }
    }
    return tokens;
}

// The points of a path no further apart than step.
std::vector<Xy> samplePath(const std::string& d, double step) {
    const std::vector<PathToken> t = pathTokens(d);
    std::vector<Xy> points;
    char command = 'M';
    Xy at;
    // Gives 0 without advancing at a command letter or at the end, so a short group of coordinates
    // never swallows the next command.
    auto number = [&](std::size_t& k) { return k < t.size() && t[k].command == 0 ? t[k++].value : 0.0; };
    // Each pass takes one letter or one whole coordinate group. The letter stays in force, so "L 0
    // 0 10 0" reads as two line ends.
    for (std::size_t k = 0; k < t.size();) {
        if (t[k].command != 0) {
            command = t[k++].command;
            continue;
        }
        Xy control;
        double rise = 0;
        bool up = false;
        if (command == 'Q') {
            control = {number(k), 0};
            control.y = number(k);
        } else if (command == 'A') {
            number(k);  // the radii: the half width is the ends' own
            rise = number(k);
            // The rotation and the large-arc flag are unused, but must be read to bring k to the
            // sweep flag and the end point.
            number(k);
            number(k);
            up = number(k) != 0;  // the sweep flag: left to right over the top
        }
        Xy to{number(k), 0};
        to.y = number(k);
        if (command == 'M' || points.empty()) {
            points.push_back(to);
            at = to;
            // As in SVG, further coordinate pairs after an M are line ends.
            command = command == 'M' ? 'L' : command;
            continue;
        }
        // An upper bound on the length of the piece. For an arc 10 wide with rise 5 it is 0.5 * pi
        // * 20, about 31.4, where the half circle itself measures 15.7; a Q curve is no longer
        // than the two legs through its control point.
        const double reach = command == 'A' ? 0.5 * std::acos(-1.0) * (std::fabs(to.x - at.x) + 2 * rise)
                             : command == 'Q' ? std::hypot(control.x - at.x, control.y - at.y) +
                                                  std::hypot(to.x - control.x, to.y - control.y)
                                            : std::hypot(to.x - at.x, to.y - at.y);
        // At least one piece, so a zero length doesn't divide by zero below and the end point is
        // still added. A line of length 5 with step 2 gets 3 pieces.
        const int pieces = std::max(1, static_cast<int>(std::ceil(reach / step)));
        for (int p = 1; p <= pieces; ++p) {
            const double u = static_cast<double>(p) / pieces;
            if (command == 'A') {
                // A half ellipse over the line between its ends.
                const double t = std::acos(-1.0) * u;
                const double middle = 0.5 * (at.x + to.x);
                // The cosine runs from 1 to -1 and carries x from one end to the other, while the
                // sine raises y and brings it back. Halfway, x is the middle and y is at.y - rise
                // when up, because y points down the page.
                points.push_back({middle - 0.5 * (to.x - at.x) * std::cos(t), at.y + (up ? -rise : rise) * std::sin(t)});
            } else if (command == 'Q') {
                // The quadratic Bezier weights, which sum to 1: 1/4, 1/2 and 1/4 at u = 0.5.
                points.push_back({(1 - u) * (1 - u) * at.x + 2 * u * (1 - u) * control.x + u * u * to.x,
                                  (1 - u) * (1 - u) * at.y + 2 * u * (1 - u) * control.y + u * u * to.y});
            } else {
                points.push_back({at.x + u * (to.x - at.x), at.y + u * (to.y - at.y)});
            }
        }
        at = to;
    }
    return points;
}

// A missing or empty attribute counts as 0, but a value that doesn't start with a number makes
// std::stod throw.
double number(const std::string& tag, const std::string& name) {
    const std::string value = attribute(tag, name);
    return value.empty() ? 0.0 : std::stod(value);
}

// end is the index of the tag's '>'. The text stops at the next '<', whichever tag that opens.
Text textOf(const std::string& svg, const std::string& tag, std::size_t end) {
    const std::size_t close = svg.find('<', end);
    return {{number(tag, "x"), number(tag, "y")}, svg.substr(end + 1, close - end - 1)};
}

// One pair element.
Pair pairOf(const std::string& tag, const std::string& classes, double step) {
    Pair p;
    p.first = static_cast<long long>(number(tag, "data-first"));
    p.second = static_cast<long long>(number(tag, "data-second"));
    p.pseudoknotted = hasClass(classes, "pk");
    // The element's name, not the pk class, decides whether line or path is filled; the other
    // keeps its default.
    if (tag.compare(0, 5, "<line") == 0) {
        p.line = {{number(tag, "x1"), number(tag, "y1")}, {number(tag, "x2"), number(tag, "y2")}};
    } else {
        p.path = samplePath(attribute(tag, "d"), step);
    }
    return p;
}

}  // namespace

std::string attribute(const std::string& tag, const std::string& name) {
    // The leading space keeps "x" from matching inside "cx", and the quote keeps it from matching
    // "x1".
    const std::string key = " " + name + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos) {
        return std::string();
    }
    const std::size_t from = at + key.size();
    return tag.substr(from, tag.find('"', from) - from);
}

bool hasClass(const std::string& classes, const std::string& word) {
    std::istringstream words(classes);
    // Whole words are compared, so "base" is not found in "baseline".
    for (std::string w; words >> w;) {
        if (w == word) {
            return true;
        }
    }
    return false;
}

Drawing readDrawing(const std::string& svg, double step) {
    Drawing d;
    // Closing tags are visited too; having no class attribute, they match no branch below.
    for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
        const std::size_t end = svg.find('>', at);
        if (end == std::string::npos) {
            break;
        }
        const std::string tag = svg.substr(at, end - at);
        const std::string classes = attribute(tag, "class");
        const bool text = tag.compare(0, 5, "<text") == 0;
        // The first matching branch wins, so an element is stored at most once.
        if (hasClass(classes, "pair")) {
            d.pairs.push_back(pairOf(tag, classes, step));
        } else if (hasClass(classes, "base")) {
            const bool circle = tag.compare(0, 7, "<circle") == 0;
            d.bases.push_back({number(tag, circle ? "cx" : "x"), number(tag, circle ? "cy" : "y")});
            // Pushed together with the centre, so index k means the same base in bases and
            // positions.
            d.positions.push_back(static_cast<long long>(number(tag, "data-pos")));
        } else if (hasClass(classes, "backbone") && tag.compare(0, 5, "<path") == 0) {
            // The huge step leaves each straight line in one piece, so only the corners are
            // returned.
            d.backbones.push_back(samplePath(attribute(tag, "d"), 1e9));
        } else if (hasClass(classes, "backbone") && tag.compare(0, 5, "<line") == 0) {
            d.backbones.push_back({{number(tag, "x1"), number(tag, "y1")}, {number(tag, "x2"), number(tag, "y2")}});
        } else if (hasClass(classes, "tick")) {
            d.ticks.push_back({{number(tag, "x1"), number(tag, "y1")}, {number(tag, "x2"), number(tag, "y2")}});
        } else if (text && hasClass(classes, "number")) {
            d.numbers.push_back(textOf(svg, tag, end));
        } else if (text && hasClass(classes, "end")) {
            d.ends.push_back(textOf(svg, tag, end));
        } else if (text && hasClass(classes, "strand")) {
            d.strands.push_back(textOf(svg, tag, end));
        }
    }
    return d;
}

std::vector<drawcheck::Segment> backboneAndRungs(const Drawing& d) {
    std::vector<drawcheck::Segment> lines;
    for (const std::vector<Xy>& corners : d.backbones) {
        // Writing k + 1 on the left avoids the unsigned wrap of size() - 1 when there are no
        // corners.
        for (std::size_t k = 0; k + 1 < corners.size(); ++k) {
            lines.push_back({corners[k], corners[k + 1]});
        }
    }
    for (const Pair& p : d.pairs) {
        // Relies on nested pairs having been read from line elements; a pair read from a path has
        // only a default line.
        if (!p.pseudoknotted) {
            lines.push_back(p.line);
        }
    }
    return lines;
}

}  // namespace svgread
