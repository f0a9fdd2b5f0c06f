// Calls an export the way a host lays out its arrays: temperature at state
// position 7, an unused value at 8, component values from 9, results from
// position 3 of a larger array.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "module.h"
#include "stdout_to_null.h"

namespace ravodude_test {

enum class Routine { molar_mass, enthalpy, heat_capacity, viscosity, isotherm };

inline constexpr Routine all_routines[] = {Routine::molar_mass, Routine::enthalpy, Routine::heat_capacity,
                                           Routine::viscosity, Routine::isotherm};

inline const char* name_of(Routine r) {
  switch (r) {
    case Routine::molar_mass:
      return "SU55IF_PUAVMOLW";
    case Routine::enthalpy:
      return "SU55IF_PUGENTHM";
    case Routine::heat_capacity:
      return "SU55IF_PUGHCAPMCV";
    case Routine::viscosity:
      return "SU55IF_PUGVISC";
    case Routine::isotherm:
      return "SU55IF_PUGISOC";
  }
  return "?";
}

inline constexpr std::int64_t result_position = 3;
inline constexpr double untouched = -12345.0;

struct Outcome {
  std::vector<double> results;  // the host's whole results array
  std::int64_t istat = -7;
};

// Calls the export r with the arguments as given; the isotherm's last four
// get `trailing`.
inline void invoke(Routine r, const double* state, const std::int64_t* counts, double* results, const void* arg4,
                   const std::int64_t* pos, const std::int64_t* respos, std::int64_t* istat,
                   const void* const* trailing = nullptr) {
  static const void* const none[4] = {nullptr, nullptr, nullptr, nullptr};
  if (!trailing) trailing = none;
  const Entries& m = module();
  switch (r) {
    case Routine::molar_mass:
      m.PUAVMOLW(state, counts, results, arg4, pos, respos, istat);
      break;
    case Routine::enthalpy:
      m.PUGENTHM(state, counts, results, arg4, pos, respos, istat);
      break;
    case Routine::heat_capacity:
      m.PUGHCAPMCV(state, counts, results, arg4, pos, respos, istat);
      break;
    case Routine::viscosity:
      m.PUGVISC(state, counts, results, arg4, pos, respos, istat);
      break;
    case Routine::isotherm:
      m.PUGISOC(state, counts, results, arg4, pos, respos, istat, trailing[0], trailing[1], trailing[2], trailing[3]);
      break;
  }
}

inline Outcome call(Routine r, std::int64_t nc, double ts, const std::vector<double>& x, double pos2_value = 0.5) {
  std::vector<double> state(16, 0.0);
  state[6] = ts;
  state[7] = pos2_value;
  for (std::size_t i = 0; i < x.size(); ++i) state[8 + i] = x[i];
  const bool x_first = r == Routine::molar_mass;
  std::int64_t pos[5] = {x_first ? 9 : 7, 8, 9, 1, 2};
  std::int64_t counts[3] = {nc, 0, 0};
  std::int64_t at = result_position;
  Outcome out;
  out.results.assign(8, untouched);
  double* results = out.results.data();
  invoke(r, state.data(), counts, results, nullptr, pos, &at, &out.istat);
  return out;
}

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();

// Equal bits, except that any NaN matches any NaN: which NaN it is has tests
// of its own (test_nan_results.cpp).
inline bool same(double expected, double actual) {
  if (std::isnan(expected)) return std::isnan(actual);
  return bits(expected) == bits(actual);
}

// The module writes its records to the standard output of the first one, for
// good: one record written while that is the null device keeps all later ones
// out of the test program's output.
inline void records_to_null_device() {
  static const bool bound = [] {
    const StdoutToNull null_device;
    double state[3] = {-1.0, 0.0, 1.0};
    const std::int64_t counts[1] = {1}, pos[5] = {1, 2, 3, 1, 1}, respos = 1;
    double result = 0;
    std::int64_t istat = 0;
    invoke(Routine::isotherm, state, counts, &result, nullptr, pos, &respos, &istat);
    return istat == 1;
  }();
  if (!bound) std::abort();
}

// Empty when the results array holds `expected` from respos on and nothing
// else changed; otherwise says what differs.
inline std::string mismatch(const std::vector<double>& expected, const Outcome& out) {
  std::string why;
  for (std::size_t i = 0; i < out.results.size(); ++i) {
    const std::size_t k = i - (result_position - 1);
    const bool written = i >= result_position - 1 && k < expected.size();
    const double want = written ? expected[k] : untouched;
    if (!same(want, out.results[i])) {
      char line[160];
      std::snprintf(line, sizeof line, "results(%zu): want %.17g (0x%016llx), got %.17g (0x%016llx)\n", i + 1, want,
                    static_cast<unsigned long long>(bits(want)), out.results[i],
                    static_cast<unsigned long long>(bits(out.results[i])));
      why += line;
    }
  }
  return why;
}

}  // namespace ravodude_test
