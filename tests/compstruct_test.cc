// The comparison output (--of 23) against biosquid's compstruct on the same
// pairs: every Rfam family of the shared data folder gives one reference
// structure per sequence (the consensus pairs each row can form, --of 10),
// and a prediction made from it by a fixed random hand (helices dropped,
// slipped by one position, cut short, pairs added, crossing ones too). Both
// go to ribomorph as BPSEQ records (--all --compare) and to compstruct as
// Stockholm files with a #=GR SS line per sequence (WUSS, pseudoknots as
// letter pairs, counted with -p).
//
// How compstruct counts, read from its output on small cases and checked
// here on every sequence: exactly, its true pairs are those both structures
// hold, so its sensitivity and PPV equal ours. With -m (the slip rule), a
// reference pair counts as found when any predicted pair lies within one
// slip of it, and a predicted pair as true when any reference pair does: a
// predicted pair may thus vouch for two reference pairs (a helix slipped by
// one and one pair shorter is found whole). Ours uses every pair at most once
// (a largest matching), so where that happens our figures are lower; the test
// holds compstruct to its rule and ours to a largest matching (found here by
// plain augmenting paths) on every sequence, and counts where they agree.
// Skipped where compstruct (Debian package biosquid) or the shared data are
// missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/realdata.h"

namespace fs = std::filesystem;

namespace {

using PairList = std::vector<std::pair<int, int>>;  // 0-based, first < second, sorted

struct Structure {
    std::string sequence;
    PairList pairs;
};

// The pairs of a dotbracket line: the four bracket kinds, then letter pairs
// (upper case opens).
PairList bracketPairs(const std::string& line) {
    std::map<char, std::vector<int>> open;
    PairList pairs;
    const std::string opening = "([{<", closing = ")]}>";
    for (int k = 0; k < static_cast<int>(line.size()); ++k) {
        const char c = line[static_cast<std::size_t>(k)];
        char kind = 0;
        bool opens = false;
        if (opening.find(c) != std::string::npos) {
            kind = c;
            opens = true;
        } else if (closing.find(c) != std::string::npos) {
            kind = opening[closing.find(c)];
        } else if (std::isupper(static_cast<unsigned char>(c))) {
            kind = c;
            opens = true;
        } else if (std::islower(static_cast<unsigned char>(c))) {
            kind = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else {
            continue;
        }
        if (opens) {
            open[kind].push_back(k);
        } else if (!open[kind].empty()) {
            pairs.emplace_back(open[kind].back(), k);
            open[kind].pop_back();
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

bool crosses(const std::pair<int, int>& a, const std::pair<int, int>& b) {
    return (a.first < b.first && b.first < a.second && a.second < b.second) ||
           (b.first < a.first && a.first < b.second && b.second < a.second);
}

// WUSS: each pair on the lowest page where it crosses nothing; page 0 as
// <>, the others as letter pairs.
std::string wuss(const PairList& pairs, std::size_t length) {
    std::vector<PairList> pages;
    std::string line(length, '.');
    for (const auto& pair : pairs) {
        std::size_t page = 0;
        while (page < pages.size() &&
               std::any_of(pages[page].begin(), pages[page].end(), [&](const auto& p) { return crosses(p, pair); })) {
            ++page;
        }
        if (page == pages.size()) {
            pages.emplace_back();
        }
        pages[page].push_back(pair);
        line[static_cast<std::size_t>(pair.first)] = page == 0 ? '<' : static_cast<char>('A' + page - 1);
        line[static_cast<std::size_t>(pair.second)] = page == 0 ? '>' : static_cast<char>('a' + page - 1);
    }
    return line;
}

// A prediction made from the reference: each helix (run of stacked pairs)
// kept, dropped, slipped by one position on one side, or cut by its last
// pair; then a few pairs on free positions, crossing or not.
PairList predictionFrom(const PairList& reference, std::size_t length, std::mt19937& rng) {
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::vector<PairList> helices;
    for (const auto& pair : reference) {
        if (!helices.empty() && helices.back().back().first + 1 == pair.first &&
            helices.back().back().second - 1 == pair.second) {
            helices.back().push_back(pair);
        } else {
            helices.push_back({pair});
        }
    }
    std::vector<int> partner(length, -1);
    PairList predicted;
    const auto add = [&](int i, int j) {
        if (i < 0 || j >= static_cast<int>(length) || i >= j || partner[static_cast<std::size_t>(i)] >= 0 ||
            partner[static_cast<std::size_t>(j)] >= 0) {
            return;
        }
        partner[static_cast<std::size_t>(i)] = j;
        partner[static_cast<std::size_t>(j)] = i;
        predicted.emplace_back(i, j);
    };
    for (PairList helix : helices) {
        const double roll = chance(rng);
        if (roll < 0.15) {
            continue;
        }
        int di = 0, dj = 0;
        if (roll < 0.45) {
            const int way = std::uniform_int_distribution<int>(0, 3)(rng);
            (way < 2 ? di : dj) = way % 2 == 0 ? 1 : -1;
        }
        if (helix.size() > 1 && chance(rng) < 0.3) {
            helix.pop_back();
        }
        for (const auto& pair : helix) {
            add(pair.first + di, pair.second + dj);
        }
    }
    const int extra = std::uniform_int_distribution<int>(0, 2)(rng);
    for (int k = 0; k < extra && length > 1; ++k) {
        std::uniform_int_distribution<int> position(0, static_cast<int>(length) - 1);
        const int a = position(rng), b = position(rng);
        add(std::min(a, b), std::max(a, b));
    }
    std::sort(predicted.begin(), predicted.end());
    return predicted;
}

std::string bpseqRecord(const std::string& name, const Structure& s) {
    std::vector<int> partner(s.sequence.size(), 0);
    for (const auto& [i, j] : s.pairs) {
        partner[static_cast<std::size_t>(i)] = j + 1;
        partner[static_cast<std::size_t>(j)] = i + 1;
    }
    std::ostringstream os;
    os << "# " << name << "\n";
    for (std::size_t k = 0; k < s.sequence.size(); ++k) {
        os << k + 1 << " " << s.sequence[k] << " " << partner[k] << "\n";
    }
    return os.str();
}

std::string stockholmRecord(const std::string& name, const Structure& s) {
    return "# STOCKHOLM 1.0\n" + name + " " + s.sequence + "\n#=GR " + name + " SS " +
           wuss(s.pairs, s.sequence.size()) + "\n//\n";
}

bool withinSlip(const std::pair<int, int>& a, const std::pair<int, int>& b) {
    return (a.first == b.first && std::abs(a.second - b.second) <= 1) ||
           (a.second == b.second && std::abs(a.first - b.first) <= 1);
}

// compstruct -m's count: the pairs of one side with a pair of the other
// within one slip.
long long covered(const PairList& side, const PairList& other) {
    long long count = 0;
    for (const auto& pair : side) {
        count += std::any_of(other.begin(), other.end(), [&](const auto& o) { return withinSlip(pair, o); }) ? 1 : 0;
    }
    return count;
}

// The size of a largest matching under the slip rule, by augmenting paths
// from each reference pair in turn.
long long matchingSize(const PairList& reference, const PairList& predicted) {
    std::vector<int> owner(predicted.size(), -1);
    long long size = 0;
    for (std::size_t start = 0; start < reference.size(); ++start) {
        std::vector<bool> seen(predicted.size(), false);
        const std::function<bool(std::size_t)> augment = [&](std::size_t r) {
            for (std::size_t q = 0; q < predicted.size(); ++q) {
                if (!seen[q] && withinSlip(reference[r], predicted[q])) {
                    seen[q] = true;
                    if (owner[q] < 0 || augment(static_cast<std::size_t>(owner[q]))) {
                        owner[q] = static_cast<int>(r);
                        return true;
                    }
                }
            }
            return false;
        };
        size += augment(start) ? 1 : 0;
    }
    return size;
}

long long common(const PairList& a, const PairList& b) {
    PairList both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return static_cast<long long>(both.size());
}

// One sequence as each tool counts it.
struct Figures {
    long long reference = 0, predicted = 0, foundReference = 0, truePredicted = 0;
};

// compstruct's "x/y trusted pairs correctly predicted" and "u/v predicted
// pairs are true", per sequence in order.
std::vector<Figures> compstructFigures(const std::string& text) {
    std::vector<Figures> figures;
    static const std::regex trusted(R"(^\s+(\d+)/(\d+) trusted pairs correctly predicted)");
    static const std::regex predicted(R"(^\s+(\d+)/(\d+) predicted pairs are true)");
    std::istringstream in(text);
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, trusted)) {
            figures.emplace_back();
            figures.back().foundReference = std::stoll(m[1]);
            figures.back().reference = std::stoll(m[2]);
        } else if (std::regex_search(line, m, predicted) && !figures.empty()) {
            figures.back().truePredicted = std::stoll(m[1]);
            figures.back().predicted = std::stoll(m[2]);
        }
    }
    return figures;
}

// Ours: the lines of output id 23 under the header, before the totals.
std::vector<Figures> ribomorphFigures(const std::string& text) {
    std::vector<Figures> figures;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream words(line);
        for (std::string field; std::getline(words, field, '\t');) {
            fields.push_back(field);
        }
        if (fields.size() != 12 || fields[0] == "total") {
            continue;
        }
        Figures f;
        f.reference = std::stoll(fields[2]);
        f.predicted = std::stoll(fields[3]);
        f.foundReference = f.truePredicted = std::stoll(fields[4]);
        figures.push_back(f);
    }
    return figures;
}

// The per-sequence structures of a family: --of 10 in dotbracket.
std::vector<Structure> rowStructures(const fs::path& stockholm, const fs::path& work) {
    const RunResult run = runProgram(RIBOMORPH_BINARY,
                                     {"--if", "10", "-i", stockholm.string(), "--of", "10", "--notation", "dotbracket"},
                                     work);
    EXPECT_EQ(run.exitCode, 0) << stockholm << "\n" << run.err;
    std::vector<Structure> rows;
    std::istringstream in(run.out);
    for (std::string sequence, bracket; std::getline(in, sequence) && std::getline(in, bracket);) {
        rows.push_back(Structure{sequence, bracketPairs(bracket)});
    }
    return rows;
}

TEST(CompstructShared, PerSequenceSensitivityAndPpvAsCompstructCounts) {
    const fs::path rfam = realdata::requireShared("rfam");
    if (rfam.empty()) {
        return;
    }
    const std::string compstruct = realdata::requireTool("compstruct", "biosquid");
    if (compstruct.empty()) {
        return;
    }
    std::vector<fs::path> families;
    for (const auto& entry : fs::directory_iterator(rfam)) {
        if (entry.path().extension() == ".sto") {
            families.push_back(entry.path());
        }
    }
    std::sort(families.begin(), families.end());
    ASSERT_FALSE(families.empty());
    const fs::path work = makeTempFolder("ribomorph-compstruct");
    long long sequences = 0, slipAgreed = 0, pairsUsedTwice = 0, pseudoknotted = 0;
    for (const fs::path& family : families) {
        SCOPED_TRACE(family.filename().string());
        const std::vector<Structure> references = rowStructures(family, work);
        ASSERT_FALSE(references.empty());
        std::mt19937 rng(static_cast<unsigned int>(references.size()) * 7919u + 17u);
        std::vector<Structure> predictions;
        std::ofstream refBpseq(work / "ref.bpseq"), predBpseq(work / "pred.bpseq");
        std::ofstream refSto(work / "ref.sto"), predSto(work / "pred.sto");
        for (std::size_t k = 0; k < references.size(); ++k) {
            const std::string name = "s" + std::to_string(k + 1);
            predictions.push_back(
                Structure{references[k].sequence, predictionFrom(references[k].pairs, references[k].sequence.size(), rng)});
            refBpseq << bpseqRecord(name, references[k]);
            predBpseq << bpseqRecord(name, predictions[k]);
            refSto << stockholmRecord(name, references[k]);
            predSto << stockholmRecord(name, predictions[k]);
        }
        refBpseq.close();
        predBpseq.close();
        refSto.close();
        predSto.close();
        for (const bool slip : {false, true}) {
            SCOPED_TRACE(slip ? "--slip 1 / -m" : "exact");
            std::vector<std::string> args = {"--if", "9", "-i", "pred.bpseq", "--all", "--of", "23",
                                              "--compare", "ref.bpseq", "--compare-if", "9"};
            std::vector<std::string> theirArgs = {"--quiet", "-p"};
            if (slip) {
                args.insert(args.end(), {"--slip", "1"});
                theirArgs.push_back("-m");
            }
            theirArgs.insert(theirArgs.end(), {"ref.sto", "pred.sto"});
            const RunResult ours = runProgram(RIBOMORPH_BINARY, args, work);
            ASSERT_EQ(ours.exitCode, 0) << ours.err;
            const RunResult theirs = runProgram(compstruct, theirArgs, work);
            ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
            const std::vector<Figures> our = ribomorphFigures(ours.out);
            const std::vector<Figures> their = compstructFigures(theirs.out);
            ASSERT_EQ(our.size(), references.size());
            ASSERT_EQ(their.size(), references.size());
            for (std::size_t k = 0; k < references.size(); ++k) {
                const PairList& r = references[k].pairs;
                const PairList& p = predictions[k].pairs;
                SCOPED_TRACE("sequence " + std::to_string(k + 1));
                ASSERT_EQ(their[k].reference, static_cast<long long>(r.size()));
                ASSERT_EQ(their[k].predicted, static_cast<long long>(p.size()));
                ASSERT_EQ(our[k].reference, their[k].reference);
                ASSERT_EQ(our[k].predicted, their[k].predicted);
                if (!slip) {
                    ASSERT_EQ(their[k].foundReference, common(r, p));
                    ASSERT_EQ(their[k].truePredicted, common(r, p));
                    ASSERT_EQ(our[k].foundReference, their[k].foundReference);
                    ++sequences;
                    pseudoknotted += wuss(r, references[k].sequence.size()).find('A') != std::string::npos ? 1 : 0;
                    continue;
                }
                ASSERT_EQ(their[k].foundReference, covered(r, p));
                ASSERT_EQ(their[k].truePredicted, covered(p, r));
                ASSERT_EQ(our[k].foundReference, matchingSize(r, p));
                if (their[k].foundReference == our[k].foundReference && their[k].truePredicted == our[k].foundReference) {
                    ++slipAgreed;
                } else {
                    ++pairsUsedTwice;
                }
            }
        }
    }
    fs::remove_all(work);
    std::cout << sequences << " sequences (" << pseudoknotted << " with pseudoknots): exact figures equal; with the "
              << "slip, " << slipAgreed << " equal and " << pairsUsedTwice
              << " lower where compstruct uses a pair twice" << std::endl;
    // Both kinds occur: the test sees the rules agree and differ.
    EXPECT_GT(slipAgreed, 0);
    EXPECT_GT(pairsUsedTwice, 0);
}

}  // namespace
