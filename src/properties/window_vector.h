// A routine's window (window.h) tested for four states at once, the indices
// of the lanes left open, and the block loop of the vector forms that settle
// every state inside their window (heat_capacity_vector.h,
// molar_mass_vector.h): for the engine of the array library
// (src/arrays/engine.h).
//
// Everything here is compiled for AVX2 alone and inlined where it is used,
// into functions compiled for AVX2 or for AVX2 and FMA; none of it
// multiplies and adds.
#pragma once

#include "math/pow10_vector.h"

#if defined(RAVODUDE_VECTOR_AVX2)

#include <cstddef>
#include <cstdint>

#include "components.h"

namespace ravodude::vector::avx2 {

using math::avx2::all;
using math::avx2::all_bits;
using math::avx2::Doubles;
using math::avx2::Integers;

constexpr std::size_t lanes = 4;

// Temperature::inside: 2^low <= ts < 2^high. Bounds are powers of two, so
// the test of the upper 32 bits is that of all 64; a negative value is a
// negative integer and NaN a larger one than 2^high.
template <class Bounds>
[[RAVODUDE_AVX2]] inline Integers temperature_inside(Doubles ts) noexcept {
  const Integers b = _mm256_castpd_si256(ts);
  const Integers low = all_bits(std::uint64_t{Bounds::low_upper} << 32);
  const Integers high = all_bits(std::uint64_t{Bounds::high_upper} << 32);
  return _mm256_andnot_si256(_mm256_cmpgt_epi64(low, b), _mm256_cmpgt_epi64(high, b));
}

// Scale::term of each lane's value.
template <class Values>
[[RAVODUDE_AVX2]] inline Integers value_term(Doubles v) noexcept {
  const Integers b = _mm256_slli_epi64(_mm256_castpd_si256(v), Values::shift);
  const Integers zero = _mm256_cmpeq_epi64(b, _mm256_setzero_si256());
  return _mm256_andnot_si256(zero, _mm256_sub_epi64(b, all_bits(Values::low_term)));
}

// Scale::all_inside: terms < span, a power of two.
template <class Values>
[[RAVODUDE_AVX2]] inline Integers values_inside(Integers terms) noexcept {
  static_assert((Values::span & (Values::span - 1)) == 0);
  return _mm256_cmpeq_epi64(_mm256_and_si256(terms, all_bits(~(Values::span - 1))), _mm256_setzero_si256());
}

// The lanes of `valid` (all ones or zero, the first ones of the four) of
// what starts at p; the others read as +0, and nothing beyond them is read.
[[RAVODUDE_AVX2]] inline Doubles load(const double* p, Integers valid) noexcept { return _mm256_maskload_pd(p, valid); }

// Which of the four lanes from index i on are states of the n.
[[RAVODUDE_AVX2]] inline Integers valid_lanes(std::size_t i, std::size_t n) noexcept {
  return _mm256_cmpgt_epi64(all_bits(n - i), _mm256_setr_epi64x(0, 1, 2, 3));
}

// Appends first + j to open[opened...] for each lane j of `left`, in
// ascending order; returns how many open[] then holds.
[[RAVODUDE_AVX2]] inline std::size_t append_open(Integers left, std::size_t first, std::uint32_t* open,
                                                 std::size_t opened) noexcept {
  unsigned mask = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(left)));
  for (; mask != 0; mask &= mask - 1)
    open[opened++] = static_cast<std::uint32_t>(first + static_cast<unsigned>(__builtin_ctz(mask)));
  return opened;
}

// load(p, valid), without a mask when all four are states.
template <bool whole>
[[RAVODUDE_AVX2]] inline Doubles read(const double* p, Integers valid) noexcept {
  if constexpr (whole) {
    return _mm256_loadu_pd(p);
  } else {
    return load(p, valid);
  }
}

// Four states of settle_inside_window from index i on, of which `valid` are
// states (all four when `whole`, read and stored without masks then).
template <class Form, std::int64_t nc, bool whole>
[[RAVODUDE_AVX2]] inline std::size_t settle_group(const double* ts, const double* const x[ncomp], double* result,
                                                  std::size_t i, Integers valid, std::uint32_t* open,
                                                  std::size_t opened) noexcept {
  using Bounds = typename Form::Window::TemperatureBounds;
  using Values = typename Form::Window::ValueBounds;
  Doubles v[nc];
  Integers terms = _mm256_setzero_si256();
  for (std::int64_t c = 0; c < nc; ++c) {
    v[c] = read<whole>(x[c] + i, valid);
    terms = _mm256_or_si256(terms, value_term<Values>(v[c]));
  }
  Integers inside = values_inside<Values>(terms);
  Doubles t = _mm256_setzero_pd();
  if constexpr (Form::reads_temperature) {
    // The tail's missing lanes read +0, which is outside the window.
    const Doubles t_read = read<whole>(ts + i, valid);
    inside = _mm256_and_si256(inside, temperature_inside<Bounds>(t_read));
    t = _mm256_blendv_pd(all(Form::inside_temperature), t_read, _mm256_castsi256_pd(inside));
  }
  for (std::int64_t c = 0; c < nc; ++c) v[c] = _mm256_and_pd(v[c], _mm256_castsi256_pd(inside));
  const Doubles r = Form::template result<nc>(t, v);
  if constexpr (whole) {
    _mm256_storeu_pd(result + i, r);
  } else {
    _mm256_maskstore_pd(result + i, valid, r);
  }
  return append_open(_mm256_andnot_si256(inside, valid), i, open, opened);
}

template <class Form, std::int64_t nc>
[[RAVODUDE_AVX2]] inline std::size_t settle_states(const double* ts, const double* const x[ncomp], double* result,
                                                   std::size_t n, std::uint32_t* open) noexcept {
  std::size_t opened = 0, i = 0;
  for (; i + lanes <= n; i += lanes)
    opened = settle_group<Form, nc, true>(ts, x, result, i, all_bits(~std::uint64_t{0}), open, opened);
  if (i < n) opened = settle_group<Form, nc, false>(ts, x, result, i, valid_lanes(i, n), open, opened);
  return opened;
}

// The vector form of a routine that settles every state inside its window,
// four states a step: Form::Window is the routine's window;
// Form::reads_temperature whether it reads ts, and if so
// Form::inside_temperature, a temperature inside the window;
// Form::result<nc>(t, v) the routine's result for each lane's t (+0 where
// it reads none) and component values v[c], c < nc. Stores the result of
// each state i < n inside the window in result[i], and the index of every
// other one in open[], ascending; returns how many those are. A lane
// outside the window is computed at inside_temperature with zero values
// instead, so that no lane meets what the window keeps out; its result is
// not stored. Each nc has its own loop, with its components unrolled.
template <class Form>
[[RAVODUDE_AVX2]] inline std::size_t settle_inside_window(const double* ts, const double* const x[ncomp],
                                                          std::int64_t nc, double* result, std::size_t n,
                                                          std::uint32_t* open) noexcept {
  static_assert(ncomp == 3);
  if (nc == 1) return settle_states<Form, 1>(ts, x, result, n, open);
  if (nc == 2) return settle_states<Form, 2>(ts, x, result, n, open);
  return settle_states<Form, 3>(ts, x, result, n, open);
}

}  // namespace ravodude::vector::avx2

#endif
