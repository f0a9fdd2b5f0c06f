/*
 * ravodude_arrays: the loop of the front ends' array calls, in C.
 *
 * The Python package loads this library through ctypes beside the module,
 * the MEX gateway compiles it in (ravodude_arrays.h); each hands it the
 * address of one of the module's exports, and the loop calls that export
 * once per state, exactly as a host does and as the package's single-state
 * path does, so every result keeps the bits of that call. Inputs are read
 * where they lie, at any byte strides (zero for a broadcast axis), as
 * float16, float32, float64, x87 long double or integers of any width, of
 * the platform's byte order, and converted on their bits to the nearest
 * double, the same in any floating-point environment; results go into an
 * array of doubles at any strides. Nothing is allocated and no state is
 * kept: any number of threads may run loops at once, each over its own
 * range of states.
 *
 * The module is not linked: this library works with whichever module the
 * package has loaded, and the module keeps exactly its five exports.
 */
#include <stdint.h>
#include <string.h>

#include "ravodude.h"
#include "ravodude_arrays.h"
#if RAVODUDE_ARRAYS_ENGINE
#include "engine.h"
#endif

#if defined(_WIN32)
#define ARRAYS_API __declspec(dllexport)
#else
#define ARRAYS_API __attribute__((visibility("default")))
#endif

/* An export's address comes as a data pointer (from ctypes or a loader) and
 * is copied into a function pointer of the same size. */
_Static_assert(sizeof(void *) == sizeof(ravodude_property_fn), "function and data pointers differ");
_Static_assert(sizeof(void *) == sizeof(ravodude_isotherm_fn), "function and data pointers differ");

/*
 * Every input reaches the module as the double nearest to it, whatever
 * floating-point environment the calling thread has set. A conversion by
 * the processor would depend on it: flush-to-zero and denormals-are-zero
 * turn float32 subnormals into zero, and integers beyond 2^53, like long
 * doubles, round in the thread's rounding mode. So every conversion that
 * could round or meet a subnormal is made on the bits, with integers only;
 * the rest (small integers, normal float32) are exact in any mode.
 */
static const uint64_t SIGN = UINT64_C(1) << 63, QUIET = UINT64_C(1) << 51, INFINITY_BITS = UINT64_C(0x7ff) << 52,
                      FRACTION = (UINT64_C(1) << 52) - 1;

static double from_bits(uint64_t bits) {
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

/* The double nearest to m * 2^e, ties to even, with `sign` (0 or SIGN). */
static double nearest(uint64_t sign, uint64_t m, int32_t e) {
  if (m == 0) return from_bits(sign);
  int32_t length = 0; /* of m in bits */
  for (uint64_t rest = m; rest != 0; rest >>= 1) ++length;
  const int32_t top = e + length - 1; /* the exponent of m's leading bit */
  if (top > 1023) return from_bits(sign | INFINITY_BITS);
  int32_t lsb = top - 52; /* the exponent of the result's last bit */
  if (lsb < -1074) lsb = -1074;
  const int32_t shift = lsb - e;
  uint64_t q;
  if (shift <= 0) {
    q = m << -shift; /* exact: at most 53 bits */
  } else if (shift > 64) {
    q = 0; /* below half of the smallest subnormal */
  } else if (shift == 64) {
    q = (uint64_t)(m > (UINT64_C(1) << 63)); /* a tie rounds to the even 0 */
  } else {
    q = m >> shift;
    const uint64_t rest = m & ((UINT64_C(1) << shift) - 1), half = UINT64_C(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1))) ++q;
  }
  if (q >> 53) { /* rounded up to the next power of two */
    q >>= 1;
    ++lsb;
  }
  if (q < (UINT64_C(1) << 52)) return from_bits(sign | q); /* subnormal or zero */
  const uint64_t biased = (uint64_t)(lsb + 52 + 1023);
  if (biased >= 0x7ff) return from_bits(sign | INFINITY_BITS);
  return from_bits(sign | biased << 52 | (q & FRACTION));
}

/* A binary format's infinity or NaN: as the processor converts it, a
 * signalling NaN made quiet, sign and payload kept. */
static double special(uint64_t sign, uint64_t fraction_at_top) {
  return from_bits(sign | INFINITY_BITS | fraction_at_top | (fraction_at_top ? QUIET : 0));
}

static double from_f32(uint32_t b) {
  /* A normal float32 widens exactly, raising nothing, in any environment:
   * the processor's conversion, the quickest. */
  if ((b & 0x7f800000u) - 0x00800000u < 0x7f000000u) {
    float value;
    memcpy(&value, &b, sizeof value);
    return (double)value;
  }
  const uint64_t sign = (uint64_t)(b >> 31) << 63;
  const uint32_t exponent = (b >> 23) & 0xff, fraction = b & 0x7fffff;
  if (exponent == 0xff) return special(sign, (uint64_t)fraction << 29);
  return nearest(sign, fraction, -149); /* zero or subnormal */
}

static double from_f16(uint16_t b) {
  const uint64_t sign = (uint64_t)(b >> 15) << 63;
  const uint32_t exponent = (b >> 10) & 0x1f, fraction = b & 0x3ffu;
  if (exponent == 0x1f) return special(sign, (uint64_t)fraction << 42);
  if (exponent == 0) return nearest(sign, fraction, -24);
  return from_bits(sign | (uint64_t)(exponent + 1023 - 15) << 52 | (uint64_t)fraction << 42);
}

static double from_f80(uint64_t significand, uint16_t sign_exponent) {
  const uint64_t sign = (uint64_t)(sign_exponent >> 15) << 63;
  const int32_t exponent = sign_exponent & 0x7fff;
  if (exponent == 0x7fff) {
    /* The integer bit is not part of a NaN's payload. */
    const uint64_t payload = significand & ~SIGN;
    return special(sign, payload ? (payload >> 11) | QUIET : 0);
  }
  /* A denormal's exponent is that of the smallest normal. */
  return nearest(sign, significand, (exponent ? exponent : 1) - 16383 - 63);
}

static const int64_t EXACT_LIMIT = INT64_C(1) << 53; /* every integer up to it is a double */

static double from_i64(int64_t v) {
  if (v >= -EXACT_LIMIT && v <= EXACT_LIMIT) return (double)v;
  return v < 0 ? nearest(SIGN, 0 - (uint64_t)v, 0) : nearest(0, (uint64_t)v, 0);
}

static double from_u64(uint64_t v) { return v <= (uint64_t)EXACT_LIMIT ? (double)v : nearest(0, v, 0); }

/* Loads through memcpy: NumPy arrays need not be aligned. */
static double read_value(const char *at, int32_t type) {
#define LOAD(ctype) \
  ctype value;      \
  memcpy(&value, at, sizeof value);
  switch (type) {
    case F64: {
      LOAD(double) return value;
    }
    case F32: {
      LOAD(uint32_t) return from_f32(value);
    }
    case F16: {
      LOAD(uint16_t) return from_f16(value);
    }
    case F80: {
      uint64_t significand;
      uint16_t sign_exponent;
      memcpy(&significand, at, sizeof significand);
      memcpy(&sign_exponent, at + sizeof significand, sizeof sign_exponent);
      return from_f80(significand, sign_exponent);
    }
    case I8: {
      LOAD(int8_t) return (double)value;
    }
    case I16: {
      LOAD(int16_t) return (double)value;
    }
    case I32: {
      LOAD(int32_t) return (double)value;
    }
    case I64: {
      LOAD(int64_t) return from_i64(value);
    }
    case U8: {
      LOAD(uint8_t) return (double)value;
    }
    case U16: {
      LOAD(uint16_t) return (double)value;
    }
    case U32: {
      LOAD(uint32_t) return (double)value;
    }
    default: {
      LOAD(uint64_t) return from_u64(value);
    }
  }
#undef LOAD
}

/* read_value with float64, the common case, inline: the loops read a value
 * per state, and a call per value cost them about a nanosecond a state. */
static inline double read_input(const char *at, int32_t type) {
  if (type != F64) return read_value(at, type);
  double value;
  memcpy(&value, at, sizeof value);
  return value;
}

/* At or below zero, NaN not, tested on the bits: a comparison would take a
 * subnormal for zero under denormals-are-zero, and trap on NaN when the
 * invalid exception is unmasked. */
static int not_above_zero(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  const uint64_t magnitude = bits & ~SIGN;
  return magnitude == 0 || ((bits & SIGN) && magnitude <= INFINITY_BITS);
}

/* Above zero up to +inf, NaN not, on the bits, for the same reasons. */
static int above_zero(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits - 1 < INFINITY_BITS;
}

/* Below zero, as x < 0 is: -0.0 and NaN not; on the bits, for the same
 * reasons. */
static int below_zero(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits > SIGN && bits <= (SIGN | INFINITY_BITS);
}

static int any_below_zero(const double *values, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    if (below_zero(values[i])) return 1;
  }
  return 0;
}

static int valid_type(int32_t type) { return type >= F64 && type <= F80; }

/* The loop reads the component values of STATE_BLOCK states before it
 * calls the export for the first of them. An export that loads two values
 * at once from a state the loop has just stored value by value, as the
 * molar mass loads x(1) and x(2), waits until those stores are done: about
 * 5 ns a state. */
enum { STATE_BLOCK = 32 };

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

#if RAVODUDE_ARRAYS_ENGINE
/* Whether doubles at p may be used through a pointer to double. */
static int in_place(const char *p) { return (uintptr_t)p % _Alignof(double) == 0; }

/* n values from `from` on, `stride` bytes apart, converted as read_input
 * converts them. */
static void read_values(double *to, int64_t n, const char *from, int64_t stride, int32_t type) {
  for (int64_t i = 0; i < n; ++i, from += stride) to[i] = read_input(from, type);
}

/*
 * A run of `length` states, the first of flat index `at`, through the
 * engine in blocks: each input converted as for a call of the export, the
 * results copied out, result r of a state out_result_stride bytes after
 * result 0 (KIND_ENGINE_LOADING). `routine` is the export of `kind`; t_at is
 * NULL for a routine that reads no temperature (KIND_ENGINE_MOLAR_MASS).
 * Returns -1, or the flat index of the first state whose call did not
 * complete, its istat in *istat.
 */
typedef int64_t (*EngineBlock)(ravodude_property_fn routine, const double *t, const double *const x[3], int64_t nc,
                               double *results, int64_t n, int64_t *istat);

/* The engine's function for a kind of one result per state; NULL for the
 * loading and the loop's kinds. */
static EngineBlock engine_block(int32_t kind) {
  switch (kind) {
    case KIND_ENGINE_VISCOSITY:
      return engine_viscosity;
    case KIND_ENGINE_MOLAR_MASS:
      return engine_molar_mass;
    case KIND_ENGINE_HEAT_CAPACITY:
      return engine_heat_capacity;
    case KIND_ENGINE_ENTHALPY:
      return engine_enthalpy;
    default:
      return NULL;
  }
}

static int64_t engine_run(const void *routine, int32_t kind, int64_t nc, int64_t length, const char *t_at,
                          int32_t t_type, int64_t t_stride, const char *x_at, int32_t x_type,
                          int64_t x_component_stride, int64_t x_stride, char *out_at, int64_t out_stride,
                          int64_t out_result_stride, int64_t at, int64_t *istat, int64_t *first_cold,
                          int64_t *first_negative) {
  double t[ENGINE_BLOCK], x[MAX_COMPONENTS][ENGINE_BLOCK], results[MAX_COMPONENTS][ENGINE_BLOCK];
  const double *const columns[MAX_COMPONENTS] = {x[0], x[1], x[2]};
  const int loading = kind == KIND_ENGINE_LOADING;
  const int64_t result_count = loading ? nc : 1;
  const EngineBlock compute = engine_block(kind);
  ravodude_property_fn property = NULL;
  ravodude_isotherm_fn isoc = NULL;
  if (loading) {
    memcpy(&isoc, &routine, sizeof isoc);
  } else {
    memcpy(&property, &routine, sizeof property);
  }
  /* A fixed composition along the run is read once. */
  if (x_stride == 0) {
    for (int64_t c = 0; c < nc; ++c) {
      x[c][0] = read_input(x_at + c * x_component_stride, x_type);
      for (int64_t i = 1; i < ENGINE_BLOCK; ++i) x[c][i] = x[c][0];
    }
  }
  /* Contiguous aligned doubles, the common case, are used where they lie. */
  const int t_in_place = t_at && t_type == F64 && t_stride == sizeof(double) && in_place(t_at);
  /* As are the states' results one after the other, as the package's arrays
   * hold them. */
  const int out_in_place =
      in_place(out_at) && (loading ? out_result_stride == sizeof(double) && out_stride == nc * (int64_t)sizeof(double)
                                   : out_stride == sizeof(double));
  for (int64_t done = 0; done < length; done += ENGINE_BLOCK) {
    const int64_t block = length - done < ENGINE_BLOCK ? length - done : ENGINE_BLOCK;
    const double *ts = t_at ? t : NULL;
    if (t_in_place) {
      ts = (const double *)(const void *)(t_at + done * t_stride);
    } else if (t_at) {
      read_values(t, block, t_at + done * t_stride, t_stride, t_type);
    }
    for (int64_t c = 0; c < nc && x_stride != 0; ++c)
      read_values(x[c], block, x_at + done * x_stride + c * x_component_stride, x_stride, x_type);
    if (t_at && first_cold && *first_cold < 0) {
      int64_t cold = engine_first_not_above_zero(ts, block);
      for (int64_t i = 0; i < block && cold == ENGINE_NOT_SCANNED; ++i) {
        if (not_above_zero(ts[i])) cold = i;
      }
      if (cold >= 0) *first_cold = at + done + cold;
    }
    if (first_negative && *first_negative < 0) {
      /* A fixed composition is every state's: its first state tells. */
      const int64_t distinct = x_stride != 0 ? block : 1;
      for (int64_t i = 0; i < distinct; ++i) {
        double values[MAX_COMPONENTS];
        for (int64_t c = 0; c < nc; ++c) values[c] = x[c][i];
        if (any_below_zero(values, nc)) {
          *first_negative = at + done + i;
          break;
        }
      }
    }
    double *to[MAX_COMPONENTS] = {results[0], results[1], results[2]};
    if (out_in_place) {
      double *const first = (double *)(void *)(out_at + done * out_stride);
      for (int64_t r = 0; r < result_count; ++r) to[r] = first + r;
    }
    const int64_t failed = loading ? engine_loading(isoc, ts, columns, nc, to, out_in_place ? nc : 1, block, istat)
                                   : compute(property, ts, columns, nc, to[0], block, istat);
    const int64_t stored = failed >= 0 ? failed : block;
    for (int64_t i = 0; i < stored && !out_in_place; ++i) {
      for (int64_t r = 0; r < result_count; ++r)
        memcpy(out_at + (done + i) * out_stride + r * out_result_stride, results[r] + i, sizeof results[r][i]);
    }
    if (failed >= 0) return at + done + failed;
  }
  return -1;
}
#endif

/*
 * Calls the export at `routine` once for each state of flat C-order index
 * begin to end - 1 of an array of states of `ndim` axes (at least one) and
 * shape `shape`. The temperature of a state is at t plus the sum of index
 * times t_strides (bytes), not read for KIND_COMPOSITION (t may be NULL);
 * component value c at x plus the index times x_strides over the state axes
 * plus c times x_strides[ndim]. The state's results go to out plus the index
 * times out_strides, result r (r < nc for KIND_PER_COMPONENT and
 * KIND_ENGINE_LOADING, else r = 0)
 * r times out_strides[ndim] further on; out_strides[ndim] is read only for
 * KIND_PER_COMPONENT and KIND_ENGINE_LOADING. Results are copied there from
 * the call's own array, so out needs no alignment. For
 * KIND_ENGINE_VISCOSITY and KIND_ENGINE_LOADING, `routine` is the shipped
 * module's SU55IF_PUGVISC or SU55IF_PUGISOC, and the engine computes the
 * states with the bits of its calls; so for KIND_ENGINE_MOLAR_MASS (which
 * reads no temperature), KIND_ENGINE_HEAT_CAPACITY and KIND_ENGINE_ENTHALPY
 * with its SU55IF_PUAVMOLW, SU55IF_PUGHCAPMCV and SU55IF_PUGENTHM.
 *
 * Returns -1 when every call completed (istat = 1); otherwise the flat index
 * of the first state whose call did not, its istat in *istat, the calls
 * after it not made. Unless first_cold is NULL, *first_cold receives the
 * flat index of the first state called whose temperature is at or below
 * zero (NaN is not), -1 for none; unless first_negative is NULL,
 * *first_negative the flat index of the first state called with a
 * component value below zero (-0.0 and NaN are not), -1 for none. Returns
 * -2, calling nothing, for
 * arguments it cannot take (a kind, type, shape or range out of bounds, nc
 * not 1 to 3).
 */
ARRAYS_API int64_t ravodude_arrays_evaluate(const void *routine, int32_t kind, int64_t nc, int32_t ndim,
                                            const int64_t *shape, const char *t, int32_t t_type,
                                            const int64_t *t_strides, const char *x, int32_t x_type,
                                            const int64_t *x_strides, char *out, const int64_t *out_strides,
                                            int64_t begin, int64_t end, int64_t *istat, int64_t *first_cold,
                                            int64_t *first_negative) {
  if (kind < KIND_COMPOSITION || kind > KIND_LAST || nc < 1 || nc > MAX_COMPONENTS || !valid_type(t_type) ||
      !valid_type(x_type) || !valid_shape(ndim, shape, begin, end))
    return -2;
  ravodude_property_fn property = NULL;
  ravodude_isotherm_fn isotherm = NULL;
  if (kind == KIND_PER_COMPONENT || kind == KIND_ENGINE_LOADING) {
    memcpy(&isotherm, &routine, sizeof isotherm);
  } else {
    memcpy(&property, &routine, sizeof property);
  }
  const int reads_temperature = kind != KIND_COMPOSITION && kind != KIND_ENGINE_MOLAR_MASS;
  const int per_component = kind == KIND_PER_COMPONENT || kind == KIND_ENGINE_LOADING;
  const int64_t result_count = per_component ? nc : 1;
  /* The states of a block of calls, each the temperature, if read, then the
   * component values; positions the routines bind but never read point at
   * element 1. */
  double states[STATE_BLOCK][1 + MAX_COMPONENTS];
  double results[MAX_COMPONENTS];
  const int64_t counts[3] = {nc, 0, 0};
  const int64_t positions[5] = {1, 1, 1 + reads_temperature, 1, 1};
  const int64_t first_result = 1;
  const int64_t x_component_stride = x_strides[ndim];
  const int64_t x_last_stride = x_strides[ndim - 1];
  const int64_t t_last_stride = reads_temperature ? t_strides[ndim - 1] : 0;
  const int64_t out_result_stride = per_component ? out_strides[ndim] : 0;
  const int64_t out_last_stride = out_strides[ndim - 1];
  if (first_cold) *first_cold = -1;
  if (first_negative) *first_negative = -1;

  const int64_t *const strides[3] = {x_strides, out_strides, reads_temperature ? t_strides : x_strides};
  Walk walk;
  walk_start(&walk, ndim, shape, begin, end);
  int64_t at = begin;
  int64_t offsets[3];
  int64_t length;
  while ((length = walk_run(&walk, 3, strides, offsets)) > 0) {
    const char *x_at = x + offsets[0];
    char *out_at = out + offsets[1];
    const char *t_at = reads_temperature ? t + offsets[2] : NULL;
#if RAVODUDE_ARRAYS_ENGINE
    /* Every kind from KIND_ENGINE_VISCOSITY on is the engine's. */
    if (kind >= KIND_ENGINE_VISCOSITY) {
      const int64_t failed =
          engine_run(routine, kind, nc, length, t_at, t_type, t_last_stride, x_at, x_type, x_component_stride,
                     x_last_stride, out_at, out_last_stride, out_result_stride, at, istat, first_cold, first_negative);
      if (failed >= 0) return failed;
      at += length;
      continue;
    }
#endif
    /* A fixed composition along the run is read and tested once, and
     * stored once in each state of the block: a test per state of the same
     * values cost the loop about 2 ns a state. A varying one is read a
     * block at a time, and each state tested as it is called. */
    if (x_last_stride == 0) {
      double fixed[MAX_COMPONENTS];
      for (int64_t c = 0; c < nc; ++c) fixed[c] = read_input(x_at + c * x_component_stride, x_type);
      if (first_negative && *first_negative < 0 && any_below_zero(fixed, nc)) *first_negative = at;
      for (int64_t i = 0; i < length && i < STATE_BLOCK; ++i)
        memcpy(states[i] + reads_temperature, fixed, (size_t)nc * sizeof fixed[0]);
    }
    for (int64_t done = 0; done < length; done += STATE_BLOCK) {
      const int64_t block = length - done < STATE_BLOCK ? length - done : STATE_BLOCK;
      for (int64_t i = 0; i < block && x_last_stride != 0; ++i, x_at += x_last_stride) {
        for (int64_t c = 0; c < nc; ++c)
          states[i][reads_temperature + c] = read_input(x_at + c * x_component_stride, x_type);
      }
      for (int64_t i = 0; i < block; ++i, ++at, out_at += out_last_stride) {
        double *const state = states[i];
        if (x_last_stride != 0 && first_negative && *first_negative < 0 &&
            any_below_zero(state + reads_temperature, nc))
          *first_negative = at;
        if (reads_temperature) {
          state[0] = read_input(t_at, t_type);
          t_at += t_last_stride;
          if (first_cold && *first_cold < 0 && not_above_zero(state[0])) *first_cold = at;
        }
        int64_t completed = 0;
        if (isotherm) {
          isotherm(state, counts, results, NULL, positions, &first_result, &completed, NULL, NULL, NULL, NULL);
        } else {
          property(state, counts, results, NULL, positions, &first_result, &completed);
        }
        if (completed != 1) {
          *istat = completed;
          return at;
        }
        for (int64_t r = 0; r < result_count; ++r) {
          memcpy(out_at + r * out_result_stride, results + r, sizeof results[r]);
        }
      }
    }
  }
  return -1;
}

/*
 * Reads the elements of flat C-order index begin to end - 1 of one array of
 * `ndim` axes, laid out as t in ravodude_arrays_evaluate, as the doubles the
 * loop would pass to the module. With `out` it stores them from out[begin]
 * on and returns -1; without, it stores nothing and returns the index of
 * the first that is at or below zero (NaN is not), -1 for none.
 */
static int64_t read_array(int32_t ndim, const int64_t *shape, const char *from, int32_t type, const int64_t *strides,
                          int64_t begin, int64_t end, double *out) {
  const int64_t *const walk_strides[1] = {strides};
  const int64_t last_stride = strides[ndim - 1];
  Walk walk;
  walk_start(&walk, ndim, shape, begin, end);
  int64_t at = begin;
  int64_t offset;
  int64_t length;
  while ((length = walk_run(&walk, 1, walk_strides, &offset)) > 0) {
    const char *from_at = from + offset;
    for (int64_t i = 0; i < length; ++i, ++at, from_at += last_stride) {
      const double value = read_input(from_at, type);
      if (out) {
        out[at] = value;
      } else if (not_above_zero(value)) {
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
ARRAYS_API int64_t ravodude_arrays_first_not_above_zero(int32_t ndim, const int64_t *shape, const char *t,
                                                        int32_t t_type, const int64_t *t_strides, int64_t begin,
                                                        int64_t end) {
  if (!valid_type(t_type) || !valid_shape(ndim, shape, begin, end)) return -2;
  return read_array(ndim, shape, t, t_type, t_strides, begin, end, NULL);
}

/*
 * Converts the elements of flat C-order index begin to end - 1 of an array
 * laid out as t in ravodude_arrays_evaluate into the doubles that the loop
 * would pass to the module, stored from out[begin] on. Returns -1, or -2,
 * writing nothing, for arguments it cannot take.
 */
ARRAYS_API int64_t ravodude_arrays_to_double(int32_t ndim, const int64_t *shape, const char *from, int32_t type,
                                             const int64_t *strides, double *out, int64_t begin, int64_t end) {
  if (!valid_type(type) || !valid_shape(ndim, shape, begin, end)) return -2;
  return read_array(ndim, shape, from, type, strides, begin, end, out);
}

/*
 * One state, for the package's single-state path: the export at call[0]
 * (an address as an integer), of kind call[1] (KIND_COMPOSITION or
 * KIND_TEMPERATURE), with call[2] component values, 1 to 3. `values` holds
 * the doubles of the state in the machine's order, unaligned: the
 * temperature (not for KIND_COMPOSITION), then the call[2] component values.
 * The state lives on this call's stack: nothing is shared between calls or
 * threads.
 *
 * Returns the export's result. Returns a quiet NaN, calling nothing, for a
 * temperature at or below zero or NaN, or a component value below zero
 * (which the package warns of or refuses on its general path), and when the
 * call did not complete: the
 * package hands any NaN to its general path, which tells these apart from a
 * NaN result.
 */
ARRAYS_API double ravodude_arrays_one(const int64_t *call, const char *values) {
  const int64_t kind = call[1], nc = call[2];
  const double nan = from_bits(INFINITY_BITS | QUIET);
  if (nc < 1 || nc > MAX_COMPONENTS || (kind != KIND_COMPOSITION && kind != KIND_TEMPERATURE)) return nan;
  const int reads_temperature = kind == KIND_TEMPERATURE;
  double state[1 + MAX_COMPONENTS] = {0.0, 0.0, 0.0, 0.0};
  memcpy(state + !reads_temperature, values, (size_t)(nc + reads_temperature) * sizeof state[0]);
  if ((reads_temperature && !above_zero(state[0])) || any_below_zero(state + 1, nc)) return nan;
  ravodude_property_fn property;
  const void *routine = (const void *)(intptr_t)call[0];
  memcpy(&property, &routine, sizeof property);
  const int64_t counts[3] = {nc, 0, 0};
  /* The temperature is element 1, x(1) element 2, pos(2) names an element
   * never read; the molar mass reads x(1) at pos(1). */
  const int64_t positions[5] = {1 + !reads_temperature, 1, 2, 1, 1};
  const int64_t first_result = 1;
  double result = 0.0;
  int64_t completed = 0;
  property(state, counts, &result, NULL, positions, &first_result, &completed);
  return completed == 1 ? result : nan;
}

/* The isotherm's results for one state, one per component. */
typedef struct {
  double q[MAX_COMPONENTS];
} Loadings;

/*
 * One state of the isotherm at call[0] (an address as an integer), with
 * call[2] component values, 1 to 3, after the temperature in `values`, as
 * ravodude_arrays_one. q[0] is a quiet NaN, calling nothing, for a
 * temperature at or below zero or NaN or a component value below zero, and
 * when the call did not complete.
 */
ARRAYS_API Loadings ravodude_arrays_one_isotherm(const int64_t *call, const char *values) {
  Loadings loadings = {{from_bits(INFINITY_BITS | QUIET), 0.0, 0.0}};
  const int64_t nc = call[2];
  if (nc < 1 || nc > MAX_COMPONENTS) return loadings;
  double state[1 + MAX_COMPONENTS] = {0.0, 0.0, 0.0, 0.0};
  memcpy(state, values, (size_t)(nc + 1) * sizeof state[0]);
  if (!above_zero(state[0]) || any_below_zero(state + 1, nc)) return loadings;
  ravodude_isotherm_fn isotherm;
  const void *routine = (const void *)(intptr_t)call[0];
  memcpy(&isotherm, &routine, sizeof isotherm);
  const int64_t counts[3] = {nc, 0, 0};
  const int64_t positions[5] = {1, 1, 2, 1, 1};
  const int64_t first_result = 1;
  double results[MAX_COMPONENTS] = {0.0, 0.0, 0.0};
  int64_t completed = 0;
  isotherm(state, counts, results, NULL, positions, &first_result, &completed, NULL, NULL, NULL, NULL);
  if (completed == 1) memcpy(loadings.q, results, sizeof results);
  return loadings;
}
