// Prints the bits of exp and 10^y over a fixed set of arguments covering the
// whole domain and its hardest ranges, and at the published hardest cases; tools/check requires the same output
// from every build. The arguments come from raw integers, not from library
// distributions, so that every platform makes the same ones.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "math/exp.h"
#include "worst_cases.h"

namespace {

std::uint64_t state = 0x9E3779B97F4A7C15u;

std::uint64_t next() {  // splitmix64
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

double any_double() {
  const std::uint64_t b = next();
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

double between(double low, double high) {
  return low + (high - low) * (static_cast<double>(next() >> 11) * 0x1p-53);
}

std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

void print(double x) {
  std::printf("%016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", bits(x), bits(ravodude::math::exp(x)),
              bits(ravodude::math::pow10(x)));
}

}  // namespace

int main() {
  const double ranges[][2] = {{-746.0, 710.0},   {-324.0, 309.0},  {-3.0, 25.0},
                              {-745.2, -708.3},  {-323.7, -307.6}, {709.0, 709.8},
                              {307.9, 308.26},   {-1e-6, 1e-6}};
  for (int i = 0; i < 40'000; ++i) print(any_double());
  for (const auto& range : ranges)
    for (int i = 0; i < 20'000; ++i) print(between(range[0], range[1]));
  for (int n = -330; n <= 330; ++n) print(n);
  for (const auto& w : ravodude_test::worst_cases) print(w.x);
  return 0;
}
