// The checks that the fuzz targets apply to everything ribomorph writes
// (fuzz/outputcheck.h), held to faults planted on purpose: each check passes
// the program's own output and fails on a copy of it with one fault of the
// kind a broken writer makes (a BPSEQ partner off by one, a wrong previous
// column in a CT table, an unbalanced bracket, an SS_cons a column short, a
// raw '&' in a drawing, a .st file with a lost pair, a comparison count off
// by one, ...).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "outputcheck.h"
#include "support/process.h"

namespace {

// A fault planted in a sound output.
using Plant = std::function<std::string(std::string)>;

// The first `from` after `after` becomes `to`.
Plant replacing(std::string from, std::string to, std::string after = "") {
    // The captures are copies, as they must be: the table keeps the returned function long after
    // these parameters are gone.
    return [=](std::string text) {
        // An empty `after` is found at position 0, so the search then covers the whole text. The
        // search for `from` begins where `after` begins, not behind it. With from "-\n" and after
        // "\n", a "-\n" that ends the first line is passed over, because its '-' stands before the
        // anchor, and the next line ending in '-' is hit.
        const std::size_t anchor = text.find(after);
        const std::size_t at = anchor == std::string::npos ? anchor : text.find(from, anchor);
        // Where `after` or `from` is not in the text, the text comes back unchanged. That is no
        // error here; the test notices it by comparing the planted copy with the output.
        if (at != std::string::npos) {
            // Exactly the length of `from` is overwritten, so `to` may be longer or shorter, or
            // empty to cut the piece out.
            text.replace(at, from.size(), to);
        }
        return text;
    };
}

// Every line that starts with `start` goes.
Plant droppingLines(std::string start) {
    // Cuts the text into lines and joins again those that do not start with the prefix. A prefix
    // that fits several lines removes them all, so a row that wants one line gone needs a prefix
    // that only this line has.
    return [=](const std::string& text) {
        std::string kept;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            // The line keeps its newline, hence the + 1, so a dropped line leaves no blank line
            // behind. A last line without a newline is taken up to the end of the text.
            const std::string line = text.substr(at, end == std::string::npos ? end : end - at + 1);
            // rfind with position 0 can match only at the start of the line, which makes it a
            // prefix test; the same text further along the line does not count.
            kept += line.rfind(start, 0) == 0 ? "" : line;
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return kept;
    };
}

// One test case. The rows are brace-initialised in the order of these fields, so a new field
// belongs at the end with a default, as `known` has, or every row must change.
struct Row {
    const char* label;
    // The run that writes the sound output; @SRC@ is the project folder.
    std::vector<std::string> args;
    Plant plant;
    // Matched as a substring of the check's message, so it has to be specific enough to tell this
    // fault from others the same check reports.
    const char* fault;  // what the check says of the planted copy (a part)
    // Whether the structures written are known to the check: the input read
    // through the library (the files after -i and --compare).
    bool known = false;
};

// Replaces only the first @SRC@ of a word; a word without it comes back as it was.
std::string expand(const std::string& word) {
    std::string text = word;
    const std::string key = "@SRC@";
    if (const std::size_t at = text.find(key); at != std::string::npos) {
        text.replace(at, key.size(), RIBOMORPH_SOURCE_DIR);
    }
    return text;
}

// Gives the word after the first occurrence of the option, with @SRC@ expanded, or `none`
// unexpanded. The loop stops one word before the end, so an option standing last, without a value,
// counts as not given, and an empty list is never indexed.
std::string argumentAfter(const std::vector<std::string>& args, const std::string& option, const std::string& none) {
    for (std::size_t k = 0; k + 1 < args.size(); ++k) {
        if (args[k] == option) {
            return expand(args[k + 1]);
        }
    }
    return none;
}

// For options without a value: the whole word must be equal, and its place in the list does not
// matter.
bool given(const std::vector<std::string>& args, const std::string& option) {
    return std::find(args.begin(), args.end(), option) != args.end();
}

// What the check is told of the run, as the fuzz targets tell it.
outputcheck::Written writtenBy(const Row& row) {
    // The values are taken from the same words the program is run with, so check and run cannot
    // disagree on them. The fallbacks stand for options a row leaves out and have to follow the
    // program's own defaults.
    outputcheck::Written w;
    w.outputId = std::stoi(argumentAfter(row.args, "--of", "1"));
    w.notation = argumentAfter(row.args, "--notation", "classic");
    w.all = given(row.args, "--all");
    w.slip = argumentAfter(row.args, "--slip", "0") == "1";
    // Without this the lists of structures stay empty and the check has only the text to go by. A
    // fault that leaves the text consistent in itself, such as a pair removed from both of its
    // rows, needs the structures to be noticed.
    if (row.known) {
        ribomorph::MessageList messages;
        ribomorph::ReadOptions options;
        options.format = argumentAfter(row.args, "--if", "auto");
        // One structure is handed over for the input, so a row that sets `known` should describe a
        // run that writes one record; the row with --all leaves it false. The format given by --if
        // goes to this file only, and the --compare file is read with the default options.
        w.structures.push_back(ribomorph::readFile(argumentAfter(row.args, "-i", ""), messages, options));
        if (given(row.args, "--compare")) {
            w.references.push_back(ribomorph::readFile(argumentAfter(row.args, "--compare", ""), messages));
        }
    }
    return w;
}

// Built on the first call and kept, so the references the tests take into it stay valid. Test
// parameters are indices into this table, and test names come from the labels.
const std::vector<Row>& rows() {
    // The planted strings copy the output's exact spacing, so a change of column widths means
    // changing them too. Comparison rows show the two kinds of fault: raising 11 true positives to
    // 12 beside 4 and 10 breaks the sums 15 and 21, which the text alone reveals. Moving all
    // figures to 12, 3 and 9 keeps those sums, with 12/21 = 0.5714 and 12/15 = 0.8000, so only the
    // known pairs show that 11 is right.
    static const std::vector<Row> table = {
        // Tables.
        {"CT, a partner off by one", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "4"},
         replacing(" 73     1\n", " 72     1\n"), "does not name it back"},
        {"CT, a previous column wrong", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "4"},
         replacing("    5 C     4", "    5 C     3"), "breaks the chain"},
        {"CT, a strand's chain break lost", {"--if", "8", "-i", "@SRC@/examples/duplex.cofold", "--of", "4"},
         replacing("   21 U    20     0", "   21 U    20    22"), "breaks the chain"},
        {"CT, a pair lost on both sides", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "4"},
         [](std::string t) {
             // The inner call runs first and clears the partner of position 1, then the outer one
             // clears that of position 73. Clearing just one would leave a partner that is not
             // named back, which is a different fault.
             return replacing("    74     1    73\n", "    74     0    73\n")(replacing("     2    73     1\n", "     2     0     1\n")(t));
         },
         "loses the pair (1, 73)", true},
        {"BPSEQ, a partner off by one", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "19"},
         replacing("\n1 G 73\n", "\n1 G 74\n"), "does not name it back"},
        {"BPSEQ, a line numbered twice", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "19"},
         replacing("\n3 C 71\n", "\n2 C 71\n"), "is no line \"3 letter partner\""},
        {"base-pair list, a pair the wrong way round", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "6"},
         replacing("\n1 73\n", "\n73 1\n"), "is no pair"},
        {"base-pair list, a pair lost", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "6"},
         droppingLines("10 26"), "loses the pair (10, 26)", true},
        {"region list, a length that the letters do not fit", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "1"},
         replacing("\t4\t0\tGCUC", "\t3\t0\tGCUC"), "letters that do not fit"},
        {"region list, a region numbered again", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "1"},
         replacing(" 3 )", " 2 )"), "is numbered 2 after 2"},
        {"region list, a helix moved by one", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "1"},
         replacing("\t28\t44\t", "\t29\t44\t"), "writes the pair (29, 44)", true},
        {"matrix, a cell on one side only", {"--if", "2", "-i", "@SRC@/examples/pseudoknot.bracket", "--of", "3"},
         replacing("0 0 ", "0 1 "), "differ"},
        {"length, one more", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "12"}, replacing("74", "75"),
         "75 positions written for a structure of 74", true},
        // Bracket lines.
        {"bracket line, unbalanced", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "7"},
         replacing("))-\n", ")--\n"), "never closed"},
        {"bracket line, a closing bracket first", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "2",
                                                   "--notation", "dotbracket"},
         replacing("\n(", "\n)"), "closes no pair"},
        {"bracket line, a sign of another notation", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "7",
                                                      "--notation", "wuss"},
         replacing("<", "("), "is no sign of the wuss notation"},
        {"bracket line, a classic helix letter lost", {"--if", "9", "-i", "@SRC@/examples/pseudoknot.bpseq", "--of", "7"},
         replacing("A", "-"), "odd number of places"},
        {"bracket line, one position short of the sequence", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "17"},
         replacing("-\n", "\n", "\n"), "signs and its bracket line"},
        {"bracket line, a structure of another length", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "7"},
         replacing("-\n", "\n"), "73 positions written for a structure of 74", true},
        {"bracket line, a strand mark at the end", {"--if", "8", "-i", "@SRC@/examples/duplex.cofold", "--of", "7"},
         replacing("\n", "&\n"), "marks no break between two strands"},
        {"bracket line, a strand mark where the sequence has none",
         {"--if", "8", "-i", "@SRC@/examples/duplex.cofold", "--of", "20"}, replacing("U&A", "UA&"),
         "mark strands at other places"},
        {"bracket line, a per-row line with another length than its row",
         {"--if", "2", "-i", "@SRC@/examples/tRNA.bracket", "-a", "@SRC@/examples/tRNA.afa", "--of", "10"},
         replacing("((((-", "(((("), "signs and its bracket line"},
        // Stockholm.
        {"Stockholm, SS_cons one column short", {"--if", "10", "-i", "@SRC@/examples/tRNA.sto", "--of", "11"},
         replacing("--\n//", "-\n//"), "not as wide as the block"},
        {"Stockholm, SS_cons unbalanced", {"--if", "10", "-i", "@SRC@/examples/tRNA.sto", "--of", "11",
                                           "--notation", "wuss"},
         replacing("SS_cons               <", "SS_cons               ."), "closes no pair"},
        {"Stockholm, a markup line twice in the block", {"--if", "10", "-i", "@SRC@/examples/tRNA.sto", "--of", "11"},
         replacing("X06054.1/711-637          ", "#=GC SS_cons              "), "repeats a markup line"},
        {"Stockholm, a strand mark in a consensus line", {"--if", "10", "-i", "@SRC@/examples/tRNA.sto", "--of", "11"},
         replacing("SS_cons               ((((-", "SS_cons               ((((&"), "marks no break"},
        {"Stockholm, no end line", {"--if", "10", "-i", "@SRC@/examples/tRNA.sto", "--of", "11"},
         droppingLines("//"), "end with \"//\""},
        // Drawings.
        {"SVG, a raw & in the title", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "21"},
         replacing("<title>CP", "<title>C&P"), "raw '&'"},
        {"SVG, an entity of its own", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "22"},
         replacing("<title>CP", "<title>&nbsp;CP"), "raw '&'"},
        {"SVG, a script", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "21"},
         replacing("</svg>", "<script>alert(1)</script></svg>"), "<script>"},
        {"SVG, an event handler", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "22"},
         replacing("<svg ", "<svg onload=\"alert(1)\" "), "event handler"},
        {"SVG, a link", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "21"},
         replacing("<title>", "<a xlink:href=\"https://example.org\"></a><title>"), "link"},
        {"SVG, a foreign object", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "21"},
         replacing("<title>", "<foreignObject></foreignObject><title>"), "<foreignObject>"},
        {"SVG, an element never closed", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "22"},
         replacing("</svg>", ""), "never closed"},
        {"SVG, a pair lost", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "22"},
         droppingLines("<path class=\"pair\" data-first=\"10\""), "loses the pair (10, 26)", true},
        // bpRNA structure files.
        {".st, a lost pair", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "24"},
         [](std::string t) { return replacing(").\nS", "..\nS")(replacing("\n(", "\n.")(t)); },
         "loses the pair (1, 73)", true},
        {".st, a dot-bracket line one short", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "24"},
         replacing(").\n", ")\n"), "is not a line of 74 positions"},
        {".st, a line of element kinds with another sign", {"--if", "4", "-i", "@SRC@/examples/tRNA.ct", "--of", "24"},
         replacing("\nSSSSSSSM", "\nSSSSSSSZ"), "of its kind"},
        // Comparisons.
        {"comparison, TP off by one", {"--if", "auto", "-i", "@SRC@/examples/tRNA.predicted.dbn", "--of", "23",
                                       "--compare", "@SRC@/examples/tRNA.ct"},
         replacing("\t11\t4\t10\t", "\t12\t4\t10\t"), "do not add up"},
        {"comparison, a ratio wrong", {"--if", "auto", "-i", "@SRC@/examples/tRNA.predicted.dbn", "--of", "23",
                                       "--compare", "@SRC@/examples/tRNA.ct"},
         replacing("0.5238", "0.5239"), "a ratio"},
        {"comparison, every figure moved to one more found pair",
         {"--if", "auto", "-i", "@SRC@/examples/tRNA.predicted.dbn", "--of", "23", "--compare",
          "@SRC@/examples/tRNA.ct"},
         replacing("\t11\t4\t10\t0.5238\t0.7333\t0.6111\t0.6173\t14", "\t12\t3\t9\t0.5714\t0.8000\t0.6667\t0.6740\t12"),
         "the pairs give 21, 15 and 11", true},
        {"comparison with the slip, every figure moved to one pair fewer",
         {"--if", "auto", "-i", "@SRC@/examples/tRNA.predicted.dbn", "--of", "23", "--compare",
          "@SRC@/examples/tRNA.ct", "--slip", "1"},
         replacing("\t15\t0\t6\t0.7143\t1.0000\t0.8333\t0.8442\t6", "\t14\t1\t7\t0.6667\t0.9333\t0.7778\t0.7875\t8"),
         "the pairs give 21, 15 and 15", true},
        {"comparison, totals that are not the sum", {"--if", "auto", "-i", "@SRC@/examples/tRNA.rnafold", "--all",
                                                     "--of", "23", "--compare", "@SRC@/examples/tRNA.rnafold"},
         [](std::string t) {
             // Raises the first figure after the last "total" by one, whatever it is:
             // "total\t42\t" would become "total\t43\t". The 6 is the length of "total" with its
             // tab, and the figure runs from there to the next tab.
             const std::size_t at = t.rfind("total\t");
             const std::size_t tab = t.find('\t', at + 6);
             return t.substr(0, at + 6) + std::to_string(std::stoll(t.substr(at + 6, tab - at - 6)) + 1) +
                    t.substr(tab);
         },
         "not the total"},
    };
    return table;
}

// The parameter is a row's index, so the fixture holds no state. The plain TEST further down
// shares the name but not this class: it is listed under OutputChecks, the rows under
// Planted/OutputChecks.
class OutputChecks : public ::testing::TestWithParam<std::size_t> {};

TEST_P(OutputChecks, PassTheSoundOutputAndCatchThePlantedFault) {
    const Row& row = rows()[GetParam()];
    std::vector<std::string> args;
    for (const std::string& word : row.args) {
        args.push_back(expand(word));
    }
    const RunResult run = runProgram(RIBOMORPH_BINARY, args, RIBOMORPH_SOURCE_DIR);
    // Stops here on a failed run, since there would be no sound output to plant a fault in.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const outputcheck::Written w = writtenBy(row);
    // An empty string means no fault found. The untouched output is checked first, so that a
    // message about the planted copy can be put down to the plant.
    EXPECT_EQ(outputcheck::check(w, run.out), "") << run.out;
    const std::string planted = row.plant(run.out);
    // Guards against a plant whose text no longer occurs in the output. Without it, such a row
    // would look like a check that misses its fault.
    ASSERT_NE(planted, run.out) << "the fault was not planted";
    const std::string fault = outputcheck::check(w, planted);
    EXPECT_NE(fault, "") << planted;
    // Finding some fault is not enough: it has to be the expected one. An empty message fails here
    // too, as every row names a non-empty part.
    EXPECT_NE(fault.find(row.fault), std::string::npos) << fault;
}

// The range leaves out its upper end, so the indices run from 0 to the last row and new rows are
// picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Planted, OutputChecks, ::testing::Range<std::size_t>(0, rows().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants them unique. "CT, a partner off by one" becomes
                             // "CT__a_partner_off_by_one", so two labels must not differ in
                             // punctuation alone.
                             std::string name = rows()[info.param].label;
                             for (char& c : name) {
                                 // The cast is needed because isalnum is undefined for a negative
                                 // char.
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// The recount of a comparison, on structures small enough to count by hand:
// the slip finds a pair one position off within a strand and never across a
// strand break, and uses each pair once.
TEST(OutputChecks, RecountMatchesEachPairOnceWithinItsStrand) {
    // Positions count from 0 and must stay below the fixed length of 20. `strands` lists where
    // strands after the first start: {5} puts position 4 at the end of one strand and 5 at the
    // start of the next, so a slip from 4 to 5 would cross the break.
    const auto structure = [](std::vector<ribomorph::Pair> pairs, std::vector<std::size_t> strands = {}) {
        ribomorph::Structure s;
        s.length = 20;
        s.pairs = std::move(pairs);
        s.strandStarts = std::move(strands);
        return s;
    };
    struct Case {
        const char* label;
        ribomorph::Structure predicted, reference;
        bool slip;
        long long truePositives;
    };
    // With the slip, (0, 10) fits (1, 10) and (3, 15) fits (3, 14), giving 2. Both (4, 10) and (6,
    // 10) fit (5, 10), but it can be used once, giving 1. In the matching case (4, 10) fits only
    // (5, 10), while (5, 11) fits both references; a count that gives (5, 10) to (5, 11) ends at 1
    // instead of 2.
    const std::vector<Case> cases = {
        {"exact", structure({{0, 10}, {1, 9}}), structure({{0, 10}, {2, 8}}), false, 1},
        {"slip at either end", structure({{0, 10}, {3, 15}}), structure({{1, 10}, {3, 14}}), true, 2},
        {"slip of two is none", structure({{0, 10}}), structure({{2, 10}}), true, 0},
        {"one reference pair for two predicted", structure({{4, 10}, {6, 10}}), structure({{5, 10}}), true, 1},
        {"a matching, not the first choice", structure({{4, 10}, {5, 11}}), structure({{5, 10}, {6, 11}}), true, 2},
        {"no slip across a strand break", structure({{4, 15}}, {5}), structure({{5, 15}}, {5}), true, 0},
        {"a position with itself is no pair", structure({{3, 3}, {1, 8}}), structure({{1, 8}}), false, 1},
    };
    for (const Case& c : cases) {
        const outputcheck::Recount r = outputcheck::recount(c.predicted, c.reference, c.slip);
        EXPECT_EQ(r.truePositives, c.truePositives) << c.label;
        // Recount and pairsOf have to agree on what counts as a pair, which matters for the case
        // with (3, 3), where the raw list is longer than the number of real pairs.
        EXPECT_EQ(r.predicted, static_cast<long long>(outputcheck::pairsOf(c.predicted).size())) << c.label;
    }
}

}  // namespace
