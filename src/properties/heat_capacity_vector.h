// The molar heat capacity and the molar enthalpy for many states at once:
// PUGHCAPMCV's and PUGENTHM's vector forms, for the engine of the array
// library (src/arrays/engine.h).
//
// Each lane performs exactly the routine's operations, in their order, as
// heat_capacity.cpp runs them: for each component in ascending order its cp
// by the power form, or by the nested form for an odd last component, and
// x(i) cp added to the sum from 0.0; the product with scale; for the
// enthalpy, then the product with (ts - tref). Every operation is an IEEE
// addition, subtraction or multiplication rounded once, as the scalar one:
// no fused multiply-add, which the routines do not use, and these functions
// are compiled for AVX2 alone. A lane is left open, for the caller to finish
// with a call of the export, when its state is outside the routines' window;
// every other one is settled, with the routine's bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "components.h"
#include "math/exp_vector.h"

namespace ravodude::vector {

#if defined(RAVODUDE_VECTOR_AVX2)
// For the states i < n, at ts[i] with component values x[c][i], c < nc,
// 1 <= nc <= ncomp: store the routine's result in result[i] for each state
// inside its window, and the index of every other one in open[], in
// ascending order; return how many those are. They run in the library's
// floating-point environment, which the caller sets; inside the window only
// inexact is raised. Only where available() (viscosity_vector.h).
std::size_t heat_capacity_avx2(const double* ts, const double* const x[ncomp], std::int64_t nc, double* result,
                               std::size_t n, std::uint32_t* open) noexcept;
std::size_t enthalpy_avx2(const double* ts, const double* const x[ncomp], std::int64_t nc, double* result,
                          std::size_t n, std::uint32_t* open) noexcept;
#endif

}  // namespace ravodude::vector
