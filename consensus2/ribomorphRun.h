// The conversion run of ribomorph: options, log, alignment, the reader and
// writer the format table names, the fixed transformation sequence and the
// usage text.
#ifndef RIBOMORPH_RIBOMORPHRUN_H
#define RIBOMORPH_RIBOMORPHRUN_H

#include <ostream>

#include "runstate.h"

// The usage text and a line end.
void helpOutput(std::ostream& os);

// Every word of the argument vector followed by a blank, then a line end.
void parameterOutput(std::ostream& os, int argc, char** argv);

// One whole conversion; returns the exit code (failures end the process).
int runRibomorph(int argc, char** argv);

// runRibomorph for main: what escapes it as an exception (an allocation that
// cannot be met, above all) becomes a one-line message and exit code 1.
int ribomorphMain(int argc, char** argv);

#endif
