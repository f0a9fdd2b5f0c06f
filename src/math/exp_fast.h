// The fast path of exp and 10^y, inline so that the property routines can
// interleave their evaluations: an estimate within fast_error of the exact
// value, and the test that settles the rounding from it. Whatever it does
// not settle goes to exp_rest and pow10_rest (exp.cpp).
#pragma once

#include <cstdint>
#include <cstring>

#include "exp_tables.h"
#include "fp_rules.h"

namespace ravodude::math::detail {

struct Pair {
  double hi, lo;
};

// The argument as x = k ln(2)/256 + (hi + lo), |hi + lo| <= ln(2)/512 (a little
// more from rounding k); for 10^y, y ln(10) takes the place of x.
struct Reduced {
  std::int64_t k;
  double hi, lo;
};

// --- Error-free transformations (round to nearest, no fused multiply-add) ---

inline Pair fast_two_sum(double a, double b) {  // |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}

// Veltkamp's split: a = hi + lo, each with at most 26 significant bits.
inline Pair split(double a) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double hi = c - (c - a);
  return {hi, a - hi};
}

// The exact product of a and b = b_split.hi + b_split.lo, split beforehand.
inline Pair two_prod(double a, double b, Pair b_split) {
  const double p = a * b;
  const Pair as = split(a);
  return {p, ((as.hi * b_split.hi - p) + as.hi * b_split.lo + as.lo * b_split.hi) + as.lo * b_split.lo};
}

inline double power_of_two(int e) {  // 2^e for -1022 <= e <= 1023
  const std::uint64_t bits = static_cast<std::uint64_t>(e + 1023) << 52;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}


// Rounds to nearest the integer-valued double z (|z| < 2^51) by the addition
// itself, with no call into the math library.
inline double round_to_integer(double z) {
  constexpr double shifter = 0x1.8p52;
  return (z + shifter) - shifter;
}

inline constexpr int table_mask = (1 << tables::table_bits) - 1;

// The fast reduction: k ln2_n_fast[0] is exact and close to x, so a is; the
// second product errs by at most 2^-80. The sum a + lo is left to the
// estimate, which needs it exact only where it rounds a.
inline Reduced reduce_exp(double x) noexcept {
  const double kd = round_to_integer(x * tables::inv_ln2_n);
  const double a = x - kd * tables::ln2_n_fast[0];
  return {static_cast<std::int64_t>(kd), a, -(kd * tables::ln2_n_fast[1])};
}

// As for exp in units of log10(2)/256, then r = s ln(10) with the leading
// product exact.
inline Reduced reduce_pow10(double y) noexcept {
  const double kd = round_to_integer(y * tables::log2_10_n);
  const double a = y - kd * tables::log10_2_n_fast[0];
  const Pair s = fast_two_sum(a, -(kd * tables::log10_2_n_fast[1]));
  const Pair p = two_prod(s.hi, tables::ln10[0], {tables::ln10_split[0], tables::ln10_split[1]});
  return {static_cast<std::int64_t>(kd), p.hi, p.lo + (s.hi * tables::ln10[1] + s.lo * tables::ln10[0])};
}

// 2^(j/256) exp(r) = (head + head r1) + [head (r2 + lo + q) + rest (1 + h + q)]
// with r1 + r2 = hi, r1 on a grid of 2^-27, h = hi + lo rounded and
// q = exp(h) - 1 - h. head has 26 significant bits and r1 at most 18, so
// head r1 is exact, and so is head + head r1, a multiple of 2^-52 below 2.
// The error bound, term by term for |r| <= 0.001355 (relative to a result
// near 1): the polynomial 2^-69.6, rounding in q and h 2^-70.3, the products
// and additions into the tail 2^-70, the reduction 2^-78; with half an ulp of
// the tail for the final test, under 2^-67.6. fast_error is 2^-65.
inline Pair fast_estimate(const Reduced& r) noexcept {
  const double head = tables::fast[r.k & table_mask][0];
  const double rest = tables::fast[r.k & table_mask][1];
  constexpr double grid = 0x1.8p25;  // rounds to a multiple of 2^-27
  const double r1 = (r.hi + grid) - grid;
  const double r2 = r.hi - r1;
  const double h = r.hi + r.lo, h2 = h * h;
  const double q = h2 * ((tables::fast_poly[0] + h * tables::fast_poly[1]) +
                         h2 * (tables::fast_poly[2] + h * tables::fast_poly[3]));
  const double small = (r2 + r.lo) + q;
  return {head + head * r1, rest + (head * small + rest * (h + q))};
}

// 2^(j/256) exp(r) for j = k mod 256 is within fast_error of the estimate.
inline constexpr double fast_error = 0x1p-65;

// The magnitude bits of x, for range tests that also catch NaN.
inline std::uint64_t magnitude(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits & ~(std::uint64_t{1} << 63);
}

// Whether a <= |x| < b, in one comparison.
inline bool within(double x, double a, double b) {
  return magnitude(x) - magnitude(a) < magnitude(b) - magnitude(a);
}

// The fast estimate settles the result when both ends of its error interval
// round alike: all but about one argument in 4000. The caller keeps the
// exponent k >> 8 within [-1022, 1021], so the result is a normal double.
// Returns false, leaving *result alone, when it does not settle.
inline bool settle(const Reduced& r, double* result) {
  const Pair v = fast_estimate(r);
  const double up = v.hi + (v.lo + fast_error);
  const double down = v.hi + (v.lo - fast_error);
  if (up != down) return false;
  *result = up * power_of_two(static_cast<int>(r.k >> tables::table_bits));
  return true;
}

// Everything else: special values, results outside the normal range, and
// the arguments the estimate leaves open.
[[gnu::cold, gnu::noinline]] double exp_rest(double x) noexcept;
[[gnu::cold, gnu::noinline]] double pow10_rest(double y) noexcept;

}  // namespace ravodude::math::detail
