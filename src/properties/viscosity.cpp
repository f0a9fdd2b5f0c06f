#include "components.h"
#include "math/exp.h"
#include "properties.h"
#include "window.h"

namespace ravodude {
namespace {

// sum of x(i) 10^(vis_b(i) (1/ts - 1/vis_t0(i))) for 0 < nc <= ncomp, with the 10^y of Ops.
template <class Ops>
[[gnu::always_inline]] inline double weighted_sum(double ts, const double* x, std::int64_t nc) {
  double sum = 0.0;
  const double r = 1.0 / ts;
  for (std::int64_t i = 0; i < nc; ++i) {
    const double vis_mu = math::pow10<Ops>(vis_b[i] * (r - 1.0 / vis_t0[i]));
    sum += x[i] * vis_mu;
  }
  return sum;
}

[[gnu::noinline]] double weighted_sum_plain(double ts, const double* x, std::int64_t nc) {
  return weighted_sum<math::PlainOps>(ts, x, nc);
}

RAVODUDE_WITH_FMA [[gnu::noinline]] double weighted_sum_with_fma(double ts, const double* x, std::int64_t nc) {
  return weighted_sum<math::FusedOps>(ts, x, nc);
}

// The window: 10 K <= ts <= 1e8 K, component values zero or of magnitude
// 1e-200 to 1e200.
// - r = 1/T lies in [1e-8, 0.1]; r - 1/vis_t0(i) is zero or at least 2^-79
//   (both are multiples of the ulp of 1e-8), so the exponent y is zero or at
//   least 545.64 2^-79 (above 2^-70) in magnitude, and lies between
//   -3.13 (component 2, T = 1e8 K) and 63.2 (component 3, T = 10 K).
// - 10^y (math/exp.h): 1 + y below 2^-56; otherwise every part of the fast
//   path is zero or above 2^-400; the accurate path switches to the
//   library's environment itself. vis_mu lies in [7.5e-4, 1.3e63].
// - x(i) vis_mu is zero or between 7.5e-204 (above 2^-676) and 1.3e263; the
//   sum is zero or above 2^-728 and at most 4e263; times 0.001 above 2^-738.
constexpr double t_low = 10.0, t_high = 1e8;
constexpr double x_low = 1e-200, x_high = 1e200;

}  // namespace

bool PUGVISC_in_window(const double* ts, const double* x, std::int64_t nc) noexcept {
  bool in = window::inside(window::bits(ts), t_low, t_high);
  for (std::int64_t i = 0; i < nc; ++i) in &= window::zero_or_magnitude_inside(window::bits(x + i), x_low, x_high);
  return in;
}

void PUGVISC(const double* ts, const double* /*unused*/, const double* x,
             const std::int64_t* counts, double* result, std::int64_t* istat) noexcept {
  const std::int64_t nc = counts[0];
  if (!fits_tables(nc)) {
    *istat = 0;
    return;
  }
  double sum = 0.0;
  if (nc > 0) sum = math::has_fma() ? weighted_sum_with_fma(*ts, x, nc) : weighted_sum_plain(*ts, x, nc);
  *result = sum * scale;
  *istat = 1;
}

}  // namespace ravodude
