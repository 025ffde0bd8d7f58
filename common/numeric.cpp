/*
 * Parses user-typed numbers in a permissive form and rounds them half to even. IsNumeric decides
 * what counts as a number. ParseNumber turns accepted text into a double. ParseCount rounds that
 * double and range-checks it.
 */
#include "common/numeric.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace vm::numeric {

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
}  // namespace

// Scans the text once with an end index n pulled in past trailing blanks, so the final i == n test
// rejects any leftover character. For example, " -1.5D+3 " passes: the sign is skipped, the
// mantissa has two digits and one point, and the exponent has one digit.
bool IsNumeric(std::string_view s) {
    std::size_t i = 0, n = s.size();
    while (i < n && IsBlank(s[i]))
        ++i;
    while (n > i && IsBlank(s[n - 1]))
        --n;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0) return false;
    }
    return i == n;
}

// strtod does not take a D exponent, so D and d become e first. "2D3" is read as 2e3, which is
// 2000.
std::optional<double> ParseNumber(std::string_view s) {
    if (!IsNumeric(s)) return std::nullopt;
    std::string t(s);
    for (char& c : t)
        if (c == 'd' || c == 'D') c = 'e';
    return std::strtod(t.c_str(), nullptr);
}

// Ties go to the even floor or the floor plus one. For 2.5, f is 2 and fmod gives 0, so the result
// is 2. For -2.5, f is -3 and fmod gives -1, so the result is -2.
double RoundHalfEven(double x) {
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff > 0.5) return f + 1;
    if (diff < 0.5) return f;
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1;
}

// The rounded double is checked against lo and hi before the cast. With "2.5" and the range [0,
// 10] the result is 2. With "1e300" the value is out of range and nothing is returned, and the
// cast is never reached.
std::optional<int> ParseCount(std::string_view s, int lo, int hi) {
    const auto v = ParseNumber(s);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    const double r = RoundHalfEven(*v);
    if (r < lo || r > hi) return std::nullopt;
    return static_cast<int>(r);
}

}  // namespace vm::numeric
