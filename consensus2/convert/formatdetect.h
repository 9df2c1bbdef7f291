// Tells the format of a structure input from its content, for --if auto and
// for the refusal of an input given with --if that looks like another
// format, or like text that holds no structure at all.
#ifndef RIBOMORPH_FORMATDETECT_H
#define RIBOMORPH_FORMATDETECT_H

#include <string>
#include <string_view>
#include <vector>

#include "../core/firstlines.h"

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
    byContent,     // another format of the table, found by its content test
    compressed,    // gzip, bzip2, xz or zstd data: no reader takes it
    report,        // a report the tool writes that no reader takes back
    numbers,       // lines of numbers alone: a matrix (ids 3, 5), never guessed
    prose,         // sentences of words (a README): no structure
    noStructure,   // a table of values per position, pair probabilities or energies: no structure
};

struct Detection {
    InputKind kind = InputKind::none;
    int id = 0;           // the --if id of the chosen reader; 0 when none
    std::string name;     // the format as messages name it
    std::string message;  // when nothing is chosen: why, naming the candidates
    // Numbers alone that a table's reader still reads when --if names it
    // (InputFormat::readsNumbersAlone): its --if id; 0 for none.
    int numbersReader = 0;
    // How far into the text the detection read (to the end of its last
    // line): a text cut short there may have told otherwise.
    std::size_t reach = 0;
};

// The compression whose magic bytes begin the text ("gzip", "bzip2", "xz",
// "zstd"); empty when there is none.
std::string_view compressionOf(std::string_view text);
// The refusal of compressed data read as the input or the alignment file
// ("input", "alignment file"); empty when the text is not compressed.
std::string compressedMessage(std::string_view what, std::string_view text);

// Looks at the first record of the text (after a byte-order mark has been
// skipped). Reads only as far as the first record goes. The content tests
// of the format table come first, in the table's order; then a record of
// sequence and structure lines is told apart here.
Detection detectInputFormat(std::string_view text);

// True when --if auto reads the detected input: every kind but none,
// ambiguous, the base-pair list, compressed data, a report, numbers, prose
// and the other texts without a structure.
bool isReadable(const Detection& detection);

#endif
