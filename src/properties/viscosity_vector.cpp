#include "viscosity_vector.h"

#include "properties.h"

namespace ravodude::vector {

#if defined(RAVODUDE_VECTOR_AVX2)

bool available() noexcept { return math::avx2::available(); }

namespace {

using math::avx2::all;
using math::avx2::all_bits;
using math::avx2::Doubles;
using math::avx2::Integers;
using Bounds = PUGVISC_window::TemperatureBounds;
using Values = PUGVISC_window::ValueBounds;

constexpr std::size_t lanes = 4;

// Temperature::inside: 2^low <= ts < 2^high. Bounds are powers of two, so
// the test of the upper 32 bits is that of all 64; a negative value is a
// negative integer and NaN a larger one than 2^high.
[[RAVODUDE_AVX2_FMA]] inline Integers temperature_inside(Doubles ts) noexcept {
  const Integers b = _mm256_castpd_si256(ts);
  const Integers low = all_bits(std::uint64_t{Bounds::low_upper} << 32);
  const Integers high = all_bits(std::uint64_t{Bounds::high_upper} << 32);
  return _mm256_andnot_si256(_mm256_cmpgt_epi64(low, b), _mm256_cmpgt_epi64(high, b));
}

// Scale::term of each lane's value.
[[RAVODUDE_AVX2_FMA]] inline Integers value_term(Doubles v) noexcept {
  const Integers b = _mm256_slli_epi64(_mm256_castpd_si256(v), Values::shift);
  const Integers zero = _mm256_cmpeq_epi64(b, _mm256_setzero_si256());
  return _mm256_andnot_si256(zero, _mm256_sub_epi64(b, all_bits(Values::low_term)));
}

// Scale::all_inside: terms < span, a power of two.
[[RAVODUDE_AVX2_FMA]] inline Integers values_inside(Integers terms) noexcept {
  static_assert((Values::span & (Values::span - 1)) == 0);
  return _mm256_cmpeq_epi64(_mm256_and_si256(terms, all_bits(~(Values::span - 1))), _mm256_setzero_si256());
}

// The lanes i < count of what starts at p; the others read as +0.
[[RAVODUDE_AVX2_FMA]] inline Doubles load(const double* p, Integers first) noexcept {
  return _mm256_maskload_pd(p, first);
}

// Up to `chunk` states, component by component: each pass runs one
// component's 10^y over all the states, a short loop whose iterations the
// processor overlaps, and adds its term to each state's sum; a state's
// operations keep their order, each depending on the one before.
constexpr std::size_t chunk = 256;

[[RAVODUDE_AVX2_FMA]] inline std::size_t viscosity_chunk(const double* ts, const double* const x[ncomp],
                                                         std::int64_t nc, double* result, std::size_t n,
                                                         std::uint32_t* open, std::size_t first_index) noexcept {
  constexpr std::size_t groups = chunk / lanes;
  Doubles r[groups], sum[groups];
  Integers settled[groups], valid[groups];
  // A state outside the window is computed at this one instead, with zero
  // values, so that no lane meets what the window keeps out; its result is
  // discarded.
  const Doubles inside_ts = all(vis_t0[0]);
  const Integers lane = _mm256_setr_epi64x(0, 1, 2, 3);
  const std::size_t used = (n + lanes - 1) / lanes;
  for (std::size_t g = 0; g < used; ++g) {
    // The tail's missing lanes read +0, which is outside the window.
    valid[g] = _mm256_cmpgt_epi64(all_bits(n - g * lanes), lane);
    const Doubles t = load(ts + g * lanes, valid[g]);
    Integers terms = _mm256_setzero_si256();
    for (std::int64_t c = 0; c < nc; ++c) terms = _mm256_or_si256(terms, value_term(load(x[c] + g * lanes, valid[g])));
    settled[g] = _mm256_and_si256(temperature_inside(t), values_inside(terms));
    // PUGVISC, WeightedSum: sum = 0.0, r = 1.0 / ts
    sum[g] = all(0.0);
    r[g] = _mm256_div_pd(all(1.0), _mm256_blendv_pd(inside_ts, t, _mm256_castsi256_pd(settled[g])));
  }
  for (std::int64_t c = 0; c < nc; ++c) {
    // 1.0 / vis_t0(i), rounded as in PUGVISC, once for all states.
    const Doubles inverse_t0 = all(1.0 / vis_t0[c]);
    for (std::size_t g = 0; g < used; ++g) {
      const Doubles value = _mm256_and_pd(load(x[c] + g * lanes, valid[g]), _mm256_castsi256_pd(settled[g]));
      const Doubles y = _mm256_mul_pd(all(vis_b[c]), _mm256_sub_pd(r[g], inverse_t0));
      Integers settled_here;
      const Doubles vis_mu = math::avx2::pow10_fast(y, &settled_here);
      settled[g] = _mm256_and_si256(settled[g], settled_here);
      sum[g] = _mm256_add_pd(sum[g], _mm256_mul_pd(value, vis_mu));
    }
  }
  std::size_t opened = 0;
  for (std::size_t g = 0; g < used; ++g) {
    _mm256_maskstore_pd(result + g * lanes, valid[g], _mm256_mul_pd(sum[g], all(scale)));
    const Integers left = _mm256_andnot_si256(settled[g], valid[g]);
    unsigned mask = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(left)));
    for (; mask != 0; mask &= mask - 1)
      open[opened++] = static_cast<std::uint32_t>(first_index + g * lanes + static_cast<unsigned>(__builtin_ctz(mask)));
  }
  return opened;
}

}  // namespace

[[gnu::target("avx2,fma")]] std::size_t viscosity_with_fma(const double* ts, const double* const x[ncomp],
                                                           std::int64_t nc, double* result, std::size_t n,
                                                           std::uint32_t* open) noexcept {
  std::size_t opened = 0;
  for (std::size_t i = 0; i < n; i += chunk) {
    const std::size_t count = n - i < chunk ? n - i : chunk;
    const double* const columns[ncomp] = {x[0] + i, nc > 1 ? x[1] + i : nullptr, nc > 2 ? x[2] + i : nullptr};
    opened += viscosity_chunk(ts + i, columns, nc, result + i, count, open + opened, i);
  }
  return opened;
}

#else

bool available() noexcept { return false; }

#endif

}  // namespace ravodude::vector
