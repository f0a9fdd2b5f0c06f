/*
 * The array library's C interface, for the front ends that compile it in
 * (the MEX gateway); the Python package reaches the same functions through
 * ctypes in ravodude_arrays.so. ravodude_arrays.c documents each function.
 */
#ifndef RAVODUDE_ARRAYS_H
#define RAVODUDE_ARRAYS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Whether the library holds its engine (engine.h), which computes the
 * viscosity, the loading, the molar mass, the heat capacity and the
 * enthalpy of many states at once with the bits of the export: the Python
 * package's build does; the MEX gateway compiles the library in without it,
 * and calls the export once per state. */
#ifndef RAVODUDE_ARRAYS_ENGINE
#define RAVODUDE_ARRAYS_ENGINE 0
#endif

enum { MAX_DIMS = 64, MAX_COMPONENTS = 3 };

/* What an export reads and writes. */
enum Kind {
  KIND_COMPOSITION = 0,   /* the molar mass: component values only, one result */
  KIND_TEMPERATURE = 1,   /* temperature and component values, one result */
  KIND_PER_COMPONENT = 2, /* the isotherm: 11 arguments, nc results */
  /* As KIND_TEMPERATURE, for the viscosity of the module the package ships
   * only: the engine computes it. Refused without the engine. */
  KIND_ENGINE_VISCOSITY = 3,
  /* As KIND_PER_COMPONENT, for the loading of the module the package ships
   * only: the engine computes it. Refused without the engine. */
  KIND_ENGINE_LOADING = 4,
  /* As KIND_COMPOSITION and KIND_TEMPERATURE, for the molar mass, the heat
   * capacity and the enthalpy of the module the package ships: the engine
   * computes them. Refused without the engine. */
  KIND_ENGINE_MOLAR_MASS = 5,
  KIND_ENGINE_HEAT_CAPACITY = 6,
  KIND_ENGINE_ENTHALPY = 7,
  KIND_LAST = RAVODUDE_ARRAYS_ENGINE ? KIND_ENGINE_ENTHALPY : KIND_PER_COMPONENT
};

/* Element types of the inputs, in the platform's byte order. F80 is the x87
 * extended format of a long double on x86: a 64-bit significand with its
 * integer bit, then 15 bits of exponent and the sign, in the first 10 bytes
 * of its slot. */
enum Type { F64, F32, I8, I16, I32, I64, U8, U16, U32, U64, F16, F80 };

int64_t ravodude_arrays_evaluate(const void *routine, int32_t kind, int64_t nc, int32_t ndim, const int64_t *shape,
                                 const char *t, int32_t t_type, const int64_t *t_strides, const char *x, int32_t x_type,
                                 const int64_t *x_strides, char *out, const int64_t *out_strides, int64_t begin,
                                 int64_t end, int64_t *istat, int64_t *first_cold, int64_t *first_negative);

int64_t ravodude_arrays_first_not_above_zero(int32_t ndim, const int64_t *shape, const char *t, int32_t t_type,
                                             const int64_t *t_strides, int64_t begin, int64_t end);

int64_t ravodude_arrays_to_double(int32_t ndim, const int64_t *shape, const char *from, int32_t type,
                                  const int64_t *strides, double *out, int64_t begin, int64_t end);

#ifdef __cplusplus
}
#endif

#endif
