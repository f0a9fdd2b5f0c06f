// The arguments of the math grid: a fixed set covering the whole domain of
// exp and 10^y and their hardest ranges, made from raw integers, not from
// library distributions, so that every platform makes the same ones.
#pragma once

#include <cstdint>
#include <cstring>

namespace ravodude_test {

// Calls visit(x) for every argument of the grid, always in the same order.
template <class Visit>
void for_each_grid_argument(Visit visit) {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&state] {  // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  };
  const auto any_double = [&next] {
    const std::uint64_t b = next();
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
  };
  const auto between = [&next](double low, double high) {
    return low + (high - low) * (static_cast<double>(next() >> 11) * 0x1p-53);
  };
  const double ranges[][2] = {{-746.0, 710.0},  {-324.0, 309.0}, {-3.0, 25.0},    {-745.2, -708.3},
                              {-323.7, -307.6}, {709.0, 709.8},  {307.9, 308.26}, {-1e-6, 1e-6}};
  for (int i = 0; i < 40'000; ++i) visit(any_double());
  for (const auto& range : ranges)
    for (int i = 0; i < 20'000; ++i) visit(between(range[0], range[1]));
  for (int n = -330; n <= 330; ++n) visit(n);
}

}  // namespace ravodude_test
