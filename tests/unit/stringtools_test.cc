// Unit tests of the text, number and file-name utilities.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "failures.h"
#include "tools2/FileName.h"
#include "tools2/StringTools.h"

using testhelp::exactLines;
using Words = std::vector<std::string>;
using Numbers = std::vector<unsigned int>;

TEST(Constants, SharedCharactersAndAlphabets) {
    EXPECT_EQ(GAP_CHAR, '-');
    EXPECT_EQ(GAP_ALT, '.');
    EXPECT_EQ(FASTA_CHAR, '>');
    EXPECT_EQ(DIR_CHAR, '/');
    // The two alphabets differ in the last letter alone and keep the same order, so U and T have
    // the same index.
    EXPECT_EQ(RNA_ALPHABET, "ACGU");
    EXPECT_EQ(DNA_ALPHABET, "ACGT");
    EXPECT_EQ(DIGIT_STRING, "0123456789");
    EXPECT_EQ(LETTER_STRING, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

// ---------------------------------------------------------------- numbers

TEST(Stoi, ReadsTheLeadingNumberAndNeedsNoFraction) {
    struct Case {
        std::string text;
        int expected;
    };
    // Exponents and fractions are understood as long as the value is whole: 1e2 is 100 and 3.0 is
    // 3. Reading stops at the first character that cannot belong to the number, so "12abc" gives
    // 12 and "4 5" gives 4. Both ends of the int range are accepted.
    const std::vector<Case> cases = {
        {" 12", 12},          {"12abc", 12},  {"1e2", 100},
        {"3.0", 3},           {"-7", -7},     {"+5", 5},
        {"0", 0},             {"-0", 0},      {"2147483647", 2147483647},
        {"-2147483648", INT_MIN}, {"\t\n42", 42}, {"4 5", 4},
    };
    for (const Case& c : cases) {
        // The leading :: matters. With a std::string argument, an unqualified call would also find
        // std::stoi, which reads "1e2" as 1 and reports errors by exception.
        EXPECT_EQ(::stoi(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

TEST(Stoi, NonIntegersEndTheRunWithTwoLines) {
    struct Case {
        std::string text;
        std::string reason;
    };
    // The second line tells two failures apart. "Wrong format" means that a number was read but is
    // not whole or does not fit into an int, such as 2147483648, one above the maximum. "Integer
    // expected" means that no number could be read.
    const std::vector<Case> cases = {
        {"3.5", "Wrong format"},       {"2147483648", "Wrong format"},
        {"-2147483649", "Wrong format"}, {"1e10", "Wrong format"},
        {"0.001", "Wrong format"},     {"abc", "Integer expected"},
        {"", "Integer expected"},      {"  ", "Integer expected"},
        {"-", "Integer expected"},     {"x12", "Integer expected"},
    };
    for (const Case& c : cases) {
        EXPECT_FAILS((void)::stoi(c.text), exactLines("\"" + c.text + "\" is no integer!!", c.reason))
            << "text \"" << c.text << "\"";
    }
}

TEST(Stoui, AcceptsTheWholeUnsignedRange) {
    struct Case {
        std::string text;
        unsigned int expected;
    };
    // "-0" passes because its value is zero; the sign alone is no reason to refuse. 2147483648 is
    // above the int range and must not pass through an int on the way.
    const std::vector<Case> cases = {
        {"0", 0u},          {"-0", 0u},        {"4294967295", 4294967295u},
        {" 7", 7u},         {"1e3", 1000u},    {"2147483648", 2147483648u},
        {"9x", 9u},         {"5.0", 5u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(::stoui(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

TEST(Stoui, NegativeFractionalOrTooLargeEndTheRun) {
    struct Case {
        std::string text;
        std::string reason;
    };
    // Several of these would turn into plausible values if they were converted with wrap-around in
    // 32 bits: 4294967296 would become 0, and both 4294967297 and -4294967295 would become 1. The
    // range is therefore checked on the value as read.
    const std::vector<Case> cases = {
        {"-1", "Wrong format"},         {"-4294967295", "Wrong format"},
        {"4294967296", "Wrong format"}, {"4294967297", "Wrong format"},
        {"2.5", "Wrong format"},        {"1e20", "Wrong format"},
        {"x", "Integer expected"},      {"", "Integer expected"},
    };
    for (const Case& c : cases) {
        EXPECT_FAILS((void)::stoui(c.text), exactLines("\"" + c.text + "\" is no unsigned integer!!", c.reason))
            << "text \"" << c.text << "\"";
    }
}

TEST(Stod, ReadsTheLeadingNumber) {
    EXPECT_DOUBLE_EQ(::stod("0.5x"), 0.5);
    EXPECT_DOUBLE_EQ(::stod(" -1e-3"), -0.001);
    EXPECT_DOUBLE_EQ(::stod("42"), 42.0);
    EXPECT_DOUBLE_EQ(::stod("-2.5\t"), -2.5);
    // A missing number is reported as "Wrong format" here, where the integer readers say "Integer
    // expected". "e5" is an exponent without digits before it, so it is no number.
    for (const std::string text : {"x", "", " ", "e5"}) {
        EXPECT_FAILS((void)::stod(text), exactLines("\"" + text + "\" is no double!!", "Wrong format"))
            << "text \"" << text << "\"";
    }
}

TEST(Itos, WritesDecimalForm) {
    EXPECT_EQ(itos(0), "0");
    EXPECT_EQ(itos(-42), "-42");
    EXPECT_EQ(itos(120), "120");
    EXPECT_EQ(itos(INT_MAX), "2147483647");
    // The smallest int has no positive counterpart, so a conversion that flips the sign first
    // would overflow here.
    EXPECT_EQ(itos(INT_MIN), "-2147483648");
}

// ---------------------------------------------------------------- words

// Long words are searched for their end among the blanks and control
// characters: a control character that is no white space stays in the word.
TEST(GetWords, LongWordsEndAtWhiteSpaceOnly) {
    // Lengths just below, at and just above 16 are tried, then longer ones.
    for (std::size_t length : {15u, 16u, 17u, 40u, 100u}) {
        for (char inner : {'\x01', '\x7f', '\x1f', '\0', 'Z'}) {
            std::string word(length, 'A');
            // The odd byte goes into the middle of the word, where a search that took it for white
            // space would cut the word in two. 'Z' is the plain letter for comparison.
            word[length / 2] = inner;
            // Joined from std::string pieces, so a zero byte inside the word does not end the text
            // early.
            const std::string text = "  " + word + "\v" + word + "\tx";
            // The words are views into the text, not copies, so the text must outlive them and
            // stay unchanged while they are used.
            std::vector<std::string_view> words;
            getWords(text, words);
            ASSERT_EQ(words.size(), 3u) << "length " << length << " byte " << int(inner);
            EXPECT_EQ(words[0], word);
            EXPECT_EQ(words[1], word);
            EXPECT_EQ(words[2], "x");
        }
    }
}

TEST(GetTokens, SplitsAtEveryKindOfWhiteSpace) {
    struct Case {
        std::string text;
        Words expected;
    };
    // Runs of white space count as one separator, and white space at either end gives no empty
    // words. The bracket is a word of its own because of the blanks around it; a comma does not
    // separate.
    const std::vector<Case> cases = {
        {"a\tb\tc", {"a", "b", "c"}},
        {"  ", {}},
        {"", {}},
        {" 1 )\t5\t20\r\n", {"1", ")", "5", "20"}},
        {"a\vb\fc", {"a", "b", "c"}},
        {"single", {"single"}},
        {"x,y z", {"x,y", "z"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getTokens(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

TEST(GetTokens, DelimiterFormKeepsInnerEmptyWordsButNoTrailingOne) {
    struct Case {
        std::string text;
        std::string delimiters;
        Words expected;
    };
    // Each delimiter closes the word before it, even an empty one, and what follows the last
    // delimiter counts when it is not empty. So ",a,,b," gives four words, with an empty one at
    // the start and one in the middle but none at the end. Several delimiters are a set of single
    // characters, and with none the text stays whole.
    const std::vector<Case> cases = {
        {",a,,b,", ",", {"", "a", "", "b"}},
        {"", ",", {}},
        {",", ",", {""}},
        {",,", ",", {"", ""}},
        {"abc", ",", {"abc"}},
        {"a;b,c", ",;", {"a", "b", "c"}},
        {"1-2-3", "-", {"1", "2", "3"}},
        {"a b", ",", {"a b"}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getTokens(c.text, c.delimiters), c.expected)
            << "text \"" << c.text << "\" delimiters \"" << c.delimiters << "\"";
    }
}

TEST(ParseStringToVector, NumbersAndRangesInGivenOrder) {
    struct Case {
        std::string text;
        Numbers expected;
    };
    // A range without a start begins at 1, so "-2" gives 1 and 2. The parts are joined as they
    // come: nothing is sorted and repeated numbers stay. Empty parts are skipped, and a range
    // whose end lies below its start, such as "5-3" or "-0", gives nothing and is no error.
    const std::vector<Case> cases = {
        {"1,3-5,-2", {1, 3, 4, 5, 1, 2}},
        {"5-3", {}},
        {"1,,2", {1, 2}},
        {"", {}},
        {"7", {7}},
        {"3-3", {3}},
        {"-0", {}},
        {"-3", {1, 2, 3}},
        {"2,2", {2, 2}},
        {"9,1", {9, 1}},
        {",4,", {4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseStringToVector(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

TEST(ParseStringToVector, MalformedRangesAndWordsEndTheRun) {
    const std::string rangeMessage =
        exactLines("minimum and maximum value expected in range specifier!");
    // "3-" has no end, "1-2-3" has one number too many, and "2--5" has an empty part between two
    // dashes. A missing start is allowed, a missing end is not.
    for (const std::string text : {"3-", "1-2-3", "4,2--5"}) {
        EXPECT_FAILS(parseStringToVector(text), rangeMessage)
            << "text \"" << text << "\"";
    }
    // Single numbers and range ends go through the same check as stoui, so its messages come out
    // here.
    EXPECT_FAILS(parseStringToVector("1,x"), exactLines("\"x\" is no unsigned integer!!", "Integer expected"));
    EXPECT_FAILS(parseStringToVector("2-x"), exactLines("\"x\" is no unsigned integer!!", "Integer expected"));
    EXPECT_FAILS(parseStringToVector("1.5"), exactLines("\"1.5\" is no unsigned integer!!", "Wrong format"));
}

// Handles one part of such a list, without commas, by the same rules: a missing start means 1 and
// an empty text gives no numbers.
TEST(ParseStringToSubVector, OneNumberOrOneRange) {
    EXPECT_EQ(parseStringToSubVector("4"), Numbers({4}));
    EXPECT_EQ(parseStringToSubVector("-3"), Numbers({1, 2, 3}));
    EXPECT_EQ(parseStringToSubVector("2-4"), Numbers({2, 3, 4}));
    EXPECT_EQ(parseStringToSubVector(""), Numbers());
    EXPECT_FAILS(parseStringToSubVector("8-"), exactLines("minimum and maximum value expected in range specifier!"));
}

// ---------------------------------------------------------------- lines

TEST(GetLine, DropsCarriageReturnAtTheEndAndFailsAfterUnterminatedLastLine) {
    // Only the one carriage return before the newline goes.
    std::istringstream in("ab\r\ncd\r\re\r\n\r");
    EXPECT_EQ(getLine(in), "ab");
    EXPECT_EQ(getLine(in), "cd\r\re");
    EXPECT_TRUE(in.good());
    // The last piece is a lone carriage return without a newline. It is dropped too, and the
    // stream is marked as failed because no newline ended the line.
    EXPECT_EQ(getLine(in), "");
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(getLine(in), "");

    std::istringstream last("ab\r\ncd");
    EXPECT_EQ(getLine(last), "ab");
    EXPECT_TRUE(last.good());
    // The text of an unterminated last line is returned although the stream has failed afterwards.
    // A caller must use the text before it gives up on the stream, or the last line is lost.
    // std::getline would set just the end-of-file flag here.
    EXPECT_EQ(getLine(last), "cd");
    EXPECT_TRUE(last.fail());
}

TEST(GetLine, KeepsWhiteSpaceAndReturnsEmptyLines) {
    std::istringstream in("  a b\t\n\n x\n");
    EXPECT_EQ(getLine(in), "  a b\t");
    EXPECT_EQ(getLine(in), "");
    EXPECT_EQ(getLine(in), " x");
    // After the last newline the stream is still good; the next call finds the end. A loop that
    // tests good() before reading therefore gets one more, empty, line.
    EXPECT_TRUE(in.good());
    EXPECT_EQ(getLine(in), "");
    EXPECT_FALSE(in.good());

    std::istringstream empty("");
    EXPECT_EQ(getLine(empty), "");
    EXPECT_FALSE(empty.good());
}

// ---------------------------------------------------------------- clean-up

TEST(RemoveFromString, DropsEveryOccurrence) {
    EXPECT_EQ(removeFromString("a-c--g-", '-'), "acg");
    EXPECT_EQ(removeFromString("acg", '-'), "acg");
    EXPECT_EQ(removeFromString("", '-'), "");
    // The second argument is a set of characters here, not a piece of text to look for: dots and
    // dashes go wherever they stand. An empty set removes nothing.
    EXPECT_EQ(removeFromString("A.C-G.-U", std::string(".-")), "ACGU");
    EXPECT_EQ(removeFromString("ACGU", std::string("")), "ACGU");
    EXPECT_EQ(removeFromString("xxx", std::string("x")), "");
}

TEST(WhiteSpace, AppendingWithoutItRemovesWhatRemoveRemovesAtEveryPlace) {
    // Long texts are tested 32, 16 and eight bytes at a time: each
    // white-space byte (and its neighbours in value) at each place of a text
    // of 1 to 70 bytes.
    for (std::size_t length = 1; length <= 70; ++length) {
        for (std::size_t place = 0; place < length; ++place) {
            // Near misses stand beside the white space: 0x1F and '!' are the values just below and
            // above the blank, and 0x8A and 0xA0 are newline and blank with the top bit set. A
            // test on several bytes at once that lost the top bit or let a carry through would
            // take them for white space.
            for (char c : {' ', '\t', '\n', '\r', '\v', '\f', '!', '\x1F', '\x8A', '\xA0', '\0'}) {
                std::string text(length, 'G');
                text[place] = c;
                // The leading letter shows that the function appends and keeps what was there.
                std::string appended = "x";
                appendWithoutWhiteSpace(appended, text);
                ASSERT_EQ(appended, "x" + removeWhiteSpaceFromString(text))
                    << "length " << length << " place " << place << " byte " << int(c);
            }
        }
    }
}

// The row readers' pass over a piece of a row: every byte value at every
// place of pieces of 1 to 70 bytes (tested 32, 16 and eight at a time, then
// one by one): the first blank or control character is found (and, where a
// row's reading stops, a byte outside ASCII or a strand mark too), a control
// character other than the tab and the carriage return, a byte outside
// ASCII or a strand mark ('&', '+') is refused with the message of the
// check, before anything is appended, and otherwise
// the piece is appended and measured without the blanks the readers drop.
// Words may hold bytes outside ASCII: among them the first blank is found
// all the same.
TEST(RowPieces, CheckedAndCopiedInOnePassAtEveryPlace) {
    for (std::size_t length = 1; length <= 70; ++length) {
        for (std::size_t place = 0; place < length; ++place) {
            for (int value = 0; value < 256; ++value) {
                const char c = static_cast<char>(value);
                std::string word(length, 'a');
                std::string text(length, 'a');
                for (std::size_t k = 0; k < length; ++k) {
                    // Every eighth byte of the word is outside ASCII, so a byte with its top bit
                    // set often stands near the one being searched for. The text for the row
                    // checks has a Z there instead, since such a byte would itself be refused.
                    word[k] = "GAcu-.~\x80"[k % 8];
                    text[k] = "GAcu-.~Z"[k % 8];
                }
                word[place] = c;
                text[place] = c;
                // Values below '!' are the control characters and the blank; 0x7F is the one
                // control character above them.
                const bool blankOrControl = value < '!' || value == 0x7f;
                ASSERT_EQ(findBlankOrControl(word, 0), blankOrControl ? place : length)
                    << "length " << length << " place " << place << " byte " << value;
                const bool mark = c == '&' || c == '+';
                ASSERT_EQ(findRowStop(text, 0), blankOrControl || value >= 0x80 || mark ? place : length)
                    << "length " << length << " place " << place << " byte " << value;
                // Tab and carriage return are let through because the readers drop them like
                // blanks. A newline counts as a control character and is refused.
                const bool control = (value < 0x20 && c != '\t' && c != '\r') || value == 0x7f;
                std::string appended = "x";
                std::size_t measured = 0;
                // The returned text is the refusal, and an empty one means that the piece was
                // accepted. Appending, measuring and checking must give the same text, so a caller
                // may use whichever fits.
                const std::string refusal = appendRowPiece(appended, text, "r1");
                ASSERT_EQ(measureRowPiece(text, "r1", measured), refusal);
                ASSERT_EQ(controlCharacterInRow(text, "r1"), refusal);
                if (mark) {
                    ASSERT_EQ(refusal, std::string("Sequence \"r1\" of the alignment holds '") + c +
                                           "', which marks a strand break: a row holds residues and gaps only.");
                    // The target is unchanged after a refusal, so a caller does not have to undo a
                    // half-copied piece.
                    ASSERT_EQ(appended, "x");
                } else if (control || value >= 0x80) {
                    // Four characters and the closing zero are written, which fits into eight
                    // bytes.
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "0x%02X", value);
                    ASSERT_EQ(refusal, std::string("Sequence \"r1\" of the alignment holds ") +
                                           (control ? "a control character" : "a byte outside ASCII") + " (byte " +
                                           hex + "): a row holds residues and gaps only.");
                    ASSERT_EQ(appended, "x");
                } else {
                    ASSERT_EQ(refusal, "") << "length " << length << " place " << place << " byte " << value;
                    ASSERT_EQ(appended, "x" + removeWhiteSpaceFromString(text));
                    // The measured length counts what would be appended, so the "x" that was there
                    // before is taken off.
                    ASSERT_EQ(measured, appended.size() - 1);
                }
            }
        }
    }
    // The first of several, from a later place on, and in a long piece.
    EXPECT_EQ(findBlankOrControl("ab cd\x01e", 0), 2u);
    // The search starts at the given index but returns a place counted from the start of the text:
    // the blank at 2 is passed over and the answer is 5, not 2.
    EXPECT_EQ(findBlankOrControl("ab cd\x01e", 3), 5u);
    EXPECT_EQ(findBlankOrControl(std::string(1000, 'A') + "\x7f", 1), 1000u);
    EXPECT_EQ(findRowStop(std::string(1000, 'A') + "\xe9", 1), 1000u);
    // A byte outside ASCII stops a row before the later blank does.
    EXPECT_EQ(findRowStop("ab\x80 d", 0), 2u);
    std::string twice = "r";
    EXPECT_EQ(appendRowPiece(twice, "AC GU\t-.\r", "r"), "");
    EXPECT_EQ(twice, "rACGU-.");
}

TEST(WhiteSpace, RemoveTakesFourCharactersTrimTakesSix) {
    // Vertical tab and form feed are not removed, but they are trimmed.
    EXPECT_EQ(removeWhiteSpaceFromString(" a\tb\nc\rd \v\f"), "abcd\v\f");
    EXPECT_EQ(removeWhiteSpaceFromString(" \t\r\n"), "");

    struct Case {
        std::string text;
        std::string expected;
    };
    // White space between words stays as it is; only the two ends are cut, and a text of nothing
    // but white space becomes empty.
    const std::vector<Case> cases = {
        {" \t \t", ""},
        {"", ""},
        {"\v a b \f\r\n", "a b"},
        {"x", "x"},
        {"  x", "x"},
        {"x  ", "x"},
        {"a \t b", "a \t b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimWhiteSpaceFromString(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

TEST(UpperCase, ChangesOnlyLowerCaseLettersInPlace) {
    // The characters '`', '{', '@' and '[' stand directly before and after the two ranges of
    // letters, where a comparison off by one would change them.
    std::string text = "acgu-Tz.{`@[7n";
    upperCase(text);
    EXPECT_EQ(text, "ACGU-TZ.{`@[7N");
    std::string empty;
    upperCase(empty);
    EXPECT_EQ(empty, "");
}

TEST(UpperCase, EveryByteValueAtEveryPlaceOfAWordAndInTheTail) {
    // Words of eight bytes are changed at once: each byte value is tried at
    // each place of a word, beside bytes that change and bytes that do not.
    for (int value = 0; value < 256; ++value) {
        const char c = static_cast<char>(value);
        // In ASCII a lower-case letter lies 32 above its capital. Bytes outside a to z, those
        // above 127 included, must come out unchanged.
        const char expected = value >= 'a' && value <= 'z' ? static_cast<char>(value - 32) : c;
        // The text has 7 times 11 = 77 bytes: two blocks of 32, one word of eight and five single
        // bytes, so each way of handling bytes is reached. The pattern of 11 does not divide
        // evenly into words, which puts its bytes at different places in them.
        for (std::size_t place = 0; place < 77; ++place) {
            // Blocks of 32 are changed at once, then the last bytes.
            std::string text;
            std::string want;
            for (int k = 0; k < 7; ++k) {
                text += "a\xFF{`zZ@\x80qrs";
                want += "A\xFF{`ZZ@\x80QRS";
            }
            text[place] = c;
            want[place] = expected;
            upperCase(text);
            ASSERT_EQ(text, want) << "byte " << value << " at " << place;
        }
    }
}

// ---------------------------------------------------------------- file names

TEST(AddSlash, AppendsSlashToNonEmptyNameWithoutOne) {
    // An empty name stays empty, because a slash alone would turn "no directory" into the root
    // directory.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"dir", "dir/"}, {"dir/", "dir/"}, {"", ""}, {"/", "/"}, {"a/b", "a/b/"},
    };
    for (const auto& [name, expected] : cases) {
        std::string changed = name;
        addSlash(changed);
        EXPECT_EQ(changed, expected) << "name \"" << name << "\"";
    }
}

TEST(AddPathIfRelative, PrefixesOnlyRelativeNamesNotStartingWithDot) {
    struct Case {
        std::string fileName;
        std::string directory;
        std::string expected;
    };
    // A name starting with a slash or a dot is left alone, so ".x" gets no directory although it
    // is a plain file name. A missing slash is added to the directory, and an empty directory adds
    // nothing, which keeps "x.ct" from becoming "/x.ct".
    const std::vector<Case> cases = {
        {"x.ct", "data", "data/x.ct"},
        {"x.ct", "data/", "data/x.ct"},
        {"sub/x.ct", "/data", "/data/sub/x.ct"},
        {"/abs/x.ct", "data", "/abs/x.ct"},
        {"./x.ct", "data", "./x.ct"},
        {"../x.ct", "data", "../x.ct"},
        {".x", "data", ".x"},
        {"x.ct", "", "x.ct"},
        {"", "data", ""},
    };
    for (const Case& c : cases) {
        std::string name = c.fileName;
        addPathIfRelative(name, c.directory);
        EXPECT_EQ(name, c.expected) << "name \"" << c.fileName << "\" directory \"" << c.directory
                                    << "\"";
    }
}

TEST(FileNameBase, DropsDirectoryAndLastExtension) {
    // The directory must go before the extension is looked for: in "a.b/c" the dot belongs to the
    // directory and the base is "c". One extension is cut at the last dot, so "file.tar.gz" keeps
    // ".tar". In ".hidden" the last dot is the first character, which leaves an empty base.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"dir/sub/file.tar.gz", "file.tar"},
        {"file", "file"},
        {"a.b/c", "c"},
        {".hidden", ""},
        {"/x.ct", "x"},
        {"dir/", ""},
        {"a.b.c", "a.b"},
        {"../seq.fa", "seq"},
        {"file.", "file"},
        {"", ""},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(fileNameBase(name), expected) << "name \"" << name << "\"";
    }
}
