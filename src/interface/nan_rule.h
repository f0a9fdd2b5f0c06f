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
#include <cstring>

namespace ravodude {

namespace nan_rule {

inline constexpr std::uint64_t default_nan = 0xfff8000000000000;
inline constexpr std::uint64_t quiet_bit = 0x0008000000000000;
inline constexpr std::uint64_t magnitude = 0x7fffffffffffffff;
inline constexpr std::uint64_t infinity = 0x7ff0000000000000;

constexpr bool is_nan(std::uint64_t bits) noexcept { return (bits & magnitude) > infinity; }

inline std::uint64_t bits_at(const double* p) noexcept {
  std::uint64_t bits;
  std::memcpy(&bits, p, sizeof bits);
  return bits;
}

}  // namespace nan_rule

// The NaN of one call. It is taken from the inputs before the property
// routine runs, since a host's results may overlap its state and the routine
// may overwrite an input before any NaN result is known.
class NanRule {
 public:
  // ts: the temperature, or null when the call does not read it; x: the
  // component values, of which the call reads the first values_read.
  NanRule(const double* ts, const double* x, std::int64_t values_read) noexcept {
    if (ts && take(nan_rule::bits_at(ts))) return;
    for (std::int64_t i = 0; i < values_read; ++i)
      if (take(nan_rule::bits_at(x + i))) return;
  }

  // Every NaN among results[0 .. count) becomes the call's NaN; no other
  // element is touched.
  void apply(double* results, std::int64_t count) const noexcept {
    for (std::int64_t i = 0; i < count; ++i)
      if (nan_rule::is_nan(nan_rule::bits_at(results + i))) std::memcpy(results + i, &nan_, sizeof nan_);
  }

  std::uint64_t bits() const noexcept { return nan_; }

 private:
  bool take(std::uint64_t input) noexcept {
    if (!nan_rule::is_nan(input)) return false;
    nan_ = input | nan_rule::quiet_bit;
    return true;
  }

  std::uint64_t nan_ = nan_rule::default_nan;
};

}  // namespace ravodude
