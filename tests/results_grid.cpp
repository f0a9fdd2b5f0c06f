// Prints the bits of every result of the five exports over a grid of states,
// one line per state. Run on each platform and build, the outputs must be
// identical, NaN results bit for bit too. The grid has two parts: a dense one
// of positive temperatures and ordinary compositions, and every combination
// of special inputs: NaNs with payloads (quiet and signalling, of both
// signs), infinities of both signs, values whose weighted sums are inf - inf,
// and temperatures at and below zero. The isotherm's records for those go to
// the null device, not into the grid. How many states and NaN results the
// grid holds goes to standard error.
//
// Then every state of the grid goes through the engine of the package's
// array library (src/arrays/engine.h), as arrays, each nc's states at
// once, for each property the engine computes: a line gives each state
// whose result differs from the export's, and the last how many do, so that
// the compared output covers the engine (where it does not compute, on
// other processors, the export does).
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "array_loop.h"
#include "bits.h"
#include "module_loader.h"
#include "stdout_to_null.h"

using ravodude_test::bits;
using ravodude_test::from_bits;

namespace {

struct Grid {
  const ravodude_tools::Entries& m;
  std::FILE* out;
  long states = 0;
  long nan_results = 0;
  // For the engine: each nc's temperatures, component values (three a
  // state) and the exports' results: one a state, the loadings nc.
  std::vector<double> ts[4], xs[4], molar_mass[4], heat_capacity[4], enthalpy[4], viscosity[4], loadings[4];

  // One state through all five exports; with the inputs on the line when
  // they are not those of the dense part.
  void row(double ts_, const double* x, std::int64_t nc, bool show_inputs) {
    const std::int64_t pos[5] = {1, 2, 3, 2, 2}, pos_x[1] = {3}, one = 1;
    double state[5] = {ts_, 0, x[0], x[1], x[2]};
    const std::int64_t counts[3] = {nc, 0, 0};
    double r[7] = {};
    std::int64_t istat = 0;
    m.PUAVMOLW(state, counts, r + 0, nullptr, pos_x, &one, &istat);
    m.PUGHCAPMCV(state, counts, r + 1, nullptr, pos, &one, &istat);
    m.PUGENTHM(state, counts, r + 2, nullptr, pos, &one, &istat);
    m.PUGVISC(state, counts, r + 3, nullptr, pos, &one, &istat);
    m.PUGISOC(state, counts, r + 4, nullptr, pos, &one, &istat, nullptr, nullptr, nullptr, nullptr);
    if (show_inputs) {
      std::fprintf(out, "%" PRId64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " :", nc, bits(ts_),
                   bits(x[0]), bits(x[1]), bits(x[2]));
    } else {
      std::fprintf(out, "%016" PRIx64, bits(ts_));
    }
    if (nc >= 1) {
      ts[nc].push_back(ts_);
      xs[nc].insert(xs[nc].end(), x, x + 3);
      molar_mass[nc].push_back(r[0]);
      heat_capacity[nc].push_back(r[1]);
      enthalpy[nc].push_back(r[2]);
      viscosity[nc].push_back(r[3]);
      loadings[nc].insert(loadings[nc].end(), r + 4, r + 4 + nc);
    }
    for (double v : r) {
      std::fprintf(out, " %016" PRIx64, bits(v));
      nan_results += std::isnan(v);
    }
    std::fprintf(out, "\n");
    ++states;
  }
};

// Every state of the grid with 1 <= nc <= 3 through the engine, for the
// export at `routine` of `kind`, whose results the grid holds in
// `expected`; returns how many differ from the export, or -1 when the
// array library fails.
long through_engine(const Grid& grid, const void* routine, ravodude_test::array_loop::Kind kind, const char* name,
                    const std::vector<double> (&expected)[4]) {
  namespace loop = ravodude_test::array_loop;
  const loop::Loop arrays = loop::load(RAVODUDE_ARRAYS_PATH);
  if (!arrays.evaluate) return -1;
  long differ = 0;
  for (std::int64_t nc = 1; nc <= 3; ++nc) {
    const std::vector<double>& ts = grid.ts[nc];
    const std::int64_t results = loop::per_component(kind) ? nc : 1;
    std::vector<double> out(ts.size() * static_cast<std::size_t>(results));
    const std::int64_t shape[1] = {static_cast<std::int64_t>(ts.size())}, t_strides[1] = {8}, x_strides[2] = {24, 8},
                       out_strides[2] = {8 * results, 8};
    std::int64_t istat = 1;
    if (arrays.evaluate(routine, kind, nc, 1, shape, reinterpret_cast<const char*>(ts.data()), loop::kF64, t_strides,
                        reinterpret_cast<const char*>(grid.xs[nc].data()), loop::kF64, x_strides,
                        reinterpret_cast<char*>(out.data()), out_strides, 0, shape[0], &istat, nullptr, nullptr) != -1)
      return -1;
    for (std::size_t i = 0; i < ts.size(); ++i) {
      for (std::size_t r = 0; r < static_cast<std::size_t>(results); ++r) {
        const std::size_t at = i * static_cast<std::size_t>(results) + r;
        if (bits(out[at]) == bits(expected[nc][at])) continue;
        const double* x = &grid.xs[nc][3 * i];
        std::fprintf(grid.out,
                     "engine %s %" PRId64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64
                     " result %zu: %016" PRIx64 " export %016" PRIx64 "\n",
                     name, nc, bits(ts[i]), bits(x[0]), bits(x[1]), bits(x[2]), r, bits(out[at]),
                     bits(expected[nc][at]));
        ++differ;
      }
    }
  }
  return differ;
}

}  // namespace

int main() {
  std::string error;
  const auto m = ravodude_tools::load(RAVODUDE_MODULE_PATH, &error);
  if (!m) {
    std::fprintf(stderr, "results_grid: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  {
    const ravodude_test::StdoutToNull records_elsewhere;
    Grid grid{*m, records_elsewhere.original(), 0, 0, {}, {}, {}, {}, {}, {}, {}};

    const double mixtures[][3] = {{0.2, 0.3, 0.5}, {1, 0, 0}, {0.1, 0.8, 0.1}, {0.7, 0.1, 0.2}};
    // Geometric from 1e-3 K (overflowing exponentials) to about 1e5 K, by
    // multiplication only, so that the grid itself is the same everywhere.
    double ts = 1e-3;
    for (int k = 0; k < 50000; ++k, ts *= 1.000368461)
      for (const auto& x : mixtures)
        for (std::int64_t nc = 1; nc <= 3; ++nc) grid.row(ts, x, nc, false);
    const long dense = grid.states;

    const double quiet = from_bits(0x7ff800000000abcd), negative_quiet = from_bits(0xfff8000000000456);
    const double signalling = from_bits(0x7ff00000000007a2);  // payload 1954, missing data
    const double negative_signalling = from_bits(0xfff0000000000bad);
    const double inf = INFINITY;
    const double temperatures[] = {quiet,   negative_quiet, signalling, inf,    -inf,  -1e300, -5.0,
                                   -1e-310, -0.0,           0.0,        1e-300, 300.0, 1e300};
    // (inf, -inf) and (1e308, -1e308), whose products overflow, make weighted
    // sums of inf - inf.
    const double values[] = {0.2, 0.0, 1.0, -1.0, inf, -inf, 1e308, -1e308, quiet, signalling, negative_signalling};
    for (double t : temperatures)
      for (std::int64_t nc = 0; nc <= 3; ++nc)
        for (double x1 : values)
          for (double x2 : values)
            for (double x3 : values) {
              const double x[3] = {x1, x2, x3};
              grid.row(t, x, nc, true);
            }

    namespace loop = ravodude_test::array_loop;
    const struct {
      const void* routine;
      loop::Kind kind;
      const char* name;
      const std::vector<double> (&expected)[4];
    } properties[] = {
        {loop::address_of(m->PUAVMOLW), loop::kEngineMolarMass, "molar_mass", grid.molar_mass},
        {loop::address_of(m->PUGHCAPMCV), loop::kEngineHeatCapacity, "heat_capacity", grid.heat_capacity},
        {loop::address_of(m->PUGENTHM), loop::kEngineEnthalpy, "enthalpy", grid.enthalpy},
        {loop::address_of(m->PUGVISC), loop::kEngineViscosity, "viscosity", grid.viscosity},
        {loop::address_of(m->PUGISOC), loop::kEngineLoading, "loading", grid.loadings},
    };
    std::fprintf(grid.out, "the engine, results that differ from the exports':");
    for (const auto& property : properties) {
      const long differ = through_engine(grid, property.routine, property.kind, property.name, property.expected);
      std::fprintf(grid.out, " %s %ld", property.name, differ);
      if (differ != 0) status = 1;
    }
    std::fprintf(grid.out, "\n");

    if (std::ferror(grid.out) || std::fflush(grid.out) != 0) status = 1;
    std::fprintf(stderr,
                 "%ld states of the five routines (%ld of positive temperatures and ordinary compositions, "
                 "%ld of special inputs), %ld NaN results; the molar mass, heat capacity, enthalpy, viscosity and "
                 "loading through the engine too\n",
                 grid.states, dense, grid.states - dense, grid.nan_results);
  }
  return status;
}
