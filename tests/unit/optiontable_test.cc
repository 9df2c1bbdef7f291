// The option table: which words end the run as unknown options, how each
// option is read from its sources, and the table held to the usage text and
// the manual page.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "consensus2/optiontable.h"
#include "consensus2/ribomorphRun.h"
#include "consensus2/runstate.h"
#include "tools2/GetArg.h"

namespace {

std::string unknownIn(std::vector<std::string> words) {
    words.insert(words.begin(), "ribomorph");
    ArgumentVector args(words);
    return findUnknownOption(args.count(), args.argv());
}

struct WordRow {
    std::vector<std::string> words;
    std::string unknown;  // the word reported, empty for none
};

TEST(OptionTable, ReportsTheFirstUnknownOptionWord) {
    const std::vector<WordRow> rows = {
        // every option of the tool, as typed
        {{"--if", "4", "--of", "2", "-i", "x.ct", "-a", "y.fa", "-l", "0.5"}, ""},
        {{"--collapse", "1", "--expand", "2", "--wc", "1", "--consensus", "0.5"}, ""},
        {{"--length", "9", "--offset", "3", "--stem-min", "2", "--stem-length", "3"}, ""},
        {{"--subset", "1-3", "--matrix", "m", "--gap-frac-alpha", "2", "--verbose", "1"}, ""},
        {{"--root", "r", "--commands", "c", "--log", "l", "--notation", "wuss", "--diag-zero", "1"}, ""},
        {{"--help"}, ""},
        {{"-h"}, ""},
        {{"--version"}, ""},
        {{"-V"}, ""},
        {{"--all"}, ""},
        // values: a lone dash, negative numbers, words without a dash
        {{"-i", "-", "--collapse", "-2", "--offset", "-10", "stray"}, ""},
        // one-letter options with the value attached
        {{"-ix.ct", "-l0.5", "-af.fa", "-i-"}, ""},
        // --name=value for options that take a value
        {{"--if=4", "--of=2", "--subset=1-3", "--if="}, ""},
        // typos and unknown words
        {{"--colapse", "2"}, "--colapse"},
        {{"--if", "4", "--bogus", "3"}, "--bogus"},
        {{"--length120"}, "--length120"},
        {{"--"}, "--"},
        {{"-x"}, "-x"},
        {{"-help"}, "-help"},
        {{"-Vx"}, "-Vx"},
        {{"--IF", "4"}, "--IF"},
        // flags take no value after '='
        {{"--help=1"}, "--help=1"},
        {{"--all=yes"}, "--all=yes"},
        {{"--bogus=3"}, "--bogus=3"},
        // the first one is reported
        {{"--one", "--two"}, "--one"},
        {{"-q", "--if", "4"}, "-q"},
    };
    for (const WordRow& row : rows) {
        std::string joined;
        for (const std::string& w : row.words) {
            joined += w + " ";
        }
        EXPECT_EQ(unknownIn(row.words), row.unknown) << joined;
    }
}

TEST(OptionTable, EmptyAndProgramOnlyVectors) {
    EXPECT_EQ(findUnknownOption(0, nullptr), "");
    EXPECT_EQ(unknownIn({}), "");
}

// ------------------------------------------------------------ reading

// A run state whose command line and command file hold the words.
struct Sources {
    ArgumentVector line;
    ArgumentVector file;
    RunState st;
    Sources(std::vector<std::string> lineWords, std::vector<std::string> fileWords) {
        lineWords.insert(lineWords.begin(), "ribomorph");
        fileWords.insert(fileWords.begin(), "mainprogramtemplate");
        line = ArgumentVector(lineWords);
        file = ArgumentVector(fileWords);
        st.argc = line.count();
        st.argv = line.argv();
        st.commandArgs = file;
    }
};

// The field's value after reading, as text, and a value word for it.
std::string fieldText(const RunOptions& o, const OptionField& field) {
    return std::visit(
        [&](auto member) -> std::string {
            using Member = decltype(member);
            if constexpr (std::is_same_v<Member, std::monostate>) {
                return "";
            } else if constexpr (std::is_same_v<Member, std::string RunOptions::*>) {
                return o.*member;
            } else {
                std::ostringstream text;
                text << o.*member;
                return text.str();
            }
        },
        field);
}

std::string wordFor(const OptionRow& row, bool second) {
    if (std::holds_alternative<double RunOptions::*>(row.field)) {
        return second ? "0.75" : "0.25";
    }
    if (row.word == "--subset") {
        return second ? "5-6" : "2-4";
    }
    if (std::holds_alternative<std::string RunOptions::*>(row.field)) {
        return second ? "second" : "first";
    }
    return second ? "9" : "7";
}

// Every option read by its field alone, from each source the table gives
// it: on the command line it is read; in the command file only when the
// table says so; given in both, the command line wins; a flag is set by
// either.
TEST(OptionReader, EachOptionFromTheSourcesTheTableGivesIt) {
    int checked = 0;
    for (const OptionRow& row : optionRows()) {
        if (row.phase != OptionPhase::run || row.read != nullptr) {
            continue;
        }
        SCOPED_TRACE(std::string(row.word));
        const std::string before = fieldText(RunOptions(), row.field);
        const bool flag = !row.takesValue;
        const std::vector<std::string> first =
            flag ? std::vector<std::string>{std::string(row.word)}
                 : std::vector<std::string>{std::string(row.word), wordFor(row, false)};
        const std::vector<std::string> second =
            flag ? first : std::vector<std::string>{std::string(row.word), wordFor(row, true)};
        const std::string set = flag ? "1" : wordFor(row, false);

        Sources onLine(first, {});
        readOptionPhase(onLine.st, OptionPhase::run);
        EXPECT_EQ(fieldText(onLine.st.options, row.field), set);

        Sources inFile({}, first);
        readOptionPhase(inFile.st, OptionPhase::run);
        EXPECT_EQ(fieldText(inFile.st.options, row.field), row.fromCommandFile ? set : before);

        Sources both(first, second);
        readOptionPhase(both.st, OptionPhase::run);
        EXPECT_EQ(fieldText(both.st.options, row.field), set);
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

// The options read their own way: row numbers lowered by one (off at 0 and
// below), --if with auto, --notation and --slip by their words, --log
// remembering where it came from, the matrix and values files whether the
// command file named them.
TEST(OptionReader, OptionsReadTheirOwnWay) {
    struct Case {
        std::vector<std::string> line;
        std::vector<std::string> file;
        std::function<std::string(const RunState&)> seen;
        std::string expected;
    };
    const auto num = [](long long v) { return std::to_string(v); };
    const std::vector<Case> cases = {
        {{"--collapse", "3"}, {}, [&](const RunState& s) { return num(s.options.collapse); }, "2"},
        {{"--collapse", "0"}, {}, [&](const RunState& s) { return num(s.options.collapse); }, "-1"},
        {{}, {"--collapse", "3"}, [&](const RunState& s) { return num(s.options.collapse); }, "-1"},
        {{"--expand", "1"}, {}, [&](const RunState& s) { return num(s.options.expand); }, "0"},
        {{}, {"--wc", "2"}, [&](const RunState& s) { return num(s.options.wc); }, "1"},
        {{"--wc", "-4"}, {"--wc", "2"}, [&](const RunState& s) { return num(s.options.wc); }, "-1"},
        {{"--if", "auto"}, {"--if", "4"}, [&](const RunState& s) { return num(s.options.inputAuto); }, "1"},
        {{"--if", "4"}, {"--if", "auto"},
         [&](const RunState& s) { return num(s.options.inputAuto) + num(s.options.inputFormat); }, "04"},
        {{}, {"--notation", "wuss"},
         [&](const RunState& s) { return std::string(notationWord(s.options.notation)); }, "wuss"},
        {{"--slip", "1"}, {}, [&](const RunState& s) { return num(s.options.slip); }, "1"},
        {{}, {"--log", "run.log"},
         [&](const RunState& s) { return s.options.log + num(s.options.logFromCommandFile); }, "run.log1"},
        {{"--log", "a.log"}, {"--log", "run.log"},
         [&](const RunState& s) { return s.options.log + num(s.options.logFromCommandFile); }, "a.log0"},
        {{}, {"--matrix", "m.txt"}, [&](const RunState& s) { return num(s.options.matrixFromCommandFile); }, "1"},
        {{"--matrix=m.txt"}, {"--matrix", "n.txt"},
         [&](const RunState& s) { return s.options.matrixFile + num(s.options.matrixFromCommandFile); }, "m.txt0"},
        {{"--values", "v.txt"}, {}, [&](const RunState& s) { return num(s.options.valuesFromCommandFile); }, "0"},
        {{}, {"--gap-frac-alpha", "2"}, [&](const RunState& s) { return num(s.gapFracRescaling); }, "1"},
        {{"--subset", "2-4,7"}, {}, [&](const RunState& s) { return num(static_cast<long long>(s.subsetRanges.size())); },
         "2"},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string& w : c.line) {
            words += w + " ";
        }
        words += "| ";
        for (const std::string& w : c.file) {
            words += w + " ";
        }
        SCOPED_TRACE(words);
        Sources sources(c.line, c.file);
        readOptionPhase(sources.st, OptionPhase::run);
        EXPECT_EQ(c.seen(sources.st), c.expected);
    }
}

// ------------------------------------------------ usage and manual page

// The option lines of the usage text are the table's, numbered 1 to n once
// each, and each names its own option.
TEST(OptionTable, UsageLinesComeFromTheTable) {
    std::map<int, const OptionRow*> lines;
    for (const OptionRow& row : optionRows()) {
        if (row.usageLine == 0) {
            EXPECT_EQ(row.usage, nullptr) << row.word;
            continue;
        }
        ASSERT_NE(row.usage, nullptr) << row.word;
        EXPECT_TRUE(lines.emplace(row.usageLine, &row).second) << "line " << row.usageLine << " twice";
        EXPECT_NE(optionUsage(row).find(std::string(row.word) + " "), std::string::npos) << row.word;
        EXPECT_EQ(optionUsage(row).back(), '\n') << row.word;
        EXPECT_EQ(optionUsage(row).find('@'), std::string::npos) << row.word;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.begin()->first, 1);
    EXPECT_EQ(lines.rbegin()->first, static_cast<int>(lines.size()));
    std::string expected;
    for (const auto& [line, row] : lines) {
        expected += optionUsage(*row);
    }
    std::ostringstream usage;
    helpOutput(usage);
    EXPECT_NE(usage.str().find(expected + "Every option and format:"), std::string::npos);
}

// The OPTIONS section of the manual page as (word, takes a value): every
// ".TP" entry's option words; ".BI" gives the option with its value.
std::map<std::string, bool> manualPageOptions(const std::string& page) {
    std::map<std::string, bool> options;
    std::istringstream in(page);
    std::string line;
    bool inOptions = false;
    bool afterTp = false;
    const std::regex word(R"((^| )(--?[A-Za-z][-A-Za-z]*))");
    while (std::getline(in, line)) {
        if (line.rfind(".SH", 0) == 0) {
            inOptions = line == ".SH OPTIONS";
        }
        if (inOptions && afterTp) {
            std::string text = std::regex_replace(line, std::regex(R"(\\-)"), "-");
            const bool value = text.rfind(".BI", 0) == 0;
            text = std::regex_replace(text, std::regex(R"("[^"]*")"), " ");
            for (std::sregex_iterator m(text.begin(), text.end(), word), end; m != end; ++m) {
                options[(*m)[2]] = value;
            }
        }
        afterTp = inOptions && line == ".TP";
    }
    return options;
}

// The options the manual page says only the command line gives: the lines
// between its lead and "which only the command line gives".
std::vector<std::string> manualPageLineOnly(const std::string& page) {
    const std::string lead = "A command file gives every option but\n";
    const std::size_t at = page.find(lead);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + lead.size();
    std::string text = page.substr(start, page.find("which only the command line gives", start) - start);
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    std::vector<std::string> words;
    const std::regex word(R"((--?[A-Za-z][-A-Za-z]*))");
    for (std::sregex_iterator m(text.begin(), text.end(), word), end; m != end; ++m) {
        words.push_back((*m)[1]);
    }
    return words;
}

TEST(OptionTable, ManualPageDocumentsEveryOptionAsTheTableDeclaresIt) {
    std::ifstream file(std::string(RIBOMORPH_SOURCE_DIR) + "/doc/ribomorph.1");
    ASSERT_TRUE(file.good());
    std::stringstream page;
    page << file.rdbuf();
    std::map<std::string, bool> table;
    std::vector<std::string> lineOnly;
    for (const OptionRow& row : optionRows()) {
        table[std::string(row.word)] = row.takesValue;
        if (!row.fromCommandFile && row.phase != OptionPhase::never) {
            lineOnly.push_back(std::string(row.word));
        }
    }
    EXPECT_EQ(manualPageOptions(page.str()), table);
    EXPECT_EQ(manualPageLineOnly(page.str()), lineOnly);
}

}  // namespace
