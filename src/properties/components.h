// The three components' constants, compiled in and never configured.
//
// Several constants came to us as single-precision numbers; they are kept as
// those binary32 values widened to double (double(78.11f) is
// 78.11000061035156, not 78.11), since the published results are computed
// with exactly these bits.
#pragma once

#include <cstdint>

namespace ravodude {

inline constexpr std::int64_t ncomp = 3;

// Molar mass.
inline constexpr double amw[ncomp] = {double(78.11f), double(44.01f), double(84.16f)};

// Heat capacity cp(T) = cpa + cpb T + cpc T^2 + cpd T^3.
inline constexpr double cpa[ncomp] = {double(-54.541f), double(19.795f), double(-33.917f)};
inline constexpr double cpb[ncomp] = {0.6112, 0.07343, 0.4743};
inline constexpr double cpc[ncomp] = {-2.523e-4, -5.601e-5, -3.017e-4};
inline constexpr double cpd[ncomp] = {1.321e-8, 1.715e-8, 7.13e-8};

// Enthalpy is zero at tref: 273.15 as it was stored, in single precision.
inline constexpr double tref = double(273.15f);

// Langmuir adsorption: energy, pre-factor and capacity. Component 2 never adsorbs.
inline constexpr double ads_e[ncomp] = {-32700.0, 0.0, -43500.0};
inline constexpr double ads_k0[ncomp] = {0.0126, 0.0, 0.000473};
inline constexpr double ads_qmax[ncomp] = {0.0029, 0.0, 0.00367};
// The affinity's temperature factor tfactor / sqrt(T).
inline constexpr double tfactor = 34.0;
// Close to, but not, sqrt(2); the published affinities use exactly this.
inline constexpr double k0_divisor = 1.4142229858657438;
// The gas constant as it was stored, in single precision, negated.
inline constexpr double neg_gas_constant = double(-8.3144f);

// Viscosity mu(T) = 10^(vis_b (1/T - 1/vis_t0)).
inline constexpr double vis_t0[ncomp] = {265.34, 185.24, 290.84};
inline constexpr double vis_b[ncomp] = {545.64, 578.08, 653.62};

// Scale from the tables' units to the results'.
inline constexpr double scale = 0.001;

// The tables have rows for components 1 to ncomp only; a routine asked for
// more reads no row and reports itself not completed.
constexpr bool fits_tables(std::int64_t nc) { return nc <= ncomp; }

// The calls that a routine may run inside its window (window.h) have
// 1 <= nc <= ncomp: each of its components has a row, and it has one at
// least. nc - 1 taken unsigned puts the range in one comparison, with
// nc <= 0 at the far end.
constexpr std::uint64_t window_nc_offset(std::int64_t nc) { return static_cast<std::uint64_t>(nc) - 1u; }
constexpr bool window_nc(std::int64_t nc) { return window_nc_offset(nc) < std::uint64_t{ncomp}; }
static_assert(window_nc(1) && window_nc(ncomp) && !window_nc(0) && !window_nc(ncomp + 1));
static_assert(fits_tables(ncomp) && !fits_tables(ncomp + 1));

// In code that runs only for such calls, lets the compiler know it.
[[gnu::always_inline]] inline void assume_window_nc(std::int64_t nc) noexcept {
  if (!window_nc(nc)) __builtin_unreachable();
}

}  // namespace ravodude
