// Differential test: ribomorph (pairs kept as lists) against
// ribomorph_reference (the same driver with every pair operation computed
// through dense contact matrices) on many generated inputs and option sets;
// standard output, standard error and exit code must be identical, up to the
// source file and line that an assertion report names. The test also checks
// that it exercised what it is meant to: enough runs that wrote a result, and
// a written result for every output id and every transformation option.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace fs = std::filesystem;

namespace {

// Turns seed numbers into random inputs and option lists, runs both programs on them and compares
// the outcomes. A seed goes through one of the make functions, which draws from a Generator and
// returns a Case; compareOn writes the Case's files to a temporary folder, runs the two binaries
// there in turn, checks signal, exit code, error text and output, and then counts the run in a
// Coverage. The tests choose seed range, size and case maker, and afterwards set bounds on the
// counts. The draws of a case share one random stream, so adding, removing or moving a draw
// changes whatever is drawn after it for the same seed.
class Generator {
public:
    explicit Generator(unsigned int seed) : rng_(seed) {}

    // Both ends are included. When hi is not above lo it returns lo and draws nothing, so range(0,
    // -1) is 0 and the random stream does not advance.
    int range(int lo, int hi) { return hi <= lo ? lo : std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }
    // The list must not be empty, since the index would then be 0 with nothing there. The result
    // refers into v, so a caller that passes a temporary list has to copy the element within the
    // same expression.
    template <typename T>
    const T& pick(const std::vector<T>& v) {
        return v[static_cast<std::size_t>(range(0, static_cast<int>(v.size()) - 1))];
    }

    std::string residues(int n) {
        // Repetition sets the weights: of the 19 letters, each capital A, C, G and U stands three
        // times, while N, T and each small letter stand once.
        static const std::string letters = "ACGUACGUACGUacgutNT";
        std::string s;
        for (int i = 0; i < n; ++i) {
            s.push_back(letters[static_cast<std::size_t>(range(0, static_cast<int>(letters.size()) - 1))]);
        }
        return s;
    }

    // Stems that may overlap, cross, stack and now and then reach outside
    // the sequence.
    struct StemSpec {
        int start, stop, length;
    };
    // Positions count from 0 and stop is the partner of start; pair k of a stem joins start + k
    // and stop - k. The stems are drawn independently of one another, so a caller that needs
    // consistent pairs has to filter them, as partners() does.
    std::vector<StemSpec> stems(int n) {
        std::vector<StemSpec> result;
        const int count = range(0, 7);
        for (int k = 0; k < count; ++k) {
            StemSpec s{};
            s.start = range(0, std::max(0, n - 2));
            // With n = 10, start is 0 to 8 and stop reaches 9, the last position, or 12 in about 8
            // of 100 draws. With n = 1 and no extension the range is empty and stop becomes 1,
            // already past the end.
            s.stop = range(s.start + 1, n - 1 + (chance(0.08) ? 3 : 0));
            // The length is not limited by the distance between start and stop, so the two arms of
            // a stem can meet or pass each other.
            s.length = range(1, 5);
            result.push_back(s);
        }
        return result;
    }

    // A partner list mostly made of nested and crossing helices.
    std::vector<int> partners(int n) {
        std::vector<int> p(static_cast<std::size_t>(n), -1);
        for (const StemSpec& s : stems(n)) {
            for (int k = 0; k < s.length; ++k) {
                const int i = s.start + k, j = s.stop - k;
                // Keeps the list symmetric and in range: a pair is dropped when its ends have met,
                // when it passes the end, or when either end is taken. For n = 10 and the stem 2,
                // 7 of length 4, the pairs (2,7), (3,6) and (4,5) are kept and (5,4) is dropped. A
                // stem can thus survive in part.
                if (i < j && j < n && p[static_cast<std::size_t>(i)] < 0 && p[static_cast<std::size_t>(j)] < 0) {
                    p[static_cast<std::size_t>(i)] = j;
                    p[static_cast<std::size_t>(j)] = i;
                }
            }
        }
        return p;
    }

    // Builds the string from a valid partner list, so that it is mostly well formed, and then now
    // and then spoils one character.
    std::string bracket(int n) {
        static const std::vector<std::string> classes = {"()", "()", "()", "[]", "<>", "Aa", "aA", "bB", "Cc", "dD"};
        std::vector<int> p = partners(n);
        std::string s(static_cast<std::size_t>(n), '.');
        // These marks are set before the brackets, so a paired position overwrites its mark and
        // they remain only at unpaired ones.
        for (int i = 0; i < n; ++i) {
            if (chance(0.1)) {
                s[static_cast<std::size_t>(i)] = chance(0.5) ? '-' : 'x';
            }
        }
        // Each pair is handled once, from its left end, and draws its own class. Pairs of one
        // helix can therefore differ in class, and crossing pairs can share one. For the letter
        // classes either case may open.
        for (int i = 0; i < n; ++i) {
            const int j = p[static_cast<std::size_t>(i)];
            if (j > i) {
                const std::string& c = pick(classes);
                s[static_cast<std::size_t>(i)] = c[0];
                s[static_cast<std::size_t>(j)] = c[1];
            }
        }
        // Overwrites one position whatever stood there, which can leave an opening or closing sign
        // without its partner, so that refusals are compared too.
        if (n > 0 && chance(0.1)) {
            s[static_cast<std::size_t>(range(0, n - 1))] = pick(std::vector<char>{'(', ')', '[', 'a'});
        }
        return s;
    }

private:
    std::mt19937 rng_;
};

// One run of the programs: the command line and the input files as name and content. The names in
// args are relative to the folder in which compareOn writes the files.
struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> files;
};

// Stems are written as drawn, including those that overlap or leave the sequence, with positions
// shifted to count from 1. The text does not carry n, which is why makeCase passes --length
// whenever it uses this format.
std::string regionFile(Generator& g, int n) {
    std::ostringstream os;
    int id = 1;
    for (const auto& s : g.stems(n)) {
        os << " " << id++ << " )\t" << s.start + 1 << "\t" << s.stop + 1 << "\t" << s.length << "\t-1.5\t\t\n";
    }
    return os.str();
}

std::string ctFile(Generator& g, const std::string& sequence) {
    std::vector<int> p = g.partners(static_cast<int>(sequence.size()));
    // Only one side of a pair is changed, so the partner list may stop being symmetric, and a
    // position may even name itself.
    if (!p.empty() && g.chance(0.15)) {
        p[static_cast<std::size_t>(g.range(0, static_cast<int>(p.size()) - 1))] =
            g.range(0, static_cast<int>(p.size()) - 1);  // a partner that need not answer
    }
    std::ostringstream os;
    os << sequence.size() << " test\n";
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        // Positions count from 1 here, so the -1 of an unpaired position becomes partner 0. The
        // next-position field is i + 2 in the last row as well, which gives n + 1 there.
        os << i + 1 << " " << sequence[i] << " " << i << " " << i + 2 << " " << p[i] + 1 << " " << i + 1 << "\n";
    }
    return os.str();
}

std::string bplFile(Generator& g, const std::string& sequence) {
    std::ostringstream os;
    os << ">bpl\n" << sequence << "\n\n$ list1\n";
    const int n = static_cast<int>(sequence.size());
    const int count = g.range(0, 12);
    for (int k = 0; k < count && n > 0; ++k) {
        // Both numbers are written as drawn, from 0, without the shift used for the CT and region
        // files. In about 5 of 100 lines i may go up to n + 1, and about 3 of 10 lines repeat i as
        // j.
        const int i = g.range(0, n - 1 + (g.chance(0.05) ? 2 : 0));
        const int j = g.chance(0.7) ? g.range(0, n - 1) : i;
        os << i << " " << j << (g.chance(0.1) ? " 0.9" : "") << "\n";
    }
    return os.str();
}

// Entries are drawn independently, so the matrix is in general not symmetric and its diagonal need
// not be zero. It serves both as a structure (inputs 3 and 5) and as the per-stem values of output
// 8.
std::string matrixFile(Generator& g, int n) {
    static const std::vector<std::string> values = {"0", "0", "0", "0.3", "0.7", "1", "2"};
    std::ostringstream os;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            os << g.pick(values) << " ";
        }
        os << "\n";
    }
    return os.str();
}

// Rows of one length with both gap characters; now and then a row of
// another length.
std::vector<std::string> alignmentRows(Generator& g, int rows, int length) {
    std::vector<std::string> result;
    for (int r = 0; r < rows; ++r) {
        std::string row = g.residues(length);
        for (char& c : row) {
            if (g.chance(0.25)) {
                c = g.chance(0.5) ? '-' : '.';
            }
        }
        // Needs a length of at least 1, because pop_back on an empty string is undefined; the
        // callers use at least 2 columns.
        if (g.chance(0.03)) {
            row.pop_back();
        }
        result.push_back(row);
    }
    return result;
}

std::string fasta(const std::vector<std::string>& rows) {
    std::ostringstream os;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        os << ">row" << r + 1 << " sample\n" << rows[r] << "\n";
    }
    return os.str();
}

int residueCount(const std::string& row) {
    int n = 0;
    for (char c : row) {
        n += (c == '-' || c == '.') ? 0 : 1;
    }
    return n;
}

// Picks input format, output id and options almost independently, so many combinations are ones
// the programs may refuse; those runs count as well, as both must refuse alike. scale is the upper
// limit of the sequence length and of the alignment columns.
Case makeCase(unsigned int seed, int scale) {
    Generator g(seed);
    Case c;
    const bool withAlignment = g.chance(0.6);
    const int rows = g.range(1, 6);
    const int columns = g.range(2, scale);
    // Rows, and below them the expansion row and the sequence, are drawn even if the case ends up
    // not using them.
    std::vector<std::string> aligned = alignmentRows(g, rows, columns);
    int n = withAlignment ? columns : g.range(1, scale);
    // A structure in the residues of one row, for the expansion.
    const bool forExpansion = withAlignment && g.chance(0.25);
    const int expandRow = g.range(1, rows);
    if (forExpansion) {
        // The structure has to match the ungapped row, not the columns: for the row "A-C.G" n is 3
        // while the alignment has 5 columns. A row made only of gaps would give 0, hence the lower
        // limit of 1.
        n = std::max(1, residueCount(aligned[static_cast<std::size_t>(expandRow - 1)]));
    }
    const std::string sequence = g.residues(n);

    // Repeated entries weight the formats: 1, 2, 4 and 8 are each drawn twice as often as 3, 5 and
    // 6. Format 8 is handled by the default branch below, so a new number added here needs a case
    // of its own.
    static const std::vector<int> inputs = {1, 1, 2, 2, 3, 4, 4, 5, 6, 8, 8};
    const int input = g.pick(inputs);
    std::string content;
    switch (input) {
        case 1: content = regionFile(g, n); break;
        case 2: content = (g.chance(0.5) ? ">name\n" : "") + g.bracket(n) + "\n"; break;
        case 3:
        case 5: content = matrixFile(g, n); break;
        case 4: content = ctFile(g, sequence); break;
        case 6: content = bplFile(g, sequence); break;
        default: content = ">fold\n" + sequence + "\n" + g.bracket(n) + (g.chance(0.7) ? " (-1.20)" : "") + "\n";
    }
    c.files.push_back({"in.txt", content});
    c.args = {"--if", std::to_string(input), "-i", "in.txt"};
    if (withAlignment) {
        c.files.push_back({"aln.fa", fasta(aligned)});
        c.args.insert(c.args.end(), {"-a", "aln.fa"});
    }
    if (input == 1 || g.chance(0.2)) {
        c.args.insert(c.args.end(), {"--length", std::to_string(n)});
    }
    // Id 3 has a fixed share of one in ten; the other 17 ids share the rest, about 5 in 100 each.
    // Ids 20 and 23 are not drawn here but written over this choice further down.
    const int output =
        g.chance(0.1) ? 3 : g.pick(std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    c.args.insert(c.args.end(), {"--of", std::to_string(output)});
    if (output == 8) {
        // The per-stem values come from a matrix file, now and then too small.
        c.files.push_back({"values.txt", matrixFile(g, g.chance(0.9) ? n : std::max(1, n / 2))});
        c.args.insert(c.args.end(), {"--matrix", "values.txt", "--stem-length", std::to_string(g.range(1, 3))});
    }
    // Expansion and collapse exclude each other, since the structure was sized for one or the
    // other. The collapse row can be rows + 1, one past the last.
    if (forExpansion) {
        c.args.insert(c.args.end(), {"--expand", std::to_string(expandRow)});
    } else if (withAlignment && g.chance(0.4)) {
        c.args.insert(c.args.end(), {"--collapse", std::to_string(g.range(1, rows + (g.chance(0.1) ? 1 : 0)))});
    }
    // This and the consensus option do not depend on withAlignment, so they are also given in runs
    // without an alignment.
    if (g.chance(0.25)) {
        c.args.insert(c.args.end(), {"--wc", std::to_string(g.range(1, rows))});
    }
    if (g.chance(0.25)) {
        c.args.insert(c.args.end(), {"--consensus", g.pick(std::vector<std::string>{"0.2", "0.5", "1", "0"})});
    }
    if (g.chance(0.25)) {
        // The ends are ordered so that the range never runs backwards, but they may reach one past
        // the sequence. With n = 10, a = 7 and b = 3 the list is "3-7", and a single position up
        // to 12 may follow.
        const int a = g.range(1, n + 1), b = g.range(1, n + 1);
        std::string list = std::to_string(std::min(a, b)) + "-" + std::to_string(std::max(a, b));
        if (g.chance(0.3)) {
            list += "," + std::to_string(g.range(1, n + 2));
        }
        c.args.insert(c.args.end(), {"--subset", list});
    }
    if (g.chance(0.3)) {
        c.args.insert(c.args.end(), {"--stem-min", std::to_string(g.range(0, 3))});
    }
    if (g.chance(0.2)) {
        c.args.insert(c.args.end(), {"-l", g.pick(std::vector<std::string>{"0.5", "1.5", "2", "0", "-1"})});
    }
    c.args.insert(c.args.end(), {"--verbose", std::to_string(g.range(0, 2))});
    // Drawn last, so that the cases above stay what they were.
    if (g.chance(0.5)) {
        c.args.insert(c.args.end(), {"--notation", g.pick(std::vector<std::string>{"classic", "dotbracket", "wuss"})});
    }
    if (g.chance(0.06)) {
        // Replaces the word after --of in place. Options already added for the first choice, such
        // as --matrix for output 8, stay on the command line.
        for (std::size_t k = 0; k + 1 < c.args.size(); ++k) {
            if (c.args[k] == "--of") {
                c.args[k + 1] = "20";
            }
        }
    }
    if (g.chance(0.25)) {
        c.args.push_back("--nested");
    }
    // The comparison with a reference of the same length (mostly).
    if (g.chance(0.12)) {
        // Comes after the change to 20 and so wins when both are drawn. The reference is a bracket
        // string, read as format 2, and in about one case in ten it is one position longer than
        // the structure.
        for (std::size_t k = 0; k + 1 < c.args.size(); ++k) {
            if (c.args[k] == "--of") {
                c.args[k + 1] = "23";
            }
        }
        c.files.push_back({"ref.txt", g.bracket(g.chance(0.9) ? n : n + 1) + "\n"});
        c.args.insert(c.args.end(), {"--compare", "ref.txt", "--compare-if", "2"});
        if (g.chance(0.5)) {
            c.args.insert(c.args.end(), {"--slip", "1"});
        }
    }
    return c;
}

// Many helices of one to three pairs that cross one another in many ways,
// some sharing positions, over an alignment of two rows, written by a
// bracket writer in one of the notations.
Case makeCrossingCase(unsigned int seed) {
    Generator g(seed);
    Case c;
    const int n = g.range(20, 160);
    std::ostringstream regions;
    const int count = g.range(1, 70);
    for (int k = 0; k < count; ++k) {
        const int length = g.range(1, 3);
        // Positions count from 1. The limits keep the two arms of a helix apart: for length 3 and
        // start 5 the lowest stop is 10, giving arms 5-7 and 8-10. Since start is at most n - 2 *
        // length, the lowest stop is still below n.
        const int start = g.range(1, n - 2 * length);
        const int stop = g.range(start + 2 * length - 1, n);
        regions << " " << k + 1 << " )\t" << start << "\t" << stop << "\t" << length << "\t0\t\t\n";
    }
    c.files.push_back({"in.txt", regions.str()});
    std::string second = g.residues(n);
    // Makes the two rows differ in length.
    if (g.chance(0.1)) {
        second.pop_back();
    }
    c.files.push_back({"aln.fa", fasta({g.residues(n), second})});
    const std::string output = g.pick(std::vector<std::string>{"2", "7", "10", "11", "13", "17", "20"});
    c.args = {"--if", "1", "-i", "in.txt", "-a", "aln.fa", "--of", output, "--notation",
              g.pick(std::vector<std::string>{"classic", "dotbracket", "wuss"})};
    if (g.chance(0.3)) {
        c.args.push_back("--nested");
    }
    return c;
}

// Helices that share no position but cross one another, over an alignment
// of a few gapped rows, written row by row (with and without growth, with
// and without the gap columns) in one of the notations. With longGaps, the
// rows are longer and carry runs of gaps of up to 150 columns, over which
// a helix grows from one residue to the next, and are written as CT.
Case makeDisjointCrossingCase(unsigned int seed, bool longGaps = false) {
    Generator g(seed);
    Case c;
    const int n = longGaps ? g.range(60, 500) : g.range(20, 200);
    // One element more than n because positions count from 1; element 0 stays unused.
    std::vector<bool> used(static_cast<std::size_t>(n) + 1, false);
    std::ostringstream regions;
    int written = 0;
    // The count is of attempts, not of helices: one that meets a used position is given up, so
    // dense draws yield fewer helices. The first attempt always fits, so the file is never empty.
    for (int attempt = g.range(1, 60); attempt > 0; --attempt) {
        const int length = g.range(1, 4);
        if (n < 2 * length + 2) {
            continue;
        }
        const int start = g.range(1, n - 2 * length);
        const int stop = g.range(start + 2 * length - 1, n);
        // All positions are tested before any is marked, so a rejected helix leaves no trace in
        // used.
        bool free = true;
        for (int k = 0; k < length; ++k) {
            free = free && !used[static_cast<std::size_t>(start + k)] && !used[static_cast<std::size_t>(stop - k)];
        }
        if (!free) {
            continue;
        }
        for (int k = 0; k < length; ++k) {
            used[static_cast<std::size_t>(start + k)] = used[static_cast<std::size_t>(stop - k)] = true;
        }
        regions << " " << ++written << " )\t" << start << "\t" << stop << "\t" << length << "\t0\t\t\n";
    }
    c.files.push_back({"in.txt", regions.str()});
    std::vector<std::string> rows;
    for (int r = g.range(1, 6); r > 0; --r) {
        std::string row = g.residues(n);
        for (char& x : row) {
            if (g.chance(0.2)) {
                x = g.chance(0.5) ? '-' : '.';
            }
        }
        // Runs are laid over the scattered gaps, may overlap and are cut off at the end of the
        // row. A start of n - 5 with length 150 fills only the last 5 columns.
        for (int run = longGaps ? g.range(0, 3) : 0; run > 0; --run) {
            const int length = g.range(1, 150);
            const int start = g.range(0, n - 1);
            for (int k = start; k < std::min(n, start + length); ++k) {
                row[static_cast<std::size_t>(k)] = g.chance(0.5) ? '-' : '.';
            }
        }
        if (g.chance(0.03)) {
            row.pop_back();
        }
        rows.push_back(row);
    }
    c.files.push_back({"aln.fa", fasta(rows)});
    const std::string output = longGaps ? g.pick(std::vector<std::string>{"9", "14"})
                                        : g.pick(std::vector<std::string>{"9", "10", "13", "14"});
    c.args = {"--if", "1", "-i", "in.txt", "-a", "aln.fa", "--of", output, "--notation",
              g.pick(std::vector<std::string>{"classic", "dotbracket", "wuss"})};
    if (g.chance(0.3)) {
        c.args.push_back("--nested");
    }
    return c;
}

// Gives all that is needed to repeat a failing case by hand, as compareOn has deleted the input
// files by the time it reports.
std::string describe(const Case& c) {
    std::ostringstream os;
    os << "args:";
    for (const std::string& a : c.args) {
        os << " " << a;
    }
    os << "\n";
    for (const auto& f : c.files) {
        os << "--- " << f.first << "\n" << f.second;
    }
    return os.str();
}

// The assertion report names the source file and line of the check, which
// differ between the two programs; the function name must agree.
std::string withoutSourceLocation(const std::string& text) {
    // The path must hold no space to match. "File: a/b.cc Line: 12 Function: f" becomes "File: *
    // Line: * Function: f", so a different function name still fails the comparison.
    static const std::regex location("File: [^ ]+ Line: [0-9]+ Function: ");
    return std::regex_replace(text, location, "File: * Line: * Function: ");
}

// What the successful runs covered: output ids and transformation options.
struct Coverage {
    unsigned int runs = 0;
    unsigned int succeeded = 0;
    std::map<std::string, unsigned int> written;  // "--of 9", "--collapse", ...

    // Takes the options from the final command line, so an output id that was written over is
    // counted as the one the programs saw. A refused run adds only to runs.
    void count(const Case& c, bool success) {
        ++runs;
        if (!success) {
            return;
        }
        ++succeeded;
        // Looked up separately because it takes no value and may be the last word, which the loop
        // below does not reach.
        if (std::find(c.args.begin(), c.args.end(), "--nested") != c.args.end()) {
            ++written["--nested"];
        }
        for (std::size_t k = 0; k + 1 < c.args.size(); ++k) {
            const std::string& word = c.args[k];
            if (word == "--of" || word == "--notation") {
                ++written[word + " " + c.args[k + 1]];
            } else if (word == "--collapse" || word == "--expand" || word == "--wc" || word == "--consensus" ||
                       word == "--subset" || word == "--stem-min" || word == "-l") {
                ++written[word];
            }
        }
    }
};

// Must return void, as the fatal checks leave the function at the first difference. The caller
// then goes on with the counts gathered so far. make is a plain function pointer, so a lambda
// passed here cannot capture anything.
void compareOn(unsigned int firstSeed, unsigned int count, int scale, Coverage& coverage,
               Case (*make)(unsigned int, int) = makeCase) {
    const fs::path workDir = makeTempFolder("ribomorph-differential");
    ASSERT_FALSE(workDir.empty());
    for (unsigned int seed = firstSeed; seed < firstSeed + count; ++seed) {
        const Case c = make(seed, scale);
        for (const auto& f : c.files) {
            // The temporary stream closes at the end of the statement, so the content is on disk
            // before the programs start. Binary mode keeps the line ends as generated.
            std::ofstream(workDir / f.first, std::ios::binary) << f.second;
        }
        const RunResult fast = runProgram(RIBOMORPH_BINARY, c.args, workDir);
        const RunResult reference = runProgram(RIBOMORPH_REFERENCE_BINARY, c.args, workDir);
        // Removed before the checks, so that no case finds files of the one before it.
        for (const auto& f : c.files) {
            fs::remove(workDir / f.first);
        }
        // Stands first so that a crash fails the test even if the reference ended in the same way.
        ASSERT_EQ(fast.signal, 0) << "seed " << seed << "\n" << describe(c);
        ASSERT_EQ(fast.exitCode, reference.exitCode) << "seed " << seed << "\n" << describe(c) << fast.err;
        ASSERT_EQ(withoutSourceLocation(fast.err), withoutSourceLocation(reference.err))
            << "seed " << seed << "\n" << describe(c);
        ASSERT_EQ(fast.out, reference.out) << "seed " << seed << "\n" << describe(c);
        coverage.count(c, fast.exitCode == 0);
    }
    fs::remove_all(workDir);
}

// Every output id and transformation option has written results, and most
// runs got that far.
void expectCovered(const Coverage& coverage, double minimumShare) {
    std::cout << "runs that wrote a result: " << coverage.succeeded << " of " << coverage.runs << std::endl;
    for (const auto& entry : coverage.written) {
        std::cout << "  " << entry.first << ": " << entry.second << std::endl;
    }
    EXPECT_GE(coverage.succeeded, minimumShare * coverage.runs);
    // These are the ids that makeCase can produce; an id added there has to be added here too, or
    // its absence goes unnoticed. count() looks a key up without inserting it.
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 23}) {
        EXPECT_GT(coverage.written.count("--of " + std::to_string(id)), 0u) << "no result of output id " << id;
    }
    for (const char* option : {"--collapse", "--expand", "--wc", "--consensus", "--subset", "--stem-min", "-l",
                               "--nested", "--notation classic", "--notation dotbracket", "--notation wuss"}) {
        EXPECT_GT(coverage.written.count(option), 0u) << "no result with " << option;
    }
}

TEST(Differential, SmallStructuresAndAlignments) {
    Coverage coverage;
    // Up to 24 positions, and at least 350 of the 700 runs must write a result. The seed ranges of
    // the tests in this file do not overlap.
    compareOn(1, 700, 24, coverage);
    expectCovered(coverage, 0.5);
}

TEST(Differential, LargerStructuresAndAlignments) {
    Coverage coverage;
    // With 120 runs an ordinary output id is drawn only about six times, before refusals, so this
    // test asks for a share of written results and not for every id.
    compareOn(100000, 120, 300, coverage);
    std::cout << "runs that wrote a result: " << coverage.succeeded << " of " << coverage.runs << std::endl;
    EXPECT_GE(coverage.succeeded, 0.4 * coverage.runs);
}

TEST(Differential, ManyCrossingHelicesInEveryNotation) {
    Coverage coverage;
    // The size argument is ignored by this maker, which draws its own lengths; hence the 0.
    compareOn(500000, 250, 0, coverage, [](unsigned int seed, int) { return makeCrossingCase(seed); });
    std::cout << "runs that wrote a result: " << coverage.succeeded << " of " << coverage.runs << std::endl;
    for (const auto& entry : coverage.written) {
        std::cout << "  " << entry.first << ": " << entry.second << std::endl;
    }
    // Both sides of every limit: written results and refusals in each notation.
    EXPECT_GE(coverage.succeeded, 0.2 * coverage.runs);
    // Of 250 runs, 50 to 225 must write a result, so at least 25 refusals are compared as well.
    // The refusals are counted over all notations together.
    EXPECT_LE(coverage.succeeded, 0.9 * coverage.runs);
    for (const char* notation : {"--notation classic", "--notation dotbracket", "--notation wuss"}) {
        EXPECT_GT(coverage.written.count(notation), 0u) << "no result with " << notation;
    }
    EXPECT_GT(coverage.written.count("--nested"), 0u) << "no result with --nested";
}

TEST(Differential, CrossingHelicesWithoutSharedPositionsRowByRow) {
    Coverage coverage;
    // The lambda is needed because the maker has a second parameter of another type; it leaves
    // longGaps at false, so the four output ids checked below can occur.
    compareOn(700000, 250, 0, coverage, [](unsigned int seed, int) { return makeDisjointCrossingCase(seed); });
    std::cout << "runs that wrote a result: " << coverage.succeeded << " of " << coverage.runs << std::endl;
    EXPECT_GE(coverage.succeeded, 0.5 * coverage.runs);
    for (const char* output : {"--of 9", "--of 10", "--of 13", "--of 14"}) {
        EXPECT_GT(coverage.written.count(output), 0u) << "no result with " << output;
    }
}

TEST(Differential, HelixGrowthOverLongRunsOfGapsRowByRow) {
    Coverage coverage;
    // With longGaps set, the maker draws only output ids 9 and 14, and both must appear among the
    // at least 75 written results.
    compareOn(750000, 150, 0, coverage, [](unsigned int seed, int) { return makeDisjointCrossingCase(seed, true); });
    EXPECT_GE(coverage.succeeded, 0.5 * coverage.runs);
    for (const char* output : {"--of 9", "--of 14"}) {
        EXPECT_GT(coverage.written.count(output), 0u) << "no result with " << output;
    }
}

}  // namespace
