// Time per call of each export through the dynamic loader beside its floor,
// the two exports that call exp or 10^y beside a floor on the platform's maths
// too (bare and inside the exports' environment guard), the library's exp and
// 10^y alone beside the platform's, thread scaling, the guard's cost, each
// export with an absent component (a zero value), and the diagnostic path
// beside a bare write. Ends with a summary table of the ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "floors.h"
#include "fp/fp_environment.h"
#include "module_loader.h"

namespace ravodude_bench {
namespace {

using ravodude_tools::Entries;
using ravodude_tools::IsothermFn;
using ravodude_tools::SevenArgs;

Entries module;
Entries unguarded;  // the same build with the whole guard compiled out
// The same sources built by Clang (--clang_module=PATH), with the flags that
// keep its floating-point operations behind their guards: what they cost
// there shows beside the module that GCC built. Absent without the option.
std::optional<Entries> clang_module;
int dev_null = -1;

constexpr std::size_t n_inputs = 1024;  // a power of two

using Inputs = std::array<double, n_inputs>;

// Temperatures that change every call, so that nothing is hoisted.
Inputs spread(double low, double high) {
  Inputs t;
  for (std::size_t i = 0; i < n_inputs; ++i)
    t[i] = low + (high - low) * static_cast<double>((i * 617) % n_inputs) / n_inputs;
  return t;
}

const Inputs warm = spread(250, 450);
const Inputs below_zero = spread(-500, -1);

// The arguments the exports give exp and 10^y at those temperatures, written
// as the floors write them: ads_e(i)/g of components 1 and 3 (component 2
// never adsorbs; its argument is always -0), and vis_b(i) (1/T - 1/vis_t0(i))
// of all three.
const Inputs exp_arguments = [] {
  Inputs a;
  for (std::size_t i = 0; i < n_inputs; ++i) a[i] = ads_e[i % 2 == 0 ? 0 : 2] / (double(-8.3144f) * warm[i]);
  return a;
}();
const Inputs pow10_arguments = [] {
  Inputs a;
  for (std::size_t i = 0; i < n_inputs; ++i) a[i] = vis_b[i % 3] * (1.0 / warm[i] - 1.0 / vis_t0[i % 3]);
  return a;
}();

// One host's arrays: temperature at position 7, components from 9.
struct HostArrays {
  double state[12] = {0, 0, 0, 0, 0, 0, 300, 0, 0.2, 0.3, 0.5, 0};
  std::int64_t counts[3] = {3, 0, 0};
  std::int64_t pos[5] = {7, 8, 9, 8, 8};
  std::int64_t pos_molar_mass[1] = {9};
  std::int64_t respos = 1;
  double results[3] = {0, 0, 0};
  std::int64_t istat = 0;
};

// x(3) outside every export's window: the call takes the guarded path.
constexpr double outside_windows = 1e-250;
// x(2) of a component the host leaves out, as hosts pass it.
constexpr double absent = 0.0;

template <class Fn>
void run_calls(benchmark::State& state, Fn fn, bool molar_mass, const Inputs& ts = warm, double x3 = 0.5,
               double x2 = 0.3) {
  HostArrays h;
  h.state[9] = x2;
  h.state[10] = x3;
  const std::int64_t* pos = molar_mass ? h.pos_molar_mass : h.pos;
  std::size_t i = 0;
  for (auto _ : state) {
    h.state[molar_mass ? 8 : 6] = ts[i++ & (n_inputs - 1)] * (molar_mass ? 0.001 : 1.0);
    benchmark::DoNotOptimize(fn);  // keeps the floor an indirect call
    if constexpr (std::is_same_v<Fn, IsothermFn>) {
      fn(h.state, h.counts, h.results, nullptr, pos, &h.respos, &h.istat, nullptr, nullptr, nullptr, nullptr);
    } else {
      fn(h.state, h.counts, h.results, nullptr, pos, &h.respos, &h.istat);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

using UnaryFn = double (*)(double) noexcept;

// One function alone, called the same way for the library and the platform:
// through a pointer the compiler cannot see through (DoNotOptimize each
// iteration), so neither side can be inlined, hoisted or vectorised and both
// pay the same indirect call. Independent calls by default, which is what a
// host's loop over states sees; chained, each argument waits for the previous
// result (plus one multiply and one add, the same on both sides), which shows
// latency instead.
void run_unary(benchmark::State& state, UnaryFn fn, const Inputs& args, bool chained) {
  std::size_t i = 0;
  double carry = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fn);
    double r = fn(args[i++ & (n_inputs - 1)] + carry);
    benchmark::DoNotOptimize(r);
    // +0 for the finite results here, yet not foldable without fast-math.
    if (chained) carry = r * 0.0;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

struct Pair {
  const char* name;
  SevenArgs Entries::*entry;
  SevenArgs floor_fn;
  bool molar_mass;
};

void register_benchmarks() {
  static const Pair pairs[] = {
      {"PUAVMOLW", &Entries::PUAVMOLW, floor_PUAVMOLW, true},
      {"PUGENTHM", &Entries::PUGENTHM, floor_PUGENTHM, false},
      {"PUGHCAPMCV", &Entries::PUGHCAPMCV, floor_PUGHCAPMCV, false},
      {"PUGVISC", &Entries::PUGVISC, floor_PUGVISC<LibraryMaths>, false},
  };
  for (const Pair& p : pairs) {
    benchmark::RegisterBenchmark((std::string("module/") + p.name).c_str(),
                                 [&p](benchmark::State& s) { run_calls(s, module.*p.entry, p.molar_mass); });
    benchmark::RegisterBenchmark((std::string("floor/") + p.name).c_str(),
                                 [&p](benchmark::State& s) { run_calls(s, p.floor_fn, p.molar_mass); });
  }
  benchmark::RegisterBenchmark("module/PUGISOC", [](benchmark::State& s) { run_calls(s, module.PUGISOC, false); });
  if (clang_module) {
    for (const Pair& p : pairs) {
      benchmark::RegisterBenchmark((std::string("clang/") + p.name).c_str(),
                                   [&p](benchmark::State& s) { run_calls(s, (*clang_module).*p.entry, p.molar_mass); });
    }
    benchmark::RegisterBenchmark("clang/PUGISOC",
                                 [](benchmark::State& s) { run_calls(s, clang_module->PUGISOC, false); });
  }
  benchmark::RegisterBenchmark(
      "floor/PUGISOC", [](benchmark::State& s) { run_calls(s, IsothermFn{floor_PUGISOC<LibraryMaths>}, false); });
  benchmark::RegisterBenchmark("platform_floor/PUGVISC", [](benchmark::State& s) {
    run_calls(s, SevenArgs{floor_PUGVISC<PlatformMaths>}, false);
  });
  benchmark::RegisterBenchmark("platform_floor/PUGISOC", [](benchmark::State& s) {
    run_calls(s, IsothermFn{floor_PUGISOC<PlatformMaths>}, false);
  });

  // The library's functions as the dispatch picks them for this processor,
  // and the variant without fused multiply-add.
  struct Unary {
    const char* name;
    UnaryFn library, plain, platform;
    const Inputs* args;
  };
  static const Unary unaries[] = {
      {"exp", math::has_fma() ? math::exp_with_fma : math::exp_plain, math::exp_plain, PlatformMaths::exp,
       &exp_arguments},
      {"pow10", math::has_fma() ? math::pow10_with_fma : math::pow10_plain, math::pow10_plain, PlatformMaths::pow10,
       &pow10_arguments},
  };
  for (const bool chained : {false, true}) {
    for (const Unary& u : unaries) {
      const std::string prefix = std::string(chained ? "maths_chained/" : "maths/") + u.name;
      for (const auto& [variant, fn] : {std::pair{"/library", &Unary::library}, std::pair{"/plain", &Unary::plain},
                                        std::pair{"/platform", &Unary::platform}}) {
        benchmark::RegisterBenchmark((prefix + variant).c_str(), [&u, fn = fn, chained](benchmark::State& s) {
          run_unary(s, u.*fn, *u.args, chained);
        });
      }
    }
  }

  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<int> thread_counts = {1, 2, 4, cores};
  std::sort(thread_counts.begin(), thread_counts.end());
  thread_counts.erase(std::unique(thread_counts.begin(), thread_counts.end()), thread_counts.end());
  thread_counts.erase(std::remove_if(thread_counts.begin(), thread_counts.end(), [cores](int n) { return n > cores; }),
                      thread_counts.end());

  // The floors scale as far as the machine lets any code that shares nothing.
  auto* visc =
      benchmark::RegisterBenchmark("threads/PUGVISC", [](benchmark::State& s) { run_calls(s, module.PUGVISC, false); });
  auto* isoc =
      benchmark::RegisterBenchmark("threads/PUGISOC", [](benchmark::State& s) { run_calls(s, module.PUGISOC, false); });
  auto* visc_floor = benchmark::RegisterBenchmark("threads/floor_PUGVISC", [](benchmark::State& s) {
    run_calls(s, SevenArgs{floor_PUGVISC<LibraryMaths>}, false);
  });
  auto* isoc_floor = benchmark::RegisterBenchmark("threads/floor_PUGISOC", [](benchmark::State& s) {
    run_calls(s, IsothermFn{floor_PUGISOC<LibraryMaths>}, false);
  });
  // Records into /dev/null: three per call, the temperature below zero.
  auto* diag = benchmark::RegisterBenchmark("diag/PUGISOC", [](benchmark::State& s) {
    run_calls(s, module.PUGISOC, false, below_zero);
    s.SetItemsProcessed(3 * static_cast<std::int64_t>(s.iterations()));
  });
  auto* bare = benchmark::RegisterBenchmark("diag/bare_write", [](benchmark::State& s) {
    char record[58];
    std::memset(record, ' ', sizeof record);
    record[56] = '\r', record[57] = '\n';
    for (auto _ : s)
      for (int k = 0; k < 3; ++k) benchmark::DoNotOptimize(write(dev_null, record, sizeof record));
    s.SetItemsProcessed(3 * static_cast<std::int64_t>(s.iterations()));
  });
  // A writer that must serialise its records can do no better than this.
  auto* locked = benchmark::RegisterBenchmark("diag/locked_write", [](benchmark::State& s) {
    static std::mutex lock;
    char record[58];
    std::memset(record, ' ', sizeof record);
    record[56] = '\r', record[57] = '\n';
    for (auto _ : s) {
      for (int k = 0; k < 3; ++k) {
        std::lock_guard<std::mutex> held(lock);
        benchmark::DoNotOptimize(write(dev_null, record, sizeof record));
      }
    }
    s.SetItemsProcessed(3 * static_cast<std::int64_t>(s.iterations()));
  });
  for (auto* b : {visc, isoc, visc_floor, isoc_floor}) {
    for (int n : thread_counts) b->Threads(n);
    b->UseRealTime();
  }
  for (auto* b : {diag, bare, locked}) {
    b->Threads(1)->Threads(cores)->UseRealTime();
  }
}

// --- The floating-point environment guard ---
//
// Its cost in the default environment: each floor as it is, beside the same
// floor inside the guard every export has (one read of the control register
// and a compare). Its cost in a host running with flush-to-zero and
// denormals-are-zero, as fast-math start-up code leaves it: each export called
// in that environment, beside the same export in the default one.

// A floor run through the guard every export's guarded path uses.
template <auto floor_fn, class... Args>
void run_guarded(Args... args) noexcept {
  std::tuple<Args...> in{args...};
  char done = 0;
  ravodude::run_in_library_environment(in, done, [](const std::tuple<Args...>& a, char& d) {
    std::apply(floor_fn, a);
    d = 1;
  });
}

template <auto floor_fn>
void guarded(const double* state, const std::int64_t* counts, double* results, const void* unused,
             const std::int64_t* pos, const std::int64_t* respos, std::int64_t* istat) noexcept {
  run_guarded<floor_fn>(state, counts, results, unused, pos, respos, istat);
}

template <auto floor_fn>
void guarded_isotherm(const double* state, const std::int64_t* counts, double* results, const void* unused,
                      const std::int64_t* pos, const std::int64_t* respos, std::int64_t* istat, const void* a8,
                      const void* a9, const void* a10, const void* a11) noexcept {
  run_guarded<floor_fn>(state, counts, results, unused, pos, respos, istat, a8, a9, a10, a11);
}

// Flush-to-zero and denormals-are-zero for one benchmark's timed loop.
class FlushToZero {
 public:
  FlushToZero() : saved_(ravodude::fp::read()) {
#if defined(RAVODUDE_FP_X86)
    ravodude::fp::Register r = saved_ | 0x8040;
#else
    ravodude::fp::Register r = saved_ | (1u << 24);
#endif
    ravodude::fp::write(r, r);
  }
  ~FlushToZero() { ravodude::fp::write(saved_, saved_); }

 private:
  ravodude::fp::Register saved_;
};

void register_guard_benchmarks() {
  struct Row {
    const char* name;
    SevenArgs* module_fn;
    SevenArgs floor_fn, guarded_fn;
    bool molar_mass;
  };
  static const Row rows[] = {
      {"PUAVMOLW", &module.PUAVMOLW, floor_PUAVMOLW, guarded<floor_PUAVMOLW>, true},
      {"PUGENTHM", &module.PUGENTHM, floor_PUGENTHM, guarded<floor_PUGENTHM>, false},
      {"PUGHCAPMCV", &module.PUGHCAPMCV, floor_PUGHCAPMCV, guarded<floor_PUGHCAPMCV>, false},
      {"PUGVISC", &module.PUGVISC, floor_PUGVISC<LibraryMaths>, guarded<floor_PUGVISC<LibraryMaths>>, false},
  };
  for (const Row& r : rows) {
    benchmark::RegisterBenchmark((std::string("guard/floor/") + r.name).c_str(),
                                 [&r](benchmark::State& s) { run_calls(s, r.floor_fn, r.molar_mass); });
    benchmark::RegisterBenchmark((std::string("guard/guarded_floor/") + r.name).c_str(),
                                 [&r](benchmark::State& s) { run_calls(s, r.guarded_fn, r.molar_mass); });
    benchmark::RegisterBenchmark((std::string("guard/module/") + r.name).c_str(),
                                 [&r](benchmark::State& s) { run_calls(s, *r.module_fn, r.molar_mass); });
    benchmark::RegisterBenchmark((std::string("guard/module_ftz_daz/") + r.name).c_str(), [&r](benchmark::State& s) {
      const FlushToZero host;
      run_calls(s, *r.module_fn, r.molar_mass);
    });
    benchmark::RegisterBenchmark((std::string("guard/guarded_ftz_daz/") + r.name).c_str(), [&r](benchmark::State& s) {
      const FlushToZero host;
      run_calls(s, *r.module_fn, r.molar_mass, warm, outside_windows);
    });
  }
  // The same build without any guard: what choosing the path costs.
  static const std::pair<const char*, SevenArgs*> seven[] = {{"PUAVMOLW", &unguarded.PUAVMOLW},
                                                             {"PUGENTHM", &unguarded.PUGENTHM},
                                                             {"PUGHCAPMCV", &unguarded.PUGHCAPMCV},
                                                             {"PUGVISC", &unguarded.PUGVISC}};
  for (const auto& [name, fn] : seven) {
    const bool molar_mass = name == std::string("PUAVMOLW");
    benchmark::RegisterBenchmark((std::string("guard/unguarded/") + name).c_str(),
                                 [fn = fn, molar_mass](benchmark::State& s) { run_calls(s, *fn, molar_mass); });
  }
  benchmark::RegisterBenchmark("guard/unguarded/PUGISOC",
                               [](benchmark::State& s) { run_calls(s, unguarded.PUGISOC, false); });
  benchmark::RegisterBenchmark(
      "guard/floor/PUGISOC", [](benchmark::State& s) { run_calls(s, IsothermFn{floor_PUGISOC<LibraryMaths>}, false); });
  benchmark::RegisterBenchmark("guard/guarded_floor/PUGISOC", [](benchmark::State& s) {
    run_calls(s, IsothermFn{guarded_isotherm<floor_PUGISOC<LibraryMaths>>}, false);
  });
  benchmark::RegisterBenchmark("guard/module/PUGISOC",
                               [](benchmark::State& s) { run_calls(s, module.PUGISOC, false); });
  benchmark::RegisterBenchmark("guard/module_ftz_daz/PUGISOC", [](benchmark::State& s) {
    const FlushToZero host;
    run_calls(s, module.PUGISOC, false);
  });
  benchmark::RegisterBenchmark("guard/guarded_ftz_daz/PUGISOC", [](benchmark::State& s) {
    const FlushToZero host;
    run_calls(s, module.PUGISOC, false, warm, outside_windows);
  });
  // The platform floors with the same promise as the exports: what a user
  // who writes the formulas on the platform's maths and guards the
  // environment as the exports do gets.
  benchmark::RegisterBenchmark("guarded_platform_floor/PUGVISC", [](benchmark::State& s) {
    run_calls(s, SevenArgs{guarded<floor_PUGVISC<PlatformMaths>>}, false);
  });
  benchmark::RegisterBenchmark("guarded_platform_floor/PUGISOC", [](benchmark::State& s) {
    run_calls(s, IsothermFn{guarded_isotherm<floor_PUGISOC<PlatformMaths>>}, false);
  });
}

// Each export with component 2 absent (x(2) = 0) in every state, beside
// the same calls without (the guard's rows, guard/module, guard/unguarded
// and guard/floor): in the module, in the build without any guard and in
// the floor.
void register_absent_component_benchmarks() {
  struct Row {
    const char* name;
    SevenArgs* module_fn;
    SevenArgs* unguarded_fn;
    SevenArgs floor_fn;
    bool molar_mass;
  };
  static const Row rows[] = {
      {"PUAVMOLW", &module.PUAVMOLW, &unguarded.PUAVMOLW, floor_PUAVMOLW, true},
      {"PUGENTHM", &module.PUGENTHM, &unguarded.PUGENTHM, floor_PUGENTHM, false},
      {"PUGHCAPMCV", &module.PUGHCAPMCV, &unguarded.PUGHCAPMCV, floor_PUGHCAPMCV, false},
      {"PUGVISC", &module.PUGVISC, &unguarded.PUGVISC, floor_PUGVISC<LibraryMaths>, false},
  };
  for (const Row& r : rows) {
    benchmark::RegisterBenchmark((std::string("absent/module/") + r.name).c_str(), [&r](benchmark::State& s) {
      run_calls(s, *r.module_fn, r.molar_mass, warm, 0.5, absent);
    });
    benchmark::RegisterBenchmark((std::string("absent/unguarded/") + r.name).c_str(), [&r](benchmark::State& s) {
      run_calls(s, *r.unguarded_fn, r.molar_mass, warm, 0.5, absent);
    });
    benchmark::RegisterBenchmark((std::string("absent/floor/") + r.name).c_str(), [&r](benchmark::State& s) {
      run_calls(s, r.floor_fn, r.molar_mass, warm, 0.5, absent);
    });
  }
  benchmark::RegisterBenchmark("absent/module/PUGISOC",
                               [](benchmark::State& s) { run_calls(s, module.PUGISOC, false, warm, 0.5, absent); });
  benchmark::RegisterBenchmark("absent/unguarded/PUGISOC",
                               [](benchmark::State& s) { run_calls(s, unguarded.PUGISOC, false, warm, 0.5, absent); });
  benchmark::RegisterBenchmark("absent/floor/PUGISOC", [](benchmark::State& s) {
    run_calls(s, IsothermFn{floor_PUGISOC<LibraryMaths>}, false, warm, 0.5, absent);
  });
}

// ns per call with and without an absent component, in the module, the
// guard-free build and the floor, and the module's ratio of the two.
void print_absent_component_summary(const std::function<double(const std::string&)>& rate) {
  const auto ns = [&](const std::string& row) {
    const double r = rate(row);
    return r > 0 ? 1e9 / r : 0.0;
  };
  std::printf("\n%-12s %9s %10s %8s   %12s %10s   %8s %10s   (x(2) = 0; target: ratio <= 1.05)\n", "absent",
              "module ns", "absent ns", "ratio", "unguarded ns", "absent ns", "floor ns", "absent ns");
  for (const char* name : {"PUAVMOLW", "PUGENTHM", "PUGHCAPMCV", "PUGVISC", "PUGISOC"}) {
    const std::string n = name;
    const double m = ns("guard/module/" + n), ma = ns("absent/module/" + n);
    std::printf("%-12s %9.2f %10.2f %8.3f   %12.2f %10.2f   %8.2f %10.2f\n", name, m, ma, m > 0 ? ma / m : 0.0,
                ns("guard/unguarded/" + n), ns("absent/unguarded/" + n), ns("guard/floor/" + n),
                ns("absent/floor/" + n));
  }
}

// The guard's rows of the summary: ns per call on the fast path (the
// default environment, inputs in the windows), in the same build without any
// guard, the fast path in a host with flush-to-zero and denormals-are-zero,
// and the guarded path there (x(3) outside the windows); then the floors
// with and without the guard, and the fast path's ratio to the platform
// floor where there is one, beside the guard-free build's: the part of the
// ratio that is the routine's own, which no check can remove.
void print_guard_summary(const std::function<double(const std::string&)>& rate) {
  const auto ns = [&](const std::string& row) {
    const double r = rate(row);
    return r > 0 ? 1e9 / r : 0.0;
  };
  std::printf("\n%-12s %8s %13s %9s %8s %15s   %9s %11s %9s %14s %15s\n", "paths", "fast ns", "unguarded ns",
              "added ns", "ftz ns", "guarded ftz ns", "floor ns", "guarded ns", "added ns", "platform ratio",
              "unguarded ratio");
  std::printf("%-12s %31s\n", "", "(target: added <= 0.5 ns)");
  for (const char* name : {"PUAVMOLW", "PUGENTHM", "PUGHCAPMCV", "PUGVISC", "PUGISOC"}) {
    const std::string n = name;
    const double m = ns("guard/module/" + n), u = ns("guard/unguarded/" + n), e = ns("guard/module_ftz_daz/" + n);
    const double ge = ns("guard/guarded_ftz_daz/" + n);
    const double f = ns("guard/floor/" + n), g = ns("guard/guarded_floor/" + n), p = ns("platform_floor/" + n);
    std::printf("%-12s %8.2f %13.2f %9.2f %8.2f %15.2f   %9.2f %11.2f %9.2f", name, m, u, m - u, e, ge, f, g, g - f);
    if (p > 0 && m > 0) std::printf(" %14.3f %15.3f", m / p, u / p);
    std::printf("\n");
  }
  std::printf(
      "(platform ratio: fast path over the platform floor, ns per call; target <= 1.00;\n"
      " unguarded ratio: the same build without any guard, what the routine alone gives)\n");
}

// The floors, and another build of the module, must give the module's bits,
// or timing them beside it means nothing.
bool same_bits_as_module(const Entries& other) {
  HostArrays a, b;
  for (std::size_t i = 0; i < 2 * n_inputs; ++i) {
    const double t = warm[i % n_inputs];
    a.state[9] = b.state[9] = i < n_inputs ? 0.3 : absent;
    a.state[6] = b.state[6] = t;
    for (SevenArgs Entries::*entry : {&Entries::PUGENTHM, &Entries::PUGHCAPMCV, &Entries::PUGVISC}) {
      (module.*entry)(a.state, a.counts, a.results, nullptr, a.pos, &a.respos, &a.istat);
      (other.*entry)(b.state, b.counts, b.results, nullptr, b.pos, &b.respos, &b.istat);
      if (std::memcmp(a.results, b.results, sizeof a.results) != 0) return false;
    }
    module.PUGISOC(a.state, a.counts, a.results, nullptr, a.pos, &a.respos, &a.istat, nullptr, nullptr, nullptr,
                   nullptr);
    other.PUGISOC(b.state, b.counts, b.results, nullptr, b.pos, &b.respos, &b.istat, nullptr, nullptr, nullptr,
                  nullptr);
    if (std::memcmp(a.results, b.results, sizeof a.results) != 0) return false;
    a.state[8] = b.state[8] = t * 0.001;
    module.PUAVMOLW(a.state, a.counts, a.results, nullptr, a.pos_molar_mass, &a.respos, &a.istat);
    other.PUAVMOLW(b.state, b.counts, b.results, nullptr, b.pos_molar_mass, &b.respos, &b.istat);
    if (std::memcmp(a.results, b.results, sizeof a.results) != 0) return false;
  }
  return true;
}

// Distance in units in the last place between two finite doubles of either sign.
std::uint64_t ulps_apart(double a, double b) {
  // Maps the doubles onto integers in the same order, -0 and +0 both to 0.
  const auto ordered = [](double v) {
    const auto bits = std::bit_cast<std::int64_t>(v);
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
  };
  const std::int64_t x = ordered(a), y = ordered(b);
  return x > y ? static_cast<std::uint64_t>(x) - static_cast<std::uint64_t>(y)
               : static_cast<std::uint64_t>(y) - static_cast<std::uint64_t>(x);
}

// The platform floors may round differently from the module in the last bit,
// and a one-ulp difference in exp or 10^y grows little through the formulas;
// more than this means the floor computes something else.
constexpr std::uint64_t platform_ulps_allowed = 4;

struct PlatformFloorDifference {
  int calls_differing = 0;  // of both exports, each at every temperature
  std::uint64_t most_ulps = 0;
};
PlatformFloorDifference platform_difference;

bool platform_floors_close() {
  HostArrays a, b;
  for (double t : warm) {
    a.state[6] = b.state[6] = t;
    for (const bool isotherm : {false, true}) {
      if (isotherm) {
        module.PUGISOC(a.state, a.counts, a.results, nullptr, a.pos, &a.respos, &a.istat, nullptr, nullptr, nullptr,
                       nullptr);
        floor_PUGISOC<PlatformMaths>(b.state, b.counts, b.results, nullptr, b.pos, &b.respos, &b.istat, nullptr,
                                     nullptr, nullptr, nullptr);
      } else {
        module.PUGVISC(a.state, a.counts, a.results, nullptr, a.pos, &a.respos, &a.istat);
        floor_PUGVISC<PlatformMaths>(b.state, b.counts, b.results, nullptr, b.pos, &b.respos, &b.istat);
      }
      // PUGVISC writes one result, PUGISOC one per component.
      std::uint64_t most = 0;
      for (int k = 0; k < (isotherm ? 3 : 1); ++k) {
        if (!std::isfinite(a.results[k]) || !std::isfinite(b.results[k])) return false;
        most = std::max(most, ulps_apart(a.results[k], b.results[k]));
      }
      if (most > platform_ulps_allowed) return false;
      platform_difference.calls_differing += most > 0;
      platform_difference.most_ulps = std::max(platform_difference.most_ulps, most);
    }
  }
  return true;
}

// The diagnostic channel is bound at the first record: bind it to /dev/null,
// then give this program its standard output back for the report.
bool bind_diagnostics_to_dev_null() {
  dev_null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int saved = dup(STDOUT_FILENO);
  if (dev_null < 0 || saved < 0 || dup2(dev_null, STDOUT_FILENO) < 0) return false;
  HostArrays h;
  h.state[6] = -1.0;
  module.PUGISOC(h.state, h.counts, h.results, nullptr, h.pos, &h.respos, &h.istat, nullptr, nullptr, nullptr, nullptr);
  return dup2(saved, STDOUT_FILENO) >= 0 && close(saved) == 0;
}

// The usual console report, then one table of what the targets are about.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the median stands for the benchmark; it comes last.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      const auto items = r.counters.find("items_per_second");
      per_second_[r.run_name.str()] = items == r.counters.end() ? 0.0 : items->second.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-12s %14s %14s %8s   (target: ratio <= 1.10)\n", "export", "module ns", "floor ns", "ratio");
    for (const char* name : {"PUAVMOLW", "PUGENTHM", "PUGHCAPMCV", "PUGVISC", "PUGISOC"}) {
      const double m = rate(std::string("module/") + name), f = rate(std::string("floor/") + name);
      if (m > 0 && f > 0) std::printf("%-12s %14.2f %14.2f %8.3f\n", name, 1e9 / m, 1e9 / f, f / m);
    }
    if (clang_module) {
      std::printf("\n%-12s %14s %14s %8s   (the same exports built by Clang)\n", "export", "GCC ns", "Clang ns",
                  "ratio");
      for (const char* name : {"PUAVMOLW", "PUGENTHM", "PUGHCAPMCV", "PUGVISC", "PUGISOC"}) {
        const double g = rate(std::string("module/") + name), c = rate(std::string("clang/") + name);
        if (g > 0 && c > 0) std::printf("%-12s %14.2f %14.2f %8.3f\n", name, 1e9 / g, 1e9 / c, g / c);
      }
    }
    std::printf("\n%-12s %14s %18s %8s %18s %8s   (target: ratios <= 1.00)\n", "export", "module ns",
                "platform floor ns", "ratio", "guarded floor ns", "ratio");
    for (const char* name : {"PUGVISC", "PUGISOC"}) {
      const double m = rate(std::string("module/") + name), p = rate(std::string("platform_floor/") + name);
      const double g = rate(std::string("guarded_platform_floor/") + name);
      if (m > 0 && p > 0)
        std::printf("%-12s %14.2f %18.2f %8.3f %18.2f %8.3f\n", name, 1e9 / m, 1e9 / p, p / m, g > 0 ? 1e9 / g : 0.0,
                    g > 0 ? g / m : 0.0);
    }
    std::printf("(the platform floors' results differ from the module's in %d of %zu calls, by at most %llu ulp)\n",
                platform_difference.calls_differing, 2 * n_inputs,
                static_cast<unsigned long long>(platform_difference.most_ulps));
    std::printf("\n%-16s %14s %14s %8s   %16s %16s %8s   (target: ratios <= 1.00)\n", "function", "library ns",
                "platform ns", "ratio", "chained lib ns", "chained plat ns", "ratio");
    for (const char* name : {"exp", "pow10"}) {
      for (const char* variant : {"library", "plain"}) {
        const double l = rate(std::string("maths/") + name + "/" + variant);
        const double p = rate(std::string("maths/") + name + "/platform");
        const double cl = rate(std::string("maths_chained/") + name + "/" + variant);
        const double cp = rate(std::string("maths_chained/") + name + "/platform");
        const std::string label = std::string(name) + (variant[0] == 'p' ? " no fma" : "");
        if (l > 0 && p > 0)
          std::printf("%-16s %14.2f %14.2f %8.3f   %16.2f %16.2f %8.3f\n", label.c_str(), 1e9 / l, 1e9 / p, p / l,
                      cl > 0 ? 1e9 / cl : 0.0, cp > 0 ? 1e9 / cp : 0.0, cl > 0 && cp > 0 ? cp / cl : 0.0);
      }
    }
    for (const std::string name : {"PUGVISC", "PUGISOC"}) {
      std::printf("\n%-12s %8s %14s %10s %14s %10s   (target: efficiency >= 0.90)\n", name.c_str(), "threads",
                  "calls/s", "efficiency", "floor calls/s", "efficiency");
      const std::string prefix = "threads/" + name + "/real_time/threads:";
      const std::string floor_prefix = "threads/floor_" + name + "/real_time/threads:";
      const double one = rate(prefix + "1"), floor_one = rate(floor_prefix + "1");
      for (const auto& [key, value] : per_second_) {
        if (key.rfind(prefix, 0) != 0) continue;
        const std::string n_text = key.substr(prefix.size());
        const double n = std::stod(n_text), floor_value = rate(floor_prefix + n_text);
        std::printf("%-12s %8s %14.0f %10.3f %14.0f %10.3f\n", "", n_text.c_str(), value,
                    one > 0 ? value / (n * one) : 0.0, floor_value,
                    floor_one > 0 ? floor_value / (n * floor_one) : 0.0);
      }
    }
    std::printf("\n%-20s %14s %14s %8s %14s %8s   (target: ratio <= 1.20)\n", "diagnostic records", "module rec/s",
                "bare rec/s", "ratio", "locked rec/s", "ratio");
    for (const auto& [key, value] : per_second_) {
      const std::string prefix = "diag/PUGISOC/";
      if (key.rfind(prefix, 0) != 0) continue;
      const std::string suffix = key.substr(prefix.size());
      const double bare = rate("diag/bare_write/" + suffix);
      const double locked = rate("diag/locked_write/" + suffix);
      std::printf("%-20s %14.0f %14.0f %8.3f %14.0f %8.3f\n", ("  " + suffix.substr(suffix.find("threads"))).c_str(),
                  value, bare, value > 0 ? bare / value : 0.0, locked, value > 0 ? locked / value : 0.0);
    }
    print_guard_summary([this](const std::string& name) { return rate(name); });
    print_absent_component_summary([this](const std::string& name) { return rate(name); });
  }

 private:
  double rate(const std::string& name) const {
    const auto it = per_second_.find(name);
    return it == per_second_.end() ? 0.0 : it->second;
  }
  std::map<std::string, double> per_second_;
};

}  // namespace
}  // namespace ravodude_bench

int main(int argc, char** argv) {
  using namespace ravodude_bench;
  std::string error;
  const auto loaded = ravodude_tools::load(RAVODUDE_MODULE_PATH, &error);
  if (!loaded) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    return 1;
  }
  module = *loaded;
  const auto loaded_unguarded = ravodude_tools::load(RAVODUDE_UNGUARDED_MODULE_PATH, &error);
  if (!loaded_unguarded) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    return 1;
  }
  unguarded = *loaded_unguarded;
  // Our one option, taken out before the benchmark library reads the rest.
  const std::string clang_option = "--clang_module=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], clang_option.c_str(), clang_option.size()) != 0) continue;
    clang_module = ravodude_tools::load(argv[i] + clang_option.size(), &error);
    if (!clang_module) {
      std::fprintf(stderr, "bench: %s\n", error.c_str());
      return 1;
    }
    std::copy(argv + i + 1, argv + argc + 1, argv + i);  // argv[argc] is null
    --argc;
    --i;
  }
  const Entries floors{floor_PUAVMOLW, floor_PUGENTHM, floor_PUGHCAPMCV, floor_PUGISOC<LibraryMaths>,
                       floor_PUGVISC<LibraryMaths>};
  if (!same_bits_as_module(floors)) {
    std::fprintf(stderr, "bench: a floor function computes other bits than the module\n");
    return 1;
  }
  if (clang_module && !same_bits_as_module(*clang_module)) {
    std::fprintf(stderr, "bench: the Clang module computes other bits than the module\n");
    return 1;
  }
  if (!platform_floors_close()) {
    std::fprintf(stderr, "bench: a platform floor is more than %llu ulps from the module\n",
                 static_cast<unsigned long long>(platform_ulps_allowed));
    return 1;
  }
  if (!bind_diagnostics_to_dev_null()) {
    std::perror("bench: cannot send the diagnostic records to /dev/null");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  register_benchmarks();
  register_guard_benchmarks();
  register_absent_component_benchmarks();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
