#pragma once
// The program's one uniform random generator in [0, 1). It starts from the
// same fixed seed at every program start and is never seeded from the clock,
// so a fresh run repeats the sequence of an earlier one.

#include <cstdint>
#include <random>

namespace vm::engine {

class Random {
  public:
    // The fixed seed every program start uses.
    static constexpr std::uint64_t kDefaultSeed = 0x5EED2026ULL;

    // A generator at the start of the sequence of `seed`.
    explicit Random(std::uint64_t seed = kDefaultSeed) : gen_(seed) {}
    // The next number, uniform in [0, 1), with 53 random bits.
    double Next() {
        ++draws_;
        return static_cast<double>(gen_() >> 11) * (1.0 / 9007199254740992.0);
    }
    // How many numbers were drawn so far.
    std::uint64_t Draws() const { return draws_; }

  private:
    std::mt19937_64 gen_;
    std::uint64_t draws_ = 0;
};

}  // namespace vm::engine
