// Pictures of a structure as SVG 1.1: the pairs checked and paged for
// drawing, the radiate layout (loops as regular polygons, helices as
// ladders) and the arc diagram, each as coordinates first and then as SVG
// text. Every base is an element of class "base", every pair one of class
// "pair" (a pseudoknotted pair also "pk").
#ifndef RIBOMORPH_SVGDRAWING_H
#define RIBOMORPH_SVGDRAWING_H

#include <cstddef>
#include <string>
#include <vector>

#include "../tools2/Vec.h"
#include "Stem.h"
#include "drawingdata.h"
#include "formatdetect.h"
#include "helixplacement.h"
#include "radiatelayout.h"

// The pairs of the stems over a sequence of the given length, each once,
// sorted by first position, with the page the bracket writers give its
// helix (placeHelices; by the input's pages when given, as the dotbracket
// notation writes them). A pair outside the sequence, a position paired with
// itself or a position in two different pairs ends the run with a message.
std::vector<DrawnPair> pairsForDrawing(const Vec<Stem>& stems, std::size_t length,
                                       const PairPages* pages = nullptr);

// Pixels per drawing unit in the radiate SVG, and the size of a base there
// (the font size of a letter, the diameter of a circle), in pixels.
constexpr double kRadiatePixelsPerUnit = 20.0;
constexpr double kRadiateBaseSize = 14.0;

// What a drawing shows besides the structure: the number of its first base
// (a fragment of a longer molecule is numbered as in the molecule).
struct DrawingOptions {
    long long firstNumber = 1;
    // The value of every position (NaN: no data), filling the bases on the
    // colour scale of style and range, with a legend; empty: no values.
    std::vector<double> values;
    ValueStyle style = ValueStyle::shape;
    ValueRange range;  // the ends of the continuous scale
    // Whether each position is highlighted (a soft background behind it and
    // behind the pairs of two highlighted positions); empty: none.
    std::vector<bool> highlighted;
    // Where each strand after the first begins (a duplex): the backbone is
    // not drawn from one strand to the next, each strand has its 5' and 3'
    // marks and its name (strandNames, or "strand 2").
    std::vector<unsigned int> strandStarts;
    std::vector<std::string> strandNames;
    // The radiate drawing turned clockwise on the page by rotate degrees,
    // after its upright orientation and, with flip, a mirror left to right.
    double rotate = 0.0;
    bool flip = false;
    // The arc diagram keeps its letters at any length (12 pixels a base).
    bool keepLetters = false;
};

// Turns the radiate layout and its bends as the picture shows them: a
// molecule closed by its ends (the exterior loop holds one branch, with at
// most 8 unpaired bases before and after it, as a tRNA's acceptor stem
// closes it) upright, its ends at the top and the branch below them with
// the 5' strand on the left, as the cloverleaf is drawn; any other with its
// exterior loop along the bottom as laid out; then mirrored left to right
// with flip and turned clockwise by the rotate degrees of the options.
void orientLayout(std::vector<Point>& layout, std::vector<BackboneBend>& bends, const std::vector<DrawnPair>& pairs,
                  const DrawingOptions& options);

// The SVG of the radiate layout, turned by orientLayout. The sequence is
// empty (bases drawn as circles) or as long as the layout. Every base whose
// number is a multiple of ten is numbered beside it with a tick, the ends of
// each strand are marked 5' and 3' (no label on a base, a line or another
// label); pseudoknotted pairs are routed around the letters in their page's
// colour (routePseudoknots), with a legend of the pages below the picture.
std::string radiateSvg(const std::vector<DrawnPair>& pairs, const std::vector<Point>& layout,
                       const std::vector<BackboneBend>& bends, const std::string& sequence,
                       const std::string& name, const DrawingOptions& options = {});

// The height of an arc over a width of span pixels: half as high as wide up
// to 200 pixels, then growing with the square root of the width, so that
// long-range arcs leave little of the canvas empty and nested arcs do not
// cross.
long long arcRise(long long span);

// The arc diagram's geometry: base k at x = margin + k * step at height
// baseline (SVG pixels, y pointing down), the arcs of page 0 rising from
// arcFoot, the backbone line at line with the pseudoknotted pages' arcs
// below it (with letters, the line runs under them and the arcs start over
// them; else all three are the same); letters are drawn when there is a
// sequence and step leaves room for them; a number under every
// numberEvery-th base (a multiple of 10 wide enough not to collide).
// With several strands, each strand after the first starts breakSteps
// steps further right (a gap of at least kArcBreak pixels for the ends'
// marks), and the strands' names take a row of kArcNameRow pixels at the
// bottom. keepLetters keeps 12 pixels a base, and the letters, at any
// length.
struct ArcGeometry {
    long long step = 0;
    long long margin = 0;
    long long baseline = 0;
    long long arcFoot = 0;
    long long line = 0;
    long long width = 0;
    long long height = 0;
    long long numberEvery = 10;
    bool letters = false;
    std::vector<unsigned int> strandStarts;
    long long breakSteps = 0;
};
constexpr long long kArcBreak = 40;
constexpr long long kArcNameRow = 16;
ArcGeometry arcGeometry(const std::vector<DrawnPair>& pairs, std::size_t length, bool haveSequence,
                        const std::vector<unsigned int>& strandStarts = {}, bool keepLetters = false);

// The x of base k (0-based) in the arc diagram.
long long arcX(const ArcGeometry& g, long long k);

// The row of the numbers under the backbone line, from this many pixels
// below it to this many: a pseudoknotted arc that passes through it over a
// number leaves the number out.
constexpr double kNumberTop = 9.0;
constexpr double kNumberBottom = 19.0;

// The SVG of the arc diagram: page-0 pairs as half ellipses (arcRise high)
// above the line, pseudoknotted pairs below it, in one colour per page, with
// a legend of the pages when there are pseudoknots; a backbone line per
// strand with its 5' and 3' marks, and the strands' names when there are
// several.
std::string arcDiagramSvg(const std::vector<DrawnPair>& pairs, std::size_t length, const std::string& sequence,
                          const std::string& name, const DrawingOptions& options = {});

// Text with the five XML special characters escaped, and every byte that is
// a control character or not part of a well-formed UTF-8 character as '?'.
std::string xmlEscape(const std::string& text);

// Whether an input is one of the drawings (an XML declaration or an <svg>
// element first), which no reader takes back.
bool looksLikeSvg(const FirstLines& lines);

#endif
