// A double's bits as an unsigned integer. Tests on them raise no
// floating-point flag whatever the value, where a comparison of a subnormal
// raises denormal-operand and one of a signalling NaN invalid.
#pragma once

#include <cstdint>
#include <cstring>

namespace ravodude::fp {

inline std::uint64_t bits(const double* p) noexcept {
  std::uint64_t b;
  std::memcpy(&b, p, sizeof b);
  return b;
}

constexpr std::uint64_t bits(double v) noexcept { return __builtin_bit_cast(std::uint64_t, v); }

}  // namespace ravodude::fp
