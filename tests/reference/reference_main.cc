// ribomorph_reference: the shipped driver (the run, the conversion steps and
// the format table), compiled here once more with every pair operation it
// calls replaced by its dense reference computation (reference/dense.h).
// The differential test compares it with ribomorph.
//
// The driver's own headers are included first, so that the renaming below
// reaches only the calls in the driver's source, not the declarations. A pair
// operation that the driver starts to call must be added to this list.
#include "consensus2/CompensationScorer.h"
#include "consensus2/alignhelp.h"
#include "consensus2/bpseq.h"
#include "consensus2/bracketreading.h"
#include "consensus2/comparison.h"
#include "consensus2/conversion.h"
#include "consensus2/ctformat.h"
#include "consensus2/foldingoutput.h"
#include "consensus2/individuals.h"
#include "consensus2/matrixhelp.h"
#include "consensus2/nesting.h"
#include "consensus2/reporthelp.h"
#include "consensus2/stockholm.h"
#include "consensus2/ribomorphRun.h"
#include "consensus2/formattable.h"
#include "consensus2/runstate.h"
#include "consensus2/svgdrawing.h"
#include "consensus2/stemhelp.h"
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
#define writeIndividuals dense::writeIndividuals
#define writeIndividualsNoGrow dense::writeIndividualsNoGrow
#define largestNestedSubset dense::largestNestedSubset
#define comparePairs dense::comparePairs

#include "consensus2/ribomorphRun.cc"
#include "consensus2/conversion.cc"
#include "consensus2/formattable.cc"

int main(int argc, char** argv) {
    return ribomorphMain(argc, argv);
}
