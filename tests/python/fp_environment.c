/*
 * Sets the calling thread's floating-point environment as a host built with
 * fast-math options or unmasked traps sets it, for the Python package's
 * tests: Python itself can set none of flush-to-zero, denormals-are-zero or
 * the exception masks. The Octave functions' tests call it through a MEX
 * face (tests/octave/fp_environment_mex.c). The rounding mode goes through fesetround, so the
 * x87 unit that long doubles use rounds as set too. x86-64 only.
 */
#include <fenv.h>
#include <stdint.h>
#include <xmmintrin.h>

#define EXPORTED __attribute__((visibility("default")))

enum { FTZ = 1u << 15, DAZ = 1u << 6 };

static fenv_t saved;
static unsigned saved_mxcsr;

/* rounding: 0 nearest, 1 upward, 2 downward, 3 toward zero; traps, the
 * exceptions to unmask in MXCSR's order: 1 invalid, 2 denormal operand, 4
 * divide-by-zero, 8 overflow, 16 underflow. Returns 1 when every setting
 * took hold. */
EXPORTED int fp_environment_enter(int rounding, int flush, int traps) {
  static const int modes[4] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  if (rounding < 0 || rounding > 3 || fegetenv(&saved) != 0) return 0;
  saved_mxcsr = _mm_getcsr();
  if (fesetround(modes[rounding]) != 0 || fegetround() != modes[rounding]) return 0;
  unsigned csr = _mm_getcsr() & ~0x3fu; /* no flag raised before, none traps at once */
  if (flush) csr |= FTZ | DAZ;
  csr &= ~(((unsigned)traps & 0x1fu) << 7);
  _mm_setcsr(csr);
  return _mm_getcsr() == csr;
}

EXPORTED void fp_environment_leave(void) {
  _mm_setcsr(saved_mxcsr & ~0x3fu);
  fesetenv(&saved);
  feclearexcept(FE_ALL_EXCEPT);
}
