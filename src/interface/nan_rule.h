// Which NaN a NaN result is. Processors disagree about the NaN arithmetic
// makes: x86-64 makes 0xfff8000000000000 where aarch64 makes
// 0x7ff8000000000000, and of two NaN operands one processor passes on the
// first, another the signalling one, while the compiler chooses the order of
// the operands. So a NaN result is not left as the arithmetic made it:
//
//   - it is the first NaN among the inputs the call read, the temperature
//     first, then x(1) to x(nc), made quiet with its sign and payload kept
//     (a host's signalling NaN tagging missing data comes back as its quiet
//     form);
//   - with no NaN among them, it is 0xfff8000000000000, what x86-64 makes.
//
// Ordinary inputs give no NaN, so this belongs to the path that takes the
// others. Bits are tested as integers: a signalling NaN raises no flag here.
#pragma once

#include <cstdint>

#include "fp/bits.h"

namespace ravodude {

namespace nan_rule {

inline constexpr std::uint64_t default_nan = 0xfff8000000000000;
inline constexpr std::uint64_t quiet_bit = 0x0008000000000000;
inline constexpr std::uint64_t magnitude = 0x7fffffffffffffff;
inline constexpr std::uint64_t infinity = 0x7ff0000000000000;

constexpr bool is_nan(std::uint64_t bits) noexcept { return (bits & magnitude) > infinity; }

}  // namespace nan_rule

// The NaN of a call that read ts (null when it did not) and x(1) to
// x(values_read).
inline std::uint64_t call_nan(const double* ts, const double* x, std::int64_t values_read) noexcept {
  if (ts && nan_rule::is_nan(fp::bits(*ts))) return fp::bits(*ts) | nan_rule::quiet_bit;
  for (std::int64_t i = 0; i < values_read; ++i)
    if (nan_rule::is_nan(fp::bits(x[i]))) return fp::bits(x[i]) | nan_rule::quiet_bit;
  return nan_rule::default_nan;
}

namespace nan_rule {

[[gnu::cold, gnu::noinline]] inline void rewrite(const double* ts, const double* x, std::int64_t values_read,
                                                 double* results, std::int64_t count) noexcept {
  const double nan = fp::from_bits(call_nan(ts, x, values_read));
  for (std::int64_t i = 0; i < count; ++i)
    if (is_nan(fp::bits(results[i]))) results[i] = nan;
}

}  // namespace nan_rule

// Makes every NaN among results[0 .. count) the call's NaN and touches
// nothing else. The inputs are read only when there is a NaN result, so the
// results must not have been written over them yet: where a host's results
// may overlap its state, the routine writes into a buffer of the caller's,
// which is stored after this.
inline void apply_nan_rule(const double* ts, const double* x, std::int64_t values_read, double* results,
                           std::int64_t count) noexcept {
  for (std::int64_t i = 0; i < count; ++i) {
    if (nan_rule::is_nan(fp::bits(results[i]))) [[unlikely]] {
      nan_rule::rewrite(ts, x, values_read, results, count);
      return;
    }
  }
}

}  // namespace ravodude
