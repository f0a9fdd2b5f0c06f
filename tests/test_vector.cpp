// The vector forms of the engine (math/exp_vector.h,
// properties/*_vector.h) against the scalar code they run lane by lane:
// every lane they settle must have the scalar bits, every lane the scalar
// code does not take its fast path for must be left open, and the open ones
// must be rare inside the window (none for the routines without exp or
// 10^y), or the engine would be the scalar loop. Where the processor lacks
// AVX2 and FMA they are skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "math/exp.h"
#include "math/exp_vector.h"
#include "properties/adsorption_vector.h"
#include "properties/heat_capacity_vector.h"
#include "properties/molar_mass_vector.h"
#include "properties/properties.h"
#include "properties/viscosity_vector.h"

#if defined(RAVODUDE_VECTOR_AVX2)

namespace {

using ravodude::fp::bits;
using ravodude::fp::from_bits;

// Four arguments of exp or 10^y through the vector fast path; open[i] is
// whether lane i was left open.
using VectorFast = __m256d (*)(__m256d, __m256i*);
template <VectorFast fast>
[[gnu::target("avx2,fma"), gnu::noinline]] void lanes_with_fma(const double* y, double* result, bool* open) {
  __m256i settled;
  _mm256_storeu_pd(result, fast(_mm256_loadu_pd(y), &settled));
  const int mask = _mm256_movemask_pd(_mm256_castsi256_pd(settled));
  for (int i = 0; i < 4; ++i) open[i] = !((mask >> i) & 1);
}

class VectorForms : public testing::Test {
 protected:
  void SetUp() override {
    if (!ravodude::vector::available()) GTEST_SKIP() << "no AVX2 and FMA here";
  }
};

// One fast path in vector form beside its scalar function: its range, the
// arguments its property uses most, and the range's own ends.
struct FastPath {
  const char* name;
  void (*lanes)(const double*, double*, bool*);
  double (*scalar)(double);
  double low, high;            // the fast range, low <= |y| < high
  double used_low, used_high;  // the property's arguments
  std::vector<double> ends;    // just inside (and outside) the range
  bool range_test;             // whether it leaves arguments outside open
};

const FastPath kFastPaths[] = {
    {"pow10",
     lanes_with_fma<ravodude::math::avx2::pow10_fast>,
     ravodude::math::pow10_with_fma,
     ravodude::math::detail::pow10_fast_low,
     ravodude::math::detail::pow10_fast_high,
     -3.5,
     80.0,
     {0x1p-56, -0x1p-56, 0x1.fffffffffffffp-57, 307.0, -307.0, 0x1.32fffffffffffp+8},
     true},
    // The loading's exponents, 2.9e-5 to 327 inside its window (adsorption.cpp);
    // exp_in_range takes only arguments inside the range.
    {"exp",
     lanes_with_fma<ravodude::math::avx2::exp_in_range>,
     ravodude::math::exp_with_fma,
     ravodude::math::detail::exp_fast_low,
     ravodude::math::detail::exp_fast_high,
     2.9e-5,
     327.0,
     {0x1p-54, -0x1p-54, 0x1.0000000000001p-54, 0x1.61fffffffffffp+9, -0x1.61fffffffffffp+9},
     false},
};

// Arguments over the whole fast range, the property's densely, and the
// range's ends; for a path with a range test, tiny ones and specials too,
// which it must leave open.
TEST_F(VectorForms, FastPathLanesSettleWithTheScalarBits) {
  for (const FastPath& path : kFastPaths) {
    SCOPED_TRACE(path.name);
    std::mt19937_64 random(49);
    std::vector<double> ys;
    std::uniform_real_distribution<double> whole(-path.high, path.high), used(path.used_low, path.used_high);
    for (int i = 0; i < 200000; ++i) ys.push_back(i % 2 ? whole(random) : used(random));
    const double specials[] = {0.0,   -0.0,   5e-324, HUGE_VAL, -HUGE_VAL, from_bits(0x7ff8000000000001),
                               1e300, -1e300, 1.0,    2.0};
    ys.insert(ys.end(), path.ends.begin(), path.ends.end());
    if (path.range_test) ys.insert(ys.end(), std::begin(specials), std::end(specials));
    while (ys.size() % 4) ys.push_back(1.5);
    long open_count = 0, settled_count = 0;
    for (size_t i = 0; i < ys.size(); i += 4) {
      double result[4];
      bool open[4];
      path.lanes(&ys[i], result, open);
      for (size_t j = 0; j < 4; ++j) {
        const double y = ys[i + j];
        if (!ravodude::math::detail::within(y, path.low, path.high)) {
          EXPECT_TRUE(open[j]) << "y = " << y << " is outside the fast path's range";
        } else if (!open[j]) {
          EXPECT_EQ(bits(result[j]), bits(path.scalar(y))) << std::hexfloat << y;
          ++settled_count;
        }
        open_count += open[j];
      }
    }
    EXPECT_GT(settled_count, 190000);
    EXPECT_LT(open_count, 200) << "of " << ys.size() << " arguments left open";  // about 1 in 4000, and the ends
  }
}

// Which of the open.size() states a vector form left open, from the first
// `opened` indices of open[], which must be states, in ascending order.
std::vector<bool> open_lanes(const std::vector<std::uint32_t>& open, size_t opened) {
  const size_t n = open.size();
  std::vector<bool> is_open(n);
  EXPECT_LE(opened, n);
  for (size_t k = 0; k < opened && k < n; ++k) {
    EXPECT_LT(open[k], n);
    if (k) {
      EXPECT_LT(open[k - 1], open[k]);
    }
    if (open[k] < n) is_open[open[k]] = true;
  }
  return is_open;
}

// A vector form beside its export: its window, the vector form over a batch
// into columns of results, one per result of a state, and the export for
// one state.
struct Routine {
  const char* name;
  bool (*inside)(const double* ts, const double* x, std::int64_t nc);
  std::size_t (*vector)(const double* ts, const double* const x[3], std::int64_t nc, double* const results[3],
                        std::size_t n, std::uint32_t* open);
  std::int64_t (*results)(std::int64_t nc);
  void (*direct)(double ts, const double* x, std::int64_t nc, double* results);
  std::vector<double> temperatures;  // the edges of the window and past them
  std::vector<double> values;
  double log2_t_low, log2_t_high;  // the window's temperatures
};

template <class Window>
bool inside(const double* ts, const double* x, std::int64_t nc) {
  return Window::temperature_inside(ts) && Window::values_inside(x, nc);
}

const double kSpecialTemperatures[] = {300.0, 1e6, -300.0, 0.0, -0.0, 5e-324, HUGE_VAL, from_bits(0x7ff4000000000bad)};
const double kSpecialValues[] = {0.0, -0.0, 0.2, -0.7, 1e-310, 1e308, HUGE_VAL, from_bits(0x7ff8000000000456)};

std::vector<double> with_specials(std::vector<double> edges, const double* specials, std::size_t count) {
  edges.insert(edges.end(), specials, specials + count);
  return edges;
}

const Routine kRoutines[] = {
    {"viscosity", inside<ravodude::PUGVISC_window>,
     [](const double* ts, const double* const x[3], std::int64_t nc, double* const results[3], std::size_t n,
        std::uint32_t* open) { return ravodude::vector::viscosity_with_fma(ts, x, nc, results[0], n, open); },
     [](std::int64_t) { return std::int64_t{1}; },
     [](double ts, const double* x, std::int64_t nc, double* results) { ravodude::PUGVISC(&ts, x, nc, results); },
     // at each vis_t0 the argument of its 10^y is 0, which is open
     with_specials(
         {8.0, 0x1.fffffffffffffp+2, 0x1.0000000000001p+3, 0x1p27, 0x1.fffffffffffffp+26, 265.34, 185.24, 290.84},
         kSpecialTemperatures, std::size(kSpecialTemperatures)),
     with_specials({0x1p-512, 0x1.fffffffffffffp-513, 0x1.fffffffffffffp+511, 0x1p512, -0x1p-512}, kSpecialValues,
                   std::size(kSpecialValues)),
     3.0, 27.0},
    {"loading", inside<ravodude::PUGISOC_window>,
     [](const double* ts, const double* const x[3], std::int64_t nc, double* const results[3], std::size_t n,
        std::uint32_t* open) { return ravodude::vector::loading_with_fma(ts, x, nc, results, 1, n, open); },
     [](std::int64_t nc) { return nc; },
     [](double ts, const double* x, std::int64_t nc, double* results) {
       ravodude::PUGISOC_inside_window(&ts, x, nc, results);
     },
     with_specials({16.0, 0x1.fffffffffffffp+3, 0x1.0000000000001p+4, 0x1p27, 0x1.fffffffffffffp+26, 4.0},
                   kSpecialTemperatures, std::size(kSpecialTemperatures)),
     with_specials({0x1p-256, 0x1.fffffffffffffp-257, 0x1.fffffffffffffp+255, 0x1p256, -0x1p-256, 0x1p-300},
                   kSpecialValues, std::size(kSpecialValues)),
     4.0, 27.0},
};

// States at the window's edges and past them, every nc, and batches of
// every length up to 11: the settled states have the export's bits, the
// ones outside the window are open, and of the random ones inside it few
// are.
TEST_F(VectorForms, SettlesInsideTheWindowWithTheRoutinesBits) {
  for (const Routine& routine : kRoutines) {
    SCOPED_TRACE(routine.name);
    std::mt19937_64 random(4949);
    const auto& temperatures = routine.temperatures;
    const auto& values = routine.values;
    std::uniform_int_distribution<size_t> pick_t(0, temperatures.size() - 1), pick_x(0, values.size() - 1);
    std::uniform_real_distribution<double> log_t(routine.log2_t_low, routine.log2_t_high);
    long inside = 0, open_inside = 0;  // random states inside the window
    for (size_t n = 1; n <= 11; ++n) {
      for (int round = 0; round < 400; ++round) {
        for (std::int64_t nc = 1; nc <= 3; ++nc) {
          const auto count = static_cast<size_t>(routine.results(nc));
          std::vector<bool> edge(n);
          std::vector<double> ts(n),
              column[3] = {std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
          for (size_t i = 0; i < n; ++i) {
            edge[i] = random() % 3 == 0;
            ts[i] = edge[i] ? temperatures[pick_t(random)] : std::exp2(log_t(random));
            for (auto& c : column)
              c[i] = random() % 2 ? values[pick_x(random)] : 0.1 * static_cast<double>(random() % 11);
          }
          const double* const x[3] = {column[0].data(), column[1].data(), column[2].data()};
          std::vector<double> result[3] = {std::vector<double>(n, -1.0), std::vector<double>(n, -1.0),
                                           std::vector<double>(n, -1.0)};
          double* const to[3] = {result[0].data(), result[1].data(), result[2].data()};
          std::vector<std::uint32_t> open(n);
          const size_t opened = routine.vector(ts.data(), x, nc, to, n, open.data());
          const std::vector<bool> is_open = open_lanes(open, opened);
          for (size_t i = 0; i < n; ++i) {
            const double state[3] = {x[0][i], x[1][i], x[2][i]};
            const bool in_window = routine.inside(&ts[i], state, nc);
            inside += in_window && !edge[i];
            open_inside += in_window && !edge[i] && is_open[i];
            if (!in_window) {
              EXPECT_TRUE(is_open[i]) << "outside the window: " << ts[i];
              continue;
            }
            if (is_open[i]) continue;
            double expected[3];
            routine.direct(ts[i], state, nc, expected);
            for (size_t r = 0; r < count; ++r) {
              EXPECT_EQ(bits(result[r][i]), bits(expected[r]))
                  << "result " << r << " ts " << std::hexfloat << ts[i] << " nc " << nc << " x " << state[0] << " "
                  << state[1] << " " << state[2];
            }
          }
        }
      }
    }
    EXPECT_GT(inside, 10000);
    EXPECT_LT(open_inside * 1000, inside) << open_inside << " of " << inside << " states inside the window left open";
  }
}

// A vector form that settles every state inside its routine's window, the
// routine and the window's test.
struct SettlingForm {
  const char* name;
  std::size_t (*vector)(const double* ts, const double* const x[3], std::int64_t nc, double* result, std::size_t n,
                        std::uint32_t* open);
  std::int64_t (*routine)(const double* ts, const double* x, std::int64_t nc, double* result);
  bool (*inside)(const double* ts, const double* x, std::int64_t nc);
};

const SettlingForm kSettlingForms[] = {
    {"heat_capacity", ravodude::vector::heat_capacity_avx2, ravodude::PUGHCAPMCV, inside<ravodude::PUGHCAPMCV_window>},
    {"enthalpy", ravodude::vector::enthalpy_avx2, ravodude::PUGENTHM, inside<ravodude::PUGENTHM_window>},
    {"molar_mass",
     [](const double*, const double* const x[3], std::int64_t nc, double* result, std::size_t n, std::uint32_t* open) {
       return ravodude::vector::molar_mass_avx2(x, nc, result, n, open);
     },
     [](const double*, const double* x, std::int64_t nc, double* result) { return ravodude::PUAVMOLW(x, nc, result); },
     inside<ravodude::PUAVMOLW_window>},
};

// States at the window's edges and past them, every nc (so both of the heat
// capacity's forms, and each for the last component), random signs and
// magnitudes, and batches of every length up to 11: each state inside the
// window is settled with the routine's bits, each outside it is open.
TEST_F(VectorForms, FormsWithoutEstimatesSettleExactlyTheWindowWithTheRoutinesBits) {
  const double temperatures[] = {8.0,
                                 0x1.fffffffffffffp+2,
                                 0x1.0000000000001p+3,
                                 0x1p27,
                                 0x1.fffffffffffffp+26,
                                 273.15,
                                 -300.0,
                                 0.0,
                                 -0.0,
                                 5e-324,
                                 1e300,
                                 HUGE_VAL,
                                 -HUGE_VAL,
                                 from_bits(0x7ff4000000000bad)};
  const double values[] = {
      0.0,    -0.0,  0x1p-512,  0x1.fffffffffffffp-513,       0x1.fffffffffffffp+511, 0x1p512, -0x1p-512,
      1e-310, 1e308, -HUGE_VAL, from_bits(0x7ff8000000000456)};
  for (const SettlingForm& form : kSettlingForms) {
    std::mt19937_64 random(51);
    std::uniform_int_distribution<size_t> pick_t(0, std::size(temperatures) - 1), pick_x(0, std::size(values) - 1);
    std::uniform_real_distribution<double> log_t(3.0, 27.0), log_x(-600.0, 600.0);
    long inside = 0, outside = 0;
    for (size_t n = 1; n <= 11; ++n) {
      for (int round = 0; round < 300; ++round) {
        for (std::int64_t nc = 1; nc <= 3; ++nc) {
          std::vector<double> ts(n),
              column[3] = {std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
          for (size_t i = 0; i < n; ++i) {
            ts[i] = random() % 8 == 0 ? temperatures[pick_t(random)] : std::exp2(log_t(random));
            for (auto& c : column) {
              const auto kind = random() % 16;
              const double sign = random() % 4 == 0 ? -1.0 : 1.0;
              c[i] = kind == 0   ? values[pick_x(random)]
                     : kind == 1 ? sign * std::exp2(log_x(random))
                                 : sign * static_cast<double>(random() % 1000) / 999.0;
            }
          }
          const double* const x[3] = {column[0].data(), column[1].data(), column[2].data()};
          std::vector<double> result(n, -1.0);
          std::vector<std::uint32_t> open(n);
          const size_t opened = form.vector(ts.data(), x, nc, result.data(), n, open.data());
          const std::vector<bool> is_open = open_lanes(open, opened);
          for (size_t i = 0; i < n; ++i) {
            const double state[3] = {x[0][i], x[1][i], x[2][i]};
            const bool in_window = form.inside(&ts[i], state, nc);
            inside += in_window;
            outside += !in_window;
            EXPECT_EQ(is_open[i], !in_window) << form.name << " ts " << ts[i] << " nc " << nc;
            double expected;
            form.routine(&ts[i], state, nc, &expected);
            if (!is_open[i]) {
              EXPECT_EQ(bits(result[i]), bits(expected))
                  << form.name << " ts " << std::hexfloat << ts[i] << " nc " << nc << " x " << state[0] << " "
                  << state[1] << " " << state[2];
            }
          }
        }
      }
    }
    EXPECT_GT(inside, 20000) << form.name;
    EXPECT_GT(outside, 5000) << form.name;
  }
}

}  // namespace

#endif
