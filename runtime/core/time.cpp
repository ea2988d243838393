#include "platform/engine/time.h"

#include <cmath>

namespace rb {

int fixedStepsOwed(double& accumulator, double dt, double step, int maxSteps) {
    if (step <= 0) return 0;
    accumulator += dt;
    // A small tolerance keeps 0.02 s steps from missing one to rounding.
    int n = static_cast<int>(std::floor(accumulator / step + 1e-9));
    if (n > maxSteps) {
        accumulator = 0;  // drop the debt: the game slows down instead of spiralling
        return maxSteps;
    }
    accumulator -= n * step;
    if (accumulator < 0) accumulator = 0;
    return n;
}

// PCG32: small, fast, and the same sequence on every platform.
void Random::reseed(std::uint64_t seed) {
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    next();
    state_ += 0x853c49e6748fea9bULL ^ seed;
    next();
}

std::uint32_t Random::next() {
    std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(hi) - lo);
    // Rejection keeps the draw unbiased.
    std::uint32_t limit = static_cast<std::uint32_t>(-span) % span;
    std::uint32_t r;
    do r = next(); while (r < limit);
    return lo + static_cast<int>(r % span);
}

float Random::range(float lo, float hi) {
    if (hi <= lo) return lo;
    float u = static_cast<float>(next() >> 8) / static_cast<float>((1u << 24) - 1);
    float v = lo + (hi - lo) * u;
    return v > hi ? hi : v;
}

}  // namespace rb
