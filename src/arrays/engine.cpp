// The engine's blocks: the vector form in the library's environment, then
// the export for each state it leaves open (engine.h).
#include "engine.h"

#include <cstddef>
#include <cstdint>

#include "fp/fp_environment.h"
#include "properties/heat_capacity_vector.h"
#include "properties/molar_mass_vector.h"
#include "properties/viscosity_vector.h"
#include "properties/window_vector.h"

namespace {

// One state through the export, as the array loop calls it: the temperature,
// if read, is element 1 and x(1) the next; pos(2) names an element never
// read.
int64_t call_export(ravodude_property_fn routine, bool reads_temperature, const double* t, const double* const x[3],
                    int64_t nc, std::size_t i, double* result) {
  double state[1 + 3] = {0.0, 0.0, 0.0, 0.0};
  if (reads_temperature) state[0] = t[i];
  for (int64_t c = 0; c < nc; ++c) state[reads_temperature + c] = x[c][i];
  const int64_t counts[3] = {nc, 0, 0};
  const int64_t positions[3] = {1, 1, 1 + int64_t{reads_temperature}};
  const int64_t first_result = 1;
  int64_t completed = 0;
  routine(state, counts, result, nullptr, positions, &first_result, &completed);
  return completed;
}

// A block through a vector form, form(t, x, nc, results, n, open), which
// returns how many states it left open; then those through the export.
template <class Form>
int64_t run_block(ravodude_property_fn routine, bool reads_temperature, const double* t, const double* const x[3],
                  int64_t nc, double* results, int64_t n, int64_t* istat, [[maybe_unused]] Form form) {
  const std::size_t count = static_cast<std::size_t>(n);
  std::uint32_t open[ENGINE_BLOCK];
  std::size_t opened = 0;
#if defined(RAVODUDE_VECTOR_AVX2)
  if (ravodude::vector::available()) {
    struct In {
      const double* t;
      const double* const* x;
    } in{t, x};
    struct Out {
      double* results;
      std::size_t opened;
    } out{results, 0};
    ravodude::run_in_library_environment(in, out,
                                         [&](In& i, Out& o) { o.opened = form(i.t, i.x, nc, o.results, count, open); });
    opened = out.opened;
  } else
#endif
  {
    for (std::size_t i = 0; i < count; ++i) open[i] = static_cast<std::uint32_t>(i);
    opened = count;
  }
  for (std::size_t k = 0; k < opened; ++k) {
    const std::size_t i = open[k];
    const int64_t completed = call_export(routine, reads_temperature, t, x, nc, i, results + i);
    if (completed != 1) {
      *istat = completed;
      return static_cast<int64_t>(i);
    }
  }
  return -1;
}

#if defined(RAVODUDE_VECTOR_AVX2)
using ravodude::vector::enthalpy_avx2;
using ravodude::vector::heat_capacity_avx2;
using ravodude::vector::viscosity_with_fma;
std::size_t molar_mass_avx2(const double*, const double* const x[3], int64_t nc, double* result, std::size_t n,
                            std::uint32_t* open) {
  return ravodude::vector::molar_mass_avx2(x, nc, result, n, open);
}
#else
// Never called: without the vector forms every state goes to the export.
constexpr std::nullptr_t viscosity_with_fma = nullptr, molar_mass_avx2 = nullptr, heat_capacity_avx2 = nullptr,
                         enthalpy_avx2 = nullptr;
#endif

#if defined(RAVODUDE_VECTOR_AVX2)
// engine_first_not_above_zero's test, on each lane's bits b: the magnitude
// m is zero, or b is negative as an integer (the sign set) and m at most
// that of infinity (not NaN). m < 2^63, so signed comparisons order it.
[[gnu::target("avx2")]] int64_t first_not_above_zero_avx2(const double* ts, std::size_t n) {
  using ravodude::vector::avx2::all_bits;
  using ravodude::vector::avx2::Integers;
  using ravodude::vector::avx2::lanes;
  using ravodude::vector::avx2::load;
  using ravodude::vector::avx2::valid_lanes;
  const Integers zero = _mm256_setzero_si256();
  const Integers infinity = all_bits(std::uint64_t{0x7ff} << 52);
  for (std::size_t i = 0; i < n; i += lanes) {
    const Integers valid = valid_lanes(i, n);
    const Integers b = _mm256_castpd_si256(load(ts + i, valid));
    const Integers m = _mm256_and_si256(b, all_bits(~(std::uint64_t{1} << 63)));
    const Integers negative = _mm256_andnot_si256(_mm256_cmpgt_epi64(m, infinity), _mm256_cmpgt_epi64(zero, b));
    const Integers cold = _mm256_and_si256(valid, _mm256_or_si256(_mm256_cmpeq_epi64(m, zero), negative));
    const int mask = _mm256_movemask_pd(_mm256_castsi256_pd(cold));
    if (mask != 0) return static_cast<int64_t>(i + static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(mask))));
  }
  return -1;
}
#endif

}  // namespace

extern "C" int64_t engine_first_not_above_zero([[maybe_unused]] const double* ts, [[maybe_unused]] int64_t n) {
#if defined(RAVODUDE_VECTOR_AVX2)
  if (ravodude::vector::available()) return first_not_above_zero_avx2(ts, static_cast<std::size_t>(n));
#endif
  return ENGINE_NOT_SCANNED;
}

extern "C" int64_t engine_viscosity(ravodude_property_fn visc, const double* t, const double* const x[3], int64_t nc,
                                    double* results, int64_t n, int64_t* istat) {
  return run_block(visc, true, t, x, nc, results, n, istat, viscosity_with_fma);
}

extern "C" int64_t engine_molar_mass(ravodude_property_fn avmolw, const double* t, const double* const x[3], int64_t nc,
                                     double* results, int64_t n, int64_t* istat) {
  return run_block(avmolw, false, t, x, nc, results, n, istat, molar_mass_avx2);
}

extern "C" int64_t engine_heat_capacity(ravodude_property_fn hcapmcv, const double* t, const double* const x[3],
                                        int64_t nc, double* results, int64_t n, int64_t* istat) {
  return run_block(hcapmcv, true, t, x, nc, results, n, istat, heat_capacity_avx2);
}

extern "C" int64_t engine_enthalpy(ravodude_property_fn enthm, const double* t, const double* const x[3], int64_t nc,
                                   double* results, int64_t n, int64_t* istat) {
  return run_block(enthm, true, t, x, nc, results, n, istat, enthalpy_avx2);
}
