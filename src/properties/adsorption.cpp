#include <cerrno>
#include <cmath>

#include "components.h"
#include "math/exp.h"
#include "properties.h"

namespace ravodude {
namespace {

// The square root, which for a negative t must not set the host's errno.
// Built with -fno-math-errno, an optimised build makes it one instruction;
// an unoptimised one still calls the C library's sqrt, which sets EDOM.
inline double square_root(double t) {
#if defined(__GNUC__) && !defined(__OPTIMIZE__)
  const int host_errno = errno;
  const double r = std::sqrt(t);
  errno = host_errno;
  return r;
#else
  return std::sqrt(t);
#endif
}

// Whether a call is known to lie in the routine's window (properties.h).
enum class Inputs { any, inside_window };

// The loadings of a call with window_nc(nc) (components.h), with the exp of
// Ops.
//
// Inside the window a component whose ads_k0 is zero (component 2) adds
// nothing and adsorbs nothing, so its terms are left out: with T in the
// window f is finite and positive and ads_e/g finite, so its affinity is
// (+0 f) exp(ads_e/g) = +0; with x(i) finite and at least +0 its term
// +0 x(i) adds +0 to s, which leaves s as it is (s >= +0), and its loading
// (+0 x(i))/(1 + S) is +0. The exponents left, 2.9e-5 to 327 there, lie
// inside exp's range, so its range test goes too. The bits are those of the
// whole formula.
template <Inputs inputs>
struct Loadings {
  template <class Ops>
  [[gnu::always_inline]] static void run(double t, const double* x, std::int64_t nc, double* results) noexcept;
};

template <Inputs inputs>
template <class Ops>
inline void Loadings<inputs>::run(double t, const double* x, std::int64_t nc, double* results) noexcept {
  constexpr bool inside_window = inputs == Inputs::inside_window;
  if constexpr (inside_window) assume_window_nc(nc);
  const double f = tfactor / square_root(t);
  const double g = neg_gas_constant * t;

  // Every affinity is needed before any loading: they compete for one set of
  // sites. Each component value is read once, before any loading is stored,
  // so a host whose results overlap its state gets the loadings of the state
  // as the call found it.
  double ads_k[ncomp];
  double xs[ncomp];
  double s = 0.0;
  // Unrolled for every component of the tables (docs/speed.md).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll ncomp
#endif
  for (std::int64_t i = 0; i < nc; ++i) {
    if (inside_window && ads_k0[i] == 0.0) continue;
    const double exponent = ads_e[i] / g;
    const double exponential = inside_window ? math::exp_in_range<Ops>(exponent) : math::exp<Ops>(exponent);
    ads_k[i] = ((ads_k0[i] / k0_divisor) * f) * exponential;
    xs[i] = x[i];
    s = s + ads_k[i] * xs[i];
  }
  for (std::int64_t i = 0; i < nc; ++i) {
    results[i] = inside_window && ads_k0[i] == 0.0 ? 0.0 : ((ads_qmax[i] * ads_k[i]) * xs[i]) / (s + 1.0);
  }
}

}  // namespace

std::int64_t PUGISOC(const double* ts, const double* x, std::int64_t nc, double* results,
                     IsothermRecords& records) noexcept {
  if (nc <= 0) return 0;
  const double t = *ts;
  if (t <= 0.0) records.format(nc, t);
  math::run_best<Loadings<Inputs::any>>(t, x, nc, results);
  return nc;
}

std::int64_t PUGISOC_inside_window(const double* ts, const double* x, std::int64_t nc, double* results) noexcept {
  math::run_best<Loadings<Inputs::inside_window>>(*ts, x, nc, results);
  return nc;
}

}  // namespace ravodude
