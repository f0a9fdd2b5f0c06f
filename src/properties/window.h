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
#include <cstring>

namespace ravodude::window {

inline constexpr std::uint64_t sign = std::uint64_t{1} << 63;

inline std::uint64_t bits(const double* p) noexcept {
  std::uint64_t b;
  std::memcpy(&b, p, sizeof b);
  return b;
}

constexpr std::uint64_t bits(double v) noexcept { return __builtin_bit_cast(std::uint64_t, v); }

// low <= v <= high for doubles low <= high, both positive: positive doubles
// order as their bits. Negative values, NaN and infinity are outside.
constexpr bool inside(std::uint64_t v, double low, double high) noexcept {
  return v - bits(low) <= bits(high) - bits(low);
}

// v is a zero of either sign, or low <= |v| <= high.
constexpr bool zero_or_magnitude_inside(std::uint64_t v, double low, double high) noexcept {
  const std::uint64_t magnitude = v & ~sign;
  return magnitude == 0 || inside(magnitude, low, high);
}

// v is a zero of either sign, or low <= v <= high.
constexpr bool zero_or_inside(std::uint64_t v, double low, double high) noexcept {
  return (v << 1) == 0 || inside(v, low, high);
}

// Whether test(bits) holds for each of the component values x(1) to x(nc),
// 1 <= nc <= 3, in straight-line code: the check must cost next to nothing.
template <class Test>
[[gnu::always_inline]] inline bool each_component(const double* x, std::int64_t nc, Test test) noexcept {
  bool in = test(bits(x));
  if (nc >= 2) in &= test(bits(x + 1));
  if (nc >= 3) in &= test(bits(x + 2));
  return in;
}

}  // namespace ravodude::window
