// Opening files for reading: every file the tool reads goes through here, so
// that a directory is refused and a UTF-8 byte-order mark is skipped alike.
#ifndef RIBOMORPH_INPUTFILE_H
#define RIBOMORPH_INPUTFILE_H

#include <fstream>
#include <istream>
#include <string>

// Opens the file and skips a byte-order mark at its start; false for an
// empty name, a directory or a file that cannot be opened.
bool openForReading(std::ifstream& file, const std::string& name);

// Skips the UTF-8 byte-order mark EF BB BF at the current position of the
// stream; anything else is left unread.
void skipByteOrderMark(std::istream& is);

// The whole content of a file, or of standard input for the name "-", with
// a byte-order mark at its start skipped; false for an empty name, a
// directory or a file that cannot be opened.
bool readWholeInput(const std::string& name, std::string& text);

#endif
