// Which NaN a NaN result is, through the loaded module: the first NaN among
// the inputs the export reads (temperature first, then x(1) to x(nc)),
// quiet, with its sign and payload; with none, 0xfff8000000000000. The same
// on every platform and build, whatever NaN the processor's arithmetic makes.
#include <gtest/gtest.h>

#include <cinttypes>
#include <vector>

#include "host_call.h"

namespace ravodude_test {
namespace {

constexpr std::uint64_t default_nan = 0xfff8000000000000;
const double quiet = from_bits(0x7ff800000000abcd);
const double quiet2 = from_bits(0x7ff8000000001234);
const double negative_quiet = from_bits(0xfff8000000000456);
const double signalling = from_bits(0x7ff00000000007a2);  // payload 1954: missing data
const double negative_signalling = from_bits(0xfff0000000000bad);

// The NaN the rule gives a call, from what the export reads: nothing of
// state for nc > 3; the temperature for the enthalpy always, for the others
// but the molar mass when nc > 0; x(1) to x(nc).
std::uint64_t rule(Routine r, std::int64_t nc, double ts, const std::vector<double>& x) {
  if (nc > 3) return default_nan;
  std::vector<double> read;
  if (r == Routine::enthalpy || (r != Routine::molar_mass && nc > 0)) read.push_back(ts);
  for (std::int64_t i = 0; i < nc; ++i) read.push_back(x[static_cast<std::size_t>(i)]);
  for (double v : read)
    if (std::isnan(v)) return bits(v) | 0x0008000000000000;
  return default_nan;
}

std::string hex(std::uint64_t u) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, u);
  return text;
}

struct Case {
  Routine routine;
  std::int64_t nc;
  double ts;
  std::vector<double> x;
  std::vector<std::uint64_t> want;  // the results' bits
};

// States whose NaN differs between processors or compilers without the rule.
TEST(NanResults, TakeTheFirstNaNInputOrTheDefault) {
  const Case cases[] = {
      // aarch64 arithmetic makes 0x7ff8000000000000 here.
      {Routine::isotherm, 3, -5.0, {0.2, 0.3, 0.5}, {default_nan, default_nan, default_nan}},
      {Routine::isotherm, 3, 0.0, {0.2, 0.3, 0.5}, {default_nan, default_nan, default_nan}},
      {Routine::isotherm, 1, -0.0, {1.0}, {default_nan}},
      // Two NaN components: the first, whichever the arithmetic met first.
      {Routine::heat_capacity, 3, 300.0, {0.2, quiet, quiet2}, {0x7ff800000000abcd}},
      {Routine::viscosity, 3, 300.0, {0.2, quiet, quiet2}, {0x7ff800000000abcd}},
      {Routine::molar_mass, 3, 300.0, {0.2, quiet2, quiet}, {0x7ff8000000001234}},
      // A signalling NaN comes back quiet with its payload; before a quiet one.
      {Routine::molar_mass, 2, 300.0, {signalling, quiet}, {0x7ff80000000007a2}},
      {Routine::enthalpy, 2, 300.0, {1.0, signalling}, {0x7ff80000000007a2}},
      {Routine::isotherm,
       3,
       300.0,
       {0.2, negative_signalling, 0.5},
       {0xfff8000000000bad, 0xfff8000000000bad, 0xfff8000000000bad}},
      // A NaN input after an inf - inf: x86-64 arithmetic passes on the first
      // operand, the NaN the inf - inf made.
      {Routine::molar_mass, 3, 300.0, {inf, -inf, quiet}, {0x7ff800000000abcd}},
      // x86-64 arithmetic passes on the signalling x(3) here.
      {Routine::isotherm,
       3,
       inf,
       {0.2, quiet, signalling},
       {0x7ff800000000abcd, 0x7ff800000000abcd, 0x7ff800000000abcd}},
      // The temperature comes first.
      {Routine::viscosity, 2, signalling, {quiet, 1.0}, {0x7ff80000000007a2}},
      {Routine::isotherm, 2, negative_quiet, {signalling, 0.5}, {0xfff8000000000456, 0xfff8000000000456}},
      // inf - inf, with no NaN input; a NaN beyond nc is not read.
      {Routine::molar_mass, 2, 300.0, {inf, -inf, quiet}, {default_nan}},
      {Routine::molar_mass, 2, 300.0, {1e308, -1e308}, {default_nan}},
      {Routine::heat_capacity, 2, 1e300, {1.0, 0.0}, {default_nan}},
      {Routine::viscosity, 3, 0.0, {1.0, 0.0, 0.0}, {default_nan}},
      // nc = 0: the enthalpy still reads the temperature.
      {Routine::enthalpy, 0, inf, {}, {default_nan}},
      {Routine::enthalpy, 0, negative_quiet, {}, {0xfff8000000000456}},
  };
  records_to_null_device();
  for (const Case& c : cases) {
    const Outcome out = call(c.routine, c.nc, c.ts, c.x);
    for (std::size_t i = 0; i < c.want.size(); ++i)
      EXPECT_EQ(hex(bits(out.results[result_position - 1 + i])), hex(c.want[i]))
          << name_of(c.routine) << " nc=" << c.nc << " ts=" << c.ts << " result " << i + 1;
    EXPECT_EQ(out.istat, 1);
  }
}

// A host's results may overlap its state: the NaN rule still reads the
// inputs as the call found them, not the NaN results written over them (the
// arithmetic's NaN, 0x7ff8000000000000 on aarch64).
TEST(NanResults, ResultsOverTheInputsDoNotChangeTheRule) {
  struct Overlapping {
    const char* where;
    std::int64_t pos[5];
    std::int64_t respos;
  };
  // ts = -5 in state(1), x(1) to x(3) in state(2) to state(4).
  const Overlapping cases[] = {
      {"results over x(2), x(3)", {1, 1, 2, 1, 1}, 3},
      {"results over ts, x(1), x(2)", {1, 1, 2, 1, 1}, 1},
  };
  records_to_null_device();
  for (const Overlapping& c : cases) {
    std::vector<double> state = {-5.0, 0.2, 0.3, 0.5, 0.0};
    const std::int64_t counts[1] = {3};
    std::int64_t istat = 0;
    invoke(Routine::isotherm, state.data(), counts, state.data(), nullptr, c.pos, &c.respos, &istat);
    EXPECT_EQ(istat, 1);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(hex(bits(state[static_cast<std::size_t>(c.respos) - 1 + i])), hex(default_nan))
          << c.where << ", result " << i + 1;
  }
}

// Every NaN result over all combinations of special inputs, for every
// export and nc from 0 to 3, is the rule's; the table holds NaN results of
// each export.
TEST(NanResults, FollowTheRuleOverSpecialInputs) {
  const double temperatures[] = {quiet, negative_quiet, signalling, inf, -inf, -5.0, -0.0, 0.0, 1e-300, 300.0, 1e300};
  const double values[] = {0.2, 0.0, -1.0, inf, -inf, 1e308, quiet, signalling, negative_signalling};
  records_to_null_device();
  for (Routine r : all_routines) {
    long nan_results = 0;
    for (double ts : temperatures)
      for (std::int64_t nc = 0; nc <= 3; ++nc)
        for (double x1 : values)
          for (double x2 : values)
            for (double x3 : values) {
              const std::vector<double> x = {x1, x2, x3};
              const Outcome out = call(r, nc, ts, x);
              const std::uint64_t want = rule(r, nc, ts, x);
              for (double v : out.results) {
                if (!std::isnan(v)) continue;
                ++nan_results;
                if (bits(v) != want) {
                  ADD_FAILURE() << name_of(r) << " nc=" << nc << " ts=" << hex(bits(ts)) << " x=(" << hex(bits(x1))
                                << ", " << hex(bits(x2)) << ", " << hex(bits(x3)) << "): " << hex(bits(v)) << ", want "
                                << hex(want);
                  return;
                }
              }
            }
    EXPECT_GT(nan_results, 0) << name_of(r);
  }
}

}  // namespace
}  // namespace ravodude_test
