// Test support: the number texts of numberforms.h.
#include "numberforms.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Forms written by hand: what each part of the grammar takes and refuses.
const char* const kChosen[] = {
    "", "0", "-0", "+0", "00", "007", "1", "-1", "+1", "--1", "-+1", "+-1", "1.", "-1.", ".5", "-.5", ".", "-.", "-",
    "+", "1.5", "1.5.5", "1..5", "1e5", "1E5", "1e+5", "1e-5", "1e05", "1e", "1e+", "1e-", "1E-", "1ex", "1e+x",
    "1e+5x", "1e5.5", "e5", ".e5", "-e5", "1.e5", ".5e5", "1x", "1 ", " 1", "\t1", "\n1", "1\t", "1,5", "1_000",
    "1'000", "١", "inf", "INF", "Inf", "iNf", "-inf", "+inf", "--inf", "infinity", "Infinity", "INFINITY", "iNfInItY",
    "-infinity", "infinit", "infinityx", "infx", "in", "i", "-i", "nan", "NaN", "NAN", "-nan", "+nan", "nan()",
    "nan(123)", "nan(abc_DEF9)", "nan(_)", "nan(", "nan(1", "nan(a-b)", "nan(a b)", "nan)", "nanx", "na", "n",
    "-nan(1)", "0x1p3", "0X1P3", "0x10", "-0x1", "0x", "0x.8p1", "0b101", "1e400", "-1e400", "1e308", "1e309",
    "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1.797693134862315807e308",
    "1.7976931348623158079e308", "1.79769313486231580793728971405301e308", "1.79769313486231580793728971405302e308",
    "179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017977587207096330286416692887910946555547851940402630657488671505820681908902000708383676273854845817711531764475730270069855571366959622842914819860834936475292719074168444365510704342711559699508093042880177904174497792",
    "1e-400", "-1e-400", "4.9e-324", "5e-324", "4.9406564584124654e-324", "2e-324", "3e-324", "-3e-324",
    "2.4703282292062327e-324", "2.4703282292062328e-324", "2.47032822920623272e-324", "1e-310", "1e-320",
    "2.2250738585072014e-308", "2.2250738585072011e-308", "2.2250738585072012e-308", "1e-2147483649", "1e2147483648",
    "1e-9223372036854775809", "1e9223372036854775808", "1e99999999999999999999", "-1e99999999999999999999",
    "0e99999999999999", "0e-99999999999999", "0.0e99999999999999999999999", "-0.000e-5", "9007199254740993",
    "9007199254740992.5", "9007199254740993.0000000000000000000001", "0.1", "0.2", "0.30000000000000004",
    "123456789012345678901234567890", "1234567890123456789", "12345678901234567890", "3.14159265358979323846",
    "1e22", "1e23", "1e-22", "1e-23", "123456789012345e22", "1234567890123456e-22", "8.5e-323", "0.5e-323",
};

// The count comes second here, the reverse of the std::string constructor it calls.
std::string repeated(char c, std::size_t n) {
    return std::string(n, c);
}

// Long digit strings: leading zeros, zeros after the point, many digits.
void addLongDigits(std::vector<std::string>& forms) {
    // 1e308 still fits a double, while one zero more gives 1e309, beyond the largest double of
    // about 1.8e308.
    forms.push_back("1" + repeated('0', 308));
    forms.push_back("1" + repeated('0', 309));
    forms.push_back("0." + repeated('0', 322) + "5");
    // Half the smallest subnormal is about 2.47032822920623272088284e-324. This text, 2.5e-324,
    // lies above it and rounds up to that subnormal; the next one stops at ...720882, just below
    // it, and rounds to zero.
    forms.push_back("0." + repeated('0', 323) + "25");
    forms.push_back("0." + repeated('0', 323) + "2470328229206232720882");
    forms.push_back(repeated('0', 5000) + "1.5");
    forms.push_back("1." + repeated('0', 5000) + "1");
    // Digit count and exponent cancel out here: this text is exactly 1 and the next one 0.1,
    // though 1e-400 alone would underflow and 1e400 overflow. A reader may not judge the range by
    // the exponent alone.
    forms.push_back("1" + repeated('0', 400) + "e-400");
    forms.push_back("0." + repeated('0', 400) + "1e400");
    forms.push_back(repeated('9', 800));
    forms.push_back("0." + repeated('9', 800));
    forms.push_back(repeated('3', 2000) + "e-2000");
    forms.push_back("-" + repeated('0', 2000));
    forms.push_back("4." + repeated('9', 1000) + "e-324");
}

// The exact decimal text of a value of the long double (which holds every
// double and every value halfway between two), without trailing zeros.
std::string exactText(long double value) {
    char text[1300];
    // 1100 digits after the point are more than a double or a halfway value needs, so nothing is
    // rounded away. With sign, point and exponent the text still fits the buffer.
    std::snprintf(text, sizeof text, "%.1100Le", value);
    std::string s = text;
    const std::size_t e = s.find('e');
    std::string mantissa = s.substr(0, e);
    // Only the mantissa is trimmed, since zeros in the exponent count. The point stops the loop,
    // so 1.5 becomes 1.5e+00, and a zero ends as 0e+00 once its bare point is dropped.
    while (mantissa.back() == '0') {
        mantissa.pop_back();
    }
    if (mantissa.back() == '.') {
        mantissa.pop_back();
    }
    return mantissa + s.substr(e);
}

// The value halfway between a double and the next one up, in exact digits,
// and the texts just below and just above it.
void addHalfway(std::vector<std::string>& forms, double d) {
    if (std::numeric_limits<long double>::digits < 64) {
        return;  // the halfway value has no exact long double here
    }
    const double next = std::nextafter(d, HUGE_VAL);
    // Above the largest double there is no finite neighbour, so half the gap below it is added
    // instead, which gives the bound where rounding turns to infinity. Elsewhere it is the plain
    // mean: for 1.0 the next double is 1 + 2^-52 and the result 1 + 2^-53.
    const long double half = std::isinf(next) ? static_cast<long double>(d) + (static_cast<long double>(d) -
                                                                               std::nextafter(d, 0.0)) / 2
                                              : (static_cast<long double>(d) + next) / 2;
    const std::string exact = exactText(half);
    const std::size_t e = exact.find('e');
    forms.push_back(exact);
    // Digits after the last one: near it, and beyond the 780th digit.
    const std::string mantissa = exact.substr(0, e) + (exact.find('.') < e ? "" : ".");
    // A mantissa of a single digit has been given a point above, so that the appended digits stay
    // behind it and raise the value only slightly instead of multiplying it.
    forms.push_back(mantissa + "000001" + exact.substr(e));
    // The lone 1 after 800 zeros decides the rounding: a reader that drops far digits would take
    // this text for an exact tie.
    forms.push_back(mantissa + repeated('0', 800) + "1" + exact.substr(e));
    std::string below = exact.substr(0, e);
    // Lowering the last digit and adding nines gives a value just below: a mantissa ending in 125
    // becomes one ending in 12499999. A last digit of 1 is left out.
    if (below.back() > '1') {
        below.back() = static_cast<char>(below.back() - 1);
        forms.push_back(below + "99999" + exact.substr(e));
    }
}

// Copying the bytes is the defined way to reinterpret them. Any pattern may come in, so the result
// can be infinite or NaN.
double fromBits(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Random doubles printed as the C library prints them, and random texts of
// the characters numbers are made of.
void addRandom(std::vector<std::string>& forms) {
    // The standard fixes this generator's sequence for a given seed.
    std::mt19937_64 rng(34);
    const char* const formats[] = {"%.17g", "%.16g", "%.15g", "%.3e", "%.25e", "%.40g", "%g", "%.1f"};
    char text[400];
    for (int k = 0; k < 3000; ++k) {
        // Random bits spread the exponents over the whole range, from subnormals to the largest
        // values. Infinities and NaNs are skipped, so fewer than 3000 texts may result.
        const double d = fromBits(rng());
        if (!std::isfinite(d)) {
            continue;
        }
        // The longest text comes from %.1f near the largest double: 309 digits, a sign, a point
        // and one decimal, well within the buffer.
        std::snprintf(text, sizeof text, formats[k % 8], d);
        forms.push_back(text);
        if (k % 10 == 0) {
            // The sign is dropped because addHalfway steps towards positive infinity, which leads
            // away from zero only for values that are not negative.
            addHalfway(forms, std::fabs(d));
        }
    }
    for (int k = 0; k < 2000; ++k) {
        // Whole numbers below a million, scaled by 2^-100 to 2^99, stay under about 6.4e35, so
        // this loop adds values of moderate size that random bits seldom give.
        const double d = std::ldexp(static_cast<double>(rng() % 1000000), static_cast<int>(rng() % 200) - 100);
        std::snprintf(text, sizeof text, formats[k % 8], d);
        forms.push_back(text);
    }
    const std::string alphabet = "0123456789+-.eE xinfatyINF()_";
    for (int k = 0; k < 5000; ++k) {
        std::string s;
        // Lengths run from 0 to 13, so empty texts occur too. Most of these texts are malformed,
        // which tests refusal and where reading stops.
        const std::size_t n = rng() % 14;
        for (std::size_t i = 0; i < n; ++i) {
            s.push_back(alphabet[rng() % alphabet.size()]);
        }
        forms.push_back(s);
    }
}

}  // namespace

std::vector<std::string> numberForms() {
    std::vector<std::string> forms(std::begin(kChosen), std::end(kChosen));
    addLongDigits(forms);
    // These sit at the edges of the format: 0.0 gives half the smallest subnormal, DBL_MAX the
    // bound to infinity, and the double below DBL_MIN the step from subnormal to normal. For
    // 9007199254740992 the next double is 2 higher, so the halfway value is 9007199254740993.
    for (const double d : {1.0, 0.1, DBL_MAX, DBL_MIN, DBL_TRUE_MIN, 0.0, 9007199254740992.0, 1e23, 5e-324 * 3,
                           std::nextafter(DBL_MIN, 0.0), 0.5, 1e300, 1e-300}) {
        addHalfway(forms, d);
    }
    addRandom(forms);
    return forms;
}
