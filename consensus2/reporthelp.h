// Report and special-format writers: Stockholm with the consensus structure,
// MC-Sym scripts, PseudoViewer input, the topology string and the two
// statistics reports.
#ifndef RIBOMORPH_REPORTHELP_H
#define RIBOMORPH_REPORTHELP_H

#include <ostream>
#include <string>

#include "../tools2/Vec.h"
#include "SequenceAlignment.h"
#include "Stem.h"
#include "stemhelp.h"

// Exactly n characters: cut, or padded with blanks on the right.
std::string conformName(const std::string& name, int n);
// The rows under their full first name words (the name column as wide as the
// longest name plus one blank, at least 20 characters) and the structure as
// the #=GC SS_cons line in the notation. Rows of another length than the
// first, a row without a name and a structure the notation cannot show end
// the run before anything is written; a name two rows share is warned about
// on standard error.
void writeStockholm(std::ostream& os, const Vec<Stem>& stems, const AlignmentRows& alignment,
                    Notation notation = Notation::classic);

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

#endif
