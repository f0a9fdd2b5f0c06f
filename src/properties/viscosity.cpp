#include "components.h"
#include "math/exp.h"
#include "properties.h"

namespace ravodude {
namespace {

// sum of x(i) 10^(vis_b(i) (1/ts - 1/vis_t0(i))) for a call with window_nc(nc)
// (components.h), with the 10^y of Ops.
struct WeightedSum {
  template <class Ops>
  [[gnu::always_inline]] static double run(double ts, const double* x, std::int64_t nc) noexcept {
    double sum = 0.0;
    const double r = 1.0 / ts;
    for (std::int64_t i = 0; i < nc; ++i) {
      const double vis_mu = math::pow10<Ops>(vis_b[i] * (r - 1.0 / vis_t0[i]));
      sum += x[i] * vis_mu;
    }
    return sum;
  }
};

}  // namespace

std::int64_t PUGVISC(const double* ts, const double* x, std::int64_t nc, double* result) noexcept {
  double sum = 0.0;
  if (nc > 0) sum = math::run_best<WeightedSum>(*ts, x, nc);
  *result = sum * scale;
  return 1;
}

}  // namespace ravodude
