// The option table: which words end the run as unknown options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "consensus2/optiontable.h"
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

}  // namespace
