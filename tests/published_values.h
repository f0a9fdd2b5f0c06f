// The published values, from the table the Python package's tests read too
// (tests/data/published_values.csv, compiled in as text so that the test
// programs need no file at run time, under Wine or QEMU either).
#pragma once

#include <charconv>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host_call.h"

namespace ravodude_test {

struct PublishedCase {
  Routine routine;
  std::int64_t nc;
  double ts;
  std::vector<double> x;
  std::vector<double> expected;  // empty: nothing is written
  std::int64_t istat;
};

// Names the case in GoogleTest's messages.
inline std::ostream& operator<<(std::ostream& os, const PublishedCase& c) {
  os << name_of(c.routine) << " nc=" << c.nc << " ts=" << c.ts << " x=(";
  for (double v : c.x) os << v << ' ';
  return os << ')';
}

namespace published_detail {

inline constexpr std::string_view table_text =
#include "published_values.inc"
    ;

[[noreturn]] inline void bad(std::string_view line, const char* why) {
  throw std::runtime_error("published_values.csv: " + std::string(why) + ": " + std::string(line));
}

template <typename T>
T number(std::string_view text, std::string_view line) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) bad(line, "not a number");
  return value;
}

inline std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

inline std::vector<double> numbers(std::string_view field, std::string_view line) {
  std::vector<double> values;
  if (field.empty()) return values;
  for (std::string_view item : split(field, ' ')) values.push_back(number<double>(item, line));
  return values;
}

inline Routine routine_named(std::string_view name, std::string_view line) {
  for (Routine r :
       {Routine::molar_mass, Routine::enthalpy, Routine::heat_capacity, Routine::viscosity, Routine::isotherm})
    if (name == name_of(r)) return r;
  bad(line, "no such routine");
}

}  // namespace published_detail

// Every row of the table; a malformed row throws.
inline std::vector<PublishedCase> published_cases() {
  using namespace published_detail;
  std::vector<PublishedCase> cases;
  bool header_seen = false;
  for (std::string_view line : split(table_text, '\n')) {
    if (line.empty() || line.front() == '#') continue;
    if (!header_seen) {
      if (line != "routine,nc,t,x,expected,istat") bad(line, "unexpected header");
      header_seen = true;
      continue;
    }
    const std::vector<std::string_view> f = split(line, ',');
    if (f.size() != 6) bad(line, "not six fields");
    cases.push_back({routine_named(f[0], line), number<std::int64_t>(f[1], line), number<double>(f[2], line),
                     numbers(f[3], line), numbers(f[4], line), number<std::int64_t>(f[5], line)});
  }
  return cases;
}

}  // namespace ravodude_test
