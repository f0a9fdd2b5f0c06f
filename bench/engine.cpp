// The viscosity and the loading of many states: the array library's engine
// beside today's loop of the same library (one export call per state) and
// beside the formula with SLEEF's AVX2 exp10 or exp (accurate to 1 ulp, not
// correctly rounded: the yardstick of what the machine does, not of the
// bits). On the 10^6 float64 temperatures of a file, contiguous, at (0.2,
// 0.3, 0.5), on the calling thread alone; the loadings into an array of 10^6
// x 3 doubles, as the package's. Prints, for engine.py, one line per row:
// its name, the best ns per state of the repetitions and the checksum of
// the results' bits; then the vector form alone, without the reading of the
// inputs, with how many states it leaves to the export.
// Usage: engine_bench MODULE ARRAYS TEMPERATURE_FILE REPETITIONS viscosity|loading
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
#include "properties/adsorption_vector.h"
#include "properties/components.h"
#include "properties/viscosity_vector.h"

// sleef.h declares them only for units compiled for AVX; this one chooses
// AVX2 per function, after checking the processor.
extern "C" [[gnu::target("avx2,fma")]] __m256d Sleef_exp10d4_u10avx2(__m256d);
extern "C" [[gnu::target("avx2,fma")]] __m256d Sleef_expd4_u10avx2(__m256d);

namespace {

constexpr std::size_t kStates = 1000000;
constexpr double kMix[3] = {0.2, 0.3, 0.5};

// The viscosity's formula with SLEEF's exp10, four states at a time.
[[gnu::target("avx2,fma")]] void sleef_viscosity(const double* t, double* out, std::size_t n) {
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

// The loading's formula with SLEEF's exp, four states at a time, into the
// states' three loadings one after the other; component 2 adsorbs nothing.
[[gnu::target("avx2,fma")]] void sleef_loading(const double* t, double* out, std::size_t n) {
  using namespace ravodude;
  for (std::size_t i = 0; i < n; i += 4) {
    const __m256d ts = _mm256_loadu_pd(t + i);
    const __m256d f = _mm256_div_pd(_mm256_set1_pd(tfactor), _mm256_sqrt_pd(ts));
    const __m256d g = _mm256_mul_pd(_mm256_set1_pd(neg_gas_constant), ts);
    __m256d k[3], s = _mm256_setzero_pd();
    for (int c : {0, 2}) {
      const __m256d e = Sleef_expd4_u10avx2(_mm256_div_pd(_mm256_set1_pd(ads_e[c]), g));
      k[c] = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(ads_k0[c] / k0_divisor), f), e);
      s = _mm256_add_pd(s, _mm256_mul_pd(k[c], _mm256_set1_pd(kMix[c])));
    }
    const __m256d d = _mm256_add_pd(s, _mm256_set1_pd(1.0));
    alignas(32) double q[3][4];
    for (int c : {0, 2}) {
      const __m256d numerator =
          _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(ads_qmax[c]), k[c]), _mm256_set1_pd(kMix[c]));
      _mm256_store_pd(q[c], _mm256_div_pd(numerator, d));
    }
    for (int j = 0; j < 4; ++j) {
      out[3 * (i + j)] = q[0][j];
      out[3 * (i + j) + 1] = 0.0;
      out[3 * (i + j) + 2] = q[2][j];
    }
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
  const bool loading = argc == 6 && std::strcmp(argv[5], "loading") == 0;
  if (argc != 6 || (!loading && std::strcmp(argv[5], "viscosity") != 0)) {
    std::fprintf(stderr, "usage: engine_bench MODULE ARRAYS TEMPERATURE_FILE REPETITIONS viscosity|loading\n");
    return 2;
  }
  std::string error;
  const auto module = ravodude_tools::load(argv[1], &error);
  const auto loop = ravodude_test::array_loop::load(argv[2]);
  if (!module || !loop.evaluate) {
    std::fprintf(stderr, "engine_bench: cannot load %s or %s %s\n", argv[1], argv[2], error.c_str());
    return 1;
  }
  if (!ravodude::vector::available()) {
    std::fprintf(stderr, "engine_bench: this processor has no AVX2 and FMA\n");
    return 1;
  }
  const int repetitions = std::atoi(argv[4]);
  std::vector<double> t(kStates);
  std::FILE* file = std::fopen(argv[3], "rb");
  if (!file || std::fread(t.data(), sizeof(double), kStates, file) != kStates) {
    std::fprintf(stderr, "engine_bench: cannot read %zu doubles from %s\n", kStates, argv[3]);
    return 1;
  }
  std::fclose(file);

  namespace loops = ravodude_test::array_loop;
  const std::size_t results = loading ? 3 : 1;
  const void* routine = loading ? loops::address_of(module->PUGISOC) : loops::address_of(module->PUGVISC);
  const std::int64_t shape[1] = {kStates}, t_strides[1] = {8}, x_strides[2] = {0, 8},
                     out_strides[2] = {static_cast<std::int64_t>(8 * results), 8};
  auto through_loop = [&](std::int32_t kind, std::vector<double>& out) {
    out.resize(kStates * results);
    std::int64_t istat = 1;
    if (loop.evaluate(routine, kind, 3, 1, shape, reinterpret_cast<const char*>(t.data()), loops::kF64, t_strides,
                      reinterpret_cast<const char*>(kMix), loops::kF64, x_strides, reinterpret_cast<char*>(out.data()),
                      out_strides, 0, kStates, &istat, nullptr, nullptr) != -1) {
      std::fprintf(stderr, "engine_bench: the loop failed\n");
      std::exit(1);
    }
  };
  // The vector form alone, over the engine's blocks, into columns, with how
  // many states it leaves to the export.
  std::vector<double> column[3], out_column[3];
  for (int c = 0; c < 3; ++c) {
    column[c].assign(ENGINE_BLOCK, kMix[c]);
    out_column[c].resize(ENGINE_BLOCK);
  }
  const double* const columns[3] = {column[0].data(), column[1].data(), column[2].data()};
  double* const to[3] = {out_column[0].data(), out_column[1].data(), out_column[2].data()};
  std::size_t open_states = 0;
  auto vector_form = [&] {
    std::uint32_t open[ENGINE_BLOCK];
    open_states = 0;
    for (std::size_t i = 0; i < kStates; i += ENGINE_BLOCK) {
      const std::size_t n = std::min<std::size_t>(ENGINE_BLOCK, kStates - i);
      open_states += loading ? ravodude::vector::loading_with_fma(t.data() + i, columns, 3, to, 1, n, open)
                             : ravodude::vector::viscosity_with_fma(t.data() + i, columns, 3, to[0], n, open);
    }
  };
  const auto today_kind = loading ? loops::kPerComponent : loops::kTemperature;
  const auto engine_kind = loading ? loops::kEngineLoading : loops::kEngineViscosity;
  std::vector<double> today_out, engine_out, sleef_out(kStates * results);
  const std::vector<double> ns = best_ns(
      repetitions, [&] { through_loop(today_kind, today_out); }, [&] { through_loop(engine_kind, engine_out); },
      [&] { (loading ? sleef_loading : sleef_viscosity)(t.data(), sleef_out.data(), kStates); }, vector_form);
  std::printf("loop %.3f %016" PRIx64 "\nengine %.3f %016" PRIx64 "\nsleef %.3f %016" PRIx64 "\n", ns[0],
              checksum(today_out), ns[1], checksum(engine_out), ns[2], checksum(sleef_out));
  std::printf("vector %.3f %zu %zu\n", ns[3], open_states, kStates);
  return 0;
}
