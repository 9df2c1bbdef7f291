// The options ribomorph knows: which words of a command line or a command
// file are option words of the tool, and which of them take a value.
#ifndef RIBOMORPH_OPTIONTABLE_H
#define RIBOMORPH_OPTIONTABLE_H

#include <string>

// The first word of words 1 to argc - 1 that is an option word (as the
// option reader classifies words) but no option of the tool; empty when
// every option word is known. A one-letter option that takes a value may
// carry it attached (-l0.5); a long option that takes a value may carry it
// after '=' (--if=4). Flags (--help, -h, --version, -V, --list-formats, --all,
// --nested, --join-strands, --flip, --letters) carry none.
std::string findUnknownOption(int argc, char** argv);

#endif
