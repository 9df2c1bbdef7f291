// Files of other tools from the shared real-data folder beside the clone
// (../shared/data/rna): RNA STRAND entries read as BPSEQ, as dot-parens and
// as CT must agree; Rfam Stockholm files must give the rows of their aligned
// FASTA twins. Skipped when the folder is absent.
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
#include "tools2/StringTools.h"

using structfix::pairsOf;

using structfix::slurp;

namespace {

const std::string kShared = std::string(RIBOMORPH_SOURCE_DIR) + "/../shared/data/rna";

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

TEST(RealDataOtherFormats, RnaStrandBpseqDotParensAndCtAgree) {
    const std::string dir = kShared + "/structures/rnastrand/";
    if (!std::filesystem::exists(dir)) {
        GTEST_SKIP() << "no shared data at " << dir;
    }
    for (const StrandEntry& entry : kStrand) {
        SCOPED_TRACE(entry.id);
        structfix::CerrCapture quiet;

        std::istringstream bpseqIn(slurp(dir + entry.id + ".bpseq"));
        std::string bpseqSequence;
        unsigned int further = 99;
        const Vec<int> partners = readBpseq(bpseqIn, bpseqSequence, further);
        const Vec<Stem> fromBpseq = convertConnectionsToStems(partners, 1, bpseqSequence);
        EXPECT_EQ(further, 0u);

        std::istringstream ctIn(slurp(dir + entry.id + ".derived.ct"));
        std::string ctSequence;
        Vec<Stem> fromCt;
        readCtSingle(ctIn, fromCt, ctSequence, 1);

        EXPECT_FALSE(bpseqSequence.empty());
        EXPECT_EQ(bpseqSequence, ctSequence);
        EXPECT_EQ(pairsOf(fromBpseq).size(), entry.pairs);
        EXPECT_EQ(pairsOf(fromBpseq), pairsOf(fromCt));

        std::istringstream dpIn(slurp(dir + entry.id + ".dp"));
        std::string dpSequence;
        const Vec<Stem> fromDp = StemTools::readRNAfold(dpIn, dpSequence);
        EXPECT_EQ(upper(dpSequence), bpseqSequence);
        EXPECT_EQ(pairsOf(fromDp), pairsOf(fromBpseq));
        EXPECT_EQ(quiet.text(), "");
    }
}

TEST(RealDataOtherFormats, RfamStockholmGivesTheRowsOfItsAlignedFasta) {
    const std::string dir = kShared + "/rfam/";
    if (!std::filesystem::exists(dir)) {
        GTEST_SKIP() << "no shared data at " << dir;
    }
    unsigned int families = 0;
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
        if (file.path().extension() != ".sto") {
            continue;
        }
        ++families;
        const std::string base = file.path().stem().string();
        SCOPED_TRACE(base);
        std::istringstream stoIn(slurp(file.path().string()));
        SimpleSequenceAlignment fromSto;
        unsigned int left = 99;
        const std::string ssCons = fromSto.readStockholm(stoIn, left);
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(ssCons, trimWhiteSpaceFromString(slurp(dir + base + ".sscons.txt")));
        // every WUSS pair of the consensus, pseudoknot letters included
        const std::map<std::string, std::size_t> pairs = {
            {"tRNA", 21},  {"Vault", 19},         {"snR75", 0}, {"Plant_SRP", 123},   {"U1", 40},
            {"U3", 59},    {"rnaseP-eubact", 453}, {"ssu", 462}, {"tRNA1415G", 28}, {"SSU_bacteria", 480},
            {"tRNA-DF6280", 21}};
        unsigned int classes = 0;
        const CellList cells = secToCells(ssCons, classes);
        if (pairs.count(base) > 0) {
            EXPECT_EQ(cells.size(), pairs.at(base));
        }

        std::istringstream afaIn(slurp(dir + base + ".afa"));
        SimpleSequenceAlignment fromAfa;
        fromAfa.readFasta(afaIn);
        ASSERT_EQ(fromSto.size(), fromAfa.size());
        for (unsigned int k = 0; k < fromSto.size(); ++k) {
            ASSERT_EQ(fromSto.getName(k), fromAfa.getName(k)) << k;
            ASSERT_EQ(fromSto.getSequence(k), fromAfa.getSequence(k)) << k;
        }
    }
    EXPECT_GT(families, 0u);
}

TEST(RealDataOtherFormats, MultiAlignmentFileGivesItsFirstAlignmentAndCountsTheRest) {
    const std::string multi = kShared + "/multi/4.sto";
    if (!std::filesystem::exists(multi)) {
        GTEST_SKIP() << "no shared data at " << multi;
    }
    std::istringstream in(slurp(multi));
    SimpleSequenceAlignment first;
    unsigned int left = 0;
    first.readStockholm(in, left);
    EXPECT_EQ(left, 3u);

    std::istringstream alone(slurp(kShared + "/rfam/tRNA.sto"));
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
