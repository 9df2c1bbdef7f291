// Every structure format together: the module of each (region lists, bracket
// notation read and written, CT, base-pair lists, plain and score matrices,
// folding-program output, BPSEQ, Stockholm, the rows' own structures) and the pair
// helpers they share, for the format table, the conversion steps and the
// interface that reach all of them.
#ifndef RIBOMORPH_FORMATS_H
#define RIBOMORPH_FORMATS_H

#include "../notation/bracketreading.h"
#include "../notation/helixplacement.h"
#include "../stemhelp.h"
#include "basepairlist.h"
#include "bpseq.h"
#include "ctformat.h"
#include "foldingoutput.h"
#include "individuals.h"
#include "matrixhelp.h"
#include "regionlist.h"
#include "stockholm.h"

#endif
