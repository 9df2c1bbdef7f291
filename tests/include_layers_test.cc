// The include test: no source file includes a file of a higher layer than
// its own, by the table of layers in tests/layers.txt; every source file has
// a layer. The same check on a small tree made for it finds an include that
// points up and a file without a layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace fs = std::filesystem;

namespace {

struct LayerRow {
    int layer;
    std::string path;  // a file, or a folder ending in '/'
};

std::vector<LayerRow> readLayers(const fs::path& file) {
    std::vector<LayerRow> rows;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        LayerRow row;
        words >> row.layer >> row.path;
        rows.push_back(row);
    }
    return rows;
}

// The layer of a path relative to the root: the longest row that holds it;
// -1 when none does.
int layerOf(const std::vector<LayerRow>& rows, const std::string& path) {
    int layer = -1;
    std::size_t longest = 0;
    for (const LayerRow& row : rows) {
        const bool holds = row.path.back() == '/' ? path.rfind(row.path, 0) == 0 : path == row.path;
        if (holds && row.path.size() >= longest) {
            longest = row.path.size();
            layer = row.layer;
        }
    }
    return layer;
}

// Where a quoted include points: beside the file, else from the root, else
// from include/ (as the public interface is included).
fs::path resolveInclude(const fs::path& root, const fs::path& file, const std::string& name) {
    for (const fs::path& base : {file.parent_path(), root, root / "include"}) {
        const fs::path candidate = (base / name).lexically_normal();
        if (fs::exists(candidate)) {
            return candidate;
        }
    }
    return fs::path();
}

bool isSource(const fs::path& path) {
    return path.extension() == ".h" || path.extension() == ".cc";
}

// Every include that points up a layer and every source without a layer,
// in the folders (relative to the root) and all folders below them.
std::vector<std::string> layerFaults(const fs::path& root, const std::vector<std::string>& folders,
                                     const std::vector<LayerRow>& rows) {
    std::vector<std::string> faults;
    std::vector<fs::path> files;
    for (const std::string& folder : folders) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (entry.is_regular_file() && isSource(entry.path())) {
                files.push_back(entry.path().lexically_normal());
            }
        }
    }
    std::sort(files.begin(), files.end());
    const std::regex include(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
    for (const fs::path& file : files) {
        const std::string name = fs::relative(file, root).generic_string();
        const int layer = layerOf(rows, name);
        if (layer < 0) {
            faults.push_back(name + " has no layer");
            continue;
        }
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) {
                continue;
            }
            const fs::path target = resolveInclude(root, file, m[1]);
            if (target.empty()) {
                continue;  // a header of the system or of another library
            }
            const std::string targetName = fs::relative(target, root).generic_string();
            const int targetLayer = layerOf(rows, targetName);
            if (targetLayer > layer) {
                faults.push_back(name + " (layer " + std::to_string(layer) + ") includes " + targetName + " (layer " +
                                 std::to_string(targetLayer) + ")");
            } else if (targetLayer < 0) {
                faults.push_back(name + " includes " + targetName + ", which has no layer");
            }
        }
    }
    return faults;
}

TEST(IncludeLayers, NoIncludePointsUpALayer) {
    const fs::path root = RIBOMORPH_SOURCE_DIR;
    const std::vector<LayerRow> rows = readLayers(root / "tests" / "layers.txt");
    ASSERT_FALSE(rows.empty());
    // The sources of the product and of its clients; the tests and the fuzz
    // targets may include any layer.
    const std::vector<std::string> faults =
        layerFaults(root, {"tools2", "numerics", "consensus2", "include", "examples", "python", "web"}, rows);
    std::string listed;
    for (const std::string& fault : faults) {
        listed += fault + "\n";
    }
    EXPECT_TRUE(faults.empty()) << listed;
}

// A tree made for the check: a foundation file that includes the library
// (an include that points up), one that includes its own layer, one of the
// library that includes its own layer and the foundation, and a file in a
// folder the table does not place.
TEST(IncludeLayers, FindsAnUpwardIncludeAndAFileWithoutALayer) {
    const TempFolder folder("ribomorph-layers");
    const fs::path root = folder.path();
    fs::create_directories(root / "low");
    fs::create_directories(root / "high" / "new");
    std::ofstream(root / "low" / "base.h") << "#include <string>\n";
    std::ofstream(root / "low" / "fine.cc") << "#include \"base.h\"\n";
    std::ofstream(root / "high" / "tool.h") << "#include \"../low/base.h\"\n  #  include \"tool.h\"\n";
    std::ofstream(root / "high" / "new" / "x.cc") << "#include \"../tool.h\"\n";
    const std::vector<std::string> folders = {"low", "high"};
    const std::vector<LayerRow> rows = {{1, "low/"}, {2, "high/tool.h"}};
    EXPECT_EQ(layerFaults(root, folders, rows), (std::vector<std::string>{"high/new/x.cc has no layer"}));
    std::ofstream(root / "low" / "up.h") << "#include \"../high/tool.h\"\n";
    EXPECT_EQ(layerFaults(root, folders, {{1, "low/"}, {2, "high/"}}),
              (std::vector<std::string>{"low/up.h (layer 1) includes high/tool.h (layer 2)"}));
    // The longest row decides: a file of a folder may have a layer of its
    // own, here low enough for up.h.
    EXPECT_TRUE(layerFaults(root, folders, {{1, "low/"}, {2, "high/"}, {1, "high/tool.h"}}).empty());
}

}  // namespace
