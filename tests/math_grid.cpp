// Prints the bits of exp and 10^y over the math grid (math_grid_args.h);
// tools/check requires the same output from every build.
#include <cinttypes>
#include <cstdio>

#include "bits.h"
#include "math/exp.h"
#include "math_grid_args.h"

int main() {
  using ravodude_test::bits;
  ravodude_test::for_each_grid_argument([](double x) {
    std::printf("%016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", bits(x), bits(ravodude::math::exp(x)),
                bits(ravodude::math::pow10(x)));
  });
  return 0;
}
