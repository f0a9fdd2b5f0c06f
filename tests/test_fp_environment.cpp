// A host that runs in a floating-point environment of its own, as hosts built
// with fast-math start-up code or with trapping debug settings do: every
// export must give the bits it gives in the default environment, leave the
// thread's control settings as they were, keep the host's exception flags and
// add those its arithmetic raises, and never trap. A trap ends the process,
// so ctest runs each environment in a process of its own
// (--gtest_filter=*/NAME); on Windows an unhandled exception is reported and
// ends the process at once.
//
// The workload: every export over states whose results and intermediates are
// subnormal, huge, infinite and NaN, including temperatures of zero and below
// (the isotherm's diagnostic records, whose text must not change either);
// random states over every scale; each export's window just inside and
// just outside every bound; and states aimed at exact cancellations and at
// the heat-capacity cubics' roots (Aimed states, below). Inside its window
// an export computes in the host's environment, outside it in the
// library's: both must give these bits.
// On x86 the path is seen from outside too: a host that unmasks only the
// inexact exception traps inside the window and not outside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "heat_capacity_roots.h"
#include "host_call.h"
#include "host_environment.h"
#include "properties/components.h"

namespace ravodude_test {
namespace {

// --- The environments ---

const Environment environments[] = {
    {"default", false, false, FE_TONEAREST, 0},
    {"ftz_daz", true, true, FE_TONEAREST, 0},
    {"upward", false, false, FE_UPWARD, 0},
    {"downward", false, false, FE_DOWNWARD, 0},
    {"toward_zero", false, false, FE_TOWARDZERO, 0},
    {"traps", false, false, FE_TONEAREST, classic_traps},
    {"combined", true, true, FE_UPWARD, classic_traps},
    {"underflow_denormal", false, false, FE_TONEAREST, trap_underflow | trap_denormal},
    {"all_but_inexact", false, false, FE_TONEAREST, all_but_inexact},
    {"all_but_inexact_upward", false, false, FE_UPWARD, all_but_inexact},
    {"all_but_inexact_downward", false, false, FE_DOWNWARD, all_but_inexact},
    {"all_but_inexact_toward_zero", false, false, FE_TOWARDZERO, all_but_inexact},
    {"all_but_inexact_daz", false, true, FE_TONEAREST, all_but_inexact},
};

// What the program started with: the default environment.
std::fenv_t start_env;
Control start_control;

void leave() {
  std::fesetenv(&start_env);
#if defined(HOST_AARCH64)
  set_control(start_control.fpcr);
#else
  _mm_setcsr(start_control.mxcsr);
#endif
}

// --- The workload ---

constexpr Routine routines[] = {Routine::molar_mass, Routine::enthalpy, Routine::heat_capacity, Routine::viscosity,
                                Routine::isotherm};

// Temperatures around every threshold of the formulas: 1/ts overflowing,
// 10^y and exp overflowing and going subnormal, cp's cube overflowing, the
// square root of a negative or zero temperature, and the diagnostic record's
// fixed and exponent forms.
std::vector<double> temperatures() {
  std::vector<double> ts = {-inf,
                            -DBL_MAX,
                            -1e300,
                            -1234567890123455.5,
                            -999999999999999.5,
                            -123456789012344.5,
                            -1e15,
                            -273.15,
                            -9.999999999999998,
                            -5.5,
                            -5.0,
                            -0.5,
                            -0.09999999999999949,
                            -1e-5,
                            -1e-300,
                            -1e-310,
                            -5e-324,
                            -0.0,
                            0.0,
                            5e-324,
                            1e-310,
                            DBL_MIN,
                            1e-300,
                            1e-5,
                            0.5,
                            1.0,
                            5.5,
                            6.0,
                            50.0,
                            185.24,
                            265.34,
                            double(273.15f),
                            290.84,
                            300.0,
                            1000.0,
                            1e5,
                            1e100,
                            1e102,
                            1e103,
                            1e150,
                            1e300,
                            DBL_MAX,
                            inf,
                            nan};
  // 10^y through the subnormal range (ts just below -1.6) and through
  // overflow (just below 1.8); the isotherm's exp near overflow (5 to 7 K).
  for (const auto& [low, high] : {std::pair{-1.9, -1.6}, std::pair{1.6, 1.9}, std::pair{4.5, 7.0}})
    for (int i = 0; i < 64; ++i) ts.push_back(low + (high - low) * i / 63.0);
  return ts;
}

// Each export's window just inside and just outside every bound; the rest
// of the state well inside. `inside` says which side.
struct Boundary {
  Routine routine;
  State state;
  bool inside;
};

double below(double v) { return std::nextafter(v, -inf); }

std::vector<Boundary> boundaries() {
  std::vector<Boundary> all;
  // The temperature windows, 8 K (16 K for the isotherm) to below 2^27 K;
  // 0.1, 0.2 and 0.3 well inside. Like these, the values beside the one at
  // a bound make the call inexact, so that a call inside traps where only
  // inexact is unmasked: a power of two times a constant, or a zero, may
  // be exact.
  for (Routine r : {Routine::enthalpy, Routine::heat_capacity, Routine::viscosity, Routine::isotherm}) {
    const double low = r == Routine::isotherm ? 16.0 : 8.0, high = 0x1p27;
    for (const auto& [t, in] :
         {std::pair{low, true}, std::pair{below(low), false}, std::pair{below(high), true}, std::pair{high, false}})
      all.push_back({r, {t, {0.1, 0.2, 0.3}, 3}, in});
  }
  // The component values' window of all but the isotherm: zero or 2^-512 to
  // below 2^512 in magnitude, either sign.
  for (Routine r : {Routine::molar_mass, Routine::enthalpy, Routine::heat_capacity, Routine::viscosity}) {
    for (const auto& [x, in] :
         {std::pair{0x1p-512, true}, std::pair{below(0x1p-512), false}, std::pair{below(0x1p512), true},
          std::pair{0x1p512, false}, std::pair{-0x1p-512, true}, std::pair{-0x1p512, false}, std::pair{0.0, true},
          std::pair{-0.0, true}, std::pair{0x1p-1074, false}})
      for (std::int64_t nc = 1; nc <= 3; ++nc) {
        State st{300.0, {0.1, -0.0, 0.3}, nc};
        st.x[nc - 1] = x;  // the last one read
        all.push_back({r, st, in});
      }
  }
  // The isotherm's: +0 or positive, 2^-256 to below 2^256.
  for (const auto& [x, in] : {std::pair{0x1p-256, true}, std::pair{below(0x1p-256), false},
                              std::pair{below(0x1p256), true}, std::pair{0x1p256, false}, std::pair{-0x1p-256, false},
                              std::pair{0.0, true}, std::pair{-0.0, false}, std::pair{0x1p-1074, false}})
    for (std::int64_t nc = 1; nc <= 3; ++nc) {
      State st{300.0, {0.1, 0.2, 0.3}, nc};
      st.x[nc - 1] = x;
      all.push_back({Routine::isotherm, st, in});
    }
  // Every value tested, not only the last: one value outside in each place,
  // alone and beside a zero, which the calls with zeros test apart.
  for (Routine r : routines)
    for (int at = 0; at < 3; ++at)
      for (bool zero : {false, true}) {
        State st{300.0, {0.1, 0.2, 0.3}, 3};
        st.x[at] = 0x1p600;
        if (zero) st.x[(at + 1) % 3] = 0.0;
        all.push_back({r, st, false});
      }
  // The bounds together: each end of the temperatures with the smallest
  // and the largest values side by side, either way round, and negative
  // where the window allows.
  for (Routine r : routines) {
    const bool isotherm = r == Routine::isotherm;
    const double low = isotherm ? 16.0 : 8.0, small = isotherm ? 0x1p-256 : 0x1p-512;
    const double large = below(isotherm ? 0x1p256 : 0x1p512), sign = isotherm ? 1.0 : -1.0;
    for (double t : {low, below(0x1p27)})
      for (const State& st : {State{t, {small, 0.0, large}, 3}, State{t, {large, small, small}, 3},
                              State{t, {sign * large, large, sign * small}, 3}})
        all.push_back({r, st, true});
  }
  // nc outside 1 to 3, everything else inside.
  for (Routine r : routines)
    for (std::int64_t nc : {0, 4}) all.push_back({r, {300.0, {0.1, 0.2, 0.3}, nc}, false});
  return all;
}

// Temperatures log-uniform from 1e-6 to 1e8 K, component values log-uniform
// in magnitude from 1e-320 to 1e308, either sign, and zeros.
std::vector<State> random_states() {
  std::mt19937_64 gen(20261215);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<State> all;
  for (int i = 0; i < 4000; ++i) {
    State st{std::pow(10.0, -6.0 + 14.0 * unit(gen)), {}, 1 + static_cast<std::int64_t>(gen() % 3)};
    for (double& x : st.x) {
      const auto kind = gen() % 8;
      x = kind == 0 ? 0.0 : std::pow(10.0, -320.0 + 628.0 * unit(gen));
      if (kind >= 5) x = -x;
    }
    all.push_back(st);
  }
  return all;
}

std::vector<State> aimed_states();

std::vector<State> states() {
  const double component_sets[][3] = {
      {0.2, 0.3, 0.5},  {1e-310, 2.5e-320, 5e-324}, {1e300, -1e300, DBL_MAX},
      {inf, 1.0, -inf}, {nan, 0.5, 0.25},           {-0.0, 1.0, DBL_MIN},
  };
  std::vector<State> all;
  for (double t : temperatures()) {
    for (const auto& x : component_sets) all.push_back({t, {x[0], x[1], x[2]}, 3});
    all.push_back({t, {0.2, 0.3, 0.5}, 1});
    all.push_back({t, {1e-310, 0.3, 0.5}, 2});
  }
  for (const State& st : random_states()) all.push_back(st);
  for (const Boundary& b : boundaries()) all.push_back(b.state);
  for (const State& st : aimed_states()) all.push_back(st);
  return all;
}

// --- Aimed states ---
//
// States aimed at the steps the windows' derivations bound: sums whose terms
// cancel exactly, and the same sums with one component value moved toward
// zero until its term changes, which leaves them their least nonzero value;
// at ordinary scales and at the windows' smallest and largest component
// values. And temperatures at the real roots of the heat-capacity cubics, of
// each component and of mixtures, where cp or the weighted sum cancels.
// Every export runs every state, inside its window or outside; each aim is
// checked below to hit.

// What a state aims at in one export: its sum cancels exactly, or keeps its
// least nonzero value; for the isotherm, 1 + S at or beyond zero, where the
// loading has its pole, or just before it. A heat-capacity aim is the
// enthalpy's too.
enum class Claim { cancels, least, at_or_beyond_pole, before_pole };
struct Aim {
  Routine routine;
  State state;
  Claim claim;
};

// The power of two that brings the least nonzero magnitude among v to
// [2^low, 2^(low+1)), or the largest to [2^(high-1), 2^high).
double scale_least_to(int low, std::initializer_list<double> v) {
  double least = inf;
  for (double a : v)
    if (a != 0.0) least = std::min(least, std::fabs(a));
  return std::ldexp(1.0, low - std::ilogb(least));
}
double scale_largest_to(int high, std::initializer_list<double> v) {
  double largest = 0.0;
  for (double a : v) largest = std::max(largest, std::fabs(a));
  return std::ldexp(1.0, high - 1 - std::ilogb(largest));
}

// cp(i, t) in the form the routines give component i of nc: the last one
// in the nested form when nc is odd, the others in the power form.
double cp_as_summed(std::int64_t i, std::int64_t nc, double t) {
  const double *a = ravodude::cpa, *b = ravodude::cpb, *c = ravodude::cpc, *d = ravodude::cpd;
  if (nc % 2 == 1 && i == nc - 1) return ((d[i] * t + c[i]) * t + b[i]) * t + a[i];
  const double t2 = t * t, t3 = t2 * t;
  return ((a[i] + b[i] * t) + c[i] * t2) + d[i] * t3;
}

double result_of(Routine r, const State& s) { return run(r, s, 0).results[result_position - 1]; }

// The positive double c at which f(c), a sign that falls from positive to
// negative as c grows, is zero; else the least c at which it is negative.
// Positive doubles order as their bits.
template <class F>
double first_at_or_below_zero(F f) {
  std::uint64_t low = 0, high = bits(inf);
  while (high - low > 1) {
    const std::uint64_t mid = low + (high - low) / 2;
    const double v = f(from_bits(mid));
    if (v == 0.0) return from_bits(mid);
    (v > 0.0 ? low : high) = mid;
  }
  return from_bits(high);
}

std::vector<Aim> make_aims() {
  using ravodude::amw;
  std::vector<Aim> all;
  const auto toward_zero = [](double v) { return std::nextafter(v, 0.0); };
  // The cancelling pair x(i) = s v(j), x(j) = -s v(i): the products are the
  // same exact product rounded, or exact, and cancel. x(j) moved toward zero
  // until its product changes leaves the least nonzero sum. nc reaches j;
  // the other value is 0.
  const auto pair = [&](Routine r, double ts, int i, int j, double vi, double vj) {
    for (int scale = 0; scale < 3; ++scale) {
      const double s = scale == 0 ? 1.0 : scale == 1 ? scale_least_to(-512, {vi, vj}) : scale_largest_to(512, {vi, vj});
      State st{ts, {0.0, 0.0, 0.0}, std::max(i, j) + 1};
      st.x[i] = s * vj;
      st.x[j] = -s * vi;
      all.push_back({r, st, Claim::cancels});
      while (st.x[j] * vj == -(st.x[i] * vi)) st.x[j] = toward_zero(st.x[j]);
      all.push_back({r, st, Claim::least});
    }
  };
  // Molar mass: the tables' values have 24 significant bits, so their
  // products are exact; so is (amw(1) + amw(2)) amw(3), which the third
  // value cancels.
  for (const auto& [i, j] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}})
    pair(Routine::molar_mass, 300.0, i, j, amw[i], amw[j]);
  for (int scale = 0; scale < 3; ++scale) {
    const double x[3] = {amw[2], amw[2], -(amw[0] + amw[1])};
    const double s = scale == 0   ? 1.0
                     : scale == 1 ? scale_least_to(-512, {x[0], x[2]})
                                  : scale_largest_to(512, {x[0], x[2]});
    State st{300.0, {s * x[0], s * x[1], s * x[2]}, 3};
    all.push_back({Routine::molar_mass, st, Claim::cancels});
    st.x[2] = toward_zero(st.x[2]);  // the products are exact: one ulp changes them
    all.push_back({Routine::molar_mass, st, Claim::least});
  }
  // Heat capacity (and enthalpy) at the ends of their temperature window
  // and inside it: pairs in both forms, and three components where an x(3)
  // near -(cp(1) + cp(2))/cp(3) cancels the sum of the first two terms
  // exactly (x(1) = x(2) = 1), where one does.
  for (double ts : {8.0, 300.0, below(0x1p27)}) {
    const double cp[3] = {cp_as_summed(0, 3, ts), cp_as_summed(1, 3, ts), cp_as_summed(2, 3, ts)};
    const double partial = cp[0] + cp[1];
    double x3 = nan, candidate = -partial / cp[2];
    for (int k = 0; k < 3; ++k) candidate = std::nextafter(candidate, -inf);
    for (int k = 0; k < 7; ++k, candidate = std::nextafter(candidate, inf))
      if (candidate * cp[2] == -partial) x3 = candidate;
    pair(Routine::heat_capacity, ts, 0, 1, cp_as_summed(0, 2, ts), cp_as_summed(1, 2, ts));
    pair(Routine::heat_capacity, ts, 0, 2, cp[0], cp[2]);
    pair(Routine::heat_capacity, ts, 1, 2, cp[1], cp[2]);
    if (std::isnan(x3)) continue;
    for (int scale = 0; scale < 3; ++scale) {
      const double s = scale == 0   ? 1.0
                       : scale == 1 ? scale_least_to(-512, {1.0, x3})
                                    : scale_largest_to(512, {1.0, x3});
      State st{ts, {s, s, s * x3}, 3};
      all.push_back({Routine::heat_capacity, st, Claim::cancels});
      while (st.x[2] * cp[2] == -(s * partial)) st.x[2] = toward_zero(st.x[2]);
      all.push_back({Routine::heat_capacity, st, Claim::least});
    }
  }
  // Viscosity at ts = vis_t0(j), where vis_mu(j) is exactly 1: x(i) = s and
  // x(j) = -s vis_mu(i), whose bits the sign of the module's own result
  // finds, since the sum is s vis_mu(i) - c exactly.
  for (int j = 0; j < 3; ++j) {
    const double ts = ravodude::vis_t0[j];
    for (int i = 0; i < 3; ++i) {
      if (i == j) continue;
      // Near enough for the scales.
      const double mu = std::pow(10.0, ravodude::vis_b[i] * (1.0 / ts - 1.0 / ravodude::vis_t0[i]));
      for (int scale = 0; scale < 3; ++scale) {
        const double s = scale == 0   ? 1.0
                         : scale == 1 ? scale_least_to(-512, {1.0, mu})
                                      : scale_largest_to(512, {1.0, mu});
        State st{ts, {0.0, 0.0, 0.0}, std::max(i, j) + 1};
        st.x[i] = s;
        const double c = first_at_or_below_zero([&](double v) {
          st.x[j] = -v;
          return result_of(Routine::viscosity, st);
        });
        st.x[j] = -c;
        all.push_back({Routine::viscosity, st, Claim::cancels});
        st.x[j] = toward_zero(st.x[j]);
        all.push_back({Routine::viscosity, st, Claim::least});
      }
    }
  }
  // The isotherm outside its window, at negative values: x(1) near
  // -1/ads_k(1), one where 1 + S is zero or else the first where it is
  // below, and the last before it where 1 + S is above, found by the
  // loading, (ads_qmax ads_k x(1))/(1 + S): negative while 1 + S > 0,
  // infinite at 0.
  for (double ts : {16.0, 300.0, 1e5})
    for (std::int64_t nc : {1, 3}) {
      State st{ts, {0.0, 0.0, 0.0}, nc};
      const double pole = first_at_or_below_zero([&](double v) {
        st.x[0] = -v;
        const double loading = result_of(Routine::isotherm, st);
        return std::isinf(loading) ? 0.0 : -loading;
      });
      st.x[0] = -pole;
      all.push_back({Routine::isotherm, st, Claim::at_or_beyond_pole});
      do st.x[0] = toward_zero(st.x[0]);
      while (std::isinf(result_of(Routine::isotherm, st)));
      all.push_back({Routine::isotherm, st, Claim::before_pole});
    }
  return all;
}

const std::vector<Aim>& aims() {
  static const std::vector<Aim> all = make_aims();
  return all;
}

// The aims, and each heat-capacity root with its neighbours, in the forms
// the routines give it (every nc that reads its nonzero values), also at the
// windows' smallest and largest component values.
std::vector<State> aimed_states() {
  std::vector<State> all;
  for (const Aim& a : aims()) all.push_back(a.state);
  for (const HeatCapacityRoot& root : heat_capacity_roots) {
    const std::int64_t reads = root.x[2] != 0.0 ? 3 : root.x[1] != 0.0 ? 2 : 1;
    const auto [x1, x2, x3] = root.x;
    for (double s : {1.0, scale_least_to(-512, {x1, x2, x3}), scale_largest_to(512, {x1, x2, x3})})
      for (std::int64_t nc = reads; nc <= 3; ++nc) {
        double ts = root.ts;
        for (int k = 0; k < 2; ++k) ts = std::nextafter(ts, -inf);
        for (int k = -2; k <= 2; ++k, ts = std::nextafter(ts, inf)) all.push_back({ts, {s * x1, s * x2, s * x3}, nc});
      }
  }
  return all;
}

// --- The diagnostic records, bound to a file of this test ---

class Records {
 public:
  // Binds the module's diagnostic channel to a file, then gives the program
  // its standard output back.
  Records() : path_(std::filesystem::temp_directory_path() / ("ravodude-fp-records-" + unique())) {
    const double below_zero[5] = {-1.0, 0, 0.5, 0.5, 0.5};
    const std::int64_t counts[3] = {1, 0, 0}, pos[5] = {1, 2, 3, 1, 1}, at = 1;
    double results[1];
    std::int64_t istat = 0;
#if defined(_WIN32)
    file_ = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, file_);
    module().PUGISOC(below_zero, counts, results, nullptr, pos, &at, &istat, nullptr, nullptr, nullptr, nullptr);
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
#else
    std::fflush(stdout);
    file_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int saved = dup(STDOUT_FILENO);
    dup2(file_, STDOUT_FILENO);
    module().PUGISOC(below_zero, counts, results, nullptr, pos, &at, &istat, nullptr, nullptr, nullptr, nullptr);
    dup2(saved, STDOUT_FILENO);
    close(saved);
#endif
    taken_ = read_all().size();
    bound_ = taken_ == 58;
  }
  ~Records() {
#if defined(_WIN32)
    CloseHandle(file_);
#else
    close(file_);
#endif
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  // The binding call's record arrived in the file.
  bool bound() const { return bound_; }

  // The records written since the last call.
  std::string take() {
    std::string all = read_all();
    std::string fresh = all.substr(taken_);
    taken_ = all.size();
    return fresh;
  }

 private:
  static std::string unique() {
#if defined(_WIN32)
    return std::to_string(GetCurrentProcessId());
#else
    return std::to_string(getpid());
#endif
  }
  std::string read_all() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path path_;
#if defined(_WIN32)
  HANDLE file_;
#else
  int file_;
#endif
  std::size_t taken_ = 0;
  bool bound_ = false;
};

Records& records() {
  static Records r;
  return r;
}

// Every call of the workload in the default environment, made once.
struct Reference {
  std::vector<State> all = states();
  std::vector<Effect> effects[5];
  std::string records;
};

const Reference& reference() {
  static const Reference ref = [] {
    Reference r;
    records().take();
    for (std::size_t k = 0; k < 5; ++k)
      for (const State& s : r.all) r.effects[k].push_back(run(routines[k], s, 0));
    r.records = records().take();
    return r;
  }();
  return ref;
}

std::string hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

class HostEnvironment : public testing::TestWithParam<Environment> {};

TEST_P(HostEnvironment, EveryExportGivesTheDefaultBitsAndLeavesTheControlsAlone) {
  const Environment& env = GetParam();
  ASSERT_TRUE(records().bound());
  const Reference& ref = reference();
  ASSERT_GT(ref.records.size(), 1000u);  // the workload reaches the diagnostic path

  // Runs the whole workload in env, then compares in the default environment.
  std::vector<Effect> got[5];
  bool no_traps = false;
  const std::string missing = enter(env, &no_traps);
  if (missing.empty()) {
    for (std::size_t k = 0; k < 5; ++k) {
      got[k].reserve(ref.all.size());
      // Half the calls start with every host flag raised, half with none.
      for (std::size_t i = 0; i < ref.all.size(); ++i)
        got[k].push_back(run(routines[k], ref.all[i], i % 2 ? all_flags : 0));
    }
  }
  const Control in_env = control();
  leave();
  ASSERT_EQ(missing, "");
  const bool nothing_else = !env.flush_to_zero && !env.denormals_are_zero && env.rounding == FE_TONEAREST;
  if (no_traps && nothing_else) GTEST_SKIP() << "this processor cannot trap floating-point exceptions";
  if (no_traps) std::printf("this processor cannot trap floating-point exceptions: %s without traps\n", env.name);
  EXPECT_EQ(records().take(), ref.records);

  int failures = 0;
  for (std::size_t k = 0; k < 5 && failures < 20; ++k) {
    for (std::size_t i = 0; i < ref.all.size() && failures < 20; ++i) {
      const State& s = ref.all[i];
      const Effect &want = ref.effects[k][i], &e = got[k][i];
      std::string why;
      for (int j = 0; j < 8; ++j)
        if (bits(e.results[j]) != bits(want.results[j]))
          why += " results(" + std::to_string(j + 1) + ") " + hex(bits(e.results[j])) + " not " +
                 hex(bits(want.results[j])) + ";";
      if (e.istat != want.istat) why += " istat " + std::to_string(e.istat) + ";";
      if (!(e.before == in_env) || !(e.after == in_env)) why += " control settings changed;";
      const unsigned host_flags = i % 2 ? all_flags : 0;
      if (e.flags != (host_flags | want.flags))
        why += " flags " + hex(e.flags) + " not " + hex(host_flags | want.flags) + ";";
      if (!why.empty()) {
        ++failures;
        ADD_FAILURE() << name_of(routines[k]) << " ts=" << s.ts << " x=(" << s.x[0] << ", " << s.x[1] << ", " << s.x[2]
                      << ") nc=" << s.nc << ":" << why;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, HostEnvironment, testing::ValuesIn(environments),
                         [](const testing::TestParamInfo<Environment>& p) { return p.param.name; });

// The reference runs in the environment the program starts in: the default.
TEST(DefaultEnvironment, TheProgramStartsInIt) {
#if defined(HOST_X86)
  EXPECT_EQ(start_control.mxcsr, 0x1F80u);
#else
  EXPECT_EQ(start_control.fpcr & (fpcr_fz | fpcr_rmode | fpcr_traps), 0u);
#endif
}

// The flags the workload raises in the default environment: enough that the
// comparisons above see flags added, not only kept.
TEST(DefaultEnvironment, TheWorkloadRaisesTheFlagsOfTrapsAndUnderflow) {
  unsigned raised = 0;
  for (const auto& effects : reference().effects)
    for (const Effect& e : effects) raised |= e.flags;
#if defined(HOST_X86)
  EXPECT_EQ(raised & 0x1D, 0x1Du);  // invalid, divide-by-zero, overflow, underflow
#else
  EXPECT_EQ(raised & 0x0F, 0x0Fu);
#endif
}

// Each aim hits, in the default environment: a cancelling sum gives a zero
// result (the heat capacity's and the enthalpy's), its neighbour a nonzero
// one; the isotherm's loading changes sign across its pole. The cancellations
// aimed inside a window lie inside it. (The roots' table is checked exact by
// its generator, gen_heat_capacity_roots.py --check.)
TEST(DefaultEnvironment, TheAimedStatesHitWhatTheyAimAt) {
  const auto inside = [](const Aim& a) {
    for (double x : a.state.x)
      if (x != 0.0 && !(std::fabs(x) >= 0x1p-512 && std::fabs(x) < 0x1p512)) return false;
    return a.routine == Routine::molar_mass || (a.state.ts >= 8.0 && a.state.ts < 0x1p27);
  };
  for (const Aim& a : aims()) {
    const State& s = a.state;
    std::vector<double> got = {result_of(a.routine, s)};
    if (a.routine == Routine::heat_capacity) got.push_back(result_of(Routine::enthalpy, s));
    for (double v : got) {
      bool hit = false;
      switch (a.claim) {
        case Claim::cancels:
          hit = v == 0.0 && inside(a);
          break;
        case Claim::least:
          hit = v != 0.0 && std::isfinite(v);
          break;
        case Claim::at_or_beyond_pole:
          hit = v > 0.0 || v == -inf;
          break;
        case Claim::before_pole:
          hit = v < 0.0 && std::isfinite(v);
          break;
      }
      EXPECT_TRUE(hit) << name_of(a.routine) << " ts=" << s.ts << " x=(" << std::hexfloat << s.x[0] << ", " << s.x[1]
                       << ", " << s.x[2] << ")" << std::defaultfloat << " nc=" << s.nc << ": " << v;
    }
  }
}

#if defined(HOST_X86)
// --- Which path ran, seen from a host that unmasks only inexact ---
//
// Inside its window an export computes in the host's environment: its first
// inexact operation traps. Outside, the guard masks every exception for the
// call, and restoring the host's masks with the flag raised does not trap.
// The trap handler notes the trap and masks inexact in the interrupted
// context, so that the instruction runs again and the call goes on with
// the same bits: every call runs in this process, none ends it.

volatile std::sig_atomic_t trapped_inexact = 0;

#if defined(_WIN32)
LONG CALLBACK note_inexact_trap(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  // x64 reports an SSE exception as STATUS_FLOAT_MULTIPLE_TRAPS.
  if (code != STATUS_FLOAT_INEXACT_RESULT && code != STATUS_FLOAT_MULTIPLE_TRAPS) return EXCEPTION_CONTINUE_SEARCH;
  info->ContextRecord->MxCsr |= masks_of(trap_inexact);
  info->ContextRecord->FltSave.MxCsr |= masks_of(trap_inexact);
  trapped_inexact = 1;
  return EXCEPTION_CONTINUE_EXECUTION;
}
#else
void note_inexact_trap(int, siginfo_t* info, void* context) {
  if (info->si_code != FPE_FLTRES) std::_Exit(3);  // not the trap this test sets
  static_cast<ucontext_t*>(context)->uc_mcontext.fpregs->mxcsr |= masks_of(trap_inexact);
  trapped_inexact = 1;
}
#endif

// Whether the call of b traps with only inexact unmasked; the environment
// is the test's default again on return.
bool traps_with_inexact_unmasked(const Boundary& b) {
  double state[16] = {};
  state[6] = b.state.ts;
  for (int i = 0; i < 3; ++i) state[8 + i] = b.state.x[i];
  const std::int64_t pos[5] = {b.routine == Routine::molar_mass ? 9 : 7, 8, 9, 1, 2};
  const std::int64_t counts[3] = {b.state.nc, 0, 0}, at = 1;
  double results[3];
  std::int64_t istat = 0;
  trapped_inexact = 0;
  if (!unmask(trap_inexact)) return false;
  invoke(b.routine, state, counts, results, nullptr, pos, &at, &istat);
  const bool trapped = trapped_inexact != 0;
  std::fesetenv(&start_env);
  return trapped;
}

// A call whose arithmetic is exact (the molar mass of 2^-512 alone, say)
// raises no inexact on either path; every other call inside must trap.
TEST(Window, InsideTheCallRunsInTheHostsEnvironmentOutsideInTheLibrarys) {
  constexpr unsigned inexact = 0x20;  // MXCSR's precision flag
#if defined(_WIN32)
  void* const handler = AddVectoredExceptionHandler(1, note_inexact_trap);
  ASSERT_NE(handler, nullptr);
#else
  struct sigaction action = {}, before = {};
  action.sa_sigaction = note_inexact_trap;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGFPE, &action, &before), 0);
#endif
  for (const Boundary& b : boundaries()) {
    const bool trapped = traps_with_inexact_unmasked(b);
    const bool exact = (run(b.routine, b.state, 0).flags & inexact) == 0;
    EXPECT_EQ(trapped, b.inside && !exact)
        << name_of(b.routine) << " ts=" << b.state.ts << " x=(" << b.state.x[0] << ", " << b.state.x[1] << ", "
        << b.state.x[2] << ") nc=" << b.state.nc << ": " << (trapped ? "trapped" : "returned");
  }
#if defined(_WIN32)
  RemoveVectoredExceptionHandler(handler);
#else
  sigaction(SIGFPE, &before, nullptr);
#endif
}
#endif

}  // namespace
}  // namespace ravodude_test

#if defined(_WIN32)
// A trap would otherwise end in the system's crash handling; report it and end.
static LONG WINAPI report_trap(EXCEPTION_POINTERS* info) {
  std::fprintf(stderr, "unhandled exception 0x%08lx\n", info->ExceptionRecord->ExceptionCode);
  std::fflush(stderr);
  ExitProcess(3);
}
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
  SetUnhandledExceptionFilter(report_trap);
#endif
  using namespace ravodude_test;
  std::fegetenv(&start_env);
  start_control = control();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
