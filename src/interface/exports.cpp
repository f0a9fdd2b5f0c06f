// The exported entry points. Each only turns the host's 1-based positions into
// element addresses and calls its property routine in the library's own
// floating-point environment; all arithmetic lives in the routines. The
// routine's results pass through the NaN rule (nan_rule.h) on their way to
// the host's array.
#include "ravodude.h"

#include "interface/binding.h"
#include "interface/fp_environment.h"
#include "interface/nan_rule.h"
#include "properties/components.h"
#include "properties/properties.h"

using namespace ravodude;

namespace {

// The component values a call reads: nc of them, none for nc <= 0, and none
// for nc > ncomp, where no element of state is read at all.
std::int64_t values_read(std::int64_t nc) noexcept { return nc > 0 && fits_tables(nc) ? nc : 0; }

// The results a single-result routine stores: none for nc > ncomp.
std::int64_t one_result(std::int64_t nc) noexcept { return fits_tables(nc) ? 1 : 0; }

// Each routine writes into a buffer of the export's, not into the host's
// results: those may overlap the host's inputs, which the NaN rule has to
// read as the call found them. Then the results are stored.
[[gnu::always_inline]] inline void store(double* host, double* buffer, std::int64_t count, const double* ts,
                                         const double* x, std::int64_t values_read) noexcept {
  apply_nan_rule(ts, x, values_read, buffer, count);
  for (std::int64_t i = 0; i < count; ++i) host[i] = buffer[i];
}

using TemperatureRoutine = void (*)(const double* ts, const double* unused, const double* x,
                                    const std::int64_t* counts, double* result, std::int64_t* istat) noexcept;

// The exports whose routine takes ts at pos(1), the element at pos(2) and
// x(1) at pos(3), and stores one result. ts_read_when_empty: the routine
// reads ts also for nc <= 0 (the enthalpy does).
[[gnu::always_inline]] inline void call_with_temperature(TemperatureRoutine routine, bool ts_read_when_empty,
                                                         const double* state, const std::int64_t* counts,
                                                         double* results, const std::int64_t* pos,
                                                         const std::int64_t* respos, std::int64_t* istat) noexcept {
  const double* ts = element(state, pos[0]);
  const double* x = element(state, pos[2]);
  const std::int64_t nc = counts[0];
  const bool ts_read = fits_tables(nc) && (nc > 0 || ts_read_when_empty);
  double result;
  routine(ts, element(state, pos[1]), x, counts, &result, istat);
  store(element(results, *respos), &result, one_result(nc), ts_read ? ts : nullptr, x, values_read(nc));
}

}  // namespace

extern "C" {

void SU55IF_PUAVMOLW(const double* state, const int64_t* counts, double* results,
                     const void* /*unused*/, const int64_t* pos, const int64_t* respos,
                     int64_t* istat) noexcept {
  const FpEnvironment env;
  const double* x = element(state, pos[0]);
  const std::int64_t nc = counts[0];
  double result;
  PUAVMOLW(x, counts, &result, istat);
  store(element(results, *respos), &result, one_result(nc), nullptr, x, values_read(nc));
}

void SU55IF_PUGENTHM(const double* state, const int64_t* counts, double* results,
                     const void* /*unused*/, const int64_t* pos, const int64_t* respos,
                     int64_t* istat) noexcept {
  const FpEnvironment env;
  call_with_temperature(PUGENTHM, true, state, counts, results, pos, respos, istat);
}

void SU55IF_PUGHCAPMCV(const double* state, const int64_t* counts, double* results,
                       const void* /*unused*/, const int64_t* pos, const int64_t* respos,
                       int64_t* istat) noexcept {
  const FpEnvironment env;
  call_with_temperature(PUGHCAPMCV, false, state, counts, results, pos, respos, istat);
}

void SU55IF_PUGVISC(const double* state, const int64_t* counts, double* results,
                    const void* /*unused*/, const int64_t* pos, const int64_t* respos,
                    int64_t* istat) noexcept {
  const FpEnvironment env;
  call_with_temperature(PUGVISC, false, state, counts, results, pos, respos, istat);
}

// counts(2) and counts(3) are bound like the positions, by address
// arithmetic that is defined whatever the length of the host's counts array
// (one element is enough: they are never read).
void SU55IF_PUGISOC(const double* state, const int64_t* counts, double* results,
                    const void* unused, const int64_t* pos, const int64_t* respos,
                    int64_t* istat, const void* /*unused8*/, const void* /*unused9*/,
                    const void* /*unused10*/, const void* /*unused11*/) noexcept {
  const FpEnvironment env;
  const double* ts = element(state, pos[0]);
  const double* x = element(state, pos[2]);
  const std::int64_t n = values_read(counts[0]);
  double loadings[ncomp];
  PUGISOC(ts, element(state, pos[1]), x, counts, element(state, pos[3]), element(counts, 2),
          element(counts, 3), element(state, pos[4]), loadings, unused, istat);
  store(element(results, *respos), loadings, n, n > 0 ? ts : nullptr, x, n);
}

}  // extern "C"
