// Test support: where the real data of the tests lie, and the installed
// programs some tests hand the output to.
//
// tests/data holds copies of the real files whose licence lets them into the
// project (see its README); they are always there. The rest lies in the
// shared folder beside the clone (../shared/data/rna), which a fresh clone
// lacks: a test that needs it is marked skipped, naming what is missing, and
// fails instead under CI (CI=true), whose clone has the folder. A test that
// needs a program that is not installed is marked skipped too, and fails
// instead where RIBOMORPH_REQUIRE_TOOLS=1 (set by .ci/run).
//
// The require functions are called from a test body or SetUp: when they give
// an empty result the test is already marked and the caller returns.
#ifndef RIBOMORPH_TEST_REALDATA_H
#define RIBOMORPH_TEST_REALDATA_H

#include <filesystem>
#include <string>
#include <vector>

namespace realdata {

// tests/data, or a file or folder below it.
std::filesystem::path copied(const std::string& relative = "");

// The shared folder, or a file or folder below it, present or not.
std::filesystem::path shared(const std::string& relative = "");

// As shared(), when that path exists. Otherwise the running test is marked
// skipped (failed under CI=true) with a message naming the path, and the
// result is empty.
[[nodiscard]] std::filesystem::path requireShared(const std::string& relative = "");

// The first of PATH's folders, then of the further places, that holds the
// program; empty when none does.
std::string findProgram(const std::string& program, const std::vector<std::string>& places = {});

// As findProgram(). When the program is not found, the running test is
// marked skipped (failed where RIBOMORPH_REQUIRE_TOOLS=1) with a message
// naming the program and the Debian package that installs it, and the
// result is empty.
[[nodiscard]] std::string requireTool(const std::string& program, const std::string& package,
                                      const std::vector<std::string>& places = {});

}  // namespace realdata

#endif
