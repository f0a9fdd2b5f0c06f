// exp and 10^y against MPFR: every result correctly rounded over the whole
// domain and the ranges where rounding is hardest, the two evaluations within
// their error bounds, and the hardest published arguments settled.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "bits.h"
#include "math/exp.h"
#include "math/exp_internal.h"
#include "math/exp_tables.h"

namespace {

namespace detail = ravodude::math::detail;
using ravodude_test::bits;

enum class Fn { exp, pow10 };
const char* name(Fn f) { return f == Fn::exp ? "exp" : "pow10"; }
double library(Fn f, double x) { return f == Fn::exp ? ravodude::math::exp(x) : ravodude::math::pow10(x); }

// Multiple-precision values: 400 bits leave any double far from a double
// rounding, since no result lies within 2^-150 of a midpoint.
class Mp {
 public:
  Mp() { mpfr_init2(v_, 400); }
  ~Mp() { mpfr_clear(v_); }
  Mp(const Mp&) = delete;
  Mp& operator=(const Mp&) = delete;
  mpfr_ptr get() { return v_; }

 private:
  mpfr_t v_;
};

void exact(Fn f, double x, Mp& out) {
  Mp arg;
  mpfr_set_d(arg.get(), x, MPFR_RNDN);
  if (f == Fn::exp) {
    mpfr_exp(out.get(), arg.get(), MPFR_RNDN);
  } else {
    Mp ten;
    mpfr_set_ui(ten.get(), 10, MPFR_RNDN);
    mpfr_pow(out.get(), ten.get(), arg.get(), MPFR_RNDN);
  }
}

double reference(Fn f, double x) {
  Mp y;
  exact(f, x, y);
  return mpfr_get_d(y.get(), MPFR_RNDN);
}

// Counts misrounded results over one range and prints the count.
void expect_correctly_rounded(Fn f, const std::string& range, int count, const std::function<double()>& next) {
  int misrounded = 0;
  for (int i = 0; i < count; ++i) {
    const double x = next();
    const double got = library(f, x), want = reference(f, x);
    if (bits(got) != bits(want) && !(std::isnan(got) && std::isnan(want))) {
      if (++misrounded <= 5)
        ADD_FAILURE() << std::hexfloat << name(f) << "(" << x << ") = " << got << ", want " << want;
    }
  }
  std::printf("%-6s %-44s %8d arguments, %d misrounded\n", name(f), range.c_str(), count, misrounded);
  EXPECT_EQ(misrounded, 0) << range;
}

std::mt19937_64& rng() {
  static std::mt19937_64 generator(20261214);
  return generator;
}

std::function<double()> uniform(double low, double high) {
  return [dist = std::uniform_real_distribution<double>(low, high)]() mutable { return dist(rng()); };
}

// |x| spread evenly over binades from 2^low to 2^high, either sign.
std::function<double()> log_uniform(double low, double high) {
  return [dist = std::uniform_real_distribution<double>(low, high)]() mutable {
    const double x = std::exp2(dist(rng()));
    return (rng()() & 1) ? x : -x;
  };
}

// Any bit pattern: every double, NaNs and infinities included.
std::function<double()> any_double() {
  return [] {
    const std::uint64_t b = rng()();
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
  };
}

TEST(MathExp, CorrectlyRoundedAgainstMpfr) {
  const Fn f = Fn::exp;
  expect_correctly_rounded(f, "over the whole finite domain", 400'000, uniform(-746.0, 710.0));
  expect_correctly_rounded(f, "any bit pattern", 100'000, any_double());
  expect_correctly_rounded(f, "the isotherm's exponents, 5 to 25", 200'000, uniform(5.0, 25.0));
  expect_correctly_rounded(f, "subnormal results, x < -708.4", 200'000, uniform(-745.2, -708.39));
  expect_correctly_rounded(f, "the binade below overflow, x > 709.08", 100'000, uniform(709.08, 709.7828));
  expect_correctly_rounded(f, "tiny arguments, 2^-60 < |x| < 2^-20", 200'000, log_uniform(-60, -20));
}

TEST(MathPow10, CorrectlyRoundedAgainstMpfr) {
  const Fn f = Fn::pow10;
  expect_correctly_rounded(f, "over the whole finite domain", 400'000, uniform(-324.0, 309.0));
  expect_correctly_rounded(f, "any bit pattern", 100'000, any_double());
  expect_correctly_rounded(f, "the viscosity's powers, -3 to 3", 200'000, uniform(-3.0, 3.0));
  expect_correctly_rounded(f, "subnormal results, y < -307.65", 200'000, uniform(-323.7, -307.65));
  expect_correctly_rounded(f, "the binade below overflow, y > 307.95", 100'000, uniform(307.95, 308.2548));
  expect_correctly_rounded(f, "tiny arguments, 2^-60 < |y| < 2^-20", 200'000, log_uniform(-60, -20));
  int n = -330;
  expect_correctly_rounded(f, "integers -330 to 330", 661, [&n] { return double(n++); });
}

TEST(MathLimits, ExactValuesAndThresholds) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double power = 1.0;
  for (int n = 0; n <= 22; ++n, power *= 10.0) EXPECT_EQ(ravodude::math::pow10(n), power) << n;  // exact
  EXPECT_EQ(bits(ravodude::math::pow10(23)), bits(1e23));  // 10^23 is a tie; 1e23 is the even neighbour
  EXPECT_EQ(ravodude::math::exp(0.0), 1.0);
  EXPECT_EQ(ravodude::math::exp(-0.0), 1.0);
  EXPECT_EQ(ravodude::math::pow10(-0.0), 1.0);
  for (Fn f : {Fn::exp, Fn::pow10}) {
    EXPECT_EQ(library(f, inf), inf) << name(f);
    EXPECT_EQ(bits(library(f, -inf)), 0u) << name(f);
    EXPECT_TRUE(std::isnan(library(f, nan))) << name(f);
  }
  // Around the largest finite and the smallest subnormal results, the
  // arguments on either side of each threshold.
  const double thresholds[][2] = {{709.782712893384, 709.7827128933841},
                                  {-745.1332191019411, -745.1332191019412},
                                  {308.25471555991675, 308.2547155599168},
                                  {-323.60602502875457, -323.6060250287546}};
  for (int i = 0; i < 4; ++i) {
    const Fn f = i < 2 ? Fn::exp : Fn::pow10;
    for (double x : thresholds[i]) {
      for (double y : {std::nextafter(x, -inf), x, std::nextafter(x, inf)})
        EXPECT_EQ(bits(library(f, y)), bits(reference(f, y))) << name(f) << std::hexfloat << " " << y;
    }
  }
}

// The fast estimate must lie within the bound its proof gives, and so within
// fast_error of the exact value, or the rounding test that trusts it could
// return a wrong double.
TEST(MathBounds, FastEstimateWithinItsBound) {
  for (Fn f : {Fn::exp, Fn::pow10}) {
    auto next = f == Fn::exp ? uniform(-708.0, 708.0) : uniform(-307.0, 307.0);
    Mp v, sum, diff;
    double worst = 0.0;
    for (int i = 0; i < 300'000; ++i) {
      const double x = (i % 3 == 0) ? next() : (i % 3 == 1 ? uniform(-3.0, 25.0)() : log_uniform(-40, 0)());
      const detail::Reduced r =
          f == Fn::exp ? detail::reduce_exp<detail::PlainOps>(x) : detail::reduce_pow10<detail::PlainOps>(x);
      const detail::Pair e = detail::fast_estimate(r);
      exact(f, x, v);
      mpfr_div_2si(v.get(), v.get(), static_cast<long>(r.k >> ravodude::math::tables::table_bits), MPFR_RNDN);  // exact
      mpfr_set_d(sum.get(), e.hi, MPFR_RNDN);
      mpfr_add_d(sum.get(), sum.get(), e.lo, MPFR_RNDN);
      mpfr_sub(diff.get(), sum.get(), v.get(), MPFR_RNDN);
      worst = std::max(worst, std::fabs(mpfr_get_d(diff.get(), MPFR_RNDN)));
    }
    std::printf("%-6s fast estimate: largest error 2^%.2f, proved 2^%.2f, bound 2^%.0f\n", name(f),
                std::log2(worst), std::log2(detail::fast_proved_error), std::log2(detail::fast_error));
    EXPECT_LT(worst, detail::fast_proved_error) << name(f);
  }
}

// Relative error of the accurate path's value against the exact one.
double accurate_relative_error(Fn f, double x) {
  int m;
  const detail::Triple t = f == Fn::exp ? detail::accurate_exp(x, &m) : detail::accurate_pow10(x, &m);
  Mp v, sum;
  exact(f, x, v);
  mpfr_div_2si(v.get(), v.get(), m, MPFR_RNDN);
  mpfr_set_d(sum.get(), t.hi, MPFR_RNDN);
  mpfr_add_d(sum.get(), sum.get(), t.mid, MPFR_RNDN);
  mpfr_add_d(sum.get(), sum.get(), t.lo, MPFR_RNDN);
  mpfr_sub(sum.get(), sum.get(), v.get(), MPFR_RNDN);
  mpfr_div(sum.get(), sum.get(), v.get(), MPFR_RNDN);
  return std::fabs(mpfr_get_d(sum.get(), MPFR_RNDN));
}

TEST(MathBounds, AccuratePathWithinItsBound) {
  for (Fn f : {Fn::exp, Fn::pow10}) {
    auto next = f == Fn::exp ? uniform(-745.9, 709.9) : uniform(-323.9, 308.9);
    double worst = 0.0;
    for (int i = 0; i < 50'000; ++i) {
      const double x = (i & 1) ? next() : log_uniform(-60, 3)();
      worst = std::max(worst, accurate_relative_error(f, x));
    }
    std::printf("%-6s accurate path: largest relative error 2^%.2f, bound 2^%.0f\n", name(f), std::log2(worst),
                std::log2(detail::accurate_error));
    EXPECT_LT(worst, detail::accurate_error) << name(f);
  }
}

// How near, relative to the result, the exact value lies to the nearest
// midpoint between two doubles (normal results only).
double distance_to_midpoint(Fn f, double x) {
  Mp v, mid, d;
  exact(f, x, v);
  const double rounded = mpfr_get_d(v.get(), MPFR_RNDN);
  const double up = std::nextafter(rounded, std::numeric_limits<double>::infinity());
  const double down = std::nextafter(rounded, 0.0);
  double nearest = 1.0;
  for (double neighbour : {up, down}) {
    mpfr_set_d(mid.get(), rounded, MPFR_RNDN);
    mpfr_add_d(mid.get(), mid.get(), neighbour, MPFR_RNDN);
    mpfr_div_2ui(mid.get(), mid.get(), 1, MPFR_RNDN);
    mpfr_sub(d.get(), v.get(), mid.get(), MPFR_RNDN);
    mpfr_div(d.get(), d.get(), v.get(), MPFR_RNDN);
    nearest = std::min(nearest, std::fabs(mpfr_get_d(d.get(), MPFR_RNDN)));
  }
  return nearest;
}

// Published hardest-to-round arguments: for exp, those of the exhaustive
// searches of Lefèvre and Muller over binary64; for 10^x, arguments whose
// results lie nearest a rounding boundary (both lists cover all rounding
// modes; here only the nearest matters).
constexpr double exp_worst_cases[] = {
    -0x1.E8BDBFCD9144Ep3,  -0x1.71E0B869B5E79p2,  -0x1.02393D5976769p1,  -0x1.2A9CAD9998262p0,
    -0x1.CC37EF7DE7501p0,  -0x1.22E24FA3D5CF9p-1, -0x1.DC2B5DF1F7D3Dp-1, -0x1.290EA09E36479p-3,
    -0x1.A2FEFEFD580DFp-13, -0x1.ED318EFB627EAp-27, -0x1.4BD46601AE1EFp-31, -0x1.1000000000242p-42,
    -0x1.2000000000288p-42, -0x1.8000000000012p-48, -0x1.0000000000001p-51, 0x1.FFFFFFFFFFFFFp-53,
    0x1.FFFFFFFFFFFE0p-48,  0x1.7FFE7FFEE0024p-32,  0x1.80017FFEDFFDCp-32,  0x1.9E9CBBFD6080Bp-31,
    0x1.D7A7D893609E5p-26,  0x1.BA07D73250DE7p-14,  0x1.D77FD13D27FFFp-11,  0x1.6A4D1AF9CC989p-8,
    0x1.ACCFBE46B4EF0p-1,   0x1.ACA7AE8DA5A7Bp0,    0x1.D6336A88077AAp0,    0x2.85DC78FB8928Cp0,
    0x1.76E7E5D7B6EACp3,    0x1.A8EAD058BC6B8p3,    0x1.1D5C2DAEBE367p4,    0x1.C44CE0D716A1Ap4,
};
constexpr double pow10_worst_cases[] = {
    -0x1.21f6fc63d1e5p+8,  -0x1.e095699d01895p+7, -0x1.b5e974e4bcc37p+7, -0x1.77d933c1a88e1p+7,
    -0x1.da5b10d8689fdp+6, -0x1.aac4ae5e3fa54p+5, -0x1.1b8269857f23p+5,  -0x1.a66820b6bbfbcp+4,
    -0x1.0e841fe04c639p+4, -0x1.701d8d4d5f3efp+3, -0x1.7c988946c9573p+1, -0x1.e7cff3e41caadp+0,
    -0x1.1416c72a588a6p-1, -0x1.c360cdde773f7p-3, -0x1.5cccb7c4ac953p-6, -0x1.b44e17164ce91p-7,
    -0x1.99ca2c1ae2284p-9, -0x1.95334e650bbb9p-10, -0x1.a1b18d3a28957p-12, -0x1.69924ee4c9dbap-14,
    -0x1.fdebe98f7bd2bp-19, -0x1.0892e5bab3afbp-29, 0x1.69554012f9a17p-51, 0x1.0fc218301ba95p-33,
    0x1.f7a045885e2p-27,   0x1.ca3d76530c29bp-17,  0x1.33dcea095e035p-12,  0x1.78d2f9978e8bep-9,
    0x1.4425c74e7eccdp-7,  0x1.9aa6fd4d21a47p-5,   0x1.1a45d0d5b0a79p-3,   0x1.d7d271ab4eeb4p-2,
    0x1.8eab1f62d8e8dp-1,  0x1.154b3463f846p+0,    0x1.cc30b915ec8c4p+0,   0x1.ee9674267e65fp+1,
    0x1.60266cc425d1p+2,   0x1.89063309f3004p+4,   0x1.2a59b82b6fc5ep+6,   0x1.9bc658ed53988p+6,
    0x1.464c8348af94ap+7,  0x1.cde37694f4d1p+7,    0x1.2999c72e3120dp+8,
};

TEST(MathWorstCases, SettledByTheAccuratePath) {
  for (Fn f : {Fn::exp, Fn::pow10}) {
    double nearest = 1.0, nearest_arg = 0.0;
    int count = 0, misrounded = 0;
    const auto check = [&](double x) {
      ++count;
      int m;
      const detail::Triple t = f == Fn::exp ? detail::accurate_exp(x, &m) : detail::accurate_pow10(x, &m);
      bool settled = false;
      const double accurate = detail::finish(t, m, &settled);
      EXPECT_TRUE(settled) << name(f) << std::hexfloat << " " << x;
      const double want = reference(f, x);
      if (bits(accurate) != bits(want) || bits(library(f, x)) != bits(want)) ++misrounded;
      const double d = distance_to_midpoint(f, x);
      if (d < nearest) nearest = d, nearest_arg = x;
    };
    if (f == Fn::exp) {
      for (double x : exp_worst_cases) check(x);
    } else {
      for (double x : pow10_worst_cases) check(x);
    }
    std::printf("%-6s %d published worst cases, %d misrounded; nearest a midpoint: %a, at 2^%.1f\n", name(f), count,
                misrounded, nearest_arg, std::log2(nearest));
    EXPECT_EQ(misrounded, 0) << name(f);
    EXPECT_GT(nearest, detail::accurate_error) << name(f);
  }
}

}  // namespace
