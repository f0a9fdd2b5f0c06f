// The vector forms of the engine (math/pow10_vector.h,
// properties/*_vector.h) against the scalar code they run lane by lane:
// every lane they settle must have the scalar bits, every lane the scalar
// code does not take its fast path for must be left open, and the open ones
// must be rare inside the window (none for the routines without 10^y), or
// the engine would be the scalar loop. Where the processor lacks AVX2 and
// FMA they are skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "math/exp.h"
#include "math/pow10_vector.h"
#include "properties/heat_capacity_vector.h"
#include "properties/molar_mass_vector.h"
#include "properties/properties.h"
#include "properties/viscosity_vector.h"

#if defined(RAVODUDE_VECTOR_AVX2)

namespace {

using ravodude::fp::bits;
using ravodude::fp::from_bits;

// Four arguments of 10^y through the vector fast path; open[i] is whether
// lane i was left open.
[[gnu::target("avx2,fma"), gnu::noinline]] void pow10_lanes_with_fma(const double* y, double* result, bool* open) {
  __m256i settled;
  _mm256_storeu_pd(result, ravodude::math::avx2::pow10_fast(_mm256_loadu_pd(y), &settled));
  const int mask = _mm256_movemask_pd(_mm256_castsi256_pd(settled));
  for (int i = 0; i < 4; ++i) open[i] = !((mask >> i) & 1);
}

class VectorForms : public testing::Test {
 protected:
  void SetUp() override {
    if (!ravodude::vector::available()) GTEST_SKIP() << "no AVX2 and FMA here";
  }
};

// Arguments over the whole fast range, the viscosity's exponents (about -3
// to 80) densely, and the range's ends, tiny ones and specials, which must
// be left open.
TEST_F(VectorForms, Pow10LanesSettleWithTheScalarBits) {
  std::mt19937_64 random(49);
  std::vector<double> ys;
  std::uniform_real_distribution<double> whole(-307.0, 307.0), viscosity(-3.5, 80.0);
  for (int i = 0; i < 200000; ++i) ys.push_back(i % 2 ? whole(random) : viscosity(random));
  const double ends[] = {0x1p-56,  -0x1p-56,  0x1.fffffffffffffp-57,
                         307.0,    -307.0,    0x1.32fffffffffffp+8,
                         0.0,      -0.0,      5e-324,
                         HUGE_VAL, -HUGE_VAL, from_bits(0x7ff8000000000001),
                         1e300,    -1e300,    1.0,
                         2.0};
  ys.insert(ys.end(), std::begin(ends), std::end(ends));
  while (ys.size() % 4) ys.push_back(1.5);
  long open_count = 0;
  for (size_t i = 0; i < ys.size(); i += 4) {
    double result[4];
    bool open[4];
    pow10_lanes_with_fma(&ys[i], result, open);
    for (size_t j = 0; j < 4; ++j) {
      const double y = ys[i + j];
      const bool fast = ravodude::math::detail::within(y, ravodude::math::detail::pow10_fast_low,
                                                       ravodude::math::detail::pow10_fast_high);
      if (!fast) {
        EXPECT_TRUE(open[j]) << "y = " << y << " is outside the fast path's range";
      } else if (!open[j]) {
        EXPECT_EQ(bits(result[j]), bits(ravodude::math::pow10_with_fma(y))) << std::hexfloat << y;
      }
      open_count += open[j];
    }
  }
  EXPECT_LT(open_count, 200) << "of " << ys.size() << " arguments left open";  // about 1 in 4000, and the ends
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

double export_viscosity(double ts, const double* x, std::int64_t nc) {
  double result;
  ravodude::PUGVISC(&ts, x, nc, &result);
  return result;
}

// States at the window's edges and past them, every nc, and batches of
// every length up to 11: the settled states have PUGVISC's bits, the ones
// outside the window are open, and of the random ones inside it few are
// (at the edges each vis_t0 makes its 10^y's argument 0, which is open).
TEST_F(VectorForms, ViscositySettlesInsideTheWindowWithTheRoutinesBits) {
  std::mt19937_64 random(4949);
  const double temperatures[] = {8.0,
                                 0x1.fffffffffffffp+2,
                                 0x1.0000000000001p+3,
                                 0x1p27,
                                 0x1.fffffffffffffp+26,
                                 265.34,
                                 185.24,
                                 290.84,
                                 300.0,
                                 1e6,
                                 -300.0,
                                 0.0,
                                 -0.0,
                                 5e-324,
                                 HUGE_VAL,
                                 from_bits(0x7ff4000000000bad)};
  const double values[] = {
      0.0,     -0.0,      0.2,    -0.7,  0x1p-512, 0x1.fffffffffffffp-513,       0x1.fffffffffffffp+511,
      0x1p512, -0x1p-512, 1e-310, 1e308, HUGE_VAL, from_bits(0x7ff8000000000456)};
  std::uniform_int_distribution<size_t> pick_t(0, std::size(temperatures) - 1), pick_x(0, std::size(values) - 1);
  std::uniform_real_distribution<double> log_t(3.0, 27.0);
  long inside = 0, open_inside = 0;  // random states inside the window
  for (size_t n = 1; n <= 11; ++n) {
    for (int round = 0; round < 400; ++round) {
      for (std::int64_t nc = 1; nc <= 3; ++nc) {
        std::vector<bool> edge(n);
        std::vector<double> ts(n), column[3] = {std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
        for (size_t i = 0; i < n; ++i) {
          edge[i] = random() % 3 == 0;
          ts[i] = edge[i] ? temperatures[pick_t(random)] : std::exp2(log_t(random));
          for (auto& c : column)
            c[i] = random() % 2 ? values[pick_x(random)] : 0.1 * static_cast<double>(random() % 11);
        }
        const double* const x[3] = {column[0].data(), column[1].data(), column[2].data()};
        std::vector<double> result(n, -1.0);
        std::vector<std::uint32_t> open(n);
        const size_t opened = ravodude::vector::viscosity_with_fma(ts.data(), x, nc, result.data(), n, open.data());
        const std::vector<bool> is_open = open_lanes(open, opened);
        for (size_t i = 0; i < n; ++i) {
          const double state[3] = {x[0][i], x[1][i], x[2][i]};
          const bool in_window = ravodude::PUGVISC_window::temperature_inside(&ts[i]) &&
                                 ravodude::PUGVISC_window::values_inside(state, nc);
          inside += in_window && !edge[i];
          open_inside += in_window && !edge[i] && is_open[i];
          if (!in_window) {
            EXPECT_TRUE(is_open[i]) << "outside the window: " << ts[i];
          } else if (!is_open[i]) {
            EXPECT_EQ(bits(result[i]), bits(export_viscosity(ts[i], state, nc)))
                << "ts " << std::hexfloat << ts[i] << " nc " << nc << " x " << state[0] << " " << state[1] << " "
                << state[2];
          }
        }
      }
    }
  }
  EXPECT_GT(inside, 10000);
  EXPECT_LT(open_inside * 1000, inside) << open_inside << " of " << inside << " states inside the window left open";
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

template <class Window>
bool inside_window(const double* ts, const double* x, std::int64_t nc) {
  return Window::temperature_inside(ts) && Window::values_inside(x, nc);
}

const SettlingForm kSettlingForms[] = {
    {"heat_capacity", ravodude::vector::heat_capacity_avx2, ravodude::PUGHCAPMCV,
     inside_window<ravodude::PUGHCAPMCV_window>},
    {"enthalpy", ravodude::vector::enthalpy_avx2, ravodude::PUGENTHM, inside_window<ravodude::PUGENTHM_window>},
    {"molar_mass",
     [](const double*, const double* const x[3], std::int64_t nc, double* result, std::size_t n, std::uint32_t* open) {
       return ravodude::vector::molar_mass_avx2(x, nc, result, n, open);
     },
     [](const double*, const double* x, std::int64_t nc, double* result) { return ravodude::PUAVMOLW(x, nc, result); },
     inside_window<ravodude::PUAVMOLW_window>},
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
