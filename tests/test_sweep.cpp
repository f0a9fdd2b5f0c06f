// The temperatures of a ravodude-eval sweep: each the double nearest the exact
// decimal value, the end reached within the documented tolerance, and one
// sentence for every range that cannot be swept.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bits.h"
#include "sweep.h"

namespace ravodude_test {
namespace {

using ravodude_tools::BigInt;
using ravodude_tools::Sweep;
using ravodude_tools::SweepError;

// Checks the temperatures that Sweep::by_step and Sweep::by_points build from decimal text, and
// the SweepError sentences they throw for ranges they refuse. Every comparison is on bit patterns:
// each sweep is read point by point through at(), turned into 64-bit integers and compared with
// the compiler's rounding of the same decimals or with std::from_chars of generated text. Every
// constructor gets max_points as its limit, the number the refusal sentence quotes. The last test
// calls nearest_double directly on numbers built digit by digit with big().
constexpr std::uint32_t max_points = 1'000'000;

// Comparing integers rather than doubles makes -0.0 differ from 0.0 and a NaN equal to itself, so
// a sign or a last-bit rounding difference fails the test.
std::vector<std::uint64_t> bits_of(const std::vector<double>& values) {
  std::vector<std::uint64_t> out;
  for (double v : values) out.push_back(bits(v));
  return out;
}

// Reads only indices below size(), so a sweep with one point too many or too few fails on length
// as well as on values.
std::vector<double> all(const Sweep& s) {
  std::vector<double> out;
  for (std::uint32_t i = 0; i < s.size(); ++i) out.push_back(s.at(i));
  return out;
}

// The three strings go to the constructors unparsed. step_or_points is a step for by_step and a
// count of points for by_points.
struct SweepCase {
  const char *from, *to, *step_or_points;
  std::vector<double> want;  // compiler-rounded literals: the nearest doubles
};

TEST(Sweep, ByStepGivesTheNearestDoubleOfEachDecimal) {
  const SweepCase cases[] = {
      {"0.1", "0.3", "0.1", {0.1, 0.2, 0.3}},
      {"0", "1", "0.1", {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1}},
      {"250", "400", "25", {250, 275, 300, 325, 350, 375, 400}},
      {"300", "200", "-25", {300, 275, 250, 225, 200}},
      {"-0.3", "0.3", "0.15", {-0.3, -0.15, 0, 0.15, 0.3}},
      {"250", "250", "10", {250}},
      {"250", "250", "-10", {250}},
      {"+1e-3", "3E-3", ".001", {0.001, 0.002, 0.003}},
      // The end not on a step: the sweep stops before it.
      {"0", "1", "0.3", {0, 0.3, 0.6, 0.9}},
      {"0", "1", "0.4", {0, 0.4, 0.8}},
      // Within 10^-9 of a step of the end, above or below: the end itself.
      {"0", "1", "0.3333333334", {0, 0.3333333334, 0.6666666668, 1}},
      {"0", "1", "0.3333333333", {0, 0.3333333333, 0.6666666666, 1}},
      {"0",
       "1",
       "0.10000000000000001",
       {0, 0.10000000000000001, 0.20000000000000002, 0.30000000000000003, 0.40000000000000004, 0.50000000000000005,
        0.60000000000000006, 0.70000000000000007, 0.80000000000000008, 0.90000000000000009, 1}},
      // Just outside the tolerance: the end is not reached.
      {"0", "1", "0.333333334", {0, 0.333333334, 0.666666668}},
      // Exponents far apart, and magnitudes near the largest double.
      {"1e-30", "2e-30", "2.5e-31", {1e-30, 1.25e-30, 1.5e-30, 1.75e-30, 2e-30}},
      {"1e300", "2e300", "2.5e299", {1e300, 1.25e300, 1.5e300, 1.75e300, 2e300}},
      {"1.5e308", "1.7e308", "1e307", {1.5e308, 1.6e308, 1.7e308}},
      {"-1e-300", "1e10", "5000000000", {-1e-300, 4999999999.999999999, 1e10}},
  };
  for (const SweepCase& c : cases) {
    // The streamed inputs name the failing case, since one loop covers them all.
    const Sweep s = Sweep::by_step(c.from, c.to, c.step_or_points, max_points);
    EXPECT_EQ(bits_of(all(s)), bits_of(c.want)) << c.from << " " << c.to << " " << c.step_or_points;
  }
}

TEST(Sweep, ByPointsGivesTheNearestDoubleOfEachFraction) {
  const SweepCase cases[] = {
      {"200", "300", "3", {200, 250, 300}},
      {"0", "1", "4", {0, 1.0 / 3, 2.0 / 3, 1}},  // IEEE division rounds to nearest
      {"0", "1", "11", {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1}},
      {"1", "0", "3", {1, 0.5, 0}},
      {"-1", "1", "5", {-1, -0.5, 0, 0.5, 1}},
      {"250", "250", "1", {250}},
      {"250", "250.0", "3", {250, 250, 250}},
      {"1e-30", "1e10", "3", {1e-30, 5000000000.0000000000000000000000000000005, 1e10}},
      {"0.1", "0.2", "4", {0.1, 0.13333333333333333, 0.16666666666666667, 0.2}},
      {"1e-320", "2e-320", "3", {1e-320, 1.5e-320, 2e-320}},
      {"-8e307", "8e307", "5", {-8e307, -4e307, 0, 4e307, 8e307}},
  };
  for (const SweepCase& c : cases) {
    const Sweep s = Sweep::by_points(c.from, c.to, c.step_or_points, max_points);
    EXPECT_EQ(bits_of(all(s)), bits_of(c.want)) << c.from << " " << c.to << " " << c.step_or_points;
  }
}

TEST(Sweep, KeepsTheSignOfAZeroStart) {
  // A start of "-0" must keep its sign in the first point. bits() tells -0.0 from 0.0 where ==
  // would not.
  EXPECT_EQ(bits(Sweep::by_step("-0", "1", "0.5", max_points).at(0)), bits(-0.0));
  EXPECT_EQ(bits(Sweep::by_points("-0.0", "-0", "1", max_points).at(0)), bits(-0.0));
}

// Every temperature of the longest sweep is the double of its decimal text.
TEST(Sweep, LongSweepsAreExactAtEveryPoint) {
  // From 0 to 99.9999 by 0.0001 gives 999999 steps plus the start, which is exactly max_points.
  // ASSERT stops the test before the loop if the count differs.
  const Sweep s = Sweep::by_step("0", "99.9999", "0.0001", max_points);
  ASSERT_EQ(s.size(), max_points);
  std::size_t wrong = 0;
  for (std::uint32_t i = 0; i < s.size(); ++i) {
    // Builds the decimal text of point i. For i = 123456 it is "12" + "." + "3456"; for i = 5 the
    // fraction "5" is padded with three zeros to give "0.0005". from_chars parses that to its
    // nearest double.
    const std::string fraction = std::to_string(i % 10000);
    const std::string text = std::to_string(i / 10000) + "." + std::string(4 - fraction.size(), '0') + fraction;
    double want = 0;
    std::from_chars(text.data(), text.data() + text.size(), want);
    // Counts mismatches rather than asserting each one, so a systematic error gives one failure
    // instead of a million.
    wrong += bits(s.at(i)) != bits(want);
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(Sweep, PointCountsAtTheLimit) {
  // One point per integer from 1 to 1000000, so index 123456 holds 123457.
  EXPECT_EQ(Sweep::by_points("1", "1000000", "1000000", max_points).size(), 1'000'000u);
  EXPECT_EQ(bits(Sweep::by_points("1", "1000000", "1000000", max_points).at(123'456)), bits(123'457.0));
}

TEST(Sweep, RefusesWithOneSentence) {
  const struct {
    const char *from, *to, *step, *points, *says;
  } cases[] = {
      {"inf", "1", "1", nullptr, "--from must be a finite number, not 'inf'"},
      {"0", "-Infinity", "1", nullptr, "--to must be a finite number, not '-Infinity'"},
      {"0", "1", "nan", nullptr, "--step must be a finite number, not 'nan'"},
      {"NaN", "1", nullptr, "2", "--from must be a finite number, not 'NaN'"},
      {"1e400", "1", "1", nullptr, "--from is out of the range of a double: '1e400'"},
      {"0", "1", "1e-400", nullptr, "--step is out of the range of a double: '1e-400'"},
      {"0x10", "1", "1", nullptr, "--from is not a number: '0x10'"},
      {"1", "2e", "1", nullptr, "--to is not a number: '2e'"},
      {"", "2", "1", nullptr, "--from is not a number: ''"},
      {"-1e308", "1e308", nullptr, "3",
       "the range from -1e308 to 1e308 is too wide: its width is beyond the largest double"},
      {"-1e308", "1e308", "1e308", nullptr,
       "the range from -1e308 to 1e308 is too wide: its width is beyond the largest double"},
      {"200", "300", "0", nullptr, "--step must not be zero"},
      {"200", "300", "-0.0", nullptr, "--step must not be zero"},
      {"200", "300", "-5", nullptr, "--step must be positive to go from 200 to 300"},
      {"300", "200", "5", nullptr, "--step must be negative to go from 300 to 200"},
      {"0", "1e300", "1", nullptr, "too many points: a sweep has at most 1000000 temperatures"},
      {"0", "100", "0.0001", nullptr, "too many points: a sweep has at most 1000000 temperatures"},
      {"0", "1", "1e-300", nullptr, "too many points: a sweep has at most 1000000 temperatures"},
      {"0", "1", nullptr, "1000001", "too many points: a sweep has at most 1000000 temperatures"},
      {"0", "1", nullptr, "99999999999999999999", "too many points: a sweep has at most 1000000 temperatures"},
      {"0", "1", nullptr, "0", "--points must be at least 1, not '0'"},
      {"0", "1", nullptr, "-3", "--points must be at least 1, not '-3'"},
      {"0", "1", nullptr, "2.5", "--points must be a whole number, not '2.5'"},
      {"0", "1", nullptr, "1", "a sweep of one point needs --to equal to --from"},
  };
  // A case that does not throw reaches ADD_FAILURE. A null step selects by_points with the count
  // string.
  for (const auto& c : cases) {
    try {
      if (c.step)
        Sweep::by_step(c.from, c.to, c.step, max_points);
      else
        Sweep::by_points(c.from, c.to, c.points, max_points);
      ADD_FAILURE() << "accepted " << c.from << " " << c.to;
    } catch (const SweepError& e) {
      // The whole sentence must match, including the quoted input text.
      EXPECT_EQ(e.message, c.says);
    }
  }
}

// A number of any size from its decimal digits, for nearest_double.
BigInt big(const std::string& digits, bool negative = false) {
  // Splits the digits into nine-digit limbs, least significant first, taking the last nine, then
  // the nine before them, then the shorter leading group. For example, "1234567890" gives limbs
  // {234567890, 1}.
  BigInt b{negative, {}};
  for (std::size_t end = digits.size(); end > 0; end = end > 9 ? end - 9 : 0)
    b.limbs.push_back(static_cast<std::uint32_t>(std::stoul(digits.substr(end > 9 ? end - 9 : 0, end > 9 ? 9 : end))));
  return b;
}

// 1 + 2^-53 is the midpoint of 1 and the next double, 1 + 2^-52. With no guard
// digits the first bracket straddles it, and the long form must settle it.
TEST(Sweep, NearestDoubleSettlesAMidpoint) {
  // The three strings differ only in the last digit: the midpoint itself, and one unit below and
  // above it in that place. The tie must go to 1.0, the neighbour with an even last bit. The value
  // just below also rounds to 1.0, and the value just above rounds up to the next double.
  const std::string three_midpoints = "300000000000000033306690738754696212708950042724609375";
  const std::string just_below = "300000000000000033306690738754696212708950042724609374";
  const std::string just_above = "300000000000000033306690738754696212708950042724609376";
  const double one_up = std::nextafter(1.0, 2.0);
  // Each case runs with no guard digits and with four, and both must give the same bits.
  for (std::size_t guard : {0u, 4u}) {
    EXPECT_EQ(bits(ravodude_tools::nearest_double(big(three_midpoints), 3, -53, guard)), bits(1.0)) << guard;
    EXPECT_EQ(bits(ravodude_tools::nearest_double(big(just_below), 3, -53, guard)), bits(1.0)) << guard;
    EXPECT_EQ(bits(ravodude_tools::nearest_double(big(just_above), 3, -53, guard)), bits(one_up)) << guard;
    // Setting the sign flag must only negate the result: the same magnitude, rounded the same way.
    EXPECT_EQ(bits(ravodude_tools::nearest_double(big(just_above, true), 3, -53, guard)), bits(-one_up)) << guard;
  }
}

}  // namespace
}  // namespace ravodude_test
