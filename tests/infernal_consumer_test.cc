// The Stockholm files the program writes (--of 11 --notation wuss), given to
// real consumers: Infernal's cmbuild must build a model from each, using its
// consensus structure, and Easel's esl-reformat must read each back, as
// Stockholm and as aligned FASTA, to the same rows (and, in Stockholm, the
// same consensus line). Inputs: the Rfam families copied into tests/data, and
// every Rfam family and the pseudoknotted RNA STRAND entries of the shared
// data folder beside the clone. Skipped where the programs (Debian package
// infernal) or the shared data are missing.
//
// Stockholm read and written again keeps its markup: the output of each
// Rfam and Infernal file holds the input's #=GF, #=GS, #=GR and #=GC lines,
// and esl-reformat reads the same markup and rows from both.
//
// The same families converted from Stockholm to Stockholm (--if 10 --of 11),
// and from their bracket consensus beside their rows (--if 2 -a), in each
// notation give cmbuild the same model as the original file: the
// .cm files are equal but for their DATE lines and the lines cmbuild copies
// from the file's #=GF annotation (NAME, ACC, DESC, GA, TC, NC), which the
// converted file need not keep. The model's nodes hold the consensus
// structure (a pair node for each nested pair), so an input whose nested
// part and pseudoknot pages were chosen anew would build another model. Only
// the filter HMM and its calibration are made cheap (--p7ml, small samples
// of short sequences); they do not see the structure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/realdata.h"

namespace fs = std::filesystem;

namespace {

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

// The markup of the first alignment of a Stockholm text, per tag: the texts
// of the #=GF and #=GS lines in order (their words joined by one blank), the
// #=GR and #=GC lines with their blocks joined; not SS_cons, which the
// program writes from the structure. Blocks may order their lines
// differently; this compares what each tag holds.
using Markup = std::map<std::string, std::string>;

Markup stockholmMarkup(const std::string& text) {
    Markup markup;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream wordStream(line);
        std::vector<std::string> words;
        for (std::string word; wordStream >> word;) {
            words.push_back(word);
        }
        if (!words.empty() && words[0] == "//") {
            break;
        }
        if (words.size() < 2 || (words[0] == "#=GC" && words[1] == "SS_cons")) {
            continue;
        }
        const bool perRow = words[0] == "#=GS" || words[0] == "#=GR";
        const std::size_t textAt = perRow ? 3 : 2;
        if (words.size() < textAt) {
            continue;
        }
        const std::string key = words[0] + ' ' + words[1] + (perRow ? ' ' + words[2] : "");
        std::string value;
        for (std::size_t k = textAt; k < words.size(); ++k) {
            value += (k > textAt ? " " : "") + words[k];
        }
        if (words[0] == "#=GF" || words[0] == "#=GS") {
            markup[key] += value + '\n';
        } else if (words[0] == "#=GR" || words[0] == "#=GC") {
            markup[key] += value;
        }
    }
    return markup;
}

// The consumers, as installed.
struct Consumers {
    std::string cmbuild;
    std::string eslReformat;
};

// Writes the Stockholm file of the run in the work folder and gives it to
// the consumers.
void checkConsumers(const Consumers& consumers, const fs::path& workDir, const std::vector<std::string>& inputArgs,
                    const std::string& label) {
    std::vector<std::string> args = inputArgs;
    args.insert(args.end(), {"--of", "11", "--notation", "wuss"});
    const RunResult written = runProgram(RIBOMORPH_BINARY, args, workDir);
    ASSERT_EQ(written.exitCode, 0) << label << "\n" << written.err;
    std::ofstream(workDir / "out.sto", std::ios::binary) << written.out;
    const Rows ours = stockholmRows(written.out);
    ASSERT_GE(ours.size(), 2u) << label;
    ASSERT_EQ(ours.back().first, "#=GC SS_cons") << label;

    const RunResult built = runProgram(consumers.cmbuild, {"-F", "model.cm", "out.sto"}, workDir);
    EXPECT_EQ(built.exitCode, 0) << label << ": cmbuild refused the file\n" << built.out << built.err;

    const RunResult asStockholm = runProgram(consumers.eslReformat, {"stockholm", "out.sto"}, workDir);
    ASSERT_EQ(asStockholm.exitCode, 0) << label << "\n" << asStockholm.err;
    EXPECT_EQ(stockholmRows(asStockholm.out), ours) << label;

    const RunResult asFasta = runProgram(consumers.eslReformat, {"afa", "out.sto"}, workDir);
    ASSERT_EQ(asFasta.exitCode, 0) << label << "\n" << asFasta.err;
    EXPECT_EQ(fastaRows(asFasta.out), withoutConsensus(ours)) << label;
}

// Every Stockholm file of the folder.
void checkEveryFamilyIn(const Consumers& consumers, const fs::path& workDir, const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".sto") {
            files.push_back(entry.path());
        }
    }
    ASSERT_FALSE(files.empty()) << "no .sto file in " << folder;
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        checkConsumers(consumers, workDir, {"--if", "10", "-i", file.string()}, file.filename().string());
    }
}

// Stockholm in, Stockholm out, for the first alignment of the file: the
// output holds the markup of the input, and esl-reformat reads the same
// markup and the same rows (their case included) from both. Adds the number
// of tags compared to the count.
void checkMarkupComesBack(const Consumers& consumers, const fs::path& workDir, const fs::path& file,
                          std::size_t& tags) {
    const std::string label = file.filename().string();
    std::ifstream source(file, std::ios::binary);
    std::ostringstream whole;
    whole << source.rdbuf();
    const std::string text = whole.str();
    const std::size_t end = text.find("\n//");
    ASSERT_NE(end, std::string::npos) << label;
    std::ofstream(workDir / "in.sto", std::ios::binary) << text.substr(0, end + 4);
    const Markup input = stockholmMarkup(text);
    tags += input.size();

    const RunResult written =
        runProgram(RIBOMORPH_BINARY, {"--if", "10", "-i", "in.sto", "--of", "11", "--notation", "wuss"}, workDir);
    ASSERT_EQ(written.exitCode, 0) << label << "\n" << written.err;
    EXPECT_EQ(written.err, "") << label;
    std::ofstream(workDir / "out.sto", std::ios::binary) << written.out;
    EXPECT_EQ(stockholmMarkup(written.out), input) << label;

    const RunResult easelIn = runProgram(consumers.eslReformat, {"stockholm", "in.sto"}, workDir);
    const RunResult easelOut = runProgram(consumers.eslReformat, {"stockholm", "out.sto"}, workDir);
    ASSERT_EQ(easelIn.exitCode, 0) << label << "\n" << easelIn.err;
    ASSERT_EQ(easelOut.exitCode, 0) << label << "\n" << easelOut.err;
    EXPECT_EQ(stockholmMarkup(easelOut.out), stockholmMarkup(easelIn.out)) << label;
    EXPECT_EQ(withoutConsensus(stockholmRows(easelOut.out)), withoutConsensus(stockholmRows(easelIn.out))) << label;
}

// Every Stockholm file of the folders.
void checkMarkupOfEveryFileIn(const Consumers& consumers, const fs::path& workDir,
                              const std::vector<fs::path>& folders) {
    std::vector<fs::path> files;
    for (const fs::path& folder : folders) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".sto") {
                files.push_back(entry.path());
            }
        }
    }
    ASSERT_FALSE(files.empty());
    std::sort(files.begin(), files.end());
    std::size_t tags = 0;
    for (const fs::path& file : files) {
        checkMarkupComesBack(consumers, workDir, file, tags);
    }
    EXPECT_GT(tags, files.size()) << "the files hold hardly any markup but SS_cons";
}

// The lines of a model file without those that tell when it was built and
// those taken from the #=GF annotation (NAME from its ID, else the file).
std::string withoutDatesAndAnnotation(const std::string& model) {
    static const std::set<std::string> dropped = {"DATE", "NAME", "ACC", "DESC", "GA", "TC", "NC"};
    std::istringstream in(model);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        if (dropped.count(line.substr(0, line.find(' '))) == 0) {
            kept += line + '\n';
        }
    }
    return kept;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// cmbuild's model of the Stockholm file, built in the folder, with a cheap
// filter HMM.
std::string modelOf(const std::string& cmbuild, const fs::path& folder, const std::string& file,
                    const std::string& label) {
    const RunResult built = runProgram(cmbuild,
                                       {"--p7ml", "--EmN", "10", "--EvN", "10", "--ElfN", "10", "--EgfN", "10",
                                        "--ElL", "100", "--EgL", "100", "-F", "family.cm", file},
                                       folder);
    EXPECT_EQ(built.exitCode, 0) << label << ": cmbuild refused the file\n" << built.out << built.err;
    return withoutDatesAndAnnotation(readFile(folder / "family.cm"));
}

// Every Stockholm file of the folder, converted to Stockholm in each
// notation, builds the model of the original; so does its consensus given as
// bracket notation with its rows as aligned FASTA (the input's pages kept in
// every notation, classic too), where the folder's .afa holds the rows of its
// .sto (the shared folder; the copies cut the .sto to four rows). Both files
// have the same name in folders of their own, so that the lines naming them
// agree.
void checkSameModelsIn(const std::string& cmbuild, const fs::path& workDir, const fs::path& folder,
                       bool bracketRoute) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".sto") {
            files.push_back(entry.path());
        }
    }
    ASSERT_FALSE(files.empty()) << "no .sto file in " << folder;
    std::sort(files.begin(), files.end());
    const fs::path original = workDir / "original";
    const fs::path converted = workDir / "converted";
    fs::create_directories(original);
    fs::create_directories(converted);
    for (const fs::path& file : files) {
        const std::string family = file.filename().string();
        fs::copy_file(file, original / family, fs::copy_options::overwrite_existing);
        const std::string expected = modelOf(cmbuild, original, family, family);
        ASSERT_FALSE(expected.empty()) << family;
        // From the Stockholm file itself, and from its consensus as bracket
        // notation beside its rows as aligned FASTA, where the folder has them.
        std::vector<std::vector<std::string>> routes = {{"--if", "10", "-i", file.string()}};
        fs::path bracket = file;
        fs::path rows = file;
        bracket.replace_extension(".bracket");
        rows.replace_extension(".afa");
        if (bracketRoute && fs::exists(bracket) && fs::exists(rows)) {
            routes.push_back({"--if", "2", "-i", bracket.string(), "-a", rows.string()});
        }
        for (const std::vector<std::string>& route : routes) {
            for (const char* notation : {"classic", "dotbracket", "wuss"}) {
                const std::string label = family + " from " + route[3] + " --notation " + notation;
                std::vector<std::string> args = route;
                args.insert(args.end(), {"--of", "11", "--notation", notation});
                const RunResult written = runProgram(RIBOMORPH_BINARY, args, workDir);
                ASSERT_EQ(written.exitCode, 0) << label << "\n" << written.err;
                std::ofstream(converted / family, std::ios::binary) << written.out;
                EXPECT_EQ(modelOf(cmbuild, converted, family, label), expected) << label;
            }
        }
    }
}

class InfernalConsumer : public ::testing::Test {
protected:
    void SetUp() override {
        consumers_.cmbuild = realdata::requireTool("cmbuild", "infernal");
        if (consumers_.cmbuild.empty()) {
            return;
        }
        // Debian ships Easel's tools among Infernal's examples.
        consumers_.eslReformat =
            realdata::requireTool("esl-reformat", "infernal",
                                  {"/usr/lib/x86_64-linux-gnu/infernal/examples/easel/miniapps/esl-reformat",
                                   "/usr/lib/aarch64-linux-gnu/infernal/examples/easel/miniapps/esl-reformat"});
        if (consumers_.eslReformat.empty()) {
            return;
        }
        workDir_ = makeTempFolder("ribomorph-infernal");
        ASSERT_FALSE(workDir_.empty());
    }
    void TearDown() override {
        if (!workDir_.empty()) {
            fs::remove_all(workDir_);
        }
    }
    Consumers consumers_;
    fs::path workDir_;
};

// The data of the shared folder as well.
class InfernalConsumerShared : public InfernalConsumer {
protected:
    void SetUp() override {
        if (realdata::requireShared().empty()) {
            return;
        }
        InfernalConsumer::SetUp();
    }
};

TEST_F(InfernalConsumer, EveryCopiedRfamFamilyBuildsAModelAndReadsBack) {
    checkEveryFamilyIn(consumers_, workDir_, realdata::copied("rfam"));
}

TEST_F(InfernalConsumerShared, EveryRfamFamilyBuildsAModelAndReadsBack) {
    const fs::path folder = realdata::requireShared("rfam");
    if (!folder.empty()) {
        checkEveryFamilyIn(consumers_, workDir_, folder);
    }
}

TEST_F(InfernalConsumer, CopiedRfamFamiliesKeepTheirMarkup) {
    checkMarkupOfEveryFileIn(consumers_, workDir_, {realdata::copied("rfam")});
}

// The Rfam and Infernal files of the shared folder: the families and the
// file of four alignments (its first).
TEST_F(InfernalConsumerShared, EveryStockholmFileKeepsItsMarkup) {
    const fs::path rfam = realdata::requireShared("rfam");
    const fs::path multi = rfam.empty() ? fs::path() : realdata::requireShared("multi");
    if (multi.empty()) {
        return;
    }
    checkMarkupOfEveryFileIn(consumers_, workDir_, {rfam, multi});
}

TEST_F(InfernalConsumer, EveryCopiedRfamFamilyConvertedToStockholmBuildsTheSameModel) {
    checkSameModelsIn(consumers_.cmbuild, workDir_, realdata::copied("rfam"), false);
}

// rnaseP-eubact has two pseudoknot pages, one of them of more pairs than
// some helices of the nested part: from its bracket consensus in classic
// notation, helices chosen anew would give a model of 65 base pairs for 82.
TEST_F(InfernalConsumerShared, EveryRfamFamilyConvertedToStockholmBuildsTheSameModel) {
    const fs::path folder = realdata::requireShared("rfam");
    if (!folder.empty()) {
        checkSameModelsIn(consumers_.cmbuild, workDir_, folder, true);
    }
}

// Pseudoknotted entries, one row each; the 23S rRNA CRW_00492 needs several
// letter pages. The file is copied so that the row is named after it alone.
TEST_F(InfernalConsumerShared, PseudoknottedRnaStrandEntriesBuildAModelAndReadBack) {
    const fs::path folder = realdata::requireShared("structures/rnastrand");
    if (folder.empty()) {
        return;
    }
    for (const char* id : {"ASE_00001", "TMR_00007", "RFA_00632", "PDB_00005", "PDB_00018", "CRW_00110",
                           "CRW_00492"}) {
        const fs::path source = folder / (std::string(id) + ".bpseq");
        ASSERT_TRUE(fs::exists(source)) << source;
        const std::string name = std::string(id) + ".bpseq";
        fs::copy_file(source, workDir_ / name, fs::copy_options::overwrite_existing);
        checkConsumers(consumers_, workDir_, {"--if", "9", "-i", name}, id);
        // The written consensus line holds a letter page: the pseudoknot.
        const RunResult written =
            runProgram(RIBOMORPH_BINARY, {"--if", "9", "-i", name, "--of", "11", "--notation", "wuss"}, workDir_);
        const std::string consensus = written.out.substr(written.out.find("#=GC SS_cons"));
        EXPECT_NE(consensus.find('A'), std::string::npos) << id;
        EXPECT_NE(consensus.find('a'), std::string::npos) << id;
    }
}

}  // namespace
