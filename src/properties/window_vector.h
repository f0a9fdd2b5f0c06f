// A routine's window (window.h) tested on four states at once, for the
// vector forms (viscosity_vector.h, adsorption_vector.h): the same bounds,
// the same states inside, lane by lane.
#pragma once

#include <cstddef>
#include <cstdint>

#include "components.h"
#include "math/exp_vector.h"
#include "window.h"

#if defined(RAVODUDE_VECTOR_AVX2)

namespace ravodude::vector {

using math::avx2::all;
using math::avx2::all_bits;
using math::avx2::Doubles;
using math::avx2::Integers;

inline constexpr std::size_t lanes = 4;

// Temperature::inside: 2^low <= ts < 2^high. Bounds are powers of two, so
// the test of the upper 32 bits is that of all 64; a negative value is a
// negative integer and NaN a larger one than 2^high.
template <class Window>
[[RAVODUDE_AVX2_FMA]] inline Integers temperature_inside(Doubles ts) noexcept {
  using Bounds = typename Window::TemperatureBounds;
  const Integers b = _mm256_castpd_si256(ts);
  const Integers low = all_bits(std::uint64_t{Bounds::low_upper} << 32);
  const Integers high = all_bits(std::uint64_t{Bounds::high_upper} << 32);
  return _mm256_andnot_si256(_mm256_cmpgt_epi64(low, b), _mm256_cmpgt_epi64(high, b));
}

// Scale::term of each lane's value.
template <class Window>
[[RAVODUDE_AVX2_FMA]] inline Integers value_term(Doubles v) noexcept {
  using Values = typename Window::ValueBounds;
  const Integers b = _mm256_slli_epi64(_mm256_castpd_si256(v), Values::shift);
  const Integers zero = _mm256_cmpeq_epi64(b, _mm256_setzero_si256());
  return _mm256_andnot_si256(zero, _mm256_sub_epi64(b, all_bits(Values::low_term)));
}

// Scale::all_inside: terms < span, a power of two.
template <class Window>
[[RAVODUDE_AVX2_FMA]] inline Integers values_inside(Integers terms) noexcept {
  using Values = typename Window::ValueBounds;
  static_assert((Values::span & (Values::span - 1)) == 0);
  return _mm256_cmpeq_epi64(_mm256_and_si256(terms, all_bits(~(Values::span - 1))), _mm256_setzero_si256());
}

// The lanes of what starts at p that `first` marks; the others read as +0.
[[RAVODUDE_AVX2_FMA]] inline Doubles load(const double* p, Integers first) noexcept {
  return _mm256_maskload_pd(p, first);
}

// The lanes i < n - first of a group of four states from `first` on.
[[RAVODUDE_AVX2_FMA]] inline Integers valid_lanes(std::size_t n, std::size_t first) noexcept {
  return _mm256_cmpgt_epi64(all_bits(n - first), _mm256_setr_epi64x(0, 1, 2, 3));
}

// The four states from `first` on, of which `valid` marks those there are:
// their temperatures into *t, and which of them lie inside Window's window.
// The lanes not there read +0, which is outside.
template <class Window>
[[RAVODUDE_AVX2_FMA]] inline Integers group_inside(const double* ts, const double* const x[ncomp], std::int64_t nc,
                                                   std::size_t first, Integers valid, Doubles* t) noexcept {
  *t = load(ts + first, valid);
  Integers terms = _mm256_setzero_si256();
  for (std::int64_t c = 0; c < nc; ++c) terms = _mm256_or_si256(terms, value_term<Window>(load(x[c] + first, valid)));
  return _mm256_and_si256(temperature_inside<Window>(*t), values_inside<Window>(terms));
}

// Appends to open[] the index, from first_index on, of each lane that
// `left` marks, in ascending order; returns how many.
[[RAVODUDE_AVX2_FMA]] inline std::size_t list_open(Integers left, std::uint32_t* open,
                                                   std::size_t first_index) noexcept {
  std::size_t opened = 0;
  unsigned mask = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(left)));
  for (; mask != 0; mask &= mask - 1)
    open[opened++] = static_cast<std::uint32_t>(first_index + static_cast<unsigned>(__builtin_ctz(mask)));
  return opened;
}

}  // namespace ravodude::vector

#endif
