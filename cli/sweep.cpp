#include "sweep.h"

#include "number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace ravodude_tools {
namespace {

using Limbs = std::vector<std::uint32_t>;
constexpr std::uint32_t limb_base = 1'000'000'000;
constexpr int limb_digits = 9;

void trim(Limbs& a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

int compare(const Limbs& a, const Limbs& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

Limbs add(const Limbs& a, const Limbs& b) {
  Limbs r;
  std::uint32_t carry = 0;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::uint32_t s = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
    r.push_back(s % limb_base);
    carry = s / limb_base;
  }
  if (carry) r.push_back(carry);
  return r;
}

// a - b for a >= b.
Limbs subtract(const Limbs& a, const Limbs& b) {
  Limbs r = a;
  std::uint32_t borrow = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const std::uint32_t take = borrow + (i < b.size() ? b[i] : 0);
    borrow = r[i] < take;
    r[i] = borrow ? r[i] + limb_base - take : r[i] - take;
  }
  trim(r);
  return r;
}

Limbs multiply(const Limbs& a, std::uint32_t m) {
  Limbs r;
  std::uint64_t carry = 0;
  for (std::uint32_t limb : a) {
    const std::uint64_t p = std::uint64_t{limb} * m + carry;
    r.push_back(static_cast<std::uint32_t>(p % limb_base));
    carry = p / limb_base;
  }
  for (; carry; carry /= limb_base) r.push_back(static_cast<std::uint32_t>(carry % limb_base));
  trim(r);
  return r;
}

// a / d in place; returns the remainder.
std::uint32_t divide(Limbs& a, std::uint32_t d) {
  std::uint64_t rem = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    const std::uint64_t cur = a[i] + rem * limb_base;
    a[i] = static_cast<std::uint32_t>(cur / d);
    rem = cur % d;
  }
  trim(a);
  return static_cast<std::uint32_t>(rem);
}

std::string to_string(const Limbs& a) {
  if (a.empty()) return "0";
  std::string s = std::to_string(a.back());
  for (std::size_t i = a.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(a[i]);
    s.append(limb_digits - limb.size(), '0').append(limb);
  }
  return s;
}

// The digits followed by `zeros` zeros.
Limbs from_digits(std::string_view digits, std::size_t zeros) {
  const std::string all = std::string(digits) + std::string(zeros, '0');
  Limbs r;
  for (std::size_t end = all.size(); end > 0;) {
    const std::size_t begin = end > limb_digits ? end - limb_digits : 0;
    std::uint32_t limb = 0;
    std::from_chars(all.data() + begin, all.data() + end, limb);
    r.push_back(limb);
    end = begin;
  }
  trim(r);
  return r;
}

BigInt sum(const BigInt& a, const BigInt& b) {
  if (a.negative == b.negative) return {a.negative, add(a.limbs, b.limbs)};
  const int c = compare(a.limbs, b.limbs);
  if (c == 0) return {};
  return c > 0 ? BigInt{a.negative, subtract(a.limbs, b.limbs)} : BigInt{b.negative, subtract(b.limbs, a.limbs)};
}

BigInt difference(const BigInt& a, const BigInt& b) {
  BigInt minus_b = b;
  minus_b.negative = !b.negative && !b.limbs.empty();
  return sum(a, minus_b);
}

BigInt times(const BigInt& a, std::uint32_t m) {
  BigInt r{a.negative, multiply(a.limbs, m)};
  r.negative = r.negative && !r.limbs.empty();
  return r;
}

// The double nearest a decimal of any length; a value too small for the
// smallest subnormal is a zero of its sign. Callers pass only values that lie
// between two finite doubles.
double decimal_to_double(bool negative, const std::string& digits, long exp10) {
  const std::string text = (negative ? "-" : "") + digits + "e" + std::to_string(exp10);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) throw std::logic_error("unreadable decimal " + text);
  if (ec == std::errc::result_out_of_range) return negative ? -0.0 : 0.0;
  return value;
}

// Magnitude of limbs * 10^exp10, to steer the exact search; infinite when
// beyond the largest double.
double approximate(const Limbs& a, long exp10) {
  const std::string text = to_string(a) + "e" + std::to_string(exp10);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc::result_out_of_range ? HUGE_VAL : value;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool same_value(const Decimal& a, const Decimal& b) {
  return a.digits == b.digits && a.exponent == b.exponent && (a.digits.empty() || a.negative == b.negative);
}

// The exponent that makes every nonzero decimal a whole number.
long common_exponent(std::initializer_list<const Decimal*> ds) {
  long e = 0;
  bool any = false;
  for (const Decimal* d : ds) {
    if (d->digits.empty()) continue;
    e = any ? std::min(e, d->exponent) : d->exponent;
    any = true;
  }
  return e;
}

BigInt aligned(const Decimal& d, long exp10) {
  if (d.digits.empty()) return {};
  return {d.negative, from_digits(d.digits, static_cast<std::size_t>(d.exponent - exp10))};
}

void check_width(const Decimal& from, const Decimal& to, std::string_view from_text, std::string_view to_text) {
  if (!std::isfinite(to.value - from.value))
    throw SweepError{"the range from " + std::string(from_text) + " to " + std::string(to_text) +
                     " is too wide: its width is beyond the largest double"};
}

[[noreturn]] void too_many(std::uint32_t max_points) {
  throw SweepError{"too many points: a sweep has at most " + std::to_string(max_points) + " temperatures"};
}

std::uint32_t parse_points(std::string_view text, std::uint32_t max_points) {
  std::string_view s = text;
  const bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.empty() || !std::all_of(s.begin(), s.end(), is_digit))
    throw SweepError{"--points must be a whole number, not " + quoted(text)};
  s.remove_prefix(std::min(s.find_first_not_of('0'), s.size()));
  if (negative || s.empty()) throw SweepError{"--points must be at least 1, not " + quoted(text)};
  std::uint64_t n = 0;
  if (s.size() > 10 || (std::from_chars(s.data(), s.data() + s.size(), n), n > max_points)) too_many(max_points);
  return static_cast<std::uint32_t>(n);
}

}  // namespace

Decimal parse_decimal(std::string_view text, std::string_view what) {
  try {
    const DecimalText typed = read_decimal(text, what);
    Decimal d;
    d.negative = typed.negative;
    d.value = finite_double(text, what);
    const std::string mantissa = std::string(typed.integer) + std::string(typed.fraction);
    const std::size_t first = std::min(mantissa.find_first_not_of('0'), mantissa.size());
    const std::size_t last = mantissa.find_last_not_of('0');
    if (first < mantissa.size()) {
      d.digits = mantissa.substr(first, last + 1 - first);
      d.exponent =
          typed.exponent - static_cast<long>(typed.fraction.size()) + static_cast<long>(mantissa.size() - 1 - last);
    }
    return d;
  } catch (const NumberError& e) {
    throw SweepError{e.message};
  }
}

double nearest_double(const BigInt& num, std::uint32_t den, long exp10, std::size_t guard_limbs) {
  if (den == 1) return decimal_to_double(num.negative, to_string(num.limbs), exp10);
  // The quotient to `extra` more limbs of digits than num has.
  const auto quotient = [&](std::size_t extra, std::uint32_t* rem) {
    Limbs q(extra, 0);
    q.insert(q.end(), num.limbs.begin(), num.limbs.end());
    *rem = divide(q, den);
    return q;
  };
  std::uint32_t rem = 0;
  const Limbs q = quotient(guard_limbs, &rem);
  const long e = exp10 - static_cast<long>(guard_limbs) * limb_digits;
  const double lo = decimal_to_double(num.negative, to_string(q), e);
  if (rem == 0) return lo;
  // The exact value lies between q and q + 1 (in units of 10^e): when both
  // round to the same double, so does it.
  if (decimal_to_double(num.negative, to_string(add(q, {1})), e) == lo) return lo;
  // Near the midpoint of two doubles. A midpoint has at most 767 significant
  // digits, so none lies strictly between a quotient of 800 digits and the
  // next one; a last digit 1 stands for the nonzero rest.
  const Limbs fine = quotient(90, &rem);
  const long fine_e = exp10 - 90 * limb_digits;
  return rem == 0 ? decimal_to_double(num.negative, to_string(fine), fine_e)
                  : decimal_to_double(num.negative, to_string(fine) + "1", fine_e - 1);
}

Sweep Sweep::by_step(std::string_view from, std::string_view to, std::string_view step, std::uint32_t max_points) {
  const Decimal a = parse_decimal(from, "--from");
  const Decimal b = parse_decimal(to, "--to");
  const Decimal s = parse_decimal(step, "--step");
  if (s.digits.empty()) throw SweepError{"--step must not be zero"};
  check_width(a, b, from, to);

  Sweep w;
  w.first_ = a.value;
  w.end_ = b.value;
  w.exp10_ = common_exponent({&a, &b, &s});
  w.start_ = aligned(a, w.exp10_);
  w.delta_ = aligned(s, w.exp10_);
  const BigInt span = difference(aligned(b, w.exp10_), w.start_);
  w.count_ = 1;
  w.last_is_end_ = true;
  if (span.limbs.empty()) return w;
  if (span.negative != w.delta_.negative)
    throw SweepError{std::string("--step must be ") + (span.negative ? "negative" : "positive") + " to go from " +
                     std::string(from) + " to " + std::string(to)};

  // k: the most steps that stay within the range, found exactly from an estimate.
  const Limbs& step_size = w.delta_.limbs;
  const double estimate = approximate(span.limbs, w.exp10_) / approximate(step_size, w.exp10_);
  if (!(estimate <= max_points)) too_many(max_points);
  auto k = static_cast<std::uint32_t>(estimate);
  while (k > 0 && compare(multiply(step_size, k), span.limbs) > 0) --k;
  while (compare(multiply(step_size, k + 1), span.limbs) <= 0) ++k;

  // The end within a 10^-9 part of a step: below the end after k steps, or
  // beyond it after k + 1.
  const auto within_tolerance = [&](const Limbs& gap) {
    return compare(multiply(gap, end_tolerance_parts), step_size) <= 0;
  };
  std::uint64_t last = k;
  const Limbs below = subtract(span.limbs, multiply(step_size, k));
  if (below.empty() || within_tolerance(below)) {
    w.last_is_end_ = true;
  } else if (within_tolerance(subtract(multiply(step_size, k + 1), span.limbs))) {
    w.last_is_end_ = true;
    last = std::uint64_t{k} + 1;
  } else {
    w.last_is_end_ = false;
  }
  if (last + 1 > max_points) too_many(max_points);
  w.count_ = static_cast<std::uint32_t>(last + 1);
  return w;
}

Sweep Sweep::by_points(std::string_view from, std::string_view to, std::string_view points, std::uint32_t max_points) {
  const Decimal a = parse_decimal(from, "--from");
  const Decimal b = parse_decimal(to, "--to");
  const std::uint32_t n = parse_points(points, max_points);
  Sweep w;
  w.first_ = a.value;
  w.end_ = b.value;
  w.count_ = n;
  w.last_is_end_ = true;
  if (n == 1) {
    if (!same_value(a, b)) throw SweepError{"a sweep of one point needs --to equal to --from"};
    return w;
  }
  check_width(a, b, from, to);
  w.exp10_ = common_exponent({&a, &b});
  const BigInt start = aligned(a, w.exp10_);
  w.den_ = n - 1;
  w.start_ = times(start, w.den_);
  w.delta_ = difference(aligned(b, w.exp10_), start);
  return w;
}

double Sweep::at(std::uint32_t i) const {
  if (i == 0) return first_;
  if (i + 1 == count_ && last_is_end_) return end_;
  return nearest_double(sum(start_, times(delta_, i)), den_, exp10_);
}

}  // namespace ravodude_tools
