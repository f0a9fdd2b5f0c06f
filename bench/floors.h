// The floor each export is measured against: the same work (reading the
// positions, the same formulas and the library's own constants in the same
// order, storing the results) written as one plain function, with the export's argument list so
// that a call through a pointer costs what a host's call costs.
//
// The two floors that call exp or 10^y are templates over the maths they use:
// with LibraryMaths they are the module's own work and must give its bits; with
// PlatformMaths they are what a user would write on the C++ runtime.
#pragma once

#include <cmath>
#include <cstdint>

#include "math/exp.h"
#include "properties/components.h"

namespace ravodude_bench {

using namespace ravodude;

// The library's own exp and 10^y inline, as the module calls them, in the
// variant without fused multiply-add, which gives the same bits: a plain
// function has no processor to choose for.
struct LibraryMaths {
  static double exp(double x) noexcept { return math::exp<math::PlainOps>(x); }
  static double pow10(double y) noexcept { return math::pow10<math::PlainOps>(y); }
};

// The platform's: may differ from the module in the last bit on some states.
struct PlatformMaths {
  static double exp(double x) noexcept { return std::exp(x); }
  static double pow10(double y) noexcept { return std::pow(10.0, y); }
};

inline void floor_PUAVMOLW(const double* state, const std::int64_t* counts, double* results, const void*,
                           const std::int64_t* pos, const std::int64_t* respos, std::int64_t* istat) noexcept {
  const double* x = state + (pos[0] - 1);
  double sum = 0.0;
  for (std::int64_t i = 0; i < counts[0]; ++i) sum += x[i] * amw[i];
  results[*respos - 1] = sum;
  *istat = 1;
}

inline double floor_cp_sum(double t, const double* x, std::int64_t nc) {
  double sum = 0.0;
  for (std::int64_t i = 0; i < nc; ++i) {
    double cp;
    if (nc % 2 == 1 && i == nc - 1) {
      cp = ((cpd[i] * t + cpc[i]) * t + cpb[i]) * t + cpa[i];
    } else {
      const double t2 = t * t;
      cp = ((cpa[i] + cpb[i] * t) + cpc[i] * t2) + cpd[i] * (t2 * t);
    }
    sum += x[i] * cp;
  }
  return sum;
}

inline void floor_PUGHCAPMCV(const double* state, const std::int64_t* counts, double* results, const void*,
                             const std::int64_t* pos, const std::int64_t* respos, std::int64_t* istat) noexcept {
  const double t = state[pos[0] - 1];
  results[*respos - 1] = floor_cp_sum(t, state + (pos[2] - 1), counts[0]) * scale;
  *istat = 1;
}

inline void floor_PUGENTHM(const double* state, const std::int64_t* counts, double* results, const void*,
                           const std::int64_t* pos, const std::int64_t* respos, std::int64_t* istat) noexcept {
  const double t = state[pos[0] - 1];
  results[*respos - 1] = (floor_cp_sum(t, state + (pos[2] - 1), counts[0]) * scale) * (t - tref);
  *istat = 1;
}

template <class Maths>
void floor_PUGVISC(const double* state, const std::int64_t* counts, double* results, const void*,
                   const std::int64_t* pos, const std::int64_t* respos, std::int64_t* istat) noexcept {
  const double r = 1.0 / state[pos[0] - 1];
  const double* x = state + (pos[2] - 1);
  double sum = 0.0;
  for (std::int64_t i = 0; i < counts[0]; ++i) sum += x[i] * Maths::pow10(vis_b[i] * (r - 1.0 / vis_t0[i]));
  results[*respos - 1] = sum * scale;
  *istat = 1;
}

// Positive temperatures only: the floor has no diagnostic line. Component 2
// (ads_k0 zero) has no affinity and no loading; its terms are left out, as
// the module leaves them out inside its window.
template <class Maths>
void floor_PUGISOC(const double* state, const std::int64_t* counts, double* results, const void*,
                   const std::int64_t* pos, const std::int64_t* respos, std::int64_t* istat, const void*, const void*,
                   const void*, const void*) noexcept {
  const double t = state[pos[0] - 1];
  const double* x = state + (pos[2] - 1);
  const std::int64_t nc = counts[0];
  const double f = tfactor / std::sqrt(t);
  const double g = neg_gas_constant * t;
  double k[3];
  double s = 0.0;
  for (std::int64_t i = 0; i < nc; ++i) {
    if (ads_k0[i] == 0.0) continue;
    k[i] = ((ads_k0[i] / k0_divisor) * f) * Maths::exp(ads_e[i] / g);
    s = s + k[i] * x[i];
  }
  double* out = results + (*respos - 1);
  for (std::int64_t i = 0; i < nc; ++i) out[i] = ads_k0[i] == 0.0 ? 0.0 : ((ads_qmax[i] * k[i]) * x[i]) / (s + 1.0);
  *istat = 1;
}

}  // namespace ravodude_bench
