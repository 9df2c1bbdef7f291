// The labels of the radiate drawing: the numbers of every tenth base with
// their ticks, the 5' and 3' marks of each strand's ends and, when there
// are several strands, each strand's name; each placed at the first free
// place around its base, clear of every base, every line and every other
// label (a number without room is left out).
#ifndef RIBOMORPH_RADIATELABELS_H
#define RIBOMORPH_RADIATELABELS_H

#include <string>
#include <vector>

#include "radiatelayout.h"

// A label in drawing units: the middle of its text, its tick (none when both
// ends are the same), its text and class, and half its box.
struct Label {
    Point at;
    Point tickFrom, tickTo;
    std::string text;
    const char* kind = "number";  // "number", "end" (5' or 3') or "strand" (a strand's name)
    double halfWidth = 0;
    double halfHeight = 0;
};

// What the labels are placed around.
struct LabelPlan {
    long long firstNumber = 1;         // the number of the first base
    std::vector<unsigned int> strandStarts;  // where each strand after the first starts
    std::vector<std::string> strandNames;    // empty, or one per strand
    // The bases on the straight exterior line, whose numbers go to the side
    // away from its helices (outside), empty when there are none.
    std::vector<bool> onLine;
    Point outside{0.0, -1.0};
};

// The labels of the layout, clear of its bases and of the lines given (the
// backbone, the rungs, the pseudoknotted pairs' connections).
std::vector<Label> radiateLabels(const std::vector<Point>& layout, const std::vector<Segment>& lines,
                                 const LabelPlan& plan);

#endif
