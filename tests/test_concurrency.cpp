// Many threads calling every export at once, each on its own arrays, get the
// same bits as one thread alone; also when each thread runs in a
// floating-point environment of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "host_call.h"
#include "host_environment.h"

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

// Threads in different environments at once: the default, flush-to-zero
// with denormals-are-zero, upward rounding, and every trap but inexact
// unmasked, two of each. They call the five exports on states inside every
// export's window (which run in the thread's environment) and outside
// (subnormal, huge, tiny and non-finite values, temperatures at and below
// zero, which run in the library's), while other calls write the isotherm's
// records (to the null device). Each call must give the bits the same call
// gives in the default environment, computed before the threads start,
// leave the thread's control settings as they were, and keep the thread's
// exception flags, adding those the call raises in the default environment
// (as test_fp_environment.cpp requires).
const State env_states[] = {
    // Inside every window, a zero component value among them.
    {300.0, {0.2, 0.3, 0.5}, 3},
    {16.0, {0.2, 0.3, 0.5}, 2},
    {1e5, {0.2, 0.3, 0.5}, 1},
    {300.0, {0.2, 0.0, 0.5}, 3},
    // Outside: subnormal, huge and tiny values, temperatures that overflow
    // exp and 10^y or make the isotherm write its records, NaN.
    {300.0, {1e-310, 0.3, 0.5}, 3},
    {300.0, {1e300, -1e300, 0.5}, 3},
    {1e-300, {0.2, 0.3, 0.5}, 3},
    {7.0, {0.2, 0.3, 0.5}, 3},
    {-5.0, {0.2, 0.3, 0.5}, 3},
    {0.0, {0.2, 0.3, 0.5}, 2},
    {nan, {0.2, 0.3, 0.5}, 3},
};

TEST(Concurrency, ThreadsInDifferentEnvironmentsGetTheDefaultBits) {
  records_to_null_device();
  constexpr std::size_t n_states = std::size(env_states), n_routines = std::size(all_routines);
  std::vector<Effect> want;
  for (Routine r : all_routines)
    for (const State& s : env_states) want.push_back(run(r, s, 0));
  set_flags(0);

  const Environment envs[] = {
      {"default", false, false, FE_TONEAREST, 0},
      {"ftz_daz", true, true, FE_TONEAREST, 0},
      {"upward", false, false, FE_UPWARD, 0},
      {"all_but_inexact", false, false, FE_TONEAREST, all_but_inexact},
  };
  constexpr int per_environment = 2, rounds = 40;
  constexpr std::size_t threads = std::size(envs) * per_environment;
  std::vector<std::string> failures(threads), missing(threads);
  std::vector<char> no_traps(threads, 0);
  // Every thread enters its environment, then all start calling together.
  std::latch entered(static_cast<std::ptrdiff_t>(threads));
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      const Environment& env = envs[t / per_environment];
      bool cannot_trap = false;
      missing[t] = enter(env, &cannot_trap);
      no_traps[t] = cannot_trap;
      entered.arrive_and_wait();
      if (!missing[t].empty()) return;
      const Control in_env = control();
      int wrong = 0;
      // Each thread starts elsewhere in the calls, so that calls of every
      // kind, fast and guarded, overlap.
      for (std::size_t k = 0; k < rounds * n_routines * n_states && wrong < 5; ++k) {
        const std::size_t call = (k + t * 7) % (n_routines * n_states);
        const Routine r = all_routines[call / n_states];
        const unsigned host_flags = k % 2 ? all_flags : 0;
        const Effect e = run(r, env_states[call % n_states], host_flags);
        const Effect& w = want[call];
        std::string why;
        for (int j = 0; j < 8; ++j)
          if (bits(e.results[j]) != bits(w.results[j])) why += " results(" + std::to_string(j + 1) + ")";
        if (e.istat != w.istat) why += " istat";
        if (!(e.before == in_env) || !(e.after == in_env)) why += " control settings changed";
        if (e.flags != (host_flags | w.flags)) why += " flags";
        if (!why.empty()) {
          ++wrong;
          const State& s = env_states[call % n_states];
          char line[160];
          std::snprintf(line, sizeof line, "%s ts=%g x=(%g, %g, %g) nc=%lld:", name_of(r), s.ts, s.x[0], s.x[1], s.x[2],
                        static_cast<long long>(s.nc));
          failures[t] += line + why + "\n";
        }
      }
    });
  }
  for (auto& th : pool) th.join();
  for (std::size_t t = 0; t < threads; ++t) {
    const char* name = envs[t / per_environment].name;
    EXPECT_EQ(missing[t], "") << "thread " << t << " (" << name << ")";
    EXPECT_EQ(failures[t], "") << "thread " << t << " (" << name << ")";
    if (no_traps[t])
      std::printf("this processor cannot trap floating-point exceptions: thread %zu (%s) ran without traps\n", t, name);
  }
}

}  // namespace
}  // namespace ravodude_test
