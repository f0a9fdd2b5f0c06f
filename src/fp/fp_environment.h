// The library computes in the IEEE default floating-point environment
// whatever the calling thread has set: round to nearest even, no
// flush-to-zero, no denormals-are-zero, every exception masked. Hosts change
// these (fast-math start-up code sets flush-to-zero, debug builds unmask
// traps), and each would change bits or kill the host inside a formula.
//
// FpEnvironment switches the thread's control register for the life of the
// object and puts the host's control bits back afterwards. When the host
// already runs in the default environment (the usual case) it only reads the
// register and compares.
//
// Exception flags are not control settings: the flags the call raises stay
// raised beside the host's own, as IEEE arithmetic in the host would leave
// them, and none of the host's flags is cleared. Restoring unmasked traps with
// flags set does not trap: on x86 SSE an exception is signalled only by the
// instruction that raises it, and on aarch64 the flags live in FPSR, which
// the control register does not trigger on.
#pragma once

#include <cstdint>

#include "fp/fp_rules.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#define RAVODUDE_FP_X86 1
#if !defined(__GNUC__)
#include <atomic>
#include <xmmintrin.h>
#endif
#elif defined(__aarch64__) && defined(__GNUC__)
#define RAVODUDE_FP_AARCH64 1
#else
#error "ravodude: no floating-point environment guard for this processor or compiler"
#endif

namespace ravodude {

namespace fp {

#if defined(RAVODUDE_FP_X86)
// MXCSR: bits 0-5 exception flags, 6 denormals-are-zero, 7-12 exception masks,
// 13-14 rounding, 15 flush-to-zero. The x87 unit is never used by the library.
using Register = std::uint32_t;
inline constexpr Register control_bits = 0xFFC0;
inline constexpr Register library_control = 0x1F80;  // all masked, nearest

inline Register read() noexcept {
#if defined(__GNUC__)
  Register r;
  // The clobber keeps the library's loads and arithmetic after the read.
  __asm__ __volatile__("stmxcsr %0" : "=m"(r) : : "memory");
  return r;
#else
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const Register r = _mm_getcsr();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return r;
#endif
}

inline void write(Register r) noexcept {
#if defined(__GNUC__)
  // The clobber keeps every operation of the call on its own side of the switch.
  __asm__ __volatile__("ldmxcsr %0" : : "m"(r) : "memory");
#else
  std::atomic_signal_fence(std::memory_order_seq_cst);
  _mm_setcsr(r);
  std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

#elif defined(RAVODUDE_FP_AARCH64)
// FPCR: bit 0 FIZ, 1 AH, 2 NEP (alternate behaviours), 8-12 and 15 trap
// enables, 19 FZ16, 22-23 rounding, 24 FZ, 25 default NaN. The default
// environment has all of them clear; the other bits are left as the host has
// them. Flags are in FPSR, which is never touched.
using Register = std::uint64_t;
inline constexpr Register control_bits = 0x03C89F07;
inline constexpr Register library_control = 0;

inline Register read() noexcept {
  Register r;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(r) : : "memory");
  return r;
}

inline void write(Register r) noexcept {
  __asm__ __volatile__("msr fpcr, %0" : : "r"(r) : "memory");
}
#endif

// The register with the library's control bits and everything else as in r.
constexpr Register with_library_control(Register r) noexcept {
  return (r & ~control_bits) | library_control;
}

// The register after the call: the host's control bits from host, the rest
// (the flags on x86) as the call left them.
constexpr Register with_host_control(Register host, Register now) noexcept {
  return (host & control_bits) | (now & ~control_bits);
}

}  // namespace fp

// The library's environment for the lifetime of the object. It cannot
// throw, so it is safe in the noexcept exports.
class FpEnvironment {
 public:
  FpEnvironment() noexcept : host_(fp::read()) {
    switched_ = (host_ & fp::control_bits) != fp::library_control;
    if (switched_) [[unlikely]] fp::write(fp::with_library_control(host_));
  }
  ~FpEnvironment() {
    if (switched_) [[unlikely]] fp::write(fp::with_host_control(host_, fp::read()));
  }
  FpEnvironment(const FpEnvironment&) = delete;
  FpEnvironment& operator=(const FpEnvironment&) = delete;

 private:
  fp::Register host_;
  bool switched_;
};

}  // namespace ravodude
