// Test support: the number texts the floating-point reader of the library
// (doubleFromChars) is held to std::from_chars on, and between tool chains:
// signs, points, exponents, the spellings of infinity and NaN taken and
// refused, leading and trailing characters, hexadecimal (not taken), values
// beyond the range of a double and at its ends, values halfway between two
// doubles and next to them, long digit strings, and random texts.
#ifndef RIBOMORPH_TEST_NUMBERFORMS_H
#define RIBOMORPH_TEST_NUMBERFORMS_H

#include <string>
#include <vector>

// The same list on every run (the random texts come from a fixed seed).
std::vector<std::string> numberForms();

#endif
