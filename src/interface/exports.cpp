// The exported entry points. Each binds the host's positions to the
// addresses its routine reads, once, and runs the routine: in the host's
// environment when the call's inputs lie in the routine's window and the
// thread rounds to nearest, in the library's own environment otherwise
// (fp_environment.h); both give the same bits. The limits of nc, istat, the
// NaN results' bits (nan_rule.h) and the writing of the isotherm's records
// live here; all arithmetic lives in the routines.
#include "ravodude.h"

#include "fp/fp_environment.h"
#include "interface/binding.h"
#include "interface/nan_rule.h"
#include "properties/components.h"
#include "properties/properties.h"

using namespace ravodude;

namespace {

// A call as its export binds it: the addresses its routine reads (ts null
// for a routine that reads no temperature), nc, and where its results go.
struct Call {
  const double* ts;
  const double* x;
  std::int64_t nc;
  double* results;
};

// SU55IF_PUAVMOLW's binding: the component values at pos(1).
struct ValuesFirst {
  static Call bind(const double* state, const std::int64_t* counts, double* results, const std::int64_t* pos,
                   const std::int64_t* respos) {
    return {nullptr, element(state, pos[0]), *counts, element(results, *respos)};
  }
};

// The other exports': the temperature at pos(1), the component values at
// pos(3).
struct TemperatureAndValues {
  static Call bind(const double* state, const std::int64_t* counts, double* results, const std::int64_t* pos,
                   const std::int64_t* respos) {
    return {element(state, pos[0]), element(state, pos[2]), *counts, element(results, *respos)};
  }
};

// The records of a routine that makes none.
struct NoRecords {
  void write() const noexcept {}
};

// Each export's binding, its routine, the routine's window and the records
// it may make.
struct MolarMass : ValuesFirst {
  using Window = PUAVMOLW_window;
  using Records = NoRecords;
  static std::int64_t run(const Call& c, double* results, Records&) { return PUAVMOLW(c.x, c.nc, results); }
};

struct Enthalpy : TemperatureAndValues {
  using Window = PUGENTHM_window;
  using Records = NoRecords;
  static std::int64_t run(const Call& c, double* results, Records&) { return PUGENTHM(c.ts, c.x, c.nc, results); }
};

struct HeatCapacity : TemperatureAndValues {
  using Window = PUGHCAPMCV_window;
  using Records = NoRecords;
  static std::int64_t run(const Call& c, double* results, Records&) { return PUGHCAPMCV(c.ts, c.x, c.nc, results); }
};

struct Viscosity : TemperatureAndValues {
  using Window = PUGVISC_window;
  using Records = NoRecords;
  static std::int64_t run(const Call& c, double* results, Records&) { return PUGVISC(c.ts, c.x, c.nc, results); }
};

struct Isotherm : TemperatureAndValues {
  using Window = PUGISOC_window;
  using Records = IsothermRecords;
  static std::int64_t run(const Call& c, double* results, Records& records) {
    return PUGISOC(c.ts, c.x, c.nc, results, records);
  }
  static void run_inside_window(const Call& c) { PUGISOC_inside_window(c.ts, c.x, c.nc, c.results); }
};

// istat: 1 for a call that ran to its end; 0 for one whose nc asks for
// more components than the tables hold, which reads nothing and stores no
// result.
inline void set_istat(std::int64_t* istat, bool completed) noexcept { *istat = completed ? 1 : 0; }

#if !defined(RAVODUDE_NO_FP_GUARD)
// The results and records a guarded call made, as values.
template <class Routine>
struct Output {
  double values[ncomp];
  std::int64_t count;
  typename Routine::Records records;
};

// The guarded path: the routine in the library's environment. It reads its
// inputs through the addresses in c, which pass through the switch into
// that environment; it stores its results and formats its records into a
// buffer that passes through the switch back, so every input is read after
// the first switch and every result computed before the second, and no
// operation runs on the wrong side. Back in the host's environment the
// records are written first, so that a refused write ends the process
// there, with the host's results and istat as they were. Only this path
// can meet NaN: the buffer goes through the NaN rule (nan_rule.h), which
// may have to read the inputs as the call found them, before the results
// are stored in the host's array, which may overlap them. With nc <= 0 a
// routine reads no component value, and only the enthalpy's result, of
// (ts - tref) times a zero sum, can be NaN, from ts.
template <class Routine>
[[gnu::noinline, gnu::cold]] void guarded(const double* ts, const double* x, std::int64_t nc, double* results,
                                          std::int64_t* istat) noexcept {
  if (!fits_tables(nc)) return set_istat(istat, false);
  Call c{ts, x, nc, results};
  Output<Routine> out;
  run_in_library_environment(
      c, out, [](const Call& in, Output<Routine>& made) { made.count = Routine::run(in, made.values, made.records); });
  out.records.write();
  apply_nan_rule(c.ts, c.x, nc > 0 ? nc : 0, out.values, out.count);
  for (std::int64_t i = 0; i < out.count; ++i) c.results[i] = out.values[i];
  set_istat(istat, true);
}

// The bound below which window_nc_offset(nc) must lie for a call to take
// the fast path: ncomp, the calls of window_nc (components.h), on a
// processor that can learn the rounding mode without the control register;
// 0, none, on another. Set when the module is loaded.
const std::uint64_t fast_path_nc_end = fp::has_rounding_probe() ? std::uint64_t{ncomp} : 0;

// The fast path: the routine straight into the host's array, in the host's
// environment. Inside the window no record is made.
template <class Routine>
[[gnu::always_inline]] inline void run_in_host_environment(const Call& c) noexcept {
  assume_window_nc(c.nc);
  if constexpr (requires { Routine::run_inside_window(c); }) {
    Routine::run_inside_window(c);
  } else {
    NoRecords none;
    Routine::run(c, c.results, none);
  }
}

// The one choice every export makes: whether the call runs in the host's
// environment. nc comes first: with nc <= 0 the routines read no
// temperature, and with nc > ncomp no component value, so neither may the
// test. Then the temperature, then the component values (zeros
// among them, window.h), then the rounding mode.
template <class Routine>
[[gnu::always_inline]] inline void run(const Call& c, std::int64_t* istat) noexcept {
  if (window_nc_offset(c.nc) < fast_path_nc_end && Routine::Window::temperature_inside(c.ts) &&
      Routine::Window::values_inside(c.x, c.nc) && fp::rounds_to_nearest()) [[likely]] {
    run_in_host_environment<Routine>(c);
    set_istat(istat, true);
  } else {
    guarded<Routine>(c.ts, c.x, c.nc, c.results, istat);
  }
}
#else
// The benchmark's module without any guard: every call in the host's
// environment, straight into the host's array, its records written after.
template <class Routine>
inline void run(const Call& c, std::int64_t* istat) noexcept {
  if (!fits_tables(c.nc)) return set_istat(istat, false);
  typename Routine::Records records;
  Routine::run(c, c.results, records);
  records.write();
  set_istat(istat, true);
}
#endif

template <class Routine>
inline void call(const double* state, const std::int64_t* counts, double* results, const std::int64_t* pos,
                 const std::int64_t* respos, std::int64_t* istat) noexcept {
  run<Routine>(Routine::bind(state, counts, results, pos, respos), istat);
}

}  // namespace

// The fourth argument, and the isotherm's eighth to eleventh, are read by
// no routine.
extern "C" {

void SU55IF_PUAVMOLW(const double* state, const std::int64_t* counts, double* results, const void*,
                     const std::int64_t* pos, const std::int64_t* respos, std::int64_t* istat) noexcept {
  call<MolarMass>(state, counts, results, pos, respos, istat);
}

void SU55IF_PUGENTHM(const double* state, const std::int64_t* counts, double* results, const void*,
                     const std::int64_t* pos, const std::int64_t* respos, std::int64_t* istat) noexcept {
  call<Enthalpy>(state, counts, results, pos, respos, istat);
}

void SU55IF_PUGHCAPMCV(const double* state, const std::int64_t* counts, double* results, const void*,
                       const std::int64_t* pos, const std::int64_t* respos, std::int64_t* istat) noexcept {
  call<HeatCapacity>(state, counts, results, pos, respos, istat);
}

void SU55IF_PUGVISC(const double* state, const std::int64_t* counts, double* results, const void*,
                    const std::int64_t* pos, const std::int64_t* respos, std::int64_t* istat) noexcept {
  call<Viscosity>(state, counts, results, pos, respos, istat);
}

void SU55IF_PUGISOC(const double* state, const std::int64_t* counts, double* results, const void*,
                    const std::int64_t* pos, const std::int64_t* respos, std::int64_t* istat, const void*, const void*,
                    const void*, const void*) noexcept {
  call<Isotherm>(state, counts, results, pos, respos, istat);
}

}  // extern "C"
