// Whether a call's inputs lie in a routine's window: the inputs for which no
// operation of the routine, exp and 10^y included, has a subnormal operand or
// result, overflows, divides by zero or raises any exception but inexact.
// There flush-to-zero, denormals-are-zero and the exception masks change no
// result, so the routine may run in the host's environment (interface/).
// Each routine's window is proved by a script in proofs/ (properties.h).
//
// The tests read the bits as integers: a floating-point comparison of a
// subnormal raises the denormal-operand exception, and of a signalling NaN
// invalid, in the host's environment. Every bound is a power of two, so a
// test needs only the upper half of a double, its sign, exponent field and
// the top of its mantissa, and constants that fit in the instructions. Only a zero needs the lower half as well: zero and the
// subnormals share an exponent field.

#pragma once

#include <cstdint>

#include "fp/bits.h"

namespace ravodude::window {

// The upper 32 bits of *p: the sign, the 11 bits of the exponent field and
// 20 of the mantissa.
inline std::uint32_t upper_bits(const double* p) noexcept { return static_cast<std::uint32_t>(fp::bits(*p) >> 32); }

// The upper bits of 2^e.
constexpr std::uint32_t upper_bits_of_power(int e) noexcept { return std::uint32_t(1023 + e) << 20; }

// A routine's temperature window [2^low, 2^high): positive values order as
// their bits. Negative values, zeros, subnormals, NaN and infinity are
// outside.
template <int low, int high>
struct Temperature {
  static_assert(low < high && 1023 + low > 0 && 1023 + high <= 2047);
  static bool inside(const double* ts) noexcept {
    return upper_bits(ts) - upper_bits_of_power(low) < upper_bits_of_power(high) - upper_bits_of_power(low);
  }
};
struct NoTemperature {
  static bool inside(const double*) noexcept { return true; }
};

// The test the component values of one call share: each is zero, or lies in
// [2^low, 2^high) in magnitude (Sign::either) or positive (Sign::positive);
// high - low is a power of two, 2^span_log2. A value's term is its upper
// bits, doubled when either sign is allowed (the sign shifted out), less
// those of 2^low in the same form: a value in the range gives a term below
// 2^(20 + doubled + span_log2), and any other one, a zero too, a term with a
// higher bit set. The terms' OR then tells, in one test, whether every
// value is in the range.
enum class Sign { either, positive };

template <int low, int high, Sign sign>
struct Scale {
  static constexpr int span_log2 = __builtin_ctz(unsigned(high - low));
  static_assert(high > low && high - low == 1 << span_log2 && 1023 + low > 0 && 1023 + high <= 2047);
  static constexpr int shift = sign == Sign::either ? 1 : 0;
  static constexpr int outside_from = 20 + shift + span_log2;
  static_assert(outside_from <= 32);

  static std::uint32_t term(std::uint32_t upper) noexcept {
    return (upper << shift) - (upper_bits_of_power(low) << shift);
  }
  static bool all_inside(std::uint32_t terms) noexcept {
    if constexpr (outside_from == 32) {
      return static_cast<std::int32_t>(terms) >= 0;
    } else {
      return terms >> outside_from == 0;
    }
  }
  // +0 only for Sign::positive.
  static bool zero_or_inside(const double* v) noexcept {
    return (fp::bits(*v) << shift) == 0 || all_inside(term(upper_bits(v)));
  }
};

// A routine's window: its temperature's and its component values' (Scale),
// for calls with 1 <= nc <= 3; no value beyond x(nc) is read.
template <class Temperature, class Values>
struct Window {
  static bool temperature_inside(const double* ts) noexcept { return Temperature::inside(ts); }
  // The test of the common case, which has no zero component value: it
  // takes the terms of x(1), x(nc/2 + 1) and x(nc), which are the values
  // once each for nc = 3 and some twice for nc < 3, so that no branch
  // depends on nc. A zero fails it; values_inside() then tells.
  static bool values_inside_nonzero(const double* x, std::int64_t nc) noexcept {
    return Values::all_inside(Values::term(upper_bits(x)) | Values::term(upper_bits(x + (nc >> 1))) |
                              Values::term(upper_bits(x + (nc - 1))));
  }
  static bool values_inside(const double* x, std::int64_t nc) noexcept {
    return Values::zero_or_inside(x) && (nc < 2 || Values::zero_or_inside(x + 1)) &&
           (nc < 3 || Values::zero_or_inside(x + 2));
  }
};

}  // namespace ravodude::window
