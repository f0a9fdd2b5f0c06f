// The mean molar mass for many states at once: PUAVMOLW's vector form, for
// the engine of the array library (src/arrays/engine.h).
//
// Each lane performs exactly PUAVMOLW's operations, in their order, as
// molar_mass.cpp runs them: x(i) amw(i) added to the sum from 0.0 for each
// component in ascending order, each rounded once (no fused multiply-add;
// compiled for AVX2 alone). A lane is left open, for the caller to finish
// with a call of the export, when a component value is outside the window;
// every other one is settled, with the routine's bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "components.h"
#include "math/exp_vector.h"

namespace ravodude::vector {

#if defined(RAVODUDE_VECTOR_AVX2)
// For the states i < n with component values x[c][i], c < nc,
// 1 <= nc <= ncomp: stores PUAVMOLW's result in result[i] for each state
// inside its window, and the index of every other one in open[], in
// ascending order; returns how many those are. Runs in the library's
// floating-point environment, which the caller sets; inside the window only
// inexact is raised. Only where available() (viscosity_vector.h).
std::size_t molar_mass_avx2(const double* const x[ncomp], std::int64_t nc, double* result, std::size_t n,
                            std::uint32_t* open) noexcept;
#endif

}  // namespace ravodude::vector
