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

// Window: component values zero or of magnitude 2^-512 (7.5e-155) to below
// 2^512 (1.3e154). Each product x(i) amw(i) (amw 44.0 to 84.2) then lies
// between 2^-507 and 2^519, so every partial sum is zero or above 2^-559,
// and below 2^521.
using PUAVMOLW_window = window::Window<window::NoTemperature, window::Scale<-512, 512, window::Sign::either>>;

// Molar heat capacity: 0.001 sum of x(i) cp(i, ts).
void PUGHCAPMCV(const double* ts, const double* unused, const double* x,
                const std::int64_t* counts, double* result, std::int64_t* istat) noexcept;

// Molar enthalpy: heat capacity times (ts - reference temperature).
void PUGENTHM(const double* ts, const double* unused, const double* x,
              const std::int64_t* counts, double* result, std::int64_t* istat) noexcept;

// Window of both (heat_capacity.cpp): 8 K <= ts < 2^27 K (1.3e8 K),
// component values zero or of magnitude 2^-512 to below 2^512.
// - T^2 < 2^54, T^3 < 2^81, and every product in cp is at least
//   cpd(1) T >= 1.05e-7 (above 2^-24) in magnitude.
// - cp: in the power form the terms are at least 6.7e-6 (cpd(1) T^3, above
//   2^-18), so cp is zero or above 2^-70. In the nested form cpd T + cpc is
//   zero or above 2^-76 (terms above 2^-24), times T above 2^-73; plus cpb
//   zero or above 2^-125, times T above 2^-122; plus cpa zero or above
//   2^-174. |cp| < 2^58 (1.7e17, component 3 just below 2^27 K).
// - x(i) cp is zero or between 2^-686 and 2^570; the sum is zero or above
//   2^-738 and below 2^572; times 0.001 above 2^-748.
// - T - 273.1499938964844 is zero or at least 2^-49 (both are multiples of
//   the ulp of 8), below 2^27: the enthalpy is zero or above 2^-797, and
//   below 2^590.
using PUGHCAPMCV_window =
    window::Window<window::Temperature<3, 27>, window::Scale<-512, 512, window::Sign::either>>;
using PUGENTHM_window = PUGHCAPMCV_window;

// Mixture viscosity: 0.001 sum of x(i) 10^(vis_b(i) (1/ts - 1/vis_t0(i))).
void PUGVISC(const double* ts, const double* unused, const double* x,
             const std::int64_t* counts, double* result, std::int64_t* istat) noexcept;

// Window (viscosity.cpp): 8 K <= ts < 2^27 K, component values zero or of
// magnitude 2^-512 to below 2^512.
// - r = 1/T lies in (2^-27, 0.125]; r - 1/vis_t0(i) is zero or at least
//   2^-79 (both are multiples of the ulp of 2^-27), so the exponent y is
//   zero or at least 545.64 2^-79 (above 2^-70) in magnitude, and lies
//   between -3.13 (component 2, just below 2^27 K) and 79.5 (component 3,
//   8 K).
// - 10^y (math/exp.h): 1 + y below 2^-56; otherwise every part of the fast
//   path is zero or above 2^-400; the accurate path switches to the
//   library's environment itself. vis_mu lies in [7.5e-4, 2.9e79], between
//   2^-11 and 2^264.
// - x(i) vis_mu is zero or between 2^-523 and 2^776; the sum is zero or
//   above 2^-575 and below 2^778; times 0.001 above 2^-585.
using PUGVISC_window =
    window::Window<window::Temperature<3, 27>, window::Scale<-512, 512, window::Sign::either>>;

// Competitive Langmuir loading of every component, written to results[0 .. nc-1].
// Reports ts <= 0 on standard output, once per component.
void PUGISOC(const double* ts, const double* unused2, const double* x,
             const std::int64_t* counts, const double* unused5,
             const std::int64_t* unused6, const std::int64_t* unused7,
             const double* unused8, double* results, const void* unused10,
             std::int64_t* istat) noexcept;

// Window (adsorption.cpp): 16 K <= ts < 2^27 K, component values +0 or
// positive, 2^-256 (8.6e-78) to below 2^256 (1.2e77). Negative values are
// left out: 1 + S is exactly 0 for some (nc = 1, T = 300 K, x(1) near
// -1.158e-4). With none, S has no cancellation. Below 16 K the affinity of
// component 3 grows too fast for these values (at 8 K it reaches 4.2e281;
// below about 7.4 K its exp overflows).
// - f = 34/sqrt(T) in (2.9e-3, 8.5], g = -8.3144 T in (-1.2e9, -133]; the
//   exponents ads_e(i)/g are -0 (component 2) or between 2.9e-5 (component
//   1, just below 2^27 K) and 327.0 (component 3, 16 K): exp (math/exp.h)
//   is 1, or computed with every part of its fast path zero or above
//   2^-400 and its accurate path in the library's environment; at most
//   1.0e142. Component 2 left out, every exponent is inside exp's range
//   test (2^-54 to 708), which the routine can skip.
// - The affinities: ads_k(2) = 0; ads_k(1) in [2.6e-5, 4.3e105], ads_k(3)
//   in [9.8e-7, 2.9e139]; ads_k(1)/ads_k(3) at least 1.4e-34 (at 16 K) and
//   ads_k(3)/ads_k(1) at least 0.037.
// - ads_k x(i) and S: zero or between 8.4e-84 and 3.5e216; 1 + S below
//   3.6e216. The numerators (ads_qmax ads_k) x(i) are zero or between
//   3.1e-86 and 1.3e214.
// - Each loading is its numerator over 1 + S: at least half the numerator
//   where 1 + S <= 2 (above 1.5e-86); elsewhere 1 + S <= 2 S <= 4 ads_k(j)
//   x(j) for the larger of the two terms, so the loading is at least
//   ads_qmax(i)/4 (ads_k(i)/ads_k(j)) (x(i)/x(j)) >= 7.2e-4 1.4e-34 2^-512,
//   above 7e-192.
using PUGISOC_window =
    window::Window<window::Temperature<4, 27>, window::Scale<-256, 256, window::Sign::positive>>;

// PUGISOC for a call in its window with 1 <= nc <= ncomp, where it is
// cheaper and gives the same bits (adsorption.cpp).
void PUGISOC_inside_window(const double* ts, const double* x, std::int64_t nc, double* results,
                           std::int64_t* istat) noexcept;

}  // namespace ravodude
