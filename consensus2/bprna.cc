// bpRNA structure files (.st): segments, bpRNA's choice of knots, the
// knot-free loop elements and the text of the file.
#include "bprna.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "../tools2/debug.h"

namespace {

// ------------------------------------------------------------- segments

// For every position the next paired position after it and the previous one
// before it (-1: none).
struct PairedNeighbours {
    std::vector<int> next;
    std::vector<int> previous;
};

// partner[i] is the partner of position i, or negative when i is unpaired. Two sweeps share the
// carried index last. It is stored before position i updates it, so the answer lies strictly
// before or after i even when i itself is paired. With pairs at 0, 2, 8 and 10, next[2] is 8 and
// previous[2] is 0.
PairedNeighbours pairedNeighbours(const std::vector<int>& partner) {
    const int n = static_cast<int>(partner.size());
    PairedNeighbours around{std::vector<int>(partner.size(), -1), std::vector<int>(partner.size(), -1)};
    int last = -1;
    for (int i = 0; i < n; ++i) {
        around.previous[static_cast<std::size_t>(i)] = last;
        if (partner[static_cast<std::size_t>(i)] >= 0) {
            last = i;
        }
    }
    last = -1;
    for (int i = n - 1; i >= 0; --i) {
        around.next[static_cast<std::size_t>(i)] = last;
        if (partner[static_cast<std::size_t>(i)] >= 0) {
            last = i;
        }
    }
    return around;
}

// ------------------------------------------------------- conflict graph

// Real structures have a few hundred crossing segments at most; a made-up
// one whose helices nearly all cross one another would take quadratic
// memory for its conflicts and, in the rounds of knot choice, about their
// number times the knots chosen. Beyond these bounds the writer refuses.
constexpr std::size_t kMostConflicts = 2000000;
constexpr std::size_t kMostChoiceSteps = 200000000;

// Appends to out every index t in from .. to - 1 whose end exceeds
// threshold; best holds the largest end of each node of a segment tree over
// the segments in order of their start.
void reportLaterEnds(const std::vector<int>& best, int node, int lo, int hi, int from, int to, int threshold,
                     std::vector<int>& out) {
    // The node covers the leaves lo .. hi - 1. A subtree is cut off when it lies outside the asked
    // range or when its largest end is too small, so the walk goes down only towards segments that
    // will be reported.
    if (hi <= from || to <= lo || best[static_cast<std::size_t>(node)] <= threshold) {
        return;
    }
    if (hi - lo == 1) {
        out.push_back(lo);
        return;
    }
    const int mid = (lo + hi) / 2;
    // Left before right, so the indices reach out in ascending order.
    reportLaterEnds(best, 2 * node, lo, mid, from, to, threshold, out);
    reportLaterEnds(best, 2 * node + 1, mid, hi, from, to, threshold, out);
}

// Two segments conflict when their outermost pairs cross; the neighbours of
// every segment, ascending. A segment tree over the ends finds, for each
// segment, the later-starting ones inside it that end outside it, so the
// cost grows with the segments and the conflicts found.
std::vector<std::vector<int>> conflictGraph(const BpRnaSegments& segments) {
    const int m = static_cast<int>(segments.list.size());
    std::vector<std::vector<int>> neighbours(segments.list.size());
    // The leaf count is rounded up to a power of two, which lets node v have the children 2v and
    // 2v + 1 with the leaves from index size on. With 5 segments size is 8, and the 3 spare leaves
    // keep the end -1, which exceeds no position and so is not reported.
    int size = 1;
    while (size < m) {
        size *= 2;
    }
    std::vector<int> best(2 * static_cast<std::size_t>(size), -1);
    std::vector<int> starts;
    starts.reserve(segments.list.size());
    for (int k = 0; k < m; ++k) {
        best[static_cast<std::size_t>(size + k)] = segments.list[static_cast<std::size_t>(k)].d;
        starts.push_back(segments.list[static_cast<std::size_t>(k)].a);
    }
    for (int node = size - 1; node >= 1; --node) {
        best[static_cast<std::size_t>(node)] =
            std::max(best[2 * static_cast<std::size_t>(node)], best[2 * static_cast<std::size_t>(node) + 1]);
    }
    std::vector<int> found;
    std::size_t conflicts = 0;
    for (int s = 0; s < m; ++s) {
        const BpRnaSegment& outer = segments.list[static_cast<std::size_t>(s)];
        // The list is ordered by a, as bpRnaSegments builds it, which lower_bound needs. Segments
        // s + 1 .. inside - 1 start within the outer one, and those of them ending past outer.d
        // cross it. For outermost pairs (0,10) and (5,15), s = 0 gives inside = 2, and segment 1
        // is reported since 15 > 10.
        const int inside = static_cast<int>(std::lower_bound(starts.begin(), starts.end(), outer.d) - starts.begin());
        found.clear();
        reportLaterEnds(best, 1, 0, size, s + 1, inside, outer.d, found);
        // A conflict is found once, from its earlier segment, though it is stored in both lists
        // below. The bound is tested before the new edges are stored.
        conflicts += found.size();
        if (conflicts > kMostConflicts) {
            ERROR("Cannot write a bpRNA structure file: its helices cross one another more than " +
                  std::to_string(kMostConflicts) + " times.");
        }
        for (int t : found) {
            neighbours[static_cast<std::size_t>(s)].push_back(t);
            neighbours[static_cast<std::size_t>(t)].push_back(s);
        }
    }
    for (std::vector<int>& list : neighbours) {
        std::sort(list.begin(), list.end());
    }
    return neighbours;
}

// ---------------------------------------------------------- knot choice

// The state of the rounds of knot choice: the conflict graph and which
// segments are knots so far.
struct KnotRounds {
    const BpRnaSegments& segments;
    std::vector<std::vector<int>> neighbours;
    // Setting a flag here is all it takes to remove a segment from the graph. The neighbour lists
    // stay as they were built, so code walking them has to skip the knots itself.
    std::vector<char> knot;
    BpRnaKnots result;
    std::size_t steps = 0;  // neighbours visited so far, for kMostChoiceSteps

    int weight(int v) const { return segments.list[static_cast<std::size_t>(v)].weight; }
    // The neighbours of v that are no knots.
    int degree(int v) const {
        // Counted afresh on each call, because the answer falls as neighbours become knots during
        // the rounds.
        int count = 0;
        for (int u : neighbours[static_cast<std::size_t>(v)]) {
            count += knot[static_cast<std::size_t>(u)] ? 0 : 1;
        }
        return count;
    }
    void makeKnot(int v) { knot[static_cast<std::size_t>(v)] = 1; }
};

// Two conflicting segments: the lighter becomes a knot; of two equal ones
// the more 5', with a warning.
void chooseFromTwo(KnotRounds& rounds, int u, int v) {
    // Needs u < v, which the ascending order of groupOf provides. Since segments are numbered by
    // their start, u is then the more 5' one, and the strict comparison below picks it on a tie.
    // Weights 5 and 3 make v the knot; weights 3 and 3 make u the knot.
    if (rounds.weight(u) == rounds.weight(v)) {
        const std::string w = std::to_string(rounds.weight(u));
        rounds.result.warnings.push_back("Structure contains linked PK-segments of same sizes " + w + " and " + w +
                                         ". Using PK brackets for the more 5' segment");
    }
    rounds.makeKnot(rounds.weight(v) < rounds.weight(u) ? v : u);
}

// The vertices of a path component in order from its lower-numbered end.
std::vector<int> pathOrder(const KnotRounds& rounds, const std::vector<int>& members) {
    // The caller must pass a true path of at least two segments, which has two vertices of degree
    // 1. On a cycle no end would be found and order would start with -1.
    int end = -1;
    for (int v : members) {
        if (rounds.degree(v) == 1) {
            end = v;
            break;
        }
    }
    std::vector<int> order{end};
    int previous = -1;
    while (order.size() < members.size()) {
        const int current = order.back();
        for (int u : rounds.neighbours[static_cast<std::size_t>(current)]) {
            // An inner vertex has two neighbours left that are no knots; excluding the one just
            // come from leaves a single way on. The starting value -1 equals no segment, so the
            // first step is free.
            if (!rounds.knot[static_cast<std::size_t>(u)] && u != previous) {
                previous = current;
                order.push_back(u);
                break;
            }
        }
    }
    return order;
}

// A path of conflicts: the heaviest set of pairwise non-adjacent segments
// is kept (bpRNA's tie rules in the walk back), all others become knots; a
// path of three whose middle weighs as much as its ends makes the middle a
// knot.
void chooseOnPath(KnotRounds& rounds, const std::vector<int>& members) {
    const std::vector<int> v = pathOrder(rounds, members);
    const std::size_t m = v.size();
    // Positions along the path run from 1 to m so that best[0] can stand for the empty prefix,
    // while v itself stays 0-based. Hence the shifts by one wherever v is indexed below.
    auto w = [&](std::size_t i) { return rounds.weight(v[i - 1]); };  // 1-based along the path
    // The recurrence alone would leave this tie to the walk back, so it is settled first. With
    // weights 2, 5, 3 along the path, the middle segment becomes the knot and both ends stay.
    if (m == 3 && w(2) == w(1) + w(3)) {
        rounds.makeKnot(v[1]);
        return;
    }
    std::vector<long long> best(m + 1, 0);
    best[1] = w(1);
    for (std::size_t i = 2; i <= m; ++i) {
        // best[i] is the largest weight that can be kept among the first i segments: either i is
        // dropped, or it is kept and i - 1 is dropped. Weights 4, 5, 4 give 4, 5, 8, so the two
        // ends are kept and the middle becomes a knot.
        best[i] = std::max(best[i - 1], best[i - 2] + w(i));
    }
    std::vector<char> kept(m + 1, 0);
    std::size_t i = m;
    while (i >= 1) {
        // The first two weigh the same, so either could be kept for the same total. The one with
        // the higher number is kept, which makes the more 5' one the knot, as in chooseFromTwo.
        if (i == 2 && w(1) == w(2)) {
            kept[v[1] > v[0] ? 2 : 1] = 1;
            break;
        }
        // A tie at the far end of the path. With weights 5, 2, 4, 4 best is 5, 5, 9, 9, so the
        // last segment or the one before it can be kept. The last is kept when it starts later;
        // otherwise the next branch drops it. Keeping it loses nothing, as best[m - 2] + w(m) is
        // at least best[m - 1] when the two weights are equal.
        if (i == m && w(m - 1) == w(m) && best[m] == best[m - 1] && v[m - 1] > v[m - 2]) {
            kept[m] = 1;
        } else if (best[i] == best[i - 1]) {
            i -= 1;
            continue;
        } else {
            kept[i] = 1;
        }
        // i is unsigned, so taking 2 from 1 would wrap round to a huge index instead of ending the
        // loop.
        if (i < 2) {
            break;
        }
        // Keeping i rules out its neighbour i - 1, so the walk goes on at i - 2.
        i -= 2;
    }
    for (std::size_t k = 1; k <= m; ++k) {
        if (!kept[k]) {
            rounds.makeKnot(v[k - 1]);
        }
    }
}

// Any other group: among the segments of the highest degree, the one whose
// neighbours outweigh it most becomes a knot if they outweigh it at all,
// else the first lightest segment.
void chooseInGroup(KnotRounds& rounds, const std::vector<int>& members) {
    // Makes a single knot per call. The rest of the group is looked at again in the next round of
    // bpRnaKnots, where it may have fallen apart into pairs or paths that the other rules decide.
    int bestDegree = 0;
    long long bestScore = -1;
    int candidate = -1;
    int lightest = members.front();
    for (int v : members) {
        // Strict, so of several equally light segments the first, which is the most 5' one, stays
        // chosen.
        if (rounds.weight(v) < rounds.weight(lightest)) {
            lightest = v;
        }
        const int degree = rounds.degree(v);
        if (degree < bestDegree) {
            continue;
        }
        // A higher degree discards the score reached at a lower one. The candidate may then be out
        // of date, but it is used only if a positive score is found again at the new degree.
        if (degree > bestDegree) {
            bestDegree = degree;
            bestScore = -1;
        }
        // The score is the weight of the remaining neighbours minus the segment's own. Three
        // segments that all cross one another, with weights 5, 4 and 3, score 2, 4 and 6, so the
        // one of weight 3 becomes the knot.
        long long score = -rounds.weight(v);
        for (int u : rounds.neighbours[static_cast<std::size_t>(v)]) {
            score += rounds.knot[static_cast<std::size_t>(u)] ? 0 : rounds.weight(u);
        }
        if (score > bestScore) {
            bestScore = score;
            candidate = v;
        }
    }
    rounds.makeKnot(bestScore > 0 ? candidate : lightest);
}

// The group of conflicting segments that v belongs to, ascending.
std::vector<int> groupOf(KnotRounds& rounds, int v, std::vector<char>& seen) {
    std::vector<int> members{v};
    seen[static_cast<std::size_t>(v)] = 1;
    // members serves as the queue of a breadth-first search and grows inside the loop, so it has
    // to be walked by index; push_back may invalidate iterators.
    for (std::size_t k = 0; k < members.size(); ++k) {
        rounds.steps += rounds.neighbours[static_cast<std::size_t>(members[k])].size() + 1;
        for (int u : rounds.neighbours[static_cast<std::size_t>(members[k])]) {
            if (!rounds.knot[static_cast<std::size_t>(u)] && !seen[static_cast<std::size_t>(u)]) {
                seen[static_cast<std::size_t>(u)] = 1;
                members.push_back(u);
            }
        }
    }
    // The callers rely on this order: the ties in chooseFromTwo and chooseInGroup and the starting
    // end in pathOrder go by the lowest number.
    std::sort(members.begin(), members.end());
    return members;
}

// One decision for a group of two or more conflicting segments.
void chooseKnots(KnotRounds& rounds, const std::vector<int>& members) {
    if (members.size() == 2) {
        chooseFromTwo(rounds, members[0], members[1]);
        return;
    }
    // The degrees add up to twice the number of conflicts inside the group. A connected group with
    // one conflict fewer than members has no cycle, and with no degree above 2 it is a path. A
    // ring of four has the degree sum 8, so 4 conflicts instead of 3, and goes to chooseInGroup.
    long long ends = 0;
    bool path = true;
    for (int v : members) {
        const int degree = rounds.degree(v);
        path = path && degree <= 2;
        ends += degree;
    }
    path = path && ends / 2 == static_cast<long long>(members.size()) - 1;
    if (path) {
        chooseOnPath(rounds, members);
    } else {
        chooseInGroup(rounds, members);
    }
}

// ---------------------------------------------------------- loop elements

// A loop element line: a piece s..e of unpaired positions (of the knot-free
// pairs) with its kind and name, and which of its neighbouring paired
// positions the line names.
struct Element {
    // Positions are 0-based and e is inclusive. An empty piece has e = s - 1, and loops from s to
    // e then do nothing.
    char kind = 'H';
    int number = 0;
    int part = 0;  // the .k of I and M lines; 0: none
    int s = 0;
    int e = -1;
    bool flank5 = false;  // (s-1, partner)
    bool flank3 = false;  // (e+1, partner)
    // Numbers of the knots with a strand in this element, counted from 1, as filled in by
    // attachKnotsToElements.
    std::vector<int> knots;

    std::string label() const {
        std::string text(1, kind);
        text += std::to_string(number);
        if (part > 0) {
            text += '.' + std::to_string(part);
        }
        return text;
    }
};

// The pairs directly inside the pair (i, j) (i = -1, j = n: the exterior),
// by their 5' ends.
std::vector<int> branchesOf(const std::vector<int>& partner, int i, int j) {
    std::vector<int> branches;
    // Jumping past l skips everything inside a branch, so one call looks only at the positions of
    // its own loop. This needs nested pairs: a crossing pair would carry k out of (i, j), which is
    // why the callers pass the knot-free partners.
    for (int k = i + 1; k < j;) {
        const int l = partner[static_cast<std::size_t>(k)];
        if (l > k) {
            branches.push_back(k);
            k = l + 1;
        } else {
            ++k;
        }
    }
    return branches;
}

// The element lists in the order of the file: H, B, I, M, X, E.
struct Elements {
    std::vector<Element> hairpins, bulges, internal, multi, external, ends;
};

void addLoopOfPair(Elements& elements, const std::vector<int>& q, int i, int j) {
    const std::vector<int> branches = branchesOf(q, i, j);
    if (branches.empty()) {
        const int number = static_cast<int>(elements.hairpins.size()) + 1;
        // The flank is position i, whose partner is j, so the line names the closing pair. When i
        // and j are adjacent the piece is empty.
        elements.hairpins.push_back({'H', number, 0, i + 1, j - 1, true, false, {}});
        return;
    }
    if (branches.size() == 1) {
        const int k = branches[0];
        const int l = q[static_cast<std::size_t>(k)];
        // The inner pair is stacked directly on this one, so there is no loop between them.
        if (k == i + 1 && l == j - 1) {
            return;
        }
        if (k == i + 1 || l == j - 1) {
            // The unpaired piece lies on the side where the inner pair does not touch the outer
            // one. For (0,10) around (1,7) it is 8..9; for (0,10) around (3,9) it is 1..2. The
            // number 0 is replaced in loopElements.
            const int s = k == i + 1 ? l + 1 : i + 1;
            const int e = k == i + 1 ? j - 1 : k - 1;
            elements.bulges.push_back({'B', 0, 0, s, e, true, true, {}});
            return;
        }
        // An internal loop adds two entries, so half the size is the number of loops so far. Its
        // first piece is flanked by i and its second by l, so together the two lines name both
        // closing pairs.
        const int number = static_cast<int>(elements.internal.size() / 2) + 1;
        elements.internal.push_back({'I', number, 1, i + 1, k - 1, true, false, {}});
        elements.internal.push_back({'I', number, 2, l + 1, j - 1, true, false, {}});
        return;
    }
    // The number of pieces differs between multiloops, so the last entry's number is continued
    // rather than worked out from the size.
    const int number = static_cast<int>(elements.multi.empty() ? 0 : elements.multi.back().number) + 1;
    int s = i + 1;
    int part = 1;
    for (int k : branches) {
        // A multiloop with b branches gets b + 1 pieces, and empty ones are kept so that the parts
        // stay in step with the branches. When a branch starts at s, the piece is s .. s - 1 and
        // prints with an empty sequence.
        elements.multi.push_back({'M', number, part++, s, k - 1, true, true, {}});
        s = q[static_cast<std::size_t>(k)] + 1;
    }
    elements.multi.push_back({'M', number, part, s, j - 1, true, true, {}});
}

// The exterior: the tails (E) and the non-empty pieces between top-level
// helices (X).
void addExterior(Elements& elements, const std::vector<int>& q) {
    const int n = static_cast<int>(q.size());
    const std::vector<int> branches = branchesOf(q, -1, n);
    if (branches.empty()) {
        return;
    }
    if (branches.front() > 0) {
        elements.ends.push_back({'E', 1, 0, 0, branches.front() - 1, false, false, {}});
    }
    for (std::size_t k = 1; k < branches.size(); ++k) {
        const int s = q[static_cast<std::size_t>(branches[k - 1])] + 1;
        if (s < branches[k]) {
            const int number = static_cast<int>(elements.external.size()) + 1;
            elements.external.push_back({'X', number, 0, s, branches[k] - 1, true, true, {}});
        }
    }
    const int last = q[static_cast<std::size_t>(branches.back())];
    if (last < n - 1) {
        // The 3' tail is E2 after a 5' tail and E1 without one.
        const int number = static_cast<int>(elements.ends.size()) + 1;
        elements.ends.push_back({'E', number, 0, last + 1, n - 1, false, false, {}});
    }
}

Elements loopElements(const std::vector<int>& q) {
    Elements elements;
    for (int i = 0; i < static_cast<int>(q.size()); ++i) {
        const int j = q[static_cast<std::size_t>(i)];
        // Visiting a pair from its 5' end handles it once and numbers the hairpins, internal loops
        // and multiloops by the start of their closing pair. Bulges have to wait for the sort
        // below: a bulge on the 3' side of an outer pair is found before one further inside that
        // starts earlier.
        if (j > i) {
            addLoopOfPair(elements, q, i, j);
        }
    }
    // Bulges are numbered by their start.
    std::sort(elements.bulges.begin(), elements.bulges.end(),
              [](const Element& x, const Element& y) { return x.s < y.s; });
    for (std::size_t k = 0; k < elements.bulges.size(); ++k) {
        elements.bulges[k].number = static_cast<int>(k) + 1;
    }
    addExterior(elements, q);
    return elements;
}

// ---------------------------------------------------------------- text

struct Text {
    const std::string& sequence;
    // Both references must outlive this object. The positions passed to the methods are 0-based,
    // and range, flank and pair add 1 when they print; number prints its argument unchanged.
    const std::vector<int>& q;  // the knot-free partners
    std::string out;

    void number(int i) { out += std::to_string(i); }
    void range(int s, int e) {
        number(s + 1);
        out += "..";
        number(e + 1);
    }
    // An empty piece has e = s - 1, so the length is 0 and nothing is appended.
    void residues(int s, int e) { out.append(sequence, static_cast<std::size_t>(s), static_cast<std::size_t>(e - s + 1)); }
    void quoted(int s, int e) {
        out += '"';
        residues(s, e);
        out += '"';
    }
    // " (p,q) x:y" for a paired position p.
    void flank(int p) {
        // p has to be paired in the knot-free structure, as r is used as an index below. The
        // flanks satisfy this because a flagged one borders on a helix end of its loop.
        const int r = q[static_cast<std::size_t>(p)];
        out += " (";
        number(p + 1);
        out += ',';
        number(r + 1);
        out += ") ";
        out += sequence[static_cast<std::size_t>(p)];
        out += ':';
        out += sequence[static_cast<std::size_t>(r)];
    }
    void element(const Element& x) {
        out += x.label();
        out += ' ';
        range(x.s, x.e);
        out += ' ';
        quoted(x.s, x.e);
        if (x.flank5) {
            flank(x.s - 1);
        }
        if (x.flank3) {
            flank(x.e + 1);
        }
        // This space is written whether or not a knot list follows. A hairpin at s = 3, e = 6
        // closed by (2,7) gives H1 4..7 "GAAA" (3,8) C:G and then a space before the line end.
        out += ' ';
        if (!x.knots.empty()) {
            out += "PK{";
            for (std::size_t k = 0; k < x.knots.size(); ++k) {
                out += k == 0 ? "" : ",";
                number(x.knots[k]);
            }
            out += '}';
        }
        out += '\n';
    }
    // "i x j y" of a pair.
    void pair(int i, int j) {
        number(i + 1);
        out += ' ';
        out += sequence[static_cast<std::size_t>(i)];
        out += ' ';
        number(j + 1);
        out += ' ';
        out += sequence[static_cast<std::size_t>(j)];
    }
};

bool isCanonical(char x, char y) {
    const std::string_view pairs[] = {"AU", "UA", "CG", "GC", "GU", "UG"};
    for (std::string_view p : pairs) {
        // The comparison is exact, so lower-case letters, or a T in place of a U, make a pair
        // count as non-canonical.
        if (p[0] == x && p[1] == y) {
            return true;
        }
    }
    return false;
}

// bpRNA's dot-bracket: [], {}, <>, then Aa .. Zz.
constexpr int kMostPages = 29;

// The knot pages: the first knot without a page takes page p, and so does
// every later one whose outermost pair crosses none of those on p so far.
std::vector<int> knotPages(const BpRnaSegments& segments, const std::vector<int>& knots) {
    // 0 marks a knot that has no page yet; the pages given out start at 1 because page 0 holds the
    // knot-free pairs.
    std::vector<int> page(knots.size(), 0);
    std::size_t placed = 0;
    // Each round places at least the first knot still waiting, since it meets an empty page, so
    // the loop ends. Knots 1 and 2 that cross each other take pages 1 and 2, and a third that
    // crosses only knot 2 goes back to page 1.
    for (int p = 1; placed < knots.size(); ++p) {
        if (p > kMostPages) {
            ERROR("Cannot write a bpRNA structure file: its pseudoknots need more than " + std::to_string(kMostPages) +
                  " bracket pages, the most bpRNA's dot-bracket has.");
        }
        std::vector<std::size_t> onPage;
        for (std::size_t k = 0; k < knots.size(); ++k) {
            if (page[k] != 0) {
                continue;
            }
            const BpRnaSegment& x = segments.list[static_cast<std::size_t>(knots[k])];
            bool crosses = false;
            for (std::size_t other : onPage) {
                const BpRnaSegment& y = segments.list[static_cast<std::size_t>(knots[other])];
                crosses = crosses || (x.a < y.a && y.a < x.d && x.d < y.d) || (y.a < x.a && x.a < y.d && y.d < x.d);
            }
            if (!crosses) {
                page[k] = p;
                onPage.push_back(k);
                ++placed;
            }
        }
    }
    return page;
}

char openingOf(int page) {
    constexpr std::string_view kOpen = "([{<";
    // Page 4 gives 'A' and page 29 gives 'Z', which is why kMostPages is 29.
    return page < 4 ? kOpen[static_cast<std::size_t>(page)] : static_cast<char>('A' + page - 4);
}
char closingOf(int page) {
    constexpr std::string_view kClose = ")]}>";
    return page < 4 ? kClose[static_cast<std::size_t>(page)] : static_cast<char>('a' + page - 4);
}

// What the file is made of besides the sequence.
struct Annotation {
    const std::vector<int>& partner;
    // knots.segments holds indices into this list, not into knotFree, and pages runs parallel to
    // knots.segments.
    BpRnaSegments all;
    BpRnaKnots knots;
    std::vector<int> q;  // knot-free partners
    BpRnaSegments knotFree;
    std::vector<int> pages;  // of every knot
    Elements elements;
};

// Needs the element lists to be complete: both at and holders keep pointers into them, which a
// later push_back or sort would spoil. holders gets two entries per knot, so those of knot k are
// at 2k and 2k + 1, where writeKnots reads them.
void attachKnotsToElements(Annotation& an, std::vector<const Element*>& holders) {
    const std::size_t n = an.q.size();
    std::vector<Element*> at(n, nullptr);
    for (std::vector<Element>* list : {&an.elements.hairpins, &an.elements.bulges, &an.elements.internal,
                                       &an.elements.multi, &an.elements.external, &an.elements.ends}) {
        for (Element& x : *list) {
            for (int p = x.s; p <= x.e; ++p) {
                at[static_cast<std::size_t>(p)] = &x;
            }
        }
    }
    for (std::size_t k = 0; k < an.knots.segments.size(); ++k) {
        const BpRnaSegment& knot = an.all.list[static_cast<std::size_t>(an.knots.segments[k])];
        // One position stands for a whole strand. No other paired position lies between the first
        // and last of a segment's strand, so once the knot is taken out the strand sits in one
        // unpaired piece.
        Element* first = at[static_cast<std::size_t>(knot.a)];
        Element* second = at[static_cast<std::size_t>(knot.c)];
        if (first == nullptr || second == nullptr) {
            failWith(ribomorph::ErrorKind::internal, "Internal error: a pseudoknot strand lies in no loop.");
        }
        // If both strands lie in the same element, its list gets the knot's number twice.
        first->knots.push_back(static_cast<int>(k) + 1);
        second->knots.push_back(static_cast<int>(k) + 1);
        holders.push_back(first->s <= second->s ? first : second);
        holders.push_back(first->s <= second->s ? second : first);
    }
}

void writeHeader(Text& t, const std::string& name, const Annotation& an) {
    const std::string length = std::to_string(an.q.size());
    t.out += "#Name: " + name + "\n#Length: ";
    // The spacing round the length depends on the segments: with length 50, two or more knot-free
    // ones give a blank on both sides, a single one beside knots gives ",50,", and a single one
    // without knots gives the bare number.
    if (an.knotFree.list.size() >= 2) {
        t.out += ' ' + length + ' ';
    } else if (an.knotFree.list.size() == 1 && !an.knots.segments.empty()) {
        t.out += ',' + length + ',';
    } else {
        t.out += length;
    }
    // The knot pages count from 1, so adding 1 takes in page 0, the round brackets: no knots print
    // 1, and knots on two pages print 3.
    const int pages = an.pages.empty() ? 0 : *std::max_element(an.pages.begin(), an.pages.end());
    t.out += "\n#PageNumber: " + std::to_string(pages + 1) + '\n';
    for (const std::string& warning : an.knots.warnings) {
        t.out += "#Warning: " + warning + '\n';
    }
    t.out += t.sequence;
    t.out += '\n';
}

// The dot-bracket, structure-type and knot lines.
void writeArrays(Text& t, const Annotation& an) {
    const std::size_t n = an.q.size();
    std::string brackets(n, '.');
    // Everything starts as S and the elements overwrite their ranges below, so what stays S are
    // the knot-free helices. A knot strand shows the letter of the loop that holds it.
    std::string types(n, 'S');
    std::string knotLine(n, 'N');
    for (std::size_t i = 0; i < n; ++i) {
        if (an.q[i] > static_cast<int>(i)) {
            brackets[i] = '(';
            brackets[static_cast<std::size_t>(an.q[i])] = ')';
        }
    }
    for (std::size_t k = 0; k < an.knots.segments.size(); ++k) {
        const BpRnaSegment& knot = an.all.list[static_cast<std::size_t>(an.knots.segments[k])];
        for (int p = 0; p < knot.weight; ++p) {
            const int i = an.all.fivePrimeEnds[static_cast<std::size_t>(knot.first + p)];
            // The partner comes from the full pairing, because an.q has been cleared at the
            // positions of the knots.
            const int j = an.partner[static_cast<std::size_t>(i)];
            brackets[static_cast<std::size_t>(i)] = openingOf(an.pages[k]);
            brackets[static_cast<std::size_t>(j)] = closingOf(an.pages[k]);
            knotLine[static_cast<std::size_t>(i)] = 'K';
            knotLine[static_cast<std::size_t>(j)] = 'K';
        }
    }
    t.out += brackets;
    t.out += '\n';
    for (const std::vector<Element>* list : {&an.elements.hairpins, &an.elements.bulges, &an.elements.internal,
                                             &an.elements.multi, &an.elements.external, &an.elements.ends}) {
        for (const Element& x : *list) {
            // The end is exclusive, so an empty piece with e = s - 1 fills nothing.
            std::fill(types.begin() + x.s, types.begin() + x.e + 1, x.kind);
        }
    }
    t.out += types;
    t.out += '\n';
    t.out += knotLine;
    t.out += '\n';
}

}  // namespace

// Needs partner to be symmetric. A segment may run across unpaired positions: (0,10) and (2,8)
// with 1 and 9 unpaired form one of weight 2 with a = 0, b = 2, c = 8, d = 10. Scanning by 5' end
// leaves the list ordered by a, which conflictGraph relies on.
BpRnaSegments bpRnaSegments(const std::vector<int>& partner) {
    const PairedNeighbours around = pairedNeighbours(partner);
    BpRnaSegments segments;
    std::vector<char> used(partner.size(), 0);
    for (int i = 0; i < static_cast<int>(partner.size()); ++i) {
        const int j = partner[static_cast<std::size_t>(i)];
        if (j <= i || used[static_cast<std::size_t>(i)]) {
            continue;
        }
        BpRnaSegment segment{static_cast<int>(segments.fivePrimeEnds.size()), 0, i, i, j, j};
        int x = i;
        int y = j;
        while (true) {
            // The 5' ends of a segment are stored next to one another, outermost first, so its
            // pair p is found at index first + p.
            segments.fivePrimeEnds.push_back(x);
            used[static_cast<std::size_t>(x)] = 1;
            ++segment.weight;
            segment.b = x;
            segment.c = y;
            const int nx = around.next[static_cast<std::size_t>(x)];
            const int ny = around.previous[static_cast<std::size_t>(y)];
            // The next paired position inwards on both sides must exist, must not have met or
            // passed each other, and must pair together. After the innermost pair (2,8), nx is 8
            // and ny is 2, so the segment ends there.
            if (nx < 0 || ny < 0 || nx >= ny || partner[static_cast<std::size_t>(nx)] != ny) {
                break;
            }
            x = nx;
            y = ny;
        }
        segments.list.push_back(segment);
    }
    return segments;
}

BpRnaKnots bpRnaKnots(const BpRnaSegments& segments) {
    KnotRounds rounds{segments, conflictGraph(segments), std::vector<char>(segments.list.size(), 0), {}, 0};
    const int m = static_cast<int>(segments.list.size());
    // Removing knots can split or shrink a group, so the groups are found afresh in each round,
    // with a new seen. A visited group gives up at least one segment, so the rounds come to an end
    // once no two remaining segments conflict.
    for (bool conflicts = true; conflicts;) {
        conflicts = false;
        std::vector<char> seen(segments.list.size(), 0);
        for (int v = 0; v < m; ++v) {
            if (rounds.knot[static_cast<std::size_t>(v)] || seen[static_cast<std::size_t>(v)] || rounds.degree(v) == 0) {
                continue;
            }
            conflicts = true;
            chooseKnots(rounds, groupOf(rounds, v, seen));
            if (rounds.steps > kMostChoiceSteps) {
                ERROR("Cannot write a bpRNA structure file: its helices cross one another too often to choose "
                      "the pseudoknots in fewer than " + std::to_string(kMostChoiceSteps) + " steps.");
            }
        }
    }
    if (m > 0 && std::all_of(rounds.knot.begin(), rounds.knot.end(), [](char k) { return k != 0; })) {
        int heaviest = 0;
        for (int v = 1; v < m; ++v) {
            heaviest = rounds.weight(v) > rounds.weight(heaviest) ? v : heaviest;
        }
        rounds.knot[static_cast<std::size_t>(heaviest)] = 0;
    }
    // Collected in ascending order, so the knot numbers in the file follow the 5' starts of the
    // segments.
    for (int v = 0; v < m; ++v) {
        if (rounds.knot[static_cast<std::size_t>(v)]) {
            rounds.result.segments.push_back(v);
        }
    }
    return rounds.result;
}

namespace {

// The element lines after the three arrays: S, H, B, I, M, X, E, then the
// knots with their pairs, the non-canonical pairs and the knot-free
// segments.
void writeStems(Text& t, std::vector<int>& stemOf) {
    const int n = static_cast<int>(t.q.size());
    int stems = 0;
    for (int i = 0; i < n; ++i) {
        const int j = t.q[static_cast<std::size_t>(i)];
        if (j <= i || stemOf[static_cast<std::size_t>(i)] > 0) {
            continue;
        }
        int b = i;
        ++stems;
        stemOf[static_cast<std::size_t>(i)] = stems;
        // A stem is a strictly stacked run, unlike a segment, which may cross bulges. The second
        // test stops the run at the middle: for the adjacent pair (4,5), q[5] is 4, which equals
        // q[4] - 1, and without it the run would go on into the 3' strand.
        while (b + 1 < n && t.q[static_cast<std::size_t>(b + 1)] == t.q[static_cast<std::size_t>(b)] - 1 &&
               b + 1 < t.q[static_cast<std::size_t>(b + 1)]) {
            ++b;
            // Filled for the 5' ends only, which is all that writeNonCanonical looks up.
            stemOf[static_cast<std::size_t>(b)] = stems;
        }
        const int c = t.q[static_cast<std::size_t>(b)];
        t.out += 'S' + std::to_string(stems) + ' ';
        t.range(i, b);
        t.out += ' ';
        t.quoted(i, b);
        t.out += ' ';
        t.range(c, j);
        t.out += ' ';
        t.quoted(c, j);
        t.out += '\n';
    }
}

// The knot lines, then the pairs of every knot, outermost first.
void writeKnots(Text& t, const Annotation& an, const std::vector<const Element*>& holders) {
    for (std::size_t k = 0; k < an.knots.segments.size(); ++k) {
        const BpRnaSegment& knot = an.all.list[static_cast<std::size_t>(an.knots.segments[k])];
        const std::string name = "PK" + std::to_string(k + 1);
        t.out += name + ' ' + std::to_string(knot.weight) + "bp ";
        t.range(knot.a, knot.b);
        t.out += ' ';
        t.range(knot.c, knot.d);
        for (const Element* holder : {holders[2 * k], holders[2 * k + 1]}) {
            t.out += ' ' + holder->label() + ' ';
            t.range(holder->s, holder->e);
        }
        t.out += '\n';
    }
    for (std::size_t k = 0; k < an.knots.segments.size(); ++k) {
        const BpRnaSegment& knot = an.all.list[static_cast<std::size_t>(an.knots.segments[k])];
        const std::string name = "PK" + std::to_string(k + 1);
        for (int p = 0; p < knot.weight; ++p) {
            const int i = an.all.fivePrimeEnds[static_cast<std::size_t>(knot.first + p)];
            t.out += name + '.' + std::to_string(p + 1) + ' ';
            t.pair(i, an.partner[static_cast<std::size_t>(i)]);
            t.out += '\n';
        }
    }
}

void writeNonCanonical(Text& t, const Annotation& an, const std::vector<int>& stemOf) {
    // One count runs through both passes, so the numbering goes on from the stems to the knots.
    int count = 0;
    auto line = [&](int i, int j, const std::string& label) {
        if (isCanonical(t.sequence[static_cast<std::size_t>(i)], t.sequence[static_cast<std::size_t>(j)])) {
            return;
        }
        t.out += "NCBP" + std::to_string(++count) + ' ';
        t.pair(i, j);
        t.out += ' ' + label + '\n';
    };
    for (int i = 0; i < static_cast<int>(an.q.size()); ++i) {
        if (an.q[static_cast<std::size_t>(i)] > i) {
            line(i, an.q[static_cast<std::size_t>(i)], 'S' + std::to_string(stemOf[static_cast<std::size_t>(i)]));
        }
    }
    for (std::size_t k = 0; k < an.knots.segments.size(); ++k) {
        const BpRnaSegment& knot = an.all.list[static_cast<std::size_t>(an.knots.segments[k])];
        for (int p = 0; p < knot.weight; ++p) {
            const int i = an.all.fivePrimeEnds[static_cast<std::size_t>(knot.first + p)];
            // The label is the same knot and pair number that writeKnots prints for this pair,
            // such as PK2.3 for the third pair of the second knot.
            line(i, an.partner[static_cast<std::size_t>(i)], "PK" + std::to_string(k + 1) + '.' + std::to_string(p + 1));
        }
    }
}

void writeSegments(Text& t, const Annotation& an) {
    for (std::size_t k = 0; k < an.knotFree.list.size(); ++k) {
        const BpRnaSegment& x = an.knotFree.list[k];
        t.out += "segment" + std::to_string(k + 1) + ' ' + std::to_string(x.weight) + "bp ";
        t.range(x.a, x.b);
        t.out += ' ';
        // Prints the whole strand including any bulged bases, so it can be longer than the weight.
        t.residues(x.a, x.b);
        t.out += ' ';
        t.range(x.c, x.d);
        t.out += ' ';
        t.residues(x.c, x.d);
        t.out += '\n';
    }
}

// A structure without pairs: page 0 and the three arrays alone.
std::string unpairedFile(const std::string& name, const std::string& sequence) {
    const std::string n = std::to_string(sequence.size());
    return "#Name: " + name + "\n#Length: " + n + "\n#PageNumber: 0\n" + sequence + '\n' +
           std::string(sequence.size(), '.') + '\n' + std::string(sequence.size(), 'E') + '\n' +
           std::string(sequence.size(), 'N') + '\n';
}

}  // namespace

std::string bpRnaStructureFile(const std::string& name, const std::string& sequence,
                               const std::vector<int>& partner) {
    // Also true for an empty partner list, so an empty sequence ends here and the code below can
    // count on at least one pair.
    if (std::none_of(partner.begin(), partner.end(), [](int p) { return p >= 0; })) {
        return unpairedFile(name, sequence);
    }
    // q starts as a copy of the full pairing; the loop below clears the knots from it while
    // partner keeps them.
    Annotation an{partner, bpRnaSegments(partner), {}, partner, {}, {}, {}};
    an.knots = bpRnaKnots(an.all);
    for (int k : an.knots.segments) {
        const BpRnaSegment& knot = an.all.list[static_cast<std::size_t>(k)];
        for (int p = 0; p < knot.weight; ++p) {
            const int i = an.all.fivePrimeEnds[static_cast<std::size_t>(knot.first + p)];
            an.q[static_cast<std::size_t>(partner[static_cast<std::size_t>(i)])] = -1;
            an.q[static_cast<std::size_t>(i)] = -1;
        }
    }
    // Segments have to be found again, because taking out a knot can join two of them: (0,20) and
    // (2,18) were kept apart by a paired position 1 and become one segment once it is free.
    an.knotFree = bpRnaSegments(an.q);
    an.pages = knotPages(an.all, an.knots.segments);
    an.elements = loopElements(an.q);
    std::vector<const Element*> holders;
    attachKnotsToElements(an, holders);
    Text t{sequence, an.q, {}};
    t.out.reserve(sequence.size() * 8 + 256);
    writeHeader(t, name, an);
    writeArrays(t, an);
    // writeStems fills this and writeNonCanonical reads it, so the stems must be written first.
    std::vector<int> stemOf(sequence.size(), 0);
    writeStems(t, stemOf);
    for (const std::vector<Element>* list : {&an.elements.hairpins, &an.elements.bulges, &an.elements.internal,
                                             &an.elements.multi, &an.elements.external, &an.elements.ends}) {
        for (const Element& x : *list) {
            t.element(x);
        }
    }
    writeKnots(t, an, holders);
    writeNonCanonical(t, an, stemOf);
    writeSegments(t, an);
    return t.out;
}

// Turns the stems into a partner list and checks it on the way, so that the functions above get
// what they need: every pair in range, entered from both ends, and no position in two pairs.
void writeBpRnaStructureFile(std::ostream& os, const std::string& name, const Vec<Stem>& stems,
                             const std::string& sequence) {
    const long long n = static_cast<long long>(sequence.size());
    std::vector<int> partner(sequence.size(), -1);
    for (const Stem& stem : stems) {
        for (long long k = 0; k < stem.getLength(); ++k) {
            // A stem runs inwards from its outermost pair: start 2, stop 10 and length 3 give
            // (2,10), (3,9) and (4,8).
            const long long a = stem.getStart() + k;
            const long long b = stem.getStop() - k;
            if (a < 0 || b < 0 || a >= n || b >= n) {
                ERROR("Cannot write a bpRNA structure file: the pair (" + std::to_string(a + 1) + ", " +
                      std::to_string(b + 1) + ") lies outside the sequence of " + std::to_string(n) + " positions.");
            }
            if (a == b) {
                ERROR("Cannot write a bpRNA structure file: position " + std::to_string(a + 1) +
                      " is paired with itself.");
            }
            // Both ends are checked, since either may already be taken by another stem. The same
            // pair given twice passes, because old is then equal to y.
            for (const auto& [x, y] : {std::make_pair(a, b), std::make_pair(b, a)}) {
                const int old = partner[static_cast<std::size_t>(x)];
                if (old >= 0 && old != y) {
                    ERROR("Cannot write a bpRNA structure file: position " + std::to_string(x + 1) +
                          " is in two pairs, (" + std::to_string(std::min<long long>(x, old) + 1) + ", " +
                          std::to_string(std::max<long long>(x, old) + 1) + ") and (" +
                          std::to_string(std::min(x, y) + 1) + ", " + std::to_string(std::max(x, y) + 1) + ").");
                }
                partner[static_cast<std::size_t>(x)] = static_cast<int>(y);
            }
        }
    }
    // The text is built completely before anything goes to the stream.
    os << bpRnaStructureFile(name, sequence, partner);
    os.flush();
}
