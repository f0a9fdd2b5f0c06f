/*
 * ravodude_arrays: the loop of the Python package's array calls, in C.
 *
 * The package loads this library through ctypes beside the module and hands
 * it the address of one of the module's exports; the loop calls that export
 * once per state, exactly as a host does and as the package's single-state
 * path does, so every result keeps the bits of that call. Inputs are read
 * where they lie, at any byte strides (zero for a broadcast axis), as
 * float64, float32 or integers of the platform's byte order; results go
 * straight into a C-ordered array of doubles. Nothing is allocated and no
 * state is kept: any number of threads may run loops at once, each over its
 * own range of states.
 *
 * The module is not linked: this library works with whichever module the
 * package has loaded, and the module keeps exactly its five exports.
 */
#include <stdint.h>
#include <string.h>

#include "ravodude.h"

#if defined(_WIN32)
#  define ARRAYS_API __declspec(dllexport)
#else
#  define ARRAYS_API __attribute__((visibility("default")))
#endif

/* An export's address comes as a data pointer (from ctypes or a loader) and
 * is copied into a function pointer of the same size. */
_Static_assert(sizeof(void *) == sizeof(ravodude_property_fn), "function and data pointers differ");
_Static_assert(sizeof(void *) == sizeof(ravodude_isotherm_fn), "function and data pointers differ");

enum { MAX_DIMS = 64, MAX_COMPONENTS = 3 };

/* What an export reads and writes. */
enum Kind {
  KIND_COMPOSITION = 0, /* the molar mass: component values only, one result */
  KIND_TEMPERATURE = 1, /* temperature and component values, one result */
  KIND_PER_COMPONENT = 2 /* the isotherm: 11 arguments, nc results */
};

/* Element types of the inputs, in the platform's byte order. */
enum Type { F64, F32, I8, I16, I32, I64, U8, U16, U32, U64 };

/* Loads through memcpy: NumPy arrays need not be aligned. */
static double read_value(const char *at, int32_t type) {
#define READ_AS(ctype)        \
  {                           \
    ctype value;              \
    memcpy(&value, at, sizeof value); \
    return (double)value;     \
  }
  switch (type) {
    case F64: READ_AS(double)
    case F32: READ_AS(float)
    case I8: READ_AS(int8_t)
    case I16: READ_AS(int16_t)
    case I32: READ_AS(int32_t)
    case I64: READ_AS(int64_t)
    case U8: READ_AS(uint8_t)
    case U16: READ_AS(uint16_t)
    case U32: READ_AS(uint32_t)
    default: READ_AS(uint64_t)
  }
#undef READ_AS
}

static int valid_type(int32_t type) { return type >= F64 && type <= U64; }

/* A walk in C order over the states [next, end) of an array of `ndim` axes,
 * in runs along the last axis. Each operand has a byte stride per axis. */
typedef struct {
  int32_t ndim;
  const int64_t *shape;
  int64_t index[MAX_DIMS];
  int64_t next, end;
} Walk;

static void walk_start(Walk *walk, int32_t ndim, const int64_t *shape, int64_t begin, int64_t end) {
  walk->ndim = ndim;
  walk->shape = shape;
  walk->next = begin;
  walk->end = end;
  int64_t rest = begin;
  for (int32_t d = ndim - 1; d >= 0; --d) {
    walk->index[d] = shape[d] > 0 ? rest % shape[d] : 0;
    rest = shape[d] > 0 ? rest / shape[d] : 0;
  }
}

/* The length of the next run (0 at the end), and the byte offset of its
 * first state in each of `operands` operands. */
static int64_t walk_run(Walk *walk, int operands, const int64_t *const *strides, int64_t *offsets) {
  if (walk->next >= walk->end) return 0;
  const int32_t last = walk->ndim - 1;
  for (int k = 0; k < operands; ++k) {
    offsets[k] = 0;
    for (int32_t d = 0; d < walk->ndim; ++d) offsets[k] += walk->index[d] * strides[k][d];
  }
  int64_t length = walk->shape[last] - walk->index[last];
  if (length > walk->end - walk->next) length = walk->end - walk->next;
  walk->next += length;
  /* The next run starts at the next row: carry into the outer axes. */
  walk->index[last] = 0;
  for (int32_t d = last - 1; d >= 0; --d) {
    if (++walk->index[d] < walk->shape[d]) break;
    walk->index[d] = 0;
  }
  return length;
}

static int valid_shape(int32_t ndim, const int64_t *shape, int64_t begin, int64_t end) {
  if (ndim < 1 || ndim > MAX_DIMS || begin < 0 || end < begin) return 0;
  int64_t count = 1;
  for (int32_t d = 0; d < ndim; ++d) {
    if (shape[d] < 0 || (shape[d] > 0 && count > INT64_MAX / shape[d])) return 0;
    count *= shape[d];
  }
  return end <= count;
}

/*
 * Calls the export at `routine` once for each state of flat C-order index
 * begin to end - 1 of an array of states of `ndim` axes (at least one) and
 * shape `shape`. The temperature of a state is at t plus the sum of index
 * times t_strides (bytes), not read for KIND_COMPOSITION (t may be NULL);
 * component value c at x plus the index times x_strides over the state axes
 * plus c times x_strides[ndim]. The state's results go to out[index * r] to
 * out[index * r + r - 1], r = nc for KIND_PER_COMPONENT and 1 otherwise.
 *
 * Returns -1 when every call completed (istat = 1); otherwise the flat index
 * of the first state whose call did not, its istat in *istat, the calls
 * after it not made. Returns -2, calling nothing, for arguments it cannot
 * take (a kind, type, shape or range out of bounds, nc not 1 to 3).
 */
ARRAYS_API int64_t ravodude_arrays_evaluate(const void *routine, int32_t kind, int64_t nc,
                                            int32_t ndim, const int64_t *shape,
                                            const char *t, int32_t t_type, const int64_t *t_strides,
                                            const char *x, int32_t x_type, const int64_t *x_strides,
                                            double *out, int64_t begin, int64_t end,
                                            int64_t *istat) {
  if (kind < KIND_COMPOSITION || kind > KIND_PER_COMPONENT || nc < 1 || nc > MAX_COMPONENTS ||
      !valid_type(t_type) || !valid_type(x_type) || !valid_shape(ndim, shape, begin, end))
    return -2;
  ravodude_property_fn property = NULL;
  ravodude_isotherm_fn isotherm = NULL;
  if (kind == KIND_PER_COMPONENT) {
    memcpy(&isotherm, &routine, sizeof isotherm);
  } else {
    memcpy(&property, &routine, sizeof property);
  }
  const int reads_temperature = kind != KIND_COMPOSITION;
  const int64_t result_count = kind == KIND_PER_COMPONENT ? nc : 1;
  /* The state of one call: the temperature, if read, then the component
   * values; positions the routines bind but never read point at element 1. */
  double state[1 + MAX_COMPONENTS];
  const int64_t counts[3] = {nc, 0, 0};
  const int64_t positions[5] = {1, 1, 1 + reads_temperature, 1, 1};
  const int64_t first_result = 1;
  double *const values = state + reads_temperature;
  const int64_t x_component_stride = x_strides[ndim];
  const int64_t x_last_stride = x_strides[ndim - 1];
  const int64_t t_last_stride = reads_temperature ? t_strides[ndim - 1] : 0;

  const int64_t *const strides[2] = {x_strides, reads_temperature ? t_strides : x_strides};
  Walk walk;
  walk_start(&walk, ndim, shape, begin, end);
  int64_t at = begin;
  int64_t offsets[2];
  int64_t length;
  while ((length = walk_run(&walk, 2, strides, offsets)) > 0) {
    const char *x_at = x + offsets[0];
    const char *t_at = reads_temperature ? t + offsets[1] : NULL;
    /* A fixed composition along the run is read once. */
    if (x_last_stride == 0) {
      for (int64_t c = 0; c < nc; ++c) values[c] = read_value(x_at + c * x_component_stride, x_type);
    }
    for (int64_t i = 0; i < length; ++i, ++at) {
      if (x_last_stride != 0) {
        for (int64_t c = 0; c < nc; ++c) values[c] = read_value(x_at + c * x_component_stride, x_type);
        x_at += x_last_stride;
      }
      if (reads_temperature) {
        state[0] = read_value(t_at, t_type);
        t_at += t_last_stride;
      }
      double *results = out + at * result_count;
      int64_t completed = 0;
      if (isotherm) {
        isotherm(state, counts, results, NULL, positions, &first_result, &completed, NULL, NULL,
                 NULL, NULL);
      } else {
        property(state, counts, results, NULL, positions, &first_result, &completed);
      }
      if (completed != 1) {
        *istat = completed;
        return at;
      }
    }
  }
  return -1;
}

/*
 * The flat C-order index, from begin to end - 1, of the first temperature at
 * or below zero (NaN is not) of an array of `ndim` axes, laid out as in
 * ravodude_arrays_evaluate; -1 when there is none, -2 for arguments it
 * cannot take.
 */
ARRAYS_API int64_t ravodude_arrays_first_not_above_zero(int32_t ndim, const int64_t *shape,
                                                        const char *t, int32_t t_type,
                                                        const int64_t *t_strides, int64_t begin,
                                                        int64_t end) {
  if (!valid_type(t_type) || !valid_shape(ndim, shape, begin, end)) return -2;
  const int64_t *const strides[1] = {t_strides};
  const int64_t last_stride = t_strides[ndim - 1];
  Walk walk;
  walk_start(&walk, ndim, shape, begin, end);
  int64_t at = begin;
  int64_t offset;
  int64_t length;
  while ((length = walk_run(&walk, 1, strides, &offset)) > 0) {
    const char *t_at = t + offset;
    for (int64_t i = 0; i < length; ++i, ++at, t_at += last_stride) {
      if (read_value(t_at, t_type) <= 0.0) return at;
    }
  }
  return -1;
}
