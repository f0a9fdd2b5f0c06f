/*
 * ravodude_test.fp_environment(ROUNDING, FLUSH) sets the calling thread's
 * floating-point environment as a host built with fast-math options sets
 * it, and ravodude_test.fp_environment() restores the one before: Octave
 * can set neither flush-to-zero nor denormals-are-zero, nor the rounding
 * mode. A MEX face of the Python tests' helper (tests/python/fp_environment.c),
 * x86-64 only. ROUNDING: 0 nearest, 1 upward, 2 downward, 3 toward zero;
 * FLUSH: 1 for flush-to-zero and denormals-are-zero. No trap is unmasked:
 * the interpreter runs in the environment too.
 */
#include "mex.h"

int fp_environment_enter(int rounding, int flush, int traps);
void fp_environment_leave(void);

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  (void)nlhs;
  (void)plhs;
  if (nrhs == 0) {
    fp_environment_leave();
    return;
  }
  if (nrhs != 2 || !mxIsDouble(prhs[0]) || !mxIsDouble(prhs[1]))
    mexErrMsgIdAndTxt("ravodude_test:arguments", "fp_environment(ROUNDING, FLUSH) or fp_environment()");
  if (!fp_environment_enter((int)mxGetScalar(prhs[0]), (int)mxGetScalar(prhs[1]), 0))
    mexErrMsgIdAndTxt("ravodude_test:environment", "the environment did not take hold");
}
