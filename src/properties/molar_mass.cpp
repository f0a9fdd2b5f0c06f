#include "components.h"
#include "properties.h"

namespace ravodude {

void PUAVMOLW(const double* x, const std::int64_t* counts, double* result,
              std::int64_t* istat) noexcept {
  const std::int64_t nc = counts[0];
  if (!fits_tables(nc)) {
    *istat = 0;
    return;
  }
  double sum = 0.0;
  for (std::int64_t i = 0; i < nc; ++i) sum += x[i] * amw[i];
  *result = sum;
  *istat = 1;
}

}  // namespace ravodude
