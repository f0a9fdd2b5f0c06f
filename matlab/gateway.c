/*
 * The MEX gateway of the functions ravodude.molar_mass, heat_capacity,
 * enthalpy, viscosity and loading: one source, compiled once per function
 * with RAVODUDE_<FUNCTION> defined (RAVODUDE_VISCOSITY, ...), against the
 * MEX API that Octave's mkoctfile --mex and MATLAB's mex both implement.
 *
 * Like the Python package it is a host of the module's exports: the array
 * library (src/arrays) reads the inputs where they lie, converts each to the
 * nearest double on its bits and calls the export once per state, so every
 * result has the bits of a host's own call.
 *
 * The states are the implicit expansion of t with an N-by-1 array of x's
 * rows; MATLAB's arrays are column-major, so the library, which walks in C
 * order, is given their axes in reverse.
 *
 * The host calls a MEX function on its interpreter's thread alone, so the
 * export found on the first call is kept without a lock.
 */
#include <stdint.h>
#include <string.h>

#include "mex.h"
#include "module.h"
#include "ravodude_arrays.h"

#if defined(RAVODUDE_MOLAR_MASS)
#define FUNCTION "molar_mass"
#define EXPORT "SU55IF_PUAVMOLW"
#define KIND KIND_COMPOSITION
#elif defined(RAVODUDE_HEAT_CAPACITY)
#define FUNCTION "heat_capacity"
#define EXPORT "SU55IF_PUGHCAPMCV"
#define KIND KIND_TEMPERATURE
#elif defined(RAVODUDE_ENTHALPY)
#define FUNCTION "enthalpy"
#define EXPORT "SU55IF_PUGENTHM"
#define KIND KIND_TEMPERATURE
#elif defined(RAVODUDE_VISCOSITY)
#define FUNCTION "viscosity"
#define EXPORT "SU55IF_PUGVISC"
#define KIND KIND_TEMPERATURE
#elif defined(RAVODUDE_LOADING)
#define FUNCTION "loading"
#define EXPORT "SU55IF_PUGISOC"
#define KIND KIND_PER_COMPONENT
#else
#error "define one of RAVODUDE_MOLAR_MASS, _HEAT_CAPACITY, _ENTHALPY, _VISCOSITY, _LOADING"
#endif

#define NAME "ravodude." FUNCTION

/* The export, looked up on the first call. */
static const void *routine;

static void unload(void) {
  routine = NULL;
  ravodude_mex_unload();
}

static void find_routine(void) {
  char message[8192];
  routine = ravodude_mex_routine(EXPORT, message, sizeof message);
  if (!routine) mexErrMsgIdAndTxt("ravodude:moduleLoad", "%s", message);
  mexAtExit(unload);
}

/* The array library's type of a numeric class; refuses every other input. */
static int32_t element_type(const mxArray *array, const char *what) {
  if (mxIsSparse(array)) mexErrMsgIdAndTxt("ravodude:type", "%s must be full, not sparse", what);
  if (mxIsComplex(array)) mexErrMsgIdAndTxt("ravodude:type", "%s must be real, not complex", what);
  switch (mxGetClassID(array)) {
    case mxDOUBLE_CLASS:
      return F64;
    case mxSINGLE_CLASS:
      return F32;
    case mxINT8_CLASS:
      return I8;
    case mxUINT8_CLASS:
      return U8;
    case mxINT16_CLASS:
      return I16;
    case mxUINT16_CLASS:
      return U16;
    case mxINT32_CLASS:
      return I32;
    case mxUINT32_CLASS:
      return U32;
    case mxINT64_CLASS:
      return I64;
    case mxUINT64_CLASS:
      return U64;
    default:
      mexErrMsgIdAndTxt("ravodude:type", "%s must be numeric (double, single or an integer class), not %s", what,
                        mxGetClassName(array));
      return F64;
  }
}

/* 'WriteRecords', true: loading's consent to a temperature at or below zero,
 * for which the module writes its records to the process's standard output. */
static int write_records(int nrhs, const mxArray *prhs[]) {
  if (nrhs == 2) return 0;
  /* Option names match in any case, as MATLAB's own do. */
  static const char option[] = "writerecords";
  char name[sizeof option + 1];
  int matches = KIND == KIND_PER_COMPONENT && nrhs == 4 && mxIsChar(prhs[2]) &&
                mxGetString(prhs[2], name, sizeof name) == 0 && strlen(name) == strlen(option);
  for (size_t i = 0; matches && option[i] != '\0'; ++i)
    matches = (name[i] | 0x20) == option[i]; /* ASCII letters to lower case */
  if (!matches) mexErrMsgIdAndTxt("ravodude:option", "the only option is 'WriteRecords', of loading");
  const mxArray *value = prhs[3];
  if (mxIsLogical(value) && mxGetNumberOfElements(value) == 1) return mxIsLogicalScalarTrue(value);
  if (mxIsDouble(value) && !mxIsComplex(value) && !mxIsSparse(value) && mxGetNumberOfElements(value) == 1) {
    const double flag = mxGetScalar(value);
    if (flag == 0.0 || flag == 1.0) return flag == 1.0;
  }
  mexErrMsgIdAndTxt("ravodude:option", "'WriteRecords' takes true or false");
  return 0;
}

/* The value of element `index` of a, as the module would be given it. */
static double value_of(const mxArray *a, int32_t type, int64_t index) {
  const int64_t size = (int64_t)mxGetElementSize(a), shape[1] = {1}, strides[1] = {size};
  double value = 0.0;
  ravodude_arrays_to_double(1, shape, (const char *)mxGetData(a) + index * size, type, strides, &value, 0, 1);
  return value;
}

/* Below zero, -0.0 and NaN not, on the bits: a comparison of a signalling
 * NaN would raise invalid, which a host may trap. */
static int below_zero(double v) {
  uint64_t b;
  memcpy(&b, &v, sizeof b);
  return (b >> 63) != 0 && b != UINT64_C(0x8000000000000000) && b <= UINT64_C(0xfff0000000000000);
}

/* The linear index of t's first element at or below zero (NaN is not), -1 for none. */
static int64_t first_not_above_zero(const mxArray *t, int32_t type) {
  const int64_t shape[1] = {(int64_t)mxGetNumberOfElements(t)}, strides[1] = {(int64_t)mxGetElementSize(t)};
  return ravodude_arrays_first_not_above_zero(1, shape, (const char *)mxGetData(t), type, strides, 0, shape[0]);
}

/* Octave copies a result made by mxCreateUninitNumericArray into a
 * zero-filled array of its own as the function returns, about 2 ns a state
 * for each result of 10^6 states (11 to 14 for loading's three), and hands
 * back as it is an array made by its own zeros, whose call costs about
 * 2.5 us. So a result of LARGE_RESULT elements or more is made by
 * builtin('zeros', dims), which a function of the user's named zeros does
 * not replace; one not made as asked is not used. */
enum { LARGE_RESULT = 1 << 16 };

static mxArray *make_result(mwSize ndim, const mwSize *dims, int64_t elements) {
  if (elements >= LARGE_RESULT) {
    mxArray *args[2] = {mxCreateString("zeros"), mxCreateDoubleMatrix(1, ndim, mxREAL)};
    for (mwSize d = 0; d < ndim; ++d) mxGetPr(args[1])[d] = (double)dims[d];
    mxArray *made = NULL;
    mxArray *failure = mexCallMATLABWithTrap(1, &made, 2, args, "builtin");
    mxDestroyArray(args[0]);
    mxDestroyArray(args[1]);
    if (failure) mxDestroyArray(failure);
    /* Trailing dimensions of 1 are dropped, as Octave and MATLAB drop them. */
    int as_asked = !failure && made && mxIsDouble(made) && !mxIsComplex(made) && !mxIsSparse(made) &&
                   (int64_t)mxGetNumberOfElements(made) == elements && mxGetNumberOfDimensions(made) <= ndim;
    for (mwSize d = 0; as_asked && d < ndim; ++d)
      as_asked = dims[d] == (d < mxGetNumberOfDimensions(made) ? mxGetDimensions(made)[d] : 1);
    if (as_asked) return made;
    if (made) mxDestroyArray(made);
  }
  return mxCreateUninitNumericArray(ndim, dims, mxDOUBLE_CLASS, mxREAL);
}

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  const int reads_temperature = KIND != KIND_COMPOSITION;
  const int inputs = reads_temperature ? 2 : 1;
  if (nrhs != inputs && !(KIND == KIND_PER_COMPONENT && nrhs == 4))
    mexErrMsgIdAndTxt("ravodude:arguments", reads_temperature ? "%s takes (t, x)%s" : "%s takes (x)%s", NAME,
                      KIND == KIND_PER_COMPONENT ? " or (t, x, 'WriteRecords', true)" : "");
  if (nlhs > 1) mexErrMsgIdAndTxt("ravodude:arguments", "%s has one output", NAME);
  const int records = reads_temperature ? write_records(nrhs, prhs) : 0;
  const mxArray *x = prhs[inputs - 1];
  const mxArray *t = reads_temperature ? prhs[0] : NULL;
  const int32_t t_type = t ? element_type(t, "t") : F64;
  const int32_t x_type = element_type(x, "x");

  /* x: one composition per row, the components its columns. */
  const mwSize *x_dims = mxGetDimensions(x);
  if (mxGetNumberOfDimensions(x) != 2)
    mexErrMsgIdAndTxt("ravodude:components", "x must be a matrix, one composition per row");
  const int64_t rows = (int64_t)x_dims[0], nc = (int64_t)x_dims[1];
  if (nc < 1 || nc > MAX_COMPONENTS)
    mexErrMsgIdAndTxt("ravodude:components", "x must have 1 to 3 columns, one per component, not %lld", (long long)nc);

  /* The states' shape: t's, expanded along the first axis with x's rows. */
  int64_t dims[MAX_DIMS];
  int32_t ndim = 2;
  dims[0] = rows;
  dims[1] = 1;
  if (t) {
    const mwSize *t_dims = mxGetDimensions(t);
    const mwSize t_ndim = mxGetNumberOfDimensions(t);
    if (t_ndim > MAX_DIMS) mexErrMsgIdAndTxt("ravodude:sizes", "t has more than %d dimensions", MAX_DIMS);
    ndim = (int32_t)t_ndim;
    for (int32_t d = 0; d < ndim; ++d) dims[d] = (int64_t)t_dims[d];
    if (rows != 1 && dims[0] != 1 && dims[0] != rows)
      mexErrMsgIdAndTxt("ravodude:sizes", "t has %lld rows and x %lld: they expand only when equal or one is 1",
                        (long long)dims[0], (long long)rows);
    if (dims[0] == 1) dims[0] = rows;
  }
  int64_t states = 1;
  for (int32_t d = 0; d < ndim; ++d) states *= dims[d];

  if (KIND == KIND_PER_COMPONENT && !records && states > 0) {
    const int64_t cold = first_not_above_zero(t, t_type);
    if (cold >= 0)
      mexErrMsgIdAndTxt("ravodude:notAboveZero",
                        "t(%lld) = %.17g is not above zero: for such a temperature the module "
                        "writes a diagnostic record per component to the process's standard output; "
                        "pass 'WriteRecords', true to call it anyway",
                        (long long)cold + 1, value_of(t, t_type, cold));
  }
  if (!routine) find_routine();

  /* The result: the states' shape, and for loading a last axis of the
   * components, the states as one column when they form a vector. */
  mwSize out_dims[MAX_DIMS + 1];
  mwSize out_ndim = (mwSize)ndim;
  for (int32_t d = 0; d < ndim; ++d) out_dims[d] = (mwSize)dims[d];
  if (KIND == KIND_PER_COMPONENT) {
    if (ndim == 2 && (dims[0] == 1 || dims[1] == 1)) {
      out_dims[0] = (mwSize)states;
      out_dims[1] = (mwSize)nc;
    } else {
      out_dims[out_ndim++] = (mwSize)nc;
    }
  }
  plhs[0] = make_result(out_ndim, out_dims, states * (KIND == KIND_PER_COMPONENT ? nc : 1));

  /* The library's axes, in C order: two at most. With one row of x, t
   * has the states' shape and lies contiguous, x the same for every state:
   * one axis of all the states. With N rows, the first dimension is x's
   * rows (t's too, or t expanded over it), and the dimensions after it
   * follow one another contiguously in t and in the result alike: one
   * axis of them, outside. So a row or an array of temperatures is one run
   * of the library's loop, not a run per state. Byte strides: zero where
   * an input is expanded; component c of x and result c lie c columns, or
   * c blocks of the states, further on. */
  const int64_t t_size = t ? (int64_t)mxGetElementSize(t) : 0, x_size = (int64_t)mxGetElementSize(x),
                out_size = (int64_t)sizeof(double);
  int32_t axes = 1;
  int64_t shape[2] = {states, 0}, t_strides[2] = {t_size, 0}, x_strides[3] = {0, 0, 0},
          out_strides[3] = {out_size, 0, 0};
  if (rows != 1) {
    const int64_t t_rows = t ? (int64_t)mxGetDimensions(t)[0] : 1;
    axes = 2;
    shape[0] = rows == 0 ? 0 : states / rows;
    shape[1] = rows;
    t_strides[0] = t_size * t_rows;
    t_strides[1] = t_rows == 1 ? 0 : t_size;
    x_strides[1] = x_size;
    out_strides[0] = out_size * rows;
    out_strides[1] = out_size;
  }
  x_strides[axes] = x_size * rows;
  out_strides[axes] = out_size * states;

  int64_t istat = 0, cold = -1, negative = -1;
  const int64_t failed =
      ravodude_arrays_evaluate(routine, KIND, nc, axes, shape, t ? (const char *)mxGetData(t) : NULL, t_type, t_strides,
                               (const char *)mxGetData(x), x_type, x_strides, (char *)mxGetData(plhs[0]), out_strides,
                               0, states, &istat, t ? &cold : NULL, &negative);
  if (failed != -1) {
    mxDestroyArray(plhs[0]);
    plhs[0] = NULL;
    if (failed == -2) mexErrMsgIdAndTxt("ravodude:internal", "the array library refused the layout");
    mexErrMsgIdAndTxt("ravodude:incomplete", "the module did not complete state %lld (istat %lld)",
                      (long long)failed + 1, (long long)istat);
  }
  if (KIND == KIND_TEMPERATURE && cold >= 0) {
    const int64_t first = first_not_above_zero(t, t_type);
    mexWarnMsgIdAndTxt("ravodude:notAboveZero",
                       "temperature at or below zero encountered in %s: t(%lld) = %.17g; the result "
                       "is the module's value for it",
                       NAME, (long long)first + 1, value_of(t, t_type, first));
  }
  if (negative >= 0) {
    /* The state's row of x: the inner axis of the states is x's rows. */
    const int64_t row = negative % rows;
    int64_t column = 0;
    while (!below_zero(value_of(x, x_type, row + column * rows))) ++column;
    mexWarnMsgIdAndTxt("ravodude:negativeValue",
                       "component value below zero encountered in %s: x(%lld,%lld) = %.17g; the "
                       "result is the module's value for it",
                       NAME, (long long)row + 1, (long long)column + 1, value_of(x, x_type, row + column * rows));
  }
}
