// The number reader behind stoi, stoui and stod must take from a text exactly
// what the formatted stream extraction of a double takes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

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

}  // namespace
