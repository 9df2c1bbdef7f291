// One child process per record, for --all: a record whose conversion fails
// ends only its own process, and its partial output is dropped.
#ifndef RIBOMORPH_RECORDRUNS_H
#define RIBOMORPH_RECORDRUNS_H

#include <cstddef>
#include <functional>
#include <string_view>

// Forks a child for each of the count records, one after another. Returns
// true in a child, with index set to its record (0-based): the child goes on
// to convert that record, writing to standard output and standard error as
// usual. The parent passes a child's standard output on only when the child
// ended with exit code 0, and every line of its standard error with the
// prefix "Record N: " (N 1-based). Returns false in the parent after the
// last record, with exitCode 0 when every child succeeded, else 1 (after a
// line on standard error that counts the failures). passedOn, when given,
// sees the standard output of every record that succeeded, in pieces, as it
// is passed on (the comparison output sums it).
bool forkForEachRecord(std::size_t count, std::size_t& index, int& exitCode,
                       const std::function<void(std::string_view)>& passedOn = {});

#endif
