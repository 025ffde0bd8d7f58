#pragma once
// Number rules shared by both programs' Verbamill side: the permissive
// numeric test and rounding to the nearest whole number, halves to even.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vm::numeric {

// The permissive numeric test: optional blanks around, an optional sign,
// digits with at most one decimal point (at least one digit), and an optional
// exponent ("E" or "D", either case, optional sign, digits). "1e5", "-.5",
// "+3." and " 42 " are numeric; "", ".", "e5", "1e" and "1.2.3" are not.
bool IsNumeric(std::string_view s);

// The value of a text that passes IsNumeric, as a double.
std::optional<double> ParseNumber(std::string_view s);

// Rounds to the nearest integer, exact halves to the even integer.
double RoundHalfEven(double x);

// Converts a count typed by the user: numeric, rounded half to even, and
// within [lo, hi]. Returns nothing when the text is not numeric or out of range.
std::optional<int> ParseCount(std::string_view s, int lo, int hi);

}  // namespace vm::numeric
