#pragma once
// An unsigned count of any size, for the number of distinct variants an
// article or a spintax text can give. Only what counting needs: add,
// multiply, compare and print in decimal.
//
// A count is exact up to kExactBits bits. Past that it is kept as its
// base-10 logarithm: a huge article would otherwise make every multiply cost
// as much as the whole number so far (quadratic in the article), and nobody
// reads a count of millions of digits. Every exact count is smaller than
// every approximate one, so comparisons with counts of variants asked for
// stay right.

#include <cstdint>
#include <string>
#include <vector>

namespace vm::engine {

class BigCount {
  public:
    // Zero.
    BigCount() = default;
    // The value v.
    BigCount(std::uint64_t v);  // NOLINT(google-explicit-constructor): counts read naturally

    // Adds other to this count.
    BigCount& operator+=(const BigCount& other);
    // Multiplies this count by other.
    BigCount& operator*=(const BigCount& other);
    // The sum of two counts.
    friend BigCount operator+(BigCount a, const BigCount& b) { return a += b; }
    // The product of two counts.
    friend BigCount operator*(BigCount a, const BigCount& b) { return a *= b; }

    // -1, 0 or 1 as this count is below, equal to or above other.
    int Compare(const BigCount& other) const;
    // Equal counts.
    friend bool operator==(const BigCount& a, const BigCount& b) { return a.Compare(b) == 0; }
    // Ordering of counts.
    friend bool operator<(const BigCount& a, const BigCount& b) { return a.Compare(b) < 0; }
    // Bits up to which a count stays exact (19,729 decimal digits).
    static constexpr std::size_t kExactBits = 65536;
    // True when the count is zero.
    bool IsZero() const { return !approx_ && limbs_.empty(); }
    // True when the count is known exactly (not past kExactBits).
    bool IsExact() const { return !approx_; }
    // True when the count fits 64 bits.
    bool FitsUint64() const { return !approx_ && limbs_.size() <= 2; }
    // The base-10 logarithm of the count (-infinity for zero).
    long double Log10() const;
    // A count known only by its base-10 logarithm (at least that of 2^kExactBits).
    static BigCount FromLog10(long double log10);
    // The value when it fits 64 bits, otherwise UINT64_MAX.
    std::uint64_t ToUint64Saturated() const;
    // The count in decimal digits, without separators; a count past
    // kExactBits as "about d.dd × 10^e" (digits cut, not rounded).
    std::string ToString() const;
    // Number of decimal digits (1 for zero).
    std::size_t DecimalDigits() const;
    // Limb steps done by multiplications and decimal conversions on this
    // thread so far: what a count costs, for checking that it stays bounded.
    static std::uint64_t LimbSteps();

  private:
    void Trim();
    // Turns an exact count past kExactBits into its logarithm.
    void Bound();
    std::vector<std::uint32_t> limbs_;  // base 2^32, least significant first, no high zeros
    bool approx_ = false;               // known only by log10_
    long double log10_ = 0;             // the logarithm when approx_
};

}  // namespace vm::engine
