// The property routines. Each takes the addresses the exports bind from the
// host's arrays, stores its result(s) and sets istat; none keeps state.
#pragma once

#include <cstdint>

#include "fp/fp_rules.h"

namespace ravodude {

// Mean molar mass: sum of x(i) amw(i).
void PUAVMOLW(const double* x, const std::int64_t* counts, double* result,
              std::int64_t* istat) noexcept;

// Molar heat capacity: 0.001 sum of x(i) cp(i, ts).
void PUGHCAPMCV(const double* ts, const double* unused, const double* x,
                const std::int64_t* counts, double* result, std::int64_t* istat) noexcept;

// Molar enthalpy: heat capacity times (ts - reference temperature).
void PUGENTHM(const double* ts, const double* unused, const double* x,
              const std::int64_t* counts, double* result, std::int64_t* istat) noexcept;

// Mixture viscosity: 0.001 sum of x(i) 10^(vis_b(i) (1/ts - 1/vis_t0(i))).
void PUGVISC(const double* ts, const double* unused, const double* x,
             const std::int64_t* counts, double* result, std::int64_t* istat) noexcept;

// Competitive Langmuir loading of every component, written to results[0 .. nc-1].
// Reports ts <= 0 on standard output, once per component.
void PUGISOC(const double* ts, const double* unused2, const double* x,
             const std::int64_t* counts, const double* unused5,
             const std::int64_t* unused6, const std::int64_t* unused7,
             const double* unused8, double* results, const void* unused10,
             std::int64_t* istat) noexcept;

}  // namespace ravodude
