// The bit pattern of a double, for comparing results exactly.
#pragma once

#include <cstdint>
#include <cstring>

namespace ravodude_test {

inline std::uint64_t bits(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

inline double from_bits(std::uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

}  // namespace ravodude_test
