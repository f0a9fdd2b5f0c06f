#include "components.h"
#include "math/exp.h"
#include "properties.h"

namespace ravodude {
namespace {

// sum of x(i) 10^(vis_b(i) (1/ts - 1/vis_t0(i))) for 0 < nc <= ncomp, with the 10^y of Ops.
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

void PUGVISC(const double* ts, const double* /*unused*/, const double* x,
             const std::int64_t* counts, double* result, std::int64_t* istat) noexcept {
  const std::int64_t nc = counts[0];
  if (!fits_tables(nc)) {
    *istat = 0;
    return;
  }
  double sum = 0.0;
  if (nc > 0) sum = math::run_best<WeightedSum>(*ts, x, nc);
  *result = sum * scale;
  *istat = 1;
}

}  // namespace ravodude
