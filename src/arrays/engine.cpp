// The engine's blocks: the vector form in the library's environment, then
// the export for each state it leaves open (engine.h).
#include "engine.h"

#include <cstddef>
#include <cstdint>

#include "fp/fp_environment.h"
#include "properties/viscosity_vector.h"

namespace {

// One state through the export, as the array loop calls it: the temperature
// is element 1 and x(1) element 2; pos(2) names an element never read.
int64_t call_export(ravodude_property_fn visc, const double* t, const double* const x[3], int64_t nc, std::size_t i,
                    double* result) {
  double state[1 + 3] = {t[i], 0.0, 0.0, 0.0};
  for (int64_t c = 0; c < nc; ++c) state[1 + c] = x[c][i];
  const int64_t counts[3] = {nc, 0, 0};
  const int64_t positions[3] = {1, 1, 2};
  const int64_t first_result = 1;
  int64_t completed = 0;
  visc(state, counts, result, nullptr, positions, &first_result, &completed);
  return completed;
}

}  // namespace

extern "C" int64_t engine_viscosity(ravodude_property_fn visc, const double* t, const double* const x[3], int64_t nc,
                                    double* results, int64_t n, int64_t* istat) {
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
    ravodude::run_in_library_environment(in, out, [&](In& i, Out& o) {
      o.opened = ravodude::vector::viscosity_with_fma(i.t, i.x, nc, o.results, count, open);
    });
    opened = out.opened;
  } else
#endif
  {
    for (std::size_t i = 0; i < count; ++i) open[i] = static_cast<std::uint32_t>(i);
    opened = count;
  }
  for (std::size_t k = 0; k < opened; ++k) {
    const std::size_t i = open[k];
    const int64_t completed = call_export(visc, t, x, nc, i, results + i);
    if (completed != 1) {
      *istat = completed;
      return static_cast<int64_t>(i);
    }
  }
  return -1;
}
