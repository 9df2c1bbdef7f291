// The structure a run works on between its reader and its writer, in the
// form each step takes: the stems (the helices as the reader gave them,
// or as a step that works on stems left them) or the sorted pairs (after a
// step that works on pairs). Each form is made from the other only when a
// step or a writer asks for it, once: a run of pair steps (--wc,
// --consensus, the count of conflicting positions) shares one pair list,
// and stems are made again from it only for the steps and writers that
// take stems, with the letters of the last pair step.
#ifndef RIBOMORPH_WORKINGSTRUCTURE_H
#define RIBOMORPH_WORKINGSTRUCTURE_H

#include <string>
#include <utility>

#include "../../tools2/Vec.h"
#include "../Stem.h"
#include "../stemhelp.h"

class WorkingStructure {
public:
    WorkingStructure() = default;
    // A reader or a step that gives stems sets them.
    WorkingStructure& operator=(Vec<Stem> stems) {
        setStems(std::move(stems));
        return *this;
    }

    // The stems: as given, or made from the pairs a pair step left
    // (generateStemsFromCells with stems of one pair or more, letters from
    // the text that step gave).
    const Vec<Stem>& stems() const;
    // The stems to change in place (the collapse and expansion steps); the
    // pairs are then made again when asked for.
    Vec<Stem>& editStems();
    void setStems(Vec<Stem> stems);
    // The stems, given away (the structure is left empty).
    Vec<Stem> takeStems();

    // The pairs (r, c), r < c, sorted, each once: those of the stems, made
    // once (cellsFromStems), or those a pair step left. A pair with a
    // position outside 0 .. size - 1 ends with "Range error.", as
    // cellsFromStems does, whichever form holds them.
    const CellList& pairs(unsigned int size) const;
    // A pair step's result, a subset of pairs() in its order, and the text
    // the letters of stems made from it come from. Also pairs given as
    // such (the library's structure value), sorted, each once, no position
    // below 0.
    void setPairs(CellList pairs, std::string letters);
    // The pairs, each once and sorted, whatever their positions: the pair
    // list where it is held, else the stems' pairs but those of a position
    // with itself.
    CellList pairList() const;
    // How many pairs pairList() may hold: the pair list's size, or the
    // stems' lengths added up (a region list's helix may claim billions).
    double pairBound() const;

    bool empty() const { return stemsCurrent_ ? stems_.empty() : pairs_.empty(); }
    void clear() { setStems(Vec<Stem>()); }

private:
    mutable Vec<Stem> stems_;
    mutable CellList pairs_;
    std::string letters_;               // of the stems made from pairs_
    mutable bool stemsCurrent_ = true;  // stems_ holds the structure
    mutable bool pairsCurrent_ = false; // pairs_ holds it
};

#endif
