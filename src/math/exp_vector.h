// The fast paths of exp and 10^y for four arguments at once, with AVX2 and
// fused multiply-add: for the vector forms of the property routines, which
// compute many states per instruction (properties/viscosity_vector.h,
// properties/adsorption_vector.h). Each reduces its argument as its scalar
// function does, then both share the estimate and settle (exp_fast.h):
// exp as exp_in_range, without the range test, as the loading calls it
// inside its window; 10^y as pow10, with it.
//
// Each lane performs exactly the operations of the scalar fast path with
// FusedOps, on its own argument, in their order: the same IEEE additions,
// multiplications and fused multiply-adds, rounded alike. So a lane's
// settled result is the scalar one's, and the proofs of the fast path
// (proofs/fast_reduce_exp.g, proofs/fast_reduce_exp_grid.g,
// proofs/fast_reduce_pow10.g, proofs/fast_estimate.g) cover it. What is done
// another way, each giving the same value (proofs/README.md):
// - the table's row is loaded for each lane, its own row k mod 256;
// - k, the integer of round_product, is the same 64-bit difference of bits;
// - 10^y's range test within() compares magnitudes as signed integers,
//   which they are, being below 2^63;
// - the scale 2^(k >> 8) is built from k's bits without the arithmetic
//   shift AVX2 lacks: ((k >> 8) + 1023) 2^52 = (k with its low 8 bits
//   cleared) 2^44 + 1023 2^52, modulo 2^64, for every k.
// A lane whose estimate does not settle, or whose argument is outside 10^y's
// fast range, is open: the caller finishes it with the scalar code.
//
// Built only where the library's vector code runs: x86-64 Linux, in
// functions compiled for AVX2 and FMA, whose names contain "with_fma".
#pragma once

#if defined(__x86_64__) && !defined(_WIN32)
#define RAVODUDE_VECTOR_AVX2 1

#include <immintrin.h>

#include <cstdint>

#include "exp_fast.h"

#define RAVODUDE_AVX2_FMA gnu::target("avx2,fma"), gnu::always_inline
// For what needs no fused multiply-add: the vector forms of the routines
// that use none (properties/window_vector.h) inline these, and so do the
// functions compiled for FMA.
#define RAVODUDE_AVX2 gnu::target("avx2"), gnu::always_inline

namespace ravodude::math::avx2 {

using Doubles = __m256d;
using Integers = __m256i;

// Whether the processor (and the operating system, which must save the
// registers) runs AVX2 and FMA.
inline bool available() noexcept { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

[[RAVODUDE_AVX2]] inline Doubles all(double v) noexcept { return _mm256_set1_pd(v); }
[[RAVODUDE_AVX2]] inline Integers all_bits(std::uint64_t v) noexcept {
  return _mm256_set1_epi64x(static_cast<long long>(v));
}
// -v: the sign flipped, as the scalar negation does.
[[RAVODUDE_AVX2_FMA]] inline Doubles negate(Doubles v) noexcept { return _mm256_xor_pd(v, all(-0.0)); }
[[RAVODUDE_AVX2_FMA]] inline Doubles fma(Doubles a, Doubles b, Doubles c) noexcept { return _mm256_fmadd_pd(a, b, c); }

// Whether a <= |y| < b, lane by lane (all ones or zero): detail::within.
[[RAVODUDE_AVX2_FMA]] inline Integers within(Doubles y, double a, double b) noexcept {
  const Integers m = _mm256_and_si256(_mm256_castpd_si256(y), all_bits(~(std::uint64_t{1} << 63)));
  return _mm256_andnot_si256(_mm256_cmpgt_epi64(all_bits(detail::magnitude(a)), m),
                             _mm256_cmpgt_epi64(all_bits(detail::magnitude(b)), m));
}

// round_product<FusedOps>(x, c): the integer nearest x c, as a double and
// as the difference of bits.
struct Rounded {
  Doubles kd;
  Integers k;
};
[[RAVODUDE_AVX2_FMA]] inline Rounded round_product(Doubles x, double c) noexcept {
  const double shifter = 0x1.8p52;
  const Doubles z = fma(x, all(c), all(shifter));
  return {_mm256_sub_pd(z, all(shifter)), _mm256_sub_epi64(_mm256_castpd_si256(z), all_bits(fp::bits(shifter)))};
}

// detail::Reduced, lane by lane.
struct Reduced {
  Integers k;
  Doubles hi, lo, r1, h;
};

// Row j of the fast table for each lane's j: head and rest. Four loads of a
// row's pair and a transposition; the gather instruction does the same but
// is microcoded, and slow where its data-sampling mitigation is on.
[[RAVODUDE_AVX2_FMA]] inline void table_rows(Integers j, Doubles* head, Doubles* rest) noexcept {
  alignas(32) std::int64_t row[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(row), j);
  const auto pair = [](std::int64_t r) { return _mm_loadu_pd(&tables::fast[r][0]); };
  const Doubles rows_0_2 = _mm256_insertf128_pd(_mm256_castpd128_pd256(pair(row[0])), pair(row[2]), 1);
  const Doubles rows_1_3 = _mm256_insertf128_pd(_mm256_castpd128_pd256(pair(row[1])), pair(row[3]), 1);
  *head = _mm256_unpacklo_pd(rows_0_2, rows_1_3);
  *rest = _mm256_unpackhi_pd(rows_0_2, rows_1_3);
}

// fast_estimate<FusedOps> and settle: the result in the lanes whose
// estimate settles, where *rounds_alike gets all ones; the values of the
// other lanes are to be ignored.
[[RAVODUDE_AVX2_FMA]] inline Doubles settle(const Reduced& r, Integers* rounds_alike) noexcept {
  namespace t = tables;
  // fast_estimate
  Doubles head, rest;
  table_rows(_mm256_and_si256(r.k, all_bits(detail::table_mask)), &head, &rest);
  const Doubles tr = _mm256_add_pd(head, rest);
  const Doubles r2 = _mm256_sub_pd(r.hi, r.r1);
  const Doubles h2 = _mm256_mul_pd(r.h, r.h);
  const Doubles p23 = fma(r.h, all(t::fast_poly[1]), all(t::fast_poly[0]));
  const Doubles p = fma(h2, fma(r.h, all(t::fast_poly[3]), all(t::fast_poly[2])), p23);
  const Doubles linear = fma(tr, _mm256_add_pd(r2, r.lo), fma(rest, r.r1, rest));
  const Doubles tail = fma(_mm256_mul_pd(tr, h2), p, linear);
  const Doubles estimate = fma(head, r.r1, head);
  // settle
  const Doubles up = _mm256_add_pd(estimate, _mm256_add_pd(tail, all(detail::fast_error)));
  const Doubles down = _mm256_add_pd(estimate, _mm256_sub_pd(tail, all(detail::fast_error)));
  *rounds_alike = _mm256_castpd_si256(_mm256_cmp_pd(up, down, _CMP_EQ_OQ));
  constexpr int shift = 52 - t::table_bits;
  const Integers scale_bits =
      _mm256_add_epi64(_mm256_slli_epi64(_mm256_andnot_si256(all_bits(detail::table_mask), r.k), shift),
                       all_bits(std::uint64_t{1023} << 52));
  const Doubles s = _mm256_castsi256_pd(scale_bits);
  return fma(tail, s, _mm256_mul_pd(estimate, s));  // FusedOps::sum_scaled
}

// exp(x) for arguments the caller knows to lie in the fast path's range,
// as exp_in_range: in the lanes whose estimate settles, where *settled gets
// all ones; the values of the other lanes are to be ignored. The loading
// calls it only inside its window, where proofs/isotherm.g (in
// properties/) proves every exponent in the range, as the routine's own
// exp_in_range takes it.
[[RAVODUDE_AVX2_FMA]] inline Doubles exp_in_range(Doubles x, Integers* settled) noexcept {
  namespace t = tables;
  const Rounded k = round_product(x, t::inv_ln2_n);
  // reduce_exp, with FusedOps::minus_exact_product: fma(-kd, c, v) is
  // -(kd c) + v rounded once, as fnmadd computes it.
  const Doubles a = _mm256_fnmadd_pd(k.kd, all(t::ln2_n_fast[0]), x);
  const Doubles lo = negate(_mm256_mul_pd(k.kd, all(t::ln2_n_fast[1])));
  const Doubles shifted = _mm256_add_pd(x, all(detail::grid_shifter));
  const Doubles r1 = _mm256_sub_pd(_mm256_fnmadd_pd(k.kd, all(t::ln2_n_fast[0]), shifted), all(detail::grid_shifter));
  return settle({k.k, a, lo, r1, _mm256_add_pd(a, lo)}, settled);
}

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
