/* Where the MEX files that the ZIP's folder matlab builds look for the
 * module. Compiled with that folder's module.c as build_ravodude.m compiles
 * it on Windows (RAVODUDE_MODULE_UP=2) and run from matlab/+ravodude, where
 * the MEX files go, it must load the ZIP's ravodude.dll and get the
 * published heat capacity from it. Exit status 0, or 1 with a message. */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "module.h"
#include "ravodude.h"

int main(void) {
  char message[4096];
  const void *address = ravodude_mex_routine("SU55IF_PUGHCAPMCV", message, sizeof message);
  if (!address) {
    fprintf(stderr, "%s\n", message);
    return 1;
  }
  ravodude_property_fn heat_capacity;
  memcpy(&heat_capacity, &address, sizeof heat_capacity);
  const double state[4] = {300.0, 0.2, 0.3, 0.5};
  const int64_t counts[1] = {3}, pos[3] = {1, 1, 2}, respos = 1;
  int64_t istat = 0;
  double result = 0.0;
  heat_capacity(state, counts, &result, NULL, pos, &respos, &istat);
  uint64_t bits;
  memcpy(&bits, &result, sizeof bits);
  if (istat != 1 || bits != UINT64_C(0x3fb2f44b3cd2d560)) { /* 0.074040129041198721 */
    fprintf(stderr, "heat capacity %.17g (%016" PRIx64 "), istat %" PRId64 "\n", result, bits, istat);
    return 1;
  }
  ravodude_mex_unload();
  return 0;
}
