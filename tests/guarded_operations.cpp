// An operation behind a test that rejects its inputs must not run. A
// compiler that assumes no operation traps may compute one ahead of its
// guard (a division or product that does not change inside a loop, hoisted
// out of it although the loop's test would skip it), which kills a host that
// unmasks traps. The project's flags forbid that; this program, built with
// them, unmasks the traps and runs such guards with inputs they reject. A
// hoisted operation ends it with SIGFPE.
#include <cfenv>
#include <cstdio>
#include <cstdlib>

namespace {

// Sums x[i] * (a / b) over the positive x[i]: none is positive here, and b is 0.
[[gnu::noinline]] double ratio_behind_each_test(const double* x, int n, double a, double b) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    if (x[i] > 0.0) sum += x[i] * (a / b);
  }
  return sum;
}

// The same with a product that overflows and a difference that is invalid.
[[gnu::noinline]] double product_behind_each_test(const double* x, int n, double a, double b) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    if (x[i] > 0.0) sum += x[i] * (a * b);
  }
  return sum;
}

[[gnu::noinline]] double difference_behind_each_test(const double* x, int n, double a, double b) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    if (x[i] > 0.0) sum += x[i] * (a - b);
  }
  return sum;
}

}  // namespace

int main() {
  if (feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW) == -1) {
    std::fputs("the traps cannot be unmasked here\n", stderr);
    return 2;
  }
  const double rejected[3] = {-1.0, -2.0, -0.0};
  // volatile: the compiler cannot fold the operations away at compile time.
  volatile double zero = 0.0, huge = 1e308, infinity = __builtin_inf();
  const double sums[3] = {ratio_behind_each_test(rejected, 3, 1.0, zero),
                          product_behind_each_test(rejected, 3, huge, huge),
                          difference_behind_each_test(rejected, 3, infinity, infinity)};
  for (double sum : sums) {
    if (sum != 0.0) {
      std::fprintf(stderr, "a guard that rejects every input summed %g\n", sum);
      return 1;
    }
  }
  std::puts("every operation stayed behind its guard");
  return 0;
}
