/* The header's pointer types fit the routines it declares, as a C compiler
 * sees them: a mismatch fails the build. Compiled, never linked. */
#include "ravodude.h"

#define FITS(routine, type) _Generic(&routine, type : 1, default : 0)

_Static_assert(FITS(SU55IF_PUAVMOLW, ravodude_property_fn), "SU55IF_PUAVMOLW");
_Static_assert(FITS(SU55IF_PUGENTHM, ravodude_property_fn), "SU55IF_PUGENTHM");
_Static_assert(FITS(SU55IF_PUGHCAPMCV, ravodude_property_fn), "SU55IF_PUGHCAPMCV");
_Static_assert(FITS(SU55IF_PUGVISC, ravodude_property_fn), "SU55IF_PUGVISC");
_Static_assert(FITS(SU55IF_PUGISOC, ravodude_isotherm_fn), "SU55IF_PUGISOC");
