// The state of one conversion run: what the writers ask of it beyond its
// fields.
#include "runstate.h"

#include "../tools2/FileName.h"

std::string inputName(const RunState& st) {
    if (!st.recordName.empty()) {
        return st.recordName;
    }
    if (!st.ownName.empty()) {
        return st.ownName;
    }
    return st.options.inputFile == "-" ? "stdin" : fileNameBase(st.options.inputFile);
}
