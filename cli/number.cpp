/*
 * Reads ravodude-eval's number syntax by hand before any conversion. scan splits the text into
 * sign, integer digits, fraction digits and exponent, and sorts it as a decimal, a non-finite name
 * or neither. read_decimal turns the last two into NumberError messages, and is_number_syntax only
 * asks whether the text scans. finite_double first checks the syntax, then gives from_chars a text
 * with no '+' and with a point, and refuses a zero result from nonzero digits as out of range.
 */
#include "number.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace ravodude_tools {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the characters of text are lowered, so word must be lowercase; the four-iterator equal also
// requires the same length.
bool same_letters(std::string_view text, std::string_view word) {
  return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) { return lower(a) == b; });
}

// inf, infinity, nan or nan(letters, digits and _), in any case: what
// from_chars reads as an infinity or a NaN.
bool names_non_finite(std::string_view s) {
  if (same_letters(s, "inf") || same_letters(s, "infinity") || same_letters(s, "nan")) return true;
  // The size of at least 5 admits "nan()" as well, since all_of holds on the empty range between
  // the parentheses.
  return s.size() >= 5 && same_letters(s.substr(0, 4), "nan(") && s.back() == ')' &&
         std::all_of(s.begin() + 4, s.end() - 1,
                     [](char c) { return is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'z') || c == '_'; });
}

// Moves p past the digits from p onwards and returns them; the view is empty when s[p] is no
// digit.
std::string_view digits_from(std::string_view s, std::size_t& p) {
  const std::size_t start = p;
  while (p < s.size() && is_digit(s[p])) ++p;
  return s.substr(start, p - start);
}

enum class Form { decimal, not_finite, not_a_number };

// The form of the text, and the parts of a decimal.
Form scan(std::string_view text, DecimalText& d, bool decimal_comma) {
  std::string_view s = text;
  // At most one sign is taken off, so in "+-1" the second sign leaves the integer digits empty and
  // the text is not a number.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    d.negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (names_non_finite(s)) return Form::not_finite;
  std::size_t p = 0;
  d.integer = digits_from(s, p);
  if (p < s.size() && (s[p] == '.' || (decimal_comma && s[p] == ','))) d.fraction = digits_from(s, ++p);
  // "5." and ".5" each have digits on one side of the point; only ".", or a text with no digits at
  // all, is refused.
  if (d.integer.empty() && d.fraction.empty()) return Form::not_a_number;
  if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
    ++p;
    const bool negative_exponent = p < s.size() && s[p] == '-';
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
    const std::string_view exponent = digits_from(s, p);
    if (exponent.empty()) return Form::not_a_number;
    // Each step keeps the lesser of the growing value and 10^8, so "1e999999999999" gives
    // 100000000 with no overflow of long.
    for (char c : exponent) d.exponent = std::min(d.exponent * 10 + (c - '0'), 100'000'000L);
    if (negative_exponent) d.exponent = -d.exponent;
  }
  // Any text left over, as in "1.5x" or "1e5 ", makes it no number.
  return p == s.size() ? Form::decimal : Form::not_a_number;
}

}  // namespace

DecimalText read_decimal(std::string_view text, std::string_view what, bool decimal_comma) {
  DecimalText d;
  switch (scan(text, d, decimal_comma)) {
    case Form::decimal:
      return d;
    case Form::not_finite:
      throw NumberError{std::string(what).append(" must be a finite number, not ").append(quoted(text))};
    case Form::not_a_number:
      break;
  }
  throw NumberError{std::string(what).append(" is not a number: ").append(quoted(text))};
}

bool is_number_syntax(std::string_view text) {
  DecimalText d;
  return scan(text, d, false) != Form::not_a_number;
}

double finite_double(std::string_view text, std::string_view what, bool decimal_comma) {
  const DecimalText d = read_decimal(text, what, decimal_comma);
  // from_chars takes a '-' but no '+', and a point; the syntax is checked above.
  std::string with_point;
  // substr of a bool drops one leading '+', which from_chars does not accept.
  std::string_view unsigned_text = text.substr(!text.empty() && text[0] == '+');
  if (decimal_comma && unsigned_text.find(',') != unsigned_text.npos) {
    with_point.assign(unsigned_text);
    // scan admits one separator only, so the first comma is the only one.
    with_point[with_point.find(',')] = '.';
    unsigned_text = with_point;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), value);
  const auto nonzero = [](std::string_view digits) { return digits.find_first_not_of('0') != digits.npos; };
  // Catches underflow whichever way from_chars reports it: "1e-400" has the nonzero digit 1 but
  // reads as zero, while "0.000e5" has only zeros and passes.
  if (ec == std::errc::result_out_of_range || (value == 0 && (nonzero(d.integer) || nonzero(d.fraction))))
    throw NumberError{std::string(what).append(" is out of the range of a double: ").append(quoted(text))};
  if (ec != std::errc() || end != unsigned_text.data() + unsigned_text.size())
    throw NumberError{std::string(what).append(" is not a number: ").append(quoted(text))};
  return value;
}

std::string quoted(std::string_view text) {
  constexpr std::size_t most = 40;
  std::string q = "'";
  // The cast keeps bytes of 0x80 and above from counting as control characters, so they are copied
  // unchanged.
  for (char c : text.substr(0, most)) q += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  return q + (text.size() > most ? "...'" : "'");
}

}  // namespace ravodude_tools
