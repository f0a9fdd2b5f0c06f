// Whether a call's inputs lie in a routine's window: the inputs for which no
// operation of the routine, exp and 10^y included, has a subnormal operand or
// result, overflows, divides by zero or raises any exception but inexact.
// There flush-to-zero, denormals-are-zero and the exception masks change no
// result, so the routine may run in the host's environment (interface/).
// Each routine's window is proved by a script in proofs/ (properties.h).
//
// The tests read the bits as integers: a floating-point comparison of a
// subnormal raises the denormal-operand exception, and of a signalling NaN
// invalid, in the host's environment. Every bound is a power of two, so the
// temperature's test needs only the upper half of the double, its sign,
// exponent field and the top of its mantissa, with constants that fit in
// the instructions. A component value's needs the whole: a zero, which is
// inside, and the subnormals, which are not, share an exponent field.

#pragma once

#include <array>
#include <cstdint>

#include "components.h"
#include "fp/bits.h"

namespace ravodude::window {

// The bits of 2^e.
constexpr std::uint64_t bits_of_power(int e) noexcept { return std::uint64_t(1023 + e) << 52; }

// The upper 32 bits of v: the sign, the 11 bits of the exponent field and
// 20 of the mantissa.
constexpr std::uint32_t upper_bits(double v) noexcept { return static_cast<std::uint32_t>(fp::bits(v) >> 32); }

// A routine's temperature window [2^low, 2^high): positive values order as
// their bits. Negative values, zeros, subnormals, NaN and infinity are
// outside.
template <int low, int high>
struct Temperature {
  static_assert(low < high && 1023 + low > 0 && 1023 + high <= 2047);
  static constexpr std::uint32_t low_upper = bits_of_power(low) >> 32;
  static constexpr std::uint32_t high_upper = bits_of_power(high) >> 32;
  static bool inside(const double* ts) noexcept { return upper_bits(*ts) - low_upper < high_upper - low_upper; }
};
struct NoTemperature {
  static bool inside(const double*) noexcept { return true; }
};

// The test the component values of one call share: each is zero, or lies in
// [2^low, 2^high) in magnitude (Sign::either) or is +0 or positive there
// (Sign::positive); high - low is a power of two. A value's term is its
// bits, doubled when either sign is allowed (the sign shifted out), less
// those of 2^low in the same form, and 0 for a zero: a zero or a value in
// the range gives a term below span, a power of two, and any other one a
// term with a higher bit set. The terms' OR then tells, in one test,
// whether every value is inside.
enum class Sign { either, positive };

template <int low, int high, Sign sign>
struct Scale {
  static_assert(high > low && ((high - low) & (high - low - 1)) == 0 && 1023 + low > 0 && 1023 + high <= 2047);
  static constexpr int shift = sign == Sign::either ? 1 : 0;
  static constexpr std::uint64_t low_term = bits_of_power(low) << shift;
  static constexpr std::uint64_t span = (bits_of_power(high) - bits_of_power(low)) << shift;
  static_assert(span >> shift == bits_of_power(high) - bits_of_power(low), "the span fits in 64 bits");

  static std::uint64_t term(double v) noexcept {
    const std::uint64_t b = fp::bits(v) << shift;
    return b == 0 ? 0 : b - low_term;
  }
  static bool all_inside(std::uint64_t terms) noexcept { return terms < span; }
};

// The indices of the component values a window reads for nc values: x(1),
// x(nc/2 + 1) and x(nc), so that no branch depends on nc. For every nc of
// window_nc (components.h) they are all the values, some twice for nc < 3.
constexpr std::array<std::int64_t, 3> sampled_values(std::int64_t nc) noexcept { return {0, nc >> 1, nc - 1}; }

constexpr bool samples_cover_every_value() noexcept {
  for (std::int64_t nc = 1; window_nc(nc); ++nc) {
    for (std::int64_t i = 0; i < nc; ++i) {
      bool sampled = false;
      for (std::int64_t s : sampled_values(nc)) sampled = sampled || s == i;
      if (!sampled) return false;
    }
  }
  return true;
}
static_assert(samples_cover_every_value(), "a window must read every component value of a call it admits");

// A routine's window: its temperature's and its component values' (Scale),
// for calls with window_nc(nc); no value beyond x(nc) is read.
template <class Temperature, class Values>
struct Window {
  // For the vector forms (window_vector.h), which test the same bounds.
  using TemperatureBounds = Temperature;
  using ValueBounds = Values;
  static bool temperature_inside(const double* ts) noexcept { return Temperature::inside(ts); }
  static bool values_inside(const double* x, std::int64_t nc) noexcept {
    const auto [first, middle, last] = sampled_values(nc);
    return Values::all_inside(Values::term(x[first]) | Values::term(x[middle]) | Values::term(x[last]));
  }
};

}  // namespace ravodude::window
