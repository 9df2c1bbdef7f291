// The elements of the program's drawings read back from their SVG text, as a
// reader of the file finds them: the bases and their positions, the pairs,
// the pseudoknotted pairs' paths, the backbone paths, the numbers with their
// ticks, the ends' marks and the strands' names.
#ifndef RIBOMORPH_TESTS_SVGREAD_H
#define RIBOMORPH_TESTS_SVGREAD_H

#include <cstddef>
#include <string>
#include <vector>

#include "drawcheck.h"

namespace svgread {

// The value of an attribute inside a tag's text, empty when it has none.
std::string attribute(const std::string& tag, const std::string& name);

// Whether a class attribute holds the word.
bool hasClass(const std::string& classes, const std::string& word);

// A text element: its x and y and its text (entities as written).
struct Text {
    drawcheck::Xy at;
    std::string text;
};

// A pair element: its positions (data-first, data-second), and its line
// (a nested pair's rung) or the points of its path (a pseudoknotted pair).
struct Pair {
    long long first = 0;
    long long second = 0;
    bool pseudoknotted = false;
    drawcheck::Segment line;
    std::vector<drawcheck::Xy> path;
};

struct Drawing {
    std::vector<drawcheck::Xy> bases;  // the centres, in the order of the elements
    std::vector<long long> positions;  // data-pos of each
    std::vector<Pair> pairs;
    std::vector<std::vector<drawcheck::Xy>> backbones;  // the corners of each backbone path
    std::vector<Text> numbers;
    std::vector<drawcheck::Segment> ticks;
    std::vector<Text> ends;     // 5' and 3' (as "5&apos;")
    std::vector<Text> strands;  // the strands' names
};

// Every element of a drawing (ids 21 and 22); a path is sampled at most
// step pixels apart along its lines and curves (M, L and Q commands, and
// the arc diagram's half ellipses, A between two ends at the same height).
Drawing readDrawing(const std::string& svg, double step = 2.0);

// The backbone's steps and the nested pairs' rungs.
std::vector<drawcheck::Segment> backboneAndRungs(const Drawing& d);

}  // namespace svgread

#endif
