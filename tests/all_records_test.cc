// --all against single runs: a collection converted with --all writes what
// converting each of its records on its own writes, record for record (the
// standard error of each prefixed "Record N: ", the output of a failed record
// left out, the closing count of failures). The records are cut with the
// format table's splitter and each is written to a file of its own, named so
// that an unnamed record gets the name --all gives it (COLLECTION_N).
//
// AllRecords: small collections written here, with failing records, records
// that warn, unnamed records and blank lines. AllRecordsShared: the shared
// real data joined into collections (folding output, RNA STRAND .dp, bpRNA
// .st, CT, BPSEQ, bracket notation), with failing records put in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "consensus2/formattable.h"
#include "consensus2/records.h"
#include "support/process.h"
#include "support/realdata.h"

namespace fs = std::filesystem;

namespace {

struct Collection {
    std::string label;
    int inputId;
    std::string extension;
    std::vector<std::string> texts;  // joined as they stand
};

std::string prefixLines(const std::string& prefix, const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        out += prefix + text.substr(start, end - start);
        if (out.back() != '\n') {
            out += '\n';
        }
        start = end;
    }
    return out;
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One output id: --all on the joined collection against the single runs.
// Returns the number of records that failed on their own.
std::size_t compareWithSingleRuns(const Collection& c, int outputId, std::size_t expectedRecords) {
    const fs::path folder = makeTempFolder("ribomorph-all-records");
    std::string joined;
    for (const std::string& text : c.texts) {
        joined += text;
    }
    writeFile(folder / ("coll." + c.extension), joined);
    const std::vector<RecordText> records = findInputFormat(c.inputId)->splitRecords(joined);
    EXPECT_EQ(records.size(), expectedRecords) << c.label;
    const std::string id = std::to_string(c.inputId);
    const std::string of = std::to_string(outputId);
    std::string out;
    std::string err;
    std::size_t failed = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const std::string file = "coll_" + std::to_string(k + 1) + "." + c.extension;
        writeFile(folder / file, std::string(records[k].text));
        const RunResult single = runProgram(RIBOMORPH_BINARY, {"--if", id, "-i", file, "--of", of}, folder);
        EXPECT_EQ(single.signal, 0) << c.label << ", record " << k + 1;
        err += prefixLines("Record " + std::to_string(k + 1) + ": ", single.err);
        if (single.exitCode == 0) {
            out += single.out;
        } else {
            ++failed;
        }
    }
    if (failed > 0) {
        err += std::to_string(failed) + " of " + std::to_string(records.size()) + " record" +
               (records.size() == 1 ? "" : "s") + " failed.\n";
    }
    const RunResult all =
        runProgram(RIBOMORPH_BINARY, {"--if", id, "--all", "-i", "coll." + c.extension, "--of", of}, folder);
    EXPECT_EQ(all.exitCode, failed > 0 ? 1 : 0) << c.label << ", --of " << of;
    EXPECT_TRUE(all.out == out) << c.label << ", --of " << of << ": standard output differs ("
                                << all.out.size() << " bytes, " << out.size() << " expected)";
    EXPECT_EQ(all.err, err) << c.label << ", --of " << of;
    std::error_code ec;
    fs::remove_all(folder, ec);
    return failed;
}

// Every output id of one structure, or a few for large collections.
void compareCollection(const Collection& c, const std::vector<int>& outputIds, std::size_t expectedRecords,
                       bool expectFailures) {
    std::size_t failures = 0;
    for (int outputId : outputIds) {
        failures += compareWithSingleRuns(c, outputId, expectedRecords);
    }
    if (expectFailures) {
        EXPECT_GT(failures, 0u) << c.label << ": no record failed, the failing path went untested";
    }
}

const std::vector<int> kSmallOutputs = {1, 2, 4, 5, 6, 7, 8, 12, 15, 16, 17, 18, 19, 20, 21, 22};
const std::vector<int> kLargeOutputs = {2, 4, 19, 20};

const char* kBadFolding = ">bad\nGGGAAACCC\n((....)))\n";
const char* kWarningFolding = ">warns\nGGGAAACCC\n((....)).\n";
const char* kBadCt = "3 badct\n1 G 0 2 3 1\n2 A 1 3 0 2\n3 C 2 4 9 3\n";
const char* kBadBpseq = "# bad\n1 G 3\n2 A 0\n";
const char* kBadBracket = ">bad\n((..)))\n";
const char* kBadBpRna = "#Name: badst\n#Length: 5\nGGCCA\n(()))\nSSSSE\n";

TEST(AllRecords, WrittenCollectionsMatchSingleRuns) {
    const std::vector<std::pair<Collection, std::size_t>> collections = {
        {{"folding", 8, "fold",
          {">one\nGGGAAACCC\n(((...))) (-1.20)\n", kBadFolding, "ACGUACGU\n((....)) ( 0.00)\n", kWarningFolding,
           "\n# a comment\n>two x\nGGGGAAAACCCC\n((((....)))) [-2.00]\n((((....)))) {-2.00 d=1.0}\n", kBadFolding}},
         6},
        {{"bracket", 2, "bracket", {">a\n((..))\n", "\n>b\n(.[..).]\n\n", kBadBracket, ">c\n..((...)).\n"}}, 4},
        {{"CT", 4, "ct",
          {"4 first\n1 G 0 2 4 1\n2 A 1 3 0 2\n3 A 2 4 0 3\n4 C 3 5 1 4\n", kBadCt,
           "\n3 ENERGY = -1.5 second\n1 G 0 2 3 1\n2 A 1 3 0 2\n3 C 2 4 1 3\n\n", "2\n1 A 0 2 0 1\n2 U 1 3 0 2\n"}},
         4},
        {{"BPSEQ", 9, "bpseq",
          {"# one\n1 G 4\n2 A 0\n3 A 0\n4 C 1\n", kBadBpseq, "1 A 0\n2 U 0\n", "# last\n1 G 2\n2 C 1\n"}},
         4},
    };
    for (const auto& [collection, count] : collections) {
        compareCollection(collection, kSmallOutputs, count, true);
    }
}

// Standard error of an --all run with its "Record N: " prefixes moved on by
// offset and its closing count of failures taken out (added to failed).
std::string renumbered(const std::string& err, std::size_t offset, std::size_t& failed) {
    std::string out;
    std::size_t start = 0;
    while (start < err.size()) {
        std::size_t end = err.find('\n', start);
        end = end == std::string::npos ? err.size() : end + 1;
        const std::string line = err.substr(start, end - start);
        start = end;
        std::size_t n = 0;
        std::size_t of = 0;
        char rest[16] = {};
        if (std::sscanf(line.c_str(), "Record %zu: ", &n) == 1) {
            out += "Record " + std::to_string(n + offset) + line.substr(line.find(':'));
        } else if (std::sscanf(line.c_str(), "%zu of %zu record%15s", &n, &of, rest) >= 2) {
            failed += n;
        } else {
            out += line;
        }
    }
    return out;
}

// A collection larger than the window --all reads at a time, with a record
// larger than the window in it, from a file and from standard input: what
// --all writes for the whole is what it writes for its parts (each smaller
// than a window) one after the other, the record numbers going on.
TEST(AllRecords, CollectionsLargerThanTheWindow) {
    std::vector<std::string> parts(1);
    std::size_t count = 0;
    for (int k = 1; k <= 40000; ++k) {
        const int stem = 3 + k % 11;
        std::string record = ">r" + std::to_string(k) + "\n" + std::string(stem, 'G') + std::string(5 + k % 7, 'A') +
                             std::string(stem, 'C') + "\n" + std::string(stem, '(') + std::string(5 + k % 7, '.') +
                             std::string(stem, ')') + " (-1.50)\n";
        if (k % 997 == 0) {
            record = kBadFolding;
        } else if (k % 1009 == 0) {
            record = kWarningFolding;
        }
        if (k == 20000) {
            // 4.4 MB in one record: the window grows to hold it.
            const std::size_t half = 1100000;
            record = ">large\n" + std::string(half, 'G') + std::string(half, 'C') + "\n" + std::string(half, '(') +
                     std::string(half, ')') + "\n";
            parts.push_back(record);
            parts.emplace_back();
            count += 1;
            continue;
        }
        if (parts.back().size() > (1u << 20)) {
            parts.emplace_back();
        }
        parts.back() += record;
        ++count;
    }
    const TempFolder folder("ribomorph-all-window");
    std::string whole;
    std::string out;
    std::string err;
    std::size_t offset = 0;
    std::size_t failed = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        whole += parts[p];
        writeFile(folder.path() / "part.fold", parts[p]);
        const RunResult part = runProgram(RIBOMORPH_BINARY, {"--if", "8", "--all", "-i", "part.fold", "--of", "7"},
                                          folder.path());
        out += part.out;
        err += renumbered(part.err, offset, failed);
        offset += std::count(parts[p].begin(), parts[p].end(), '>');
    }
    ASSERT_EQ(offset, count);
    ASSERT_GT(failed, 0u);
    err += std::to_string(failed) + " of " + std::to_string(count) + " records failed.\n";
    writeFile(folder.path() / "whole.fold", whole);
    for (const bool standardInput : {false, true}) {
        const RunResult all = runProgram(
            RIBOMORPH_BINARY, {"--if", "8", "--all", "-i", standardInput ? "-" : "whole.fold", "--of", "7"},
            folder.path(), OutputTo::file, standardInput ? folder.path() / "whole.fold" : fs::path());
        EXPECT_EQ(all.exitCode, 1) << "standard input: " << standardInput;
        EXPECT_TRUE(all.out == out) << "standard input: " << standardInput << ": standard output differs ("
                                    << all.out.size() << " bytes, " << out.size() << " expected)";
        EXPECT_EQ(all.err, err) << "standard input: " << standardInput;
    }
}

// The records of the folding programs' layouts of several structures over
// one sequence, or none, are composed by the splitter (a structure with its
// set's sequence, a local structure with its window, a duplex with its name
// lines): each reads on its own as it reads with --all.
TEST(AllRecords, FoldingProgramLayoutsMatchSingleRuns) {
    const auto producer = [](const std::string& name) {
        std::string text;
        EXPECT_TRUE(readWholeFile(realdata::copied("producers/" + name), text)) << name;
        return text;
    };
    const std::vector<std::pair<Collection, std::size_t>> collections = {
        {{"RNAsubopt", 8, "subopt",
          {producer("hairpins.RNAsubopt_e1.txt"), ">bad [100]\nGGGAAACCC -1.00 1.00\n((....))) -1.00\n"}},
         6},
        {{"RNALfold", 8, "lfold",
          {producer("windows.RNALfold.txt"), ">bad\n((....))) ( -1.00)    1\nGGGAAACCC\n (-1.00)\n"}},
         5},
        {{"RNAduplex", 8, "duplex", {producer("pairs.RNAduplex_e.txt"), ">x\n>y\n(()&))   1,3   :   1,2   (-1.00)\n"}},
         5},
    };
    for (const auto& [collection, count] : collections) {
        compareCollection(collection, kSmallOutputs, count, true);
    }
}

// The files of the shared folder whose name ends with the suffix, sorted.
std::vector<std::string> sharedTexts(const fs::path& folder, const std::string& suffix,
                                     const std::string& leaveOut = "") {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            (leaveOut.empty() || name.find(leaveOut) == std::string::npos)) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> texts;
    for (const fs::path& file : files) {
        std::string text;
        EXPECT_TRUE(readWholeFile(file, text)) << file;
        texts.push_back(text);
    }
    return texts;
}

// The texts with the failing record put first, in the middle and last.
std::vector<std::string> withFailures(std::vector<std::string> texts, const std::string& bad) {
    texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(texts.size() / 2), bad);
    texts.insert(texts.begin(), bad);
    texts.push_back(bad);
    return texts;
}

TEST(AllRecordsShared, RealCollectionsMatchSingleRuns) {
    const fs::path rfam = realdata::requireShared("rfam");
    const fs::path strand = realdata::requireShared("structures/rnastrand");
    const fs::path bprna = realdata::requireShared("bprna");
    const fs::path longer = realdata::requireShared("structures/long");
    if (rfam.empty() || strand.empty() || bprna.empty() || longer.empty()) {
        return;
    }
    const auto joined = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Collection> small = {
        {"RNAfold records", 8, "rnafold", withFailures(sharedTexts(rfam, ".rnafold"), kBadFolding)},
        {"RNA STRAND .dp", 8, "dp", withFailures(sharedTexts(strand, ".dp"), kWarningFolding)},
        {"bpRNA .st", 8, "st", withFailures(sharedTexts(bprna, ".st"), kBadBpRna)},
        {"CT", 4, "ct", withFailures(joined(sharedTexts(rfam, ".ct"), sharedTexts(strand, ".ct")), kBadCt)},
        {"BPSEQ", 9, "bpseq", withFailures(sharedTexts(strand, ".bpseq"), kBadBpseq)},
        {"bracket", 2, "bracket",
         withFailures(joined(sharedTexts(rfam, ".bracket"), sharedTexts(strand, ".bracket")), kBadBracket)},
    };
    for (const Collection& c : small) {
        compareCollection(c, kSmallOutputs, c.texts.size(), c.label != "RNA STRAND .dp");
    }
    // The genome-wide models beside a small failing record.
    const std::vector<Collection> large = {
        {"long RNAfold records", 8, "rnafold", withFailures(sharedTexts(longer, ".rnafold"), kBadFolding)},
        {"long CT", 4, "ct", withFailures(sharedTexts(longer, ".ct"), kBadCt)},
        {"long bracket", 2, "bracket", withFailures(sharedTexts(longer, ".bracket"), kBadBracket)},
    };
    for (const Collection& c : large) {
        compareCollection(c, kLargeOutputs, c.texts.size(), true);
    }
}

}  // namespace
