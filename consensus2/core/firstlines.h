// What the content test of a format sees of an input: the first lines of
// its text. Every format's content test takes it; the arbiter that runs the
// tests is convert/formatdetect.
#ifndef RIBOMORPH_FIRSTLINES_H
#define RIBOMORPH_FIRSTLINES_H

#include <string_view>
#include <vector>

// What the content test of a format (a row of the format table) sees of an
// input: its first line that is not blank, its first data line (neither
// blank nor a '#' comment) with the words of that line, and the line after
// the data line that is not blank. Views into the input; empty when there is
// no such line.
struct FirstLines {
    std::string_view first;
    std::string_view data;
    std::vector<std::string_view> dataWords;
    std::string_view afterData;
};

#endif
