// ribomorph_reference: the shipped driver (the run, the conversion steps and
// the format table), compiled here once more with every pair operation it
// calls replaced by its dense reference computation (reference/dense.h).
// The differential test compares it with ribomorph.
//
// The driver's own headers are included first, so that the renaming below
// reaches only the calls in the driver's source, not the declarations. A pair
// operation that the driver starts to call must be added to this list.
#include "consensus2/CompensationScorer.h"
#include "consensus2/align/alignhelp.h"
#include "consensus2/analysis/comparison.h"
#include "consensus2/analysis/nesting.h"
#include "consensus2/analysis/subset.h"
#include "consensus2/convert/conversion.h"
#include "consensus2/convert/formattable.h"
#include "consensus2/convert/runstate.h"
#include "consensus2/drawing/svgdrawing.h"
#include "consensus2/formats/bpseq.h"
#include "consensus2/formats/ctformat.h"
#include "consensus2/formats/foldingoutput.h"
#include "consensus2/formats/formats.h"
#include "consensus2/formats/individuals.h"
#include "consensus2/formats/matrixhelp.h"
#include "consensus2/formats/reporthelp.h"
#include "consensus2/formats/stockholm.h"
#include "consensus2/notation/bracketreading.h"
#include "consensus2/run/ribomorphRun.h"
#include "numerics/vectornumerics.h"
#include "reference/dense.h"
#include "tools2/FileName.h"
#include "tools2/InputFile.h"
#include "tools2/StringTools.h"
#include "tools2/debug.h"

#define stemsFromBracketFasta dense::stemsFromBracketFasta
#define stemsToBracketFasta dense::stemsToBracketFasta
#define StemTools dense::StemTools
#define readBPLStems dense::readBPLStems
#define selectStemSubset dense::selectStemSubset
#define collapseAlignment dense::collapseAlignment
#define collapseAllColumns dense::collapseAllColumns
#define expandSecondary dense::expandSecondary
#define removeNonConsensus dense::removeNonConsensus
#define removeNonComplementary dense::removeNonComplementary
#define countConflictingBasePairs dense::countConflictingBasePairs
#define consensusPairs dense::consensusPairs
#define complementaryPairs dense::complementaryPairs
#define conflictingPositions dense::conflictingPositions
#define writeIndividuals dense::writeIndividuals
#define writeIndividualsNoGrow dense::writeIndividualsNoGrow
#define largestNestedSubset dense::largestNestedSubset
#define comparePairs dense::comparePairs

#include "consensus2/convert/conversion.cc"
#include "consensus2/convert/formattable.cc"
#include "consensus2/run/ribomorphRun.cc"

int main(int argc, char** argv) {
    return ribomorphMain(argc, argv);
}
