// The loadings for many states at once: PUGISOC's vector form, for the
// engine of the Python array library (src/arrays/engine.h).
//
// Each lane performs exactly the operations of PUGISOC inside its window,
// in their order, as adsorption.cpp runs them with FusedOps: the square
// root, f and g, each adsorbing component's exponent, its exp by the fast
// path (math/exp_vector.h), its affinity and its term of the sum from 0.0,
// then each loading's division by 1 + S; component 2, which never adsorbs,
// gets +0 as there. A lane is left open, for the caller to finish with a
// call of the export, when its state is outside PUGISOC_window (a
// temperature at or below zero among them, whose diagnostic records the
// export then writes) or an exp is not settled by the fast path; so every
// result the vector form gives has the export's bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "components.h"
#include "viscosity_vector.h"

namespace ravodude::vector {

#if defined(RAVODUDE_VECTOR_AVX2)
// For the states i < n, at ts[i] with component values x[c][i], c < nc,
// 1 <= nc <= ncomp: stores PUGISOC's loadings in results[c][i stride], c <
// nc, for each state it settles (stride 1 for columns; or nc, results[c]
// being results[0] + c, for the states' loadings one after the other), and the index of every other one in open[], in
// ascending order; returns how many those are. Runs in the library's
// floating-point environment, which the caller sets; inside the window
// only inexact is raised. Only where available() (viscosity_vector.h).
std::size_t loading_with_fma(const double* ts, const double* const x[ncomp], std::int64_t nc,
                             double* const results[ncomp], std::size_t stride, std::size_t n,
                             std::uint32_t* open) noexcept;
#endif

}  // namespace ravodude::vector
