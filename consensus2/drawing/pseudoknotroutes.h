// The connections of the pseudoknotted pairs in the radiate drawing, routed
// around the letters: the pairs of one pseudoknotted helix drawn as a
// bundle, each base joined by a short tooth to a rail beside its strand, the
// two rails joined by one route through the free space of the picture (a
// short way on a fine grid that keeps clear of every base and crosses as
// few lines as it can, pulled straight and its corners rounded).
#ifndef RIBOMORPH_PSEUDOKNOTROUTES_H
#define RIBOMORPH_PSEUDOKNOTROUTES_H

#include <vector>

#include "radiatelayout.h"

// A path of straight lines and quadratic curves, in drawing units: from the
// start, each step to its end point (through its control point when it is a
// curve).
struct PathStep {
    Point control;
    Point to;
    bool curve = false;
};
struct RoutedPath {
    Point from;
    std::vector<PathStep> steps;
};

// The connection of every pseudoknotted pair (page above 0) from its first
// base to its second, in the order of pairs; an empty path for a pair of
// page 0. The lines are those the picture draws (the backbone's steps and
// the rungs of the nested pairs): a route crosses as few of them as it can.
// A connection keeps more than a third of a base spacing from every base
// but its own two wherever the picture leaves room; where no way is found
// within the bounds of the search, it is a bow beside the pair.
std::vector<RoutedPath> routePseudoknots(const std::vector<DrawnPair>& pairs, const std::vector<Point>& layout,
                                         const std::vector<Segment>& lines);

// Points along the path no further apart than step (its corners and ends
// among them).
std::vector<Point> pathPoints(const RoutedPath& path, double step);

#endif
