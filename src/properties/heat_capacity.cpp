#include "components.h"
#include "properties.h"
#include "window.h"

namespace ravodude {
namespace {

// Enthalpy is zero here: 273.15 as it was stored, in single precision.
constexpr double tref = double(273.15f);

// Components are evaluated in pairs in the power form; an odd last one in the
// nested form. The two forms can differ in the last bit, and the published
// results depend on which is used where.
double cp_power(std::int64_t i, double t) {
  const double t2 = t * t;
  const double t3 = t2 * t;
  return ((cpa[i] + cpb[i] * t) + cpc[i] * t2) + cpd[i] * t3;
}

double cp_nested(std::int64_t i, double t) {
  return ((cpd[i] * t + cpc[i]) * t + cpb[i]) * t + cpa[i];
}

// Sum of x(i) cp(i, T) in ascending order; reads ts only when nc > 0.
inline double weighted_cp_sum(const double* ts, const double* x, std::int64_t nc) {
  double sum = 0.0;
  if (nc <= 0) return sum;
  const double t = *ts;
  const bool last_unpaired = nc % 2 == 1;
  for (std::int64_t i = 0; i < nc; ++i) {
    const double cp = (last_unpaired && i == nc - 1) ? cp_nested(i, t) : cp_power(i, t);
    sum += x[i] * cp;
  }
  return sum;
}

// The window of both routines: 10 K <= ts <= 1e8 K, component values zero or
// of magnitude 1e-200 to 1e200.
// - T^2 <= 1e16, T^3 <= 1e24, and every product in cp is at least
//   cpd(1) T >= 1.3e-7 in magnitude (T >= 10).
// - cp: in the power form the terms are at least 1.3e-5 (cpd T^3, above
//   2^-17), so cp is zero or above 2^-69. In the nested form cpd T + cpc is
//   zero or above 2^-75 (terms above 2^-23), times T above 2^-72; plus cpb
//   zero or above 2^-124, times T above 2^-121; plus cpa zero or above
//   2^-173. |cp| <= 7.2e16 (component 3 at 1e8 K).
// - x(i) cp is zero or between 2^-837 (1e-200 is above 2^-665) and 7.2e216;
//   the sum is zero or above 2^-890 and at most 2.2e217; times 0.001 above
//   2^-900.
// - T - 273.1499938964844 is zero or at least 2^-49 (both are multiples of
//   the ulp of 10), at most 1e8: the enthalpy is zero or above 2^-949, and at
//   most 2.2e222.
constexpr double t_low = 10.0, t_high = 1e8;
constexpr double x_low = 1e-200, x_high = 1e200;

bool in_window(const double* ts, const double* x, std::int64_t nc) {
  bool in = window::inside(window::bits(ts), t_low, t_high);
  for (std::int64_t i = 0; i < nc; ++i) in &= window::zero_or_magnitude_inside(window::bits(x + i), x_low, x_high);
  return in;
}

}  // namespace

bool PUGHCAPMCV_in_window(const double* ts, const double* x, std::int64_t nc) noexcept {
  return in_window(ts, x, nc);
}

bool PUGENTHM_in_window(const double* ts, const double* x, std::int64_t nc) noexcept {
  return in_window(ts, x, nc);
}

void PUGHCAPMCV(const double* ts, const double* /*unused*/, const double* x,
                const std::int64_t* counts, double* result, std::int64_t* istat) noexcept {
  const std::int64_t nc = counts[0];
  if (!fits_tables(nc)) {
    *istat = 0;
    return;
  }
  *result = weighted_cp_sum(ts, x, nc) * scale;
  *istat = 1;
}

void PUGENTHM(const double* ts, const double* /*unused*/, const double* x,
              const std::int64_t* counts, double* result, std::int64_t* istat) noexcept {
  const std::int64_t nc = counts[0];
  if (!fits_tables(nc)) {
    *istat = 0;
    return;
  }
  const double t = *ts;
  *result = (weighted_cp_sum(ts, x, nc) * scale) * (t - tref);
  *istat = 1;
}

}  // namespace ravodude
