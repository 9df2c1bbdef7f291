// The conversion between reading and writing: the reader a text goes to,
// the transformation sequence and the checks before writing.
#include "conversion.h"

#include <algorithm>
#include <climits>
#include <sstream>

#include "../../numerics/vectornumerics.h"
#include "../../tools2/InputFile.h"
#include "../../tools2/StringTools.h"
#include "../../tools2/debug.h"
#include "../align/alignhelp.h"
#include "../analysis/nesting.h"
#include "../analysis/subset.h"
#include "../formats/formats.h"
#include "formatdetect.h"

namespace {

// ------------------------------------------------------- transformations

// The --subset positions, 0-based, once the sequence length is known. A long
// list is first checked against the length, so that a mistyped range is
// refused (with the report of getSubset) before it is built.
void buildSubsetList(RunState& st) {
    unsigned long long count = 0;
    for (const IndexRange& range : st.subsetRanges) {
        count += static_cast<unsigned long long>(range.second) - range.first + 1;
    }
    if (count > 65536) {
        checkSubsetRanges(st.subsetRanges, st.sequenceLength);
    }
    st.subsetList = Vec<unsigned int>(expandRanges(st.subsetRanges));
    convert2InternalCounting(st.subsetList);
}

// A row named by --collapse, --expand or --wc must exist.
void requireRow(const RunState& st, int row, const char* option) {
    if (static_cast<unsigned int>(row) >= st.rows().size()) {
        ERROR(std::string("Sequence ") + std::to_string(row + 1) + " named by " + option +
              " is beyond the last sequence of the alignment (" + std::to_string(st.rows().size()) +
              " sequences)!");
    }
}

// The alignment read again from its file goes into memory after all: for
// the steps that go one column at a time.
void holdStreamedRows(RunState& st) {
    st.streamed->holdInto(st.alignment);
    st.streamed.reset();
}

// Gap collapse of the alignment and the structure; an alignment read again
// from its file has its columns cut as it is read, unless the collapse goes
// one column at a time (collapseStepByStep), which holds it.
void collapseRows(RunState& st, unsigned int row) {
    if (st.streamed && collapseStepByStep(*st.streamed, row)) {
        holdStreamedRows(st);
    }
    if (st.streamed) {
        collapseAllColumns(st.columns(), row, st.structure.editStems());
    } else {
        collapseAlignment(st.alignment, row, st.structure.editStems());
    }
}

void collapseOrExpand(RunState& st) {
    const RunOptions& o = st.options;
    if (o.collapse >= 0 || o.expand >= 0) {
        // The positions move: the input's pages are not followed.
        st.inputPages = PairPages();
    }
    if (o.collapse >= 0) {
        const unsigned int c = static_cast<unsigned int>(o.collapse);
        requireRow(st, o.collapse, "--collapse");
        if (o.verbose >= 1) {
            st.messages().progress("Collapsing gaps with respect to sequence " + std::to_string(c + 1));
        }
        if (st.matrixMode) {
            st.matrix = collapseAlignment(st.rows().getSequence(c), st.matrix);
        } else {
            collapseRows(st, c);
        }
        st.sequence = st.rows().getSequence(c);
        if (st.ownName.empty()) {
            st.ownName = std::string(firstWord(st.rows().getName(c)));
        }
        if (o.verbose >= 1) {
            st.messages().progress("New length of alignment after collapsing: " +
                                   std::to_string(st.rows().getLength()));
        }
    } else if (o.expand >= 0) {
        const unsigned int e = static_cast<unsigned int>(o.expand);
        requireRow(st, o.expand, "--expand");
        if (o.verbose >= 1) {
            st.messages().progress("Expanding gaps in secondary structure with respect to sequence " +
                                   std::to_string(e + 1));
        }
        if (st.matrixMode) {
            const std::size_t before = st.matrix.size();
            expandMatrix(st.rows().getSequence(e), st.matrix);
            st.sequence = st.rows().getSequence(e);
            if (o.verbose >= 1) {
                st.messages().progress("Expanding matrix! " + std::to_string(before) + " " +
                                       std::to_string(st.matrix.size()));
            }
        } else {
            const std::string text = expandSecondary(st.rows(), e, st.structure.editStems());
            if (o.verbose >= 1) {
                st.messages().progress("New length of secondary structure after collapsing: " +
                                       std::to_string(text.size()));
            }
            st.sequence = text;
        }
    }
}

void selectSubset(RunState& st) {
    const RunOptions& o = st.options;
    if (o.verbose >= 2) {
        Vec<unsigned int> typed = st.subsetList;
        for (std::size_t i = 0; i < typed.size(); ++i) {
            typed[i] = typed[i] + 1;
        }
        // The list as Vec writes it, with its own line end.
        std::ostringstream text;
        text << "Using subset indices: " << typed;
        st.messages().note(text.str());
    }
    // The positions move: the input's pages are not followed.
    st.inputPages = PairPages();
    if (subsetNeedsMatrix(st.matrixMode, o.threshold)) {
        st.structure = selectMatrixSubset(st.structure.stems(), st.sequence, st.sequenceLength, st.subsetList, o.threshold,
                                          o.stemMin, st.matrix, st.messages());
    } else {
        st.matrix.clear();
        st.structure =
            selectStemSubset(st.structure.stems(), st.sequence, st.sequenceLength, st.subsetList, o.threshold, o.stemMin,
                             st.messages());
    }
    st.sequenceLength = static_cast<unsigned int>(st.subsetList.size());
}

// --nested: the largest nested subset of the pairs; the input's pages stay
// (every pair kept has its page).
void makeNested(RunState& st) {
    if (st.matrixMode) {
        ERROR("--nested works on the pairs of the structure, but output id " + std::to_string(st.options.outputFormat) +
              " writes the score matrix read as it is; choose another output.");
    }
    const PairList pairs = pairsOfStems(st.structure.stems());
    const PairList kept = largestNestedSubset(pairs);
    if (kept.size() == pairs.size()) {
        return;
    }
    st.structure = keepOnlyPairs(st.structure.stems(), kept);
    st.messages().note("Removed " + std::to_string(pairs.size() - kept.size()) + " of " +
                       std::to_string(pairs.size()) + " pairs to make the structure nested.");
}

// Rows read from a Stockholm file keep their case when they are written
// back as Stockholm; no step before the writer tells the case of letters.
bool keepsRowCase(const RunState& st) {
    const OutputFormat* output = findOutputFormat(st.options.outputFormat);
    const StockholmMarkup* markup = st.stockholmMarkup();
    return output != nullptr && output->keepsStockholmRows && markup != nullptr && markup->fromStockholm;
}

// An output of one molecule gets the structure in alignment columns only
// where the sequence written has no gaps: a gap would be written as a
// residue of a longer molecule.
void refuseGappedMolecule(const RunState& st, const OutputFormat& output) {
    if (!output.writesOneMolecule || !st.alignmentGiven || st.options.collapse >= 0) {
        return;
    }
    if (std::none_of(st.sequence.begin(), st.sequence.end(), isGap)) {
        return;
    }
    const std::string rowOutputs = rowOutputIdsText();
    ERROR("Output format " + std::to_string(st.options.outputFormat) +
          " writes one molecule, but the structure is in the columns of an alignment whose sequence has gaps.\n"
          "Give --collapse N to carry it to the positions of sequence N, or choose an output per aligned sequence "
          "(" + rowOutputs + ").");
}

// An output that has no mark for strands refuses a structure of several.
void refuseSeveralStrands(const RunState& st, const OutputFormat& output) {
    if (output.carriesStrands || !st.strands.several()) {
        return;
    }
    ERROR("The structure has " + strandLayoutText(st.strands, st.sequenceLength) + ", which output id " +
          std::to_string(st.options.outputFormat) + " cannot mark: outputs " + strandOutputsText() +
          " carry strands. Give --join-strands to write them as one chain.");
}

// --wc, --consensus and the conflict count: the pair steps, which share
// the working structure's pair list; stems are made from it when a step or
// the writer takes stems.
void pairSteps(RunState& st, const AlignmentRows& alignment) {
    const RunOptions& o = st.options;
    if (o.wc >= 0) {
        if (o.verbose >= 1) {
            st.messages().progress("removing all non-complementary base-pairs of secondary structure according to "
                                   "alignment and Watson-Crick sequence id");
        }
        if (alignment.size() == 0) {
            ERROR("Alignment has to be specified in order to remove non-complementary base pairs");
        }
        requireRow(st, o.wc, "--wc");
        std::string row = alignment.getSequence(static_cast<unsigned int>(o.wc));
        CellList kept = complementaryPairs(row, st.structure.pairs(static_cast<unsigned int>(row.size())));
        st.structure.setPairs(std::move(kept), std::move(row));
    }

    if (o.consensus > 0.0) {
        std::string first;
        CellList kept = consensusPairs(o.consensus, alignment, st.structure.pairs(alignment.getLength()), first);
        st.structure.setPairs(std::move(kept), std::move(first));
    }

    if (alignment.size() > 0) {
        const unsigned int length = alignment.getLength();
        const unsigned int conflicts = conflictingPositions(st.structure.pairs(length), length, 0.5);
        if (o.verbose >= 2) {
            // The share as a stream writes a double by default.
            std::ostringstream text;
            text << "Number of conflicting bases: " << conflicts;
            if (length > 0) {
                text << " " << 100.0 * conflicts / length << " %";
            }
            st.messages().progress(text.str());
        }
    }
}

// A region list's helix may hold more pairs than fit between its ends, so
// that its two strands overlap: its inner pairs come again the other way
// round, which the bracket writers turn into other pairs than the helix
// names. The region list writes it back as it came; a helix with a
// position paired with itself or beyond the sequence is refused by each
// writer in its own words.
void refuseOverlappingHelix(const RunState& st) {
    if (st.options.outputFormat == 1) {
        return;
    }
    for (const Stem& stem : st.structure.stems()) {
        const long long start = stem.getStart(), stop = stem.getStop(), length = stem.getLength();
        const long long span = stop - start + 1;
        if (length > 0 && start <= stop && 2 * length > span && span % 2 == 0 && stop - length + 1 >= 0 &&
            start + length - 1 < static_cast<long long>(st.sequenceLength)) {
            ERROR("The helix of " + std::to_string(length) + " pairs from " + std::to_string(start + 1) + " to " +
                  std::to_string(stop + 1) + " has more pairs than fit between its ends, which output id " +
                  std::to_string(st.options.outputFormat) + " cannot write.");
        }
    }
}

// A region list may give a helix from its 3' end (start after stop). The
// region list writes it back as it came; every other output takes it from
// its 5' end, the same pairs (the bracket writers put its brackets the wrong
// way round).
void turnHelicesToFivePrimeEnd(RunState& st) {
    // One that runs below the first position or past the positions of an
    // int stays as it is, for the writers' range tests.
    const auto turns = [](const Stem& stem) {
        const long long start = stem.getStart(), stop = stem.getStop(), length = stem.getLength();
        return start > stop && stop - length + 1 >= 0 && start + length - 1 <= INT_MAX;
    };
    const Vec<Stem>& given = st.structure.stems();
    if (st.options.outputFormat == 1 || std::none_of(given.begin(), given.end(), turns)) {
        return;
    }
    for (Stem& stem : st.structure.editStems()) {
        if (turns(stem)) {
            const long long start = stem.getStart(), stop = stem.getStop(), length = stem.getLength();
            stem.setStart(static_cast<int>(stop - length + 1));
            stem.setStop(static_cast<int>(start + length - 1));
        }
    }
}

}  // namespace

Reader chooseReader(RunState& st, std::string_view text) {
    RunOptions& o = st.options;
    std::string what = "input id " + std::to_string(o.inputFormat);
    const std::string refusedByAll = "--all reads the records of " + recordFormatsText() + ", not ";
    if (o.inputAuto) {
        const Detection detection = detectInputFormat(text);
        if (!isReadable(detection)) {
            ERROR(detection.message);
        }
        if (o.verbose >= 1) {
            st.messages().progress("Input format: " + detection.name);
        }
        what = detection.name;
        if (detection.kind == InputKind::alignedFasta) {
            if (o.all) {
                ERROR(refusedByAll + what + ".");
            }
            return alignedFastaReader();
        }
        o.inputFormat = detection.id;
    } else if (const InputFormat* given = findInputFormat(o.inputFormat)) {
        const Detection detection = detectInputFormat(text);
        const ReaderChoice choice = readerFor(*given, detection);
        if (!choice.refusal.empty()) {
            ERROR(choice.refusal);
        }
        if (!choice.note.empty()) {
            st.messages().note(choice.note);
        }
        o.inputFormat = static_cast<int>(choice.format->id);
    }
    const InputFormat* format = findInputFormat(o.inputFormat);
    if (format == nullptr) {
        ERROR("Unknown input format id!");
    }
    if (o.all && format->splitRecords == nullptr) {
        ERROR(refusedByAll + what + ".");
    }
    return format->read;
}

void readText(RunState& st, std::string_view text, Reader read) {
    st.inputText = text;
    TextStream in(text);
    read(st, in);
    st.inputText = std::string_view();
    nameStrands(st.strands, st.ownName);
}

void joinStrands(const RunOptions& o, Strands& strands, const char* whose, ribomorph::Messages& messages) {
    if (o.joinStrands && strands.several()) {
        messages.note("Note: the " + std::to_string(strands.count()) + " strands of the " + whose +
                      " were joined into one chain (--join-strands).");
        strands = Strands();
    }
}

void refuseMovingStrands(const RunState& st) {
    const RunOptions& o = st.options;
    const char* option = o.collapse >= 0 ? "--collapse" : o.expand >= 0 ? "--expand" : "--subset";
    if (!st.strands.several() || (o.collapse < 0 && o.expand < 0 && st.subsetRanges.empty())) {
        return;
    }
    // The length as read: the sequence's, or the structure's own.
    const std::size_t length = st.sequence.empty() ? st.sequenceLength : st.sequence.size();
    ERROR(std::string(option) + " moves the positions of the structure, which has " +
          strandLayoutText(st.strands, length) +
          ": its strand breaks would shift. Give --join-strands to treat the strands as one chain.");
}

void replaceUnprintableLetters(RunState& st) {
    const std::size_t replaced = ::replaceUnprintableLetters(st.sequence);
    if (replaced > 0) {
        st.messages().warning("Warning: " + std::to_string(replaced) + (replaced == 1 ? " position" : " positions") +
                              " of the sequence held a blank, a control character or a byte outside ASCII, "
                              "written as N.");
    }
}

void transform(RunState& st) {
    const RunOptions& o = st.options;
    if (st.streamed) {
        st.alignmentGiven = true;
        st.sequenceLength = st.streamed->getLength();
        if (!keepsRowCase(st)) {
            st.streamed->upperCaseSequences();
        }
    } else {
        // Without an alignment the working sequence becomes its only row,
        // under the structure's own name where the input gives one.
        st.alignmentGiven = st.alignment.size() > 0;
        if (st.alignment.size() == 0 && !st.sequence.empty()) {
            const std::string path = o.inputFile == "-" ? "stdin" : o.inputFile;
            st.alignment.addSequence(st.sequence, st.ownName.empty() ? path : st.ownName);
        }
        if (st.alignment.size() > 0) {
            st.sequenceLength = st.alignment.getLength();
            if (!keepsRowCase(st)) {
                st.alignment.upperCaseSequences();
            }
        }
    }
    collapseOrExpand(st);
    // Collapse may have taken a streamed alignment into memory.
    const AlignmentRows& alignment = st.rows();

    pairSteps(st, alignment);

    // Sequence and length.
    if (alignment.size() > 0 && st.sequence.size() != alignment.getLength()) {
        st.sequence = alignment.getSequence(0);
    }
    if (!st.sequence.empty()) {
        st.sequenceLength = static_cast<unsigned int>(st.sequence.size());
    }

    buildSubsetList(st);
    if (!st.subsetList.empty()) {
        selectSubset(st);
    }
    if (o.nested) {
        makeNested(st);
    }
}

void writeResult(RunState& st, std::ostream& os) {
    const OutputFormat* output = findOutputFormat(st.options.outputFormat);
    if (output == nullptr) {
        ERROR("Unknown output format id!");
    }
    refuseGappedMolecule(st, *output);
    refuseSeveralStrands(st, *output);
    refuseOverlappingHelix(st);
    turnHelicesToFivePrimeEnd(st);
    // The sequence may have been taken from a row of the alignment since.
    replaceUnprintableLetters(st);
    output->write(st, os);
}
