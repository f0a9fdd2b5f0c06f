/*
 * Sums x(i) amw(i) over the nc components, in ascending order, into one result.
 */
#include "components.h"
#include "properties.h"

namespace ravodude {

std::int64_t PUAVMOLW(const double* x, std::int64_t nc, double* result) noexcept {
  double sum = 0.0;
  for (std::int64_t i = 0; i < nc; ++i) sum += x[i] * amw[i];
  *result = sum;
  return 1;
}

}  // namespace ravodude
