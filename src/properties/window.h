// Whether a call's inputs lie in a routine's window: the inputs for which no
// operation of the routine, exp and 10^y included, has a subnormal operand or
// result, overflows, divides by zero or raises any exception but inexact.
// There flush-to-zero, denormals-are-zero and the exception masks change no
// result, so the routine may run in the host's environment (interface/).
// Each routine's window is derived beside its formula.
//
// The tests read the bits as integers: a floating-point comparison of a
// subnormal raises the denormal-operand exception, and of a signalling NaN
// invalid, in the host's environment.
//
// The derivations use one rule for sums: doubles that are each zero or at
// least 2^e in magnitude are multiples of 2^(e-52), and so is every rounded
// sum of them (it is exact, or a multiple of its own larger ulp), so each sum
// is zero or at least 2^(e-52) in magnitude, however much it cancels.
#pragma once

#include <cstdint>

#include "fp/bits.h"

namespace ravodude::window {

using fp::bits;

// low <= v <= high for doubles low <= high, both positive: positive doubles
// order as their bits. Negative values, NaN and infinity are outside.
constexpr bool inside(std::uint64_t v, double low, double high) noexcept {
  return v - bits(low) <= bits(high) - bits(low);
}

// c, which the compiler must then keep in a register: it cannot see
// through the empty asm, so it loads a 64-bit constant once for all the
// values tested rather than once for each.
inline std::uint64_t in_register(std::uint64_t c) noexcept {
  __asm__("" : "+r"(c));
  return c;
}

// The test of a component value: a zero of either sign, or low <= |v| <=
// high. |v| is taken doubled, the sign shifted out (v + v, no mask to load),
// which also tells a zero.
class ZeroOrMagnitudeInside {
 public:
  ZeroOrMagnitudeInside(double low, double high) noexcept
      : from_(in_register(bits(low) << 1)), span_(in_register((bits(high) << 1) - (bits(low) << 1))) {}
  bool operator()(std::uint64_t v) const noexcept {
    const std::uint64_t twice = v << 1;
    return twice == 0 || twice - from_ <= span_;
  }

 private:
  std::uint64_t from_, span_;
};

// The test of a component value: a zero of either sign, or low <= v <= high.
// The range comes first: a value inside it needs no other test.
class ZeroOrInside {
 public:
  ZeroOrInside(double low, double high) noexcept
      : from_(in_register(bits(low))), span_(in_register(bits(high) - bits(low))) {}
  bool operator()(std::uint64_t v) const noexcept { return v - from_ <= span_ || (v << 1) == 0; }

 private:
  std::uint64_t from_, span_;
};

// Whether test(bits) holds for each of the component values x(1) to x(nc),
// 1 <= nc <= 3. The first value outside ends the check, and no value stays
// in a register once tested: the check must cost next to nothing.
template <class Test>
[[gnu::always_inline]] inline bool each_component(const double* x, std::int64_t nc, Test test) noexcept {
  return test(bits(x)) && (nc < 2 || test(bits(x + 1))) && (nc < 3 || test(bits(x + 2)));
}

}  // namespace ravodude::window
