#include "viscosity_vector.h"

#include "properties.h"
#include "window_vector.h"

namespace ravodude::vector {

#if defined(RAVODUDE_VECTOR_AVX2)

bool available() noexcept { return math::avx2::available(); }

namespace {

using avx2::all;
using avx2::append_open;
using avx2::Doubles;
using avx2::Integers;
using avx2::lanes;
using avx2::load;
using avx2::temperature_inside;
using avx2::valid_lanes;
using avx2::value_term;
using avx2::values_inside;
using Bounds = PUGVISC_window::TemperatureBounds;
using Values = PUGVISC_window::ValueBounds;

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
  const std::size_t used = (n + lanes - 1) / lanes;
  for (std::size_t g = 0; g < used; ++g) {
    // The tail's missing lanes read +0, which is outside the window.
    valid[g] = valid_lanes(g * lanes, n);
    const Doubles t = load(ts + g * lanes, valid[g]);
    Integers terms = _mm256_setzero_si256();
    for (std::int64_t c = 0; c < nc; ++c)
      terms = _mm256_or_si256(terms, value_term<Values>(load(x[c] + g * lanes, valid[g])));
    settled[g] = _mm256_and_si256(temperature_inside<Bounds>(t), values_inside<Values>(terms));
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
    opened = append_open(_mm256_andnot_si256(settled[g], valid[g]), first_index + g * lanes, open, opened);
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
