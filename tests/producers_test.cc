// What folding programs write, read with --if auto --all: every file of the
// shared producers folder (six programs in each of their structure-writing
// modes; its README gives every command) and the producer-style files of
// tests/data/producers (other sequences and other options' layouts, written
// here as the programs lay them out), each checked record by record against
// a reading of the producer's layout written here, apart from the program's
// own readers: the records a user means (one per structure of a suboptimal
// set, per local structure of RNALfold, per duplex of RNAduplex), each one's
// name where the layout gives one, its sequence, where its strands start and
// its pairs. A file that holds no structure (efn2's energies, EternaFold's
// posteriors, the input sequences, the README) must be refused.
//
// The layout of a file is told by its name, PREFIX.PROGRAM_MODE[.K].EXT, as
// in the folder's README.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/realdata.h"
#include "support/textlines.h"

namespace fs = std::filesystem;
using textlines::linesOf;
using textlines::wordsOf;

namespace {

using Pairs = std::set<std::pair<int, int>>;

struct Record {
    std::string name;      // empty: the layout gives none
    std::string sequence;  // without strand marks; empty for a duplex
    std::vector<int> strandStarts;
    Pairs pairs;
};

// What the file holds: its records, or no structure at all.
struct Expected {
    bool noStructure = false;
    std::vector<Record> records;
};

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    const std::size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The strand marks out of a line: where each strand after the first starts.
std::string withoutMarks(const std::string& line, std::vector<int>* starts = nullptr) {
    std::string out;
    for (char c : line) {
        if (c == '&' || c == '+') {
            if (starts != nullptr) {
                starts->push_back(static_cast<int>(out.size()));
            }
        } else {
            out += c;
        }
    }
    return out;
}

// The pairs of dot-bracket with every bracket kind and letter pages (upper
// case opens), strand marks left out; 0-based.
Pairs bracketPairs(const std::string& structure) {
    const std::string s = withoutMarks(structure);
    const std::string opening = "([{<";
    const std::string closing = ")]}>";
    std::map<int, std::vector<int>> open;
    Pairs pairs;
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
        int kind = -1;
        bool closes = false;
        if (opening.find(static_cast<char>(c)) != std::string::npos) {
            kind = static_cast<int>(opening.find(static_cast<char>(c)));
        } else if (closing.find(static_cast<char>(c)) != std::string::npos) {
            kind = static_cast<int>(closing.find(static_cast<char>(c)));
            closes = true;
        } else if (std::isalpha(c) != 0) {
            kind = 10 + std::tolower(c);
            closes = std::islower(c) != 0;
        }
        if (kind < 0) {
            continue;
        }
        if (!closes) {
            open[kind].push_back(i);
        } else if (!open[kind].empty()) {
            pairs.insert({open[kind].back(), i});
            open[kind].pop_back();
        }
    }
    return pairs;
}

bool isBracketLine(const std::string& line) {
    return !line.empty() && std::string("().[]{}<>").find(line[0]) != std::string::npos;
}

// The name of a '>' line: its first word; after ct2dot's energy, the label.
std::string headerName(const std::string& line) {
    const std::vector<std::string> w = wordsOf(line.substr(1));
    if (w.size() >= 4 && w[0] == "ENERGY" && w[1] == "=") {
        std::string label;
        for (std::size_t k = 3; k < w.size(); ++k) {
            label += (label.empty() ? "" : " ") + w[k];
        }
        return label;
    }
    return w.empty() ? "" : w[0];
}

bool isMarker(const std::string& line) {
    return trimmed(line) == ">structure" || trimmed(line) == ">verbose";
}

// RNAfold and every layout of one structure a record: '>name', the sequence,
// the structure (the first one: further ensemble, centroid and MEA lines are
// no records). EternaFold's "Predicting using ..." line and '>structure' line,
// LinearFold's '>verbose' loop lines and LinearPartition's second sequence
// line are no part of it.
Expected readFoldingRecords(const std::vector<std::string>& lines) {
    Expected e;
    std::string name;
    std::string sequence;
    bool taken = true;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (!line.empty() && line[0] == '>' && !isMarker(line)) {
            name = headerName(line);
            sequence.clear();
            taken = false;
            continue;
        }
        if (taken || line.empty() || line[0] == '>' || startsWith(line, "Predicting using")) {
            continue;
        }
        if (sequence.empty() && !isBracketLine(line)) {
            sequence = wordsOf(line)[0];
        } else if (isBracketLine(line)) {
            Record r{name, "", {}, {}};
            r.sequence = withoutMarks(sequence, &r.strandStarts);
            r.pairs = bracketPairs(wordsOf(line)[0]);
            e.records.push_back(r);
            taken = true;
        }
    }
    return e;
}

// RNAsubopt and LinearFold --zuker: a record per structure line, with the
// set's sequence (the first word of its line, without RNAsubopt's energy and
// range after it).
Expected readSuboptimal(const std::vector<std::string>& lines) {
    Expected e;
    std::string name;
    std::string sequence;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '>') {
            name = headerName(line);
            sequence.clear();
        } else if (isBracketLine(line)) {
            Record r{name, "", {}, {}};
            r.sequence = withoutMarks(sequence, &r.strandStarts);
            r.pairs = bracketPairs(wordsOf(line)[0]);
            e.records.push_back(r);
        } else if (!line.empty() && std::isalpha(static_cast<unsigned char>(line[0])) != 0 &&
                   !startsWith(line, "Zuker")) {
            sequence = wordsOf(line)[0];
        }
    }
    return e;
}

// RNALfold: 'STRUCTURE (E) START' lines, then the sequence; a record per
// local structure over its window, named NAME/START-END.
Expected readLocal(const std::vector<std::string>& lines) {
    Expected e;
    std::string name;
    std::vector<std::pair<std::string, int>> pending;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '>') {
            name = headerName(line);
            pending.clear();
        } else if (isBracketLine(line)) {
            // The start follows the energy in parentheses (and a z-score may
            // follow the start).
            const std::vector<std::string> w = wordsOf(line.substr(line.find(')', line.find(' ')) + 1));
            pending.emplace_back(wordsOf(line)[0], std::stoi(w.at(0)));
        } else if (!line.empty() && std::isalpha(static_cast<unsigned char>(line[0])) != 0) {
            const std::string sequence = wordsOf(line)[0];
            for (const auto& [structure, start] : pending) {
                const int end = start + static_cast<int>(structure.size()) - 1;
                e.records.push_back({name + "/" + std::to_string(start) + "-" + std::to_string(end),
                                     sequence.substr(static_cast<std::size_t>(start - 1), structure.size()),
                                     {},
                                     bracketPairs(structure)});
            }
            pending.clear();
        }
    }
    return e;
}

// RNAduplex: two name lines, then 'S1&S2  i,j  :  k,l  (E)': a record per
// duplex, without a sequence, named by both names and ranges.
Expected readDuplex(const std::vector<std::string>& lines) {
    Expected e;
    std::vector<std::string> names;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '>') {
            if (names.size() == 2) {
                names.clear();
            }
            names.push_back(headerName(line));
        } else if (isBracketLine(line)) {
            std::string text = line;
            std::replace_if(text.begin(), text.end(), [](char c) { return c == ',' || c == ':'; }, ' ');
            const std::vector<std::string> w = wordsOf(text);
            Record r{names.at(0) + "/" + w[1] + "-" + w[2] + "&" + names.at(1) + "/" + w[3] + "-" + w[4], "", {}, {}};
            withoutMarks(w[0], &r.strandStarts);
            r.pairs = bracketPairs(w[0]);
            e.records.push_back(r);
        }
    }
    return e;
}

// A table of rows (index, base, partner; 1-based) as a record.
Record tableRecord(const std::string& name, const std::vector<std::tuple<int, std::string, int>>& rows) {
    Record r{name, "", {}, {}};
    for (const auto& [index, base, partner] : rows) {
        r.sequence += base;
        if (partner > index) {
            r.pairs.insert({index - 1, partner - 1});
        }
    }
    return r;
}

// BPSEQ tables: a new record at a '#' line after a table (IPknot), at index 1
// again, or at a '>' line (LinearPartition writes '>name' and the sequence
// above each table). A record's one comment line names it, without IPknot's
// figures in parentheses.
Expected readBpseqTables(const std::vector<std::string>& lines) {
    Expected e;
    std::string name;
    std::vector<std::tuple<int, std::string, int>> rows;
    std::vector<std::string> comments;
    const auto finish = [&] {
        if (!rows.empty()) {
            e.records.push_back(tableRecord(name, rows));
        }
        rows.clear();
        name.clear();
        comments.clear();
    };
    for (const std::string& line : lines) {
        const std::vector<std::string> w = wordsOf(line);
        if (w.empty()) {
            continue;
        }
        if (line[0] == '>') {
            finish();
            name = headerName(line);
        } else if (line[0] == '#') {
            if (!rows.empty()) {
                finish();
            }
            comments.push_back(trimmed(line.substr(1)));
            name = comments.size() == 1 ? comments[0].substr(0, comments[0].find(" (")) : "";
        } else if (w.size() == 3 && std::isdigit(static_cast<unsigned char>(w[0][0])) != 0) {
            if (w[0] == "1" && !rows.empty()) {
                finish();
            }
            rows.emplace_back(std::stoi(w[0]), w[1], std::stoi(w[2]));
        }
    }
    finish();
    return e;
}

// CT tables: 'N title', N rows 'index base previous next partner index'; the
// title after RNAstructure's energy. bifold and DuplexFold join their two
// strands with three rows of the base I, no position: a strand starts after
// them.
Expected readCtTables(const std::vector<std::string>& lines, bool linked) {
    Expected e;
    for (std::size_t k = 0; k < lines.size();) {
        const std::vector<std::string> h = wordsOf(lines[k]);
        if (h.empty() || !std::all_of(h[0].begin(), h[0].end(), ::isdigit)) {
            ++k;
            continue;
        }
        const std::size_t count = std::stoul(h[0]);
        std::vector<std::string> title(h.begin() + 1, h.end());
        const auto equals = std::find(title.begin(), title.end(), "=");
        if (equals != title.end()) {
            title.erase(title.begin(), equals + 2);
        }
        std::string name;
        for (const std::string& word : title) {
            name += (name.empty() ? "" : " ") + word;
        }
        std::vector<std::tuple<int, std::string, int>> rows;
        std::map<int, int> renumbered;
        std::vector<int> starts;
        bool inLinker = false;
        for (std::size_t m = 1; m <= count; ++m) {
            const std::vector<std::string> w = wordsOf(lines.at(k + m));
            if (linked && w[1] == "I") {
                inLinker = true;
                continue;
            }
            if (inLinker) {
                starts.push_back(static_cast<int>(rows.size()));
                inLinker = false;
            }
            renumbered[std::stoi(w[0])] = static_cast<int>(rows.size()) + 1;
            rows.emplace_back(std::stoi(w[0]), w[1], std::stoi(w[4]));
        }
        for (auto& [index, base, partner] : rows) {
            index = renumbered[index];
            partner = partner == 0 ? 0 : renumbered[partner];
        }
        Record r = tableRecord(name, rows);
        r.strandStarts = starts;
        e.records.push_back(r);
        k += count + 1;
    }
    return e;
}

// RNAalifold's Stockholm output: one alignment, whose consensus structure
// (the #=GC SS_cons lines joined, in WUSS) is the record.
Expected readStockholm(const std::vector<std::string>& lines) {
    Expected e;
    std::string consensus;
    for (const std::string& line : lines) {
        if (startsWith(line, "#=GC SS_cons")) {
            consensus += wordsOf(line).at(2);
        }
    }
    e.records.push_back({"", "", {}, bracketPairs(consensus)});
    return e;
}

// The reading of a file by its name: PREFIX.PROGRAM_MODE[.K].EXT.
Expected expectedOf(const fs::path& file, const std::vector<std::string>& lines) {
    const std::string base = file.filename().string();
    const std::string extension = file.extension().string();
    const std::size_t dot = base.find('.');
    const std::string program = base.substr(dot + 1, base.find('.', dot + 1) - dot - 1);
    Expected e;
    if (extension == ".fa" || extension == ".md" || startsWith(program, "efn2") ||
        startsWith(program, "EternaFold_posteriors")) {
        e.noStructure = true;
        return e;
    }
    if (extension == ".stk") {
        return readStockholm(lines);
    }
    if (extension == ".ct") {
        return readCtTables(lines, program == "bifold" || program == "DuplexFold");
    }
    if (extension == ".bpseq" || program == "LinearPartition_ThreshKnot" || program == "LinearPartition_MEAbpseq") {
        return readBpseqTables(lines);
    }
    if (startsWith(program, "RNAsubopt") || program == "LinearFold_zuker") {
        return readSuboptimal(lines);
    }
    if (startsWith(program, "RNALfold")) {
        return readLocal(lines);
    }
    if (startsWith(program, "RNAduplex")) {
        return readDuplex(lines);
    }
    return readFoldingRecords(lines);
}

// The records ribomorph wrote: '>name', the sequence (not for a duplex) and
// the structure in dot-bracket, with '&' where a strand starts.
std::vector<Record> writtenRecords(const std::string& out, bool withSequence) {
    const std::vector<std::string> lines = linesOf(out);
    std::vector<Record> records;
    const std::size_t step = withSequence ? 3 : 2;
    for (std::size_t k = 0; k + step <= lines.size(); k += step) {
        Record r{lines[k].substr(1), "", {}, {}};
        std::vector<int> structureStarts;
        if (withSequence) {
            r.sequence = withoutMarks(lines[k + 1], &r.strandStarts);
            withoutMarks(lines[k + 2], &structureStarts);
            EXPECT_EQ(structureStarts, r.strandStarts) << r.name << ": the strand marks of both lines differ";
        } else {
            withoutMarks(lines[k + 1], &r.strandStarts);
        }
        r.pairs = bracketPairs(lines[k + step - 1]);
        records.push_back(r);
    }
    return records;
}

// Reads the file with --if auto --all and compares; gives the number of
// records checked.
std::size_t checkFile(const fs::path& file, const fs::path& workDir) {
    std::string text;
    EXPECT_TRUE(readWholeFile(file, text)) << file;
    const Expected expected = expectedOf(file, linesOf(text));
    const bool withSequence = expected.records.empty() || !expected.records[0].sequence.empty();
    // A Stockholm file is one alignment: no records to cut.
    std::vector<std::string> args = {"-i", file.string(), "--if", "auto", "--of", withSequence ? "20" : "2",
                                     "--notation", "dotbracket"};
    if (file.extension() != ".stk") {
        args.push_back("--all");
    }
    const RunResult run = runProgram(RIBOMORPH_BINARY, args, workDir);
    const std::string label = file.filename().string();
    if (expected.noStructure) {
        EXPECT_EQ(run.exitCode, 1) << label << ": a file without a structure was read";
        EXPECT_EQ(run.out, "") << label;
        return 0;
    }
    EXPECT_EQ(run.exitCode, 0) << label << "\n" << run.err;
    EXPECT_FALSE(expected.records.empty()) << label << ": the reading here found no record";
    const std::vector<Record> written = writtenRecords(run.out, withSequence);
    EXPECT_EQ(written.size(), expected.records.size()) << label << ": records lost or added";
    for (std::size_t k = 0; k < std::min(written.size(), expected.records.size()); ++k) {
        const Record& want = expected.records[k];
        const Record& got = written[k];
        const std::string where = label + ", record " + std::to_string(k + 1);
        if (!want.name.empty()) {
            EXPECT_EQ(got.name, want.name) << where;
        }
        EXPECT_EQ(got.sequence, want.sequence) << where;
        EXPECT_EQ(got.strandStarts, want.strandStarts) << where;
        EXPECT_EQ(got.pairs, want.pairs) << where << ": " << got.pairs.size() << " pairs written, "
                                         << want.pairs.size() << " in the file";
    }
    return written.size();
}

// Every file of the folder but its README's and what the folder names as
// inputs; gives the number of files and of records checked.
std::pair<std::size_t, std::size_t> checkFolder(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    // The runs happen elsewhere: the data folders stay as they are.
    const TempFolder work("ribomorph-producers");
    std::size_t records = 0;
    for (const fs::path& file : files) {
        records += checkFile(fs::absolute(file), work.path());
    }
    return {files.size(), records};
}

TEST(Producers, OwnProducerStyleFilesReadAsTheirLayoutsSay) {
    const auto [files, records] = checkFolder(realdata::copied("producers"));
    EXPECT_GT(files, 0u);
    EXPECT_GT(records, files);
}

TEST(ProducersShared, EveryProducerFileReadAsItsLayoutSays) {
    const fs::path folder = realdata::requireShared("producers");
    if (folder.empty()) {
        return;
    }
    const auto [files, records] = checkFolder(folder);
    // The folder's README lists 342 files written by the programs, beside
    // their inputs and the README itself.
    EXPECT_GE(files, 342u);
    EXPECT_GT(records, files);
}

}  // namespace
