// exp and 10^y computed from this library's own source, so that every
// platform and build gives the same bits: the platform libraries round
// differently from one another in the last bit for some arguments.
//
// Both are correctly rounded for every double argument: the result is the
// exact value rounded once to nearest, ties to even, subnormal results
// included; +inf exactly where that rounding overflows, +0 where it
// underflows to zero, NaN for NaN. Only IEEE additions and multiplications
// are used, in a fixed order; where the processor has it, a fused
// multiply-add where its result is exact, and in the fast estimate, whose
// bound is proved for either rounding (proofs/fast_estimate.g): a result is
// returned only when the rounding test settles it, so both give the
// correctly rounded bits.
//
// In the host's environment (properties/window.h): for |x| >= 2^-54
// (|y| >= 2^-56) every value of the fast path is zero or above 2^-400 in
// magnitude, so no operation there has a subnormal operand or result. The
// reduction's parts are multiples of 2^-106 (exp: the ulp of 2^-54, of
// ln2_n_fast[0] 2^-61, of k ln2_n_fast[1] 2^-97) or 2^-160 (10^y: the split
// halves of a, a multiple of 2^-108); the smallest products are h^2, above
// 2^-320, and their sums multiples of 2^-380. Below those magnitudes the
// result is 1 + x. The accurate path switches to the library's environment
// itself (exp.cpp), and the result is scaled by 2^(k/256) only when normal.
// For the exponents of the exports' windows, the window proofs
// (properties/proofs/) check every value of the fast path by machine.
//
// The common case is inline, so that callers can interleave evaluations;
// the rest is in exp.cpp. Callers that want fused multiply-add write their
// loop once, over Ops, and call it through run_best (below), which compiles
// it twice and picks the variant for the processor; the names of the
// functions compiled with fused multiply-add contain "with_fma", and only
// they may hold the instruction.
#pragma once

#include "exp_fast.h"

#if defined(__x86_64__) || defined(__i386__)
#define RAVODUDE_WITH_FMA [[gnu::target("fma")]]
#else
#define RAVODUDE_WITH_FMA
#endif

namespace ravodude::math {

using detail::FusedOps;
using detail::PlainOps;

// Whether the processor (and the operating system, which must save the
// registers) can run code marked RAVODUDE_WITH_FMA. Every aarch64 processor has
// fused multiply-add.
inline bool has_fma() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma");
#elif defined(__aarch64__)
  return true;
#else
  return false;
#endif
}

// exp for 2^-54 <= |x| < 708, where the caller knows x lies: the range
// test of exp left out.
template <class Ops>
[[gnu::always_inline]] inline double exp_in_range(double x) noexcept {
  double result;
  if (detail::settle<Ops>(detail::reduce_exp<Ops>(x), &result)) [[likely]]
    return result;
  return detail::exp_rest(x);
}

template <class Ops>
[[gnu::always_inline]] inline double exp(double x) noexcept {
  // NaN fails the range test.
  if (detail::within(x, detail::exp_fast_low, detail::exp_fast_high)) [[likely]] {
    return exp_in_range<Ops>(x);
  } else if (detail::magnitude(x) < detail::magnitude(detail::exp_fast_low)) {
    return 1.0 + x;  // exp(x) lies nearer 1 than any midpoint: this rounds to 1
  }
  return detail::exp_rest(x);
}

// 10 raised to the power y.
template <class Ops>
[[gnu::always_inline]] inline double pow10(double y) noexcept {
  double result;
  if (detail::within(y, detail::pow10_fast_low, detail::pow10_fast_high)) [[likely]] {
    if (detail::settle<Ops>(detail::reduce_pow10<Ops>(y), &result)) [[likely]]
      return result;
  } else if (detail::magnitude(y) < detail::magnitude(detail::pow10_fast_low)) {
    return 1.0 + y;  // 10^y lies within 2^-54.8 of 1: this rounds to 1
  }
  return detail::pow10_rest(y);
}

// Body::run<Ops>(args...) compiled once for each Ops, out of line, and the
// one choice between them: FusedOps, in a function compiled for the
// instruction, where has_fma(), PlainOps elsewhere. Body::run must be
// always inline, so that the whole of it is compiled into each variant.
template <class Body, class... Args>
[[gnu::noinline]] auto run_plain(Args... args) noexcept {
  return Body::template run<PlainOps>(args...);
}

template <class Body, class... Args>
RAVODUDE_WITH_FMA [[gnu::noinline]] auto run_with_fma(Args... args) noexcept {
  return Body::template run<FusedOps>(args...);
}

template <class Body, class... Args>
inline auto run_best(Args... args) noexcept {
  return has_fma() ? run_with_fma<Body>(args...) : run_plain<Body>(args...);
}

// exp and 10^y one at a time, and each variant of them by name, for the
// tests and the benchmark that compare the variants.
struct Exp {
  template <class Ops>
  [[gnu::always_inline]] static double run(double x) noexcept {
    return exp<Ops>(x);
  }
};
struct Pow10 {
  template <class Ops>
  [[gnu::always_inline]] static double run(double y) noexcept {
    return pow10<Ops>(y);
  }
};

inline double exp(double x) noexcept { return run_best<Exp>(x); }
inline double pow10(double y) noexcept { return run_best<Pow10>(y); }

inline constexpr double (*exp_plain)(double) noexcept = run_plain<Exp, double>;
inline constexpr double (*exp_with_fma)(double) noexcept = run_with_fma<Exp, double>;
inline constexpr double (*pow10_plain)(double) noexcept = run_plain<Pow10, double>;
inline constexpr double (*pow10_with_fma)(double) noexcept = run_with_fma<Pow10, double>;

}  // namespace ravodude::math
