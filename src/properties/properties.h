// The property routines. Each takes the addresses the exports bind from the
// host's arrays, stores its result(s) and sets istat; none keeps state.
//
// Beside each, its window (window.h): whether the inputs of a call with
// 1 <= nc <= ncomp are ordinary, with the reason from the routine's
// constants. Inline, so that every export's check costs next to nothing.
#pragma once

#include <cstdint>

#include "fp/fp_rules.h"
#include "window.h"

namespace ravodude {

// Mean molar mass: sum of x(i) amw(i).
void PUAVMOLW(const double* x, const std::int64_t* counts, double* result,
              std::int64_t* istat) noexcept;

// Window: component values zero or of magnitude 1e-200 to 1e200. Each
// product x(i) amw(i) (amw 44.0 to 84.2) then lies between 4.4e-199 (above
// 2^-660) and 8.5e201, so every partial sum is zero or above 2^-712, and at
// most 2.6e202.
inline bool PUAVMOLW_in_window(const double* x, std::int64_t nc) noexcept {
  constexpr double x_low = 1e-200, x_high = 1e200;
  return window::each_component(x, nc, window::ZeroOrMagnitudeInside(x_low, x_high));
}

// Molar heat capacity: 0.001 sum of x(i) cp(i, ts).
void PUGHCAPMCV(const double* ts, const double* unused, const double* x,
                const std::int64_t* counts, double* result, std::int64_t* istat) noexcept;

// Molar enthalpy: heat capacity times (ts - reference temperature).
void PUGENTHM(const double* ts, const double* unused, const double* x,
              const std::int64_t* counts, double* result, std::int64_t* istat) noexcept;

// Window of both (heat_capacity.cpp): 10 K <= ts <= 1e8 K, component values
// zero or of magnitude 1e-200 to 1e200.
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
//   the ulp of 10), at most 1e8: the enthalpy is zero or above 2^-949, and
//   at most 2.2e222.
inline bool PUGHCAPMCV_in_window(const double* ts, const double* x, std::int64_t nc) noexcept {
  constexpr double t_low = 10.0, t_high = 1e8, x_low = 1e-200, x_high = 1e200;
  return window::inside(window::bits(ts), t_low, t_high) &&
         window::each_component(x, nc, window::ZeroOrMagnitudeInside(x_low, x_high));
}
inline bool PUGENTHM_in_window(const double* ts, const double* x, std::int64_t nc) noexcept {
  return PUGHCAPMCV_in_window(ts, x, nc);
}

// Mixture viscosity: 0.001 sum of x(i) 10^(vis_b(i) (1/ts - 1/vis_t0(i))).
void PUGVISC(const double* ts, const double* unused, const double* x,
             const std::int64_t* counts, double* result, std::int64_t* istat) noexcept;

// Window (viscosity.cpp): 10 K <= ts <= 1e8 K, component values zero or of
// magnitude 1e-200 to 1e200.
// - r = 1/T lies in [1e-8, 0.1]; r - 1/vis_t0(i) is zero or at least 2^-79
//   (both are multiples of the ulp of 1e-8), so the exponent y is zero or at
//   least 545.64 2^-79 (above 2^-70) in magnitude, and lies between -3.13
//   (component 2, T = 1e8 K) and 63.2 (component 3, T = 10 K).
// - 10^y (math/exp.h): 1 + y below 2^-56; otherwise every part of the fast
//   path is zero or above 2^-400; the accurate path switches to the
//   library's environment itself. vis_mu lies in [7.5e-4, 1.3e63].
// - x(i) vis_mu is zero or between 7.5e-204 (above 2^-676) and 1.3e263; the
//   sum is zero or above 2^-728 and at most 4e263; times 0.001 above 2^-738.
inline bool PUGVISC_in_window(const double* ts, const double* x, std::int64_t nc) noexcept {
  constexpr double t_low = 10.0, t_high = 1e8, x_low = 1e-200, x_high = 1e200;
  return window::inside(window::bits(ts), t_low, t_high) &&
         window::each_component(x, nc, window::ZeroOrMagnitudeInside(x_low, x_high));
}

// Competitive Langmuir loading of every component, written to results[0 .. nc-1].
// Reports ts <= 0 on standard output, once per component.
void PUGISOC(const double* ts, const double* unused2, const double* x,
             const std::int64_t* counts, const double* unused5,
             const std::int64_t* unused6, const std::int64_t* unused7,
             const double* unused8, double* results, const void* unused10,
             std::int64_t* istat) noexcept;

// Window (adsorption.cpp): component values zero or positive, 1e-100 to
// 1e100 for 100 K <= ts <= 1e8 K and 1e-100 to 1e80 for 10 K <= ts < 100 K.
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
//   <= 2 (ads_k(1) + ads_k(3)) 1e100 (1e80): above 1e-210 (from 100 K up,
//   ratio of values at least 1e-200) and 1e-238 (below, 1e-180, ratio of
//   affinities 1.0e-55); or, where 1 + S < 2, at least half its numerator.
inline bool PUGISOC_in_window(const double* ts, const double* x, std::int64_t nc) noexcept {
  constexpr double t_low = 10.0, t_middle = 100.0, t_high = 1e8;
  constexpr double x_low = 1e-100, x_high = 1e100, x_high_below_middle = 1e80;
  const std::uint64_t t = window::bits(ts);
  const double high = t >= window::bits(t_middle) ? x_high : x_high_below_middle;
  return window::inside(t, t_low, t_high) &&
         window::each_component(x, nc, window::ZeroOrInside(x_low, high));
}

}  // namespace ravodude
