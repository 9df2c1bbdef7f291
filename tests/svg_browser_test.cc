// The drawings (--of 21 and 22) opened in a real browser: headless Chromium
// takes a screenshot of each, scaled into its window, which must differ from
// the screenshot of an empty drawing of the same size (a drawing the browser
// refuses or shows blank gives the empty one). The shipped examples, a copied
// Rfam structure, and from the shared data folder beside the clone a 23S rRNA
// and a whole genome. Skipped where Chromium (Debian package chromium) or the
// shared data are missing.
#include <gtest/gtest.h>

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
    checkInBrowser({
        {"trna-radiate", {"--if", "4", "-i", examples + "tRNA.ct", "--of", "21"}},
        {"trna-arcs", {"--if", "4", "-i", examples + "tRNA.ct", "--of", "22"}},
        {"pseudoknot-radiate", {"--if", "2", "-i", examples + "pseudoknot.bracket", "--of", "21"}},
        {"pseudoknot-arcs", {"--if", "2", "-i", examples + "pseudoknot.bracket", "--of", "22"}},
        {"srp-radiate", {"--if", "4", "-i", rfam + "Plant_SRP.ct", "--of", "21"}},
    });
}

// The 23S rRNA, with pseudoknots on several pages, and the arcs of a whole
// genome. (The arcs of the copied genome model, nested and mostly short, are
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
    checkInBrowser({
        {"rrna23s-radiate", {"--if", "9", "-i", rrna.string(), "--of", "21"}},
        {"genome-arcs", {"--if", "4", "-i", genome.string(), "--of", "22"}},
    });
}

}  // namespace
