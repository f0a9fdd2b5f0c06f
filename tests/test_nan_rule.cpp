// The NaN rule on its own: which NaN a call's NaN results become, which
// inputs it looks at and when, and that it touches nothing but NaN results.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <vector>

#include "bits.h"
#include "interface/nan_rule.h"

namespace ravodude_test {
namespace {

using ravodude::apply_nan_rule;
using ravodude::call_nan;

constexpr std::uint64_t default_nan = 0xfff8000000000000;
constexpr std::uint64_t quiet = 0x7ff800000000abcd;
constexpr std::uint64_t negative_quiet = 0xfff8000000000456;
constexpr std::uint64_t signalling = 0x7ff00000000007a2;           // payload 1954
constexpr std::uint64_t negative_signalling = 0xfff0000000000001;  // the smallest payload
constexpr std::uint64_t positive_inf = 0x7ff0000000000000;
constexpr std::uint64_t negative_inf = 0xfff0000000000000;
constexpr std::uint64_t one = 0x3ff0000000000000;
constexpr std::uint64_t largest = 0x7fefffffffffffff;

struct Case {
  const char* what;
  bool reads_ts;
  std::uint64_t ts;
  std::vector<std::uint64_t> x;  // every value there is; the call reads the first values_read
  std::int64_t values_read;
  std::uint64_t want;
};

std::string hex(std::uint64_t u) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, u);
  return text;
}

TEST(NanRule, TheFirstNaNReadMadeQuietElseTheDefault) {
  const Case cases[] = {
      {"no NaN", true, one, {one, positive_inf, negative_inf}, 3, default_nan},
      {"nothing read", false, quiet, {quiet}, 0, default_nan},
      {"quiet x(1)", true, one, {quiet, one}, 2, quiet},
      {"signalling made quiet, payload kept", true, one, {one, signalling}, 2, 0x7ff80000000007a2},
      {"sign kept", false, one, {negative_signalling}, 1, 0xfff8000000000001},
      {"first of two", false, one, {one, negative_quiet, quiet}, 3, negative_quiet},
      {"first, though the later one signals", false, one, {quiet, signalling}, 2, quiet},
      {"ts before x", true, negative_quiet, {signalling}, 1, negative_quiet},
      {"ts not read", false, negative_quiet, {one, signalling}, 2, 0x7ff80000000007a2},
      {"beyond values_read", true, one, {one, one, quiet}, 2, default_nan},
      {"infinities and the largest finite are no NaN", true, positive_inf, {negative_inf, largest}, 2, default_nan},
  };
  for (const Case& c : cases) {
    std::vector<double> x;
    for (std::uint64_t u : c.x) x.push_back(from_bits(u));
    const double ts = from_bits(c.ts);
    EXPECT_EQ(hex(call_nan(c.reads_ts ? &ts : nullptr, x.data(), c.values_read)), hex(c.want)) << c.what;
  }
}

// NaN results of any kind become the call's NaN; everything else keeps its
// bits, and no element past count is looked at or written.
TEST(NanRule, RewritesOnlyNaNResults) {
  const double x = from_bits(signalling);
  const std::uint64_t before[] = {
      default_nan,        0x7ff8000000000000, one,  0x8000000000000000, positive_inf, negative_inf, signalling,
      0x0000000000000001, negative_quiet,     quiet};
  const std::uint64_t after[] = {
      0x7ff80000000007a2, 0x7ff80000000007a2, one,  0x8000000000000000, positive_inf, negative_inf, 0x7ff80000000007a2,
      0x0000000000000001, 0x7ff80000000007a2, quiet};
  constexpr std::int64_t count = 9;  // the last element is not a result
  std::vector<double> results;
  for (std::uint64_t u : before) results.push_back(from_bits(u));
  apply_nan_rule(nullptr, &x, 1, results.data(), count);
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(hex(bits(results[i])), hex(after[i])) << i;

  apply_nan_rule(nullptr, &x, 1, results.data() + count, 0);
  EXPECT_EQ(hex(bits(results[count])), hex(quiet));
}

// Without a NaN result the inputs are not looked at: the rule costs an
// ordinary call one test per result.
TEST(NanRule, ReadsNoInputWithoutANaNResult) {
  std::vector<double> results = {1.0, from_bits(positive_inf), -0.0};
  const std::vector<double> before = results;
  apply_nan_rule(nullptr, nullptr, 3, results.data(), 3);  // would fault on reading x
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(bits(results[i]), bits(before[i])) << i;
}

}  // namespace
}  // namespace ravodude_test
