// The exports leave the calling thread's errno (and on Windows its last-error
// value) as the host set it, over states that raise every kind of IEEE
// exception and that write diagnostic records. The records' system calls
// that fail or are retried are tried in diag_write_tests, by a host program
// that checks errno around each call.
#include <gtest/gtest.h>

#include <cerrno>

#include "host_call.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace ravodude_test {
namespace {

constexpr int errno_sentinel = 12345;
#if defined(_WIN32)
constexpr DWORD last_error_sentinel = 0xBEEF;
#endif

TEST(Errno, EveryExportLeavesItAsTheHostSetIt) {
  // Square roots of negative temperatures, divisions by zero, overflowing and
  // underflowing exponentials and powers, NaN and infinite inputs, records.
  const double temperatures[] = {300.0, -5.0, -1e300, 0.0, -0.0, 1e-3, 1e-300, 1e300, 2.0, nan, inf, -inf};
  const std::vector<double> compositions[] = {{0.2, 0.3, 0.5}, {1.0, 0.0, 0.0}, {inf, -inf, nan}, {-1e308, 1e308, 0.0}};
  records_to_null_device();
  for (Routine r : all_routines)
    for (double ts : temperatures)
      for (const auto& x : compositions)
        for (std::int64_t nc = 0; nc <= 4; ++nc) {
          // Arrays as host_call.h lays them out, made before errno is set.
          std::vector<double> state(16, 0.0), results(8, untouched);
          state[6] = ts;
          for (std::size_t i = 0; i < x.size(); ++i) state[8 + i] = x[i];
          const std::int64_t pos[5] = {r == Routine::molar_mass ? 9 : 7, 8, 9, 1, 2};
          const std::int64_t counts[3] = {nc, 0, 0}, respos = result_position;
          std::int64_t istat = -7;

          errno = errno_sentinel;
#if defined(_WIN32)
          SetLastError(last_error_sentinel);
#endif
          invoke(r, state.data(), counts, results.data(), nullptr, pos, &respos, &istat);
          const int errno_after = errno;
#if defined(_WIN32)
          const DWORD last_error_after = GetLastError();
          EXPECT_EQ(last_error_after, last_error_sentinel) << name_of(r) << " nc=" << nc << " ts=" << ts;
#endif
          EXPECT_EQ(errno_after, errno_sentinel) << name_of(r) << " nc=" << nc << " ts=" << ts;
          EXPECT_EQ(istat, nc <= 3 ? 1 : 0);
        }
}

}  // namespace
}  // namespace ravodude_test
