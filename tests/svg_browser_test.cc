// The drawings (--of 21 and 22) opened in a real browser: headless Chromium
// takes a screenshot of each, scaled into its window, which must differ from
// the screenshot of an empty drawing of the same size (a drawing the browser
// refuses or shows blank gives the empty one). The shipped examples, a copied
// Rfam structure, and from the shared data folder beside the clone a 23S and
// a 16S rRNA and a whole genome. Skipped where Chromium (Debian package chromium) or the
// shared data are missing. Every letter must sit centred on its base as
// librsvg (rsvg-convert, Debian package librsvg2-bin) turns it into an
// outline and as Chromium lays it out, in the examples and in the 16S rRNA
// drawn with its reactivities (white letters on the dark discs).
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
// The background, a path from the corner at 0 0, is none of them.
std::vector<std::pair<double, double>> outlineMiddles(const std::string& svg, const std::vector<std::string>& colours) {
    std::vector<std::pair<double, double>> middles;
    std::istringstream lines(svg);
    const std::regex number("-?[0-9]+(\\.[0-9]+)?");
    for (std::string line; std::getline(lines, line);) {
        const std::size_t d = line.find(" d=\"");
        const bool coloured = std::any_of(colours.begin(), colours.end(),
                                          [&line](const std::string& c) { return line.find(c) != std::string::npos; });
        if (line.compare(0, 5, "<path") != 0 || !coloured || d == std::string::npos ||
            line.compare(d, 9, " d=\"M 0 0") == 0) {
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
    std::vector<std::string> colours;  // the letters' fills as librsvg writes them
    double fontSize = 0;               // pixels
};

// The letters' fill of the radiate drawing, and on a dark value's disc.
const std::string kRadiateLetters = "fill:rgb(12.1568";
const std::string kLettersOnDark = "fill:rgb(100%,100%,100%)";

// Every letter of each drawing has its middle within a fifth of the font
// size of its base's centre, where letters(program, folder, check, drawing)
// finds the letters' middles in order; the checks run with the tool found
// (none: skipped) in a scratch folder.
template <typename Letters>
void checkLetters(const std::string& tool, const std::string& package, const std::vector<LetterCheck>& checks,
                  Letters letters) {
    const std::string program = realdata::requireTool(tool, package, {"/usr/bin/" + tool});
    if (program.empty()) {
        return;
    }
    const fs::path workDir = makeTempFolder("ribomorph-letters-" + tool);
    ASSERT_FALSE(workDir.empty());
    for (const LetterCheck& c : checks) {
        const RunResult drawn = runProgram(RIBOMORPH_BINARY, c.args, workDir);
        ASSERT_EQ(drawn.exitCode, 0) << c.name << "\n" << drawn.err;
        const auto bases = textCentres(drawn.out, "base");
        const auto middles = letters(program, workDir, c, drawn.out);
        ASSERT_FALSE(bases.empty()) << c.name;
        ASSERT_EQ(middles.size(), bases.size()) << c.name;
        for (std::size_t k = 0; k < bases.size(); ++k) {
            EXPECT_NEAR(middles[k].first, bases[k].first, 0.2 * c.fontSize) << c.name << " base " << k + 1;
            EXPECT_NEAR(middles[k].second, bases[k].second, 0.2 * c.fontSize) << c.name << " base " << k + 1;
        }
    }
    fs::remove_all(workDir);
}

// The middles of the letters' outlines as librsvg draws them.
std::vector<std::pair<double, double>> rsvgLetterMiddles(const std::string& program, const fs::path& workDir,
                                                         const LetterCheck& c, const std::string& svg) {
    std::ofstream(workDir / (c.name + ".svg"), std::ios::binary) << svg;
    const RunResult rendered = runProgram(program, {"-f", "svg", c.name + ".svg"}, workDir);
    EXPECT_EQ(rendered.exitCode, 0) << c.name << "\n" << rendered.err;
    return outlineMiddles(rendered.out, c.colours);
}

// The middle of every letter's box as headless Chromium lays it out
// (getBBox, which follows the text's anchor and shift), read from the page
// it dumps: the drawing inline in a page whose script writes them out.
std::vector<std::pair<double, double>> chromiumLetterMiddles(const std::string& program, const fs::path& workDir,
                                                             const LetterCheck& c, const std::string& svg) {
    const std::string& name = c.name;
    const fs::path page = workDir / (name + ".html");
    std::ofstream(page, std::ios::binary)
        << "<!DOCTYPE html><html><body>\n" << svg.substr(svg.find("<svg"))
        << "<pre id=\"middles\"></pre><script>const m = [];\n"
           "for (const t of document.querySelectorAll('text.base')) {\n"
           "  const b = t.getBBox(); m.push((b.x + b.width / 2) + ' ' + (b.y + b.height / 2));\n"
           "}\ndocument.getElementById('middles').textContent = m.join(' ');</script></body></html>\n";
    const fs::path profile = workDir / ("profile-" + name);
    fs::create_directories(profile);
    const RunResult dumped = runProgram(program,
                                        {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                         "--disable-background-networking", "--disable-component-update",
                                         "--user-data-dir=" + profile.string(), "--dump-dom",
                                         "file://" + page.string()},
                                        workDir);
    const std::string open = "<pre id=\"middles\">";
    const std::size_t from = dumped.out.find(open);
    std::vector<std::pair<double, double>> middles;
    if (from == std::string::npos) {
        ADD_FAILURE() << name << ": Chromium dumped no page\n" << dumped.err.substr(0, 2000);
        return middles;
    }
    const std::size_t start = from + open.size();
    std::istringstream numbers(dumped.out.substr(start, dumped.out.find("</pre>", start) - start));
    for (double x = 0, y = 0; numbers >> x >> y;) {
        middles.emplace_back(x, y);
    }
    return middles;
}

// The tRNA and the Plant SRP RNA in the radiate layout, the tRNA's arcs.
std::vector<LetterCheck> exampleLetterChecks() {
    const std::string examples = std::string(RIBOMORPH_SOURCE_DIR) + "/examples/";
    const std::string rfam = realdata::copied("rfam").string() + "/";
    return {
        {"trna-radiate", {"--if", "4", "-i", examples + "tRNA.ct", "--of", "21"}, {kRadiateLetters}, 14},
        {"srp-radiate", {"--if", "4", "-i", rfam + "Plant_SRP.ct", "--of", "21"}, {kRadiateLetters}, 14},
        {"trna-arcs", {"--if", "4", "-i", examples + "tRNA.ct", "--of", "22"}, {"fill:rgb(13.3333"}, 11},
    };
}

// The E. coli 16S rRNA with its 1M7 reactivities (white letters on the
// dark discs), from the shared folder; empty when it is missing.
std::vector<LetterCheck> rrna16sLetterChecks() {
    const fs::path rrna16s = realdata::requireShared("structures/rnastrand/CRW_00110.bpseq");
    if (rrna16s.empty()) {
        return {};
    }
    const std::string values = (realdata::copied("probing") / "ecoli_16S_1m7.shape").string();
    return {{"rrna16s-values", {"--if", "9", "-i", rrna16s.string(), "--of", "21", "--values", values},
             {kRadiateLetters, kLettersOnDark}, 14}};
}

// Every letter of the drawing, as librsvg draws it, has its middle within a
// fifth of the font size of its base's centre (a renderer that ignores how
// the letters are centred puts them half a letter high).
TEST(SvgInRsvg, EveryLetterSitsCentredOnItsBase) {
    checkLetters("rsvg-convert", "librsvg2-bin", exampleLetterChecks(), rsvgLetterMiddles);
}

TEST(SvgInRsvgShared, EveryLetterOfThe16SWithValuesSitsCentredOnItsBase) {
    const std::vector<LetterCheck> checks = rrna16sLetterChecks();
    if (!checks.empty()) {
        checkLetters("rsvg-convert", "librsvg2-bin", checks, rsvgLetterMiddles);
    }
}

// The same in headless Chromium.
TEST(SvgInChromium, EveryLetterSitsCentredOnItsBase) {
    checkLetters("chromium", "chromium", exampleLetterChecks(), chromiumLetterMiddles);
}

TEST(SvgInChromiumShared, EveryLetterOfThe16SWithValuesSitsCentredOnItsBase) {
    const std::vector<LetterCheck> checks = rrna16sLetterChecks();
    if (!checks.empty()) {
        checkLetters("chromium", "chromium", checks, chromiumLetterMiddles);
    }
}

}  // namespace
