/*
 * The Windows wheel's array loop, driven as the Python package drives it:
 * run from the wheel's native-libs folder, it loads ravodude.dll and
 * ravodude_arrays.dll beside it, hands the loop the addresses of two
 * exports, and checks that every state of a strided array of temperatures
 * with one composition has the bits of the direct call of the export.
 * Linux has no Windows Python; this runs under Wine instead.
 */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "ravodude.h"

typedef int64_t (*evaluate_fn)(const void *routine, int32_t kind, int64_t nc, int32_t ndim, const int64_t *shape,
                               const char *t, int32_t t_type, const int64_t *t_strides, const char *x, int32_t x_type,
                               const int64_t *x_strides, char *out, const int64_t *out_strides, int64_t begin,
                               int64_t end, int64_t *istat, int64_t *first_cold, int64_t *first_negative);

enum { STATES = 1000, KIND_TEMPERATURE = 1, KIND_PER_COMPONENT = 2, F64 = 0 };

static double t[2 * STATES];
static double looped[3 * STATES];

int main(void) {
  HMODULE module = LoadLibraryA("ravodude.dll");
  HMODULE loop = LoadLibraryA("ravodude_arrays.dll");
  if (!module || !loop) {
    fprintf(stderr, "cannot load ravodude.dll or ravodude_arrays.dll (error %lu)\n", GetLastError());
    return 1;
  }
  FARPROC viscosity = GetProcAddress(module, "SU55IF_PUGVISC");
  FARPROC isotherm = GetProcAddress(module, "SU55IF_PUGISOC");
  FARPROC evaluate_address = GetProcAddress(loop, "ravodude_arrays_evaluate");
  if (!viscosity || !isotherm || !evaluate_address) {
    fprintf(stderr, "a routine is missing\n");
    return 1;
  }
  evaluate_fn evaluate;
  ravodude_property_fn viscosity_fn;
  ravodude_isotherm_fn isotherm_fn;
  memcpy(&evaluate, &evaluate_address, sizeof evaluate);
  memcpy(&viscosity_fn, &viscosity, sizeof viscosity_fn);
  memcpy(&isotherm_fn, &isotherm, sizeof isotherm_fn);

  /* Every other double: a strided array, as NumPy's t[::2]. */
  for (int i = 0; i < 2 * STATES; ++i) t[i] = 1.0 + 0.35 * i;
  const double x[3] = {0.2, 0.3, 0.5};
  const int64_t shape[1] = {STATES};
  const int64_t t_strides[1] = {2 * sizeof(double)};
  const int64_t x_strides[2] = {0, sizeof(double)};
  const int64_t counts[3] = {3, 0, 0};
  const int64_t pos[5] = {1, 1, 2, 1, 1};
  const int64_t respos = 1;
  struct {
    const char *name;
    FARPROC address;
    int32_t kind;
    int results;
  } routines[2] = {{"SU55IF_PUGVISC", viscosity, KIND_TEMPERATURE, 1},
                   {"SU55IF_PUGISOC", isotherm, KIND_PER_COMPONENT, 3}};
  for (int r = 0; r < 2; ++r) {
    const void *address;
    memcpy(&address, &routines[r].address, sizeof address);
    int64_t istat = 1;
    /* The results of a state one after the other, states in order. */
    const int64_t out_strides[2] = {routines[r].results * (int64_t)sizeof(double), sizeof(double)};
    const int64_t found =
        evaluate(address, routines[r].kind, 3, 1, shape, (const char *)t, F64, t_strides, (const char *)x, F64,
                 x_strides, (char *)looped, out_strides, 0, STATES, &istat, NULL, NULL);
    if (found != -1) {
      fprintf(stderr, "%s: the loop stopped at state %lld\n", routines[r].name, (long long)found);
      return 1;
    }
    for (int i = 0; i < STATES; ++i) {
      double state[4] = {t[2 * i], x[0], x[1], x[2]};
      double direct[3];
      int64_t completed = 0;
      if (routines[r].kind == KIND_PER_COMPONENT) {
        isotherm_fn(state, counts, direct, NULL, pos, &respos, &completed, NULL, NULL, NULL, NULL);
      } else {
        viscosity_fn(state, counts, direct, NULL, pos, &respos, &completed);
      }
      if (completed != 1 ||
          memcmp(direct, looped + i * routines[r].results, routines[r].results * sizeof(double)) != 0) {
        fprintf(stderr, "%s: state %d differs from the direct call\n", routines[r].name, i);
        return 1;
      }
    }
  }
  printf("array loop: %d states of SU55IF_PUGVISC and SU55IF_PUGISOC, the bits of the direct calls\n", STATES);
  return 0;
}
