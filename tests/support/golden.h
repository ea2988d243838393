#pragma once
// Golden hashes: a run's end state folded into one 64-bit FNV-1a value, so a change of
// behaviour shows as a change of hash. A test prints the values it hashed beside the
// hash, and the constant is updated deliberately in the commit that changes behaviour.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace rbtest {

constexpr std::uint64_t kFnvBasis = 14695981039346656037ull;

inline std::uint64_t fnv1a(std::string_view bytes, std::uint64_t h = kFnvBasis) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Bit-exact: the float's bits, not its printed value.
inline std::uint64_t fnv1a(const float* v, std::size_t n, std::uint64_t h = kFnvBasis) {
    for (std::size_t i = 0; i < n; ++i) {
        char b[4];
        std::memcpy(b, &v[i], 4);
        h = fnv1a(std::string_view(b, 4), h);
    }
    return h;
}

}  // namespace rbtest
