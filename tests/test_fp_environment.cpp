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
// (the isotherm's diagnostic records, whose text must not change either).
#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(_M_X64)
#include <pmmintrin.h>
#include <xmmintrin.h>
#define HOST_X86 1
#elif defined(__aarch64__)
#define HOST_AARCH64 1
#else
#error "no floating-point environment test for this processor"
#endif

#if defined(_WIN32)
#include <float.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "host_call.h"

namespace ravodude_test {
namespace {

// --- The thread's floating-point registers, read and set as a host would ---

#if defined(HOST_X86)
// MXCSR's control bits and the x87 control word: the control settings a call
// must leave as it found them. Flags are MXCSR bits 0-5.
struct Control {
  std::uint32_t mxcsr;
  std::uint16_t x87;
  bool operator==(const Control&) const = default;
};
constexpr std::uint32_t mxcsr_flags = 0x3F;
constexpr std::uint32_t mxcsr_ftz = 1u << 15, mxcsr_daz = 1u << 6;
constexpr std::uint32_t mxcsr_rounding = 3u << 13;
constexpr std::uint32_t mxcsr_invalid_mask = 1u << 7, mxcsr_divide_mask = 1u << 9, mxcsr_overflow_mask = 1u << 10;

Control control() {
  std::uint16_t cw;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  return {_mm_getcsr() & ~mxcsr_flags, cw};
}
unsigned flags() { return _mm_getcsr() & mxcsr_flags; }
// Writing the flags never traps: an SSE exception is signalled only by the
// instruction that raises it.
void set_flags(unsigned f) { _mm_setcsr((_mm_getcsr() & ~mxcsr_flags) | f); }
constexpr unsigned all_flags = mxcsr_flags;

void set_flush_to_zero() {
  _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
  _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
}
bool flush_to_zero_set() {
  return (control().mxcsr & (mxcsr_ftz | mxcsr_daz)) == (mxcsr_ftz | mxcsr_daz);
}
bool rounding_set(int mode) {
  const std::uint32_t rc = control().mxcsr & mxcsr_rounding;
  switch (mode) {
    case FE_UPWARD: return rc == 2u << 13;
    case FE_DOWNWARD: return rc == 1u << 13;
    case FE_TOWARDZERO: return rc == 3u << 13;
  }
  return false;
}
bool traps_set() {
  return (control().mxcsr & (mxcsr_invalid_mask | mxcsr_divide_mask | mxcsr_overflow_mask)) == 0;
}

#elif defined(HOST_AARCH64)
// FPCR holds every control setting; the flags are FPSR's cumulative bits.
struct Control {
  std::uint64_t fpcr;
  bool operator==(const Control&) const = default;
};
constexpr std::uint64_t fpcr_fz = 1u << 24, fpcr_rmode = 3u << 22;
constexpr std::uint64_t fpcr_traps = (1u << 8) | (1u << 9) | (1u << 10);
constexpr unsigned all_flags = 0x9F;  // IOC DZC OFC UFC IXC, IDC

Control control() {
  std::uint64_t r;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(r));
  return {r};
}
void set_control(std::uint64_t r) { __asm__ __volatile__("msr fpcr, %0" : : "r"(r)); }
unsigned flags() {
  std::uint64_t r;
  __asm__ __volatile__("mrs %0, fpsr" : "=r"(r));
  return static_cast<unsigned>(r & all_flags);
}
void set_flags(unsigned f) {
  std::uint64_t r;
  __asm__ __volatile__("mrs %0, fpsr" : "=r"(r));
  r = (r & ~std::uint64_t{all_flags}) | f;
  __asm__ __volatile__("msr fpsr, %0" : : "r"(r));
}

void set_flush_to_zero() { set_control(control().fpcr | fpcr_fz); }
bool flush_to_zero_set() { return (control().fpcr & fpcr_fz) != 0; }
bool rounding_set(int mode) {
  const std::uint64_t rm = control().fpcr & fpcr_rmode;
  switch (mode) {
    case FE_UPWARD: return rm == 1u << 22;
    case FE_DOWNWARD: return rm == 2u << 22;
    case FE_TOWARDZERO: return rm == 3u << 22;
  }
  return false;
}
bool traps_set() { return (control().fpcr & fpcr_traps) == fpcr_traps; }
#endif

// Unmasks invalid, divide-by-zero and overflow; false where the processor
// cannot trap (trapping is optional hardware on aarch64).
bool unmask_traps() {
#if defined(_WIN32)
  unsigned int cw = 0;
  _controlfp_s(&cw, _MCW_EM & ~static_cast<unsigned>(_EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW), _MCW_EM);
#else
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
#endif
  return traps_set();
}

// --- The environments ---

struct Environment {
  const char* name;
  bool flush_to_zero;
  int rounding;  // FE_TONEAREST for none
  bool traps;
};

void PrintTo(const Environment& env, std::ostream* os) { *os << env.name; }

const Environment environments[] = {
    {"default", false, FE_TONEAREST, false},
    {"ftz_daz", true, FE_TONEAREST, false},
    {"upward", false, FE_UPWARD, false},
    {"downward", false, FE_DOWNWARD, false},
    {"toward_zero", false, FE_TOWARDZERO, false},
    {"traps", false, FE_TONEAREST, true},
    {"combined", true, FE_UPWARD, true},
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

// The environment's effect on the host's own arithmetic, so that a passing
// test cannot come from an environment that did not take hold. Kept out of
// line so that the operations run after the switch.
[[gnu::noinline]] double quotient(double a, double b) {
  volatile double divisor = b;
  return a / divisor;
}

// How 1/3, -1/3, 1/5 and -1/5 compare with their round-to-nearest quotients:
// -1 below, 0 equal, 1 above. Nearest rounds 1/3 toward zero and 1/5 away
// from it, so the four directions give four different patterns.
using Pattern = std::array<int, 4>;
constexpr double dividends[4] = {1.0, -1.0, 1.0, -1.0}, divisors[4] = {3.0, 3.0, 5.0, 5.0};
Pattern fractions(const double (&nearest)[4]) {
  Pattern p;
  for (int i = 0; i < 4; ++i) {
    const double q = quotient(dividends[i], divisors[i]);
    p[static_cast<std::size_t>(i)] = q < nearest[i] ? -1 : q > nearest[i] ? 1 : 0;
  }
  return p;
}
Pattern expected_fractions(int rounding) {
  switch (rounding) {
    case FE_UPWARD: return {1, 0, 0, 1};
    case FE_DOWNWARD: return {0, -1, -1, 0};
    case FE_TOWARDZERO: return {0, 0, -1, 1};
  }
  return {0, 0, 0, 0};
}

// Enters env; says what did not take hold, empty when all did. Traps are
// optional hardware on aarch64: where they cannot be unmasked, *no_traps says
// so and the rest of env is entered.
std::string enter(const Environment& env, bool* no_traps) {
  std::string missing;
  double nearest[4];
  for (int i = 0; i < 4; ++i) nearest[i] = quotient(dividends[i], divisors[i]);
  if (env.rounding != FE_TONEAREST && (std::fesetround(env.rounding) != 0 || !rounding_set(env.rounding)))
    missing += "rounding mode not set; ";
  if (env.flush_to_zero) {
    set_flush_to_zero();
    if (!flush_to_zero_set() || quotient(DBL_MIN, 2.0) != 0.0) missing += "flush-to-zero not in effect; ";
  }
  *no_traps = false;
  if (env.traps && !unmask_traps()) {
#if defined(HOST_AARCH64)
    *no_traps = true;
#else
    missing += "traps cannot be unmasked; ";
#endif
  }
  if (fractions(nearest) != expected_fractions(env.rounding)) missing += "the host's arithmetic does not round as set; ";
  return missing;
}

// --- The workload ---

constexpr Routine routines[] = {Routine::molar_mass, Routine::enthalpy, Routine::heat_capacity,
                                Routine::viscosity, Routine::isotherm};

struct State {
  double ts;
  double x[3];
  std::int64_t nc;
};

// Temperatures around every threshold of the formulas: 1/ts overflowing,
// 10^y and exp overflowing and going subnormal, cp's cube overflowing, the
// square root of a negative or zero temperature, and the diagnostic record's
// fixed and exponent forms.
std::vector<double> temperatures() {
  std::vector<double> ts = {-inf, -DBL_MAX, -1e300, -1234567890123455.5, -999999999999999.5,
                            -123456789012344.5, -1e15, -273.15, -9.999999999999998, -5.5, -5.0, -0.5,
                            -0.09999999999999949, -1e-5, -1e-300, -1e-310, -5e-324, -0.0, 0.0, 5e-324,
                            1e-310, DBL_MIN, 1e-300, 1e-5, 0.5, 1.0, 5.5, 6.0, 50.0, 185.24, 265.34,
                            double(273.15f), 290.84, 300.0, 1000.0, 1e5, 1e100, 1e102, 1e103, 1e150, 1e300,
                            DBL_MAX, inf, nan};
  // 10^y through the subnormal range (ts just below -1.6) and through
  // overflow (just below 1.8); the isotherm's exp near overflow (5 to 7 K).
  for (const auto& [low, high] : {std::pair{-1.9, -1.6}, std::pair{1.6, 1.9}, std::pair{4.5, 7.0}})
    for (int i = 0; i < 64; ++i) ts.push_back(low + (high - low) * i / 63.0);
  return ts;
}

std::vector<State> states() {
  const double component_sets[][3] = {
      {0.2, 0.3, 0.5},          {1e-310, 2.5e-320, 5e-324}, {1e300, -1e300, DBL_MAX},
      {inf, 1.0, -inf},         {nan, 0.5, 0.25},           {-0.0, 1.0, DBL_MIN},
  };
  std::vector<State> all;
  for (double t : temperatures()) {
    for (const auto& x : component_sets) all.push_back({t, {x[0], x[1], x[2]}, 3});
    all.push_back({t, {0.2, 0.3, 0.5}, 1});
    all.push_back({t, {1e-310, 0.3, 0.5}, 2});
  }
  return all;
}

// One call's whole effect.
struct Effect {
  double results[8];
  std::int64_t istat;
  unsigned flags;
  Control before, after;
};

Effect run(Routine r, const State& s, unsigned host_flags) {
  double state[16] = {};
  state[6] = s.ts;
  state[7] = 0.5;
  for (int i = 0; i < 3; ++i) state[8 + i] = s.x[i];
  const std::int64_t pos[5] = {r == Routine::molar_mass ? 9 : 7, 8, 9, 1, 2};
  const std::int64_t counts[3] = {s.nc, 0, 0};
  const std::int64_t at = result_position;
  Effect e;
  for (double& v : e.results) v = untouched;
  e.istat = -7;
  set_flags(host_flags);
  e.before = control();
  invoke(r, state, counts, e.results, nullptr, pos, &at, &e.istat);
  e.flags = flags();
  e.after = control();
  return e;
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
    file_ = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  const bool nothing_else = !env.flush_to_zero && env.rounding == FE_TONEAREST;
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
        ADD_FAILURE() << name_of(routines[k]) << " ts=" << s.ts << " x=(" << s.x[0] << ", " << s.x[1] << ", "
                      << s.x[2] << ") nc=" << s.nc << ":" << why;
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
