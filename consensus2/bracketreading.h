// Bracket notation read (input id 2): a FASTA-style record whose data is a
// bracket string, its pairs from seven delimiter classes, the records of a
// file of several for --all and the count of those left after the first.
// The writers of the notations are in helixplacement.
#ifndef RIBOMORPH_BRACKETREADING_H
#define RIBOMORPH_BRACKETREADING_H

#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../include/ribomorph/errors.h"
#include "../tools2/Vec.h"
#include "Stem.h"
#include "helixplacement.h"
#include "records.h"
#include "strands.h"

// The first record of a FASTA-style bracket file as stems; pages, when
// given, receives the page of every pair (its bracket kind). The strand
// marks '&' and '+' are no positions: they go to strands, when given.
Vec<Stem> stemsFromBracketFasta(std::istream& is, unsigned int& pkCounter, unsigned int& length,
                                ribomorph::Messages& messages, PairPages* pages = nullptr,
                                Strands* strands = nullptr);
// The data of the first FASTA record, white space removed.
std::string readFasta(std::istream& is);
// The pairs of all seven delimiter classes, as the cells of a contact matrix
// (a CellList, stemhelp.h); pkCounter counts the classes that occur.
// Unmatched opening delimiters of a class give a warning, a closing one
// without an opening one ends the run.
std::vector<std::pair<int, int>> secToCells(const std::string& sec, unsigned int& pkCounter,
                                            ribomorph::Messages& messages);
// The same; classes, when given, receives the delimiter class of each cell
// (0 to 3 the kinds (), [], {}, <>, then 4 for Aa to 29 for Zz).
std::vector<std::pair<int, int>> secToCells(const std::string& sec, unsigned int& pkCounter,
                                            std::vector<unsigned char>* classes, ribomorph::Messages& messages);
// The pages of the pairs read by secToCells from the classes of their
// cells, as the reader named by source ranks them (see PairPages).
PairPages pagesOfCells(const std::vector<std::pair<int, int>>& cells, const std::vector<unsigned char>& classes,
                       PairPages::Source source);
std::string applyMask(const std::string& s, const std::string& mask, char defaultChar, bool& found);

// The records of a bracket file: each '>' line starts one; a structure line
// before the first '>' line is a record of its own.
std::vector<RecordText> splitBracketRecords(std::string_view text);

// The records of a FASTA-style bracket file after its first one.
unsigned int countFurtherBracketRecords(std::string_view text);

#endif
