#include <cmath>

#include "components.h"
#include "diag/diag.h"
#include "math/exp.h"
#include "properties.h"
#include "window.h"

namespace ravodude {
namespace {

constexpr double tfactor = 34.0;
// Close to, but not, sqrt(2); the published affinities use exactly this.
constexpr double k0_divisor = 1.4142229858657438;
// The gas constant as it was stored, in single precision, negated.
constexpr double neg_gas_constant = double(-8.3144f);

// The loadings for 0 < nc <= ncomp, with the exp of Ops.
template <class Ops>
[[gnu::always_inline]] inline void loadings(double t, const double* x, std::int64_t nc, double* results) {
  const double f = tfactor / std::sqrt(t);
  const double g = neg_gas_constant * t;

  // Every affinity is needed before any loading: they compete for one set of sites.
  double ads_k[ncomp];
  double s = 0.0;
  // At most ncomp (3) components: unrolled whole, the exps of the components
  // overlap (GCC stops doing so by itself once the fast estimate holds fused
  // multiply-adds).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 3
#endif
  for (std::int64_t i = 0; i < nc; ++i) {
    if (t <= 0.0) DIAGWRITE(i + 1, t);
    ads_k[i] = ((ads_k0[i] / k0_divisor) * f) * math::exp<Ops>(ads_e[i] / g);
    s = s + ads_k[i] * x[i];
  }
  for (std::int64_t i = 0; i < nc; ++i) {
    results[i] = ((ads_qmax[i] * ads_k[i]) * x[i]) / (s + 1.0);
  }
}

[[gnu::noinline]] void loadings_plain(double t, const double* x, std::int64_t nc, double* results) {
  loadings<math::PlainOps>(t, x, nc, results);
}

RAVODUDE_WITH_FMA [[gnu::noinline]] void loadings_with_fma(double t, const double* x, std::int64_t nc,
                                                             double* results) {
  loadings<math::FusedOps>(t, x, nc, results);
}

// The window: component values zero or positive, 1e-100 to 1e100 for
// 100 K <= ts <= 1e8 K and 1e-100 to 1e80 for 10 K <= ts < 100 K.
// Negative values are left out: 1 + S is exactly 0 for some (nc = 1,
// T = 300 K, x(1) near -1.158e-4). With none, S has no cancellation.
// - f = 34/sqrt(T) in [3.4e-3, 10.8], g = -8.3144 T in [-8.4e8, -83]; the
//   exponents ads_e(i)/g are -0 (component 2) or between 3.9e-5 (component
//   1, 1e8 K) and 523.2 (component 3, 10 K): exp (math/exp.h) is 1, or
//   computed with every part of its fast path zero or above 2^-400 and its
//   accurate path in the library's environment; at most 1.6e227 (below
//   about 7.4 K it would overflow).
// - The affinities: ads_k(2) = 0; ads_k(1) in [3.0e-5, 6.2e169], ads_k(3) in
//   [1.1e-6, 6.0e224], each falling as T rises; from 100 K up at most 3.7e15
//   and 6.0e19, and ads_k(1)/ads_k(3) at least 6.0e-5 (1.0e-55 from 10 K).
// - ads_k x(i) and S: zero or between 1.1e-106 and 6.0e119 (1e100 from 100 K
//   up) or 6.0e304 (1e80 below); 1 + S at most 1.3e120 or 6.1e304. The
//   numerators (ads_qmax ads_k) x(i) lie between 4.2e-109 and 2.2e302.
// - Each loading is at least its share ads_qmax(i) ads_k(i) x(i) of 1 + S
//   >= (ads_k(1) + ads_k(3)) 1e100 (1e80): above 1e-210 (from 100 K up,
//   ratio of values at least 1e-200) and 1e-238 (below, 1e-180, ratio of
//   affinities 1.0e-55); or, where 1 + S < 2, at least half its numerator.
constexpr double t_low = 10.0, t_middle = 100.0, t_high = 1e8;
constexpr double x_low = 1e-100, x_high = 1e100, x_high_below_middle = 1e80;

}  // namespace

bool PUGISOC_in_window(const double* ts, const double* x, std::int64_t nc) noexcept {
  const std::uint64_t t = window::bits(ts);
  if (!window::inside(t, t_low, t_high)) return false;
  const double high = t >= window::bits(t_middle) ? x_high : x_high_below_middle;
  bool in = true;
  for (std::int64_t i = 0; i < nc; ++i) in &= window::zero_or_inside(window::bits(x + i), x_low, high);
  return in;
}

void PUGISOC(const double* ts, const double* /*unused2*/, const double* x,
             const std::int64_t* counts, const double* /*unused5*/,
             const std::int64_t* /*unused6*/, const std::int64_t* /*unused7*/,
             const double* /*unused8*/, double* results, const void* /*unused10*/,
             std::int64_t* istat) noexcept {
  const std::int64_t nc = counts[0];
  if (!fits_tables(nc)) {
    *istat = 0;
    return;
  }
  if (nc > 0) {
    if (math::has_fma()) {
      loadings_with_fma(*ts, x, nc, results);
    } else {
      loadings_plain(*ts, x, nc, results);
    }
  }
  *istat = 1;
}

}  // namespace ravodude
