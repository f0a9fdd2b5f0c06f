#include "components.h"
#include "properties.h"

namespace ravodude {
namespace {

// Components are evaluated in pairs in the power form; an odd last one in the
// nested form. The two forms can differ in the last bit, and the published
// results depend on which is used where.
double cp_power(std::int64_t i, double t) {
  const double t2 = t * t;
  const double t3 = t2 * t;
  return ((cpa[i] + cpb[i] * t) + cpc[i] * t2) + cpd[i] * t3;
}

double cp_nested(std::int64_t i, double t) { return ((cpd[i] * t + cpc[i]) * t + cpb[i]) * t + cpa[i]; }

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

}  // namespace

std::int64_t PUGHCAPMCV(const double* ts, const double* x, std::int64_t nc, double* result) noexcept {
  *result = weighted_cp_sum(ts, x, nc) * scale;
  return 1;
}

std::int64_t PUGENTHM(const double* ts, const double* x, std::int64_t nc, double* result) noexcept {
  const double t = *ts;
  *result = (weighted_cp_sum(ts, x, nc) * scale) * (t - tref);
  return 1;
}

}  // namespace ravodude
