/*
 * Computes the heat capacity and the enthalpy four states at a time. WeightedCp<enthalpy> supplies
 * each lane's arithmetic and the window types. settle_inside_window (window_vector.h) loads each
 * group and tests it against the window. Lanes outside the window get tref and zero values, and
 * result<nc> is called on the group. Only the settled lanes are stored, and the others are listed
 * in open[].
 */
#include "heat_capacity_vector.h"

#include <type_traits>

#include "properties.h"
#include "window_vector.h"

namespace ravodude::vector {

#if defined(RAVODUDE_VECTOR_AVX2)

namespace {

[[RAVODUDE_AVX2]] inline Doubles add(Doubles a, Doubles b) noexcept { return _mm256_add_pd(a, b); }
[[RAVODUDE_AVX2]] inline Doubles mul(Doubles a, Doubles b) noexcept { return _mm256_mul_pd(a, b); }

// cp_power: ((cpa + cpb t) + cpc t^2) + cpd t^3, with t^3 = t^2 t.
[[RAVODUDE_AVX2]] inline Doubles cp_power(std::int64_t i, Doubles t) noexcept {
  const Doubles t2 = mul(t, t);
  const Doubles t3 = mul(t2, t);
  return add(add(add(all(cpa[i]), mul(all(cpb[i]), t)), mul(all(cpc[i]), t2)), mul(all(cpd[i]), t3));
}

// cp_nested: ((cpd t + cpc) t + cpb) t + cpa.
[[RAVODUDE_AVX2]] inline Doubles cp_nested(std::int64_t i, Doubles t) noexcept {
  return add(mul(add(mul(add(mul(all(cpd[i]), t), all(cpc[i])), t), all(cpb[i])), t), all(cpa[i]));
}

// weighted_cp_sum times scale, and for the enthalpy times (t - tref).
template <bool enthalpy>
struct WeightedCp {
  using Window = PUGHCAPMCV_window;
  // Both exports share one window, so one Window alias serves either instantiation.
  static_assert(std::is_same_v<PUGHCAPMCV_window, PUGENTHM_window>);
  static constexpr bool reads_temperature = true;
  static constexpr double inside_temperature = tref;

  template <std::int64_t nc>
  [[RAVODUDE_AVX2]] static Doubles result(Doubles t, const Doubles* v) noexcept {
    Doubles sum = all(0.0);
    // This matches the scalar weighted_cp_sum: for nc = 3, component 2 takes the nested form; for
    // nc = 1, component 0 does; for nc = 2, both use the power form.
    constexpr bool last_unpaired = nc % 2 == 1;
    for (std::int64_t i = 0; i < nc; ++i) {
      const Doubles cp = (last_unpaired && i == nc - 1) ? cp_nested(i, t) : cp_power(i, t);
      sum = add(sum, mul(v[i], cp));
    }
    const Doubles heat_capacity = mul(sum, all(scale));
    // The product with scale comes before the factor (t - tref), as in PUGENTHM; another grouping
    // could change the last bit.
    if constexpr (enthalpy) return mul(heat_capacity, _mm256_sub_pd(t, all(tref)));
    return heat_capacity;
  }
};

}  // namespace

[[gnu::target("avx2")]] std::size_t heat_capacity_avx2(const double* ts, const double* const x[ncomp], std::int64_t nc,
                                                       double* result, std::size_t n, std::uint32_t* open) noexcept {
  return settle_inside_window<WeightedCp<false>>(ts, x, nc, result, n, open);
}

[[gnu::target("avx2")]] std::size_t enthalpy_avx2(const double* ts, const double* const x[ncomp], std::int64_t nc,
                                                  double* result, std::size_t n, std::uint32_t* open) noexcept {
  return settle_inside_window<WeightedCp<true>>(ts, x, nc, result, n, open);
}

#endif

}  // namespace ravodude::vector
