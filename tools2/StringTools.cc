// Text and number utilities: strict conversions, word splitting and word
// tests, index lists, line reading and text clean-up.
#include "StringTools.h"

#include <cstdio>
#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Vec.h"
#include "debug.h"

namespace {

bool isWide(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The word, in lower case, at p in any case.
bool startsWithWordAnyCase(const char* p, const char* last, std::string_view lower) {
    if (last - p < static_cast<std::ptrdiff_t>(lower.size())) {
        return false;
    }
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if ((p[i] | 0x20) != lower[i]) {
            return false;
        }
    }
    return true;
}

// The end of "inf", "infinity", "nan" or "nan(chars)" at p, or null where
// none is; nan tells which.
const char* endOfInfinityOrNan(const char* p, const char* last, bool& nan) {
    nan = false;
    if (startsWithWordAnyCase(p, last, "inf")) {
        return startsWithWordAnyCase(p, last, "infinity") ? p + 8 : p + 3;
    }
    if (!startsWithWordAnyCase(p, last, "nan")) {
        return nullptr;
    }
    nan = true;
    const char* end = p + 3;
    if (end < last && *end == '(') {
        const char* q = end + 1;
        while (q < last && (isDigit(*q) || isAsciiLetter(*q) || *q == '_')) {
            ++q;
        }
        if (q < last && *q == ')') {
            return q + 1;
        }
    }
    return end;
}

// A decimal number's digits without its leading and trailing zeros (empty
// for zero), in the text [begin, end) with perhaps a point among them, and
// the power of ten that scales them as a whole number.
struct SignificantDigits {
    const char* begin = nullptr;
    const char* end = nullptr;
    std::int64_t count = 0;
    std::int64_t exponent = 0;
};

// The digits of the mantissa [begin, point) and [point + 1, end) (point is
// end when there is none), under the exponent written after them.
SignificantDigits significantDigits(const char* begin, const char* point, const char* end, std::int64_t written) {
    SignificantDigits digits;
    const char* first = nullptr;
    const char* lastNonZero = nullptr;
    std::int64_t count = 0;  // digits from the first significant one to the last non-zero one
    std::int64_t since = 0;  // digits from the first significant one so far
    std::int64_t fraction = 0;
    for (const char* p = begin; p < end; ++p) {
        if (p == point) {
            continue;
        }
        if (p > point) {
            ++fraction;
        }
        if (first == nullptr && *p == '0') {
            continue;
        }
        first = first == nullptr ? p : first;
        ++since;
        if (*p != '0') {
            lastNonZero = p;
            count = since;
        }
    }
    if (first == nullptr) {
        return digits;
    }
    digits.begin = first;
    digits.end = lastNonZero + 1;
    digits.count = count;
    // The digits after the last non-zero one, and those after the point.
    const std::int64_t trailing = since - count;
    digits.exponent = written - fraction + trailing;
    return digits;
}

// The significant digits as a double rounded to nearest; 0 or infinity when
// they lie beyond the range of a double.
double roundedValue(const SignificantDigits& digits) {
    constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const std::int64_t magnitude = digits.count + digits.exponent;  // the value lies below 10^magnitude
    if (magnitude > 309) {
        return HUGE_VAL;
    }
    if (magnitude < -323) {
        return 0.0;
    }
    if (digits.count <= 15 && digits.exponent >= -22 && digits.exponent <= 22) {
        // Both factors are exact, so one rounding makes the nearest double.
        std::uint64_t whole = 0;
        for (const char* p = digits.begin; p < digits.end; ++p) {
            whole = *p == '.' ? whole : whole * 10 + static_cast<std::uint64_t>(*p - '0');
        }
        const double mantissa = static_cast<double>(whole);
        return digits.exponent >= 0 ? mantissa * kExactPowers[digits.exponent]
                                    : mantissa / kExactPowers[-digits.exponent];
    }
    // Else the C library rounds the digits, written without a point (no
    // locale's decimal point counts). 780 digits decide every rounding of a
    // double (a value halfway between two has at most 767 significant
    // digits); beyond them a last digit 1 stands for the rest, all of which
    // lie between the same two halfway values.
    constexpr std::int64_t kKept = 780;
    char text[kKept + 32];
    std::int64_t kept = 0;
    for (const char* p = digits.begin; p < digits.end && kept < kKept; ++p) {
        if (*p != '.') {
            text[kept++] = *p;
        }
    }
    std::int64_t exponent = digits.exponent + (digits.count - kept);
    if (kept < digits.count) {
        text[kept++] = '1';
        exponent -= 1;
    }
    std::snprintf(text + kept, sizeof text - static_cast<std::size_t>(kept), "e%lld", static_cast<long long>(exponent));
    return std::strtod(text, nullptr);
}

}  // namespace

std::from_chars_result doubleFromChars(const char* first, const char* last, double& value) {
    const char* p = first;
    const bool negative = p < last && *p == '-';
    p += negative ? 1 : 0;
    bool nan = false;
    if (const char* end = endOfInfinityOrNan(p, last, nan)) {
        const double magnitude = nan ? std::numeric_limits<double>::quiet_NaN() : HUGE_VAL;
        value = negative ? -magnitude : magnitude;
        return {end, std::errc()};
    }
    const char* begin = p;
    while (p < last && isDigit(*p)) {
        ++p;
    }
    const char* point = p;  // the end of the mantissa when it has no point
    if (p < last && *p == '.') {
        ++p;
        while (p < last && isDigit(*p)) {
            ++p;
        }
    }
    const char* mantissaEnd = p;
    if (mantissaEnd - begin == (point < mantissaEnd ? 1 : 0)) {
        return {first, std::errc::invalid_argument};  // no digit
    }
    std::int64_t written = 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool down = q < last && *q == '-';
        q += (q < last && (*q == '-' || *q == '+')) ? 1 : 0;
        if (q < last && isDigit(*q)) {
            constexpr std::int64_t kFar = 100000000000000000;  // beyond every range, far from overflow
            for (; q < last && isDigit(*q); ++q) {
                written = std::min(kFar, written * 10 + (*q - '0'));
            }
            written = down ? -written : written;
            p = q;
        }
    }
    const SignificantDigits digits = significantDigits(begin, point, mantissaEnd, written);
    const double magnitude = digits.count == 0 ? 0.0 : roundedValue(digits);
    if (digits.count != 0 && (magnitude == 0.0 || std::isinf(magnitude))) {
        return {p, std::errc::result_out_of_range};
    }
    value = negative ? -magnitude : magnitude;
    return {p, std::errc()};
}

bool extractDouble(std::string_view text, double& value) {
    // What the formatted extraction of a double takes from the text: white
    // space, then sign, digits with one decimal point, and an exponent only
    // after a digit; the rest of the text is ignored.
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isWide(text[i])) {
        ++i;
    }
    const std::size_t begin = i;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    bool mantissa = false;
    bool point = false;
    bool integral = true;
    while (i < n) {
        if (isDigit(text[i])) {
            mantissa = true;
        } else if (text[i] == '.' && !point) {
            point = true;
            integral = false;
        } else {
            break;
        }
        ++i;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E') && mantissa) {
        integral = false;
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        while (i < n && isDigit(text[i])) {
            ++i;
        }
    }
    value = 0.0;
    if (!mantissa) {
        return false;
    }
    const std::string_view number = text.substr(begin, i - begin);
    const std::size_t digits = number.size() - ((number[0] == '+' || number[0] == '-') ? 1 : 0);
    if (integral && digits <= 15) {
        // Up to 15 digits are exact in a double; no rounding to mimic.
        long long whole = 0;
        for (char c : number) {
            if (isDigit(c)) {
                whole = whole * 10 + (c - '0');
            }
        }
        value = number[0] == '-' ? -static_cast<double>(whole) : static_cast<double>(whole);
        return true;
    }
    const std::string copy(number);
    char* end = nullptr;
    const double parsed = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) {
        return false;
    }
    if (std::isinf(parsed)) {
        // Out of range: the stream fails and stores the largest value.
        return false;
    }
    value = parsed;
    return true;
}

namespace {

// A range of that many positions is held several times over (the list, a
// sorted copy for the duplicate test).
void requireRangeMemory(double count) {
    requireMemory(count * sizeof(unsigned int) * 4.0);
}

// The word in quotes, cut after QUOTED_WORD_LENGTH characters (then "...").
[[noreturn]] void conversionFailure(std::string_view text, const char* what, const char* reason) {
    failWith(ribomorph::ErrorKind::number, "\"" + quotedInput(text) + "\"" + what + "\n" + reason);
}

}  // namespace

std::string quotedInput(std::string_view text) {
    if (text.size() > QUOTED_WORD_LENGTH) {
        return std::string(text.substr(0, QUOTED_WORD_LENGTH)) + "...";
    }
    return std::string(text);
}

int stoiWord(std::string_view text) {
    double d = 0.0;
    if (!extractDouble(text, d)) {
        // fixed text: scripts match it; the command-line cases pin it
        conversionFailure(text, " is no integer!!", "Integer expected");
    }
    // Values outside the int range cannot be truncated to an int.
    if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != std::trunc(d)) {
        // fixed text: scripts match it; the command-line cases pin it
        conversionFailure(text, " is no integer!!", "Wrong format");
    }
    return static_cast<int>(d);
}

unsigned int stouiWord(std::string_view text) {
    double d = 0.0;
    if (!extractDouble(text, d)) {
        // fixed text: scripts match it; the command-line cases pin it
        conversionFailure(text, " is no unsigned integer!!", "Integer expected");
    }
    if (!(d >= 0.0 && d <= 4294967295.0) || d != std::trunc(d)) {
        // fixed text: scripts match it; the command-line cases pin it
        conversionFailure(text, " is no unsigned integer!!", "Wrong format");
    }
    return static_cast<unsigned int>(d);
}

double stodWord(std::string_view text) {
    double d = 0.0;
    if (!extractDouble(text, d)) {
        // fixed text: scripts match it; the command-line cases pin it
        conversionFailure(text, " is no double!!", "Wrong format");
    }
    return d;
}

int stoi(const std::string& text) {
    return stoiWord(text);
}

unsigned int stoui(const std::string& text) {
    return stouiWord(text);
}

double stod(const std::string& text) {
    return stodWord(text);
}

std::string itos(const int& value) {
    return std::to_string(value);
}

int stouiToInt(const std::string& text) {
    const unsigned int value = stouiWord(text);
    if (value > 2147483647u) {
        // As stoi refuses a number beyond the range of an int.
        conversionFailure(text, " is no integer!!", "Wrong format");
    }
    return static_cast<int>(value);
}

void getWords(std::string_view text, std::vector<std::string_view>& words) {
    words.clear();
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        while (i < n && isWide(text[i])) {
            ++i;
        }
        const std::size_t start = i;
        // Most words are short; a long one (an alignment row) is searched
        // for its end among the blanks and control characters.
        const std::size_t quick = std::min(n, i + 16);
        while (i < quick && !isWide(text[i])) {
            ++i;
        }
        while (i < n && !isWide(text[i])) {
            i = findBlankOrControl(text, i + 1);
        }
        if (i > start) {
            words.push_back(text.substr(start, i - start));
        }
    }
}

std::vector<std::string> getTokens(const std::string& text) {
    std::vector<std::string_view> words;
    getWords(text, words);
    return std::vector<std::string>(words.begin(), words.end());
}

std::vector<std::string> getTokens(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> result;
    if (text.empty()) {
        return result;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (delimiters.find(text[i]) != std::string::npos) {
            result.emplace_back(text, start, i - start);
            start = i + 1;
        }
    }
    if (start < text.size()) {
        result.emplace_back(text, start, std::string::npos);
    }
    return result;
}

std::string_view firstWord(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && isWideCharacter(text[start])) {
        ++start;
    }
    // A long word (a sequence or structure line) is searched for its end
    // among the blanks and control characters, sixteen bytes at a time.
    std::size_t end = start;
    const std::size_t quick = std::min(text.size(), start + 16);
    while (end < quick && !isWideCharacter(text[end])) {
        ++end;
    }
    while (end < text.size() && !isWideCharacter(text[end])) {
        end = findBlankOrControl(text, end + 1);
    }
    return text.substr(start, end - start);
}

bool isUnsignedNumber(std::string_view word) {
    if (word.empty()) {
        return false;
    }
    for (char c : word) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool isInteger(std::string_view word) {
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
        word.remove_prefix(1);
    }
    return isUnsignedNumber(word);
}

bool isNumberWord(std::string_view word) {
    if (!word.empty() && word[0] == '+') {
        word.remove_prefix(1);
    }
    double value = 0.0;
    const auto [end, error] = doubleFromChars(word.data(), word.data() + word.size(), value);
    return !word.empty() && error == std::errc() && end == word.data() + word.size();
}

bool parseUnsignedLong(std::string_view word, unsigned long long& value) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc() && ptr == end && !word.empty();
}

bool isBlankLine(std::string_view line) {
    for (char c : line) {
        if (!isWideCharacter(c)) {
            return false;
        }
    }
    return true;
}

std::string trimEnd(std::string text) {
    while (!text.empty() && isWideCharacter(text.back())) {
        text.pop_back();
    }
    return text;
}

namespace {

// One word of an index list as a range; false when it names no position.
bool parseRangeWord(const std::string& text, IndexRange& range) {
    if (text.empty()) {
        return false;
    }
    if (text[0] == '-') {
        range = IndexRange(1, ::stoui(text.substr(1)));
    } else if (text.find('-') != std::string::npos) {
        std::vector<std::string> words = getTokens(text, "-");
        if (words.size() != 2) {
            ERROR("minimum and maximum value expected in range specifier!");
        }
        const unsigned int lo = ::stoui(words[0]);
        const unsigned int hi = ::stoui(words[1]);
        range = IndexRange(lo, hi);
    } else {
        const unsigned int value = ::stoui(text);
        range = IndexRange(value, value);
    }
    return range.first <= range.second;
}

void appendRange(std::vector<unsigned int>& result, const IndexRange& range) {
    requireRangeMemory(static_cast<double>(result.size()) + range.second - range.first + 1.0);
    result.reserve(result.size() + (range.second - range.first) + 1);
    for (std::uint64_t k = range.first; k <= range.second; ++k) {
        result.push_back(static_cast<unsigned int>(k));
    }
}

}  // namespace

std::vector<unsigned int> parseStringToSubVector(const std::string& text) {
    std::vector<unsigned int> result;
    IndexRange range;
    if (parseRangeWord(text, range)) {
        appendRange(result, range);
    }
    return result;
}

std::vector<IndexRange> parseStringToRanges(const std::string& text) {
    std::vector<IndexRange> ranges;
    for (const std::string& word : getTokens(text, ",")) {
        IndexRange range;
        if (parseRangeWord(word, range)) {
            ranges.push_back(range);
        }
    }
    return ranges;
}

std::vector<unsigned int> expandRanges(const std::vector<IndexRange>& ranges) {
    std::vector<unsigned int> result;
    for (const IndexRange& range : ranges) {
        appendRange(result, range);
    }
    return result;
}

std::vector<unsigned int> parseStringToVector(const std::string& text) {
    return expandRanges(parseStringToRanges(text));
}

namespace {

// getLine into a string whose memory is kept from line to line.
void readLineInto(std::istream& is, std::string& line) {
    // Read in pieces, so that the length is checked before the line grows
    // beyond its bound.
    line.clear();
    char piece[1 << 16];
    while (true) {
        is.getline(piece, sizeof(piece));
        const std::size_t got = static_cast<std::size_t>(is.gcount());
        if (is.eof()) {
            // A line ended by the end of the stream rather than by a newline
            // leaves the stream failed, as reading it one character at a time
            // would.
            line.append(piece, got);
            is.setstate(std::ios::failbit);
            break;
        }
        if (is.fail()) {
            if (got == 0 || is.bad()) {
                break;  // the stream had already failed
            }
            // The piece is full and the line goes on: room for what the
            // stream holds in memory already (all of it for text in memory).
            if (line.empty() && is.rdbuf() != nullptr) {
                const std::streamsize buffered = is.rdbuf()->in_avail();
                if (buffered > 0) {
                    line.reserve(got + std::min<std::size_t>(static_cast<std::size_t>(buffered), MAX_LINE_LENGTH));
                }
            }
            line.append(piece, got);
            is.clear(is.rdstate() & ~std::ios::failbit);
        } else {
            // The newline was read and counted, but not stored.
            line.append(piece, got - 1);
            break;
        }
        if (line.size() > MAX_LINE_LENGTH) {
            ERROR("Input line longer than 32 MiB!");
        }
    }
    if (line.size() > MAX_LINE_LENGTH) {
        ERROR("Input line longer than 32 MiB!");
    }
    // A line of a file written on Windows ends with a carriage return too.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
}

}  // namespace

std::string getLine(std::istream& is) {
    std::string line;
    readLineInto(is, line);
    return line;
}

std::string removeFromString(const std::string& text, char c) {
    std::string result;
    result.reserve(text.size());
    for (char x : text) {
        if (x != c) {
            result.push_back(x);
        }
    }
    return result;
}

std::string removeFromString(const std::string& text, const std::string& characters) {
    std::string result = text;
    for (char c : characters) {
        result = removeFromString(result, c);
    }
    return result;
}

std::string removeWhiteSpaceFromString(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (char x : text) {
        if (x != ' ' && x != '\t' && x != '\n' && x != '\r') {
            result.push_back(x);
        }
    }
    return result;
}

namespace {

// Tests of eight bytes at a time. Each gives a word with the high bit set
// in every byte that passes; whether any byte does, and the lowest one that
// does, are exact (bytes above the lowest may be marked wrongly).
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

std::uint64_t loadWord(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

// Bytes below limit (at most 0x80).
std::uint64_t bytesBelow(std::uint64_t word, unsigned char limit) {
    return (word - kOnes * limit) & ~word & kHigh;
}

std::uint64_t bytesEqual(std::uint64_t word, unsigned char c) {
    const std::uint64_t x = word ^ (kOnes * c);
    return (x - kOnes) & ~x & kHigh;
}

bool isBlankOrControl(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < '!' || u == 0x7f;
}

// Bytes that are a blank or a control character: below '!', or DEL. Most
// alignment rows and words have none.
std::uint64_t blankOrControl(std::uint64_t word) {
    return bytesBelow(word, '!') | bytesEqual(word, 0x7f);
}

#if defined(__SSE2__)
// Sixteen bytes at a time, where the processor has the instructions for it
// (every x86-64 one): a bit for each byte that is a blank or a control
// character.
unsigned blankOrControlBits(const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i printable = _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8('!')), bytes);
    const __m128i del = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7f));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(del, printable))) ^ 0xffffu;
}
#endif

// The place of the first byte from byte from on that is a blank or a
// control character, and with outside also one outside ASCII or a strand
// mark ('&', '+').
template <bool outside>
std::size_t findStop(std::string_view text, std::size_t from) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t k = from;
#if defined(__SSE2__)
    const auto bits = [&](const char* at) {
        if constexpr (!outside) {
            return blankOrControlBits(at);
        }
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('+')));
        return blankOrControlBits(at) | static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(bytes, marks)));
    };
    for (; k + 32 <= n; k += 32) {
        if (const unsigned found = bits(p + k) | (bits(p + k + 16) << 16); found != 0) {
            return k + static_cast<std::size_t>(std::countr_zero(found));
        }
    }
    for (; k + 16 <= n; k += 16) {
        if (const unsigned found = bits(p + k); found != 0) {
            return k + static_cast<std::size_t>(std::countr_zero(found));
        }
    }
#endif
    const auto stops = [](char c) {
        return isBlankOrControl(c) || (outside && (static_cast<unsigned char>(c) >= 0x80 || c == '&' || c == '+'));
    };
    for (; k + 8 <= n; k += 8) {
        const std::uint64_t word = loadWord(p + k);
        if (blankOrControl(word) != 0 ||
            (outside && ((word & kHigh) != 0 || bytesEqual(word, '&') != 0 || bytesEqual(word, '+') != 0))) {
            break;
        }
    }
    while (k < n && !stops(p[k])) {
        ++k;
    }
    return k;
}

}  // namespace

std::size_t findBlankOrControl(std::string_view text, std::size_t from) {
    return findStop<false>(text, from);
}

std::size_t findRowStop(std::string_view text, std::size_t from) {
    return findStop<true>(text, from);
}

namespace {

bool isRemovedWhiteSpace(char x) {
    return x == ' ' || x == '\t' || x == '\n' || x == '\r';
}

// The control characters an alignment row may not hold: all but the tab and
// the carriage return, which the readers drop, and DEL.
bool isRowControl(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t' && c != '\r') || u == 0x7f;
}

std::string rowControlRefusal(char c, std::string_view rowName) {
    char hex[8];
    std::snprintf(hex, sizeof(hex), "0x%02X", static_cast<unsigned char>(c));
    return "Sequence \"" + quotedInput(rowName) + "\" of the alignment holds a control character (byte " + hex +
           "): a row holds residues and gaps only.";
}

std::string rowByteRefusal(char c, std::string_view rowName) {
    char hex[8];
    std::snprintf(hex, sizeof(hex), "0x%02X", static_cast<unsigned char>(c));
    return "Sequence \"" + quotedInput(rowName) + "\" of the alignment holds a byte outside ASCII (byte " + hex +
           "): a row holds residues and gaps only.";
}

// Walks the piece of a row as the row readers take it: calls kept(from, to)
// for each stretch between the blanks they drop; the refusal of the first
// control character, byte outside ASCII or strand mark (no stretch after
// it is given), or empty. The writers would write such a byte on as it is,
// and a sequence line's reader takes '&' and '+' for strand breaks.
template <typename Kept>
std::string walkRowPiece(std::string_view piece, std::string_view rowName, Kept&& kept) {
    std::size_t from = 0;
    for (std::size_t k = findRowStop(piece, 0); k < piece.size(); k = findRowStop(piece, k + 1)) {
        if (static_cast<unsigned char>(piece[k]) >= 0x80) {
            return rowByteRefusal(piece[k], rowName);
        }
        if (piece[k] == '&' || piece[k] == '+') {
            return "Sequence \"" + quotedInput(rowName) + "\" of the alignment holds '" + std::string(1, piece[k]) +
                   "', which marks a strand break: a row holds residues and gaps only.";
        }
        if (isRowControl(piece[k])) {
            return rowControlRefusal(piece[k], rowName);
        }
        // A blank the readers drop.
        kept(from, k);
        from = k + 1;
    }
    kept(from, piece.size());
    return std::string();
}

}  // namespace

std::string controlCharacterInRow(std::string_view piece, std::string_view rowName) {
    return walkRowPiece(piece, rowName, [](std::size_t, std::size_t) {});
}

std::string appendRowPiece(std::string& to, std::string_view piece, std::string_view rowName) {
    const std::size_t before = to.size();
    std::string refusal = walkRowPiece(piece, rowName, [&](std::size_t from, std::size_t end) {
        to.append(piece.data() + from, end - from);
    });
    if (!refusal.empty()) {
        to.resize(before);
    }
    return refusal;
}

std::string measureRowPiece(std::string_view piece, std::string_view rowName, std::size_t& length) {
    return walkRowPiece(piece, rowName, [&](std::size_t from, std::size_t end) { length += end - from; });
}

void appendWithoutWhiteSpace(std::string& to, std::string_view text) {
    std::size_t from = 0;
    for (std::size_t k = findBlankOrControl(text, 0); k < text.size(); ++k) {
        if (isRemovedWhiteSpace(text[k])) {
            to.append(text.data() + from, k - from);
            from = k + 1;
        }
    }
    to.append(text.data() + from, text.size() - from);
}

std::string trimWhiteSpaceFromString(const std::string& text) {
    if (text.empty()) {
        return text;
    }
    std::size_t first = 0;
    while (first < text.size() && isWide(text[first])) {
        ++first;
    }
    if (first == text.size()) {
        return std::string();
    }
    std::size_t last = text.size() - 1;
    while (isWide(text[last])) {
        --last;
    }
    return text.substr(first, last - first + 1);
}

namespace {

char upperCased(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A loop of fixed length, which the compiler turns into vector
// instructions.
void upperCaseBlock(char* at) {
    for (int k = 0; k < 32; ++k) {
        at[k] = upperCased(at[k]);
    }
}

}  // namespace

void upperCase(std::string& text) {
    char* p = text.data();
    const std::size_t n = text.size();
    std::size_t k = 0;
    for (; k + 32 <= n; k += 32) {
        upperCaseBlock(p + k);
    }
    for (; k < n; ++k) {
        p[k] = upperCased(p[k]);
    }
}

bool readLine(std::istream& is, std::string& line) {
    if (!is.good()) {
        line.clear();
        return false;
    }
    readLineInto(is, line);
    return !(is.fail() && line.empty());
}

std::size_t replaceUnprintableLetters(std::string& text) {
    std::size_t replaced = 0;
    for (char& c : text) {
        if (isUnprintableLetter(c)) {
            c = 'N';
            ++replaced;
        }
    }
    return replaced;
}

namespace {

std::uint64_t rotateLeft(std::uint64_t x, int bits) {
    return (x << bits) | (x >> (64 - bits));
}

}  // namespace

std::uint64_t TextFingerprint::value() const {
    std::uint64_t h = bytes_ * kFactors[1];
    for (int k = 0; k < 4; ++k) {
        h = rotateLeft((h ^ lanes_[k]) * kFactors[0], 27);
    }
    h ^= h >> 33;
    h *= kFactors[2];
    h ^= h >> 29;
    return h;
}

std::uint64_t textFingerprint(std::string_view piece, std::uint64_t before) {
    TextFingerprint fingerprint(before);
    fingerprint.add(piece);
    return fingerprint.value();
}
