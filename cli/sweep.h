// The temperatures of a sweep of ravodude-eval. Each one is the double
// nearest the exact value the user means: the typed start, end and step are
// decimals, and the i-th temperature is start + i * step (or start + i *
// (end - start) / (points - 1)) worked out exactly and rounded once, never a
// sum of rounded steps. Nothing is held per temperature, so a sweep of any
// length takes the same memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ravodude_tools {

// Bad input, as one sentence for the user.
struct SweepError {
  std::string message;
};

// A whole number of any size, in base 10^9, least significant limb first.
struct BigInt {
  bool negative = false;
  std::vector<std::uint32_t> limbs;  // no high zero limbs; empty for zero
};

// A decimal number as typed: digits * 10^exponent, and the double nearest it.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading or trailing zeros; empty for zero
  long exponent = 0;
  double value = 0;
};

// Reads a decimal number in the syntax of number.h that must be finite;
// `what` names it in the error message.
Decimal parse_decimal(std::string_view text, std::string_view what);

// The double nearest num / den * 10^exp10 (den > 0). The quotient is first
// taken to guard_limbs * 9 digits beyond num's own, and to 800 digits only
// when those leave the rounding open.
double nearest_double(const BigInt& num, std::uint32_t den, long exp10, std::size_t guard_limbs = 4);

class Sweep {
 public:
  // The end is reached when a step lands within a step / end_tolerance_parts
  // of it, on either side; that temperature is then the end itself.
  static constexpr std::uint32_t end_tolerance_parts = 1'000'000'000;

  // Each throws SweepError for a range the sweep cannot cover: a start, end
  // or step that is not a finite number, a range wider than the largest
  // double, a step of zero or leading away from the end, a number of points
  // below one, and more than max_points temperatures.
  static Sweep by_step(std::string_view from, std::string_view to, std::string_view step, std::uint32_t max_points);
  static Sweep by_points(std::string_view from, std::string_view to, std::string_view points, std::uint32_t max_points);

  std::uint32_t size() const { return count_; }
  // The i-th temperature, 0 <= i < size(): the first is the start, the last
  // the end (unless a step does not reach it).
  double at(std::uint32_t i) const;

 private:
  Sweep() = default;

  double first_ = 0, end_ = 0;
  bool last_is_end_ = false;
  std::uint32_t count_ = 0;
  // Temperature i is (start_ + i * delta_) / den_ * 10^exp10_.
  BigInt start_, delta_;
  std::uint32_t den_ = 1;
  long exp10_ = 0;
};

}  // namespace ravodude_tools
