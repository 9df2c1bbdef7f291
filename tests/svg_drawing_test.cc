// The drawings the program writes (--of 21 and 22) of every structure of the
// shipped examples and of the real data, the copies in tests/data and the
// shared data folder beside the clone: well-formed XML (xmllint, skipped
// where it is not installed), one base element per position, one pair
// element per pair, the pseudoknotted ones those the dotbracket notation puts
// on a later page, and in the radiate layout no two bases closer than 0.8 of
// their spacing, no backbone or pair line across another, no base inside a
// loop it does not belong to, and no number on a base or another number.
// Drawn with real SHAPE reactivities (--values), every base with data has
// the fill its value gives and carries the value, and the legend is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "consensus2/svgdrawing.h"
#include "support/drawcheck.h"
#include "support/drawnstrands.h"
#include "support/svgread.h"
#include "support/process.h"
#include "support/realdata.h"

namespace fs = std::filesystem;

namespace {

// A structure file and the input id it is read with.
struct Input {
    fs::path path;
    std::string format;
};

// Every structure file of the folders, by its extension; the folders that
// hold none are added to `empty`.
std::vector<Input> structureFiles(const std::vector<fs::path>& folders, std::vector<fs::path>& empty) {
    const std::map<std::string, std::string> formats = {{".ct", "4"},  {".bracket", "2"}, {".rnafold", "8"},
                                                        {".bpseq", "9"}, {".dp", "8"},      {".dbn", "8"},
                                                        {".db", "8"},  {".sto", "10"}};
    std::vector<Input> inputs;
    for (const fs::path& folder : folders) {
        const std::size_t before = inputs.size();
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const auto found = formats.find(entry.path().extension().string());
            if (found != formats.end()) {
                inputs.push_back({entry.path(), found->second});
            }
        }
        if (inputs.size() == before) {
            empty.push_back(folder);
        }
    }
    std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.path < b.path; });
    return inputs;
}

using svgread::attribute;
using Centre = drawcheck::Xy;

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

// Number labels that lie on a base (their middle closer than 0.6 of the
// base spacing to a base's centre) or on another number (their boxes,
// 6 pixels a digit and 10 high, overlap).
std::size_t labelsOnSomething(const svgread::Drawing& found) {
    const double spacing = kRadiatePixelsPerUnit * kBaseSpacing;
    std::size_t bad = 0;
    for (const svgread::Text& label : found.numbers) {
        double nearest = 1e300;
        for (const Centre& b : found.bases) {
            if (std::fabs(b.x - label.at.x) < spacing && std::fabs(b.y - label.at.y) < spacing) {
                nearest = std::min(nearest, std::hypot(b.x - label.at.x, b.y - label.at.y));
            }
        }
        bad += nearest < 0.6 * spacing ? 1 : 0;
    }
    std::vector<svgread::Text> sorted = found.numbers;
    std::sort(sorted.begin(), sorted.end(),
              [](const svgread::Text& a, const svgread::Text& b) { return a.at.x < b.at.x; });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        for (std::size_t j = i + 1; j < sorted.size() && sorted[j].at.x - sorted[i].at.x < 60; ++j) {
            const double wide = 3.0 * static_cast<double>(sorted[i].text.size() + sorted[j].text.size());
            if (std::fabs(sorted[j].at.x - sorted[i].at.x) < wide && std::fabs(sorted[j].at.y - sorted[i].at.y) < 10) {
                ++bad;
            }
        }
    }
    return bad;
}

// The box of a number's digits: centred on (x, y) in the radiate drawing,
// standing on y in the arc diagram (3 pixels a digit either side, and one).
drawcheck::Box numberBox(const svgread::Text& number, bool centred) {
    const double half = 3.0 * static_cast<double>(number.text.size()) + 1.0;
    const double top = centred ? number.at.y - 4.5 : number.at.y - 9.0;
    const double bottom = centred ? number.at.y + 4.5 : number.at.y + 1.0;
    return {{number.at.x - half, top}, {number.at.x + half, bottom}};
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

// Every structure file of a set of folders drawn in both ways, once for all
// tests of a suite.
struct Drawn {
    Input input;
    std::string label;
    RunResult brackets;  // --of 7 --notation dotbracket
    RunResult radiate;   // --of 21
    RunResult arcs;      // --of 22
};

struct DrawnSet {
    fs::path workDir;
    std::vector<Drawn> drawn;
    std::vector<fs::path> empty;  // folders without a structure file
};

DrawnSet drawEveryFileIn(const std::vector<fs::path>& folders) {
    DrawnSet set;
    set.workDir = makeTempFolder("ribomorph-svg");
    for (const Input& input : structureFiles(folders, set.empty)) {
        auto run = [&input, &set](std::vector<std::string> more) {
            std::vector<std::string> args = {"--if", input.format, "-i", input.path.string()};
            args.insert(args.end(), more.begin(), more.end());
            return runProgram(RIBOMORPH_BINARY, args, set.workDir);
        };
        set.drawn.push_back({input, input.path.filename().string(), run({"--of", "7", "--notation", "dotbracket"}),
                             run({"--of", "21"}), run({"--of", "22"})});
    }
    return set;
}

void removeSet(DrawnSet& set) {
    if (!set.workDir.empty()) {
        fs::remove_all(set.workDir);
    }
    set = DrawnSet();
}

// The pseudoknotted pairs' connections of a drawing, joining the indices
// of their bases among the base elements.
std::vector<drawcheck::Connection> connectionsOf(const svgread::Drawing& found) {
    std::map<long long, std::size_t> index;
    for (std::size_t k = 0; k < found.positions.size(); ++k) {
        index[found.positions[k]] = k;
    }
    std::vector<drawcheck::Connection> connections;
    for (const svgread::Pair& p : found.pairs) {
        if (p.pseudoknotted) {
            connections.push_back({p.path, index[p.first], index[p.second]});
        }
    }
    return connections;
}

// What the radiate drawings of a set hold together: the pseudoknotted
// pairs' connections, and those near a base not theirs.
struct ConnectionCount {
    std::size_t connections = 0;
    std::size_t nearOtherBases = 0;
};

// From the coordinates of the radiate drawing: no bases closer than 0.8
// spacing, no lines that cross, no base in a foreign loop, no number on a
// base, a number, a line or a connection, no tick on a line.
void checkRadiate(const Drawn& d, const svgread::Drawing& found, std::size_t length, ConnectionCount& count) {
    EXPECT_GE(closestCentres(found.bases, kRadiateBaseSize), kRadiateBaseSize) << d.label << ": two bases overlap";
    EXPECT_EQ(labelsOnSomething(found), 0u) << d.label << ": numbers on bases or on numbers";
    const double spacing = kRadiatePixelsPerUnit * kBaseSpacing;
    EXPECT_EQ(drawcheck::closePairs(found.bases, 0.8 * spacing), 0u) << d.label << ": bases closer than 0.8";
    const std::vector<drawcheck::Segment> lines = svgread::backboneAndRungs(found);
    EXPECT_EQ(drawcheck::crossings(lines), 0u) << d.label << ": lines that cross";
    const std::string dotbracket = d.brackets.out.substr(0, d.brackets.out.find('\n'));
    EXPECT_EQ(drawcheck::basesInForeignLoops(found.bases, drawcheck::nestedPartners(dotbracket), 0.3 * spacing), 0u)
        << d.label << ": bases inside a loop they do not belong to";
    EXPECT_EQ(found.ends.size(), 2u) << d.label << ": the 5' and 3' marks";
    // Nearly every tenth base is numbered.
    EXPECT_GE(10 * found.numbers.size() + 30, 9 * (length / 10)) << d.label;
    std::vector<drawcheck::Box> boxes;
    for (const svgread::Text& number : found.numbers) {
        boxes.push_back(numberBox(number, true));
    }
    const std::vector<drawcheck::Connection> connections = connectionsOf(found);
    std::vector<std::vector<drawcheck::Xy>> paths;
    std::vector<drawcheck::Segment> everyLine = lines;
    for (const drawcheck::Connection& c : connections) {
        paths.push_back(c.path);
        for (std::size_t k = 0; k + 1 < c.path.size(); ++k) {
            everyLine.push_back({c.path[k], c.path[k + 1]});
        }
    }
    EXPECT_EQ(drawcheck::boxesOnSegments(boxes, lines), 0u) << d.label << ": numbers on a line";
    EXPECT_EQ(drawcheck::pathsThroughBoxes(paths, boxes), 0u) << d.label << ": connections over numbers";
    EXPECT_EQ(drawcheck::segmentsNear(found.ticks, everyLine, 1.0), 0u) << d.label << ": ticks on a line";
    count.connections += connections.size();
    count.nearOtherBases += drawcheck::connectionsNearOtherBases(connections, found.bases, 0.35 * spacing);
}

void checkElements(const DrawnSet& set) {
    ASSERT_TRUE(set.empty.empty()) << "no structure file in " << set.empty.front();
    ASSERT_FALSE(set.drawn.empty());
    ConnectionCount count;
    for (const Drawn& d : set.drawn) {
        ASSERT_EQ(d.brackets.exitCode, 0) << d.label << "\n" << d.brackets.err;
        const PairCount expected = countBrackets(d.brackets.out.substr(0, d.brackets.out.find('\n')));
        for (const RunResult* drawing : {&d.radiate, &d.arcs}) {
            const std::string id = drawing == &d.radiate ? "21" : "22";
            ASSERT_EQ(drawing->exitCode, 0) << d.label << " id " << id << "\n" << drawing->err;
            EXPECT_EQ(drawing->err, d.brackets.err) << d.label << " id " << id;
            const svgread::Drawing found = svgread::readDrawing(drawing->out);
            const std::size_t pseudoknotted = static_cast<std::size_t>(std::count_if(
                found.pairs.begin(), found.pairs.end(), [](const svgread::Pair& p) { return p.pseudoknotted; }));
            EXPECT_EQ(found.pairs.size(), expected.pairs) << d.label << " id " << id;
            EXPECT_EQ(pseudoknotted, expected.pseudoknotted) << d.label << " id " << id;
            EXPECT_EQ(found.bases.size(), expected.length) << d.label << " id " << id;
            if (drawing == &d.radiate) {
                checkRadiate(d, found, expected.length, count);
            } else {
                // No pseudoknotted arc passes over a number.
                std::vector<drawcheck::Box> boxes;
                for (const svgread::Text& number : found.numbers) {
                    boxes.push_back(numberBox(number, false));
                }
                std::vector<std::vector<drawcheck::Xy>> arcs;
                for (const svgread::Pair& p : found.pairs) {
                    if (p.pseudoknotted) {
                        arcs.push_back(p.path);
                    }
                }
                EXPECT_EQ(drawcheck::pathsThroughBoxes(arcs, boxes), 0u) << d.label << ": arcs over numbers";
            }
        }
    }
    // At most one in twenty connections of pseudoknotted pairs comes within
    // 0.35 spacing of a base not its own.
    EXPECT_LE(20 * count.nearOtherBases, count.connections)
        << count.nearOtherBases << " of " << count.connections << " connections near other bases";
}

void checkWellFormedXml(const DrawnSet& set) {
    const std::string lint = realdata::requireTool("xmllint", "libxml2-utils");
    if (lint.empty()) {
        return;
    }
    ASSERT_TRUE(set.empty.empty()) << "no structure file in " << set.empty.front();
    ASSERT_FALSE(set.drawn.empty());
    // One xmllint run over every drawing; it names the files it refuses.
    std::vector<std::string> args = {"--noout"};
    for (const Drawn& d : set.drawn) {
        for (const RunResult* drawing : {&d.radiate, &d.arcs}) {
            // The folder in the name: the folders share file names.
            const std::string name = d.input.path.parent_path().filename().string() + "-" + d.label +
                                     (drawing == &d.radiate ? ".21.svg" : ".22.svg");
            ASSERT_EQ(drawing->exitCode, 0) << name << "\n" << drawing->err;
            std::ofstream(set.workDir / name, std::ios::binary) << drawing->out;
            args.push_back(name);
        }
    }
    const RunResult checked = runProgram(lint, args, set.workDir);
    EXPECT_EQ(checked.exitCode, 0) << checked.err;
    EXPECT_EQ(checked.err, "");
}

// The shipped examples and the copies of real data.
class SvgDrawing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        set_ = drawEveryFileIn({fs::path(RIBOMORPH_SOURCE_DIR) / "examples", realdata::copied("rfam"),
                                realdata::copied("long"), realdata::copied("probing")});
    }
    static void TearDownTestSuite() { removeSet(set_); }
    static DrawnSet set_;
};

DrawnSet SvgDrawing::set_;

// The Rfam families, RNA STRAND entries and genome models of the shared
// folder.
class SvgDrawingShared : public ::testing::Test {
protected:
    static std::vector<std::string> subfolders() { return {"rfam", "structures/rnastrand", "structures/long"}; }
    static void SetUpTestSuite() {
        std::vector<fs::path> folders;
        for (const std::string& sub : subfolders()) {
            folders.push_back(realdata::shared(sub));
        }
        if (fs::exists(realdata::shared())) {
            set_ = drawEveryFileIn(folders);
        }
    }
    static void TearDownTestSuite() { removeSet(set_); }
    void SetUp() override {
        for (const std::string& sub : subfolders()) {
            if (realdata::requireShared(sub).empty()) {
                return;
            }
        }
    }
    static DrawnSet set_;
};

DrawnSet SvgDrawingShared::set_;

TEST_F(SvgDrawing, EveryPairAndBaseIsAnElementAndNoTwoBasesMeet) {
    checkElements(set_);
}

TEST_F(SvgDrawing, EveryDrawingIsWellFormedXml) {
    checkWellFormedXml(set_);
}

TEST_F(SvgDrawingShared, EveryPairAndBaseIsAnElementAndNoTwoBasesMeet) {
    checkElements(set_);
}

// The 16S rRNA (its exterior loop round a ring) and the 23S come out
// compact: no wider than three times their height, nor higher than three
// times their width.
TEST_F(SvgDrawingShared, RibosomalRnasAreCompact) {
    std::size_t seen = 0;
    for (const Drawn& d : set_.drawn) {
        if (d.label != "CRW_00110.bpseq" && d.label != "CRW_00492.bpseq") {
            continue;
        }
        ++seen;
        const svgread::Drawing found = svgread::readDrawing(d.radiate.out);
        ASSERT_FALSE(found.bases.empty()) << d.label;
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        for (const Centre& c : found.bases) {
            x0 = std::min(x0, c.x);
            x1 = std::max(x1, c.x);
            y0 = std::min(y0, c.y);
            y1 = std::max(y1, c.y);
        }
        EXPECT_LE(x1 - x0, 3.0 * (y1 - y0)) << d.label;
        EXPECT_LE(y1 - y0, 3.0 * (x1 - x0)) << d.label;
    }
    EXPECT_EQ(seen, 2u);
}

// No loop of the rRNAs or of a genome leaves a long empty arc, which a
// reader takes for missing bases: the longest stretch of backbone between
// two bases of the 23S is at most 31 spacings, of the 16S 12; every loop
// of a genome's, but for its exterior line, at most 31.
TEST_F(SvgDrawingShared, NoLoopLeavesALongEmptyStretch) {
    const double spacing = kRadiatePixelsPerUnit * kBaseSpacing;
    const std::map<std::string, double> most = {{"CRW_00492.bpseq", 31}, {"CRW_00110.bpseq", 12},
                                                {"SARS-CoV-2_Lan2022_Vero.ct", 31}};
    std::size_t seen = 0;
    for (const Drawn& d : set_.drawn) {
        const auto bound = most.find(d.label);
        if (bound == most.end()) {
            continue;
        }
        ++seen;
        const svgread::Drawing found = svgread::readDrawing(d.radiate.out);
        // The backbone in pieces from base to base; the genome's exterior
        // line (the pieces at the height most bases share) left out.
        std::set<std::pair<long long, long long>> bases;
        std::map<long long, std::size_t> heights;
        for (const drawcheck::Xy& b : found.bases) {
            bases.insert({std::llround(b.x * 10), std::llround(b.y * 10)});
            ++heights[std::llround(b.y * 10)];
        }
        const long long line = std::max_element(heights.begin(), heights.end(), [](const auto& a, const auto& b) {
                                   return a.second < b.second;
                               })->first;
        std::vector<std::vector<drawcheck::Xy>> pieces;
        for (const std::vector<drawcheck::Xy>& backbone : found.backbones) {
            std::vector<drawcheck::Xy> piece;
            for (const drawcheck::Xy& p : backbone) {
                piece.push_back(p);
                if (bases.count({std::llround(p.x * 10), std::llround(p.y * 10)}) == 0 || piece.size() == 1) {
                    continue;
                }
                const bool onLine = std::llround(piece.front().y * 10) == line && std::llround(p.y * 10) == line;
                if (!onLine || d.label != "SARS-CoV-2_Lan2022_Vero.ct") {
                    pieces.push_back(piece);
                }
                piece = {p};
            }
        }
        EXPECT_LE(drawcheck::longestStretchBetween(pieces, found.bases), bound->second * spacing) << d.label;
    }
    EXPECT_EQ(seen, most.size());
}

TEST_F(SvgDrawingShared, EveryDrawingIsWellFormedXml) {
    checkWellFormedXml(set_);
}

// ------------------------------------------------ turned and strands

// Base k of the turned drawing against base k of the default one, both
// from the first base: turned by the degrees clockwise on the page after a
// mirror left to right when flip is given (rounded to a tenth of a pixel).
void expectTurned(const svgread::Drawing& plain, const svgread::Drawing& turned, double degrees, bool flip,
                  const std::string& label) {
    ASSERT_EQ(plain.bases.size(), turned.bases.size()) << label;
    ASSERT_FALSE(plain.bases.empty()) << label;
    const double a = degrees * std::acos(-1.0) / 180.0;
    for (std::size_t k = 1; k < plain.bases.size(); ++k) {
        double dx = plain.bases[k].x - plain.bases[0].x;
        const double dy = plain.bases[k].y - plain.bases[0].y;
        dx = flip ? -dx : dx;
        // Clockwise on the page, whose y points down.
        const double x = dx * std::cos(a) - dy * std::sin(a);
        const double y = dx * std::sin(a) + dy * std::cos(a);
        EXPECT_NEAR(turned.bases[k].x - turned.bases[0].x, x, 0.25) << label << " base " << k + 1;
        EXPECT_NEAR(turned.bases[k].y - turned.bases[0].y, y, 0.25) << label << " base " << k + 1;
    }
}

// --rotate and --flip move every base as a turn of the whole picture
// would, and the labels are placed anew: still clear of the bases, of each
// other and of every line.
TEST(SvgTurned, RotateAndFlipTurnTheWholePictureAndKeepItsLabelsClear) {
    const fs::path work = makeTempFolder("ribomorph-turned");
    const std::string examples = std::string(RIBOMORPH_SOURCE_DIR) + "/examples/";
    const std::vector<Input> inputs = {{examples + "tRNA.ct", "4"},
                                       {examples + "pseudoknot.bracket", "2"},
                                       {realdata::copied("rfam") / "Plant_SRP.ct", "4"}};
    struct Turn {
        std::vector<std::string> args;
        double degrees;
        bool flip;
    };
    const std::vector<Turn> turns = {{{"--rotate", "90"}, 90, false},
                                     {{"--flip"}, 0, true},
                                     {{"--rotate", "-30", "--flip"}, -30, true},
                                     {{"--rotate", "540"}, 180, false}};
    for (const Input& input : inputs) {
        const std::vector<std::string> read = {"--if", input.format, "-i", input.path.string()};
        auto run = [&](std::vector<std::string> more) {
            std::vector<std::string> args = read;
            args.insert(args.end(), more.begin(), more.end());
            return runProgram(RIBOMORPH_BINARY, args, work);
        };
        Drawn d{input, input.path.filename().string(), run({"--of", "7", "--notation", "dotbracket"}),
                run({"--of", "21"}), RunResult()};
        ASSERT_EQ(d.radiate.exitCode, 0) << d.label << "\n" << d.radiate.err;
        const svgread::Drawing plain = svgread::readDrawing(d.radiate.out);
        for (const Turn& turn : turns) {
            std::vector<std::string> more = {"--of", "21"};
            more.insert(more.end(), turn.args.begin(), turn.args.end());
            Drawn turned = d;
            turned.radiate = run(more);
            turned.label = d.label + " " + turn.args[0];
            ASSERT_EQ(turned.radiate.exitCode, 0) << turned.label << "\n" << turned.radiate.err;
            const svgread::Drawing found = svgread::readDrawing(turned.radiate.out);
            expectTurned(plain, found, turn.degrees, turn.flip, turned.label);
            ConnectionCount count;
            checkRadiate(turned, found, plain.bases.size(), count);
            EXPECT_EQ(count.nearOtherBases, 0u) << turned.label;
        }
    }
    fs::remove_all(work);
}

// The first structure of a producer's two-strand record and the strands'
// start (the position of its '&').
std::size_t strandBreak(const fs::path& file) {
    std::ifstream in(file);
    std::string name, sequence;
    std::getline(in, name);
    std::getline(in, sequence);
    return sequence.find('&');
}

// RNAcofold's dimers, drawn both ways: the tRNA's strands apart on the
// exterior line, U1's across a loop; from the SVG's coordinates each strand
// has its own backbone from its first base to its last, its 5' and 3'
// marks and its name, and every base and pair is the one chain's.
TEST(SvgStrandsShared, RnaCofoldDimersShowTheGapAndEachStrandsMarks) {
    const fs::path work = makeTempFolder("ribomorph-strands");
    for (const std::string name : {"tRNA.RNAcofold.txt", "U1.RNAcofold.txt"}) {
        const fs::path file = realdata::requireShared("producers/" + name);
        if (file.empty()) {
            return;
        }
        const std::size_t start = strandBreak(file);
        ASSERT_NE(start, std::string::npos) << name;
        for (const std::string id : {"21", "22"}) {
            const std::vector<std::string> args = {"--if", "8", "-i", file.string(), "--of", id};
            std::vector<std::string> joined = args;
            joined.push_back("--join-strands");
            const RunResult marked = runProgram(RIBOMORPH_BINARY, args, work);
            const RunResult plain = runProgram(RIBOMORPH_BINARY, joined, work);
            ASSERT_EQ(marked.exitCode, 0) << name << " " << id << "\n" << marked.err;
            ASSERT_EQ(plain.exitCode, 0) << name << " " << id << "\n" << plain.err;
            SCOPED_TRACE(name + " --of " + id);
            expectDrawnStrands(marked.out, plain.out, {start}, id == "21", kRadiatePixelsPerUnit * kBaseSpacing,
                               static_cast<double>(kArcBreak));
        }
    }
    fs::remove_all(work);
}

// ----------------------------------------------------------- values

// The values of a file of "position value" or "position letter value"
// lines, by position; -999 and below, no data, are left out.
std::map<long long, double> readValues(const fs::path& path) {
    std::map<long long, double> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        if (w.size() < 2 || w[0][0] == '#') {
            continue;
        }
        const double v = std::stod(w.back());
        if (v > -999.0) {
            values[std::stoll(w[0])] = v;
        }
    }
    return values;
}

// The fill of the SHAPE papers' classes: black below 0.4, orange below
// 0.85, red above, grey without data.
std::string shapeFill(const std::map<long long, double>& values, long long pos) {
    const auto found = values.find(pos);
    if (found == values.end()) {
        return "#bbbbbb";
    }
    return found->second < 0.4 ? "#000000" : (found->second < 0.85 ? "#f28e00" : "#e0001b");
}

// Every tag of the drawing that starts so, as text.
std::vector<std::string> tagsStarting(const std::string& svg, const std::string& start) {
    std::vector<std::string> tags;
    for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
        tags.push_back(svg.substr(at, svg.find('>', at) - at));
    }
    return tags;
}

// Draws the structure with its values in both drawings and checks every
// position's disc, every base's value and the legend; also well-formed XML.
void checkValuesDrawn(const std::vector<std::string>& input, const fs::path& valuesFile, std::size_t length) {
    const std::map<long long, double> values = readValues(valuesFile);
    ASSERT_FALSE(values.empty());
    const fs::path work = makeTempFolder("ribomorph-values");
    for (const std::string id : {"21", "22"}) {
        std::vector<std::string> args = input;
        args.insert(args.end(), {"--of", id, "--values", valuesFile.string(), "--highlight", "5-20"});
        const RunResult run = runProgram(RIBOMORPH_BINARY, args, work);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> discs = tagsStarting(run.out, "<circle class=\"value\"");
        ASSERT_EQ(discs.size(), length) << id;
        for (const std::string& disc : discs) {
            const long long pos = std::stoll(attribute(disc, "data-pos"));
            EXPECT_EQ(attribute(disc, "fill"), shapeFill(values, pos)) << id << " position " << pos;
        }
        std::size_t withValue = 0;
        for (const std::string& base : tagsStarting(run.out, "<text class=\"base")) {
            const long long pos = std::stoll(attribute(base, "data-pos"));
            const auto found = values.find(pos);
            const std::string written = attribute(base, "data-value");
            if (found == values.end()) {
                EXPECT_EQ(written, "") << id << " position " << pos;
            } else {
                ++withValue;
                ASSERT_NE(written, "") << id << " position " << pos;
                EXPECT_NEAR(std::stod(written), found->second, 1e-5 * (1 + std::fabs(found->second)));
            }
        }
        if (id == std::string("21")) {
            EXPECT_EQ(withValue, values.size());  // every base is a letter in the radiate layout
        }
        EXPECT_NE(run.out.find("class=\"legend\""), std::string::npos) << id;
        EXPECT_NE(run.out.find("<g id=\"highlights\">"), std::string::npos) << id;
        std::ofstream(work / ("values." + id + ".svg"), std::ios::binary) << run.out;
    }
    const std::string lint = realdata::requireTool("xmllint", "libxml2-utils");
    if (!lint.empty()) {
        const RunResult checked = runProgram(lint, {"--noout", "values.21.svg", "values.22.svg"}, work);
        EXPECT_EQ(checked.exitCode, 0) << checked.err;
    }
    fs::remove_all(work);
}

TEST(SvgValues, TheRiboswitchReactivitiesFillItsBases) {
    const fs::path probing = realdata::copied("probing");
    checkValuesDrawn({"--if", "8", "-i", (probing / "Lysine_riboswitch_T_maritima.db").string()},
                     probing / "Lysine_riboswitch_T_maritima.shape_2rows", 174);
}

// The E. coli 16S rRNA with its 1M7 reactivities (the copy in tests/data;
// the structure is in the shared folder).
TEST(SvgValuesShared, The16SReactivitiesFillItsBases) {
    const fs::path rrna16s = realdata::requireShared("structures/rnastrand/CRW_00110.bpseq");
    if (rrna16s.empty()) {
        return;
    }
    checkValuesDrawn({"--if", "9", "-i", rrna16s.string()}, realdata::copied("probing") / "ecoli_16S_1m7.shape",
                     1542);
}

// The continuous scale reaches its end colours at the ends of the range.
TEST(SvgValues, TheScaleRunsFromItsLowToItsHighColour) {
    const fs::path work = makeTempFolder("ribomorph-scale");
    std::ofstream(work / "v") << "1 0\n2 1\n3 2\n4 5\n5 -3\n";
    const RunResult run = runProgram(RIBOMORPH_BINARY,
                                     {"--if", "4", "-i", std::string(RIBOMORPH_SOURCE_DIR) + "/examples/tRNA.ct",
                                      "--of", "21", "--values", "v", "--value-range", "0:2"},
                                     work);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::map<long long, std::string> fill;
    for (const std::string& disc : tagsStarting(run.out, "<circle class=\"value\"")) {
        fill[std::stoll(attribute(disc, "data-pos"))] = attribute(disc, "fill");
    }
    EXPECT_EQ(fill[1], "#ffffcc");
    EXPECT_EQ(fill[2], "#fd8d3c");
    EXPECT_EQ(fill[3], "#800026");
    EXPECT_EQ(fill[4], "#800026");  // beyond the range: its end
    EXPECT_EQ(fill[5], "#ffffcc");
    EXPECT_EQ(fill[6], "#bbbbbb");
    fs::remove_all(work);
}

}  // namespace
