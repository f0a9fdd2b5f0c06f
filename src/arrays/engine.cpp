// The engine's blocks: the vector form in the library's environment, then
// the export for each state it leaves open (engine.h).
#include "engine.h"

#include <cstddef>
#include <cstdint>

#include "fp/fp_environment.h"
#include "properties/adsorption_vector.h"
#include "properties/heat_capacity_vector.h"
#include "properties/molar_mass_vector.h"
#include "properties/viscosity_vector.h"
#include "properties/window_vector.h"

namespace {

// One state's call as the array loop makes it: the temperature, if t is
// not NULL, is element 1 and x(1) the next; pos(2) names an element never
// read.
struct Call {
  double state[1 + 3] = {0.0, 0.0, 0.0, 0.0};
  int64_t counts[3] = {0, 0, 0};
  int64_t positions[5] = {1, 1, 2, 1, 1};
  int64_t first_result = 1;
  int64_t completed = 0;

  Call(const double* t, const double* const x[3], int64_t nc, std::size_t i) {
    const int64_t first_value = t != nullptr ? 1 : 0;
    if (t != nullptr) state[0] = t[i];
    for (int64_t c = 0; c < nc; ++c) state[first_value + c] = x[c][i];
    counts[0] = nc;
    positions[2] = 1 + first_value;
  }
};

// Every state of the block open, where no vector form runs: on processors
// without AVX2 and FMA, and in builds without the vector forms.
std::size_t all_open(std::size_t count, std::uint32_t* open) {
  for (std::size_t i = 0; i < count; ++i) open[i] = static_cast<std::uint32_t>(i);
  return count;
}

// The block's states through `vector` in the library's environment, where
// the vector forms run, then each it leaves open (every state elsewhere)
// through `finish`, which returns the call's istat, in ascending order.
// Returns -1, or the index of the first state whose call did not complete,
// its istat in *istat.
template <class Vector, class Finish>
int64_t run_block(std::size_t count, Vector vector, Finish finish, int64_t* istat) {
  std::uint32_t open[ENGINE_BLOCK];
  std::size_t opened = 0;
#if defined(RAVODUDE_VECTOR_AVX2)
  if (ravodude::vector::available()) {
    struct Out {
      std::uint32_t* open;
      std::size_t opened;
    } out{open, 0};
    struct In {
      const Vector* vector;
      std::size_t count;
    } in{&vector, count};
    ravodude::run_in_library_environment(in, out, [](In& i, Out& o) { o.opened = (*i.vector)(i.count, o.open); });
    opened = out.opened;
  } else {
    opened = all_open(count, open);
  }
#else
  opened = vector(count, open);  // no vector form in this build: every state open
#endif
  for (std::size_t k = 0; k < opened; ++k) {
    const std::size_t i = open[k];
    const int64_t completed = finish(i);
    if (completed != 1) {
      *istat = completed;
      return static_cast<int64_t>(i);
    }
  }
  return -1;
}

// A routine of one result per state through run_block: the block through
// form(t, x, nc, results, count, open), which returns how many states it
// left open, then those through `routine`; t is NULL for a routine that
// reads no temperature.
template <class Form>
int64_t run_single(ravodude_property_fn routine, const double* t, const double* const x[3], int64_t nc, double* results,
                   int64_t n, int64_t* istat, [[maybe_unused]] Form form) {
  const auto vector = [=](std::size_t count, std::uint32_t* open) {
#if defined(RAVODUDE_VECTOR_AVX2)
    return form(t, x, nc, results, count, open);
#else
    return all_open(count, open);
#endif
  };
  const auto finish = [=](std::size_t i) {
    Call call(t, x, nc, i);
    routine(call.state, call.counts, results + i, nullptr, call.positions, &call.first_result, &call.completed);
    return call.completed;
  };
  return run_block(static_cast<std::size_t>(n), vector, finish, istat);
}

#if defined(RAVODUDE_VECTOR_AVX2)
using ravodude::vector::enthalpy_avx2;
using ravodude::vector::heat_capacity_avx2;
using ravodude::vector::viscosity_with_fma;
std::size_t molar_mass_avx2(const double*, const double* const x[3], int64_t nc, double* result, std::size_t n,
                            std::uint32_t* open) {
  return ravodude::vector::molar_mass_avx2(x, nc, result, n, open);
}

// engine_first_not_above_zero's test, on each lane's bits b: the magnitude
// m is zero, or b is negative as an integer (the sign set) and m at most
// that of infinity (not NaN). m < 2^63, so signed comparisons order it.
[[gnu::target("avx2")]] int64_t first_not_above_zero_avx2(const double* ts, std::size_t n) {
  using ravodude::vector::all_bits;
  using ravodude::vector::Integers;
  using ravodude::vector::lanes;
  using ravodude::vector::load;
  using ravodude::vector::valid_lanes;
  const Integers zero = _mm256_setzero_si256();
  const Integers infinity = all_bits(std::uint64_t{0x7ff} << 52);
  for (std::size_t i = 0; i < n; i += lanes) {
    const Integers valid = valid_lanes(n, i);
    const Integers b = _mm256_castpd_si256(load(ts + i, valid));
    const Integers m = _mm256_and_si256(b, all_bits(~(std::uint64_t{1} << 63)));
    const Integers negative = _mm256_andnot_si256(_mm256_cmpgt_epi64(m, infinity), _mm256_cmpgt_epi64(zero, b));
    const Integers cold = _mm256_and_si256(valid, _mm256_or_si256(_mm256_cmpeq_epi64(m, zero), negative));
    const int mask = _mm256_movemask_pd(_mm256_castsi256_pd(cold));
    if (mask != 0) return static_cast<int64_t>(i + static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(mask))));
  }
  return -1;
}
#else
// Never called: without the vector forms every state goes to the export.
constexpr std::nullptr_t viscosity_with_fma = nullptr, molar_mass_avx2 = nullptr, heat_capacity_avx2 = nullptr,
                         enthalpy_avx2 = nullptr;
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
  return run_single(visc, t, x, nc, results, n, istat, viscosity_with_fma);
}

extern "C" int64_t engine_molar_mass(ravodude_property_fn avmolw, const double*, const double* const x[3], int64_t nc,
                                     double* results, int64_t n, int64_t* istat) {
  return run_single(avmolw, nullptr, x, nc, results, n, istat, molar_mass_avx2);
}

extern "C" int64_t engine_heat_capacity(ravodude_property_fn hcapmcv, const double* t, const double* const x[3],
                                        int64_t nc, double* results, int64_t n, int64_t* istat) {
  return run_single(hcapmcv, t, x, nc, results, n, istat, heat_capacity_avx2);
}

extern "C" int64_t engine_enthalpy(ravodude_property_fn enthm, const double* t, const double* const x[3], int64_t nc,
                                   double* results, int64_t n, int64_t* istat) {
  return run_single(enthm, t, x, nc, results, n, istat, enthalpy_avx2);
}

extern "C" int64_t engine_loading(ravodude_isotherm_fn isoc, const double* t, const double* const x[3], int64_t nc,
                                  double* const results[3], int64_t stride, int64_t n, int64_t* istat) {
  const auto step = static_cast<std::size_t>(stride);
  const auto vector = [=](std::size_t count, std::uint32_t* open) {
#if defined(RAVODUDE_VECTOR_AVX2)
    return ravodude::vector::loading_with_fma(t, x, nc, results, step, count, open);
#else
    return all_open(count, open);
#endif
  };
  const auto finish = [=](std::size_t i) {
    Call call(t, x, nc, i);
    double loadings[3] = {0.0, 0.0, 0.0};
    isoc(call.state, call.counts, loadings, nullptr, call.positions, &call.first_result, &call.completed, nullptr,
         nullptr, nullptr, nullptr);
    if (call.completed == 1) {
      for (int64_t c = 0; c < nc; ++c) results[c][i * step] = loadings[c];
    }
    return call.completed;
  };
  return run_block(static_cast<std::size_t>(n), vector, finish, istat);
}
