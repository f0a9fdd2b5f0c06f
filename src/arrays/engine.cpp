// The engine's blocks: the vector form in the library's environment, then
// the export for each state it leaves open (engine.h).
#include "engine.h"

#include <cstddef>
#include <cstdint>

#include "fp/fp_environment.h"
#include "properties/adsorption_vector.h"
#include "properties/viscosity_vector.h"

namespace {

// One state's call as the array loop makes it: the temperature is element 1
// and x(1) element 2; pos(2) names an element never read.
struct Call {
  double state[1 + 3] = {0.0, 0.0, 0.0, 0.0};
  int64_t counts[3] = {0, 0, 0};
  int64_t positions[5] = {1, 1, 2, 1, 1};
  int64_t first_result = 1;
  int64_t completed = 0;

  Call(const double* t, const double* const x[3], int64_t nc, std::size_t i) {
    state[0] = t[i];
    for (int64_t c = 0; c < nc; ++c) state[1 + c] = x[c][i];
    counts[0] = nc;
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

}  // namespace

extern "C" int64_t engine_viscosity(ravodude_property_fn visc, const double* t, const double* const x[3], int64_t nc,
                                    double* results, int64_t n, int64_t* istat) {
  const auto vector = [=](std::size_t count, std::uint32_t* open) {
#if defined(RAVODUDE_VECTOR_AVX2)
    return ravodude::vector::viscosity_with_fma(t, x, nc, results, count, open);
#else
    return all_open(count, open);
#endif
  };
  const auto finish = [=](std::size_t i) {
    Call call(t, x, nc, i);
    visc(call.state, call.counts, results + i, nullptr, call.positions, &call.first_result, &call.completed);
    return call.completed;
  };
  return run_block(static_cast<std::size_t>(n), vector, finish, istat);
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
