// The state of one conversion run: what the writers ask of it beyond its
// fields.
#include "runstate.h"

#include "../tools2/FileName.h"

RunState stateForRecord(const RunState& run) {
    // The unique_ptr member makes RunState uncopyable, so fields are copied one by one; an option
    // field added to RunState but not here would reach each record with its default.
    RunState st;
    st.argc = run.argc;
    st.argv = run.argv;
    st.commandArgs = run.commandArgs;
    st.options = run.options;
    st.gapFracRescaling = run.gapFracRescaling;
    st.subsetRanges = run.subsetRanges;
    st.sink = run.sink;
    st.drawing = run.drawing;
    st.ctLines = run.ctLines;
    st.keepLetterCase = run.keepLetterCase;
    // Restarts from the option value, 0 by default, not from run.sequenceLength.
    st.sequenceLength = run.options.length;
    return st;
}

std::string inputName(const RunState& st) {
    if (!st.recordName.empty()) {
        return st.recordName;
    }
    if (!st.ownName.empty()) {
        return st.ownName;
    }
    return st.options.inputFile == "-" ? "stdin" : fileNameBase(st.options.inputFile);
}
