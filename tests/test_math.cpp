// exp and 10^y against MPFR: every result correctly rounded over the whole
// domain and the ranges where rounding is hardest, the two evaluations within
// their error bounds, and the hardest published arguments settled.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "bits.h"
#include "math/exp.h"
#include "math/exp_internal.h"
#include "math/exp_tables.h"
#include "worst_cases.h"

namespace {

namespace detail = ravodude::math::detail;
using ravodude_test::bits;

enum class Fn { exp, pow10 };
const char* name(Fn f) { return f == Fn::exp ? "exp" : "pow10"; }
double library(Fn f, double x) { return f == Fn::exp ? ravodude::math::exp(x) : ravodude::math::pow10(x); }

// Multiple-precision values: 400 bits leave any double far from a double
// rounding, since no result lies within 2^-150 of a midpoint. Fewer bits
// where a value only measures a larger error.
class Mp {
 public:
  explicit Mp(mpfr_prec_t precision = 400) { mpfr_init2(v_, precision); }
  ~Mp() { mpfr_clear(v_); }
  Mp(const Mp&) = delete;
  Mp& operator=(const Mp&) = delete;
  mpfr_ptr get() { return v_; }

 private:
  mpfr_t v_;
};

// The exact value to the precision of out.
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

// The correctly rounded double, as MPFR rounds it in double's own format:
// 53 bits, double's exponent range and its subnormals. MPFR rounds every
// result correctly, so this is the same double as the 400-bit value rounded,
// for a fraction of the work.
double reference(Fn f, double x) {
  const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
  mpfr_set_emin(-1073);  // the least subnormal, 2^-1074, is 0.5 * 2^-1073
  mpfr_set_emax(1024);
  mpfr_t arg, y;
  mpfr_init2(arg, 53);
  mpfr_init2(y, 53);
  mpfr_set_d(arg, x, MPFR_RNDN);
  int inexact = f == Fn::exp ? mpfr_exp(y, arg, MPFR_RNDN) : mpfr_exp10(y, arg, MPFR_RNDN);
  inexact = mpfr_subnormalize(y, inexact, MPFR_RNDN);
  const double rounded = mpfr_get_d(y, MPFR_RNDN);
  mpfr_clear(arg);
  mpfr_clear(y);
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
  return rounded;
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

// The fast estimate, as each variant computes it: the reduced argument and
// the estimate of 2^(j/256) exp(r).
struct FastEstimate {
  detail::Reduced r;
  detail::Pair e;
};
template <class Ops>
[[gnu::always_inline]] inline FastEstimate fast_estimate(Fn f, double x) {
  const detail::Reduced r = f == Fn::exp ? detail::reduce_exp<Ops>(x) : detail::reduce_pow10<Ops>(x);
  return {r, detail::fast_estimate<Ops>(r)};
}
FastEstimate fast_estimate_plain(Fn f, double x) { return fast_estimate<detail::PlainOps>(f, x); }
RAVODUDE_WITH_FMA [[gnu::noinline]] FastEstimate fast_estimate_with_fma(Fn f, double x) {
  return fast_estimate<detail::FusedOps>(f, x);
}

// The fast estimate must lie within the bound its proof gives, and so within
// fast_error of the exact value, or the rounding test that trusts it could
// return a wrong double: with and without fused multiply-add, which round
// differently and have a proof each.
TEST(MathBounds, FastEstimateWithinItsBound) {
  for (const bool fused : {false, true}) {
    if (fused && !ravodude::math::has_fma()) continue;
    for (Fn f : {Fn::exp, Fn::pow10}) {
      auto next = f == Fn::exp ? uniform(-708.0, 708.0) : uniform(-307.0, 307.0);
      // The errors measured lie near 2^-70: 160 bits measure them to 2^-150.
      Mp v(160), sum(160), diff(160);
      double worst = 0.0;
      for (int i = 0; i < 300'000; ++i) {
        const double x = (i % 3 == 0) ? next() : (i % 3 == 1 ? uniform(-3.0, 25.0)() : log_uniform(-40, 0)());
        const FastEstimate fe = fused ? fast_estimate_with_fma(f, x) : fast_estimate_plain(f, x);
        exact(f, x, v);
        mpfr_div_2si(v.get(), v.get(), static_cast<long>(fe.r.k >> ravodude::math::tables::table_bits),
                     MPFR_RNDN);  // exact
        mpfr_set_d(sum.get(), fe.e.hi, MPFR_RNDN);
        mpfr_add_d(sum.get(), sum.get(), fe.e.lo, MPFR_RNDN);
        mpfr_sub(diff.get(), sum.get(), v.get(), MPFR_RNDN);
        worst = std::max(worst, std::fabs(mpfr_get_d(diff.get(), MPFR_RNDN)));
      }
      std::printf("%-6s fast estimate%s: largest error 2^%.2f, proved 2^%.2f, bound 2^%.0f\n", name(f),
                  fused ? " with fused multiply-add" : "", std::log2(worst), std::log2(detail::fast_proved_error),
                  std::log2(detail::fast_error));
      EXPECT_LT(worst, detail::fast_proved_error) << name(f) << (fused ? " with fused multiply-add" : "");
    }
  }
}

// Relative error of the accurate path's value against the exact one; the
// value must also be a normalized triple.
double accurate_relative_error(Fn f, double x) {
  int m;
  const detail::Triple t = f == Fn::exp ? detail::accurate_exp(x, &m) : detail::accurate_pow10(x, &m);
  EXPECT_TRUE(detail::normalized(t)) << name(f) << std::hexfloat << " " << x;  // as finish needs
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

// The published hardest-to-round arguments (tests/data/exp_worst_cases.txt):
// each settled by the accurate path, with its triple normalized, and rounded
// correctly by it and by the library.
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
      EXPECT_TRUE(detail::normalized(t)) << name(f) << std::hexfloat << " " << x;
      const double want = reference(f, x);
      if (bits(accurate) != bits(want) || bits(library(f, x)) != bits(want)) ++misrounded;
      const double d = distance_to_midpoint(f, x);
      if (d < nearest) nearest = d, nearest_arg = x;
    };
    for (const auto& w : ravodude_test::worst_cases)
      if ((w.function == ravodude_test::WorstCase::exp) == (f == Fn::exp)) check(w.x);
    std::printf("%-6s %d published worst cases, %d misrounded; nearest a midpoint: %a, at 2^%.1f\n", name(f), count,
                misrounded, nearest_arg, std::log2(nearest));
    EXPECT_GT(count, 0) << name(f) << ": no worst cases in the data file";
    EXPECT_EQ(misrounded, 0) << name(f);
    EXPECT_GT(nearest, detail::accurate_error) << name(f);
  }
}

// The smallest subnormal results, searched exhaustively: each midpoint
// (2j + 1) 2^-1075 below 2^(bits - 1074), the double argument nearest its
// logarithm (any other lies a whole spacing of arguments farther), and the
// distance of that argument's exact result from the midpoint, relative.
// finish settles every result farther than 2^-138 + 2^-1177 / midpoint
// (proofs/README.md). bits is 15 here, results below 2^-1059; the
// environment's RAVODUDE_SUBNORMAL_BITS widens the search.
TEST(MathSubnormal, SmallestResultsFarFromMidpoints) {
  int width = 15;
  if (const char* env = std::getenv("RAVODUDE_SUBNORMAL_BITS")) width = std::atoi(env);
  const std::int64_t count = std::int64_t{1} << width;
  for (Fn f : {Fn::exp, Fn::pow10}) {
    Mp mid, arg, v, d;
    double nearest = std::numeric_limits<double>::infinity(), nearest_arg = 0.0;  // over the margin
    int misrounded = 0, unsettled = 0;
    for (std::int64_t j = 0; j < count; ++j) {
      mpfr_set_sj_2exp(mid.get(), 2 * j + 1, -1075, MPFR_RNDN);  // exact
      (f == Fn::exp ? mpfr_log : mpfr_log10)(arg.get(), mid.get(), MPFR_RNDN);
      const double x = mpfr_get_d(arg.get(), MPFR_RNDN);
      exact(f, x, v);
      mpfr_div(d.get(), v.get(), mid.get(), MPFR_RNDN);
      mpfr_sub_ui(d.get(), d.get(), 1, MPFR_RNDN);
      const double needed = 0x1p-138 + 0x1p-102 / static_cast<double>(2 * j + 1);
      const double ratio = std::fabs(mpfr_get_d(d.get(), MPFR_RNDN)) / needed;
      if (ratio < nearest) nearest = ratio, nearest_arg = x;
      if (bits(library(f, x)) != bits(mpfr_get_d(v.get(), MPFR_RNDN))) ++misrounded;
      int m;
      bool settled = false;
      detail::finish(f == Fn::exp ? detail::accurate_exp(x, &m) : detail::accurate_pow10(x, &m), m, &settled);
      if (!settled) ++unsettled;
    }
    std::printf(
        "%-6s %lld midpoints of subnormal results below 2^%d: nearest approach 2^%.1f times the margin, at %a\n",
        name(f), static_cast<long long>(count), width - 1074, std::log2(nearest), nearest_arg);
    EXPECT_GT(nearest, 1.0) << name(f);
    EXPECT_EQ(misrounded, 0) << name(f);
    EXPECT_EQ(unsettled, 0) << name(f);
  }
}

}  // namespace
