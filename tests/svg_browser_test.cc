// The drawings (--of 21 and 22) opened in a real browser: headless Chromium
// takes a screenshot of each, scaled into its window, which must differ from
// the screenshot of an empty drawing of the same size (a drawing the browser
// refuses or shows blank gives the empty one). The shipped examples, a copied
// Rfam structure, and from the shared data folder beside the clone a 23S and
// a 16S rRNA and a whole genome. Skipped where Chromium (Debian package chromium) or the
// shared data are missing. librsvg (rsvg-convert, Debian package
// librsvg2-bin) turns the letters into outlines, each of which must sit
// centred on its base.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/realdata.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The drawing with its width and height set to the window's, so that the
// browser scales the whole picture (its view box) into the screenshot.
std::string fittedToWindow(const std::string& svg) {
    const std::size_t tag = svg.find("<svg ");
    std::string out = svg;
    for (const std::string attribute : {" width=\"", " height=\""}) {
        const std::size_t at = out.find(attribute, tag);
        const std::size_t end = out.find('"', at + attribute.size());
        out.replace(at, end - at + 1, attribute + std::to_string(attribute == " width=\"" ? kWidth : kHeight) + "\"");
    }
    return out;
}

// The size of the screenshot Chromium takes of the file, 0 when it takes none.
std::uintmax_t screenshot(const std::string& program, const fs::path& workDir, const std::string& name) {
    const fs::path profile = workDir / ("profile-" + name);
    fs::create_directories(profile);
    const fs::path png = workDir / (name + ".png");
    runProgram(program,
               {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile.string(), "--screenshot=" + png.string(),
                "--window-size=" + std::to_string(kWidth) + "," + std::to_string(kHeight),
                "file://" + (workDir / (name + ".svg")).string()},
               workDir);
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(png, ec);
    return ec ? 0 : size;
}

struct Drawing {
    std::string name;
    std::vector<std::string> args;
};

// Draws each, takes its screenshot and that of an empty drawing, a few
// browsers at a time.
void checkInBrowser(const std::vector<Drawing>& drawings) {
    const std::string program = realdata::requireTool("chromium", "chromium", {"/usr/bin/chromium"});
    if (program.empty()) {
        return;
    }
    const fs::path workDir = makeTempFolder("ribomorph-browser");
    ASSERT_FALSE(workDir.empty());
    for (const Drawing& d : drawings) {
        const RunResult drawn = runProgram(RIBOMORPH_BINARY, d.args, workDir);
        ASSERT_EQ(drawn.exitCode, 0) << d.name << "\n" << drawn.err;
        std::ofstream(workDir / (d.name + ".svg"), std::ios::binary) << fittedToWindow(drawn.out);
    }
    std::ofstream(workDir / "empty.svg", std::ios::binary)
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << kWidth << "\" height=\""
        << kHeight << "\"><rect x=\"0\" y=\"0\" width=\"" << kWidth << "\" height=\"" << kHeight
        << "\" fill=\"#fff\"/></svg>\n";

    std::vector<std::string> names = {"empty"};
    for (const Drawing& d : drawings) {
        names.push_back(d.name);
    }
    std::vector<std::uintmax_t> sizes(names.size(), 0);
    const std::size_t atOnce = 3;
    for (std::size_t first = 0; first < names.size(); first += atOnce) {
        std::vector<std::future<std::uintmax_t>> shots;
        for (std::size_t k = first; k < names.size() && k < first + atOnce; ++k) {
            shots.push_back(std::async(std::launch::async, screenshot, program, workDir, names[k]));
        }
        for (std::size_t k = 0; k < shots.size(); ++k) {
            sizes[first + k] = shots[k].get();
        }
    }
    ASSERT_GT(sizes[0], 0u) << "Chromium took no screenshot of an empty drawing";
    for (std::size_t k = 1; k < names.size(); ++k) {
        EXPECT_GT(sizes[k], sizes[0] + 1000) << names[k] << ": the screenshot is as small as an empty page's ("
                                             << sizes[k] << " bytes against " << sizes[0] << ")";
    }
    fs::remove_all(workDir);
}

TEST(SvgInBrowser, EveryDrawingShowsMoreThanAnEmptyPage) {
    const std::string examples = std::string(RIBOMORPH_SOURCE_DIR) + "/examples/";
    const std::string rfam = realdata::copied("rfam").string() + "/";
    const std::string probing = realdata::copied("probing").string() + "/";
    checkInBrowser({
        {"trna-radiate", {"--if", "4", "-i", examples + "tRNA.ct", "--of", "21"}},
        {"trna-arcs", {"--if", "4", "-i", examples + "tRNA.ct", "--of", "22"}},
        {"pseudoknot-radiate", {"--if", "2", "-i", examples + "pseudoknot.bracket", "--of", "21"}},
        {"pseudoknot-arcs", {"--if", "2", "-i", examples + "pseudoknot.bracket", "--of", "22"}},
        {"srp-radiate", {"--if", "4", "-i", rfam + "Plant_SRP.ct", "--of", "21"}},
        {"riboswitch-values", {"--if", "8", "-i", probing + "Lysine_riboswitch_T_maritima.db", "--of", "21",
                               "--values", probing + "Lysine_riboswitch_T_maritima.shape_2rows", "--highlight",
                               "5-20"}},
        {"riboswitch-values-arcs", {"--if", "8", "-i", probing + "Lysine_riboswitch_T_maritima.db", "--of", "22",
                                    "--values", probing + "Lysine_riboswitch_T_maritima.shape_2rows",
                                    "--value-style", "scale"}},
    });
}

// The 23S rRNA, with pseudoknots on several pages, the 16S (its exterior
// loop a ring), and the arcs of a whole genome. (The arcs of the copied genome model, nested and mostly short, are
// too thin at the window's scale to tell from an empty page.)
TEST(SvgInBrowserShared, EveryDrawingShowsMoreThanAnEmptyPage) {
    const fs::path rrna = realdata::requireShared("structures/rnastrand/CRW_00492.bpseq");
    if (rrna.empty()) {
        return;
    }
    const fs::path genome = realdata::requireShared("structures/long/SARS-CoV-2_Huston2021.ct");
    if (genome.empty()) {
        return;
    }
    const fs::path rrna16s = realdata::requireShared("structures/rnastrand/CRW_00110.bpseq");
    if (rrna16s.empty()) {
        return;
    }
    checkInBrowser({
        {"rrna23s-radiate", {"--if", "9", "-i", rrna.string(), "--of", "21"}},
        {"rrna16s-radiate-ring", {"--if", "9", "-i", rrna16s.string(), "--of", "21"}},
        {"genome-arcs", {"--if", "4", "-i", genome.string(), "--of", "22"}},
    });
}

// The centres of the text elements of a class (their x and y), in order.
std::vector<std::pair<double, double>> textCentres(const std::string& svg, const std::string& cls) {
    std::vector<std::pair<double, double>> centres;
    // The class first; a base's letter class and data attributes follow it.
    const std::regex text("<text class=\"" + cls + "( [^\"]*)?\"( data-[a-z]+=\"[^\"]*\")* x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it) {
        centres.emplace_back(std::stod((*it)[3]), std::stod((*it)[4]));
    }
    return centres;
}

// The middle of the bounding box of every path that librsvg filled with the
// colour (the start of its fill in percent, as librsvg writes it), in order.
std::vector<std::pair<double, double>> outlineMiddles(const std::string& svg, const std::string& colour) {
    std::vector<std::pair<double, double>> middles;
    std::istringstream lines(svg);
    const std::regex number("-?[0-9]+(\\.[0-9]+)?");
    for (std::string line; std::getline(lines, line);) {
        const std::size_t d = line.find(" d=\"");
        if (line.compare(0, 5, "<path") != 0 || line.find(colour) == std::string::npos || d == std::string::npos) {
            continue;
        }
        const std::string path = line.substr(d + 4, line.find('"', d + 4) - d - 4);
        std::vector<double> v;
        for (auto it = std::sregex_iterator(path.begin(), path.end(), number); it != std::sregex_iterator(); ++it) {
            v.push_back(std::stod(it->str()));
        }
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        for (std::size_t k = 0; k + 1 < v.size(); k += 2) {
            x0 = std::min(x0, v[k]);
            x1 = std::max(x1, v[k]);
            y0 = std::min(y0, v[k + 1]);
            y1 = std::max(y1, v[k + 1]);
        }
        middles.emplace_back((x0 + x1) / 2, (y0 + y1) / 2);
    }
    return middles;
}

struct LetterCheck {
    std::string name;
    std::vector<std::string> args;
    std::string colour;    // the letters' fill as librsvg writes it
    double fontSize = 0;   // pixels
};

// Every letter of the drawing, as librsvg draws it, has its middle within a
// fifth of the font size of its base's centre (a renderer that ignores how
// the letters are centred puts them half a letter high).
TEST(SvgInRsvg, EveryLetterSitsCentredOnItsBase) {
    const std::string program = realdata::requireTool("rsvg-convert", "librsvg2-bin");
    if (program.empty()) {
        return;
    }
    const fs::path workDir = makeTempFolder("ribomorph-rsvg");
    ASSERT_FALSE(workDir.empty());
    const std::string examples = std::string(RIBOMORPH_SOURCE_DIR) + "/examples/";
    const std::string rfam = realdata::copied("rfam").string() + "/";
    const std::vector<LetterCheck> checks = {
        {"trna-radiate", {"--if", "4", "-i", examples + "tRNA.ct", "--of", "21"}, "fill:rgb(12.1568", 14},
        {"srp-radiate", {"--if", "4", "-i", rfam + "Plant_SRP.ct", "--of", "21"}, "fill:rgb(12.1568", 14},
        {"trna-arcs", {"--if", "4", "-i", examples + "tRNA.ct", "--of", "22"}, "fill:rgb(13.3333",
         11},
    };
    for (const LetterCheck& c : checks) {
        const RunResult drawn = runProgram(RIBOMORPH_BINARY, c.args, workDir);
        ASSERT_EQ(drawn.exitCode, 0) << c.name << "\n" << drawn.err;
        std::ofstream(workDir / (c.name + ".svg"), std::ios::binary) << drawn.out;
        const RunResult rendered = runProgram(program, {"-f", "svg", c.name + ".svg"}, workDir);
        ASSERT_EQ(rendered.exitCode, 0) << c.name << "\n" << rendered.err;
        const auto bases = textCentres(drawn.out, "base");
        const auto letters = outlineMiddles(rendered.out, c.colour);
        ASSERT_FALSE(bases.empty()) << c.name;
        ASSERT_EQ(letters.size(), bases.size()) << c.name;
        for (std::size_t k = 0; k < bases.size(); ++k) {
            EXPECT_NEAR(letters[k].first, bases[k].first, 0.2 * c.fontSize) << c.name << " base " << k + 1;
            EXPECT_NEAR(letters[k].second, bases[k].second, 0.2 * c.fontSize) << c.name << " base " << k + 1;
        }
    }
    fs::remove_all(workDir);
}

}  // namespace
