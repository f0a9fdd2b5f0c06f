// The library computes in the IEEE default floating-point environment
// whatever the calling thread has set: round to nearest even, no
// flush-to-zero, no denormals-are-zero, every exception masked. Hosts change
// these (fast-math start-up code sets flush-to-zero, debug builds unmask
// traps), and each could change bits or kill the host inside a formula.
//
// Two ways give those bits. A call whose inputs lie in its routine's window
// (properties/window.h) on a thread that rounds to nearest computes in the
// host's environment: there no operation meets a subnormal, an overflow or
// any exception but inexact, so nothing else in the environment can act.
// rounds_to_nearest() learns the rounding mode without reading the control
// register, whose read costs more than most routines. Every other call goes
// through run_in_library_environment, which switches the thread's control register for
// the call and puts the host's control bits back afterwards; when the host
// already runs in the default environment it only reads and compares.
//
// Exception flags are not control settings: the flags the call raises stay
// raised beside the host's own, as IEEE arithmetic in the host would leave
// them, and none of the host's flags is cleared. Restoring unmasked traps with
// flags set does not trap: on x86 SSE an exception is signalled only by the
// instruction that raises it, and on aarch64 the flags live in FPSR, which
// the control register does not trigger on.
//
// GCC or Clang (MinGW-w64 on Windows) for x86-64 or aarch64 only: the build
// stops elsewhere (cmake/RavodudeFlags.cmake).
#pragma once

#include <cstdint>

#include "fp/fp_rules.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define RAVODUDE_FP_X86 1
#include <emmintrin.h>
#elif defined(__aarch64__) && defined(__GNUC__)
#define RAVODUDE_FP_AARCH64 1
#include <arm_neon.h>
#else
#error "ravodude builds with GCC or Clang (MinGW-w64 for Windows) for x86-64 or aarch64"
#endif

namespace ravodude {

namespace fp {

#if defined(RAVODUDE_FP_X86)
// MXCSR: bits 0-5 exception flags, 6 denormals-are-zero, 7-12 exception masks,
// 13-14 rounding, 15 flush-to-zero. The x87 unit is never used by the library.
using Register = std::uint32_t;
inline constexpr Register control_bits = 0xFFC0;
inline constexpr Register library_control = 0x1F80;  // all masked, nearest

// The register, read after everything the values in `after` depend on.
template <class T>
inline Register read_after(const T& after) noexcept {
  Register r;
  __asm__ __volatile__("stmxcsr %0" : "=m"(r) : "m"(after) : "memory");
  return r;
}

// Installs r. Whatever passes through `through` is taken to be changed by
// the switch: no computation on it can move to either side.
template <class T>
inline void write(Register r, T& through) noexcept {
  __asm__ __volatile__("ldmxcsr %1" : "+m"(through) : "m"(r) : "memory");
}

// Whether rounds_to_nearest() can run here: roundpd is SSE4.1. A processor
// without it takes the guarded path for every call; the exports ask once,
// when the module is loaded (interface/exports.cpp).
inline bool has_rounding_probe() noexcept {
  __builtin_cpu_init();  // may run before the runtime's own constructors
  return __builtin_cpu_supports("sse4.1");
}

// Whether the thread rounds to nearest: roundpd with immediate 0x0C rounds
// in the current mode and raises nothing; (1.5, -1.5) becomes (2, -2) only
// when rounding to nearest (upward gives -1, downward 1, toward zero both).
// 2 has the exponent field's lowest bit clear and 1 has it set, so one
// ptest against that bit in both lanes, which raises nothing either, tells.
// Asm, so that the compiler cannot fold it assuming the default mode; both
// constants are memory operands, loaded by the instructions that use them.
// Only where has_rounding_probe().
inline bool rounds_to_nearest() noexcept {
  alignas(16) static constexpr double halves[2] = {1.5, -1.5};
  alignas(16) static constexpr std::uint64_t lowest_exponent_bit[2] = {1ull << 52, 1ull << 52};
  __m128d rounded;
  bool nearest;
  __asm__ __volatile__("roundpd $0x0C, %2, %1\n\tptest %3, %1"
                       : "=@ccz"(nearest), "=x"(rounded)
                       : "m"(halves), "m"(lowest_exponent_bit));
  return nearest;
}

#elif defined(RAVODUDE_FP_AARCH64)
// FPCR: bit 0 FIZ, 1 AH, 2 NEP (alternate behaviours), 8-12 and 15 trap
// enables, 19 FZ16, 22-23 rounding, 24 FZ, 25 default NaN. The default
// environment has all of them clear; the other bits are left as the host has
// them. Flags are in FPSR, which is never touched.
using Register = std::uint64_t;
inline constexpr Register control_bits = 0x03C89F07;
inline constexpr Register library_control = 0;

template <class T>
inline Register read_after(const T& after) noexcept {
  Register r;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(r) : "m"(after) : "memory");
  return r;
}

template <class T>
inline void write(Register r, T& through) noexcept {
  __asm__ __volatile__("msr fpcr, %1" : "+m"(through) : "r"(r) : "memory");
}

constexpr bool has_rounding_probe() noexcept { return true; }

// frinti rounds to an integer in the current mode and raises nothing:
// (1.5, -1.5) becomes (2, -2) only when rounding to nearest.
inline bool rounds_to_nearest() noexcept {
  float64x2_t v = {1.5, -1.5};
  __asm__ __volatile__("frinti %0.2d, %0.2d" : "+w"(v));
  const uint64x2_t b = vreinterpretq_u64_f64(v);
  return vgetq_lane_u64(b, 0) == 0x4000000000000000u && vgetq_lane_u64(b, 1) == 0xC000000000000000u;
}
#endif

inline Register read() noexcept {
  const char nothing = 0;
  return read_after(nothing);
}

// The register with the library's control bits and everything else as in r.
constexpr Register with_library_control(Register r) noexcept { return (r & ~control_bits) | library_control; }

// The register after the call: the host's control bits from host, the rest
// (the flags on x86) as the call left them.
constexpr Register with_host_control(Register host, Register now) noexcept {
  return (host & control_bits) | (now & ~control_bits);
}

}  // namespace fp

// run(in, out) in the library's environment. `in` holds everything the call
// reads its inputs through and passes through the switch into the library's
// environment: no load of an input, so no operation on one, can happen
// before it. `out` holds the call's results, which run leaves in it: they
// pass through the switch back, so every operation they depend on happens
// before it. The flags are read after the results too, so none is lost.
template <class In, class Out, class Run>
inline void run_in_library_environment(In& in, Out& out, Run run) noexcept {
  const fp::Register host = fp::read();
  if ((host & fp::control_bits) == fp::library_control) {
    run(in, out);
    return;
  }
  fp::write(fp::with_library_control(host), in);
  run(in, out);
  fp::write(fp::with_host_control(host, fp::read_after(out)), out);
}

}  // namespace ravodude
