#pragma once
// An exact unsigned count of any size, for the number of distinct variants an
// article or a spintax text can give. Only what counting needs: add,
// multiply, compare and print in decimal.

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
    // True when the count is zero.
    bool IsZero() const { return limbs_.empty(); }
    // True when the count fits 64 bits.
    bool FitsUint64() const { return limbs_.size() <= 2; }
    // The value when it fits 64 bits, otherwise UINT64_MAX.
    std::uint64_t ToUint64Saturated() const;
    // The count in decimal digits, without separators.
    std::string ToString() const;
    // Number of decimal digits (1 for zero).
    std::size_t DecimalDigits() const { return ToString().size(); }

  private:
    void Trim();
    std::vector<std::uint32_t> limbs_;  // base 2^32, least significant first, no high zeros
};

}  // namespace vm::engine
