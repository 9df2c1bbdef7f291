// Files of other tools: Rfam Stockholm files must give the rows of their
// aligned FASTA twins (the copies in tests/data, and every family of the
// shared data folder beside the clone); RNA STRAND entries of the shared
// folder read as BPSEQ, as dot-parens and as CT must agree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "consensus2/SimpleSequenceAlignment.h"
#include "consensus2/bpseq.h"
#include "consensus2/stemhelp.h"
#include "structure_fixtures.h"
#include "support/realdata.h"
#include "tools2/StringTools.h"
#include "support/heard.h"

using structfix::pairsOf;

using structfix::slurp;

namespace {

std::string upper(std::string s) {
    upperCase(s);
    return s;
}

struct StrandEntry {
    std::string id;
    std::size_t pairs;  // as the database's own header counts them
};

// TMR_00007 and CRW_00492 write pairs with {} and letter pairs up to Kk.
const std::vector<StrandEntry> kStrand = {
    {"SPR_00001", 21}, {"PDB_00045", 23},  {"SRP_00001", 40}, {"ASE_00001", 75},
    {"TMR_00007", 108}, {"RFA_00632", 28}, {"PDB_00005", 14}, {"PDB_00018", 20},
    {"NDB_00001", 8},  {"CRW_01516", 40},  {"CRW_00110", 478}, {"CRW_00492", 869},
};

}  // namespace

TEST(RealDataOtherFormatsShared, RnaStrandBpseqDotParensAndCtAgree) {
    const std::filesystem::path folder = realdata::requireShared("structures/rnastrand");
    if (folder.empty()) {
        return;
    }
    const std::string dir = folder.string() + "/";
    for (const StrandEntry& entry : kStrand) {
        SCOPED_TRACE(entry.id);
        testhelp::Heard heard;

        std::istringstream bpseqIn(slurp(dir + entry.id + ".bpseq"));
        std::string bpseqSequence;
        unsigned int further = 99;
        const Vec<int> partners = readBpseq(bpseqIn, bpseqSequence, further);
        const Vec<Stem> fromBpseq = convertConnectionsToStems(partners, 1, bpseqSequence);
        EXPECT_EQ(further, 0u);

        std::istringstream ctIn(slurp(dir + entry.id + ".derived.ct"));
        std::string ctSequence;
        Vec<Stem> fromCt;
        readCtSingle(ctIn, fromCt, ctSequence, 1, heard);

        EXPECT_FALSE(bpseqSequence.empty());
        // The CT reader upper-cases; BPSEQ keeps the letters as they stand.
        EXPECT_EQ(upper(bpseqSequence), ctSequence);
        EXPECT_EQ(pairsOf(fromBpseq).size(), entry.pairs);
        EXPECT_EQ(pairsOf(fromBpseq), pairsOf(fromCt));

        std::istringstream dpIn(slurp(dir + entry.id + ".dp"));
        std::string dpSequence;
        const Vec<Stem> fromDp = StemTools::readRNAfold(dpIn, dpSequence, heard);
        EXPECT_EQ(dpSequence, bpseqSequence);
        EXPECT_EQ(pairsOf(fromDp), pairsOf(fromBpseq));
        EXPECT_EQ(heard.errors(), "");
    }
}

namespace {

// Every WUSS pair of each family's consensus, pseudoknot letters included.
const std::map<std::string, std::size_t> kConsensusPairs = {
    {"tRNA", 21}, {"Vault", 19},          {"snR75", 0}, {"Plant_SRP", 123}, {"U1", 40},
    {"U3", 59},   {"rnaseP-eubact", 453}, {"ssu", 462}, {"tRNA1415G", 28},  {"SSU_bacteria", 480},
    {"tRNA-DF6280", 21}};

// Reads the family's Stockholm file and checks it against its .sscons.txt
// and its .afa: every Stockholm row is the aligned FASTA row of the same
// index. Gives the rows of both.
std::pair<unsigned int, unsigned int> checkStockholmAgainstTwins(const std::string& dir, const std::string& family) {
    SCOPED_TRACE(family);
    std::istringstream stoIn(slurp(dir + family + ".sto"));
    SimpleSequenceAlignment fromSto;
    unsigned int left = 99;
    const std::string ssCons = fromSto.readStockholm(stoIn, left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(ssCons, trimWhiteSpaceFromString(slurp(dir + family + ".sscons.txt")));
    unsigned int classes = 0;
    testhelp::Heard heard;
    const CellList cells = secToCells(ssCons, classes, heard);
    if (kConsensusPairs.count(family) > 0) {
        EXPECT_EQ(cells.size(), kConsensusPairs.at(family));
    }

    std::istringstream afaIn(slurp(dir + family + ".afa"));
    SimpleSequenceAlignment fromAfa;
    fromAfa.readFasta(afaIn, heard);
    EXPECT_GT(fromSto.size(), 0u);
    EXPECT_LE(fromSto.size(), fromAfa.size());
    for (unsigned int k = 0; k < fromSto.size() && k < fromAfa.size(); ++k) {
        if (fromSto.getName(k) != fromAfa.getName(k) || fromSto.getSequence(k) != fromAfa.getSequence(k)) {
            ADD_FAILURE() << "row " << k << ": " << fromSto.getName(k) << " against " << fromAfa.getName(k);
            break;
        }
    }
    return {fromSto.size(), fromAfa.size()};
}

}  // namespace

// The copies of the Stockholm files hold the first four rows of the
// alignment, the copies of the aligned FASTA all of them (tRNA: the first 60).
TEST(RealDataOtherFormats, RfamStockholmCopiesGiveTheFirstRowsOfTheirAlignedFasta) {
    const std::string dir = realdata::copied("rfam").string() + "/";
    const std::map<std::string, unsigned int> afaRowsOf = {{"tRNA", 60},      {"Vault", 75}, {"snR75", 62},
                                                           {"Plant_SRP", 64}, {"U1", 100},   {"U3", 21}};
    for (const auto& [family, rows] : afaRowsOf) {
        const auto [stoRows, afaRows] = checkStockholmAgainstTwins(dir, family);
        EXPECT_EQ(stoRows, 4u) << family;
        EXPECT_EQ(afaRows, rows) << family;
    }
}

TEST(RealDataOtherFormatsShared, RfamStockholmGivesTheRowsOfItsAlignedFasta) {
    const std::filesystem::path folder = realdata::requireShared("rfam");
    if (folder.empty()) {
        return;
    }
    const std::string dir = folder.string() + "/";
    unsigned int families = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        if (file.path().extension() != ".sto") {
            continue;
        }
        ++families;
        const std::string family = file.path().stem().string();
        const auto [stoRows, afaRows] = checkStockholmAgainstTwins(dir, family);
        EXPECT_EQ(stoRows, afaRows) << family;
    }
    EXPECT_EQ(families, kConsensusPairs.size());
}

// Its first alignment is the shared folder's tRNA.sto, all 967 rows.
TEST(RealDataOtherFormatsShared, MultiAlignmentFileGivesItsFirstAlignmentAndCountsTheRest) {
    const std::filesystem::path multi = realdata::requireShared("multi/4.sto");
    if (multi.empty()) {
        return;
    }
    const std::filesystem::path single = realdata::requireShared("rfam/tRNA.sto");
    if (single.empty()) {
        return;
    }
    std::istringstream in(slurp(multi.string()));
    SimpleSequenceAlignment first;
    unsigned int left = 0;
    first.readStockholm(in, left);
    EXPECT_EQ(left, 3u);

    std::istringstream alone(slurp(single.string()));
    SimpleSequenceAlignment tRna;
    unsigned int none = 99;
    tRna.readStockholm(alone, none);
    EXPECT_EQ(none, 0u);
    ASSERT_EQ(first.size(), tRna.size());
    for (unsigned int k = 0; k < first.size(); ++k) {
        ASSERT_EQ(first.getName(k), tRna.getName(k));
        ASSERT_EQ(first.getSequence(k), tRna.getSequence(k));
    }
}
