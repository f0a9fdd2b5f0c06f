// The accurate path behind exp and 10^y, exposed for the tests that check
// its error bound against multiple-precision arithmetic.
#pragma once

#include <cstdint>

#include "exp_fast.h"

namespace ravodude::math::detail {

// hi + mid + lo, each part at most half an ulp of the one before it.
struct Triple {
  double hi, mid, lo;
};

// Whether t is normalized as above: adding a part to the one before it
// leaves that one unchanged. round_sum, inside finish, relies on it.
inline bool normalized(const Triple& t) { return t.hi + t.mid == t.hi && t.mid + t.lo == t.mid; }

// exp(x) or 10^y as a normalized triple times 2^*m, with a relative error
// below accurate_error (proved in proofs/); valid for |x| < 746 and
// |y| < 324.
Triple accurate_exp(double x, int* m) noexcept;
Triple accurate_pow10(double y, int* m) noexcept;
inline constexpr double accurate_error = 0x1p-140;
// finish's error interval, relative to v.hi: accurate_error with room to
// spare (proofs/exp_polynomials.sollya checks that it covers it).
inline constexpr double finish_error = 0x1p-139;

// The double nearest v 2^m for an accurate value v; *settled is false when
// v's error interval holds a midpoint between two doubles, and the result
// is then the rounding of the interval's upper end.
double finish(const Triple& v, int m, bool* settled) noexcept;

}  // namespace ravodude::math::detail
