// Prints the bits of exp and 10^y over the math grid (math_grid_args.h) and
// at the published hardest cases; tools/check requires the same output from
// every build. How many arguments that is goes to standard error.
#include <cinttypes>
#include <cstdio>

#include "bits.h"
#include "math/exp.h"
#include "math_grid_args.h"
#include "worst_cases.h"

namespace {

long arguments = 0;

void print(double x) {
  ++arguments;
  using ravodude_test::bits;
  std::printf("%016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", bits(x), bits(ravodude::math::exp(x)),
              bits(ravodude::math::pow10(x)));
}

}  // namespace

int main() {
  ravodude_test::for_each_grid_argument(print);
  for (const auto& w : ravodude_test::worst_cases) print(w.x);
  std::fprintf(stderr, "%ld arguments of exp and 10^y\n", arguments);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
