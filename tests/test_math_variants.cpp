// exp and 10^y with and without fused multiply-add: the same bits for every
// argument of the math grid, both being correctly rounded, and the same
// reduced arguments, since in the reductions the fused operations stand only
// where the plain ones are exact too, or round once alike; but for k, which
// with fused multiply-add is the integer nearest the exact product x c and
// may differ where x c lies within an ulp of a half-integer. Runs on every
// build; a processor without fused multiply-add skips it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "bits.h"
#include "math/exp.h"
#include "math_grid_args.h"

namespace {

namespace math = ravodude::math;
namespace detail = ravodude::math::detail;
using ravodude_test::bits;

bool same(const detail::Reduced& a, const detail::Reduced& b) {
  return a.k == b.k && bits(a.hi) == bits(b.hi) && bits(a.lo) == bits(b.lo) && bits(a.r1) == bits(b.r1) &&
         bits(a.h) == bits(b.h);
}

// The reductions agree, or differ only in k, and only where x c, computed
// exactly, lies so near a half-integer that rounding it first moved k.
void expect_same_or_tie(const detail::Reduced& plain, const detail::Reduced& fused, double x, double c) {
  if (plain.k == fused.k) {
    EXPECT_TRUE(same(plain, fused)) << std::hexfloat << x;
  } else {
    const double from_plain = std::fma(x, c, -static_cast<double>(plain.k));
    EXPECT_NEAR(std::fabs(from_plain), 0.5, 0x1p-30) << std::hexfloat << x;
    EXPECT_EQ(std::llabs(plain.k - fused.k), 1) << std::hexfloat << x;
  }
}

// The reductions compiled for fused multiply-add, as the library's own
// *_with_fma functions compile them.
RAVODUDE_WITH_FMA [[gnu::noinline]] detail::Reduced reduce_exp_with_fma(double x) {
  return detail::reduce_exp<math::FusedOps>(x);
}
RAVODUDE_WITH_FMA [[gnu::noinline]] detail::Reduced reduce_pow10_with_fma(double y) {
  return detail::reduce_pow10<math::FusedOps>(y);
}

TEST(MathVariants, SameBitsWithAndWithoutFusedMultiplyAdd) {
  if (!math::has_fma()) GTEST_SKIP() << "this processor has no fused multiply-add";
  int arguments = 0, differing = 0, reductions = 0;
  ravodude_test::for_each_grid_argument([&](double x) {
    ++arguments;
    const double e[2] = {math::exp_plain(x), math::exp_with_fma(x)};
    const double p[2] = {math::pow10_plain(x), math::pow10_with_fma(x)};
    if (bits(e[0]) != bits(e[1]) || bits(p[0]) != bits(p[1])) {
      if (++differing <= 5)
        ADD_FAILURE() << std::hexfloat << "x = " << x << ": exp " << e[0] << " / " << e[1] << ", pow10 " << p[0]
                      << " / " << p[1];
    }
    // The reductions where the fast path takes them (below, Dekker's product
    // would underflow).
    if (std::fabs(x) >= 0x1p-54 && std::fabs(x) < 708.0) {
      ++reductions;
      expect_same_or_tie(detail::reduce_exp<math::PlainOps>(x), reduce_exp_with_fma(x), x, math::tables::inv_ln2_n);
    }
    if (std::fabs(x) >= 0x1p-56 && std::fabs(x) < 307.0) {
      expect_same_or_tie(detail::reduce_pow10<math::PlainOps>(x), reduce_pow10_with_fma(x), x, math::tables::log2_10_n);
    }
  });
  std::printf("%d arguments of exp and 10^y, %d with other bits with fused multiply-add\n", arguments, differing);
  EXPECT_EQ(differing, 0);
  EXPECT_GT(reductions, 100'000);
}

// The dispatching functions give the variant's bits.
TEST(MathVariants, DispatchGivesTheVariantsBits) {
  for (double x : {-745.0, -700.5, -3.25, 0x1p-60, 0.5, 12.75, 308.1, 709.7}) {
    EXPECT_EQ(bits(math::exp(x)), bits(math::exp_plain(x))) << x;
    EXPECT_EQ(bits(math::pow10(x)), bits(math::pow10_plain(x))) << x;
  }
}

}  // namespace
