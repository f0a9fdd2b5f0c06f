/* A host as an MSVC-style toolchain builds it: linked against the import
 * library ravodude.lib, with no C runtime at all. Its entry point calls one
 * routine and returns the verdict as the exit status: 0 when the result has
 * the published bits and istat is 1. */
#include <ravodude.h>

/* The MSVC ABI marks code that uses floating point with this symbol, which
 * the C runtime defines otherwise. */
int _fltused = 0;

int consumer_entry(void) {
  const double state[1] = {1.0};
  const int64_t counts[1] = {1}, pos[1] = {1}, respos = 1;
  union {
    double value;
    uint64_t bits;
  } result = {0.0};
  int64_t istat = 0;
  SU55IF_PUAVMOLW(state, counts, &result.value, 0, pos, &respos, &istat);
  if (istat != 1) return 2;
  return result.bits == 0x4053870A40000000u ? 0 : 1; /* 78.11000061035156 */
}
