// The diagnostic line, byte for byte: a table of exact expected texts, and a
// randomized comparison with a reference built on the C library's printf.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "bits.h"
#include "diag/diag.h"

namespace {

using ravodude::DIAGLINE;
using ravodude_test::from_bits;

std::string line(std::int64_t icomp, double ts) {
  const auto l = DIAGLINE(icomp, ts);
  return {l.data(), l.size()};
}

std::string ts_field(double ts) { return line(1, ts).substr(32); }

TEST(DiagLine, WholeLines) {
  const struct {
    std::int64_t icomp;
    double ts;
    const char* text;
  } cases[] = {
      {1, -5.0, " icomp,ts=                     1  -5.00000000000000     "},
      {1, 0.0, " icomp,ts=                     1  0.000000000000000E+000"},
      {1, -1.0e-5, " icomp,ts=                     1 -1.000000000000000E-005"},
      {1, -1.0e+20, " icomp,ts=                     1 -1.000000000000000E+020"},
      {3, -273.15, " icomp,ts=                     3  -273.150000000000     "},
      {2, -0.5, " icomp,ts=                     2 -0.500000000000000     "},
      {12, -40.0, " icomp,ts=                    12  -40.0000000000000     "},
      {INT64_MAX, -1.0, " icomp,ts=   9223372036854775807  -1.00000000000000     "},
      {INT64_MIN, -1.0, " icomp,ts=  -9223372036854775808  -1.00000000000000     "},
      {0, -1.0, " icomp,ts=                     0  -1.00000000000000     "},
  };
  for (const auto& c : cases) EXPECT_EQ(line(c.icomp, c.ts), c.text) << c.ts;
}

// The writer reuses a line for the next component: renumbering must leave
// no digit of a longer number behind.
TEST(DiagLine, RenumberedLineEqualsAFreshOne) {
  for (double ts : {-5.0, -1.0e-5, 0.0}) {
    auto reused = DIAGLINE(INT64_MIN, ts);
    for (std::int64_t icomp : {std::int64_t{3}, INT64_MAX, std::int64_t{-7}, std::int64_t{12}}) {
      ravodude::set_icomp(reused, icomp);
      EXPECT_EQ(std::string(reused.data(), reused.size()), line(icomp, ts)) << icomp << ' ' << ts;
    }
  }
}

TEST(DiagLine, TemperatureField) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double ts;
    const char* field;
  } cases[] = {
      // Zeros print alike, unsigned.
      {0.0, "  0.000000000000000E+000"},
      {-0.0, "  0.000000000000000E+000"},
      {-inf, "               -Infinity"},
      {inf, "                Infinity"},
      {std::numeric_limits<double>::quiet_NaN(), "                     NaN"},
      // The lower threshold is settled on the value rounded to 15 places.
      {-0.1, " -0.100000000000000     "},
      {-0.0999999999999999, " -0.100000000000000     "},
      {-0.09999999999999949, " -9.999999999999949E-002"},
      // The upper one.
      {-999999999999999.4, "  -999999999999999.     "},
      {-999999999999999.5, " -1000000000000000.     "},
      {-999999999999999.875, " -1000000000000000.     "},
      {-1.0e15, " -1.000000000000000E+015"},
      // Carries into a new leading digit keep the number of places.
      {-9.999999999999998, " -10.00000000000000     "},
      {-99.99999999999997, " -100.0000000000000     "},
      {-0.9999999999999999, "  -1.00000000000000     "},
      // Ties go to even, on the exact binary value.
      {-123456789012344.5, "  -123456789012344.     "},
      {-123456789012345.5, "  -123456789012346.     "},
      {-1234567890123454.5, " -1.234567890123454E+015"},
      {-1234567890123455.5, " -1.234567890123456E+015"},
      {-0.125, " -0.125000000000000     "},
      // Three-digit exponents at both ends, subnormals included.
      {-1.0e-300, " -1.000000000000000E-300"},
      {-1.0e-320, " -9.999888671826830E-321"},
      {-from_bits(1), " -4.940656458412465E-324"},
      {std::numeric_limits<double>::max(), "  1.797693134862316E+308"},
      {-std::numeric_limits<double>::max(), " -1.797693134862316E+308"},
      // Positive values, which the isotherm never reports, share the layout.
      {5.0, "   5.00000000000000     "},
      {1.0e-5, "  1.000000000000000E-005"},
  };
  for (const auto& c : cases) EXPECT_EQ(ts_field(c.ts), c.field) << c.ts;
}

// The same layout written another way: printf's correctly rounded %f and %E
// (glibc rounds the exact binary value, ties to even), with the form chosen
// from the printed value rounded to 15 places.
std::string reference_ts_field(double ts) {
  char text[400];
  if (ts == 0) return "  0.000000000000000E+000";
  if (std::isnan(ts)) return "                     NaN";
  if (std::isinf(ts)) return ts > 0 ? "                Infinity" : "               -Infinity";
  const double a = std::fabs(ts);
  const char* sign = std::signbit(ts) ? "-" : "";
  std::snprintf(text, sizeof text, "%.15f", a);
  const std::string r = text;
  const std::size_t int_digits = r.find('.');
  const bool below_tenth = r.compare(0, 3, "0.0") == 0;
  const int n = r[0] == '0' ? 0 : static_cast<int>(int_digits);
  char field[512];
  if (!below_tenth && int_digits <= 15) {
    const int q = 15 - n;
    std::snprintf(text, sizeof text, "%s%.*f%s", sign, q, a, q == 0 ? "." : "");
    std::snprintf(field, sizeof field, "%19s     ", text);
  } else {
    std::snprintf(text, sizeof text, "%.15E", a);  // d.dddE+dd or more exponent digits
    char* e = std::strchr(text, 'E');
    const int exponent = std::atoi(e + 1);
    *e = '\0';
    char shaped[512];
    std::snprintf(shaped, sizeof shaped, "%s%sE%c%03d", sign, text, exponent < 0 ? '-' : '+', std::abs(exponent));
    std::snprintf(field, sizeof field, "%24s", shaped);
  }
  return field;
}

TEST(DiagLine, AgreesWithPrintfOverAMillionDoubles) {
  std::mt19937_64 rng(20261214);
  std::uniform_real_distribution<double> near_tenth(0.0999, 0.1001);
  std::uniform_real_distribution<double> near_top(9.99e14, 1.001e15);
  std::uniform_real_distribution<double> carries(9.99999999999990, 10.0);
  std::uniform_int_distribution<std::int64_t> halves(0, std::int64_t{1} << 51);
  int failures = 0;
  for (int i = 0; i < 1'000'000 && failures < 10; ++i) {
    double ts;
    switch (i % 6) {
      case 0:
      case 1:
        ts = from_bits(rng());
        break;  // every magnitude, both signs
      case 2:
        ts = near_tenth(rng);
        break;
      case 3:
        ts = near_top(rng);
        break;
      case 4:
        ts = carries(rng) * std::pow(10.0, static_cast<int>(rng() % 16) - 1);
        break;
      default:
        ts = static_cast<double>(halves(rng)) + 0.5;
        break;  // ties at q = 0
    }
    if (rng() & 1) ts = -ts;
    const std::string got = ts_field(ts);
    const std::string want = reference_ts_field(ts);
    if (got != want) {
      ++failures;
      ADD_FAILURE() << std::hexfloat << ts << ": got '" << got << "', want '" << want << "'";
    }
  }
}

}  // namespace
