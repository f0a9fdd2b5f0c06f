// Layout of the ts field, columns 33-56 of the line:
//   zero          "0.000000000000000E+000", right-justified, never signed
//   infinite/NaN  "Infinity" with its sign, or "NaN", right-justified
//   0.1 <= r < 1e15, where r is |ts| rounded to 15 places:
//                 fixed form with 15 significant digits, right-justified in
//                 the first 19 columns, then 5 blanks
//   otherwise     exponent form with 16 significant digits and a signed
//                 three-digit exponent, right-justified
// All rounding is to nearest on the exact binary value, ties to even, which is
// what std::to_chars does with an explicit precision on every platform.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "diag.h"

namespace ravodude {
namespace {

constexpr std::string_view label = " icomp,ts=";
constexpr std::size_t icomp_width = 22;
constexpr std::size_t ts_width = 24;
constexpr std::size_t fixed_width = 19;
constexpr int fixed_digits = 15;
constexpr int exponent_digits = 15;  // after the point: 16 significant

static_assert(label.size() + icomp_width + ts_width == diag_line_length);

// Right-justifies text in out[0 .. width), blank-filled on the left.
void right_justify(char* out, std::size_t width, std::string_view text) {
  std::memset(out, ' ', width - text.size());
  std::memcpy(out + width - text.size(), text.data(), text.size());
}

// Renders the text of a finite, non-zero ts into buf and returns it; sets
// *fixed to say which form it took.
std::string_view ts_text(double ts, char* buf, char* end, bool* fixed) {
  const double a = std::fabs(ts);
  char* p = buf;
  if (std::signbit(ts)) *p++ = '-';

  // r = a rounded to 15 places; its integer digits settle the form.
  // The largest double needs 309 integer digits plus the 16 of ".ddd...".
  char r[330];
  const auto rr = std::to_chars(r, r + sizeof r, a, std::chars_format::fixed, fixed_digits);
  const std::size_t r_int_len = static_cast<std::size_t>(rr.ptr - r) - (1 + fixed_digits);
  const bool r_below_one = r_int_len == 1 && r[0] == '0';
  const bool r_at_least_tenth = !r_below_one || r[2] != '0';
  *fixed = r_at_least_tenth && r_int_len <= 15;

  if (*fixed) {
    const int n = r_below_one ? 0 : static_cast<int>(r_int_len);
    const int q = fixed_digits - n;
    p = std::to_chars(p, end, a, std::chars_format::fixed, q).ptr;
    if (q == 0) *p++ = '.';
    return {buf, static_cast<std::size_t>(p - buf)};
  }

  // to_chars writes "d.ddde+XX"; the record wants "d.dddE+XXX".
  char sci[32];
  const auto sr = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, exponent_digits);
  const char* e = static_cast<const char*>(std::memchr(sci, 'e', static_cast<std::size_t>(sr.ptr - sci)));
  const std::size_t mantissa_len = static_cast<std::size_t>(e - sci);
  std::memcpy(p, sci, mantissa_len);
  p += mantissa_len;
  *p++ = 'E';
  *p++ = e[1];
  const std::size_t exp_len = static_cast<std::size_t>(sr.ptr - (e + 2));
  for (std::size_t k = exp_len; k < 3; ++k) *p++ = '0';
  std::memcpy(p, e + 2, exp_len);
  p += exp_len;
  return {buf, static_cast<std::size_t>(p - buf)};
}

void format_ts(char* field, double ts) {
  if (ts == 0.0) {
    right_justify(field, ts_width, "0.000000000000000E+000");
  } else if (std::isnan(ts)) {
    right_justify(field, ts_width, "NaN");
  } else if (std::isinf(ts)) {
    right_justify(field, ts_width, ts < 0 ? "-Infinity" : "Infinity");
  } else {
    char buf[ts_width];
    bool fixed = false;
    const std::string_view text = ts_text(ts, buf, buf + sizeof buf, &fixed);
    if (fixed) {
      right_justify(field, fixed_width, text);
      std::memset(field + fixed_width, ' ', ts_width - fixed_width);
    } else {
      right_justify(field, ts_width, text);
    }
  }
}

void format_icomp(char* field, std::int64_t icomp) {
  char buf[icomp_width];
  const auto res = std::to_chars(buf, buf + sizeof buf, icomp);
  right_justify(field, icomp_width, {buf, static_cast<std::size_t>(res.ptr - buf)});
}

}  // namespace

DiagLine DIAGLINE(std::int64_t icomp, double ts) noexcept {
  DiagLine line;
  std::memcpy(line.data(), label.data(), label.size());
  set_icomp(line, icomp);
  format_ts(line.data() + label.size() + icomp_width, ts);
  return line;
}

void set_icomp(DiagLine& line, std::int64_t icomp) noexcept { format_icomp(line.data() + label.size(), icomp); }

}  // namespace ravodude
