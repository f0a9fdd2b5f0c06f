// How the exports bind the host's positions: which elements they read, that
// they write only the results elements and istat, and that the arguments they
// never read may be anything.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host_call.h"

namespace ravodude_test {
namespace {

// One call with hand-made arrays: returns the results array and checks that
// no input array was written.
struct RawCall {
  std::vector<double> state = std::vector<double>(16, 0.0);
  std::int64_t counts[3] = {3, 11, 22};
  std::int64_t pos[5] = {7, 8, 9, 10, 11};
  std::int64_t respos = 5;
  std::vector<double> results = std::vector<double>(12, untouched);
  std::int64_t istat = -7;
  const void* arg4 = nullptr;
  const void* trailing[4] = {nullptr, nullptr, nullptr, nullptr};

  // 300 K at position 7, the mixture (0.2, 0.3, 0.5) from position 9.
  static RawCall at_300_kelvin() {
    RawCall c;
    c.state[6] = 300;
    c.state[8] = 0.2, c.state[9] = 0.3, c.state[10] = 0.5;
    return c;
  }

  void run(Routine r) {
    const std::vector<double> state_before = state;
    const std::int64_t counts_before[3] = {counts[0], counts[1], counts[2]};
    const std::int64_t pos_before[5] = {pos[0], pos[1], pos[2], pos[3], pos[4]};
    const std::int64_t respos_before = respos;
    invoke(r, state.data(), counts, results.data(), arg4, pos, &respos, &istat, trailing);
    for (std::size_t i = 0; i < state.size(); ++i) EXPECT_EQ(bits(state[i]), bits(state_before[i])) << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(counts[i], counts_before[i]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pos[i], pos_before[i]);
    EXPECT_EQ(respos, respos_before);
  }
};

TEST(Binding, WritesOnlyFromResposOnAndIstat) {
  for (Routine r : all_routines) {
    SCOPED_TRACE(name_of(r));
    RawCall c = RawCall::at_300_kelvin();
    c.run(r);
    EXPECT_EQ(c.istat, 1);
    const std::size_t written = r == Routine::isotherm ? 3 : 1;
    for (std::size_t i = 0; i < c.results.size(); ++i) {
      const bool inside = i >= 4 && i < 4 + written;
      EXPECT_EQ(c.results[i] == untouched, !inside) << "results(" << i + 1 << ")";
    }
  }
}

// With pos = (7, 8, 9) the molar-mass export takes its component values from
// position 7, the others from position 9.
TEST(Binding, MolarMassReadsComponentsAtFirstPosition) {
  RawCall c;
  c.state[6] = 1.0, c.state[7] = 0.0, c.state[8] = 0.0;  // read as x by PUAVMOLW
  c.state[9] = 5.0;                                      // beyond nc = 3 from position 7
  c.run(Routine::molar_mass);
  EXPECT_EQ(c.results[4], 78.11000061035156);

  RawCall first;
  first.pos[0] = 1;
  first.counts[0] = 1;
  first.state[0] = 1.0;
  first.state[1] = 2.0;
  first.run(Routine::molar_mass);
  EXPECT_EQ(first.results[4], 78.11000061035156);
  first.pos[0] = 2;
  first.run(Routine::molar_mass);
  EXPECT_EQ(first.results[4], 2 * 78.11000061035156);
}

TEST(Binding, OthersReadTemperatureFirstAndComponentsThird) {
  RawCall c;
  c.counts[0] = 1;
  c.pos[0] = 2, c.pos[2] = 1;
  c.state[0] = 1.0;
  c.state[1] = 300;
  c.run(Routine::heat_capacity);
  EXPECT_EQ(c.results[4], 0.10646866963378906);
}

// Whatever stands in the elements and arguments no routine reads, every result
// keeps its bits.
TEST(Binding, UnreadArgumentsChangeNothing) {
  const double odd_values[] = {0.0, -1e300, nan, -inf, 42.0};
  static const double some_double = 7.0;
  for (Routine r : all_routines) {
    SCOPED_TRACE(name_of(r));
    RawCall reference = RawCall::at_300_kelvin();
    reference.run(r);
    for (double v : odd_values) {
      RawCall c = reference;
      c.results.assign(12, untouched);
      if (r == Routine::molar_mass) {
        c.pos[1] = c.pos[2] = INT64_MIN;  // never read
      } else {
        c.state[7] = v;  // bound at pos(2)
      }
      c.state[11] = v;  // beyond the components
      c.state[12] = v, c.state[13] = v;
      c.pos[3] = 13, c.pos[4] = 14;  // pos(4), pos(5)
      c.counts[1] = -1, c.counts[2] = INT64_MIN;
      c.arg4 = &some_double;
      for (const void*& t : c.trailing) t = &some_double;
      c.run(r);
      for (std::size_t i = 0; i < c.results.size(); ++i)
        EXPECT_EQ(bits(c.results[i]), bits(reference.results[i])) << "results(" << i + 1 << ") for " << v;
    }
  }
}

// A host whose results overlap its state gets the loadings of the state as the
// call found them, in the host's environment (300 K) and in the library's
// (1e-3 K, outside the window: the affinities overflow, the loadings are NaN).
TEST(Binding, IsothermResultsOverTheComponentValues) {
  for (double ts : {300.0, 1e-3}) {
    SCOPED_TRACE(ts);
    const Outcome apart = call(Routine::isotherm, 3, ts, {0.2, 0.3, 0.5});
    std::vector<double> state = {ts, 0.2, 0.3, 0.5, 0.0};
    const std::int64_t counts[1] = {3};
    const std::int64_t pos[5] = {1, 1, 2, 1, 1};
    const std::int64_t respos = 3;  // loadings over x(2), x(3) and state(5)
    std::int64_t istat = 0;
    invoke(Routine::isotherm, state.data(), counts, state.data(), nullptr, pos, &respos, &istat);
    EXPECT_EQ(istat, 1);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(bits(state[2 + i]), bits(apart.results[result_position - 1 + i])) << "loading " << i + 1;
  }
}

}  // namespace
}  // namespace ravodude_test
