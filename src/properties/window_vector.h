// A routine's window (window.h) tested on four states at once, for the
// vector forms (viscosity_vector.h, adsorption_vector.h,
// heat_capacity_vector.h, molar_mass_vector.h): the same bounds, the same
// states inside, lane by lane; the indices of the lanes left open; and the
// loop of the vector forms that settle every state inside their window.
//
// Everything here is compiled for AVX2 alone and inlined where it is used,
// into functions compiled for AVX2 or for AVX2 and FMA; none of it
// multiplies and adds.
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
[[RAVODUDE_AVX2]] inline Integers temperature_inside(Doubles ts) noexcept {
  using Bounds = typename Window::TemperatureBounds;
  const Integers b = _mm256_castpd_si256(ts);
  const Integers low = all_bits(std::uint64_t{Bounds::low_upper} << 32);
  const Integers high = all_bits(std::uint64_t{Bounds::high_upper} << 32);
  return _mm256_andnot_si256(_mm256_cmpgt_epi64(low, b), _mm256_cmpgt_epi64(high, b));
}

// Scale::term of each lane's value.
template <class Window>
[[RAVODUDE_AVX2]] inline Integers value_term(Doubles v) noexcept {
  using Values = typename Window::ValueBounds;
  const Integers b = _mm256_slli_epi64(_mm256_castpd_si256(v), Values::shift);
  const Integers zero = _mm256_cmpeq_epi64(b, _mm256_setzero_si256());
  return _mm256_andnot_si256(zero, _mm256_sub_epi64(b, all_bits(Values::low_term)));
}

// Scale::all_inside: terms < span, a power of two.
template <class Window>
[[RAVODUDE_AVX2]] inline Integers values_inside(Integers terms) noexcept {
  using Values = typename Window::ValueBounds;
  static_assert((Values::span & (Values::span - 1)) == 0);
  return _mm256_cmpeq_epi64(_mm256_and_si256(terms, all_bits(~(Values::span - 1))), _mm256_setzero_si256());
}

// The lanes of what starts at p that `first` marks; the others read as +0.
[[RAVODUDE_AVX2]] inline Doubles load(const double* p, Integers first) noexcept { return _mm256_maskload_pd(p, first); }

// The lanes i < n - first of a group of four states from `first` on.
[[RAVODUDE_AVX2]] inline Integers valid_lanes(std::size_t n, std::size_t first) noexcept {
  return _mm256_cmpgt_epi64(all_bits(n - first), _mm256_setr_epi64x(0, 1, 2, 3));
}

// The four states from `first` on, of which `valid` marks those there are:
// their temperatures into *t, and which of them lie inside Window's window.
// The lanes not there read +0, which is outside.
template <class Window>
[[RAVODUDE_AVX2]] inline Integers group_inside(const double* ts, const double* const x[ncomp], std::int64_t nc,
                                               std::size_t first, Integers valid, Doubles* t) noexcept {
  *t = load(ts + first, valid);
  Integers terms = _mm256_setzero_si256();
  for (std::int64_t c = 0; c < nc; ++c) terms = _mm256_or_si256(terms, value_term<Window>(load(x[c] + first, valid)));
  return _mm256_and_si256(temperature_inside<Window>(*t), values_inside<Window>(terms));
}

// Appends to open[] the index, from first_index on, of each lane that
// `left` marks, in ascending order; returns how many.
[[RAVODUDE_AVX2]] inline std::size_t list_open(Integers left, std::uint32_t* open, std::size_t first_index) noexcept {
  std::size_t opened = 0;
  unsigned mask = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(left)));
  for (; mask != 0; mask &= mask - 1)
    open[opened++] = static_cast<std::uint32_t>(first_index + static_cast<unsigned>(__builtin_ctz(mask)));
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
  using Window = typename Form::Window;
  Doubles v[nc];
  Integers terms = _mm256_setzero_si256();
  for (std::int64_t c = 0; c < nc; ++c) {
    v[c] = read<whole>(x[c] + i, valid);
    terms = _mm256_or_si256(terms, value_term<Window>(v[c]));
  }
  Integers inside = values_inside<Window>(terms);
  Doubles t = _mm256_setzero_pd();
  if constexpr (Form::reads_temperature) {
    // The tail's missing lanes read +0, which is outside the window.
    const Doubles t_read = read<whole>(ts + i, valid);
    inside = _mm256_and_si256(inside, temperature_inside<Window>(t_read));
    t = _mm256_blendv_pd(all(Form::inside_temperature), t_read, _mm256_castsi256_pd(inside));
  }
  for (std::int64_t c = 0; c < nc; ++c) v[c] = _mm256_and_pd(v[c], _mm256_castsi256_pd(inside));
  const Doubles r = Form::template result<nc>(t, v);
  if constexpr (whole) {
    _mm256_storeu_pd(result + i, r);
  } else {
    _mm256_maskstore_pd(result + i, valid, r);
  }
  return opened + list_open(_mm256_andnot_si256(inside, valid), open + opened, i);
}

template <class Form, std::int64_t nc>
[[RAVODUDE_AVX2]] inline std::size_t settle_states(const double* ts, const double* const x[ncomp], double* result,
                                                   std::size_t n, std::uint32_t* open) noexcept {
  std::size_t opened = 0, i = 0;
  for (; i + lanes <= n; i += lanes)
    opened = settle_group<Form, nc, true>(ts, x, result, i, all_bits(~std::uint64_t{0}), open, opened);
  if (i < n) opened = settle_group<Form, nc, false>(ts, x, result, i, valid_lanes(n, i), open, opened);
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

}  // namespace ravodude::vector

#endif
