#include "engine/uniqueness_count.h"

#include <algorithm>

namespace vm::engine {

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

BigCount& BigCount::operator+=(const BigCount& other) {
    if (limbs_.size() < other.limbs_.size()) limbs_.resize(other.limbs_.size(), 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        const std::uint64_t s =
            carry + limbs_[i] + (i < other.limbs_.size() ? other.limbs_[i] : 0u);
        limbs_[i] = static_cast<std::uint32_t>(s);
        carry = s >> 32;
        if (!carry && i >= other.limbs_.size()) break;
    }
    if (carry) limbs_.push_back(static_cast<std::uint32_t>(carry));
    return *this;
}

BigCount& BigCount::operator*=(const BigCount& other) {
    if (IsZero() || other.IsZero()) {
        limbs_.clear();
        return *this;
    }
    std::vector<std::uint32_t> out(limbs_.size() + other.limbs_.size(), 0);
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        std::uint64_t carry = 0;
        const std::uint64_t a = limbs_[i];
        for (std::size_t j = 0; j < other.limbs_.size(); ++j) {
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
    Trim();
    return *this;
}

int BigCount::Compare(const BigCount& other) const {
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

std::string BigCount::ToString() const {
    if (IsZero()) return "0";
    // Repeated division by 10^9, collecting nine digits at a time.
    std::vector<std::uint32_t> n = limbs_;
    std::vector<std::uint32_t> chunks;
    while (!n.empty()) {
        std::uint64_t rem = 0;
        for (std::size_t i = n.size(); i-- > 0;) {
            const std::uint64_t cur = (rem << 32) | n[i];
            n[i] = static_cast<std::uint32_t>(cur / 1000000000u);
            rem = cur % 1000000000u;
        }
        chunks.push_back(static_cast<std::uint32_t>(rem));
        while (!n.empty() && n.back() == 0)
            n.pop_back();
    }
    std::string out = std::to_string(chunks.back());
    for (std::size_t i = chunks.size() - 1; i-- > 0;) {
        std::string part = std::to_string(chunks[i]);
        out += std::string(9 - part.size(), '0') + part;
    }
    return out;
}

}  // namespace vm::engine
