// The address a position binds, computed for every 64-bit position without
// undefined behaviour (UBSan checks this in the sanitizer build): positions
// out of range address outside the array, wrapping around the address space
// as the processor's address arithmetic does. Nothing is dereferenced.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "interface/binding.h"

namespace ravodude {
namespace {

struct Case {
  std::int64_t position;
  std::uint64_t byte_offset;  // from the first element, modulo 2^64
};

constexpr std::uint64_t minus(std::uint64_t n) { return 0 - n; }

TEST(ElementAddress, EveryPositionIncludingTheExtremes) {
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const Case cases[] = {
      {1, 0},
      {2, 8},
      {5, 32},
      {0, minus(8)},
      {-1, minus(16)},
      // (p - 1) * 8 wraps: 2^63 - 2 elements is 2^66 - 16 bytes, -16 modulo 2^64.
      {max, minus(16)},
      // p - 1 is 2^63 - 1 after wrapping, and 8 (2^63 - 1) is -8 modulo 2^64.
      {min, minus(8)},
      {min + 1, 0},
      // 2^60 - 1 elements, and -2^63 - 8 bytes: both 2^63 - 8 modulo 2^64.
      {std::int64_t{1} << 60, (std::uint64_t{1} << 63) - 8},
      {-(std::int64_t{1} << 60), (std::uint64_t{1} << 63) - 8},
  };
  double array[4];
  const auto base = reinterpret_cast<std::uintptr_t>(array);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    const double* bound = element(static_cast<const double*>(array), c.position);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bound) - base, c.byte_offset);
    std::int64_t* as_integer = element(reinterpret_cast<std::int64_t*>(array), c.position);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(as_integer) - base, c.byte_offset);
  }
}

}  // namespace
}  // namespace ravodude
