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

// One whole conversion; returns the exit code. A failure raises its error
// (ribomorph::Error), other exceptions are those of the standard library.
int runRibomorph(int argc, char** argv);

// The text of the error and a line end on standard error.
void reportFailure(const ribomorph::Error& error);

// runRibomorph for main: a failure, or another exception that escapes (an
// allocation that cannot be met, above all), is written on standard error
// as the tool reports it (errorOfCurrentException) and ends with exit code 1.
int ribomorphMain(int argc, char** argv);

#endif
