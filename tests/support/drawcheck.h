// Flaws of a drawing measured from its coordinates alone, as a reader of the
// picture sees them: bases closer than a distance, line segments that cross,
// and bases inside the polygon of a loop they are no corner of.
#ifndef RIBOMORPH_TESTS_DRAWCHECK_H
#define RIBOMORPH_TESTS_DRAWCHECK_H

#include <cstddef>
#include <string>
#include <vector>

namespace drawcheck {

struct Xy {
    double x = 0;
    double y = 0;
};
struct Segment {
    Xy a;
    Xy b;
};

// The pairs of points closer than the distance.
std::size_t closePairs(const std::vector<Xy>& points, double distance);

// The pairs of segments that cross properly (each passes strictly through
// the other; touching at an end point is no crossing). Segments of no length
// are left out.
std::size_t crossings(const std::vector<Segment>& segments);

// The bases that lie inside the polygon of a loop of the nested pairs
// (partner[k] the base paired with k, or -1) of which they are no corner,
// further than margin from its sides. A loop's corners: the closing pair, its
// unpaired bases and both bases of each inner pair; a stack of two pairs
// closes no loop.
std::size_t basesInForeignLoops(const std::vector<Xy>& bases, const std::vector<long long>& partner,
                                double margin);

// An axis-parallel box.
struct Box {
    Xy lo;
    Xy hi;
};

// The connections (each a path of points, with the indices of the two
// bases it joins) that come closer than distance to a base other than
// their own two.
struct Connection {
    std::vector<Xy> path;
    std::size_t first = 0;
    std::size_t second = 0;
};
std::size_t connectionsNearOtherBases(const std::vector<Connection>& connections, const std::vector<Xy>& bases,
                                      double distance);

// The paths that pass through one of the boxes.
std::size_t pathsThroughBoxes(const std::vector<std::vector<Xy>>& paths, const std::vector<Box>& boxes);

// The boxes that a segment meets.
std::size_t boxesOnSegments(const std::vector<Box>& boxes, const std::vector<Segment>& segments);

// The first segments that come closer than distance to one of the second.
std::size_t segmentsNear(const std::vector<Segment>& first, const std::vector<Segment>& second, double distance);

// The longest stretch of a path between two consecutive of the points
// given (the bases) on it, along the path: an empty stretch of backbone.
double longestStretchBetween(const std::vector<std::vector<Xy>>& paths, const std::vector<Xy>& points);

// The partners of a dotbracket line's "(" and ")" pairs (the nested page).
std::vector<long long> nestedPartners(const std::string& dotbracket);

}  // namespace drawcheck

#endif
