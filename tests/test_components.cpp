// The compiled-in constants hold exactly the published bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "bits.h"
#include "properties/components.h"

namespace {

using ravodude_test::bits;

struct Entry {
  const char* name;
  double stored;
  std::uint64_t expected;
};

TEST(Components, SinglePrecisionEntriesKeepTheirWidenedBits) {
  using namespace ravodude;
  const Entry entries[] = {
      {"amw(1)", amw[0], 0x4053870A40000000}, {"amw(2)", amw[1], 0x40460147A0000000},
      {"amw(3)", amw[2], 0x40550A3D80000000}, {"cpa(1)", cpa[0], 0xC04B453F80000000},
      {"cpa(2)", cpa[1], 0x4033CB8520000000}, {"cpa(3)", cpa[2], 0xC040F56040000000},
      {"cpb(1)", cpb[0], 0x3FE38EF34D6A161E}, {"vis_t0(1)", vis_t0[0], 0x40709570A3D70A3D},
      {"scale", scale, 0x3F50624DD2F1A9FC},
  };
  for (const Entry& e : entries) EXPECT_EQ(bits(e.stored), e.expected) << e.name;
  EXPECT_EQ(amw[0], 78.11000061035156);
  EXPECT_NE(amw[0], 78.11);
}

TEST(Components, SecondComponentNeverAdsorbs) {
  using namespace ravodude;
  EXPECT_EQ(bits(ads_e[1]), 0u);
  EXPECT_EQ(bits(ads_k0[1]), 0u);
  EXPECT_EQ(bits(ads_qmax[1]), 0u);
}

}  // namespace
