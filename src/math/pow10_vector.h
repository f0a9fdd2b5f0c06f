// 10^y's fast path for four arguments at once, with AVX2 and fused
// multiply-add: for the vector forms of the property routines, which compute
// many states per instruction (properties/viscosity_vector.h).
//
// Each lane performs exactly the operations of pow10<FusedOps> (exp.h,
// exp_fast.h) on its own argument, in their order; what it shares with
// exp's, and what is done another way, fast_vector.h says. So the proofs
// of the fast path (proofs/fast_reduce_pow10.g, proofs/fast_estimate.g)
// cover each lane.
#pragma once

#include "fast_vector.h"

#if defined(RAVODUDE_VECTOR_AVX2)

namespace ravodude::math::avx2 {

// 10^y in the lanes that the fast path settles, where *settled gets all
// ones; the values of the other lanes are to be ignored.
[[RAVODUDE_AVX2_FMA]] inline Doubles pow10_fast(Doubles y, Integers* settled) noexcept {
  namespace t = tables;
  const Rounded k = round_product(y, t::log2_10_n);
  // reduce_pow10, with FusedOps::minus_exact_product and times_ln10
  // fma(-kd, c, y) is -(kd c) + y rounded once, as fnmadd computes it.
  const Doubles a = _mm256_fnmadd_pd(k.kd, all(t::log10_2_n_fast[0]), y);
  // b = -(kd c) ln10[0] is -minus_b, rounded alike: rounding to nearest is
  // symmetric. b + q is q - minus_b, and p + b is p - minus_b, exactly.
  const Doubles minus_b = _mm256_mul_pd(_mm256_mul_pd(k.kd, all(t::log10_2_n_fast[1])), all(t::ln10[0]));
  const Doubles p_hi = _mm256_mul_pd(a, all(t::ln10[0]));
  const Doubles p_lo = _mm256_fmsub_pd(a, all(t::ln10[0]), p_hi);  // fma(a, ln10[0], -p_hi)
  const Doubles lo = _mm256_add_pd(p_lo, _mm256_sub_pd(_mm256_mul_pd(a, all(t::ln10[1])), minus_b));
  const Doubles r1 = _mm256_sub_pd(_mm256_add_pd(p_hi, all(detail::grid_shifter)), all(detail::grid_shifter));
  const Doubles h = _mm256_sub_pd(p_hi, minus_b);
  Integers rounds_alike;
  const Doubles result = settle({k.k, p_hi, lo, r1, h}, &rounds_alike);
  // pow10's range test, then settle's
  *settled = _mm256_and_si256(within(y, detail::pow10_fast_low, detail::pow10_fast_high), rounds_alike);
  return result;
}

}  // namespace ravodude::math::avx2

#endif
