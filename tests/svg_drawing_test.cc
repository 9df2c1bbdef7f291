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

// One element of the SVG text: its name and attributes.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
};

// Every start or empty element tag of the text, attributes in double quotes.
std::vector<Element> elementsOf(const std::string& svg) {
    std::vector<Element> elements;
    std::size_t at = 0;
    while ((at = svg.find('<', at)) != std::string::npos) {
        const std::size_t end = svg.find('>', at);
        if (end == std::string::npos) {
            break;
        }
        const std::string tag = svg.substr(at + 1, end - at - 1);
        at = end;
        if (tag.empty() || tag[0] == '/' || tag[0] == '?' || tag[0] == '!') {
            continue;
        }
        Element e;
        std::size_t k = 0;
        while (k < tag.size() && tag[k] != ' ' && tag[k] != '/') {
            e.name += tag[k++];
        }
        while (true) {
            const std::size_t eq = tag.find("=\"", k);
            if (eq == std::string::npos) {
                break;
            }
            std::size_t nameStart = tag.rfind(' ', eq);
            nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
            const std::size_t close = tag.find('"', eq + 2);
            e.attributes[tag.substr(nameStart, eq - nameStart)] = tag.substr(eq + 2, close - eq - 2);
            k = close + 1;
        }
        elements.push_back(std::move(e));
    }
    return elements;
}

bool hasClass(const Element& e, const std::string& word) {
    const auto found = e.attributes.find("class");
    if (found == e.attributes.end()) {
        return false;
    }
    std::istringstream words(found->second);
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

Centre centreOf(const Element& e) {
    const bool circle = e.name == "circle";
    return {std::stod(e.attributes.at(circle ? "cx" : "x")), std::stod(e.attributes.at(circle ? "cy" : "y"))};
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

class SvgDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        workDir_ = makeTempFolder("ribomorph-svg");
        ASSERT_FALSE(workDir_.empty());
    }
    void TearDown() override {
        if (!workDir_.empty()) {
            fs::remove_all(workDir_);
        }
    }
    RunResult run(const Input& input, std::vector<std::string> more) {
        std::vector<std::string> args = {"--if", input.format, "-i", input.path.string()};
        args.insert(args.end(), more.begin(), more.end());
        return runProgram(RIBOMORPH_BINARY, args, workDir_);
    }
    fs::path workDir_;
};

TEST_F(SvgDrawing, EveryPairAndBaseIsAnElementAndNoTwoBasesMeet) {
    const std::vector<Input> inputs = structureFiles();
    ASSERT_FALSE(inputs.empty());
    for (const Input& input : inputs) {
        const std::string label = input.path.filename().string();
        const RunResult brackets = run(input, {"--of", "7", "--notation", "dotbracket"});
        ASSERT_EQ(brackets.exitCode, 0) << label << "\n" << brackets.err;
        const PairCount expected = countBrackets(brackets.out.substr(0, brackets.out.find('\n')));
        for (const char* id : {"21", "22"}) {
            const RunResult drawn = run(input, {"--of", id});
            ASSERT_EQ(drawn.exitCode, 0) << label << " id " << id << "\n" << drawn.err;
            EXPECT_EQ(drawn.err, brackets.err) << label << " id " << id;
            std::size_t pairs = 0, pseudoknotted = 0;
            std::vector<Centre> bases;
            for (const Element& e : elementsOf(drawn.out)) {
                pairs += hasClass(e, "pair") ? 1 : 0;
                pseudoknotted += hasClass(e, "pair") && hasClass(e, "pk") ? 1 : 0;
                if (hasClass(e, "base")) {
                    bases.push_back(centreOf(e));
                }
            }
            EXPECT_EQ(pairs, expected.pairs) << label << " id " << id;
            EXPECT_EQ(pseudoknotted, expected.pseudoknotted) << label << " id " << id;
            EXPECT_EQ(bases.size(), expected.length) << label << " id " << id;
            if (std::string(id) == "21") {
                EXPECT_GE(closestCentres(bases, kRadiateBaseSize), kRadiateBaseSize)
                    << label << ": two bases overlap";
            }
        }
    }
}

TEST_F(SvgDrawing, EveryDrawingIsWellFormedXml) {
    const std::string lint = xmllint();
    if (lint.empty()) {
        GTEST_SKIP() << "xmllint not installed (Debian package libxml2-utils)";
    }
    for (const Input& input : structureFiles()) {
        const std::string label = input.path.filename().string();
        for (const char* id : {"21", "22"}) {
            const RunResult drawn = run(input, {"--of", id});
            ASSERT_EQ(drawn.exitCode, 0) << label << " id " << id << "\n" << drawn.err;
            std::ofstream(workDir_ / "drawing.svg", std::ios::binary) << drawn.out;
            const RunResult checked = runProgram(lint, {"--noout", "drawing.svg"}, workDir_);
            EXPECT_EQ(checked.exitCode, 0) << label << " id " << id << "\n" << checked.err;
        }
    }
}

}  // namespace
