// --if auto on real files of other tools, the copies in tests/data and the
// shared data folder beside the clone, and on the tool's own outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "consensus2/formatdetect.h"
#include "consensus2/bpseq.h"
#include "consensus2/stemhelp.h"
#include "structure_fixtures.h"
#include "support/realdata.h"

namespace fs = std::filesystem;

using structfix::slurp;

namespace {

// The format each file extension of the real data holds. The SHAPE
// reactivities (position, base or not, value) hold no structure: detection
// must not take them for BPSEQ or a region list.
const std::map<std::string, InputKind> kByExtension = {
    {".sto", InputKind::stockholm}, {".afa", InputKind::alignedFasta}, {".ct", InputKind::ct},
    {".bpseq", InputKind::bpseq},   {".dp", InputKind::folding},       {".rnafold", InputKind::folding},
    {".db", InputKind::folding},    {".bracket", InputKind::bracket},  {".shape", InputKind::none},
    {".shape_2rows", InputKind::none},
};

// Checks every file below the folder whose extension the table knows; gives
// the extensions met.
std::set<std::string> checkEveryFileBelow(const fs::path& folder) {
    std::set<std::string> met;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        const auto found = kByExtension.find(extension);
        if (!entry.is_regular_file() || found == kByExtension.end()) {
            continue;
        }
        met.insert(extension);
        const Detection d = detectInputFormat(slurp(entry.path().string()));
        EXPECT_EQ(static_cast<int>(d.kind), static_cast<int>(found->second)) << entry.path() << ": " << d.name
                                                                               << d.message;
    }
    return met;
}

}  // namespace

TEST(RealDataDetect, EveryCopiedFileGetsItsReader) {
    const std::set<std::string> met = checkEveryFileBelow(realdata::copied());
    // The copies hold no BPSEQ file and no RNA STRAND dot-parens.
    for (const auto& known : kByExtension) {
        if (known.first != ".bpseq" && known.first != ".dp") {
            EXPECT_EQ(met.count(known.first), 1u) << "no copied file " << known.first;
        }
    }
}

TEST(RealDataDetectShared, EverySharedFileGetsItsReader) {
    const fs::path folder = realdata::requireShared();
    if (folder.empty()) {
        return;
    }
    const std::set<std::string> met = checkEveryFileBelow(folder);
    EXPECT_EQ(met.size(), kByExtension.size());
}

TEST(RealDataDetect, OwnOutputsAreRecognised) {
    // A nested helix and one that crosses it, over 20 positions.
    Vec<Stem> stems;
    stems.push_back(Stem(0, 12, 3, 0.0));
    stems.push_back(Stem(6, 18, 2, 0.0));
    const std::string sequence = "GGGACCCUUUGGGAAAGGUU";
    const std::string bracket = stemsToBracketFasta(stems, static_cast<unsigned int>(sequence.size()));

    std::ostringstream regions;
    writeStems(regions, stems, 0);
    std::ostringstream ct;
    writeCtSingle(ct, stems, sequence);
    std::ostringstream bpseq;
    writeBpseq(bpseq, "x", stems, sequence);

    const std::vector<std::pair<std::string, InputKind>> outputs = {
        {regions.str(), InputKind::regions},                         // id 1
        {">x\n" + bracket + "\n", InputKind::bracket},               // id 2
        {ct.str(), InputKind::ct},                                   // id 4
        {sequence + "\n" + bracket + "\n", InputKind::folding},      // id 17
        {bpseq.str(), InputKind::bpseq},                             // id 19
        {">x\n" + sequence + "\n" + bracket + "\n", InputKind::folding},  // >name, sequence, bracket
    };
    for (const auto& [text, kind] : outputs) {
        EXPECT_EQ(static_cast<int>(detectInputFormat(text).kind), static_cast<int>(kind)) << text;
    }
}
