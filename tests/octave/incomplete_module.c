/*
 * A stand-in for the module whose viscosity does not complete at 400 K
 * (istat 7), for the Octave functions' test of a state the module leaves
 * incomplete, which the real module never does for 1 to 3 components. The
 * other four exports are there to be found, and never called.
 */
#define RAVODUDE_BUILDING_MODULE
#include "ravodude.h"

void SU55IF_PUGVISC(const double *state, const int64_t *counts, double *results, const void *unused, const int64_t *pos,
                    const int64_t *respos, int64_t *istat) {
  (void)counts;
  (void)unused;
  const double ts = state[pos[0] - 1];
  results[*respos - 1] = ts;
  *istat = ts == 400.0 ? 7 : 1;
}

#define NEVER_CALLED(name)                                                                                       \
  void name(const double *state, const int64_t *counts, double *results, const void *unused, const int64_t *pos, \
            const int64_t *respos, int64_t *istat) {                                                             \
    (void)state, (void)counts, (void)results, (void)unused, (void)pos, (void)respos;                             \
    *istat = 0;                                                                                                  \
  }
NEVER_CALLED(SU55IF_PUAVMOLW)
NEVER_CALLED(SU55IF_PUGENTHM)
NEVER_CALLED(SU55IF_PUGHCAPMCV)

void SU55IF_PUGISOC(const double *state, const int64_t *counts, double *results, const void *unused, const int64_t *pos,
                    const int64_t *respos, int64_t *istat, const void *unused8, const void *unused9,
                    const void *unused10, const void *unused11) {
  (void)state, (void)counts, (void)results, (void)unused, (void)pos, (void)respos;
  (void)unused8, (void)unused9, (void)unused10, (void)unused11;
  *istat = 0;
}
