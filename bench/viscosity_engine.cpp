// The viscosity of many states: the array library's engine beside today's
// loop of the same library (one export call per state) and beside the
// formula with SLEEF's AVX2 exp10 (accurate to 1 ulp, not correctly
// rounded: the yardstick of what the machine does, not of the bits). On
// the 10^6 float64 temperatures of a file, contiguous, at (0.2, 0.3, 0.5),
// on the calling thread alone. Prints, for viscosity_engine.py, one line per
// row: its name, the best ns per state of the repetitions and the checksum
// of the results' bits; then the vector form alone, without the reading of
// the inputs, with how many states it leaves to the export.
// Usage: viscosity_engine MODULE ARRAYS TEMPERATURE_FILE REPETITIONS
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "array_loop.h"
#include "engine.h"
#include "module_loader.h"
#include "properties/components.h"
#include "properties/viscosity_vector.h"

// sleef.h declares it only for units compiled for AVX; this one chooses AVX2
// per function, after checking the processor.
extern "C" [[gnu::target("avx2,fma")]] __m256d Sleef_exp10d4_u10avx2(__m256d);

namespace {

constexpr std::size_t kStates = 1000000;
constexpr double kMix[3] = {0.2, 0.3, 0.5};

// The formula of model.md with SLEEF's exp10, four states at a time.
[[gnu::target("avx2,fma")]] void sleef_formula(const double* t, double* out, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 4) {
    const __m256d r = _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_loadu_pd(t + i));
    __m256d sum = _mm256_setzero_pd();
    for (std::int64_t c = 0; c < 3; ++c) {
      const __m256d y = _mm256_mul_pd(_mm256_set1_pd(ravodude::vis_b[c]),
                                      _mm256_sub_pd(r, _mm256_set1_pd(1.0 / ravodude::vis_t0[c])));
      sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(kMix[c]), Sleef_exp10d4_u10avx2(y)));
    }
    _mm256_storeu_pd(out + i, _mm256_mul_pd(sum, _mm256_set1_pd(ravodude::scale)));
  }
}

// The best ns per state of each run, the runs taken in turn, so that a slow
// spell of a shared machine falls on all of them alike.
template <class... Runs>
std::vector<double> best_ns(int repetitions, Runs... runs) {
  std::vector<double> best(sizeof...(Runs), 1e300);
  for (int k = 0; k < repetitions; ++k) {
    std::size_t row = 0;
    const auto time = [&](auto& run) {
      const auto start = std::chrono::steady_clock::now();
      run();
      const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
      best[row] = std::min(best[row], took.count() / static_cast<double>(kStates));
      ++row;
    };
    (time(runs), ...);
  }
  return best;
}

std::uint64_t checksum(const std::vector<double>& v) {
  std::uint64_t sum = 0;
  for (double d : v) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    sum += b;
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: viscosity_engine MODULE ARRAYS TEMPERATURE_FILE REPETITIONS\n");
    return 2;
  }
  std::string error;
  const auto module = ravodude_tools::load(argv[1], &error);
  const auto loop = ravodude_test::array_loop::load(argv[2]);
  if (!module || !loop.evaluate) {
    std::fprintf(stderr, "viscosity_engine: cannot load %s or %s %s\n", argv[1], argv[2], error.c_str());
    return 1;
  }
  if (!ravodude::vector::available()) {
    std::fprintf(stderr, "viscosity_engine: this processor has no AVX2 and FMA\n");
    return 1;
  }
  const int repetitions = std::atoi(argv[4]);
  std::vector<double> t(kStates), out(kStates);
  std::FILE* file = std::fopen(argv[3], "rb");
  if (!file || std::fread(t.data(), sizeof(double), kStates, file) != kStates) {
    std::fprintf(stderr, "viscosity_engine: cannot read %zu doubles from %s\n", kStates, argv[3]);
    return 1;
  }
  std::fclose(file);

  const void* visc;
  std::memcpy(&visc, &module->PUGVISC, sizeof visc);
  const std::int64_t shape[1] = {kStates}, t_strides[1] = {8}, x_strides[2] = {0, 8}, out_strides[1] = {8};
  auto through_loop = [&](std::int32_t kind, std::vector<double>& results) {
    results.resize(kStates);
    std::int64_t istat = 1;
    if (loop.evaluate(visc, kind, 3, 1, shape, reinterpret_cast<const char*>(t.data()), 0, t_strides,
                      reinterpret_cast<const char*>(kMix), 0, x_strides, reinterpret_cast<char*>(results.data()),
                      out_strides, 0, kStates, &istat, nullptr, nullptr) != -1) {
      std::fprintf(stderr, "viscosity_engine: the loop failed\n");
      std::exit(1);
    }
  };
  // The vector form alone, over the engine's blocks, with how many states
  // it leaves to the export.
  std::vector<double> column[3] = {std::vector<double>(ENGINE_BLOCK), std::vector<double>(ENGINE_BLOCK),
                                   std::vector<double>(ENGINE_BLOCK)};
  for (int c = 0; c < 3; ++c) std::fill(column[c].begin(), column[c].end(), kMix[c]);
  const double* const columns[3] = {column[0].data(), column[1].data(), column[2].data()};
  std::size_t open_states = 0;
  auto vector_form = [&] {
    std::uint32_t open[ENGINE_BLOCK];
    open_states = 0;
    for (std::size_t i = 0; i < kStates; i += ENGINE_BLOCK) {
      const std::size_t n = std::min<std::size_t>(ENGINE_BLOCK, kStates - i);
      open_states += ravodude::vector::viscosity_with_fma(t.data() + i, columns, 3, out.data() + i, n, open);
    }
  };
  using ravodude_test::array_loop::kEngineViscosity;
  using ravodude_test::array_loop::kTemperature;
  std::vector<double> today_out, engine_out, sleef_out(kStates);
  const std::vector<double> ns = best_ns(
      repetitions, [&] { through_loop(kTemperature, today_out); }, [&] { through_loop(kEngineViscosity, engine_out); },
      [&] { sleef_formula(t.data(), sleef_out.data(), kStates); }, vector_form);
  std::printf("loop %.3f %016" PRIx64 "\nengine %.3f %016" PRIx64 "\nsleef %.3f %016" PRIx64 "\n", ns[0],
              checksum(today_out), ns[1], checksum(engine_out), ns[2], checksum(sleef_out));
  std::printf("vector %.3f %zu %zu\n", ns[3], open_states, kStates);
  return 0;
}
