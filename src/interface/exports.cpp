// The exported entry points. Each only turns the host's 1-based positions into
// element addresses and calls its property routine, in the host's environment
// when the call's inputs are ordinary and the thread rounds to nearest, and in
// the library's own environment otherwise (fp_environment.h); both give the
// same bits. All arithmetic lives in the routines.
#include "ravodude.h"

#include "interface/binding.h"
#include "fp/fp_environment.h"
#include "interface/nan_rule.h"
#include "properties/components.h"
#include "properties/properties.h"

using namespace ravodude;

namespace {

// The addresses an export binds for its routine; each export fills those its
// routine takes.
struct Call {
  const double* ts;
  const double* unused2;
  const double* x;
  const std::int64_t* counts;
  const double* unused5;
  const double* unused8;
  const void* unused10;
  double* results;
  std::int64_t* istat;
};

// The results a guarded call wrote, as values.
struct Results {
  double values[ncomp];
};

// Each export's binding (the host's positions turned into addresses), its
// routine, its window and how many results it writes. ts_read_when_empty
// serves only the guarded path, which the benchmark's guard-free build lacks.
struct MolarMass {
  static Call bind(const double* state, const std::int64_t* counts, double* results, const void*,
                   const std::int64_t* pos, const std::int64_t* respos, std::int64_t* istat) {
    return {nullptr, nullptr, element(state, pos[0]), counts, nullptr, nullptr, nullptr, element(results, *respos),
            istat};
  }
  using Window = PUAVMOLW_window;
  static void run(const Call& c) { PUAVMOLW(c.x, c.counts, c.results, c.istat); }
  static std::int64_t results(std::int64_t nc) { return fits_tables(nc) ? 1 : 0; }
  [[maybe_unused]] static constexpr bool ts_read_when_empty = false;  // it reads no temperature at all
};

// The three routines of the temperature and the component values.
struct SixItems {
  static Call bind(const double* state, const std::int64_t* counts, double* results, const void*,
                   const std::int64_t* pos, const std::int64_t* respos, std::int64_t* istat) {
    return {element(state, pos[0]), element(state, pos[1]), element(state, pos[2]), counts, nullptr, nullptr,
            nullptr, element(results, *respos), istat};
  }
  static std::int64_t results(std::int64_t nc) { return fits_tables(nc) ? 1 : 0; }
  [[maybe_unused]] static constexpr bool ts_read_when_empty = false;
};

// The enthalpy reads the temperature for nc <= 0 too: (ts - tref) times a zero sum.
struct Enthalpy : SixItems {
  [[maybe_unused]] static constexpr bool ts_read_when_empty = true;
  using Window = PUGENTHM_window;
  static void run(const Call& c) { PUGENTHM(c.ts, c.unused2, c.x, c.counts, c.results, c.istat); }
};

struct HeatCapacity : SixItems {
  using Window = PUGHCAPMCV_window;
  static void run(const Call& c) { PUGHCAPMCV(c.ts, c.unused2, c.x, c.counts, c.results, c.istat); }
};

struct Viscosity : SixItems {
  using Window = PUGVISC_window;
  static void run(const Call& c) { PUGVISC(c.ts, c.unused2, c.x, c.counts, c.results, c.istat); }
};

struct Isotherm {
  static Call bind(const double* state, const std::int64_t* counts, double* results, const void* unused,
                   const std::int64_t* pos, const std::int64_t* respos, std::int64_t* istat, const void*,
                   const void*, const void*, const void*) {
    return {element(state, pos[0]), element(state, pos[1]), element(state, pos[2]), counts,
            element(state, pos[3]), element(state, pos[4]), unused, element(results, *respos), istat};
  }
  using Window = PUGISOC_window;
  static void run(const Call& c) {
    PUGISOC(c.ts, c.unused2, c.x, c.counts, c.unused5, element(c.counts, 2), element(c.counts, 3), c.unused8, c.results,
            c.unused10, c.istat);
  }
  static void run_inside_window(const Call& c, std::int64_t nc) {
    PUGISOC_inside_window(c.ts, c.x, nc, c.results, c.istat);
  }
  static std::int64_t results(std::int64_t nc) { return nc >= 1 && fits_tables(nc) ? nc : 0; }
  [[maybe_unused]] static constexpr bool ts_read_when_empty = false;
};

// The guarded path: the routine in the library's environment. It reads its
// inputs through the addresses in c, which pass through the switch into that
// environment; it stores its results into a buffer that passes through the
// switch back, so every input is read after the first switch and every
// result computed before the second, and no operation runs on the wrong
// side. Only this path can meet NaN: the buffer goes through the NaN rule
// (nan_rule.h), which may have to read the inputs as the call found them,
// before the results are stored in the host's array, which may overlap them.
// It takes, in registers, only the addresses the routines read, which the
// fast path holds anyway: the routines ignore their unused arguments, so
// nothing else stays live for this path or for with_zeros, which take the
// same ones. Out of line and cold, it costs the fast path its branches.
template <class Routine>
[[gnu::noinline, gnu::cold]] void guarded(const double* ts, const double* x, const std::int64_t* counts,
                                          double* results, std::int64_t* istat) noexcept {
  Call c{ts, nullptr, x, counts, nullptr, nullptr, nullptr, results, istat};
  const std::int64_t nc = *c.counts;
  const std::int64_t n = Routine::results(nc);
  Results out{};
  run_in_library_environment(c, out, [](const Call& in, Results& written) {
    Call into_buffer = in;
    into_buffer.results = written.values;
    Routine::run(into_buffer);
  });
  const std::int64_t values_read = nc >= 1 && fits_tables(nc) ? nc : 0;
  const bool ts_read = fits_tables(nc) && (values_read > 0 || Routine::ts_read_when_empty);
  apply_nan_rule(ts_read ? c.ts : nullptr, c.x, values_read, out.values, n);
  for (std::int64_t i = 0; i < n; ++i) c.results[i] = out.values[i];
}

#if !defined(RAVODUDE_NO_FP_GUARD)
// The calls that may take the fast path have 1 <= nc <= this: ncomp, or 0
// on a processor that cannot learn the rounding mode without the control
// register. Set once, when the module is loaded, so that the choice costs
// the fast path nothing: the test of nc compares with it.
const std::uint64_t fast_path_nc = fp::has_rounding_probe() ? std::uint64_t{ncomp} : 0;

// The one choice every export makes: whether the call runs in the host's
// environment. nc comes first: with nc <= 0 the routines read no
// temperature, and with nc > ncomp no component value, so neither may the
// test. nc - 1 is taken unsigned, so 1 <= nc <= fast_path_nc is one
// comparison. Then the temperature, then the component values, then the
// rounding mode. The exports test the common case, with no zero component
// value (Window::values_inside_nonzero), inline; a call whose nc and
// temperature pass but whose values or rounding fail it comes to
// with_zeros, which tests the values one by one, zeros allowed.
template <class Routine>
[[gnu::always_inline]] inline void run_in_host_environment(const Call& c, std::int64_t nc) noexcept {
  if (static_cast<std::uint64_t>(nc) - 1u >= std::uint64_t{ncomp}) __builtin_unreachable();  // fast_path_nc <= ncomp
  if constexpr (requires { Routine::run_inside_window(c, nc); }) {
    Routine::run_inside_window(c, nc);
  } else {
    Routine::run(c);
  }
}

template <class Routine>
[[gnu::noinline]] void with_zeros(const double* ts, const double* x, const std::int64_t* counts, double* results,
                                  std::int64_t* istat) noexcept {
  const Call c{ts, nullptr, x, counts, nullptr, nullptr, nullptr, results, istat};
  const std::int64_t nc = *c.counts;
  if (Routine::Window::values_inside(c.x, nc) && fp::rounds_to_nearest()) {
    run_in_host_environment<Routine>(c, nc);
  } else {
    guarded<Routine>(c.ts, c.x, c.counts, c.results, c.istat);
  }
}
#endif

template <class Routine, class... Args>
inline void call(Args... args) noexcept {
  const Call c = Routine::bind(args...);
#if defined(RAVODUDE_NO_FP_GUARD)  // the benchmark's module without any guard
  Routine::run(c);
#else
  static_assert(fits_tables(ncomp) && !fits_tables(ncomp + 1));
  const std::int64_t nc = *c.counts;
  if (static_cast<std::uint64_t>(nc) - 1u < fast_path_nc && Routine::Window::temperature_inside(c.ts)) [[likely]] {
    if (Routine::Window::values_inside_nonzero(c.x, nc) && fp::rounds_to_nearest()) [[likely]] {
      run_in_host_environment<Routine>(c, nc);
    } else {
      with_zeros<Routine>(c.ts, c.x, c.counts, c.results, c.istat);
    }
  } else {
    guarded<Routine>(c.ts, c.x, c.counts, c.results, c.istat);
  }
#endif
}

}  // namespace

extern "C" {

void SU55IF_PUAVMOLW(const double* state, const std::int64_t* counts, double* results,
                     const void* unused, const std::int64_t* pos, const std::int64_t* respos,
                     std::int64_t* istat) noexcept {
  call<MolarMass>(state, counts, results, unused, pos, respos, istat);
}

void SU55IF_PUGENTHM(const double* state, const std::int64_t* counts, double* results,
                     const void* unused, const std::int64_t* pos, const std::int64_t* respos,
                     std::int64_t* istat) noexcept {
  call<Enthalpy>(state, counts, results, unused, pos, respos, istat);
}

void SU55IF_PUGHCAPMCV(const double* state, const std::int64_t* counts, double* results,
                       const void* unused, const std::int64_t* pos, const std::int64_t* respos,
                       std::int64_t* istat) noexcept {
  call<HeatCapacity>(state, counts, results, unused, pos, respos, istat);
}

void SU55IF_PUGVISC(const double* state, const std::int64_t* counts, double* results,
                    const void* unused, const std::int64_t* pos, const std::int64_t* respos,
                    std::int64_t* istat) noexcept {
  call<Viscosity>(state, counts, results, unused, pos, respos, istat);
}

void SU55IF_PUGISOC(const double* state, const std::int64_t* counts, double* results,
                    const void* unused, const std::int64_t* pos, const std::int64_t* respos,
                    std::int64_t* istat, const void* unused8, const void* unused9, const void* unused10,
                    const void* unused11) noexcept {
  call<Isotherm>(state, counts, results, unused, pos, respos, istat, unused8, unused9, unused10, unused11);
}

}  // extern "C"
