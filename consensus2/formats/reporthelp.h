// Report and special-format writers: MC-Sym scripts, PseudoViewer input, the
// topology string and the two statistics reports.
#ifndef RIBOMORPH_REPORTHELP_H
#define RIBOMORPH_REPORTHELP_H

#include <ostream>
#include <string>

#include "../../tools2/Vec.h"
#include "../SequenceAlignment.h"
#include "../Stem.h"
#include "../core/firstlines.h"
#include "../stemhelp.h"

void writeMcSym(std::ostream& os, const Vec<Stem>& stems, const std::string& sequence);
void writeMcSymBasePair(std::ostream& os, int i, int j);

void writePseudoviewerStems(std::ostream& os, const std::string& name, const Vec<Stem>& stems,
                            const std::string& sequence);
std::ostream& writePseudoviewerStem(std::ostream& os, const Stem& stem);
// One pair mark per helix of two or more pairs, unpaired positions dropped.
std::string convertStemsToTopology(const Vec<Stem>& stems, unsigned int length);

// For lengths 1 to 19: the stems at least that long, and their share of total.
void writeStatistics1(std::ostream& os, const Vec<Stem>& stems, unsigned int total);
// The matrix values at the pairs of every stem of the given length.
void writeStemStatistics(std::ostream& os, const Vec<Stem>& stems, const Vec<Vec<double>>& matrix, int stemLength);

// Whether an input is one of these reports, which no reader takes back: an
// MC-Sym script ("sequence (r 1 ...)" first), PseudoViewer input ("# name",
// "1", the sequence, "Positions paired."), the stem-length table (rows "1",
// "2", ... of four numbers, the last one the same in every row).
bool looksLikeMcSym(const FirstLines& lines);
bool looksLikePseudoviewer(const FirstLines& lines);
bool looksLikeStemLengthTable(const FirstLines& lines);

#endif
