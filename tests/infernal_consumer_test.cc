// The Stockholm files the program writes (--of 11 --notation wuss), given to
// real consumers: Infernal's cmbuild must build a model from each, using its
// consensus structure, and Easel's esl-reformat must read each back, as
// Stockholm and as aligned FASTA, to the same rows (and, in Stockholm, the
// same consensus line). Inputs: every Rfam family of the shared data folder
// and the pseudoknotted RNA STRAND entries. Skipped where the programs or the
// data are missing (Debian package infernal).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"

namespace fs = std::filesystem;

namespace {

const std::string kShared = std::string(RIBOMORPH_SOURCE_DIR) + "/../shared/data/rna";

// The first of the places where a program may be found, or empty.
std::string findProgram(const std::string& name, const std::vector<std::string>& extra) {
    std::vector<std::string> places;
    if (const char* path = std::getenv("PATH")) {
        std::istringstream in(path);
        for (std::string dir; std::getline(in, dir, ':');) {
            places.push_back(dir + "/" + name);
        }
    }
    places.insert(places.end(), extra.begin(), extra.end());
    for (const std::string& place : places) {
        std::error_code ec;
        if (fs::is_regular_file(place, ec)) {
            return place;
        }
    }
    return std::string();
}

std::string cmbuild() {
    return findProgram("cmbuild", {});
}

std::string eslReformat() {
    // Debian ships Easel's tools among Infernal's examples.
    return findProgram("esl-reformat", {"/usr/lib/x86_64-linux-gnu/infernal/examples/easel/miniapps/esl-reformat",
                                        "/usr/lib/aarch64-linux-gnu/infernal/examples/easel/miniapps/esl-reformat"});
}

// Rows by name in order of first appearance, the pieces of every block
// joined; the consensus structure under the name "#=GC SS_cons".
using Rows = std::vector<std::pair<std::string, std::string>>;

void appendPiece(Rows& rows, std::map<std::string, std::size_t>& index, const std::string& name,
                 const std::string& piece) {
    const auto found = index.find(name);
    if (found == index.end()) {
        index[name] = rows.size();
        rows.emplace_back(name, piece);
    } else {
        rows[found->second].second += piece;
    }
}

Rows stockholmRows(const std::string& text) {
    Rows rows;
    std::map<std::string, std::size_t> index;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first, second, third;
        words >> first >> second >> third;
        if (first.empty() || first == "//") {
            continue;
        }
        if (first == "#=GC" && second == "SS_cons") {
            appendPiece(rows, index, "#=GC SS_cons", third);
        } else if (first[0] != '#') {
            appendPiece(rows, index, first, second);
        }
    }
    return rows;
}

Rows fastaRows(const std::string& text) {
    Rows rows;
    std::map<std::string, std::size_t> index;
    std::istringstream in(text);
    std::string name;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '>') {
            std::istringstream(line.substr(1)) >> name;
            appendPiece(rows, index, name, "");
        } else {
            std::istringstream words(line);
            std::string piece;
            words >> piece;
            appendPiece(rows, index, name, piece);
        }
    }
    return rows;
}

Rows withoutConsensus(Rows rows) {
    Rows result;
    for (auto& row : rows) {
        if (row.first != "#=GC SS_cons") {
            result.push_back(std::move(row));
        }
    }
    return result;
}

// Writes the Stockholm file of the run in the work folder and gives it to
// the consumers.
void checkConsumers(const fs::path& workDir, const std::vector<std::string>& inputArgs, const std::string& label) {
    std::vector<std::string> args = inputArgs;
    args.insert(args.end(), {"--of", "11", "--notation", "wuss"});
    const RunResult written = runProgram(RIBOMORPH_BINARY, args, workDir);
    ASSERT_EQ(written.exitCode, 0) << label << "\n" << written.err;
    std::ofstream(workDir / "out.sto", std::ios::binary) << written.out;
    const Rows ours = stockholmRows(written.out);
    ASSERT_GE(ours.size(), 2u) << label;
    ASSERT_EQ(ours.back().first, "#=GC SS_cons") << label;

    const RunResult built = runProgram(cmbuild(), {"-F", "model.cm", "out.sto"}, workDir);
    EXPECT_EQ(built.exitCode, 0) << label << ": cmbuild refused the file\n" << built.out << built.err;

    const RunResult asStockholm = runProgram(eslReformat(), {"stockholm", "out.sto"}, workDir);
    ASSERT_EQ(asStockholm.exitCode, 0) << label << "\n" << asStockholm.err;
    EXPECT_EQ(stockholmRows(asStockholm.out), ours) << label;

    const RunResult asFasta = runProgram(eslReformat(), {"afa", "out.sto"}, workDir);
    ASSERT_EQ(asFasta.exitCode, 0) << label << "\n" << asFasta.err;
    EXPECT_EQ(fastaRows(asFasta.out), withoutConsensus(ours)) << label;
}

class InfernalConsumer : public ::testing::Test {
protected:
    void SetUp() override {
        if (cmbuild().empty() || eslReformat().empty()) {
            GTEST_SKIP() << "cmbuild or esl-reformat not installed (Debian package infernal)";
        }
        if (!fs::exists(kShared)) {
            GTEST_SKIP() << "no shared data at " << kShared;
        }
        workDir_ = makeTempFolder("ribomorph-infernal");
        ASSERT_FALSE(workDir_.empty());
    }
    void TearDown() override {
        if (!workDir_.empty()) {
            fs::remove_all(workDir_);
        }
    }
    fs::path workDir_;
};

TEST_F(InfernalConsumer, EveryRfamFamilyBuildsAModelAndReadsBack) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kShared + "/rfam")) {
        if (entry.path().extension() == ".sto") {
            files.push_back(entry.path());
        }
    }
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        checkConsumers(workDir_, {"--if", "10", "-i", file.string()}, file.filename().string());
    }
}

// Pseudoknotted entries, one row each; the 23S rRNA CRW_00492 needs several
// letter pages. The file is copied so that the row is named after it alone.
TEST_F(InfernalConsumer, PseudoknottedRnaStrandEntriesBuildAModelAndReadBack) {
    for (const char* id : {"ASE_00001", "TMR_00007", "RFA_00632", "PDB_00005", "PDB_00018", "CRW_00110",
                           "CRW_00492"}) {
        const fs::path source = kShared + "/structures/rnastrand/" + id + ".bpseq";
        ASSERT_TRUE(fs::exists(source)) << source;
        const std::string name = std::string(id) + ".bpseq";
        fs::copy_file(source, workDir_ / name, fs::copy_options::overwrite_existing);
        checkConsumers(workDir_, {"--if", "9", "-i", name}, id);
        // The written consensus line holds a letter page: the pseudoknot.
        const RunResult written =
            runProgram(RIBOMORPH_BINARY, {"--if", "9", "-i", name, "--of", "11", "--notation", "wuss"}, workDir_);
        const std::string consensus = written.out.substr(written.out.find("#=GC SS_cons"));
        EXPECT_NE(consensus.find('A'), std::string::npos) << id;
        EXPECT_NE(consensus.find('a'), std::string::npos) << id;
    }
}

}  // namespace
