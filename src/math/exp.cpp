#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

#include "exp.h"
#include "exp_fast.h"
#include "exp_internal.h"
#include "exp_tables.h"
#include "fp/fp_environment.h"

namespace ravodude::math::detail {
namespace {

using namespace tables;

// --- Double-double and triple-double arithmetic for the accurate path ---

Pair dd_add(Pair a, Pair b) {
  const Pair s = two_sum(a.hi, b.hi);
  return fast_two_sum(s.hi, s.lo + (a.lo + b.lo));
}

Pair dd_mul(Pair a, Pair b) {
  const Pair p = two_prod(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// a + b + c exactly, as a triple; |a| >= |b| >= |c| roughly.
Triple renormalize(double a, double b, double c) {
  const Pair s = two_sum(b, c);
  const Pair t = two_sum(a, s.hi);
  const Pair u = two_sum(t.lo, s.lo);
  return {t.hi, u.hi, u.lo};
}

// Only the last three additions round, on parts below 2^-103 (|a.hi| +
// |b.hi|) for normalized a and b: the error is an absolute one, below
// 2^-150 (|a.hi| + |b.hi|) (proofs/accurate_triple_ops.g). That is relative
// where the sum does not cancel, as in the Horner steps; in the reductions,
// where it does, the absolute bound is what counts (the reduction proofs
// take those sums with their actual operands). The result is normalized.
Triple td_add(Triple a, Triple b) {
  const Pair h = two_sum(a.hi, b.hi);
  const Pair m = two_sum(a.mid, b.mid);
  const Pair c = two_sum(h.lo, m.hi);
  const Triple sum = renormalize(h.hi, c.hi, (a.lo + b.lo) + (m.lo + c.lo));
  assert(normalized(sum));
  return sum;
}

// Relative error below 2^-150 for normalized a and b: the parts dropped
// are below 2^-159 (proofs/accurate_triple_ops.g). The result is
// normalized.
Triple td_mul(Triple a, Triple b) {
  const Pair p = two_prod(a.hi, b.hi);
  const Pair q = two_prod(a.hi, b.mid);
  const Pair r = two_prod(a.mid, b.hi);
  const Pair s = two_sum(q.hi, r.hi);
  const Pair t = two_sum(p.lo, s.hi);
  const double lo = ((a.hi * b.lo + a.mid * b.mid + a.lo * b.hi) + (q.lo + r.lo)) + (s.lo + t.lo);
  const Triple product = renormalize(p.hi, t.hi, lo);
  assert(normalized(product));
  return product;
}

Triple triple(const double (&t)[3]) { return {t[0], t[1], t[2]}; }

// --- Scaling and rounding ---

// x 2^m for a normal result (or an overflow, which rounds to +inf exactly
// when x 2^m does): the scaling is exact.
double scale(double x, int m) {
  if (m > 1023) return (x * power_of_two(1023)) * power_of_two(m - 1023);
  return x * power_of_two(m);
}

// The double of hi + mid + lo + extra rounded once to nearest, for a
// normalized triple and |extra| far below an ulp of mid. The three small
// parts are summed with rounding to odd, which keeps their sum on the same
// side of every midpoint of hi's precision, so the last addition rounds as
// the exact sum would.
double round_sum(const Triple& v, double extra) {
  const Pair s = two_sum(v.lo, extra);
  const Pair u = two_sum(v.mid, s.hi);
  const double rest = u.lo + s.lo;  // its sign is that of the exact remainder
  double tail = u.hi;
  const std::uint64_t bits = fp::bits(tail);
  if (rest != 0.0 && tail != 0.0 && (bits & 1) == 0) {
    // the odd neighbour toward rest
    tail = fp::from_bits(std::signbit(rest) == std::signbit(tail) ? bits + 1 : bits - 1);
  }
  return v.hi + tail;
}

// exp(r) 2^(j/256) for |r| <= ln(2)/512 (and a little more), to 2^-146.
// The Taylor terms from r^9/9! on stay below 2^-103 and take a double, those
// from r^5/5! below 2^-54 a double-double; the first five need triples.
// The first omitted term, r^14/14!, is below 2^-169.
Triple exp_triple(const Triple& r, std::int64_t j) {
  double p = inv_fact[13][0];
  for (int n = 12; n >= 9; --n) p = p * r.hi + inv_fact[n][0];
  Pair pd{p, 0.0};
  for (int n = 8; n >= 5; --n) pd = dd_add(dd_mul(pd, {r.hi, r.mid}), {inv_fact[n][0], inv_fact[n][1]});
  Triple pt{pd.hi, pd.lo, 0.0};
  for (int n = 4; n >= 0; --n) pt = td_add(td_mul(pt, r), triple(inv_fact[n]));
  return td_mul(triple(accurate[j]), pt);
}

}  // namespace

// The double nearest v 2^m, v being known within its relative error
// accurate_error; *settled tells whether both ends of that interval round
// alike. Below 2^-1022 the result is a multiple of 2^-1074: rounding
// 1 + v 2^(m+1022) to a double rounds v 2^(m+1022) to a multiple of 2^-52,
// with the same ties. The interval then also takes in the one rounding of
// that sum, below 2^-156 absolute: for the smallest results it is larger
// than accurate_error (proofs/README.md).
double finish(const Triple& v, int m, bool* settled) noexcept {
  double err = finish_error * v.hi;
  Triple w = v;
  bool subnormal = false;
  if (m <= -1022) {
    const double s = power_of_two(m + 1022);
    w = {v.hi * s, v.mid * s, v.lo * s};
    err *= s;
    // Just below 1, both grids round to 1 alike.
    subnormal = w.hi + w.mid < 1.0;
    if (subnormal) {
      w = td_add({1.0, 0.0, 0.0}, w);
      err += 0x1p-155;
    }
    m = -1022;
  }
  const double up = round_sum(w, err);
  *settled = up == round_sum(w, -err);
  return subnormal ? (up - 1.0) * 0x1p-1022 : scale(up, m);
}

// The accurate path: the reduction to 2^-146, the polynomial and table to
// 2^-145, in all below 2^-144 relative; accurate_error is 2^-140. The
// scripts in proofs/ prove these bounds for the constants in exp_tables.h,
// and proofs/README.md the steps they do not cover.
//
// That settles every argument the published searches cover. Those for the
// worst cases of exp and of 10^x over binary64 publish the arguments whose
// exact results lie nearest a rounding boundary
// (tests/data/exp_worst_cases.txt, with their sources); measured against
// MPFR in the tests, the nearest a midpoint between two doubles lie
// 2^-110.6 away relative to the result (exp, x = 0x1.9e9cbbfd6080bp-31) and
// 2^-109.7 (10^y, y = 0x1.ca3d76530c29bp-17), 2^29 times farther than
// accurate_error. Below those searches' range, for |x| < 2^-54 (|y| <
// 2^-56), the result is 1, which exp and pow10 give inline. An exact tie
// happens only for 10^23 = 5^23 2^23, 5^23 having 54 bits: pow10 answers it
// before. For subnormal results see proofs/README.md.
Triple accurate_exp(double x, int* m) noexcept {
  const auto [kd, k] = round_product<PlainOps>(x, inv_ln2_n);
  const double a = x - kd * ln2_n[0];
  const Triple r = td_add({a, 0.0, 0.0}, {-(kd * ln2_n[1]), -(kd * ln2_n[2]), -(kd * ln2_n[3])});
  *m = static_cast<int>(k >> table_bits);
  return exp_triple(r, k & table_mask);
}

Triple accurate_pow10(double y, int* m) noexcept {
  const auto [kd, k] = round_product<PlainOps>(y, log2_10_n);
  const double a = y - kd * log10_2_n[0];
  const Triple s = td_add({a, 0.0, 0.0}, {-(kd * log10_2_n[1]), -(kd * log10_2_n[2]), -(kd * log10_2_n[3])});
  *m = static_cast<int>(k >> table_bits);
  return exp_triple(td_mul(s, triple(ln10)), k & table_mask);
}

namespace {

// The accurate value of f at arg, rounded.
double rounded_accurately(Triple (*f)(double, int*), double arg) {
  int m;
  const Triple v = f(arg, &m);
  bool settled;
  const double result = finish(v, m, &settled);
  assert(settled);  // the error bound and the worst cases promise it
  return result;
}

}  // namespace

namespace {

double exp_rest_here(double x) {
  if (std::isnan(x)) return x + x;
  // ln(DBL_MAX) = 709.78; below -745.2 the result rounds to +0.
  if (x >= 710.0) return std::numeric_limits<double>::infinity();
  if (x <= -746.0) return 0.0;
  return rounded_accurately(accurate_exp, x);
}

double pow10_rest_here(double y) {
  if (std::isnan(y)) return y + y;
  // log10(DBL_MAX) = 308.25; below -323.7 the result rounds to +0.
  if (y >= 309.0) return std::numeric_limits<double>::infinity();
  if (y <= -324.0) return 0.0;
  if (y == 23.0) return 1e23;  // exactly halfway between two doubles; 1e23 is the even one
  return rounded_accurately(accurate_pow10, y);
}

}  // namespace

// The accurate path's smallest parts are not bounded the way the fast
// path's are (exp_fast.h), so it runs in the library's environment wherever
// it is called from: a routine computing in the host's environment (its
// window, properties/window.h) still gets the default environment's bits
// here. Rare enough (one argument in about 4000, and the special values)
// that the switch costs nothing measurable.
double exp_rest(double x) noexcept {
  double result;
  run_in_library_environment(x, result, [](const double& a, double& r) { r = exp_rest_here(a); });
  return result;
}

double pow10_rest(double y) noexcept {
  double result;
  run_in_library_environment(y, result, [](const double& a, double& r) { r = pow10_rest_here(a); });
  return result;
}

}  // namespace ravodude::math::detail
