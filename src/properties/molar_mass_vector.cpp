/*
 * Supplies PUAVMOLW's per-lane arithmetic to settle_inside_window. That loop tests the component
 * values against PUAVMOLW_window, zeroes the lanes outside it and stores only the settled results.
 */
#include "molar_mass_vector.h"

#include "properties.h"
#include "window_vector.h"

namespace ravodude::vector {

#if defined(RAVODUDE_VECTOR_AVX2)

namespace {

struct MolarMass {
  using Window = PUAVMOLW_window;
  static constexpr bool reads_temperature = false;

  template <std::int64_t nc>
  [[RAVODUDE_AVX2]] static Doubles result(Doubles, const Doubles* v) noexcept {
    Doubles sum = all(0.0);
    for (std::int64_t i = 0; i < nc; ++i) sum = _mm256_add_pd(sum, _mm256_mul_pd(v[i], all(amw[i])));
    return sum;
  }
};

}  // namespace

[[gnu::target("avx2")]] std::size_t molar_mass_avx2(const double* const x[ncomp], std::int64_t nc, double* result,
                                                    std::size_t n, std::uint32_t* open) noexcept {
  // ts is passed as nullptr because reads_temperature is false, so settle_group never loads it.
  return settle_inside_window<MolarMass>(nullptr, x, nc, result, n, open);
}

#endif

}  // namespace ravodude::vector
