// The mixture viscosity for many states at once: PUGVISC's vector form, for
// the engine of the Python array library (src/arrays/engine.h).
//
// Each lane performs exactly PUGVISC's operations, in its order, as
// viscosity.cpp runs them with FusedOps: 1.0 / ts, each component's 10^y
// by its fast path (math/exp_vector.h), the weighted sum from 0.0 and
// the scale. A lane is left open, for the caller to finish with a call of
// the export, when its state is outside PUGVISC_window or a component's
// 10^y is not settled by the fast path; so every result the vector form
// gives has the export's bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "components.h"
#include "math/exp_vector.h"
#include "window_vector.h"

namespace ravodude::vector {

// Whether viscosity_with_fma can run on this processor: x86-64 Linux with
// AVX2 and FMA. Elsewhere every state is left to the export.
bool available() noexcept;

#if defined(RAVODUDE_VECTOR_AVX2)
// For the states i < n, at ts[i] with component values x[c][i], c < nc,
// 1 <= nc <= ncomp: stores PUGVISC's result in result[i] for each state it
// settles, and the index of every other one in open[], in ascending order;
// returns how many those are. Runs in the library's floating-point
// environment, which the caller sets; inside the window only inexact is
// raised. Only where available().
std::size_t viscosity_with_fma(const double* ts, const double* const x[ncomp], std::int64_t nc, double* result,
                               std::size_t n, std::uint32_t* open) noexcept;
#endif

}  // namespace ravodude::vector
