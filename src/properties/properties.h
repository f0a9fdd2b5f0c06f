// The property routines. Each takes the addresses of the inputs it reads,
// bound by its export from the host's arrays, and nc, which its export has
// checked against the tables (fits_tables); it stores its results from
// *result on and returns how many it stored. None keeps state; istat and
// the NaN results' bits are the exports' (interface/).
//
// Beside each, its window (window.h): the inputs of a call with
// window_nc(nc) (components.h) for which the routine may run in the host's
// environment.
// Each is proved for the constants compiled here by the script of
// proofs/ named with it, which reads the bounds from these aliases: a
// wider window must come with a proof of it.
#pragma once

#include <cstdint>

#include "components.h"
#include "diag/diag.h"
#include "fp/fp_rules.h"
#include "window.h"

namespace ravodude {

// Mean molar mass: sum of x(i) amw(i).
std::int64_t PUAVMOLW(const double* x, std::int64_t nc, double* result) noexcept;

// Window: component values zero or of magnitude 2^-512 to below 2^512
// (proofs/molar_mass.g).
using PUAVMOLW_window = window::Window<window::NoTemperature, window::Scale<-512, 512, window::Sign::either>>;

// Molar heat capacity: 0.001 sum of x(i) cp(i, ts).
std::int64_t PUGHCAPMCV(const double* ts, const double* x, std::int64_t nc, double* result) noexcept;

// Molar enthalpy: heat capacity times (ts - reference temperature).
std::int64_t PUGENTHM(const double* ts, const double* x, std::int64_t nc, double* result) noexcept;

// Window of both: 8 K <= ts < 2^27 K, component values as for the molar
// mass (proofs/heat_capacity.g, proofs/enthalpy.g).
using PUGHCAPMCV_window = window::Window<window::Temperature<3, 27>, window::Scale<-512, 512, window::Sign::either>>;
using PUGENTHM_window = PUGHCAPMCV_window;

// Mixture viscosity: 0.001 sum of x(i) 10^(vis_b(i) (1/ts - 1/vis_t0(i))).
std::int64_t PUGVISC(const double* ts, const double* x, std::int64_t nc, double* result) noexcept;

// Window: as the heat capacity's (proofs/viscosity.g).
using PUGVISC_window = window::Window<window::Temperature<3, 27>, window::Scale<-512, 512, window::Sign::either>>;

// Competitive Langmuir loading of every component, written to results[0 .. nc-1].
// For ts <= 0 it formats a record for each component, which its export
// writes on standard output once the call is done.
using IsothermRecords = DiagRecords<ncomp>;
std::int64_t PUGISOC(const double* ts, const double* x, std::int64_t nc, double* results,
                     IsothermRecords& records) noexcept;

// Window: 16 K <= ts < 2^27 K, component values +0 or positive, 2^-256 to
// below 2^256 (proofs/isotherm.g). Inside it component 2's affinity is
// exactly +0 and every other exponent lies inside exp's range test, which
// PUGISOC_inside_window relies on.
using PUGISOC_window = window::Window<window::Temperature<4, 27>, window::Scale<-256, 256, window::Sign::positive>>;

// PUGISOC for a call in its window, where it is cheaper and gives the same
// bits (adsorption.cpp), and has no record.
std::int64_t PUGISOC_inside_window(const double* ts, const double* x, std::int64_t nc, double* results) noexcept;

}  // namespace ravodude
