// The engine's blocks: the vector form in the library's environment, then
// the export for each state it leaves open (engine.h).
#include "engine.h"

#include <cstddef>
#include <cstdint>

#include "fp/fp_environment.h"
#include "properties/heat_capacity_vector.h"
#include "properties/molar_mass_vector.h"
#include "properties/viscosity_vector.h"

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

}  // namespace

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
