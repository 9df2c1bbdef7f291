// The example program of the library (examples/library_example.cc) run on
// the shipped examples: every result it writes is what ribomorph writes for
// the same files and options, and its 10,000 malformed inputs all come back
// as error values.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

const std::string kExamples = std::string(RIBOMORPH_SOURCE_DIR) + "/examples";

// The sections of the example's output: the text under each "== WHAT" line.
std::map<std::string, std::string> sections(const std::string& out) {
    // Text before the first header belongs to no section and is dropped, since current is still
    // null there. Later insertions leave current valid, because a std::map never moves its
    // elements.
    std::map<std::string, std::string> found;
    std::string* current = nullptr;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        // One past the newline, so each line keeps its own and the sections compare byte for byte
        // with program output. A last line without a newline ends at out.size(), which also ends
        // the loop.
        end = end == std::string::npos ? out.size() : end + 1;
        const std::string line = out.substr(start, end - start);
        if (line.rfind("== ", 0) == 0) {
            // Cuts the leading "== " and the final newline: "== tRNA.ct as dbn\n" has 18
            // characters, and the 14 from index 3 are the key "tRNA.ct as dbn". A title seen twice
            // would go on filling the same section.
            current = &found[line.substr(3, line.size() - 4)];
        } else if (current != nullptr) {
            *current += line;
        }
        start = end;
    }
    return found;
}

std::string programOut(const std::vector<std::string>& args) {
    const TempFolder folder("ribomorph-example");
    // A failed run is recorded but does not stop the test: the output is still returned and
    // compared.
    const RunResult r = runProgram(RIBOMORPH_BINARY, args, folder.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

TEST(LibraryExample, WritesWhatTheProgramWritesAndSurvivesMalformedInputs) {
    const TempFolder folder("ribomorph-example");
    const RunResult r = runProgram(RIBOMORPH_EXAMPLE, {kExamples}, folder.path());
    ASSERT_EQ(r.signal, 0);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The whole error output must be this one note, so no other conversion in the example may
    // print a message.
    EXPECT_EQ(r.err, "Removed 4 of 8 pairs to make the structure nested.\n");
    const std::map<std::string, std::string> found = sections(r.out);
    const std::string ct = kExamples + "/tRNA.ct";
    const std::string knot = kExamples + "/pseudoknot.bracket";
    const std::string sto = kExamples + "/tRNA.sto";
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"tRNA.ct as bracket", {"--if", "4", "-i", ct, "--of", "7"}},
        {"tRNA.ct as dbn", {"--if", "4", "-i", ct, "--of", "20"}},
        {"tRNA.ct as bpseq", {"--if", "4", "-i", ct, "--of", "19"}},
        {"tRNA.ct as regions", {"--if", "4", "-i", ct, "--of", "1"}},
        {"tRNA.ct as pseudoviewer", {"--if", "4", "-i", ct, "--of", "18"}},
        {"tRNA.ct as 7 in wuss", {"--if", "4", "-i", ct, "--of", "7", "--notation", "wuss"}},
        {"pseudoknot.bracket as 7 in dotbracket", {"--if", "2", "-i", knot, "--of", "7", "--notation", "dotbracket"}},
        {"tRNA.predicted.dbn against tRNA.ct",
         {"--if", "8", "-i", kExamples + "/tRNA.predicted.dbn", "--compare", ct, "--of", "23"}},
        {"tRNA.ct annotated", {"--if", "4", "-i", ct, "--of", "24"}},
        {"tRNA.sto collapsed to row 1, as 20", {"--if", "10", "-i", sto, "--collapse", "1", "--of", "20"}},
        {"tRNA.sto rows, as 10", {"--if", "10", "-i", sto, "--of", "10"}},
    };
    for (const auto& [name, args] : expected) {
        // Stops here on a missing section, as at() below would throw.
        ASSERT_EQ(found.count(name), 1u) << name;
        EXPECT_EQ(found.at(name), programOut(args)) << name;
    }
    // The nested pseudoknot, with the note the program gives too.
    const TempFolder nestedFolder("ribomorph-example");
    // Run directly and not through programOut, because the error text is compared as well.
    const RunResult nested = runProgram(RIBOMORPH_BINARY, {"--if", "2", "-i", knot, "--nested", "--of", "7"},
                                        nestedFolder.path());
    EXPECT_EQ(found.at("pseudoknot.bracket nested, as 7"), nested.out);
    EXPECT_EQ(r.err, nested.err);
    // Each record of the folding file as --all converts it.
    const std::string all = programOut({"--if", "8", "-i", kExamples + "/tRNA.rnafold", "--all", "--of", "7"});
    // The map yields sections in the string order of their names, so the record titles must sort
    // as the records stand in the file; with unpadded numbers, "10" would come before "2".
    std::string records;
    for (const auto& [name, text] : found) {
        if (name.rfind("record ", 0) == 0) {
            records += text;
        }
    }
    EXPECT_EQ(records, all);
    EXPECT_EQ(found.at("malformed inputs"), "10000 read, 10000 errors, 0 other failures\n");
}

}  // namespace
