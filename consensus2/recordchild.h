// How a record that fails is kept from ending the others under --all: a
// child process converts the records one after the other until one fails;
// the process is paid per failure, not per record. The fuzzing build links
// its own containRecords (fuzz/fuzz_failure.cc), which runs the same record
// loop in its own process and catches the error of a record that fails.
#ifndef RIBOMORPH_RECORDCHILD_H
#define RIBOMORPH_RECORDCHILD_H

#include "recordruns.h"

// Converts the records from outputs.next() on, through convertRecords, until
// one fails or the last is done, and gives outputs what each wrote and how
// it ended; at least one record ends. The child tells the parent through a
// pipe what it writes to each stream and where each record ends; a record
// that fails writes its error on standard error as the program does. The
// child ends with _exit, so it frees nothing of the parent's memory. A child
// ended by a signal may not have passed on the end of every record it
// finished: the first record not ended is then converted again in a child of
// its own.
void containRecords(const RecordConversion& convert, RecordOutputs& outputs);

#endif
