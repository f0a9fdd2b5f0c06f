// Every published value of the five routines, bit for bit, through the loaded
// module.
#include <gtest/gtest.h>

#include "host_call.h"
#include "published_values.h"

namespace ravodude_test {
namespace {

// The table holds every kind of call: each routine, component counts from
// none to more than the tables hold, NaN and infinities.
TEST(PublishedTable, CoversEveryRoutineAndCount) {
  const std::vector<PublishedCase> cases = published_cases();
  for (Routine r :
       {Routine::molar_mass, Routine::enthalpy, Routine::heat_capacity, Routine::viscosity, Routine::isotherm}) {
    bool completes = false, refuses = false;
    for (const PublishedCase& c : cases) {
      if (c.routine != r) continue;
      completes |= c.nc >= 1 && c.nc <= 3 && c.istat == 1 && !c.expected.empty();
      refuses |= c.nc > 3 && c.istat == 0 && c.expected.empty();
    }
    EXPECT_TRUE(completes && refuses) << name_of(r);
  }
}

class Published : public ::testing::TestWithParam<PublishedCase> {};

TEST_P(Published, BitForBit) {
  const PublishedCase& c = GetParam();
  const Outcome out = call(c.routine, c.nc, c.ts, c.x);
  EXPECT_EQ(mismatch(c.expected, out), "");
  EXPECT_EQ(out.istat, c.istat);
}

INSTANTIATE_TEST_SUITE_P(Routines, Published, ::testing::ValuesIn(published_cases()));

// The same composition as one component or as a pair with a zero partner goes
// through the two polynomial forms: one unit in the last place apart.
TEST(HeatCapacity, PairedAndUnpairedFormsDifferByOneUlp) {
  const double alone = call(Routine::heat_capacity, 1, 300, {1}).results[result_position - 1];
  const double paired = call(Routine::heat_capacity, 2, 300, {1, 0}).results[result_position - 1];
  EXPECT_EQ(bits(alone) - bits(paired), 1u);
}

}  // namespace
}  // namespace ravodude_test
