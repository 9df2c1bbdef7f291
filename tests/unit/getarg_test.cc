// Unit tests of the option reader and of command files.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "failures.h"
#include "tools2/GetArg.h"

using testhelp::exactLines;

namespace {

// An argument vector as the entry function receives it: element 0 is the
// program name, the words follow.
class Args {
public:
    // Braces hand every word to the initializer list, so Args{"-a", "x"} holds two words after
    // "ribomorph" and Args{} holds none. Another program name therefore needs parentheses, as in
    // Args({}, "-iprog").
    Args(std::initializer_list<std::string> words, const std::string& program = "ribomorph") {
        words_.push_back(program);
        words_.insert(words_.end(), words.begin(), words.end());
    }
    // Counts the program name but not the null pointer that argv() adds, as for the arguments of
    // main.
    int argc() const { return static_cast<int>(words_.size()); }
    // Points into this object's own words, so copies stay independent.
    char** argv() {
        // The list is rebuilt on each call. In a copied Args the copied pointers would still lead
        // to the words of the source object, and without the clear a second call would append a
        // second set of words.
        pointers_.clear();
        for (std::string& w : words_) {
            pointers_.push_back(w.data());
        }
        // Keeps the rule that argv[argc] is a null pointer.
        pointers_.push_back(nullptr);
        return pointers_.data();
    }
    // Labels a failed case. The brackets make empty words visible: the words "-x" and "" give
    // "[-x] []". Element 0 is left out.
    std::string text() const {
        std::string t;
        for (std::size_t i = 1; i < words_.size(); ++i) {
            t += (i > 1 ? " [" : "[") + words_[i] + "]";
        }
        return t;
    }

private:
    std::vector<std::string> words_;
    // Filled by argv() only; the pointers are good as long as words_ is unchanged and this object
    // lives.
    std::vector<char*> pointers_;
};

// Takes the arguments by value because argv() is not const and has to refill the pointer list. The
// result is a string of its own, so nothing points into the copy after the return. The default
// "dflt" occurs as a word in none of the tables, which tells a default from a value that was read.
std::string scan(const char* name, Args args, const std::string& defaultValue = "dflt") {
    std::string value;
    getArg(name, value, args.argc(), args.argv(), defaultValue);
    return value;
}

// The name is the option word without its first dash, so "--of" is reported as "-of" and "-i" as
// "i".
std::string tooOften(const std::string& name) {
    return exactLines("You have given too often the option \"" + name + "\"", "Too many options");
}
// The second line is the same as in tooOften; only the first line tells the two failures apart.
std::string tooManyValues(const std::string& name) {
    return exactLines("You have given too many input of the option \"" + name + "\"",
                      "Too many options");
}
std::string missingValue(const std::string& name) {
    return exactLines("You have chosen the option \"" + name + "\" but havn't specified the value!",
                      "Missing value");
}

}  // namespace

// A word counts as an option when it starts with a dash that no digit follows, hence "-2" and
// "-0.5" are values but "-.5" is option "." with value "5". After a single dash the name is one
// character and the rest is its value, "=" included: "-l=0.5" gives "=0.5". After two dashes the
// name keeps the second dash and runs to the first "=", so "--log=a=b" splits into "-log" and
// "a=b".
TEST(SearchValueOfOption, ClassifiesEachWord) {
    struct Case {
        std::string word;
        std::string option;  // current option afterwards; it was "prev"
        std::string value;
    };
    const std::vector<Case> cases = {
        {"file.ct", "prev", "file.ct"},
        {"-2", "prev", "-2"},
        {"-0.5", "prev", "-0.5"},
        {"a-b", "prev", "a-b"},
        {"", "prev", ""},
        {"--if", "-if", ""},
        {"-ifile.ct", "i", "file.ct"},
        {"-i", "i", ""},
        {"-if", "i", "f"},
        {"--length120", "-length120", ""},
        {"--", "-", ""},
        {"-.5", ".", "5"},
        {"--if=4", "-if", "4"},
        {"--if=", "-if", ""},
        {"--subset=-3", "-subset", "-3"},
        {"--log=a=b", "-log", "a=b"},
        {"-l=0.5", "l", "=0.5"},
    };
    for (const Case& c : cases) {
        // Both start values matter. A plain value word has to leave "prev" in place, and an option
        // word without a value has to replace "stale" by an empty text.
        std::string option = "prev";
        std::string value = "stale";
        searchValueOfOption(option, value, c.word.c_str());
        EXPECT_EQ(option, c.option) << "word \"" << c.word << "\"";
        EXPECT_EQ(value, c.value) << "word \"" << c.word << "\"";
    }
}

// An option word opens a stretch that lasts until the next option word, and a value in it belongs
// to that option. In "-a f.fa --if 1 --of 2" the three names thus find "f.fa", "1" and "2". The
// name must match in full: "-if" is option "i" with value "f", so asking for "-if" yields the
// default.
TEST(GetArgScan, ValueBelongsToNearestOptionWordBeforeIt) {
    struct Case {
        Args args;
        const char* name;
        std::string expected;
    };
    std::vector<Case> cases = {
        {Args{"--length", "120"}, "-length", "120"},
        {Args{"--length120"}, "-length", "dflt"},
        {Args{"--length=120"}, "-length", "120"},
        {Args{"--length=120"}, "-length=120", "dflt"},
        {Args{"--of=7", "--if", "1"}, "-of", "7"},
        {Args{"-i", "x.ct"}, "i", "x.ct"},
        {Args{"-ix.ct"}, "i", "x.ct"},
        {Args{"--collapse", "-2"}, "-collapse", "-2"},
        {Args{"stray", "--of", "7"}, "-of", "7"},
        {Args{"stray"}, "-of", "dflt"},
        {Args{}, "-of", "dflt"},
        {Args{"-a", "f.fa", "--if", "1", "--of", "2"}, "a", "f.fa"},
        {Args{"-a", "f.fa", "--if", "1", "--of", "2"}, "-if", "1"},
        {Args{"-a", "f.fa", "--if", "1", "--of", "2"}, "-of", "2"},
        {Args{"-if"}, "i", "f"},
        {Args{"-if"}, "-if", "dflt"},
        {Args{"--if", "2"}, "if", "dflt"},
        // Words that this scan does not ask about are never reported.
        {Args{"--of", "7", "--of", "7", "-x"}, "-if", "dflt"},
        {Args{"-x", "1", "2"}, "-if", "dflt"},
        // The program name is never examined.
        {Args({"-ix.ct"}, "-iprog"), "i", "x.ct"},
        {Args({}, "-iprog"), "i", "dflt"},
    };
    for (Case& c : cases) {
        EXPECT_EQ(scan(c.name, c.args), c.expected) << "name " << c.name << " words " << c.args.text();
    }
}

// An absent option with an empty default is no failure; the empty text simply comes back.
TEST(GetArgScan, EmptyTextScanKeepsDefault) {
    EXPECT_EQ(scan("-of", Args{}, ""), "");
    EXPECT_EQ(scan("-of", Args{"--of", "3"}, ""), "3");
}

// The last argument of getArg selects this mode, which has three outcomes: empty text for an
// absent option, the default for an option without value, and otherwise the value. An empty word
// counts as no value here, while the plain scan ends the run for it.
TEST(GetArgScan, PresenceModeTellsAbsentFromValueless) {
    struct Case {
        Args args;
        std::string expected;
    };
    std::vector<Case> cases = {
        {Args{}, ""},
        {Args{"--if", "1"}, ""},
        {Args{"-x"}, "present"},
        {Args{"-x", "val"}, "val"},
        {Args{"-xval"}, "val"},
        {Args{"-x", ""}, "present"},
    };
    // The reference is not const because argv() refills the pointer list inside the case.
    for (Case& c : cases) {
        std::string value;
        getArg("x", value, c.args.argc(), c.args.argv(), "present", true);
        EXPECT_EQ(value, c.expected) << "words " << c.args.text();
    }
    // An absent option empties the value even when it held text before.
    Args none{"--if", "1"};
    std::string value = "old";
    getArg("x", value, none.argc(), none.argv(), "present", true);
    EXPECT_EQ(value, "");
}

TEST(GetArgTyped, ConvertsTheValueOrKeepsTheDefault) {
    Args args{"--length", "120", "--collapse", "-2", "--stem-min", "5", "-l0.25", "--if", "1e2"};
    // The start value differs from both the default 7 and the expected 120, so a call that left
    // the variable alone would be noticed.
    int length = 0;
    getArg("-length", length, args.argc(), args.argv(), 7);
    EXPECT_EQ(length, 120);
    int collapse = 0;
    getArg("-collapse", collapse, args.argc(), args.argv(), 0);
    EXPECT_EQ(collapse, -2);
    unsigned int stemMin = 0;
    getArg("-stem-min", stemMin, args.argc(), args.argv(), 1u);
    EXPECT_EQ(stemMin, 5u);
    double threshold = 0.0;
    getArg("l", threshold, args.argc(), args.argv(), 0.9);
    EXPECT_DOUBLE_EQ(threshold, 0.25);
    int inputFormat = 0;
    // An integer may be written with an exponent as long as it is whole: "1e2" gives 100, whereas
    // "1.5" ends the run in a later test.
    getArg("-if", inputFormat, args.argc(), args.argv(), 1);
    EXPECT_EQ(inputFormat, 100);

    // Options that do not occur take the default.
    int offset = 99;
    getArg("-offset", offset, args.argc(), args.argv(), -3);
    EXPECT_EQ(offset, -3);
    unsigned int n = 99;
    getArg("-n", n, args.argc(), args.argv(), 4u);
    EXPECT_EQ(n, 4u);
    double alpha = 99.0;
    getArg("-gap-frac-alpha", alpha, args.argc(), args.argv(), 0.5);
    EXPECT_DOUBLE_EQ(alpha, 0.5);
}

TEST(GetArgTyped, OnlyProgramNameLeavesEveryVariableAtItsDefault) {
    Args args{};
    int i = 0;
    unsigned int u = 0;
    double d = 0.0;
    // Starts as true because the bool form takes no default: an absent option must set the
    // variable to false.
    bool b = true;
    std::string s;
    getArg("-if", i, args.argc(), args.argv(), 4);
    getArg("-stem-min", u, args.argc(), args.argv(), 2u);
    getArg("l", d, args.argc(), args.argv(), 0.75);
    getArg("-help", b, args.argc(), args.argv());
    getArg("i", s, args.argc(), args.argv(), "in.ct");
    EXPECT_EQ(i, 4);
    EXPECT_EQ(u, 2u);
    EXPECT_DOUBLE_EQ(d, 0.75);
    EXPECT_FALSE(b);
    EXPECT_EQ(s, "in.ct");
}

// A single value after the option turns the result to false instead of ending the run. "-v2" is
// option "v" with value "2", hence false as well, and "--helpme" is another option altogether.
TEST(GetArgBool, TrueOnlyForALoneOptionWordWithoutValue) {
    struct Case {
        Args args;
        const char* name;
        bool expected;
    };
    std::vector<Case> cases = {
        {Args{"--help"}, "-help", true},
        {Args{"--help", "x"}, "-help", false},
        {Args{}, "-help", false},
        {Args{"--if", "1"}, "-help", false},
        {Args{"--help", "--if", "1"}, "-help", true},
        {Args{"-v"}, "v", true},
        {Args{"-v2"}, "v", false},
        {Args{"--helpme"}, "-help", false},
    };
    for (Case& c : cases) {
        // Starts at the opposite of the expected result, so each case needs a real assignment to
        // pass.
        bool value = !c.expected;
        getArg(c.name, value, c.args.argc(), c.args.argv());
        EXPECT_EQ(value, c.expected) << "name " << c.name << " words " << c.args.text();
    }
}

// Repetition is reported ahead of a missing value, as "--of 7 --of" shows. An attached value
// counts like a separate one, so "-ia b" has two. In "--of --if 2" the 2 belongs to "--if", and in
// "2 --of" it stands before the option; both leave "--of" without a value, and the default does
// not step in.
TEST(GetArgErrors, RepeatedOptionsExtraValuesAndMissingValuesEndTheRun) {
    struct Case {
        Args args;
        const char* name;
        std::string message;
    };
    std::vector<Case> cases = {
        {Args{"--of", "7", "--of", "7"}, "-of", tooOften("-of")},
        {Args{"--of", "7", "--of"}, "-of", tooOften("-of")},
        {Args{"-ia", "-ib"}, "i", tooOften("i")},
        {Args{"-i", "a", "b"}, "i", tooManyValues("i")},
        {Args{"-ia", "b"}, "i", tooManyValues("i")},
        {Args{"--of"}, "-of", missingValue("-of")},
        {Args{"--of", ""}, "-of", missingValue("-of")},
        {Args{"--of", "--if", "2"}, "-of", missingValue("-of")},
        {Args{"2", "--of"}, "-of", missingValue("-of")},
    };
    for (Case& c : cases) {
        EXPECT_FAILS(scan(c.name, c.args), c.message)
            << "name " << c.name << " words " << c.args.text();
    }
}

TEST(GetArgErrors, TypedAndPresenceVariantsReportTheSameWay) {
    Args valueless{"--length"};
    int length = 0;
    EXPECT_FAILS(getArg("-length", length, valueless.argc(), valueless.argv(), 1), missingValue("-length"));

    Args twice{"--help", "--help"};
    bool help = false;
    EXPECT_FAILS(getArg("-help", help, twice.argc(), twice.argv()), tooOften("-help"));

    // One value would only make the result false; the second one ends the run.
    Args twoValues{"--help", "a", "b"};
    EXPECT_FAILS(getArg("-help", help, twoValues.argc(), twoValues.argv()), tooManyValues("-help"));
}

TEST(GetArgErrors, ValuesThatDoNotConvertEndTheRun) {
    // One vector serves all four calls, since a call converts only the value of the option it asks
    // for. "-1" is still read as a value and fails only at the conversion to unsigned.
    Args args{"--of", "x", "--stem-min", "-1", "-labc", "--if", "1.5"};
    int i = 0;
    unsigned int u = 0;
    double d = 0.0;
    // The integer form has two closing lines: "Integer expected" for "x" and "Wrong format" for
    // "1.5" below.
    EXPECT_FAILS(getArg("-of", i, args.argc(), args.argv(), 1),
                 exactLines("\"x\" is no integer!!", "Integer expected"));
    EXPECT_FAILS(getArg("-if", i, args.argc(), args.argv(), 1), exactLines("\"1.5\" is no integer!!", "Wrong format"));
    EXPECT_FAILS(getArg("-stem-min", u, args.argc(), args.argv(), 1u),
                 exactLines("\"-1\" is no unsigned integer!!", "Wrong format"));
    EXPECT_FAILS(getArg("l", d, args.argc(), args.argv(), 0.5), exactLines("\"abc\" is no double!!", "Wrong format"));
}

// Compares whole words with a dash plus the name, unlike getArg: "-afile.fa" does not count as
// "a", although getArg would read a value from it. Repeating the option is allowed, its place does
// not matter, and the program name is skipped.
TEST(IsPresent, MatchesOnlyTheExactOptionWord) {
    struct Case {
        Args args;
        std::string name;
        bool expected;
    };
    std::vector<Case> cases = {
        {Args{"-a", "x"}, "a", true},
        {Args{"x", "-a"}, "a", true},
        {Args{"-a", "-a"}, "a", true},
        {Args{"-afile.fa"}, "a", false},
        {Args{"--help"}, "-help", true},
        {Args{"--help"}, "help", false},
        {Args{"a"}, "a", false},
        {Args{}, "a", false},
        {Args({}, "-a"), "a", false},
    };
    for (Case& c : cases) {
        EXPECT_EQ(isPresent(c.name, c.args.argc(), c.args.argv()), c.expected)
            << "name " << c.name << " words " << c.args.text();
    }
}

TEST(IsPresent, EmptyNameEndsTheRun) {
    Args args{"-a"};
    EXPECT_FAILS(isPresent("", args.argc(), args.argv()), exactLines("Empty string for option given."));
}

TEST(StreamToCommands, CommentEndsItsLineOnly) {
    std::istringstream in("--of 2 #output\n--if 1\n");
    // No real count is negative, so -1 shows whether the call has set it.
    int count = -1;
    ArgumentVector commands = streamToCommands(in, count, "ribomorph");
    // Four words and the program name; the words after "#" on the first line are not counted.
    EXPECT_EQ(count, 5);
    ASSERT_EQ(commands.count(), 5);
    char** argv = commands.argv();
    ASSERT_NE(argv, nullptr);
    const std::vector<std::string> expected = {"ribomorph", "--of", "2", "--if", "1"};
    for (int k = 0; k < count; ++k) {
        EXPECT_STREQ(argv[k], expected[k].c_str()) << "word " << k;
    }

    int of = 0;
    int inputFormat = 0;
    // The vector from a file goes through the same getArg calls as one from the command line,
    // which works because element 0 is again the program name.
    getArg("-of", of, count, argv, 1);
    getArg("-if", inputFormat, count, argv, 4);
    EXPECT_EQ(of, 2);
    EXPECT_EQ(inputFormat, 1);
}

// With an empty program name nothing is put in front, so the words start at index 0. A "#" opens a
// comment only at the start of a word: "2#x" stays whole. The carriage return counts as white
// space, and the last line needs no line end.
TEST(StreamToCommands, BlankLinesCommentLinesAndAnyWhiteSpace) {
    std::istringstream in(
        "# whole line comment --if 9\n"
        "\n"
        "   \t\n"
        "--if\t4\r\n"
        "-i x.ct\n"
        "-a f.fa # alignment -l 3\n"
        "--of 2#x");
    int count = -1;
    ArgumentVector commands = streamToCommands(in, count, "");
    const std::vector<std::string> expected = {"--if", "4", "-i", "x.ct", "-a", "f.fa", "--of", "2#x"};
    // Has to stop the test on a mismatch, because the loop below indexes both lists up to count.
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    char** argv = commands.argv();
    ASSERT_NE(argv, nullptr);
    for (int k = 0; k < count; ++k) {
        EXPECT_STREQ(argv[k], expected[k].c_str()) << "word " << k;
    }
}

// The result equals a run without arguments: count is 1 and each option is absent, so the getArg
// calls give their defaults, false for the bool.
TEST(StreamToCommands, EmptyFileGivesOnlyTheProgramName) {
    std::istringstream in("");
    int count = -1;
    ArgumentVector commands = streamToCommands(in, count, "ribomorph");
    ASSERT_EQ(count, 1);
    char** argv = commands.argv();
    ASSERT_NE(argv, nullptr);
    EXPECT_STREQ(argv[0], "ribomorph");

    int of = 3;
    bool help = true;
    std::string input = "keep";
    getArg("-of", of, count, argv, 3);
    getArg("-help", help, count, argv);
    getArg("i", input, count, argv, "keep");
    EXPECT_EQ(of, 3);
    EXPECT_FALSE(help);
    EXPECT_EQ(input, "keep");
    EXPECT_FALSE(isPresent("-of", count, argv));
}

// With neither a name nor a word the count is 0 and argv() is null, so a caller cannot read
// element 0 without checking first. Blank lines and comments count as no words.
TEST(StreamToCommands, NoWordsAndNoProgramNameGiveNoVector) {
    for (const std::string text : {"", "\n\n", "# only a comment\n"}) {
        std::istringstream in(text);
        int count = -1;
        ArgumentVector commands = streamToCommands(in, count, "");
        EXPECT_EQ(count, 0) << "text \"" << text << "\"";
        EXPECT_EQ(commands.argv(), nullptr) << "text \"" << text << "\"";
    }
}
