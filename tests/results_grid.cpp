// Prints the bits of every result of the five exports over a dense grid of
// temperatures and compositions, one line per state. Run on two platforms,
// the outputs must be identical.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "bits.h"
#include "module_loader.h"

using ravodude_test::bits;

int main() {
  std::string error;
  const auto m = ravodude_tools::load(RAVODUDE_MODULE_PATH, &error);
  if (!m) {
    std::fprintf(stderr, "results_grid: %s\n", error.c_str());
    return 1;
  }
  const double mixtures[][3] = {{0.2, 0.3, 0.5}, {1, 0, 0}, {0.1, 0.8, 0.1}, {0.7, 0.1, 0.2}};
  const std::int64_t pos[5] = {1, 2, 3, 2, 2}, pos_x[1] = {3}, one = 1;
  // Geometric from 1e-3 K (overflowing exponentials) to about 1e5 K, by
  // multiplication only, so that the grid itself is the same everywhere.
  double ts = 1e-3;
  for (int k = 0; k < 50000; ++k, ts *= 1.000368461) {
    for (const auto& x : mixtures) {
      for (std::int64_t nc = 1; nc <= 3; ++nc) {
        double state[5] = {ts, 0, x[0], x[1], x[2]};
        const std::int64_t counts[3] = {nc, 0, 0};
        double r[7] = {};
        std::int64_t istat = 0;
        m->PUAVMOLW(state, counts, r + 0, nullptr, pos_x, &one, &istat);
        m->PUGHCAPMCV(state, counts, r + 1, nullptr, pos, &one, &istat);
        m->PUGENTHM(state, counts, r + 2, nullptr, pos, &one, &istat);
        m->PUGVISC(state, counts, r + 3, nullptr, pos, &one, &istat);
        m->PUGISOC(state, counts, r + 4, nullptr, pos, &one, &istat, nullptr, nullptr, nullptr, nullptr);
        std::printf("%016" PRIx64, bits(ts));
        for (double v : r) std::printf(" %016" PRIx64, std::isnan(v) ? std::uint64_t{0x7ff8000000000000} : bits(v));
        std::printf("\n");
      }
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
