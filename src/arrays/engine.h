/*
 * The engine of the array library: properties of many states at once,
 * several per instruction, with the bits of the module the package ships.
 *
 * The library's vector forms (the *_vector.h beside each routine in
 * src/properties) compute a block of states in the library's floating-point
 * environment, switched once per block; every state they leave open
 * (outside the routine's window, a temperature at or below zero among
 * them, or an estimate that does not settle) is
 * then finished by a call of the module's export, in the caller's
 * environment, as a host calls it. Where the vector
 * forms cannot run (another processor, or one without AVX2 and FMA) the
 * export computes every state. Each engine_* function takes the export
 * that finishes the states, the block's inputs and its results. Nothing is
 * allocated and no state is kept.
 */
#ifndef RAVODUDE_ARRAYS_ENGINE_H
#define RAVODUDE_ARRAYS_ENGINE_H

#include <stdint.h>

#include "ravodude.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The most states of one block. */
enum { ENGINE_BLOCK = 256 };

/*
 * The viscosity of the states i < n (n <= ENGINE_BLOCK) at t[i] with
 * component values x[c][i], c < nc, 1 <= nc <= 3, into results[i], with
 * the bits of a call of `visc`, the shipped module's SU55IF_PUGVISC, which
 * finishes the states left open. Returns -1, or the index of the first
 * state whose call did not complete, its istat in *istat; the results
 * before it are stored.
 */
int64_t engine_viscosity(ravodude_property_fn visc, const double *t, const double *const x[3], int64_t nc,
                         double *results, int64_t n, int64_t *istat);

/*
 * The loadings of the states i < n (n <= ENGINE_BLOCK) at t[i] with
 * component values x[c][i], c < nc, 1 <= nc <= 3, into results[c][i stride]
 * (stride 1 for columns, nc for each state's loadings one after the
 * other), with the bits of a call of `isoc`, the shipped module's SU55IF_PUGISOC, which
 * finishes the states left open and writes the diagnostic records of those
 * at or below zero, in the order of the states. Returns as
 * engine_viscosity.
 */
int64_t engine_loading(ravodude_isotherm_fn isoc, const double *t, const double *const x[3], int64_t nc,
                       double *const results[3], int64_t stride, int64_t n, int64_t *istat);

/* As engine_viscosity for the molar mass (t is not read), the heat capacity and the
 * enthalpy, finished by calls of the shipped module's SU55IF_PUAVMOLW,
 * SU55IF_PUGHCAPMCV and SU55IF_PUGENTHM. */
int64_t engine_molar_mass(ravodude_property_fn avmolw, const double *t, const double *const x[3], int64_t nc,
                          double *results, int64_t n, int64_t *istat);
int64_t engine_heat_capacity(ravodude_property_fn hcapmcv, const double *t, const double *const x[3], int64_t nc,
                             double *results, int64_t n, int64_t *istat);
int64_t engine_enthalpy(ravodude_property_fn enthm, const double *t, const double *const x[3], int64_t nc,
                        double *results, int64_t n, int64_t *istat);

/*
 * The index of the first of ts[i], i < n (n <= ENGINE_BLOCK), at or below
 * zero (NaN is not), tested on the bits as the array loop tests it, four at
 * a time; -1 for none. ENGINE_NOT_SCANNED where the vector forms cannot
 * run, for the loop to test them itself.
 */
enum { ENGINE_NOT_SCANNED = -2 };
int64_t engine_first_not_above_zero(const double *ts, int64_t n);

#ifdef __cplusplus
}
#endif

#endif
