// Text and number utilities and the shared character constants: strict
// number conversion, word splitting and word tests, index-list parsing, line
// reading and text clean-up.
#ifndef RIBOMORPH_STRINGTOOLS_H
#define RIBOMORPH_STRINGTOOLS_H

#include <charconv>
#include <cstdint>
#include <cstring>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

const char GAP_CHAR = '-';
const char GAP_ALT = '.';
const char FASTA_CHAR = '>';
const char DIR_CHAR = '/';
// Constants, not strings built when the program starts (in every file that
// includes this one).
inline constexpr std::string_view RNA_ALPHABET = "ACGU";
inline constexpr std::string_view DNA_ALPHABET = "ACGT";
inline constexpr std::string_view DIGIT_STRING = "0123456789";
inline constexpr std::string_view UPPER_LETTER_STRING = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view LOWER_LETTER_STRING = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view LETTER_STRING = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Strict conversions: a word that is not a number of the wanted kind ends the
// run with a two-line message. They share their names with the standard
// library's conversions, so call them qualified (::stoi) to keep argument-
// dependent lookup from finding std::stoi as well.
int stoi(const std::string& text);
unsigned int stoui(const std::string& text);
double stod(const std::string& text);
std::string itos(const int& value);
// stoui for a count or length kept in an int: a value above 2147483647 ends
// the run with the messages of stoi for a number beyond the range of an int.
int stouiToInt(const std::string& text);
// The most characters of an offending word that a conversion message quotes.
const std::size_t QUOTED_WORD_LENGTH = 60;
// Input as a message quotes it: its first QUOTED_WORD_LENGTH characters,
// then "..." when there is more.
std::string quotedInput(std::string_view text);
// The same conversions for a word that is part of a longer text.
int stoiWord(std::string_view text);
unsigned int stouiWord(std::string_view text);
double stodWord(std::string_view text);

// The number at the start of the text as the formatted stream extraction of
// a double reads it (leading white space skipped, the rest ignored); false,
// with value 0, when there is none or it is out of range.
bool extractDouble(std::string_view text, double& value);

// The number at the start of [first, last) as std::from_chars reads a double
// in its general format, with the same result, end and error, and the value
// rounded to nearest: an optional '-' (no '+'), then digits with at most one
// decimal point and an optional exponent, or "inf", "infinity" or "nan" with
// an optional "(letters, digits, _)" in any case. Nothing is skipped before
// the number; a value beyond the range of a double (1e400, 1e-400) is
// result_out_of_range; on an error the value is left as it was. Built on
// every tool chain (some C++ libraries lack the floating-point from_chars)
// and independent of the C library's locale.
std::from_chars_result doubleFromChars(const char* first, const char* last, double& value);

// Words split at white space (space, tab, newline, vertical tab, form feed,
// carriage return).
std::vector<std::string> getTokens(const std::string& text);
// getTokens without copies: views into the text, which must outlive them.
void getWords(std::string_view text, std::vector<std::string_view>& words);
// Pieces cut at every delimiter character; empty pieces between delimiters
// are kept, a delimiter at the very end gives no empty last piece.
std::vector<std::string> getTokens(const std::string& text, const std::string& delimiters);

// Small tests on the words and lines of structure files, shared by their
// readers, record splitters and content tests.
// The first word of the text (a view into it); empty when there is none.
std::string_view firstWord(std::string_view text);
// A non-empty run of the digits 0 to 9.
bool isUnsignedNumber(std::string_view word);
// isUnsignedNumber after an optional sign '-' or '+'.
bool isInteger(std::string_view word);
// The whole word as a number of any kind ("-3", "0.117", "1e-5").
bool isNumberWord(std::string_view word);
// The whole word as an unsigned decimal number that fits 64 bits (on every
// platform, so that a number reads the same in the browser build);
// false for anything else.
bool parseUnsignedLong(std::string_view word, unsigned long long& value);
// A line of white space only, or an empty one.
bool isBlankLine(std::string_view line);
// The text without its trailing white space.
std::string trimEnd(std::string text);

// "1,3-5,-2" style lists of 1-based numbers and ranges.
std::vector<unsigned int> parseStringToVector(const std::string& text);
// The same list as ranges first .. last (inclusive), in list order, with the
// same failures but without building the numbers; empty ranges ("5-3") are
// left out.
using IndexRange = std::pair<unsigned int, unsigned int>;
std::vector<IndexRange> parseStringToRanges(const std::string& text);
// The numbers of the ranges, in order; a list too large for the memory bound
// throws MemoryBoundExceeded (requireMemory) before it is built.
std::vector<unsigned int> expandRanges(const std::vector<IndexRange>& ranges);
std::vector<unsigned int> parseStringToSubVector(const std::string& text);

// The next line without its newline and without a carriage return before
// it (a file written on Windows). A last line
// without newline leaves the stream failed, as does reading at its end.
// A line longer than MAX_LINE_LENGTH ends the run ("Input line longer than
// 32 MiB!"), so that a file without line ends cannot take all the memory.
const std::size_t MAX_LINE_LENGTH = 32u * 1024u * 1024u;
std::string getLine(std::istream& is);
// getLine in the shape of std::getline: false, with an empty line, when the
// stream holds no further line.
bool readLine(std::istream& is, std::string& line);

std::string removeFromString(const std::string& text, char c);
std::string removeFromString(const std::string& text, const std::string& characters);
std::string removeWhiteSpaceFromString(const std::string& text);
// The place of the first byte from byte from on that is a blank or a
// control character (below '!', or DEL), or the size of the text when none
// is; most alignment rows hold none, and they are tested 32 at a time.
std::size_t findBlankOrControl(std::string_view text, std::size_t from);
// The same for a byte outside ASCII and the strand marks '&' and '+' too:
// where an alignment row's quick reading stops.
std::size_t findRowStop(std::string_view text, std::size_t from);
// Appends the text without the characters removeWhiteSpaceFromString removes.
void appendWithoutWhiteSpace(std::string& to, std::string_view text);
// The refusal of an alignment row that holds a control character other than
// the blanks the readers drop (a vertical tab, a form feed, a NUL...), a
// byte outside ASCII or a strand mark ('&', '+'): such a row would be
// written on as it is and split or end the lines of what is written, or
// give a letter no reader takes for a base. Empty when the piece of the row
// holds none.
std::string controlCharacterInRow(std::string_view piece, std::string_view rowName);
// The piece of an alignment row as the row readers take it, with the
// refusal of controlCharacterInRow checked in the same pass: appended to
// the row without the blanks they drop (nothing appended when refused), or
// measured (its length without them added to length).
std::string appendRowPiece(std::string& to, std::string_view piece, std::string_view rowName);
std::string measureRowPiece(std::string_view piece, std::string_view rowName, std::size_t& length);
// The white space of getTokens (space, tab, newline, vertical tab, form
// feed, carriage return).
inline bool isWideCharacter(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
// A to Z and a to z: what std::isalpha takes in the C locale (the one the
// program runs in), without a call to the C library for every character.
inline bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
std::string trimWhiteSpaceFromString(const std::string& text);
void upperCase(std::string& text);
// What no output writes as a base letter: a blank, a control character or a
// byte outside ASCII; they are written as N.
inline bool isUnprintableLetter(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u <= ' ' || u >= 0x7f;
}
// Every such letter of the text made N; how many were.
std::size_t replaceUnprintableLetters(std::string& text);

// A cheap fingerprint of texts given in pieces, read eight bytes at a time
// into four lanes: equal texts in equal pieces give equal fingerprints, and
// a changed byte almost surely another. Not made to withstand texts chosen
// to collide.
class TextFingerprint {
public:
    // Goes on from the fingerprint of the pieces before, when given.
    explicit TextFingerprint(std::uint64_t before = 0) {
        for (int k = 0; k < 4; ++k) {
            lanes_[k] = before + kFactors[k];
        }
    }
    // Inline: the readers give it every line, and the lanes stay in
    // registers from one line to the next.
    void add(std::string_view piece) {
        const char* p = piece.data();
        std::size_t n = piece.size();
        bytes_ += n;
        // The lanes do not wait for each other: four multiplications at once.
        std::uint64_t a = lanes_[0];
        std::uint64_t b = lanes_[1];
        std::uint64_t c = lanes_[2];
        std::uint64_t d = lanes_[3];
        for (; n >= 32; p += 32, n -= 32) {
            a = step(a, word(p), 0);
            b = step(b, word(p + 8), 1);
            c = step(c, word(p + 16), 2);
            d = step(d, word(p + 24), 3);
        }
        // The rest, at most three words and a part of one, a lane each; the
        // part is read as the last eight bytes of the piece, where it has
        // them.
        const std::size_t words = n / 8;
        if (words >= 1) {
            a = step(a, word(p), 0);
        }
        if (words >= 2) {
            b = step(b, word(p + 8), 1);
        }
        if (words >= 3) {
            c = step(c, word(p + 16), 2);
        }
        p += 8 * words;
        n -= 8 * words;
        if (n > 0) {
            std::uint64_t last = 0;
            if (piece.size() >= 8) {
                last = word(p + n - 8) >> (8 * (8 - n));
            } else {
                std::memcpy(&last, p, n);
            }
            last ^= static_cast<std::uint64_t>(n) << 59;
            switch (words) {
                case 0: a = step(a, last, 0); break;
                case 1: b = step(b, last, 1); break;
                case 2: c = step(c, last, 2); break;
                default: d = step(d, last, 3); break;
            }
        }
        lanes_[0] = a;
        lanes_[1] = b;
        lanes_[2] = c;
        lanes_[3] = d;
    }
    std::uint64_t value() const;

private:
    static constexpr std::uint64_t kFactors[4] = {0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL,
                                                  0x165667B19E3779F9ULL, 0xD6E8FEB86659FD93ULL};
    static std::uint64_t word(const char* p) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    static std::uint64_t step(std::uint64_t lane, std::uint64_t w, int k) {
        const std::uint64_t x = (lane ^ w) * kFactors[k];
        return (x << 31) | (x >> 33);
    }

    std::uint64_t lanes_[4];
    std::uint64_t bytes_ = 0;
};
// The fingerprint of one more piece after the pieces whose fingerprint is
// before.
std::uint64_t textFingerprint(std::string_view piece, std::uint64_t before = 0);

#endif
