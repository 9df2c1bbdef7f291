// The data the drawings show beside the structure: one value per position
// read from a file (SHAPE or DMS reactivities, pairing probabilities), the
// colour scale that fills the bases by their value, and the highlighted
// ranges of positions.
#ifndef RIBOMORPH_DRAWINGDATA_H
#define RIBOMORPH_DRAWINGDATA_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One line of a values file: a 1-based position, the letter the file gives
// it (0 when the line has two columns) and its value, with the line's number
// for messages.
struct PositionValue {
    long long position = 0;
    char letter = 0;
    double value = 0.0;
    std::size_t line = 0;
};

// A values file as read: lines of "position value" or "position letter
// value"; blank lines and lines starting with '#' are skipped. A value of
// -999 or below is no data, as SHAPE files write it, and is left out.
struct ValueFile {
    std::string name;  // the file's name, for messages
    std::vector<PositionValue> entries;
};

// Reads the text of a values file. A line with another number of words, a
// position that is no positive integer, a value that is no finite number,
// or a position given twice ends the run with a message naming the file
// and the line.
ValueFile parseValueFile(std::string_view text, const std::string& name);

// The value of every position of a structure of the given length, NaN where
// there is none. A position past the end, or a letter that differs from the
// sequence's (T and U taken alike, case ignored), ends the run with a
// message naming the line; the sequence may be empty (no letters to check).
std::vector<double> valuesForPositions(const ValueFile& file, std::size_t length, const std::string& sequence);

// How values become colours: the three classes of SHAPE papers (below 0.4
// black, below 0.85 orange, above red) or a continuous scale between two
// values.
enum class ValueStyle { shape, scale };

// The values at the ends of the continuous scale; set is false when the
// data's own range is to be taken.
struct ValueRange {
    double min = 0.0;
    double max = 1.0;
    bool set = false;
};

// Reads "MIN:MAX" (two finite numbers, MIN below MAX, MAX - MIN finite);
// anything else ends the run with a message.
ValueRange parseValueRange(const std::string& text);

// The smallest and largest value with data, as a range (0:1 when there is
// no value, MIN:MIN+1 when all values are equal, or the next number where 1
// is lost beside them). Values with data are above -999, so that their range
// is never wider than the largest number.
ValueRange dataRange(const std::vector<double>& values);

// The fill of a base with the value (NaN: no data, grey) as "#rrggbb".
std::string valueColour(double value, ValueStyle style, const ValueRange& range);
// Whether a letter on that fill is better white than black.
bool darkFill(double value, ValueStyle style, const ValueRange& range);

// The colour of no data, and the thresholds of the SHAPE classes.
constexpr const char* kNoDataColour = "#bbbbbb";
constexpr double kShapeLow = 0.4;
constexpr double kShapeHigh = 0.85;

// One highlighted range, 1-based and inclusive as typed.
struct HighlightRange {
    long long first = 0;
    long long last = 0;
};

// Reads "10-20,35-40" (a single position "7" is a range of one); an empty
// word, a word that is no range of positive integers, or a range whose end
// comes before its start ends the run with a message.
std::vector<HighlightRange> parseHighlightRanges(const std::string& text);

// Whether each 0-based position of a structure of the given length lies in
// a range; a range past the end ends the run with a message.
std::vector<bool> highlightedPositions(const std::vector<HighlightRange>& ranges, std::size_t length);

// What the drawings show beside the structure, as the options gave it.
struct DrawingData {
    // Shared by the records of --all, each of which fits it to its length.
    std::shared_ptr<const ValueFile> values;
    ValueStyle style = ValueStyle::shape;
    ValueRange range;  // of the continuous scale; unset: the data's range
    std::vector<HighlightRange> highlights;
};

// The style, range and highlights of the drawings from their words as
// typed (empty: not given), for values given or not (they are read apart).
// A style or range without values, an unknown style, a range with the shape
// style, and a range or highlights that do not read end the run with a
// message.
DrawingData drawingSettings(const std::string& style, const std::string& range, const std::string& highlight,
                            bool valuesGiven);

#endif
