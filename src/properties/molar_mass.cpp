#include "components.h"
#include "properties.h"
#include "window.h"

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

namespace ravodude {

// Component values zero or of magnitude 1e-200 to 1e200. Each product
// x(i) amw(i) (amw 44.0 to 84.2) then lies between 4.4e-199 (above 2^-660)
// and 8.5e201, so every partial sum is zero or above 2^-712, and at most
// 2.6e202.
namespace {
constexpr double x_low = 1e-200, x_high = 1e200;
}  // namespace

bool PUAVMOLW_in_window(const double* x, std::int64_t nc) noexcept {
  bool in = true;
  for (std::int64_t i = 0; i < nc; ++i) in &= window::zero_or_magnitude_inside(window::bits(x + i), x_low, x_high);
  return in;
}

}  // namespace ravodude
