// exp's fast path for four arguments at once, with AVX2 and fused
// multiply-add: for the vector forms of the property routines, which compute
// many states per instruction (properties/adsorption_vector.h).
//
// Each lane performs exactly the operations of exp<FusedOps> (exp.h,
// exp_fast.h) on its own argument, in their order; what it shares with
// 10^y's, and what is done another way, fast_vector.h says. So the proofs
// of the fast path (proofs/fast_reduce_exp.g, proofs/fast_reduce_exp_grid.g,
// proofs/fast_estimate.g) cover each lane.
#pragma once

#include "fast_vector.h"

#if defined(RAVODUDE_VECTOR_AVX2)

namespace ravodude::math::avx2 {

// exp(x) in the lanes that the fast path settles, where *settled gets all
// ones; the values of the other lanes are to be ignored.
[[RAVODUDE_AVX2_FMA]] inline Doubles exp_fast(Doubles x, Integers* settled) noexcept {
  namespace t = tables;
  const Rounded k = round_product(x, t::inv_ln2_n);
  // reduce_exp, with FusedOps::minus_exact_product: fma(-kd, c, v) is
  // -(kd c) + v rounded once, as fnmadd computes it.
  const Doubles a = _mm256_fnmadd_pd(k.kd, all(t::ln2_n_fast[0]), x);
  const Doubles lo = negate(_mm256_mul_pd(k.kd, all(t::ln2_n_fast[1])));
  const Doubles shifted = _mm256_add_pd(x, all(detail::grid_shifter));
  const Doubles r1 = _mm256_sub_pd(_mm256_fnmadd_pd(k.kd, all(t::ln2_n_fast[0]), shifted), all(detail::grid_shifter));
  Integers rounds_alike;
  const Doubles result = settle({k.k, a, lo, r1, _mm256_add_pd(a, lo)}, &rounds_alike);
  // exp's range test, then settle's
  *settled = _mm256_and_si256(within(x, detail::exp_fast_low, detail::exp_fast_high), rounds_alike);
  return result;
}

}  // namespace ravodude::math::avx2

#endif
