// --if auto on real files of other tools (the shared data folder beside the
// clone, skipped when absent) and on the tool's own outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "consensus2/formatdetect.h"
#include "consensus2/bpseq.h"
#include "consensus2/stemhelp.h"
#include "structure_fixtures.h"

namespace fs = std::filesystem;

using structfix::slurp;

namespace {

const std::string kShared = std::string(RIBOMORPH_SOURCE_DIR) + "/../shared/data/rna";

// The format each file extension of the shared folder holds.
const std::map<std::string, InputKind> kByExtension = {
    {".sto", InputKind::stockholm}, {".afa", InputKind::alignedFasta}, {".ct", InputKind::ct},
    {".bpseq", InputKind::bpseq},   {".dp", InputKind::folding},       {".rnafold", InputKind::folding},
    {".bracket", InputKind::bracket},
};

}  // namespace

TEST(RealDataDetect, EverySharedFileGetsItsReader) {
    if (!fs::exists(kShared)) {
        GTEST_SKIP() << "no shared data at " << kShared;
    }
    std::size_t seen = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kShared)) {
        const auto found = kByExtension.find(entry.path().extension().string());
        if (!entry.is_regular_file() || found == kByExtension.end()) {
            continue;
        }
        ++seen;
        const Detection d = detectInputFormat(slurp(entry.path().string()));
        EXPECT_EQ(static_cast<int>(d.kind), static_cast<int>(found->second)) << entry.path() << ": " << d.name
                                                                               << d.message;
    }
    EXPECT_GT(seen, 0u);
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
