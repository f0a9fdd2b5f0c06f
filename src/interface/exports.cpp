// The exported entry points. Each only turns the host's 1-based positions into
// element addresses and calls its property routine in the library's own
// floating-point environment; all arithmetic lives in the routines.
#include "ravodude.h"

#include "interface/binding.h"
#include "fp/fp_environment.h"
#include "properties/properties.h"

using namespace ravodude;

extern "C" {

void SU55IF_PUAVMOLW(const double* state, const int64_t* counts, double* results,
                     const void* /*unused*/, const int64_t* pos, const int64_t* respos,
                     int64_t* istat) noexcept {
  const FpEnvironment env;
  PUAVMOLW(element(state, pos[0]), counts, element(results, *respos), istat);
}

void SU55IF_PUGENTHM(const double* state, const int64_t* counts, double* results,
                     const void* /*unused*/, const int64_t* pos, const int64_t* respos,
                     int64_t* istat) noexcept {
  const FpEnvironment env;
  PUGENTHM(element(state, pos[0]), element(state, pos[1]), element(state, pos[2]), counts,
           element(results, *respos), istat);
}

void SU55IF_PUGHCAPMCV(const double* state, const int64_t* counts, double* results,
                       const void* /*unused*/, const int64_t* pos, const int64_t* respos,
                       int64_t* istat) noexcept {
  const FpEnvironment env;
  PUGHCAPMCV(element(state, pos[0]), element(state, pos[1]), element(state, pos[2]), counts,
             element(results, *respos), istat);
}

void SU55IF_PUGVISC(const double* state, const int64_t* counts, double* results,
                    const void* /*unused*/, const int64_t* pos, const int64_t* respos,
                    int64_t* istat) noexcept {
  const FpEnvironment env;
  PUGVISC(element(state, pos[0]), element(state, pos[1]), element(state, pos[2]), counts,
          element(results, *respos), istat);
}

void SU55IF_PUGISOC(const double* state, const int64_t* counts, double* results,
                    const void* unused, const int64_t* pos, const int64_t* respos,
                    int64_t* istat, const void* /*unused8*/, const void* /*unused9*/,
                    const void* /*unused10*/, const void* /*unused11*/) noexcept {
  const FpEnvironment env;
  PUGISOC(element(state, pos[0]), element(state, pos[1]), element(state, pos[2]), counts,
          element(state, pos[3]), counts + 1, counts + 2, element(state, pos[4]),
          element(results, *respos), unused, istat);
}

}  // extern "C"
