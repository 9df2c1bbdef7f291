// Properties of the bracket writers, checked on what the program writes:
// every structure written in each notation (output ids 2, 7, 17 and 20;
// classic, dotbracket, wuss) reads back through the program's own readers
// (bracket files and folding records) to the pairs it came from, or, when it
// needs more letters or pages than the notation has, the run fails with the
// notation's message and writes nothing. No bracket string the program writes
// holds a character outside its notation's alphabet, whatever the structure.
// Generated structures (seeded), the real structures copied into tests/data
// and those of the shared data folder beside the clone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "consensus2/SimpleSequenceAlignment.h"
#include "consensus2/bpseq.h"
#include "consensus2/stemhelp.h"
#include "support/process.h"
#include "support/realdata.h"
#include "support/heard.h"
#include "support/textlines.h"

namespace fs = std::filesystem;

namespace {

using PairSet = std::set<std::pair<int, int>>;

const char* const kNotations[] = {"classic", "dotbracket", "wuss"};

const std::string kTooManyLetters =
    "The structure needs more than the 26 letters A to Z of the classic notation for its crossing helices: "
    "write it with --notation dotbracket.\n";
const std::string kTooManyDotBracketPages =
    "The structure needs more than the 30 bracket kinds of the dotbracket notation ((), [], {}, <> and the letter "
    "pairs Aa to Zz): it cannot be written in it.\n";
const std::string kTooManyWussPages =
    "The structure needs more than the 27 bracket kinds of the wuss notation (<> and the letter pairs Aa to Zz): "
    "it cannot be written in it.\n";

const std::string& refusalOf(const std::string& notation) {
    if (notation == "classic") {
        return kTooManyLetters;
    }
    return notation == "wuss" ? kTooManyWussPages : kTooManyDotBracketPages;
}

// The characters a bracket string of the notation may hold; the Stockholm
// writer (output id 11) closes classic letters in lower case.
std::string alphabetOf(const std::string& notation, int outputId = 0) {
    std::string upper, lower;
    for (char c = 'A'; c <= 'Z'; ++c) {
        upper.push_back(c);
        lower.push_back(static_cast<char>(c - 'A' + 'a'));
    }
    if (notation == "classic") {
        return outputId == 11 ? "-()" + upper + lower : "-()" + upper;
    }
    if (notation == "wuss") {
        return ".<>" + upper + lower;
    }
    return ".()[]{}<>" + upper + lower;
}

using textlines::linesOf;

PairSet pairsOfCells(const CellList& cells) {
    return PairSet(cells.begin(), cells.end());
}

PairSet pairsOfStems(const Vec<Stem>& stems, unsigned int size) {
    return pairsOfCells(cellsFromStems(stems, size));
}

PairSet pairsOfPartners(const Vec<int>& partners) {
    PairSet pairs;
    for (std::size_t i = 0; i < partners.size(); ++i) {
        if (partners[i] > static_cast<int>(i)) {
            pairs.emplace(static_cast<int>(i), partners[i]);
        }
    }
    return pairs;
}

// The pairs of a written record, read back by the reader of bracket files
// (ids 2 and 7) or of folding records (ids 17 and 20).
PairSet readBack(int outputId, const std::string& text, unsigned int length) {
    std::istringstream in(text);
    if (outputId == 2 || outputId == 7) {
        unsigned int classes = 0, readLength = 0;
        testhelp::Heard heard;
        const Vec<Stem> stems = stemsFromBracketFasta(in, classes, readLength, heard);
        EXPECT_EQ(readLength, length);
        return pairsOfStems(stems, readLength);
    }
    std::string sequence;
    testhelp::Heard heard;
    const Vec<Stem> stems = StemTools::readRNAfold(in, sequence, heard);
    EXPECT_EQ(sequence.size(), length);
    return pairsOfStems(stems, static_cast<unsigned int>(sequence.size()));
}

// The bracket line of a written record.
std::string bracketLine(int outputId, const std::string& text) {
    const std::vector<std::string> lines = linesOf(text);
    const std::size_t index = outputId == 7 ? 0 : (outputId == 20 ? 2 : 1);
    return index < lines.size() ? lines[index] : std::string();
}

// What the runs of one test covered.
struct Tally {
    std::set<std::string> written;  // notations with a written structure
    std::set<std::string> refused;  // notations with a refusal
};

// Writes the input in every notation with the output ids (2, 7, 17 and 20;
// an alignment's consensus only 2 and 7, the others write one molecule) and
// checks the properties against the pairs it holds.
void checkEveryNotation(const fs::path& workDir, const std::vector<std::string>& inputArgs, const PairSet& pairs,
                        unsigned int length, const std::string& label, Tally& tally,
                        const std::vector<int>& ids = {2, 7, 17, 20}) {
    for (const char* notation : kNotations) {
        for (int id : ids) {
            std::vector<std::string> args = inputArgs;
            args.insert(args.end(), {"--of", std::to_string(id), "--notation", notation});
            const RunResult r = runProgram(RIBOMORPH_BINARY, args, workDir);
            const std::string where = label + " --of " + std::to_string(id) + " --notation " + notation;
            ASSERT_EQ(r.signal, 0) << where;
            if (r.exitCode != 0) {
                EXPECT_EQ(r.exitCode, 1) << where;
                EXPECT_EQ(r.out, "") << where;
                EXPECT_EQ(r.err, refusalOf(notation)) << where;
                tally.refused.insert(notation);
                continue;
            }
            tally.written.insert(notation);
            const std::string bracket = bracketLine(id, r.out);
            EXPECT_EQ(bracket.size(), length) << where;
            EXPECT_EQ(bracket.find_first_not_of(alphabetOf(notation)), std::string::npos) << where << "\n" << bracket;
            EXPECT_EQ(readBack(id, r.out, length), pairs) << where << "\n" << r.out;
        }
    }
}

// A structure of up to a hundred helices placed at random where their
// positions are free, so that they nest and cross in many ways; no position
// is in two pairs.
// Now and then the structure starts with a bundle of helices that cross one
// another pairwise, enough to reach the limits of the notations.
std::vector<int> randomPartners(std::mt19937& rng, int n, int helices) {
    auto range = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<int> partner(static_cast<std::size_t>(n), -1);
    const int bundle = range(0, 1) == 0 ? range(20, 34) : 0;
    const int bundleLength = range(1, 2);
    if (bundle > 0 && 2 * bundle * bundleLength + 10 < n) {
        const int base = range(0, n - 2 * bundle * bundleLength - 10);
        for (int k = 0; k < bundle; ++k) {
            const int start = base + k * bundleLength;
            const int stop = base + bundle * bundleLength + 5 + k * bundleLength + bundleLength - 1;
            for (int t = 0; t < bundleLength; ++t) {
                partner[static_cast<std::size_t>(start + t)] = stop - t;
                partner[static_cast<std::size_t>(stop - t)] = start + t;
            }
        }
    }
    for (int h = 0; h < helices; ++h) {
        const int length = range(1, 6);
        const int i = range(0, n - 2 * length - 2);
        const int j = range(i + 2 * length + 1, n - 1);
        bool free = true;
        for (int k = 0; k < length; ++k) {
            free = free && partner[static_cast<std::size_t>(i + k)] < 0 && partner[static_cast<std::size_t>(j - k)] < 0;
        }
        if (!free) {
            continue;
        }
        for (int k = 0; k < length; ++k) {
            partner[static_cast<std::size_t>(i + k)] = j - k;
            partner[static_cast<std::size_t>(j - k)] = i + k;
        }
    }
    return partner;
}

std::string bpseqText(const std::string& sequence, const std::vector<int>& partner) {
    std::ostringstream os;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        os << i + 1 << ' ' << sequence[i] << ' ' << partner[i] + 1 << '\n';
    }
    return os.str();
}

TEST(NotationProperty, GeneratedStructuresReadBackOrAreRefused) {
    const fs::path workDir = makeTempFolder("ribomorph-notation");
    ASSERT_FALSE(workDir.empty());
    Tally tally;
    std::mt19937 rng(20240611);
    for (int round = 0; round < 40; ++round) {
        const int n = std::uniform_int_distribution<int>(30, 400)(rng);
        const int helices = std::uniform_int_distribution<int>(1, 100)(rng);
        const std::vector<int> partner = randomPartners(rng, n, helices);
        std::string sequence;
        for (int i = 0; i < n; ++i) {
            sequence.push_back("ACGU"[std::uniform_int_distribution<int>(0, 3)(rng)]);
        }
        std::ofstream(workDir / "s.bpseq") << bpseqText(sequence, partner);
        checkEveryNotation(workDir, {"--if", "9", "-i", "s.bpseq"}, pairsOfPartners(Vec<int>(partner)),
                           static_cast<unsigned int>(n), "round " + std::to_string(round), tally);
    }
    fs::remove_all(workDir);
    // The generated structures reach both sides of every notation's limit.
    for (const char* notation : kNotations) {
        EXPECT_EQ(tally.written.count(notation), 1u) << notation;
        EXPECT_EQ(tally.refused.count(notation), 1u) << notation;
    }
}

std::vector<fs::path> filesIn(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == extension && name.find(".derived.") == std::string::npos) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The pairs and the length of a real file, as the library's reader of its
// input id finds them.
struct Known {
    PairSet pairs;
    unsigned int length = 0;
};

Known readKnown(const fs::path& file, const std::string& inputId) {
    std::ifstream in(file);
    Known known;
    if (inputId == "9") {
        std::string sequence;
        unsigned int further = 0;
        known.pairs = pairsOfPartners(readBpseq(in, sequence, further));
        known.length = static_cast<unsigned int>(sequence.size());
    } else if (inputId == "10") {
        SimpleSequenceAlignment alignment;
        unsigned int further = 0;
        const std::string ssCons = alignment.readStockholm(in, further);
        unsigned int classes = 0;
        testhelp::Heard heard;
        known.pairs = pairsOfCells(secToCells(ssCons, classes, heard));
        known.length = alignment.getLength();
    } else {
        Vec<Stem> stems;
        std::string sequence;
        if (inputId == "4") {
            testhelp::Heard heard;
            readCtSingle(in, stems, sequence, 1, heard);
        } else {
            testhelp::Heard heard;
            stems = StemTools::readRNAfold(in, sequence, heard);
        }
        known.length = static_cast<unsigned int>(sequence.size());
        known.pairs = pairsOfStems(stems, known.length);
    }
    return known;
}

// Every file of the folder with the extension, read with the input id,
// written in every notation.
void checkEveryFileIn(const fs::path& folder, const std::string& extension, const std::string& inputId) {
    const std::vector<fs::path> files = filesIn(folder, extension);
    ASSERT_FALSE(files.empty()) << "no " << extension << " file in " << folder;
    const fs::path workDir = makeTempFolder("ribomorph-notation");
    ASSERT_FALSE(workDir.empty());
    Tally tally;
    for (const fs::path& file : files) {
        const Known known = readKnown(file, inputId);
        checkEveryNotation(workDir, {"--if", inputId, "-i", file.string()}, known.pairs, known.length,
                           file.filename().string(), tally,
                           inputId == "10" ? std::vector<int>{2, 7} : std::vector<int>{2, 7, 17, 20});
    }
    fs::remove_all(workDir);
}

TEST(NotationProperty, RfamConsensusCopiesReadBack) {
    checkEveryFileIn(realdata::copied("rfam"), ".sto", "10");
}

TEST(NotationProperty, GenomeCopyReadsBack) {
    checkEveryFileIn(realdata::copied("long"), ".ct", "4");
}

TEST(NotationProperty, RiboswitchCopyReadsBack) {
    checkEveryFileIn(realdata::copied("probing"), ".db", "8");
}

TEST(NotationPropertyShared, RnaStrandStructuresReadBack) {
    const fs::path folder = realdata::requireShared("structures/rnastrand");
    if (!folder.empty()) {
        checkEveryFileIn(folder, ".bpseq", "9");
    }
}

TEST(NotationPropertyShared, RfamConsensusStructuresReadBack) {
    const fs::path folder = realdata::requireShared("rfam");
    if (!folder.empty()) {
        checkEveryFileIn(folder, ".sto", "10");
    }
}

TEST(NotationPropertyShared, GenomeStructuresReadBack) {
    const fs::path folder = realdata::requireShared("structures/long");
    if (!folder.empty()) {
        checkEveryFileIn(folder, ".ct", "4");
    }
}

// Region lists hold any stems: overlapping, sharing positions, reversed,
// paired with themselves, empty. Whatever the run does, a bracket string it
// writes holds only characters of its notation.
TEST(NotationProperty, WrittenBracketStringsStayInTheirAlphabet) {
    const fs::path workDir = makeTempFolder("ribomorph-notation");
    ASSERT_FALSE(workDir.empty());
    std::mt19937 rng(77);
    auto range = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    unsigned int written = 0;
    for (int round = 0; round < 60; ++round) {
        const int n = range(4, 120);
        std::ostringstream regions;
        const int count = range(0, 60);
        for (int k = 0; k < count; ++k) {
            const int length = range(0, 4);
            int start = range(1, n), stop = range(1, n);
            if (range(0, 3) == 0) {
                std::swap(start, stop);
            }
            // keep every pair inside the sequence
            start = std::min(start, n - std::max(0, length - 1));
            stop = std::max(stop, length);
            regions << ' ' << k + 1 << " )\t" << start << '\t' << stop << '\t' << length << "\t0\t\t\n";
        }
        std::ofstream(workDir / "r.txt") << regions.str();
        std::string rows;
        for (int r = 0; r < 2; ++r) {
            rows += ">row" + std::to_string(r) + "\n";
            for (int i = 0; i < n; ++i) {
                rows.push_back("ACGU-"[range(0, 4)]);
            }
            rows += "\n";
        }
        std::ofstream(workDir / "a.fa") << rows;
        for (const char* notation : kNotations) {
            for (int id : {2, 7, 10, 11, 13, 17, 20}) {
                const RunResult r = runProgram(
                    RIBOMORPH_BINARY,
                    {"--if", "1", "-i", "r.txt", "-a", "a.fa", "--of", std::to_string(id), "--notation", notation},
                    workDir);
                ASSERT_EQ(r.signal, 0);
                if (r.exitCode != 0) {
                    EXPECT_EQ(r.out, "") << "a refused structure leaves no output";
                    continue;
                }
                ++written;
                const std::vector<std::string> lines = linesOf(r.out);
                std::vector<std::string> brackets;
                if (id == 10 || id == 13) {
                    for (std::size_t k = 1; k < lines.size(); k += 2) {
                        brackets.push_back(lines[k]);
                    }
                } else if (id == 11) {
                    for (const std::string& line : lines) {
                        if (line.rfind("#=GC SS_cons", 0) == 0) {
                            brackets.push_back(line.substr(line.find_last_of(' ') + 1));
                        }
                    }
                } else {
                    brackets.push_back(bracketLine(id, r.out));
                }
                ASSERT_FALSE(brackets.empty()) << r.out;
                for (const std::string& b : brackets) {
                    EXPECT_EQ(b.find_first_not_of(alphabetOf(notation, id)), std::string::npos)
                        << "--of " << id << " --notation " << notation << "\n" << regions.str() << b;
                }
            }
        }
    }
    EXPECT_GT(written, 0u);
    fs::remove_all(workDir);
}

// The README shows this entry in the three notations.
TEST(NotationPropertyShared, ReadmeExampleOfTheThreeNotations) {
    const fs::path file = realdata::requireShared("structures/rnastrand/PDB_00005.bpseq");
    if (file.empty()) {
        return;
    }
    const fs::path workDir = makeTempFolder("ribomorph-notation");
    fs::copy_file(file, workDir / "PDB_00005.bpseq");
    const std::string head = ">PDB_00005\nGGGAGCUCAACUCUCCCCCCCUUUUCCGAGGGUCAUCGGAACCA\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"classic", "(((((-------)))))AAA---((((((AAA---))))))---\n"},
        {"dotbracket", "(((((.......)))))[[[...((((((]]]...))))))...\n"},
        {"wuss", "<<<<<.......>>>>>AAA...<<<<<<aaa...>>>>>>...\n"},
    };
    for (const auto& [notation, bracket] : cases) {
        const RunResult r = runProgram(
            RIBOMORPH_BINARY, {"--if", "9", "-i", "PDB_00005.bpseq", "--of", "20", "--notation", notation}, workDir);
        EXPECT_EQ(r.exitCode, 0) << notation << "\n" << r.err;
        EXPECT_EQ(r.out, head + bracket) << notation;
    }
    fs::remove_all(workDir);
}

// The consensus line of a Stockholm file (its pieces joined).
std::string consensusOf(const std::string& text) {
    std::string consensus;
    for (const std::string& line : linesOf(text)) {
        if (line.rfind("#=GC SS_cons", 0) == 0) {
            consensus += line.substr(line.find_last_of(' ') + 1);
        }
    }
    return consensus;
}

// The pairs of the bracket kinds given (one nested page, one stack).
PairSet pairsOfKinds(const std::string& bracket, const std::string& opening, const std::string& closing) {
    PairSet pairs;
    std::vector<int> open;
    for (std::size_t i = 0; i < bracket.size(); ++i) {
        if (opening.find(bracket[i]) != std::string::npos) {
            open.push_back(static_cast<int>(i));
        } else if (closing.find(bracket[i]) != std::string::npos && !open.empty()) {
            pairs.emplace(open.back(), static_cast<int>(i));
            open.pop_back();
        }
    }
    return pairs;
}

// rnaseP-eubact has two pseudoknot pages (letters), one of them of more
// pairs than some helices of its nested part. Written from the Stockholm
// file, the nested part is the input's: its bracket kinds in a Stockholm
// file in each notation, and the first page of the dotbracket and wuss
// bracket lines.
TEST(NotationPropertyShared, RnasePNestedPartStaysTheInputs) {
    const fs::path file = realdata::requireShared("rfam/rnaseP-eubact.sto");
    if (file.empty()) {
        return;
    }
    std::ifstream in(file);
    std::ostringstream original;
    original << in.rdbuf();
    const PairSet nested = pairsOfKinds(consensusOf(original.str()), "([{<", ")]}>");
    ASSERT_GT(nested.size(), 100u);
    struct Case {
        std::string notation;
        std::string outputId;
        std::string opening, closing;  // the nested part in the output
    };
    const std::vector<Case> cases = {
        {"classic", "11", "([{<", ")]}>"}, {"dotbracket", "11", "([{<", ")]}>"}, {"wuss", "11", "([{<", ")]}>"},
        {"dotbracket", "7", "(", ")"},     {"wuss", "7", "<", ">"},
    };
    for (const Case& c : cases) {
        const RunResult r = runProgram(
            RIBOMORPH_BINARY, {"--if", "10", "-i", file.string(), "--of", c.outputId, "--notation", c.notation},
            file.parent_path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string bracket = c.outputId == "11" ? consensusOf(r.out) : linesOf(r.out).at(0);
        EXPECT_EQ(pairsOfKinds(bracket, c.opening, c.closing), nested) << c.notation << " --of " << c.outputId;
    }
}

}  // namespace
