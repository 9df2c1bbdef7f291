// The same conversions with the alignment held (given on standard input,
// which cannot be read twice) and read again from its file: the same
// standard output, standard error and exit code, on the real alignments of
// tests/data and of the shared folder, and on small files laid out the ways
// a reading in passes could go wrong (Stockholm blocks with rows in another
// order, markup lines between rows, names of different widths; FASTA rows
// of different lengths, a reference row without residues).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/realdata.h"

namespace fs = std::filesystem;

namespace {


std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) {
        text += (text.empty() ? "" : " ") + a;
    }
    return text;
}

// Runs the arguments twice, the word "FILE" standing once for the file and
// once for "-" with the file on standard input; both runs must agree.
// Returns whether the streamed run wrote a result (exit code 0).
bool expectHeldAsStreamed(const fs::path& file, std::vector<std::string> args, const fs::path& workDir) {
    std::vector<std::string> streamedArgs = args;
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (args[k] == "FILE") {
            streamedArgs[k] = file.string();
            args[k] = "-";
        }
    }
    const RunResult streamed = runProgram(RIBOMORPH_BINARY, streamedArgs, workDir);
    const RunResult held = runProgram(RIBOMORPH_BINARY, args, workDir, OutputTo::file, file);
    SCOPED_TRACE(joined(streamedArgs));
    EXPECT_EQ(streamed.exitCode, held.exitCode);
    EXPECT_EQ(streamed.err, held.err);
    EXPECT_TRUE(streamed.out == held.out) << "standard output differs (" << streamed.out.size() << " and "
                                          << held.out.size() << " bytes)";
    return streamed.exitCode == 0;
}

// The steps and outputs over an alignment given with -a, beside a structure
// in bracket notation over its columns.
const std::vector<std::vector<std::string>> kAlignmentOptions = {
    {"--of", "9"},
    {"--of", "10"},
    {"--of", "11"},
    {"--of", "13"},
    {"--of", "14"},
    {"--of", "1"},
    {"--of", "12"},
    {"--verbose", "2", "--of", "10"},
    {"--collapse", "1", "--of", "17"},
    {"--collapse", "2", "--of", "10"},
    {"--collapse", "1", "--of", "11"},
    {"--collapse", "1", "--of", "4"},
    {"--collapse", "1", "--of", "9"},
    {"--collapse", "3", "--of", "20"},
    {"--collapse", "1", "--verbose", "1", "--of", "2"},
    {"--wc", "1", "--of", "11"},
    {"--wc", "2", "--consensus", "0.3", "--of", "13"},
    {"--consensus", "0.5", "--of", "10"},
    {"--consensus", "0.7", "--of", "2"},
    {"--expand", "1", "--of", "10"},
    {"--collapse", "40000", "--of", "17"},
};

// The outputs of a Stockholm input read with --if 10 or auto that do not
// name the input file (standard input is named stdin).
const std::vector<std::vector<std::string>> kStockholmInputOptions = {
    {"--of", "9"},
    {"--of", "10"},
    {"--of", "11"},
    {"--of", "13"},
    {"--of", "14"},
    {"--of", "1"},
    {"--of", "7"},
    {"--of", "12"},
    {"--verbose", "2", "--of", "14"},
    {"--collapse", "1", "--of", "17"},
    {"--collapse", "1", "--of", "11"},
    {"--collapse", "2", "--of", "4"},
    {"--wc", "1", "--of", "10"},
    {"--consensus", "0.5", "--of", "13"},
};

// Every conversion of the table for one alignment (FASTA or Stockholm) and
// its structure; returns how many wrote a result.
int compareAlignment(const fs::path& alignment, const fs::path& structure, const fs::path& workDir) {
    int written = 0;
    for (const std::vector<std::string>& options : kAlignmentOptions) {
        std::vector<std::string> args = {"--if", "2", "-i", structure.string(), "-a", "FILE"};
        args.insert(args.end(), options.begin(), options.end());
        written += expectHeldAsStreamed(alignment, args, workDir) ? 1 : 0;
    }
    return written;
}

int compareStockholmInput(const fs::path& sto, const fs::path& workDir) {
    int written = 0;
    for (const char* input : {"10", "auto"}) {
        for (const std::vector<std::string>& options : kStockholmInputOptions) {
            std::vector<std::string> args = {"--if", input, "-i", "FILE"};
            args.insert(args.end(), options.begin(), options.end());
            written += expectHeldAsStreamed(sto, args, workDir) ? 1 : 0;
        }
    }
    return written;
}

// Each Stockholm file of the folder with the aligned FASTA file and the
// consensus bracket line of the same name.
void compareFolder(const fs::path& folder) {
    const TempFolder work("ribomorph-streamed");
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".sto") {
            continue;
        }
        ++files;
        const fs::path base = entry.path().parent_path() / entry.path().stem();
        SCOPED_TRACE(base.string());
        const fs::path structure = base.string() + ".bracket";
        const fs::path fasta = base.string() + ".afa";
        ASSERT_TRUE(fs::exists(structure) && fs::exists(fasta));
        // Most conversions write a result: the table is not a list of refusals.
        EXPECT_GT(compareAlignment(fasta, structure, work.path()), 15);
        EXPECT_GT(compareAlignment(entry.path(), structure, work.path()), 15);
        EXPECT_GT(compareStockholmInput(entry.path(), work.path()), 20);
    }
    EXPECT_GT(files, 0);
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(HeldAndStreamed, RealAlignmentsOfTheProject) {
    compareFolder(realdata::copied("rfam"));
}

TEST(HeldAndStreamedShared, RealAlignmentsOfTheSharedFolder) {
    const fs::path folder = realdata::requireShared("rfam");
    if (folder.empty()) {
        return;
    }
    compareFolder(folder);
}

TEST(HeldAndStreamed, StockholmBlocksLaidOutUnevenly) {
    const TempFolder work("ribomorph-streamed");
    // Five blocks: names of different widths, #=GR lines between the
    // rows, rows in another order in the second block, a block of other
    // widths, two blocks whose rows have pieces of different lengths, the
    // structure split over the blocks.
    const std::string sto =
        "# STOCKHOLM 1.0\n"
        "#=GF ID uneven\n"
        "#=GS a DE first row\n"
        "\n"
        "a        GGGA.AA\n"
        "#=GR a PP 9999999\n"
        "bb       GgGA-AA\n"
        "longname ..GAAAA\n"
        "#=GC SS_cons <<<....\n"
        "\n"
        "bb       ACUCCC\n"
        "a        AC.UCC\n"
        "#=GR a PP 999999\n"
        "longname AUUC--\n"
        "#=GC SS_cons ..>>>.\n"
        "\n"
        "a \tC\n"
        "bb   C\n"
        "longname -\n"
        "#=GR a PP 9\n"
        "#=GC SS_cons .\n"
        "\n"
        "a  AC\n"
        "#=GR a PP 99\n"
        "bb ACG\n"
        "longname A\n"
        "#=GC SS_cons ..\n"
        "\n"
        "a  GA\n"
        "bb G\n"
        "#=GR a PP 99\n"
        "longname GAA\n"
        "#=GC SS_cons ..\n"
        "//\n"
        "# STOCKHOLM 1.0\n"
        "x ACGU\n"
        "//\n";
    const fs::path file = work.path() / "uneven.sto";
    writeFile(file, sto);
    const fs::path structure = work.path() / "uneven.bracket";
    writeFile(structure, ">s\n(((......)))......\n");
    EXPECT_GT(compareStockholmInput(file, work.path()), 20);
    EXPECT_GT(compareAlignment(file, structure, work.path()), 10);
}

TEST(HeldAndStreamed, StockholmFilesThatAreRefused) {
    const TempFolder work("ribomorph-streamed");
    const std::vector<std::string> texts = {
        // a row shorter than the first
        "# STOCKHOLM 1.0\na ACGU\nb ACG\n//\n",
        // #=GR of a name that is no row
        "# STOCKHOLM 1.0\na ACGU\n#=GR z PP 9999\n//\n",
        // a #=GC line too short
        "# STOCKHOLM 1.0\na ACGU\n#=GC RF xx\n//\n",
        // no rows
        "# STOCKHOLM 1.0\n#=GF ID none\n//\n",
        // a line of three words
        "# STOCKHOLM 1.0\na AC GU\n//\n",
    };
    int k = 0;
    for (const std::string& text : texts) {
        const fs::path file = work.path() / ("refused" + std::to_string(++k) + ".sto");
        writeFile(file, text);
        EXPECT_EQ(compareStockholmInput(file, work.path()), 0);
    }
}

TEST(HeldAndStreamed, FastaRowsThatMakeCollapseGoColumnByColumn) {
    const TempFolder work("ribomorph-streamed");
    const fs::path structure = work.path() / "s.bracket";
    writeFile(structure, ">s\n((....))\n");
    struct Case {
        const char* name;
        const char* text;
    };
    const std::vector<Case> cases = {
        // rows of different lengths
        {"uneven.afa", ">a\nGG-AAACC\n>b\nGGAAAACCA\n>c\nGGAAA\n"},
        // a first row without residues
        {"gaps.afa", ">a\n--------\n>b\nGGAAAACC\n"},
        // a row left without residues by the collapse onto row 1
        {"emptied.afa", ">a\nGG--AACC\n>b\n--AA--..\n>c\nggaaaacc\n"},
        // lower case, '.' gaps and an empty last row
        {"lower.afa", ">a\nggaa.acc\n>b\nGGAA-ACC\n>c\n"},
    };
    for (const Case& c : cases) {
        const fs::path file = work.path() / c.name;
        writeFile(file, c.text);
        compareAlignment(file, structure, work.path());
    }
}
