// Many threads calling every export at once, each on its own arrays, get the
// same bits as one thread alone.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host_call.h"

namespace ravodude_test {
namespace {

double temperature(int k) { return 200.0 + 0.37 * k; }

TEST(Concurrency, ThreadsAgreeWithOneThread) {
  constexpr int temperatures = 64, threads = 8, rounds = 20;
  const std::vector<double> x = {0.2, 0.3, 0.5};
  std::vector<Outcome> alone;
  for (Routine r : all_routines)
    for (int k = 0; k < temperatures; ++k) alone.push_back(call(r, 3, temperature(k), x));

  std::vector<int> mismatches(threads, 0);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      // Each thread starts at another temperature, so calls of all kinds overlap.
      for (int round = 0; round < rounds; ++round) {
        for (std::size_t routine = 0; routine < std::size(all_routines); ++routine) {
          for (int k = 0; k < temperatures; ++k) {
            const int shifted = (k + t) % temperatures;
            const Outcome o = call(all_routines[routine], 3, temperature(shifted), x);
            const Outcome& want = alone[routine * temperatures + static_cast<std::size_t>(shifted)];
            for (std::size_t e = 0; e < o.results.size(); ++e)
              if (bits(o.results[e]) != bits(want.results[e])) ++mismatches[static_cast<std::size_t>(t)];
          }
        }
      }
    });
  }
  for (auto& th : pool) th.join();
  for (int t = 0; t < threads; ++t) EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

}  // namespace
}  // namespace ravodude_test
