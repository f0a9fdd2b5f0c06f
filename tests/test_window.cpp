// The windows' integer tests on the bits against the same windows written as
// plain comparisons of doubles: every bound, its neighbours, zeros of both
// signs, subnormals, infinities, NaN and random bit patterns, in every place
// of every nc, reading no value past x(nc).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "properties/properties.h"

namespace ravodude_test {
namespace {

using namespace ravodude;

double from_bits(std::uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

// Every power-of-two bound the windows use with its neighbours, special
// values, and random bit patterns, all with both signs.
std::vector<double> values() {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> v = {0.0,
                           0x1p-1074,
                           0x1p-1022,
                           std::nextafter(0x1p-1022, 0.0),
                           1.0,
                           0.1,
                           300.0,
                           std::numeric_limits<double>::max(),
                           inf,
                           std::numeric_limits<double>::quiet_NaN(),
                           from_bits(0x7ff0000000000001)};
  for (int e : {-512, 512, -256, 256, 3, 4, 27}) {
    const double p = std::ldexp(1.0, e);
    v.insert(v.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, inf)});
  }
  std::mt19937_64 gen(24);
  for (int i = 0; i < 20000; ++i) v.push_back(from_bits(gen()));
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) v.push_back(-v[i]);
  return v;
}

struct Bounds {
  double t_low, t_high;  // t_low = 0: no temperature
  double x_low, x_high;
  bool either_sign;
};

// The window as the documentation states it.
bool temperature_inside(const Bounds& b, double t) { return b.t_low == 0 || (t >= b.t_low && t < b.t_high); }
bool value_inside(const Bounds& b, double x) {
  if (b.either_sign ? x == 0 : (x == 0 && !std::signbit(x))) return true;
  const double m = b.either_sign ? std::fabs(x) : x;
  return m >= b.x_low && m < b.x_high;
}

template <class Window>
void check(const Bounds& b) {
  const std::vector<double> all = values();
  // Each value as the temperature, and as the component value in each place
  // of each nc; each array is as long as nc, so that a read past x(nc) is
  // caught by AddressSanitizer.
  for (double t : all) {
    const double x[3] = {0.1, 0.2, 0.3};
    const bool want = temperature_inside(b, t);
    ASSERT_EQ(Window::temperature_inside(&t) && Window::values_inside(x, 3), want) << t;
  }
  // The others ordinary, or absent (+0, inside every window).
  for (double v : all) {
    for (const double other : {0.2, 0.0}) {
      for (std::int64_t nc = 1; nc <= 3; ++nc) {
        for (std::int64_t at = 0; at < nc; ++at) {
          std::vector<double> x(static_cast<std::size_t>(nc), other);
          x[static_cast<std::size_t>(at)] = v;
          const bool want = value_inside(b, v);
          ASSERT_EQ(Window::values_inside(x.data(), nc), want)
              << v << " nc=" << nc << " at " << at << " beside " << other;
        }
      }
    }
  }
}

TEST(Window, IntegerTestsAgreeWithTheStatedBounds) {
  check<PUAVMOLW_window>({0, 0, 0x1p-512, 0x1p512, true});
  check<PUGHCAPMCV_window>({8, 0x1p27, 0x1p-512, 0x1p512, true});
  check<PUGENTHM_window>({8, 0x1p27, 0x1p-512, 0x1p512, true});
  check<PUGVISC_window>({8, 0x1p27, 0x1p-512, 0x1p512, true});
  check<PUGISOC_window>({16, 0x1p27, 0x1p-256, 0x1p256, false});
}

}  // namespace
}  // namespace ravodude_test
