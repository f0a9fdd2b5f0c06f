/*
 * A MEX function that does nothing, built into the package folder +ravodude
 * beside the functions as ravodude.empty: the floor that the benchmark
 * (octave_functions.m) sets a single-state call beside, the same arguments
 * passed the same way.
 */
#include "mex.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  (void)nlhs;
  (void)plhs;
  (void)nrhs;
  (void)prhs;
}
