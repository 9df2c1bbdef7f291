// The log file: the command line of a run appended to a file the user named.
// It is appended only to a regular file, opened without following a symbolic
// link and without waiting for a reader (a FIFO), never to one of the files
// the run reads, and a name that comes from a command file stays inside the
// root folder.
#ifndef RIBOMORPH_LOGFILE_H
#define RIBOMORPH_LOGFILE_H

#include <string>
#include <vector>

// A name from a command file may be used: not empty, not absolute and
// without a ".." part.
bool staysInsideFolder(const std::string& name);

// The one rule for a file a command file names (the log, and the files of
// the options whose row says so): the name with the root in front, when the
// name stays inside the folder and the path lies inside the root once every
// symbolic link on the way is resolved (the file itself when it exists, else
// the folder that would hold it); empty when it would leave the root.
std::string pathFromCommandFile(const std::string& name, const std::string& root);

// Appends text to the log named name: with the root in front as for every
// relative name, or, for a name from a command file, always inside the root
// (and refused when it would leave it). Returns an empty text when it was
// written, or when the file cannot be opened at all (a missing folder:
// nothing is said, as ever); otherwise the message saying why it was
// refused. readFiles are the names of the files the run reads; the files
// behind standard input, output and error are never the log either.
std::string appendToLog(const std::string& name, const std::string& root, bool fromCommandFile,
                        const std::vector<std::string>& readFiles, const std::string& text);

#endif
