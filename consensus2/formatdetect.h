// Tells the format of a structure input from its content, for --if auto and
// for the hint given when the default region-list reader meets another
// format.
#ifndef RIBOMORPH_FORMATDETECT_H
#define RIBOMORPH_FORMATDETECT_H

#include <string>

enum class InputKind {
    none,          // fits no format that detection knows
    ambiguous,     // fits more than one equally
    regions,       // id 1
    bracket,       // id 2: an optional '>' line, then a bracket line
    ct,            // id 4
    basePairList,  // id 6: named, never chosen (it counts from 0)
    folding,       // id 8: sequence line(s), then structure line(s)
    bpseq,         // id 9
    stockholm,     // id 10
    alignedFasta,  // '>' records of sequence rows only: an alignment
};

struct Detection {
    InputKind kind = InputKind::none;
    int id = 0;           // the --if id of the chosen reader; 0 when none
    std::string name;     // the format as messages name it
    std::string message;  // when nothing is chosen: why, naming the candidates
};

// Looks at the first record of the text (after a byte-order mark has been
// skipped). Reads only as far as the first record goes.
Detection detectInputFormat(const std::string& text);

// True when --if auto reads the detected input: every kind but none,
// ambiguous and the base-pair list.
bool isReadable(const Detection& detection);

// The line to show when the input is read as a region list (id 1) but looks
// like another format; empty when it looks like a region list or like
// nothing known.
std::string regionListHint(const Detection& detection);

#endif
