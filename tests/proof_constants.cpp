// Prints, one "name = value" a line, every constant and window bound that
// the proofs read from the sources (src/properties/proofs/constants.py and
// src/math/proofs/constants.py), as this build compiled them: doubles in
// hexadecimal, exact; the windows' bounds from the constants their bit
// tests compare with. check_proof_constants.py compares the two readings.
// Names are those of the proofs' preludes: name_i for an array's element i,
// name_i_j for a table's.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "fp/bits.h"
#include "math/exp_internal.h"
#include "properties/components.h"
#include "properties/properties.h"

namespace {

void print(const std::string& name, double v) { std::printf("%s = %a\n", name.c_str(), v); }
void print(const std::string& name, int v) { std::printf("%s = %d\n", name.c_str(), v); }

template <class T, std::size_t n>
void print(const std::string& name, const T (&values)[n]) {
  for (std::size_t i = 0; i < n; ++i) print(name + "_" + std::to_string(i), values[i]);
}

#define PRINT(constant) print(#constant, constant)

// The exponent of the lowest set bit of a nonzero normal double.
int lowest_bit(double v) {
  const std::uint64_t b = ravodude::fp::bits(v);
  const std::uint64_t mantissa = (b & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  return static_cast<int>((b >> 52) & 0x7ff) - 1075 + std::countr_zero(mantissa);
}

// The temperature's and the values' tests a window is made of.
template <class Window>
struct Parts;
template <class Temperature_, class Values_>
struct Parts<ravodude::window::Window<Temperature_, Values_>> {
  using Temperature = Temperature_;
  using Values = Values_;
};

// The window's bounds, read back from the bits its tests compare with:
// the temperature's upper halves of 2^low and 2^high, the values' terms of
// 2^low and 2^high, doubled (shifted) when either sign is inside.
template <class Window>
void print_window(const std::string& name) {
  using ravodude::fp::from_bits;
  using Temperature = typename Parts<Window>::Temperature;
  using Values = typename Parts<Window>::Values;
  if constexpr (requires { Temperature::low_upper; }) {
    print(name + "_t_low", from_bits(std::uint64_t{Temperature::low_upper} << 32));
    print(name + "_t_high", from_bits(std::uint64_t{Temperature::high_upper} << 32));
  }
  const double low = from_bits(Values::low_term >> Values::shift);
  print(name + "_x_low", low);
  print(name + "_x_high", from_bits((Values::low_term + Values::span) >> Values::shift));
  // Every double of the window is a multiple of the ulp of its least.
  print(name + "_x_fix", std::ilogb(std::nextafter(low, std::numeric_limits<double>::infinity()) - low));
  print(name + "_sign_positive", Values::shift == 0 ? 1 : 0);
}

}  // namespace

int main() {
  using namespace ravodude;
  PRINT(amw);
  PRINT(cpa);
  PRINT(cpb);
  PRINT(cpc);
  PRINT(cpd);
  PRINT(tref);
  PRINT(ads_e);
  PRINT(ads_k0);
  PRINT(ads_qmax);
  PRINT(tfactor);
  PRINT(k0_divisor);
  PRINT(neg_gas_constant);
  PRINT(vis_t0);
  PRINT(vis_b);
  PRINT(scale);

  print_window<PUAVMOLW_window>("PUAVMOLW");
  print_window<PUGHCAPMCV_window>("PUGHCAPMCV");
  print_window<PUGENTHM_window>("PUGENTHM");
  print_window<PUGVISC_window>("PUGVISC");
  print_window<PUGISOC_window>("PUGISOC");

  using namespace math::tables;
  PRINT(fast);
  PRINT(accurate);
  PRINT(ln2_n);
  PRINT(log10_2_n);
  PRINT(ln2_n_fast);
  PRINT(log10_2_n_fast);
  PRINT(inv_ln2_n);
  PRINT(log2_10_n);
  PRINT(fast_poly);
  PRINT(ln10);
  PRINT(ln10_split);
  PRINT(inv_fact);
  using namespace math::detail;
  PRINT(grid_shifter);
  PRINT(fast_error);
  PRINT(fast_proved_error);
  PRINT(exp_fast_low);
  PRINT(exp_fast_high);
  PRINT(pow10_fast_low);
  PRINT(pow10_fast_high);
  PRINT(accurate_error);
  PRINT(finish_error);

  // The fast table's range and lowest bits, as the windows' proofs take it.
  double head_min = fast[0][0], head_max = fast[0][0], rest_max = 0;
  int head_fix = lowest_bit(fast[0][0]), rest_fix = std::numeric_limits<int>::max();
  for (const auto& row : fast) {
    head_min = std::fmin(head_min, row[0]);
    head_max = std::fmax(head_max, row[0]);
    head_fix = std::min(head_fix, lowest_bit(row[0]));
    rest_max = std::fmax(rest_max, std::fabs(row[1]));
    if (row[1] != 0) rest_fix = std::min(rest_fix, lowest_bit(row[1]));
  }
  print("fast_head_min", head_min);
  print("fast_head_max", head_max);
  print("fast_head_fix", head_fix);
  print("fast_rest_max", rest_max);
  print("fast_rest_fix", rest_fix);
  return 0;
}
