// The fast path of exp and 10^y, inline so that the property routines can
// interleave their evaluations: an estimate within fast_error of the exact
// value, and the test that settles the rounding from it, both proved with
// Gappa in proofs/. Whatever it does
// not settle goes to exp_rest and pow10_rest (exp.cpp).
#pragma once

#include <cstdint>

#include "exp_tables.h"
#include "fp/bits.h"
#include "fp/fp_rules.h"

namespace ravodude::math::detail {

struct Pair {
  double hi, lo;
};

// The argument as x = k ln(2)/256 + (hi + lo), |hi + lo| <= ln(2)/512 (a little
// more from rounding k); for 10^y, y ln(10) takes the place of x.
struct Reduced {
  std::int64_t k;
  double hi, lo;
  double r1;  // a multiple of 2^-27 within 2^-27 of hi
  double h;   // hi + lo within 3.6e-19 (2^-61.2), for the polynomial
};

// Adding and subtracting it rounds a number below 2^24 to a multiple of 2^-27.
inline constexpr double grid_shifter = 0x1.8p25;

// --- Error-free transformations (round to nearest, no fused multiply-add) ---

inline Pair fast_two_sum(double a, double b) {  // |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}

inline Pair two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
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

inline Pair two_prod(double a, double b) { return two_prod(a, b, split(b)); }

inline double power_of_two(int e) {  // 2^e for -1022 <= e <= 1023
  return fp::from_bits(static_cast<std::uint64_t>(e + 1023) << 52);
}

inline constexpr int table_mask = (1 << tables::table_bits) - 1;

// --- The few exact operations, with and without fused multiply-add ---
//
// minus_exact_product and times_ln10 give the same bits either way: each
// computes a value that is exact either way. mul_add rounds a b + c twice
// in PlainOps and once in FusedOps: the fast estimate, which alone uses it
// where that differs, has a proved bound for each (proofs/fast_estimate.g),
// and both settle only correctly rounded results. FusedOps is for code
// compiled for processors with fused multiply-add (see RAVODUDE_WITH_FMA in
// exp.h); everywhere else it would call the C library.

struct PlainOps {
  // x - k c rounded once, for k c exact: the same either way.
  static double minus_exact_product(double x, double k, double c) { return x - k * c; }
  static double mul_add(double a, double b, double c) { return a * b + c; }
  // (hi + lo) s for a power of two s and a normal result.
  static double sum_scaled(double hi, double lo, double s) { return (hi + lo) * s; }
  // The exact product a ln10[0], as a rounded product and its error.
  static Pair times_ln10(double a) {
    return two_prod(a, tables::ln10[0], {tables::ln10_split[0], tables::ln10_split[1]});
  }
};

struct FusedOps {
  [[gnu::always_inline]] static double minus_exact_product(double x, double k, double c) {
    return __builtin_fma(-k, c, x);
  }
  [[gnu::always_inline]] static double mul_add(double a, double b, double c) { return __builtin_fma(a, b, c); }
  // The same value as PlainOps gives, hi s being exact: one step sooner.
  [[gnu::always_inline]] static double sum_scaled(double hi, double lo, double s) {
    return __builtin_fma(lo, s, hi * s);
  }
  [[gnu::always_inline]] static Pair times_ln10(double a) {
    const double p = a * tables::ln10[0];
    return {p, __builtin_fma(a, tables::ln10[0], -p)};  // Dekker's error term, exact
  }
};

// x c rounded to nearest integer by the addition itself, with no call into
// the math library: the integer as a double (|x c| < 2^51), and the same
// integer from the low bits of the shifted sum. With fused multiply-add the
// integer is the one nearest the exact product; otherwise the one nearest
// the rounded product, which differs only where x c lies within an ulp of
// a half-integer. The reductions' proofs take either.
struct Rounded {
  double kd;
  std::int64_t k;
};
template <class Ops>
inline Rounded round_product(double x, double c) {
  constexpr double shifter = 0x1.8p52;
  const double z = Ops::mul_add(x, c, shifter);
  return {z - shifter, static_cast<std::int64_t>(fp::bits(z) - fp::bits(shifter))};
}

// The fast reduction: k ln2_n_fast[0] is exact and close to x, so the
// difference a is exact; a + lo lies within 2^-77 of x - k ln(2)/256.
// h = a + lo rounded, for the polynomial. r1, a multiple of 2^-27 within
// 2^-27 of a, is x rounded to that grid (the sum with grid_shifter) less
// k ln2_n_fast[0], rounded to the grid again: it is ready as soon as a, not
// two additions after it. Proved in proofs/fast_reduce_exp.g and
// proofs/fast_reduce_exp_grid.g.
template <class Ops>
inline Reduced reduce_exp(double x) noexcept {
  const Rounded k = round_product<Ops>(x, tables::inv_ln2_n);
  const double a = Ops::minus_exact_product(x, k.kd, tables::ln2_n_fast[0]);
  const double lo = -(k.kd * tables::ln2_n_fast[1]);
  const double r1 = Ops::minus_exact_product(x + grid_shifter, k.kd, tables::ln2_n_fast[0]) - grid_shifter;
  return {k.k, a, lo, r1, a + lo};
}

// As for exp in units of log10(2)/256, a exact; then r = (a + b) ln(10)
// with b = -k log10_2_n_fast[1]: hi = a ln10[0] rounded, lo all the rest,
// within 2^-77. The polynomial's h leaves out the small parts of lo, so that
// it need not wait for them; r1 is hi rounded to the grid of 2^-27. Proved
// in proofs/fast_reduce_pow10.g.
template <class Ops>
inline Reduced reduce_pow10(double y) noexcept {
  const Rounded k = round_product<Ops>(y, tables::log2_10_n);
  const double a = Ops::minus_exact_product(y, k.kd, tables::log10_2_n_fast[0]);
  const double b = -(k.kd * tables::log10_2_n_fast[1]) * tables::ln10[0];
  const Pair p = Ops::times_ln10(a);
  return {k.k, p.hi, p.lo + (b + a * tables::ln10[1]), (p.hi + grid_shifter) - grid_shifter, p.hi + b};
}

// 2^(j/256) exp(r) = (head + head r1) + tail, with r1 from the reduction,
// r2 = hi - r1, T = head + rest rounded, and q(h) = exp(h) - 1 - h ~ h^2 P(h):
//   tail = (T h^2) (h^2 (c4 + c5 h) + (c2 + c3 h)) + (T (r2 + lo) + (rest r1 + rest)),
// each a b + c an Ops::mul_add. head has 26 significant bits and r1 at most
// 18, so head r1 is exact, and so is head + head r1, a multiple of 2^-52
// below 2. The order is part of the result's bits (docs/speed.md says why
// this one). The error bound is proved, for both kinds of Ops, in
// proofs/fast_estimate.g.
template <class Ops>
[[gnu::always_inline]] inline Pair fast_estimate(const Reduced& r) noexcept {
  const double head = tables::fast[r.k & table_mask][0];
  const double rest = tables::fast[r.k & table_mask][1];
  const double t = head + rest;
  const double r2 = r.hi - r.r1;
  const double h = r.h, h2 = h * h;
  const double p23 = Ops::mul_add(h, tables::fast_poly[1], tables::fast_poly[0]);
  const double p = Ops::mul_add(h2, Ops::mul_add(h, tables::fast_poly[3], tables::fast_poly[2]), p23);
  const double linear = Ops::mul_add(t, r2 + r.lo, Ops::mul_add(rest, r.r1, rest));
  const double tail = Ops::mul_add(t * h2, p, linear);
  return {Ops::mul_add(head, r.r1, head), tail};
}

// 2^(j/256) exp(r) for j = k mod 256 is within fast_error of the estimate,
// less half an ulp of its tail (below 2^-72): proofs/fast_estimate.g proves
// fast_proved_error, 2^-68.1.
inline constexpr double fast_error = 0x1p-65;
inline constexpr double fast_proved_error = 3.2e-21;
static_assert(fast_proved_error + 0x1p-72 <= fast_error);

// The magnitude bits of x, for range tests that also catch NaN.
inline std::uint64_t magnitude(double x) { return fp::bits(x) & ~(std::uint64_t{1} << 63); }

// Whether a <= |x| < b, in one comparison.
inline bool within(double x, double a, double b) { return magnitude(x) - magnitude(a) < magnitude(b) - magnitude(a); }

// The ranges of the fast paths (exp.h), low <= |x| < high: exp(708) and
// exp(-708), 10^307 and 10^-307 are normal doubles; below low the result is
// 1 + x (1 + y).
inline constexpr double exp_fast_low = 0x1p-54;
inline constexpr double exp_fast_high = 708.0;
inline constexpr double pow10_fast_low = 0x1p-56;
inline constexpr double pow10_fast_high = 307.0;

// The fast estimate settles the result when both ends of its error interval
// round alike: all but about one argument in 4000. The sum of the estimate's
// parts lies between the two ends and so rounds alike too; it is computed
// from the parts, not from an end. The caller keeps the exponent k >> 8
// within [-1022, 1021], so the result is a normal double. Returns false,
// leaving *result alone, when it does not settle.
template <class Ops>
[[gnu::always_inline]] inline bool settle(const Reduced& r, double* result) {
  const Pair v = fast_estimate<Ops>(r);
  const double up = v.hi + (v.lo + fast_error);
  const double down = v.hi + (v.lo - fast_error);
  if (up != down) return false;
  *result = Ops::sum_scaled(v.hi, v.lo, power_of_two(static_cast<int>(r.k >> tables::table_bits)));
  return true;
}

// Everything else: special values, results outside the normal range, and
// the arguments the estimate leaves open.
[[gnu::cold, gnu::noinline]] double exp_rest(double x) noexcept;
[[gnu::cold, gnu::noinline]] double pow10_rest(double y) noexcept;

}  // namespace ravodude::math::detail
