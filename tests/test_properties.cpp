// Every published value of the five routines, bit for bit, through the loaded
// module.
#include <gtest/gtest.h>

#include "host_call.h"

namespace ravodude_test {
namespace {

struct Case {
  Routine routine;
  std::int64_t nc;
  double ts;
  std::vector<double> x;
  std::vector<double> expected;  // empty: nothing is written
  std::int64_t istat = 1;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
  os << name_of(c.routine) << " nc=" << c.nc << " ts=" << c.ts << " x=(";
  for (double v : c.x) os << v << ' ';
  return os << ')';
}

const std::vector<double> mix = {0.2, 0.3, 0.5};

const Case cases[] = {
    // Mean molar mass.
    {Routine::molar_mass, 0, 0, {1}, {0.0}},
    {Routine::molar_mass, -2, 0, {1}, {0.0}},
    {Routine::molar_mass, 1, 0, {1}, {78.11000061035156}},
    {Routine::molar_mass, 3, 0, {0.5, 0.25, 0.25}, {71.09750080108643}},
    {Routine::molar_mass, 3, 0, {2, 0, 0}, {156.22000122070312}},
    {Routine::molar_mass, 2, 0, {inf, 1}, {inf}},
    {Routine::molar_mass, 2, 0, {inf, -inf}, {nan}},

    // Heat capacity: pairs in the power form, an odd last component nested.
    {Routine::heat_capacity, 1, 0, {1}, {-0.054541000366210936}},
    {Routine::heat_capacity, 1, 300, {1}, {0.10646866963378906}},
    {Routine::heat_capacity, 2, 300, {1, 0}, {0.10646866963378905}},
    {Routine::heat_capacity, 3, 300, mix, {0.074040129041198721}},
    {Routine::heat_capacity, 0, 300, {1}, {0.0}},
    {Routine::heat_capacity, 0, nan, {1}, {0.0}},
    {Routine::heat_capacity, 1, nan, {1}, {nan}},

    // Enthalpy: zero at the single-precision 273.15, not at the double.
    {Routine::enthalpy, 1, 300, {1}, {2.8586844295004252}},
    {Routine::enthalpy, 1, 1000, {1}, {230.82502932210693}},
    {Routine::enthalpy, 2, 1000, {1, 0}, {230.82502932210687}},
    {Routine::enthalpy, 3, 300, mix, {1.9879779166612701}},
    {Routine::enthalpy, 3, 273.15, mix, {4.0813008063319182e-7}},
    {Routine::enthalpy, 3, 273.1499938964844, mix, {0.0}},
    {Routine::enthalpy, 3, 273.1499938964844, {-7.5, 1e6, 3}, {0.0}},
    {Routine::enthalpy, 1, 273.1499938964844, {1e300}, {0.0}},
    {Routine::enthalpy, 0, 250, {1}, {-0.0}},
    {Routine::enthalpy, 0, 300, {1}, {0.0}},
    {Routine::enthalpy, -1, 250, {1}, {-0.0}},
    {Routine::enthalpy, 0, inf, {1}, {nan}},
    {Routine::enthalpy, 0, nan, {1}, {nan}},

    // Viscosity: exactly x * 0.001 at a component's reference temperature.
    {Routine::viscosity, 1, 265.34, {1}, {0.001}},
    {Routine::viscosity, 3, 265.34, {1, 0, 0}, {0.001}},
    {Routine::viscosity, 3, 300, mix, {0.000561857206375202}},
    {Routine::viscosity, 3, 0.001, mix, {inf}},
    {Routine::viscosity, 3, 0, {1, 0, 0}, {nan}},
    {Routine::viscosity, 1, 0, {1, 0, 0}, {inf}},
    {Routine::viscosity, 0, 300, {1}, {0.0}},
    {Routine::viscosity, 0, nan, {1}, {0.0}},

    // Competitive adsorption: component 2 never adsorbs.
    {Routine::isotherm, 1, 300, {1}, {0.002899664208962446}},
    {Routine::isotherm, 3, 300, mix, {0.00035684699905727801, 0.0, 0.0032181424883308469}},
    {Routine::isotherm, 3, 300, {0.1, 0.8, 0.1}, {0.00075293007087084496, 0.0, 0.0027160505855031692}},
    {Routine::isotherm, 3, 10, mix, {1.1946230799752245e-58, 0.0, 0.00367}},
    {Routine::isotherm, 3, 0.001, mix, {nan, 0.0, nan}},
    {Routine::isotherm, 3, nan, mix, {nan, nan, nan}},
    {Routine::isotherm, 0, 300, {1}, {}},
    {Routine::isotherm, -3, 300, {1}, {}},

    // More components than the tables hold: nothing stored, not completed.
    {Routine::molar_mass, 4, 300, {1, 1, 1, 1}, {}, 0},
    {Routine::heat_capacity, 4, 300, {1, 1, 1, 1}, {}, 0},
    {Routine::enthalpy, 4, 300, {1, 1, 1, 1}, {}, 0},
    {Routine::viscosity, 4, 300, {1, 1, 1, 1}, {}, 0},
    {Routine::isotherm, 4, 300, {1, 1, 1, 1}, {}, 0},
    {Routine::isotherm, 4, -5, {1, 1, 1, 1}, {}, 0},
    {Routine::molar_mass, INT64_MAX, 300, {1}, {}, 0},
};

class Published : public ::testing::TestWithParam<Case> {};

TEST_P(Published, BitForBit) {
  const Case& c = GetParam();
  const Outcome out = call(c.routine, c.nc, c.ts, c.x);
  EXPECT_EQ(mismatch(c.expected, out), "");
  EXPECT_EQ(out.istat, c.istat);
}

INSTANTIATE_TEST_SUITE_P(Routines, Published, ::testing::ValuesIn(cases));

// The same composition as one component or as a pair with a zero partner goes
// through the two polynomial forms: one unit in the last place apart.
TEST(HeatCapacity, PairedAndUnpairedFormsDifferByOneUlp) {
  const double alone = call(Routine::heat_capacity, 1, 300, {1}).results[result_position - 1];
  const double paired = call(Routine::heat_capacity, 2, 300, {1, 0}).results[result_position - 1];
  EXPECT_EQ(bits(alone) - bits(paired), 1u);
}

}  // namespace
}  // namespace ravodude_test
