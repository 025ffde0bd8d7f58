/*
 * Implements BigCount as base-2^32 limbs that give way to a base-10 logarithm once a value passes
 * kExactBits bits. Addition and multiplication finish with Bound, so no exact count ever keeps
 * more than kExactBits bits; a product sure to pass that limit is worked out in logarithms without
 * building limbs. Multiplication and decimal conversion add their inner-loop steps to a per-thread
 * counter that LimbSteps reports.
 */
#include "engine/uniqueness_count.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vm::engine {

namespace {

// log10(2), which turns a number of bits into a decimal logarithm.
constexpr long double kLog10Of2 = 0.301029995663981195213738894724493027L;
// The logarithm of the smallest approximate count, 2^kExactBits.
constexpr long double kApproxFloor = BigCount::kExactBits * kLog10Of2;

// Limb steps of multiplication and decimal conversion, for LimbSteps().
thread_local std::uint64_t tLimbSteps = 0;

}  // namespace

std::uint64_t BigCount::LimbSteps() {
    return tLimbSteps;
}

// Low limb first; v = 0 pushes nothing, and an empty limb vector is how zero is kept. For example,
// 2^32 + 5 gives limbs {5, 1}.
BigCount::BigCount(std::uint64_t v) {
    while (v) {
        limbs_.push_back(static_cast<std::uint32_t>(v));
        v >>= 32;
    }
}

void BigCount::Trim() {
    while (!limbs_.empty() && limbs_.back() == 0)
        limbs_.pop_back();
}

long double BigCount::Log10() const {
    if (approx_) return log10_;
    if (limbs_.empty()) return -std::numeric_limits<long double>::infinity();
    // The top three limbs carry more bits than a long double holds.
    const std::size_t n = limbs_.size();
    long double top = 0;
    // Reads at most the top three limbs, most significant first: with n = 5 it reads limbs 4, 3
    // and 2, and below is 2 limbs, or 64 bits.
    for (std::size_t i = n; i-- > 0 && i + 3 >= n;)
        top = top * 4294967296.0L + limbs_[i];
    const std::size_t below = n > 3 ? n - 3 : 0;
    return std::log10(top) + static_cast<long double>(below * 32) * kLog10Of2;
}

BigCount BigCount::FromLog10(long double log10) {
    BigCount c;
    c.approx_ = true;
    // The clamp keeps every approximate count at or above 2^kExactBits, which Compare relies on
    // when it ranks every exact count below every approximate one.
    c.log10_ = std::max(log10, kApproxFloor);
    return c;
}

void BigCount::Bound() {
    if (approx_ || limbs_.empty()) return;
    // For example, two limbs with a top limb of 1 give 32 + 1 = 33 bits.
    const std::size_t bits = (limbs_.size() - 1) * 32 + std::bit_width(limbs_.back());
    if (bits <= kExactBits) return;
    log10_ = Log10();
    approx_ = true;
    // Swapping with an empty vector also frees the storage.
    std::vector<std::uint32_t>().swap(limbs_);
}

BigCount& BigCount::operator+=(const BigCount& other) {
    if (approx_ || other.approx_) {
        // Zero is tested first because its Log10 is -infinity.
        if (other.IsZero()) return *this;
        if (IsZero()) return *this = other;
        const long double a = Log10(), b = other.Log10();
        // log10(10^a + 10^b) = hi + log10(1 + 10^(lo - hi)); the power is at most 1, so it cannot
        // overflow.
        const long double hi = std::max(a, b), lo = std::min(a, b);
        *this = FromLog10(hi + std::log10(1.0L + std::pow(10.0L, lo - hi)));
        return *this;
    }
    if (limbs_.size() < other.limbs_.size()) limbs_.resize(other.limbs_.size(), 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        const std::uint64_t s =
            carry + limbs_[i] + (i < other.limbs_.size() ? other.limbs_[i] : 0u);
        limbs_[i] = static_cast<std::uint32_t>(s);
        carry = s >> 32;
        // With no carry and no limbs of other left, the remaining limbs stay as they are.
        if (!carry && i >= other.limbs_.size()) break;
    }
    if (carry) limbs_.push_back(static_cast<std::uint32_t>(carry));
    Bound();
    return *this;
}

BigCount& BigCount::operator*=(const BigCount& other) {
    if (IsZero() || other.IsZero()) {
        // Zero times even an approximate count is an exact zero.
        limbs_.clear();
        approx_ = false;
        return *this;
    }
    // A product surely past kExactBits is not worked out digit by digit.
    const auto bitsAtLeast = [](const BigCount& c) {
        return c.approx_ ? kExactBits + 1
                         : (c.limbs_.size() - 1) * 32 + std::bit_width(c.limbs_.back());
    };
    // A product of a b-bit and a c-bit number has at least b + c - 1 bits. For example, 32768 +
    // 32770 - 1 = 65537 is past 65536, so that product is taken as a logarithm.
    if (approx_ || other.approx_ || bitsAtLeast(*this) + bitsAtLeast(other) - 1 > kExactBits) {
        *this = FromLog10(Log10() + other.Log10());
        return *this;
    }
    std::vector<std::uint32_t> out(limbs_.size() + other.limbs_.size(), 0);
    tLimbSteps += limbs_.size() * other.limbs_.size();
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        std::uint64_t carry = 0;
        const std::uint64_t a = limbs_[i];
        for (std::size_t j = 0; j < other.limbs_.size(); ++j) {
            // (2^32 - 1)^2 plus two values below 2^32 still fits 64 bits.
            const std::uint64_t t = a * other.limbs_[j] + out[i + j] + carry;
            out[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        std::size_t k = i + other.limbs_.size();
        while (carry) {
            const std::uint64_t t = static_cast<std::uint64_t>(out[k]) + carry;
            out[k++] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
    }
    limbs_ = std::move(out);
    // The product can be one limb shorter than out, which leaves a high zero.
    Trim();
    Bound();
    return *this;
}

int BigCount::Compare(const BigCount& other) const {
    if (approx_ || other.approx_) {
        // Every exact count lies below every approximate one.
        if (!other.approx_) return 1;
        if (!approx_) return -1;
        return log10_ < other.log10_ ? -1 : (other.log10_ < log10_ ? 1 : 0);
    }
    // Because there are no high zeros, more limbs means a larger count.
    if (limbs_.size() != other.limbs_.size()) return limbs_.size() < other.limbs_.size() ? -1 : 1;
    for (std::size_t i = limbs_.size(); i-- > 0;)
        if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
    return 0;
}

std::uint64_t BigCount::ToUint64Saturated() const {
    if (!FitsUint64()) return UINT64_MAX;
    std::uint64_t v = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;)
        v = (v << 32) | limbs_[i];
    return v;
}

std::size_t BigCount::DecimalDigits() const {
    if (approx_) return static_cast<std::size_t>(std::floor(log10_)) + 1;
    return ToString().size();
}

std::string BigCount::ToString() const {
    if (approx_) {
        long double e = std::floor(log10_);
        long double m = std::pow(10.0L, log10_ - e);
        // Rounding in pow can leave m at 10 or just above; this renormalises it.
        if (m >= 10) {
            m /= 10;
            e += 1;
        }
        // Cut, not rounded, to hundredths; the cap keeps the mantissa at 9.99 at most.
        const int hundredths = std::min(999, static_cast<int>(std::floor(m * 100)));
        char buf[96];
        std::snprintf(buf, sizeof buf, "about %d.%02d \u00D7 10^%.0Lf", hundredths / 100,
                      hundredths % 100, e);
        return buf;
    }
    if (IsZero()) return "0";
    // Repeated division by 10^9, collecting nine digits at a time.
    std::vector<std::uint32_t> n = limbs_;
    std::vector<std::uint32_t> chunks;
    while (!n.empty()) {
        std::uint64_t rem = 0;
        tLimbSteps += n.size();
        for (std::size_t i = n.size(); i-- > 0;) {
            const std::uint64_t cur = (rem << 32) | n[i];
            n[i] = static_cast<std::uint32_t>(cur / 1000000000u);
            rem = cur % 1000000000u;
        }
        chunks.push_back(static_cast<std::uint32_t>(rem));
        while (!n.empty() && n.back() == 0)
            n.pop_back();
    }
    // Only the top chunk is unpadded: 10^9 gives chunks {0, 1}, then "1" and "000000000".
    std::string out = std::to_string(chunks.back());
    for (std::size_t i = chunks.size() - 1; i-- > 0;) {
        std::string part = std::to_string(chunks[i]);
        out += std::string(9 - part.size(), '0') + part;
    }
    return out;
}

}  // namespace vm::engine
