// Text and number utilities and the shared character constants: strict
// number conversion, word splitting and word tests, index-list parsing, line
// reading and text clean-up.
#ifndef RIBOMORPH_STRINGTOOLS_H
#define RIBOMORPH_STRINGTOOLS_H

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
// The whole word as an unsigned decimal number that fits an unsigned long;
// false for anything else.
bool parseUnsignedLong(std::string_view word, unsigned long& value);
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
// Appends the text without the characters removeWhiteSpaceFromString removes.
void appendWithoutWhiteSpace(std::string& to, std::string_view text);
// The refusal of an alignment row that holds a control character other than
// the blanks the readers drop (a vertical tab, a form feed, a NUL...): such a
// row would be written on as it is and split or end the lines of what is
// written. Empty when the piece of the row holds none.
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
std::string trimWhiteSpaceFromString(const std::string& text);
void upperCase(std::string& text);

#endif
