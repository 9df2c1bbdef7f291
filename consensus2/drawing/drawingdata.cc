// The values per position, their colours and the highlighted ranges of the
// drawings.
#include "drawingdata.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "../../tools2/StringTools.h"
#include "../../tools2/debug.h"

namespace {

// Values files write "no data" as -999 (or a larger negative number).
constexpr double kNoDataBelow = -999.0;

// No '\n' here, because the caller cuts the text at line ends; '\r' counts as blank so that lines
// ending in "\r\n" read the same.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The words are views into the line, so they hold only as long as the text behind it. A blank line
// gives an empty list.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) {
            ++i;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

// Takes digits only, from 1 up: "12x" fails because the parse stops before the end of the word,
// and a number too large for long long fails through the error code. "007" is read as 7.
bool positiveInteger(std::string_view word, long long& value) {
    if (word.empty() || word.front() == '+' || word.front() == '-') {
        return false;
    }
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size() && value >= 1;
}

bool finiteNumber(std::string_view word, double& value) {
    if (!word.empty() && word.front() == '+') {
        word.remove_prefix(1);  // doubleFromChars takes no plus sign
    }
    if (word.empty() || word.front() == '+') {
        return false;
    }
    const auto [end, error] = doubleFromChars(word.data(), word.data() + word.size(), value);
    // Infinity and NaN are refused even where they parse, which keeps NaN free to mark a position
    // without a value in valuesForPositions.
    return error == std::errc() && end == word.data() + word.size() && std::isfinite(value);
}

std::string where(const std::string& name, std::size_t line) {
    return "\"" + quotedInput(name) + "\" line " + std::to_string(line) + ": ";
}

// Makes letters comparable between a values file and a sequence: case is ignored and T equals U,
// so 't' matches 'U'.
char baseLetter(char c) {
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return upper == 'T' ? 'U' : upper;
}

std::string hexColour(double r, double g, double b) {
    // Clamping keeps each channel at two hex digits, so the text fits its 8 characters: '#', six
    // digits and the closing zero.
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
    char text[8];
    std::snprintf(text, sizeof(text), "#%02x%02x%02x", byte(r), byte(g), byte(b));
    return text;
}

// The continuous scale: light yellow through orange to dark red, as
// sequential colour maps for reactivities run.
struct Stop {
    // Place on the scale from 0 to 1, the range scalePosition returns.
    double at;
    double r, g, b;
};
// Must stay ascending and run from 0 to 1; valueColour picks between exactly these three stops by
// index.
constexpr Stop kScale[] = {
    {0.0, 255, 255, 204},
    {0.5, 253, 141, 60},
    {1.0, 128, 0, 38},
};

// Needs range.min < range.max, or the division fails. Values outside the range take the colour of
// the nearer end: 3 in the range 0:2 gives 1.5, clamped to 1.
double scalePosition(double value, const ValueRange& range) {
    const double t = (value - range.min) / (range.max - range.min);
    return std::clamp(t, 0.0, 1.0);
}

// The style a --value-style word names; false for any other word.
bool valueStyleFromWord(std::string_view word, ValueStyle& style) {
    if (word == "shape") {
        style = ValueStyle::shape;
        return true;
    }
    if (word == "scale") {
        style = ValueStyle::scale;
        return true;
    }
    return false;
}

}  // namespace

// Reads line by line and ends with a message naming file and line at the first line that does not
// fit. Entries keep the order of the file; whether a position lies within the structure is tested
// later, in valuesForPositions, where the length is known.
ValueFile parseValueFile(std::string_view text, const std::string& name) {
    ValueFile file;
    file.name = name;
    // Remembers the line that gave each position, for the message about a repeated one.
    std::unordered_map<long long, std::size_t> lineOfPosition;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        const std::vector<std::string_view> words = wordsOf(line);
        // '#' makes a comment only at the start of a line's first word; after a value it counts as
        // a further word.
        if (words.empty() || words.front().front() == '#') {
            continue;
        }
        if (words.size() != 2 && words.size() != 3) {
            failOnLine(lineNumber,
                       where(name, lineNumber) +
                       "expected \"position value\" or \"position letter value\", found \"" + quotedInput(line) +
                       "\".");
        }
        PositionValue entry;
        entry.line = lineNumber;
        if (!positiveInteger(words.front(), entry.position)) {
            failOnLine(lineNumber, where(name, lineNumber) + "the position \"" + quotedInput(words.front()) +
                       "\" is no positive integer.");
        }
        if (words.size() == 3) {
            if (words[1].size() != 1) {
                failOnLine(lineNumber,
                           where(name, lineNumber) + "the letter \"" + quotedInput(words[1]) +
                           "\" is no single letter.");
            }
            entry.letter = words[1].front();
        }
        if (!finiteNumber(words.back(), entry.value)) {
            failOnLine(lineNumber,
                       where(name, lineNumber) + "the value \"" + quotedInput(words.back()) + "\" is no number.");
        }
        // Entered before the no-data test, so a position given once as -999 and again with a value
        // is still reported as repeated.
        const auto [known, fresh] = lineOfPosition.emplace(entry.position, lineNumber);
        if (!fresh) {
            failOnLine(lineNumber, where(name, lineNumber) + "position " + std::to_string(entry.position) +
                       " was given already, on line " + std::to_string(known->second) + ".");
        }
        // Strictly above: -999 and anything lower is dropped, while -998.5 is kept. A dropped line
        // must still be well formed.
        if (entry.value > kNoDataBelow) {
            file.entries.push_back(entry);
        }
    }
    return file;
}

// Spreads the entries over one slot per base. Positions the file leaves out stay NaN, which the
// colour functions treat as no data.
std::vector<double> valuesForPositions(const ValueFile& file, std::size_t length, const std::string& sequence) {
    std::vector<double> values(length, std::numeric_limits<double>::quiet_NaN());
    for (const PositionValue& entry : file.entries) {
        if (static_cast<unsigned long long>(entry.position) > length) {
            failOnLine(entry.line, where(file.name, entry.line) + "position " + std::to_string(entry.position) +
                       " is outside the structure of " + std::to_string(length) + " bases.");
        }
        const std::size_t at = static_cast<std::size_t>(entry.position - 1);
        // The letter is compared only where one was given and the sequence reaches that far, so a
        // short or empty sequence leaves the remaining letters unchecked.
        if (entry.letter != 0 && at < sequence.size() && baseLetter(entry.letter) != baseLetter(sequence[at])) {
            failOnLine(entry.line,
                       where(file.name, entry.line) + "the letter " + std::string(1, entry.letter) + " of position " +
                       std::to_string(entry.position) + " differs from the sequence's " +
                       std::string(1, sequence[at]) + ".");
        }
        values[at] = entry.value;
    }
    return values;
}

ValueRange parseValueRange(const std::string& text) {
    const std::size_t colon = text.find(':');
    ValueRange range;
    const std::string_view all(text);
    // The missing colon is tested first, since the substr calls rely on its position. A second
    // colon stays in the right part, so "0:1:2" is refused because "1:2" is no number.
    if (colon == std::string::npos || !finiteNumber(all.substr(0, colon), range.min) ||
        !finiteNumber(all.substr(colon + 1), range.max)) {
        ERROR("The value range \"" + quotedInput(text) + "\" is not MIN:MAX with two numbers, e.g. 0:2.");
    }
    if (!(range.min < range.max)) {
        ERROR("The value range \"" + quotedInput(text) + "\" must start below its end.");
    }
    // Both ends can be finite and their difference still overflow, as with -1e308:1e308;
    // scalePosition would then divide by infinity.
    if (!std::isfinite(range.max - range.min)) {
        ERROR("The value range \"" + quotedInput(text) + "\" is too wide: MAX minus MIN is beyond the largest number.");
    }
    range.set = true;
    return range;
}

// Finds the smallest and largest value, skipping NaN, and returns a range with min < max whatever
// the input, as scalePosition needs. Without any value it is 0 to 1.
ValueRange dataRange(const std::vector<double>& values) {
    ValueRange range;
    bool any = false;
    for (double v : values) {
        if (std::isnan(v)) {
            continue;
        }
        if (!any) {
            range.min = range.max = v;
            any = true;
        } else {
            range.min = std::min(range.min, v);
            range.max = std::max(range.max, v);
        }
    }
    if (!any) {
        range.min = 0.0;
        range.max = 1.0;
    } else if (!(range.min < range.max)) {
        // With all values equal the range is widened upwards: only 5s give 5 to 6, which puts them
        // at the light end of the scale.
        range.max = range.min + 1.0;
        if (!(range.min < range.max)) {
            // 1 is lost beside a value this large: the next number above it,
            // or below it for the largest.
            const double infinity = std::numeric_limits<double>::infinity();
            range.max = std::nextafter(range.min, infinity);
            if (std::isinf(range.max)) {
                // The end is moved down first, because the new start is computed from it.
                range.max = range.min;
                range.min = std::nextafter(range.max, -infinity);
            }
        }
    }
    return range;
}

std::string valueColour(double value, ValueStyle style, const ValueRange& range) {
    // Must come before the comparisons: each of them is false for NaN, so the shape style would
    // otherwise paint it as the highest class.
    if (std::isnan(value)) {
        return kNoDataColour;
    }
    if (style == ValueStyle::shape) {
        if (value < kShapeLow) {
            return "#000000";
        }
        return value < kShapeHigh ? "#f28e00" : "#e0001b";
    }
    const double t = scalePosition(value, range);
    const Stop* low = &kScale[0];
    const Stop* high = &kScale[1];
    // A t of exactly 0.5 stays in the lower half, where f becomes 1 and gives the middle stop's
    // colour, the same as the upper half would.
    if (t > kScale[1].at) {
        low = &kScale[1];
        high = &kScale[2];
    }
    // Share of the way between the two stops. For t = 0.75, f is 0.5 and the channels are 190.5,
    // 70.5 and 49, which round to "#bf4731".
    const double f = (t - low->at) / (high->at - low->at);
    return hexColour(low->r + f * (high->r - low->r), low->g + f * (high->g - low->g),
                     low->b + f * (high->b - low->b));
}

// Tells whether letters on the fill of valueColour should be white. On the scale that begins above
// 0.6: in the range 0:2 a value of 1.3 is dark and 1.0 is not.
bool darkFill(double value, ValueStyle style, const ValueRange& range) {
    if (std::isnan(value)) {
        return false;
    }
    if (style == ValueStyle::shape) {
        return true;  // black, orange and red all take white letters
    }
    return scalePosition(value, range) > 0.6;
}

// Turns "10-20,35" into the ranges 10 to 20 and 35 to 35. Ranges may overlap and come in any
// order. An empty word, as after a trailing comma, ends the run, and so does a blank inside a
// word.
std::vector<HighlightRange> parseHighlightRanges(const std::string& text) {
    std::vector<HighlightRange> ranges;
    const std::string_view all(text);
    std::size_t start = 0;
    while (true) {
        std::size_t comma = all.find(',', start);
        const std::string_view word = all.substr(start, comma == std::string_view::npos ? comma : comma - start);
        HighlightRange range;
        // Splits at the first dash, so "1-2-3" fails on "2-3" and "-5" on its empty first part.
        const std::size_t dash = word.find('-');
        bool good;
        if (dash == std::string_view::npos) {
            good = positiveInteger(word, range.first);
            range.last = range.first;
        } else {
            good = positiveInteger(word.substr(0, dash), range.first) &&
                   positiveInteger(word.substr(dash + 1), range.last);
        }
        if (!good) {
            ERROR("The highlight range \"" + quotedInput(word) +
                  "\" is not FIRST-LAST with positions from 1, e.g. --highlight 10-20,35-40.");
        }
        if (range.last < range.first) {
            ERROR("The highlight range \"" + quotedInput(word) + "\" ends before it starts.");
        }
        ranges.push_back(range);
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return ranges;
}

std::vector<bool> highlightedPositions(const std::vector<HighlightRange>& ranges, std::size_t length) {
    std::vector<bool> marked(length, false);
    for (const HighlightRange& range : ranges) {
        // Testing the last position covers the first too, since the parser refuses ranges that end
        // before they start.
        if (static_cast<unsigned long long>(range.last) > length) {
            ERROR("The highlight range " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                  " reaches past the end of the structure of " + std::to_string(length) + " bases.");
        }
        // Positions count from 1 and include the last, while fill stops before its end: 10-20
        // marks the indexes 9 to 19.
        std::fill(marked.begin() + (range.first - 1), marked.begin() + range.last, true);
    }
    return marked;
}

// Checks the options against each other before parsing their texts. Empty text means the option
// was not given.
DrawingData drawingSettings(const std::string& style, const std::string& range, const std::string& highlight,
                            bool valuesGiven) {
    DrawingData d;
    if (!valuesGiven && (!style.empty() || !range.empty())) {
        ERROR("--value-style and --value-range colour the values of --values FILE, which is not given.");
    }
    if (!style.empty() && !valueStyleFromWord(style, d.style)) {
        ERROR("Unknown value style \"" + quotedInput(style) + "\": use --value-style shape or scale.");
    }
    if (!range.empty()) {
        // Only a shape style that was asked for conflicts with a range; with no style given, the
        // range itself selects the scale.
        if (!style.empty() && d.style == ValueStyle::shape) {
            ERROR("--value-range sets the ends of --value-style scale; the shape style has fixed classes.");
        }
        d.style = ValueStyle::scale;  // a range asks for the continuous scale
        d.range = parseValueRange(range);
    }
    if (!highlight.empty()) {
        d.highlights = parseHighlightRanges(highlight);
    }
    return d;
}
