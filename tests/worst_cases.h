// The hardest published arguments of exp and 10^y, from
// tests/data/exp_worst_cases.txt (with their sources), compiled in by CMake
// so that every build tests them without finding the file at run time.
#pragma once

namespace ravodude_test {

struct WorstCase {
  enum Function { exp, pow10 } function;
  double x;
};

inline constexpr WorstCase worst_cases[] = {
#include "exp_worst_cases.inc"
};

}  // namespace ravodude_test
