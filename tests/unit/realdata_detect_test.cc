// --if auto on real files of other tools, the copies in tests/data and the
// shared data folder beside the clone, and on the tool's own outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "consensus2/formatdetect.h"
#include "consensus2/formattable.h"
#include "consensus2/foldingoutput.h"
#include "consensus2/reporthelp.h"
#include "consensus2/svgdrawing.h"
#include "consensus2/bpseq.h"
#include "consensus2/comparison.h"
#include "consensus2/stemhelp.h"
#include "structure_fixtures.h"
#include "support/realdata.h"

namespace fs = std::filesystem;

using structfix::slurp;

namespace {

// The format each file extension of the real data holds. The SHAPE
// reactivities (position, base or not, value) hold no structure: detection
// must not take them for BPSEQ or a region list, and names them a table of
// values; the two-column layout is numbers alone, refused by the readers
// that would take any text. The READMEs are prose.
const std::map<std::string, InputKind> kByExtension = {
    {".sto", InputKind::stockholm}, {".afa", InputKind::alignedFasta}, {".ct", InputKind::ct},
    {".bpseq", InputKind::bpseq},   {".dp", InputKind::folding},       {".rnafold", InputKind::folding},
    {".db", InputKind::folding},    {".bracket", InputKind::bracket},  {".shape", InputKind::noStructure},
    {".shape_2rows", InputKind::numbers}, {".st", InputKind::folding}, {".md", InputKind::prose},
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
    // The copies hold no BPSEQ file, no RNA STRAND dot-parens and no bpRNA
    // structure file.
    for (const auto& known : kByExtension) {
        if (known.first != ".bpseq" && known.first != ".dp" && known.first != ".st") {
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

// The reports that no reader reads back are told from every reader's input.
TEST(RealDataDetect, OwnReportsAreRefused) {
    Vec<Stem> stems;
    stems.push_back(Stem(0, 12, 3, 0.0));
    stems.push_back(Stem(6, 18, 2, 0.0));
    const std::string sequence = "GGGACCCUUUGGGAAAGGUU";
    std::ostringstream mcSym;
    writeMcSym(mcSym, stems, sequence);
    std::ostringstream viewer;
    writePseudoviewerStems(viewer, "x", stems, sequence);
    std::ostringstream table;
    writeStatistics1(table, stems, static_cast<unsigned int>(sequence.size()));
    const std::vector<DrawnPair> pairs = pairsForDrawing(stems, sequence.size());
    const std::string arcs = arcDiagramSvg(pairs, sequence.size(), sequence, "x");
    const std::vector<std::pair<std::string, std::string>> reports = {
        {mcSym.str(), "(output id 16)"},
        {viewer.str(), "(output id 18)"},
        {table.str(), "(output id 15)"},
        {arcs, "(output ids 21, 22)"},
        {comparisonHeader() + "\nx\t20\t5\t5\t5\t0\t0\t1.0000\t1.0000\t1.0000\t1.0000\t0\n", "(output id 23)"},
    };
    for (const auto& [text, id] : reports) {
        const Detection d = detectInputFormat(text);
        EXPECT_EQ(static_cast<int>(d.kind), static_cast<int>(InputKind::report)) << text;
        EXPECT_NE(d.message.find(id), std::string::npos) << d.message;
    }
}

// The readers that would take any text, given the shared files of another
// format: a BPSEQ file to the base-pair list reader, a CT to the folding
// reader and bracket records to it are refused naming the id to give; a
// folding record (.dp, .rnafold, bpRNA .st) given to the bracket reader goes
// to the folding reader.
TEST(RealDataDetectShared, MisfitsOfTheReadersThatTakeAnyText) {
    const fs::path folder = realdata::requireShared();
    if (folder.empty()) {
        return;
    }
    const std::map<std::string, std::pair<int, std::string>> misfits = {
        {".bpseq", {6, "give --if 9."}},
        {".ct", {8, "give --if 4."}},
        {".bracket", {8, "give --if 2."}},
        {".sto", {2, "give --if 10."}},
    };
    std::set<std::string> refused;
    std::set<std::string> handedOver;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file()) {
            continue;
        }
        const Detection d = detectInputFormat(slurp(entry.path().string()));
        if (const auto found = misfits.find(extension); found != misfits.end()) {
            const ReaderChoice choice = readerFor(*findInputFormat(found->second.first), d);
            EXPECT_EQ(choice.format, nullptr) << entry.path();
            EXPECT_TRUE(choice.refusal.ends_with(found->second.second)) << entry.path() << ": " << choice.refusal;
            refused.insert(extension);
        } else if (extension == ".dp" || extension == ".rnafold" || extension == ".st") {
            const ReaderChoice choice = readerFor(*findInputFormat(2), d);
            ASSERT_NE(choice.format, nullptr) << entry.path() << ": " << choice.refusal;
            EXPECT_EQ(static_cast<int>(choice.format->id), 8) << entry.path();
            handedOver.insert(extension);
        }
    }
    EXPECT_EQ(refused.size(), misfits.size());
    EXPECT_EQ(handedOver.size(), 3u);
}

// Every bpRNA structure file, alone and all of them joined: one record per
// file, named by its #Name: line, which bpRNA takes from the file name.
TEST(RealDataDetectShared, BpRnaStructureFilesSplitIntoTheirRecords) {
    const fs::path folder = realdata::requireShared("bprna");
    if (folder.empty()) {
        return;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".st") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    std::string joined;
    for (const fs::path& file : files) {
        const std::string text = slurp(file.string());
        const std::vector<RecordText> alone = splitFoldingRecords(text);
        ASSERT_EQ(alone.size(), 1u) << file;
        EXPECT_EQ(alone[0].text, text) << file;
        const FurtherFolding further = countFurtherFolding(text);
        EXPECT_EQ(further.records, 0u) << file;
        EXPECT_EQ(further.structures, 0u) << file;
        joined += text;
    }
    const std::vector<RecordText> records = splitFoldingRecords(joined);
    ASSERT_EQ(records.size(), files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        EXPECT_EQ(records[k].name, files[k].stem().string());
        EXPECT_EQ(records[k].text, slurp(files[k].string()));
    }
    EXPECT_EQ(countFurtherFolding(joined).records, files.size() - 1);
}
