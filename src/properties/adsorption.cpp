#include <cerrno>
#include <cmath>

#include "components.h"
#include "diag/diag.h"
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

// The loadings for 0 < nc <= ncomp, with the exp of Ops.
template <class Ops>
[[gnu::always_inline]] inline void loadings(double t, const double* x, std::int64_t nc, double* results) {
  const double f = tfactor / square_root(t);
  const double g = neg_gas_constant * t;

  // Every affinity is needed before any loading: they compete for one set of
  // sites. Each component value is read once, before any loading is stored,
  // so a host whose results overlap its state gets the loadings of the state
  // as the call found it.
  double ads_k[ncomp];
  double xs[ncomp];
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
    xs[i] = x[i];
    s = s + ads_k[i] * xs[i];
  }
  for (std::int64_t i = 0; i < nc; ++i) {
    results[i] = ((ads_qmax[i] * ads_k[i]) * xs[i]) / (s + 1.0);
  }
}

[[gnu::noinline]] void loadings_plain(double t, const double* x, std::int64_t nc, double* results) {
  loadings<math::PlainOps>(t, x, nc, results);
}

RAVODUDE_WITH_FMA [[gnu::noinline]] void loadings_with_fma(double t, const double* x, std::int64_t nc,
                                                             double* results) {
  loadings<math::FusedOps>(t, x, nc, results);
}

}  // namespace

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
