// Test support: the copied and the shared real data, and installed programs.
#include "realdata.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;

namespace realdata {

namespace {

// An empty relative has to give the folder itself: folder / "" would end in a separator. The path
// is normalised as text only, so a ".." is folded away without asking the disk and without
// following links.
fs::path below(const fs::path& folder, const std::string& relative) {
    return (relative.empty() ? folder : folder / relative).lexically_normal();
}

// An unset variable is null and must be ruled out before the comparison. The match is exact, so
// CI=1 does not count as CI=true.
bool environmentIs(const char* name, const std::string& value) {
    const char* set = std::getenv(name);
    return set != nullptr && value == set;
}

// GTEST_SKIP and FAIL return from the function they are written in, so they
// live in functions of their own; both end the test when called from SetUp.
void skipTest(const std::string& why) {
    GTEST_SKIP() << why;
}

void failTest(const std::string& why) {
    FAIL() << why;
}

}  // namespace

fs::path copied(const std::string& relative) {
    return below(RIBOMORPH_COPIED_DATA, relative);
}

fs::path shared(const std::string& relative) {
    return below(RIBOMORPH_SHARED_DATA, relative);
}

fs::path requireShared(const std::string& relative) {
    const fs::path path = shared(relative);
    // With an error code exists() does not throw; a path that cannot be looked up is handled as
    // missing.
    std::error_code ec;
    if (fs::exists(path, ec)) {
        return path;
    }
    const std::string missing = "no shared data at " + path.string();
    if (environmentIs("CI", "true")) {
        failTest(missing + " (CI=true: the shared data folder must be present)");
    } else {
        skipTest(missing + " (the shared data folder beside the clone; CI=true makes this a failure)");
    }
    // skipTest and failTest return only from themselves, so control comes back here and the empty
    // path has to tell the caller to stop.
    return fs::path();
}

std::string findProgram(const std::string& program, const std::vector<std::string>& places) {
    std::vector<std::string> candidates;
    if (const char* path = std::getenv("PATH")) {
        std::istringstream in(path);
        // Empty elements, as in "/bin::/usr/bin", are passed over, so they are not taken for the
        // current folder.
        for (std::string dir; std::getline(in, dir, ':');) {
            if (!dir.empty()) {
                candidates.push_back(dir + "/" + program);
            }
        }
    }
    // The places are whole paths of the program, such as /usr/bin/chromium, not folders, and are
    // tried after PATH.
    candidates.insert(candidates.end(), places.begin(), places.end());
    for (const std::string& candidate : candidates) {
        std::error_code ec;
        // A folder that bears the program's name is not a match; a symbolic link to a regular file
        // is.
        if (fs::is_regular_file(candidate, ec)) {
            return candidate;
        }
    }
    return std::string();
}

std::string requireTool(const std::string& program, const std::string& package,
                        const std::vector<std::string>& places) {
    const std::string found = findProgram(program, places);
    if (!found.empty()) {
        return found;
    }
    const std::string missing = program + " not installed (Debian package " + package + ")";
    if (environmentIs("RIBOMORPH_REQUIRE_TOOLS", "1")) {
        failTest(missing + " (RIBOMORPH_REQUIRE_TOOLS=1: every tool must be installed)");
    } else {
        skipTest(missing + " (RIBOMORPH_REQUIRE_TOOLS=1 makes this a failure)");
    }
    return std::string();
}

}  // namespace realdata
