// The drawings the program writes (--of 21 and 22) of every structure of the
// shared data folder and of the shipped examples: well-formed XML (xmllint,
// skipped where it is not installed), one base element per position, one
// pair element per pair, the pseudoknotted ones those the dotbracket notation
// puts on a later page, and in the radiate layout no two bases closer than a
// base's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "consensus2/svgdrawing.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

const std::string kShared = std::string(RIBOMORPH_SOURCE_DIR) + "/../shared/data/rna";

// A structure file and the input id it is read with.
struct Input {
    fs::path path;
    std::string format;
};

// Every structure file: the Rfam families, RNA STRAND entries and genome
// models of the shared folder, and the shipped examples.
std::vector<Input> structureFiles() {
    const std::map<std::string, std::string> formats = {{".ct", "4"},     {".bracket", "2"}, {".rnafold", "8"},
                                                        {".bpseq", "9"},  {".dp", "8"},      {".dbn", "8"},
                                                        {".sto", "10"}};
    std::vector<fs::path> folders = {fs::path(RIBOMORPH_SOURCE_DIR) / "examples"};
    for (const char* sub : {"rfam", "structures/rnastrand", "structures/long"}) {
        folders.push_back(fs::path(kShared) / sub);
    }
    std::vector<Input> inputs;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const auto found = formats.find(entry.path().extension().string());
            if (found != formats.end()) {
                inputs.push_back({entry.path(), found->second});
            }
        }
    }
    std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.path < b.path; });
    return inputs;
}

// The value of an attribute inside a tag's text, empty when it has none.
std::string attribute(const std::string& tag, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos) {
        return std::string();
    }
    const std::size_t from = at + key.size();
    return tag.substr(from, tag.find('"', from) - from);
}

bool hasClass(const std::string& classes, const std::string& word) {
    std::istringstream words(classes);
    for (std::string w; words >> w;) {
        if (w == word) {
            return true;
        }
    }
    return false;
}

struct Centre {
    double x;
    double y;
};

// What the drawing holds: pair elements, pseudoknotted ones among them, and
// the centres of the base elements (x and y of a letter, cx and cy of a
// circle).
struct Found {
    std::size_t pairs = 0;
    std::size_t pseudoknotted = 0;
    std::vector<Centre> bases;
};

Found findElements(const std::string& svg) {
    Found found;
    std::size_t at = 0;
    while ((at = svg.find('<', at)) != std::string::npos) {
        const std::size_t end = svg.find('>', at);
        if (end == std::string::npos) {
            break;
        }
        const std::string tag = svg.substr(at, end - at);
        at = end;
        const std::string classes = attribute(tag, "class");
        if (hasClass(classes, "pair")) {
            ++found.pairs;
            found.pseudoknotted += hasClass(classes, "pk") ? 1 : 0;
        }
        if (hasClass(classes, "base")) {
            const bool circle = tag.compare(0, 7, "<circle") == 0;
            found.bases.push_back({std::stod(attribute(tag, circle ? "cx" : "x")),
                                   std::stod(attribute(tag, circle ? "cy" : "y"))});
        }
    }
    return found;
}

// The closest two base centres, through a grid of cells of the given size.
double closestCentres(const std::vector<Centre>& centres, double cell) {
    std::map<std::pair<long long, long long>, std::vector<std::size_t>> grid;
    auto cellOf = [cell](double v) { return static_cast<long long>(std::floor(v / cell)); };
    for (std::size_t i = 0; i < centres.size(); ++i) {
        grid[{cellOf(centres[i].x), cellOf(centres[i].y)}].push_back(i);
    }
    double closest = 1e300;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        for (long long dx = -1; dx <= 1; ++dx) {
            for (long long dy = -1; dy <= 1; ++dy) {
                const auto found = grid.find({cellOf(centres[i].x) + dx, cellOf(centres[i].y) + dy});
                if (found == grid.end()) {
                    continue;
                }
                for (std::size_t j : found->second) {
                    if (j > i) {
                        closest = std::min(closest, std::hypot(centres[i].x - centres[j].x,
                                                               centres[i].y - centres[j].y));
                    }
                }
            }
        }
    }
    return closest;
}

// The pairs of a dotbracket line, and how many of them lie on a page after
// the first.
struct PairCount {
    std::size_t length = 0;
    std::size_t pairs = 0;
    std::size_t pseudoknotted = 0;
};

PairCount countBrackets(const std::string& line) {
    PairCount count;
    count.length = line.size();
    for (char c : line) {
        if (c != '.') {
            ++count.pairs;
            if (c != '(' && c != ')') {
                ++count.pseudoknotted;
            }
        }
    }
    count.pairs /= 2;
    count.pseudoknotted /= 2;
    return count;
}

std::string xmllint() {
    for (const char* place : {"/usr/bin/xmllint", "/usr/local/bin/xmllint", "/bin/xmllint"}) {
        std::error_code ec;
        if (fs::is_regular_file(place, ec)) {
            return place;
        }
    }
    return std::string();
}

// Every structure file drawn in both ways, once for all tests.
struct Drawn {
    Input input;
    std::string label;
    RunResult brackets;  // --of 7 --notation dotbracket
    RunResult radiate;   // --of 21
    RunResult arcs;      // --of 22
};

class SvgDrawing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        workDir_ = makeTempFolder("ribomorph-svg");
        for (const Input& input : structureFiles()) {
            auto run = [&input](std::vector<std::string> more) {
                std::vector<std::string> args = {"--if", input.format, "-i", input.path.string()};
                args.insert(args.end(), more.begin(), more.end());
                return runProgram(RIBOMORPH_BINARY, args, workDir_);
            };
            drawn_.push_back({input, input.path.filename().string(), run({"--of", "7", "--notation", "dotbracket"}),
                              run({"--of", "21"}), run({"--of", "22"})});
        }
    }
    static void TearDownTestSuite() {
        if (!workDir_.empty()) {
            fs::remove_all(workDir_);
        }
        drawn_.clear();
    }
    static fs::path workDir_;
    static std::vector<Drawn> drawn_;
};

fs::path SvgDrawing::workDir_;
std::vector<Drawn> SvgDrawing::drawn_;

TEST_F(SvgDrawing, EveryPairAndBaseIsAnElementAndNoTwoBasesMeet) {
    ASSERT_FALSE(drawn_.empty());
    for (const Drawn& d : drawn_) {
        ASSERT_EQ(d.brackets.exitCode, 0) << d.label << "\n" << d.brackets.err;
        const PairCount expected = countBrackets(d.brackets.out.substr(0, d.brackets.out.find('\n')));
        for (const RunResult* drawing : {&d.radiate, &d.arcs}) {
            const std::string id = drawing == &d.radiate ? "21" : "22";
            ASSERT_EQ(drawing->exitCode, 0) << d.label << " id " << id << "\n" << drawing->err;
            EXPECT_EQ(drawing->err, d.brackets.err) << d.label << " id " << id;
            const Found found = findElements(drawing->out);
            EXPECT_EQ(found.pairs, expected.pairs) << d.label << " id " << id;
            EXPECT_EQ(found.pseudoknotted, expected.pseudoknotted) << d.label << " id " << id;
            EXPECT_EQ(found.bases.size(), expected.length) << d.label << " id " << id;
            if (drawing == &d.radiate) {
                EXPECT_GE(closestCentres(found.bases, kRadiateBaseSize), kRadiateBaseSize)
                    << d.label << ": two bases overlap";
            }
        }
    }
}

TEST_F(SvgDrawing, EveryDrawingIsWellFormedXml) {
    const std::string lint = xmllint();
    if (lint.empty()) {
        GTEST_SKIP() << "xmllint not installed (Debian package libxml2-utils)";
    }
    ASSERT_FALSE(drawn_.empty());
    // One xmllint run over every drawing; it names the files it refuses.
    std::vector<std::string> args = {"--noout"};
    for (const Drawn& d : drawn_) {
        for (const RunResult* drawing : {&d.radiate, &d.arcs}) {
            // The folder in the name: examples and the shared data share file names.
            const std::string name = d.input.path.parent_path().filename().string() + "-" + d.label +
                                     (drawing == &d.radiate ? ".21.svg" : ".22.svg");
            ASSERT_EQ(drawing->exitCode, 0) << name << "\n" << drawing->err;
            std::ofstream(workDir_ / name, std::ios::binary) << drawing->out;
            args.push_back(name);
        }
    }
    const RunResult checked = runProgram(lint, args, workDir_);
    EXPECT_EQ(checked.exitCode, 0) << checked.err;
    EXPECT_EQ(checked.err, "");
}

}  // namespace
