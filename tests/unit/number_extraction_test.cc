// The number reader behind stoi, stoui and stod must take from a text exactly
// what the formatted stream extraction of a double takes; the reader of
// number words (doubleFromChars) what std::from_chars takes.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/numberforms.h"
#include "tools2/StringTools.h"

namespace {

// The stream's result serves as the reference. Both readers must agree on success or failure for
// the same text, and the values count only where both succeed.
void expectSameAsStream(const std::string& text) {
    std::istringstream is(text);
    double expected = 0.0;
    is >> expected;
    const bool expectedOk = !is.fail();
    // Starts at a value other than the 0.0 of the stream side, so a reader that reports success
    // without storing a number does not pass by chance on a text such as "0".
    double actual = -1.0;
    const bool actualOk = extractDouble(text, actual);
    EXPECT_EQ(actualOk, expectedOk) << '"' << text << '"';
    if (expectedOk && actualOk) {
        // Bit for bit, so that -0 and the last digit of a rounding count.
        EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(double)), 0)
            << '"' << text << "\" read as " << actual << " instead of " << expected;
    }
}

TEST(ExtractDouble, AgreesWithTheStreamOnChosenTexts) {
    // Besides plain numbers these are signs and exponents that break off ("1e+"), leading white
    // space, overflow (1e309), values below the normal range (1e-320) and 9007199254740993, which
    // is 2^53 + 1 and has no exact double.
    const std::vector<std::string> texts = {
        "", " ", "12", " 12", "\t\n12", "12abc", "1e2", "1E2", "1e", "1e+", "1e-2", "3.0", "3.5", "-3.5", ".5",
        "5.", ".", "-", "+", "+-1", "-+1", "--1", "e5", ".e5", "5.e3", "1.2.3", "1e5.3", "0x1A", "inf", "nan",
        "-0", "+0", "007", "-2147483648", "2147483648", "4294967295", "4294967296", "9007199254740993",
        "123456789012345678901234567890", "1e308", "1e309", "-1e309", "1e-320", "1e-400", "0.1", "0.30000000000000004",
        "1,5", "12 34", "-.5e-3x", "\v7", "\f8", "\r9", "1e+5e", "00000000000000000000001", "9999999999999999"};
    for (const std::string& text : texts) {
        expectSameAsStream(text);
    }
}

TEST(ExtractDouble, AgreesWithTheStreamOnRandomTexts) {
    // Mostly characters that can occur in a number, so that many random texts are almost numbers
    // and break off at odd places.
    const std::string alphabet = "0123456789+-.eE x";
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    // Length 0 is included, so the empty text is drawn too.
    std::uniform_int_distribution<int> length(0, 12);
    for (int k = 0; k < 20000; ++k) {
        std::string text;
        const int n = length(rng);
        for (int i = 0; i < n; ++i) {
            text.push_back(alphabet[letter(rng)]);
        }
        expectSameAsStream(text);
    }
}

// The result, the end and the value bit for bit (an error leaves the value
// as it was), against the standard library's reading.
void expectAsFromChars(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    double expected = 12345.0;
    double actual = 12345.0;
    const std::from_chars_result e = std::from_chars(first, last, expected);
    const std::from_chars_result a = doubleFromChars(first, last, actual);
    EXPECT_EQ(static_cast<int>(a.ec), static_cast<int>(e.ec)) << '"' << text << '"';
    EXPECT_EQ(a.ptr - first, e.ptr - first) << '"' << text << '"';
    std::uint64_t expectedBits = 0;
    std::uint64_t actualBits = 0;
    std::memcpy(&expectedBits, &expected, sizeof expected);
    std::memcpy(&actualBits, &actual, sizeof actual);
    EXPECT_EQ(actualBits, expectedBits) << '"' << text << "\" read as " << actual << " instead of " << expected;
}

TEST(DoubleFromChars, ReadsEveryFormAsFromChars) {
    const std::vector<std::string> forms = numberForms();
    ASSERT_GT(forms.size(), 10000u);
    for (const std::string& text : forms) {
        expectAsFromChars(text);
    }
}

// Inside a longer text the number ends where its characters end, and
// nothing after the given end is read.
TEST(DoubleFromChars, ReadsOnlyUpToTheGivenEnd) {
    for (const std::string& text : {std::string("1.5e10"), std::string("infinity"), std::string("nan(12)"),
                                    std::string("-0.25"), std::string("123456789012345678901234567890e-5")}) {
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            expectAsFromChars(text.substr(0, cut));
            const std::string heap(text);  // the cut is not the end of the string's memory
            double expected = 7.0;
            double actual = 7.0;
            const auto e = std::from_chars(heap.data(), heap.data() + cut, expected);
            const auto a = doubleFromChars(heap.data(), heap.data() + cut, actual);
            EXPECT_EQ(a.ptr, e.ptr) << text << " cut at " << cut;
            EXPECT_EQ(static_cast<int>(a.ec), static_cast<int>(e.ec)) << text << " cut at " << cut;
            EXPECT_TRUE(actual == expected || (std::isnan(actual) && std::isnan(expected))) << text << " cut at " << cut;
        }
    }
}

}  // namespace

