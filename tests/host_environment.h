// The thread's floating-point environment as a host sets it: the control
// registers read and written directly, and the environments the tests put a
// host in (flush-to-zero, denormals-are-zero, directed rounding, unmasked
// traps), each checked to have taken hold.
#pragma once

#include <array>
#include <cfenv>
#include <cfloat>
#include <cstdint>
#include <ostream>
#include <string>

#include "host_call.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <pmmintrin.h>
#include <xmmintrin.h>
#define HOST_X86 1
#elif defined(__aarch64__)
#define HOST_AARCH64 1
#else
#error "no floating-point environment test for this processor"
#endif

#if defined(_WIN32)
#include <float.h>
#endif

namespace ravodude_test {

// --- The thread's floating-point registers, read and set as a host would ---

// The exceptions a host can unmask; the denormal-operand one is x86's
// (aarch64 calls it input denormal).
enum Trap : unsigned {
  trap_invalid = 1,
  trap_divide = 2,
  trap_overflow = 4,
  trap_underflow = 8,
  trap_denormal = 16,
  trap_inexact = 32,
};
inline constexpr unsigned classic_traps = trap_invalid | trap_divide | trap_overflow;
inline constexpr unsigned all_but_inexact = classic_traps | trap_underflow | trap_denormal;

#if defined(HOST_X86)
// MXCSR's control bits and the x87 control word: the control settings a call
// must leave as it found them. Flags are MXCSR bits 0-5.
struct Control {
  std::uint32_t mxcsr;
  std::uint16_t x87;
  bool operator==(const Control&) const = default;
};
inline constexpr std::uint32_t mxcsr_flags = 0x3F;
inline constexpr std::uint32_t mxcsr_ftz = 1u << 15, mxcsr_daz = 1u << 6;
inline constexpr std::uint32_t mxcsr_rounding = 3u << 13;

inline Control control() {
  std::uint16_t cw;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  return {_mm_getcsr() & ~mxcsr_flags, cw};
}
inline unsigned flags() { return _mm_getcsr() & mxcsr_flags; }
// Writing the flags never traps: an SSE exception is signalled only by the
// instruction that raises it.
inline void set_flags(unsigned f) { _mm_setcsr((_mm_getcsr() & ~mxcsr_flags) | f); }
inline constexpr unsigned all_flags = mxcsr_flags;

inline void set_flush_to_zero() { _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON); }
inline bool flush_to_zero_set() { return (control().mxcsr & mxcsr_ftz) != 0; }
inline void set_denormals_are_zero() { _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON); }
inline bool denormals_are_zero_set() { return (control().mxcsr & mxcsr_daz) != 0; }
inline bool rounding_set(int mode) {
  const std::uint32_t rc = control().mxcsr & mxcsr_rounding;
  switch (mode) {
    case FE_UPWARD:
      return rc == 2u << 13;
    case FE_DOWNWARD:
      return rc == 1u << 13;
    case FE_TOWARDZERO:
      return rc == 3u << 13;
  }
  return false;
}
// MXCSR's mask bit of each trap (Trap below).
inline std::uint32_t masks_of(unsigned traps) {
  std::uint32_t m = 0;
  if (traps & trap_invalid) m |= 1u << 7;
  if (traps & trap_denormal) m |= 1u << 8;
  if (traps & trap_divide) m |= 1u << 9;
  if (traps & trap_overflow) m |= 1u << 10;
  if (traps & trap_underflow) m |= 1u << 11;
  if (traps & trap_inexact) m |= 1u << 12;
  return m;
}
inline bool traps_set(unsigned traps) { return (control().mxcsr & masks_of(traps)) == 0; }

#elif defined(HOST_AARCH64)
// FPCR holds every control setting; the flags are FPSR's cumulative bits.
struct Control {
  std::uint64_t fpcr;
  bool operator==(const Control&) const = default;
};
inline constexpr std::uint64_t fpcr_fz = 1u << 24, fpcr_rmode = 3u << 22;
inline constexpr std::uint64_t fpcr_traps = (1u << 8) | (1u << 9) | (1u << 10);  // invalid, divide, overflow
inline constexpr unsigned all_flags = 0x9F;                                      // IOC DZC OFC UFC IXC, IDC

inline Control control() {
  std::uint64_t r;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(r));
  return {r};
}
inline void set_control(std::uint64_t r) { __asm__ __volatile__("msr fpcr, %0" : : "r"(r)); }
inline unsigned flags() {
  std::uint64_t r;
  __asm__ __volatile__("mrs %0, fpsr" : "=r"(r));
  return static_cast<unsigned>(r & all_flags);
}
inline void set_flags(unsigned f) {
  std::uint64_t r;
  __asm__ __volatile__("mrs %0, fpsr" : "=r"(r));
  r = (r & ~std::uint64_t{all_flags}) | f;
  __asm__ __volatile__("msr fpsr, %0" : : "r"(r));
}

// One bit, FZ, flushes both results and inputs.
inline void set_flush_to_zero() { set_control(control().fpcr | fpcr_fz); }
inline bool flush_to_zero_set() { return (control().fpcr & fpcr_fz) != 0; }
inline void set_denormals_are_zero() { set_flush_to_zero(); }
inline bool denormals_are_zero_set() { return flush_to_zero_set(); }
inline bool rounding_set(int mode) {
  const std::uint64_t rm = control().fpcr & fpcr_rmode;
  switch (mode) {
    case FE_UPWARD:
      return rm == 1u << 22;
    case FE_DOWNWARD:
      return rm == 2u << 22;
    case FE_TOWARDZERO:
      return rm == 3u << 22;
  }
  return false;
}
// FPCR's enable bit of each trap (Trap below).
inline std::uint64_t enables_of(unsigned traps) {
  std::uint64_t e = 0;
  if (traps & trap_invalid) e |= 1u << 8;
  if (traps & trap_divide) e |= 1u << 9;
  if (traps & trap_overflow) e |= 1u << 10;
  if (traps & trap_underflow) e |= 1u << 11;
  if (traps & trap_inexact) e |= 1u << 12;
  if (traps & trap_denormal) e |= 1u << 15;
  return e;
}
inline bool traps_set(unsigned traps) { return (control().fpcr & enables_of(traps)) == enables_of(traps); }
#endif

// Unmasks the traps; false where the processor cannot trap (trapping is
// optional hardware on aarch64).
inline bool unmask(unsigned traps) {
#if defined(_WIN32)
  unsigned int em = 0;
  if (traps & trap_invalid) em |= _EM_INVALID;
  if (traps & trap_divide) em |= _EM_ZERODIVIDE;
  if (traps & trap_overflow) em |= _EM_OVERFLOW;
  if (traps & trap_underflow) em |= _EM_UNDERFLOW;
  if (traps & trap_inexact) em |= _EM_INEXACT;
  unsigned int cw = 0;
  _controlfp_s(&cw, _MCW_EM & ~em, em);
  // _controlfp cannot change the denormal mask on x64.
  if (traps & trap_denormal) _mm_setcsr(_mm_getcsr() & ~masks_of(trap_denormal));
#else
  int fe = 0;
  if (traps & trap_invalid) fe |= FE_INVALID;
  if (traps & trap_divide) fe |= FE_DIVBYZERO;
  if (traps & trap_overflow) fe |= FE_OVERFLOW;
  if (traps & trap_underflow) fe |= FE_UNDERFLOW;
  if (traps & trap_inexact) fe |= FE_INEXACT;
  feenableexcept(fe);
  if (traps & trap_denormal) {
#if defined(HOST_X86)
    _mm_setcsr(_mm_getcsr() & ~masks_of(trap_denormal));
#else
    set_control(control().fpcr | enables_of(trap_denormal));
#endif
  }
#endif
  return traps_set(traps);
}

// --- The environments ---

struct Environment {
  const char* name;
  bool flush_to_zero, denormals_are_zero;
  int rounding;  // FE_TONEAREST for none
  unsigned traps;
};

// Names the environment in a test's name and messages.
inline void PrintTo(const Environment& env, std::ostream* os) { *os << env.name; }

// The environment's effect on the host's own arithmetic, so that a passing
// test cannot come from an environment that did not take hold. Kept out of
// line so that the operations run after the switch.
[[gnu::noinline]] inline double quotient(double a, double b) {
  volatile double divisor = b;
  return a / divisor;
}

// How 1/3, -1/3, 1/5 and -1/5 compare with their round-to-nearest quotients:
// -1 below, 0 equal, 1 above. Nearest rounds 1/3 toward zero and 1/5 away
// from it, so the four directions give four different patterns.
using Pattern = std::array<int, 4>;
inline constexpr double dividends[4] = {1.0, -1.0, 1.0, -1.0}, divisors[4] = {3.0, 3.0, 5.0, 5.0};
inline Pattern fractions(const double (&nearest)[4]) {
  Pattern p;
  for (int i = 0; i < 4; ++i) {
    const double q = quotient(dividends[i], divisors[i]);
    p[static_cast<std::size_t>(i)] = q < nearest[i] ? -1 : q > nearest[i] ? 1 : 0;
  }
  return p;
}
inline Pattern expected_fractions(int rounding) {
  switch (rounding) {
    case FE_UPWARD:
      return {1, 0, 0, 1};
    case FE_DOWNWARD:
      return {0, -1, -1, 0};
    case FE_TOWARDZERO:
      return {0, 0, -1, 1};
  }
  return {0, 0, 0, 0};
}

// Enters env; says what did not take hold, empty when all did. Traps are
// optional hardware on aarch64: where they cannot be unmasked, *no_traps says
// so and the rest of env is entered.
inline std::string enter(const Environment& env, bool* no_traps) {
  std::string missing;
  double nearest[4];
  for (int i = 0; i < 4; ++i) nearest[i] = quotient(dividends[i], divisors[i]);
  if (env.rounding != FE_TONEAREST && (std::fesetround(env.rounding) != 0 || !rounding_set(env.rounding)))
    missing += "rounding mode not set; ";
  if (env.flush_to_zero) {
    set_flush_to_zero();
    if (!flush_to_zero_set() || quotient(DBL_MIN, 2.0) != 0.0) missing += "flush-to-zero not in effect; ";
  }
  if (env.denormals_are_zero) {
    set_denormals_are_zero();
    if (!denormals_are_zero_set() || quotient(5e-324, 0.5) != 0.0) missing += "denormals-are-zero not in effect; ";
  }
  *no_traps = false;
  if (env.traps && !unmask(env.traps)) {
#if defined(HOST_AARCH64)
    *no_traps = true;
#else
    missing += "traps cannot be unmasked; ";
#endif
  }
  if (fractions(nearest) != expected_fractions(env.rounding))
    missing += "the host's arithmetic does not round as set; ";
  return missing;
}

// A call's inputs, and its whole effect on the calling thread: the results
// array, istat, the exception flags and the control settings around it.
struct State {
  double ts;
  double x[3];
  std::int64_t nc;
};

struct Effect {
  double results[8];
  std::int64_t istat;
  unsigned flags;
  Control before, after;
};

// Calls r on s from the thread's environment with the host's flags set to
// host_flags.
inline Effect run(Routine r, const State& s, unsigned host_flags) {
  double state[16] = {};
  state[6] = s.ts;
  state[7] = 0.5;
  for (int i = 0; i < 3; ++i) state[8 + i] = s.x[i];
  const std::int64_t pos[5] = {r == Routine::molar_mass ? 9 : 7, 8, 9, 1, 2};
  const std::int64_t counts[3] = {s.nc, 0, 0};
  const std::int64_t at = result_position;
  Effect e;
  for (double& v : e.results) v = untouched;
  e.istat = -7;
  set_flags(host_flags);
  e.before = control();
  invoke(r, state, counts, e.results, nullptr, pos, &at, &e.istat);
  e.flags = flags();
  e.after = control();
  return e;
}

}  // namespace ravodude_test
