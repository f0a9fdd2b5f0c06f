#include "adsorption_vector.h"

#include "math/exp_vector.h"
#include "properties.h"
#include "window_vector.h"

namespace ravodude::vector {

#if defined(RAVODUDE_VECTOR_AVX2)

namespace {

using Window = PUGISOC_window;

// Up to `chunk` states, in passes as the viscosity's: the window, f and g
// of every state, with a prefetch of where its loadings go; then each
// adsorbing component's exp, affinity and term of the sum over all the
// states; then the loadings. A state's operations keep their order. 64
// states a chunk rather than the viscosity's 256: their loadings' stores
// then wait less for the lines the prefetches fetch (about 1 ns a state
// less in the engine's benchmark).
constexpr std::size_t chunk = 64;

// The valid lanes of a group's loadings v[c], c < nc, to to[c][j stride]:
// one store for each column, or, where each state's loadings lie one after
// the other (to[c] = to[0] + c), state by state, in the order of their
// addresses.
[[RAVODUDE_AVX2_FMA]] inline void store(double* const to[ncomp], std::size_t stride, std::int64_t nc, Integers valid,
                                        const Doubles (&v)[ncomp]) noexcept {
  if (stride == 1) {
    for (std::int64_t c = 0; c < nc; ++c) _mm256_maskstore_pd(to[c], valid, v[c]);
    return;
  }
  // The valid lanes come first; all four but in a batch's tail.
  const auto count =
      static_cast<unsigned>(__builtin_popcount(static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(valid)))));
  if (count == lanes && nc == ncomp && stride == ncomp) {
    // Four states' three loadings, twelve doubles in a row: (a0 b0 c0 a1),
    // (b1 c1 a2 b2), (c2 a3 b3 c3) for the loadings a, b and c.
    const Doubles a = v[0], b = v[1], c = v[2];
    const Doubles first =
        _mm256_blend_pd(_mm256_blend_pd(_mm256_permute4x64_pd(a, 0x40), _mm256_permute4x64_pd(b, 0x00), 0x2),
                        _mm256_permute4x64_pd(c, 0x00), 0x4);
    const Doubles second =
        _mm256_blend_pd(_mm256_blend_pd(_mm256_permute4x64_pd(b, 0x81), _mm256_permute4x64_pd(c, 0x04), 0x2),
                        _mm256_permute4x64_pd(a, 0x20), 0x4);
    const Doubles third =
        _mm256_blend_pd(_mm256_blend_pd(_mm256_permute4x64_pd(c, 0xc2), _mm256_permute4x64_pd(a, 0x0c), 0x2),
                        _mm256_permute4x64_pd(b, 0x30), 0x4);
    _mm256_storeu_pd(to[0], first);
    _mm256_storeu_pd(to[0] + lanes, second);
    _mm256_storeu_pd(to[0] + 2 * lanes, third);
    return;
  }
  // All ncomp rows, whatever nc: a copy of a size known only at run time
  // would be a call of the C library's memcpy, which the array library
  // does not link.
  alignas(32) double lane[ncomp][lanes];
  for (std::int64_t c = 0; c < ncomp; ++c) _mm256_store_pd(lane[c], v[c]);
  for (unsigned j = 0; j < count; ++j)
    for (std::int64_t c = 0; c < nc; ++c) to[c][j * stride] = lane[c][j];
}

[[RAVODUDE_AVX2_FMA]] inline std::size_t loading_chunk(const double* ts, const double* const x[ncomp], std::int64_t nc,
                                                       double* const results[ncomp], std::size_t stride, std::size_t n,
                                                       std::uint32_t* open, std::size_t first_index) noexcept {
  constexpr std::size_t groups = chunk / lanes;
  Doubles f[groups], g[groups], s[groups], affinity[ncomp][groups];
  Integers settled[groups], valid[groups];
  // A state outside the window is computed at this one instead, with zero
  // values, so that no lane meets what the window keeps out; its results
  // are discarded.
  const Doubles inside_ts = all(300.0);
  const std::size_t used = (n + lanes - 1) / lanes;
  for (std::size_t i = 0; i < used; ++i) {
    valid[i] = valid_lanes(n, i * lanes);
    Doubles t;
    settled[i] = group_inside<Window>(ts, x, nc, i * lanes, valid[i], &t);
    const Doubles t_used = _mm256_blendv_pd(inside_ts, t, _mm256_castsi256_pd(settled[i]));
    // Loadings: f = tfactor / square_root(t), g = neg_gas_constant t, s = 0.0
    f[i] = _mm256_div_pd(all(tfactor), _mm256_sqrt_pd(t_used));
    g[i] = _mm256_mul_pd(all(neg_gas_constant), t_used);
    s[i] = all(0.0);
    const char* const out = reinterpret_cast<const char*>(results[0] + i * lanes * stride);
    _mm_prefetch(out, _MM_HINT_T0);
    _mm_prefetch(out + (lanes * stride - 1) * sizeof(double), _MM_HINT_T0);
  }
  for (std::int64_t c = 0; c < nc; ++c) {
    if (ads_k0[c] == 0.0) continue;  // as inside the window's loop
    // ads_k0(i) / k0_divisor, rounded as there, once for all states.
    const Doubles k0 = all(ads_k0[c] / k0_divisor);
    for (std::size_t i = 0; i < used; ++i) {
      const Doubles value = _mm256_and_pd(load(x[c] + i * lanes, valid[i]), _mm256_castsi256_pd(settled[i]));
      Integers settled_here;
      const Doubles exponential = math::avx2::exp_in_range(_mm256_div_pd(all(ads_e[c]), g[i]), &settled_here);
      settled[i] = _mm256_and_si256(settled[i], settled_here);
      affinity[c][i] = _mm256_mul_pd(_mm256_mul_pd(k0, f[i]), exponential);
      s[i] = _mm256_add_pd(s[i], _mm256_mul_pd(affinity[c][i], value));
    }
  }
  for (std::size_t i = 0; i < used; ++i) {
    Doubles loadings[ncomp];
    for (Doubles& loading : loadings) loading = all(0.0);
    for (std::int64_t c = 0; c < nc; ++c) {
      if (ads_k0[c] == 0.0) continue;
      const Doubles value = _mm256_and_pd(load(x[c] + i * lanes, valid[i]), _mm256_castsi256_pd(settled[i]));
      const Doubles numerator = _mm256_mul_pd(_mm256_mul_pd(all(ads_qmax[c]), affinity[c][i]), value);
      loadings[c] = _mm256_div_pd(numerator, _mm256_add_pd(s[i], all(1.0)));
    }
    double* const to[ncomp] = {results[0] + i * lanes * stride, nc > 1 ? results[1] + i * lanes * stride : nullptr,
                               nc > 2 ? results[2] + i * lanes * stride : nullptr};
    store(to, stride, nc, valid[i], loadings);
  }
  std::size_t opened = 0;
  for (std::size_t i = 0; i < used; ++i)
    opened += list_open(_mm256_andnot_si256(settled[i], valid[i]), open + opened, first_index + i * lanes);
  return opened;
}

}  // namespace

[[gnu::target("avx2,fma")]] std::size_t loading_with_fma(const double* ts, const double* const x[ncomp],
                                                         std::int64_t nc, double* const results[ncomp],
                                                         std::size_t stride, std::size_t n,
                                                         std::uint32_t* open) noexcept {
  std::size_t opened = 0;
  for (std::size_t i = 0; i < n; i += chunk) {
    const std::size_t count = n - i < chunk ? n - i : chunk;
    const double* const columns[ncomp] = {x[0] + i, nc > 1 ? x[1] + i : nullptr, nc > 2 ? x[2] + i : nullptr};
    double* const to[ncomp] = {results[0] + i * stride, nc > 1 ? results[1] + i * stride : nullptr,
                               nc > 2 ? results[2] + i * stride : nullptr};
    opened += loading_chunk(ts + i, columns, nc, to, stride, count, open + opened, i);
  }
  return opened;
}

#endif

}  // namespace ravodude::vector
