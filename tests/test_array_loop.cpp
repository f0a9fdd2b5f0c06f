// The Python package's array loop (src/arrays/ravodude_arrays.c), loaded
// through the dynamic loader and driven as the package drives it through
// ctypes: the module's export addresses, strided inputs of several element
// types, ranges of states. Every result must have the bits of the direct
// call of the export for that state. Built for Linux and for Windows (run
// under Wine), where there is no Python to drive the DLL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "array_loop.h"
#include "module_loader.h"
#include "stdout_to_null.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define HOST_X86 1
#endif

namespace {

using namespace ravodude_test::array_loop;

Loop load_loop() { return load(RAVODUDE_ARRAYS_PATH); }

ravodude_tools::Entries load_module() {
  std::string error;
  auto entries = ravodude_tools::load(RAVODUDE_MODULE_PATH, &error);
  EXPECT_TRUE(entries) << error;
  return entries.value_or(ravodude_tools::Entries{});
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The loop with its results in a C-ordered array of doubles, as the package's
// own result array: a state's results one after the other, states in order.
int64_t evaluate_into(const Loop& loop, const void* routine, int32_t kind, int64_t nc, int32_t ndim,
                      const int64_t* shape, const char* t, int32_t t_type, const int64_t* t_strides, const char* x,
                      int32_t x_type, const int64_t* x_strides, double* out, int64_t begin, int64_t end, int64_t* istat,
                      int64_t* first_cold = nullptr, int64_t* first_negative = nullptr) {
  // Unsigned: the shapes of refused calls may overflow, and these strides go unused then.
  std::vector<int64_t> out_strides(static_cast<size_t>(ndim < 0 ? 0 : ndim) + 1);
  uint64_t stride = sizeof(double);
  out_strides.back() = static_cast<int64_t>(stride);
  if (per_component(static_cast<Kind>(kind)) && nc > 0) stride *= static_cast<uint64_t>(nc);
  for (int32_t d = ndim - 1; d >= 0; --d) {
    out_strides[static_cast<size_t>(d)] = static_cast<int64_t>(stride);
    stride *= static_cast<uint64_t>(shape[d]);
  }
  return loop.evaluate(routine, kind, nc, ndim, shape, t, t_type, t_strides, x, x_type, x_strides,
                       reinterpret_cast<char*>(out), out_strides.data(), begin, end, istat, first_cold, first_negative);
}

// One export, its kind for the loop, and a direct call of it for one state
// (t, x[0..nc)) that returns its results.
struct Routine {
  const char* name;
  Kind kind;
  std::vector<double> (*direct)(const ravodude_tools::Entries&, double t, const double* x, int64_t nc);
  const void* (*address)(const ravodude_tools::Entries&);
};

template <ravodude_tools::SevenArgs ravodude_tools::Entries::*entry, bool reads_temperature>
std::vector<double> call_property(const ravodude_tools::Entries& e, double t, const double* x, int64_t nc) {
  double state[4] = {t, 0.0, 0.0, 0.0};
  std::memcpy(state + 1, x, static_cast<size_t>(nc) * sizeof(double));
  const int64_t counts[3] = {nc, 0, 0};
  const int64_t pos[5] = {1, 1, reads_temperature ? 2 : 1, 1, 1};
  const int64_t respos = 1;
  int64_t istat = 0;
  double result = 0.0;
  (e.*entry)(reads_temperature ? state : state + 1, counts, &result, nullptr, pos, &respos, &istat);
  EXPECT_EQ(istat, 1);
  return {result};
}

std::vector<double> call_isotherm(const ravodude_tools::Entries& e, double t, const double* x, int64_t nc) {
  double state[4] = {t, 0.0, 0.0, 0.0};
  std::memcpy(state + 1, x, static_cast<size_t>(nc) * sizeof(double));
  const int64_t counts[3] = {nc, 0, 0};
  const int64_t pos[5] = {1, 1, 2, 1, 1};
  const int64_t respos = 1;
  int64_t istat = 0;
  std::vector<double> results(static_cast<size_t>(nc));
  e.PUGISOC(state, counts, results.data(), nullptr, pos, &respos, &istat, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(istat, 1);
  return results;
}

const Routine kRoutines[] = {
    {"SU55IF_PUAVMOLW", kComposition, call_property<&ravodude_tools::Entries::PUAVMOLW, false>,
     [](const ravodude_tools::Entries& e) { return address_of(e.PUAVMOLW); }},
    {"SU55IF_PUGENTHM", kTemperature, call_property<&ravodude_tools::Entries::PUGENTHM, true>,
     [](const ravodude_tools::Entries& e) { return address_of(e.PUGENTHM); }},
    {"SU55IF_PUGHCAPMCV", kTemperature, call_property<&ravodude_tools::Entries::PUGHCAPMCV, true>,
     [](const ravodude_tools::Entries& e) { return address_of(e.PUGHCAPMCV); }},
    {"SU55IF_PUGISOC", kPerComponent, call_isotherm,
     [](const ravodude_tools::Entries& e) { return address_of(e.PUGISOC); }},
    {"SU55IF_PUGVISC", kTemperature, call_property<&ravodude_tools::Entries::PUGVISC, true>,
     [](const ravodude_tools::Entries& e) { return address_of(e.PUGVISC); }},
    // The engine, which computes the shipped module's properties itself.
    {"SU55IF_PUGVISC_by_the_engine", kEngineViscosity, call_property<&ravodude_tools::Entries::PUGVISC, true>,
     [](const ravodude_tools::Entries& e) { return address_of(e.PUGVISC); }},
    {"SU55IF_PUGISOC_by_the_engine", kEngineLoading, call_isotherm,
     [](const ravodude_tools::Entries& e) { return address_of(e.PUGISOC); }},
    {"SU55IF_PUAVMOLW_by_the_engine", kEngineMolarMass, call_property<&ravodude_tools::Entries::PUAVMOLW, false>,
     [](const ravodude_tools::Entries& e) { return address_of(e.PUAVMOLW); }},
    {"SU55IF_PUGHCAPMCV_by_the_engine", kEngineHeatCapacity, call_property<&ravodude_tools::Entries::PUGHCAPMCV, true>,
     [](const ravodude_tools::Entries& e) { return address_of(e.PUGHCAPMCV); }},
    {"SU55IF_PUGENTHM_by_the_engine", kEngineEnthalpy, call_property<&ravodude_tools::Entries::PUGENTHM, true>,
     [](const ravodude_tools::Entries& e) { return address_of(e.PUGENTHM); }},
};

bool reads_temperature(Kind kind) { return kind != kComposition && kind != kEngineMolarMass; }
bool by_the_engine(Kind kind) { return kind >= kEngineViscosity; }

class ArrayLoop : public testing::TestWithParam<Routine> {
 protected:
  Loop loop = load_loop();
  ravodude_tools::Entries module = load_module();
};

// States on a 4 x 5 grid. The temperatures are every other double of a
// 5 x 8 block, read down its columns (a transposed, strided view); the
// component values come either from a table with a row per grid row and the
// components two doubles apart, or, broadcast, from one composition.
constexpr int64_t kRows = 4, kColumns = 5, kStates = kRows * kColumns;

struct Grid {
  std::vector<double> t_block = std::vector<double>(5 * 8);
  std::vector<double> x_table = std::vector<double>(kRows * 6);
  int64_t shape[2] = {kRows, kColumns};
  int64_t t_strides[2] = {2 * sizeof(double), 8 * sizeof(double)};

  Grid() {
    for (size_t i = 0; i < t_block.size(); ++i) t_block[i] = 150.0 + 13.37 * static_cast<double>(i);
    for (size_t i = 0; i < x_table.size(); ++i) x_table[i] = 0.1 * static_cast<double>(i % 7) - 0.15;
  }
  double t(int64_t row, int64_t column) const { return t_block[static_cast<size_t>(column * 8 + row * 2)]; }
};

TEST_P(ArrayLoop, EveryStateHasTheBitsOfItsOwnCallWholeOrInPieces) {
  ASSERT_TRUE(loop.evaluate) << "cannot load " << RAVODUDE_ARRAYS_PATH;
  const Routine& routine = GetParam();
  const Grid grid;
  const double fixed[3] = {0.2, 0.3, 0.5};
  // x per row (components 2 doubles apart) or one composition for all.
  const int64_t per_row[3] = {6 * sizeof(double), 0, 2 * sizeof(double)};
  const int64_t broadcast[3] = {0, 0, sizeof(double)};
  for (int64_t nc = 1; nc <= 3; ++nc) {
    for (bool fixed_composition : {false, true}) {
      const char* x = reinterpret_cast<const char*>(fixed_composition ? fixed : grid.x_table.data());
      const int64_t* x_strides = fixed_composition ? broadcast : per_row;
      const int64_t result_count = per_component(routine.kind) ? nc : 1;
      std::vector<double> whole(static_cast<size_t>(kStates * result_count), -1.0);
      std::vector<double> pieces(whole.size(), -2.0);
      int64_t istat = 1;
      auto run = [&](std::vector<double>& out, int64_t begin, int64_t end) {
        return evaluate_into(loop, routine.address(module), routine.kind, nc, 2, grid.shape,
                             reinterpret_cast<const char*>(grid.t_block.data()), kF64, grid.t_strides, x, kF64,
                             x_strides, out.data(), begin, end, &istat);
      };
      ASSERT_EQ(run(whole, 0, kStates), -1);
      const int64_t bounds[] = {0, 3, 7, 13, kStates};  // pieces that start and end inside rows
      for (size_t piece = 0; piece + 1 < std::size(bounds); ++piece) {
        ASSERT_EQ(run(pieces, bounds[piece], bounds[piece + 1]), -1);
      }
      for (int64_t row = 0; row < kRows; ++row) {
        for (int64_t column = 0; column < kColumns; ++column) {
          const double* components = fixed_composition ? fixed : grid.x_table.data() + row * 6;
          double values[3];
          for (int64_t c = 0; c < nc; ++c) values[c] = components[fixed_composition ? c : 2 * c];
          const auto expected = routine.direct(module, grid.t(row, column), values, nc);
          const int64_t at = (row * kColumns + column) * result_count;
          for (int64_t r = 0; r < result_count; ++r) {
            EXPECT_TRUE(same_bits(whole[static_cast<size_t>(at + r)], expected[static_cast<size_t>(r)]))
                << routine.name << " nc " << nc << " state " << row << "," << column;
            EXPECT_TRUE(same_bits(pieces[static_cast<size_t>(at + r)], expected[static_cast<size_t>(r)]))
                << routine.name << " in pieces, nc " << nc << " state " << row << "," << column;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Exports, ArrayLoop, testing::ValuesIn(kRoutines),
                         [](const testing::TestParamInfo<Routine>& param_info) {
                           return std::string(param_info.param.name);
                         });

class ArrayLoopInputs : public testing::Test {
 protected:
  Loop loop = load_loop();
  ravodude_tools::Entries module = load_module();
};

// One composition for every state (a stride of zero), below zero in its
// second component: the first state of the range called is the first
// negative one, for nc >= 2, over more than one block of the engine; with
// nc = 1 there is none.
TEST_F(ArrayLoopInputs, OneNegativeCompositionIsFoundAtTheFirstState) {
  ASSERT_TRUE(loop.evaluate);
  constexpr int64_t n = 700;
  std::vector<double> t(n), out(3 * n);  // the isotherm's nc results a state
  for (int64_t i = 0; i < n; ++i) t[static_cast<size_t>(i)] = 200.0 + static_cast<double>(i);
  const double x[3] = {0.2, -0.3, 0.5};
  const int64_t shape[1] = {n}, t_strides[1] = {sizeof(double)}, x_strides[2] = {0, sizeof(double)};
  for (const Routine& routine : kRoutines) {
    for (int64_t nc = 1; nc <= 3; ++nc) {
      for (int64_t begin : {int64_t{0}, int64_t{301}}) {
        int64_t istat = 1, cold = -2, negative = -2;
        ASSERT_EQ(
            evaluate_into(loop, routine.address(module), routine.kind, nc, 1, shape,
                          reinterpret_cast<const char*>(t.data()), kF64, t_strides, reinterpret_cast<const char*>(x),
                          kF64, x_strides, out.data(), begin, n, &istat, &cold, &negative),
            -1)
            << routine.name;
        EXPECT_EQ(negative, nc == 1 ? -1 : begin) << routine.name << " nc " << nc;
        EXPECT_EQ(cold, -1) << routine.name;
      }
    }
  }
}

double as_double(const void* p, Type type, int i) {
  switch (type) {
    case kI8:
      return static_cast<const int8_t*>(p)[i];
    case kU8:
      return static_cast<const uint8_t*>(p)[i];
    case kI32:
      return static_cast<const int32_t*>(p)[i];
    case kI64:
      return static_cast<double>(static_cast<const int64_t*>(p)[i]);
    case kU64:
      return static_cast<double>(static_cast<const uint64_t*>(p)[i]);
    case kF32:
      return static_cast<const float*>(p)[i];
    default:
      return static_cast<const double*>(p)[i];
  }
}

// Integers and float32 are read where they lie and converted as a cast
// converts them, which is what the package's per-state path passes.
TEST_F(ArrayLoopInputs, IntegersAndFloat32AreConvertedAsTheyAreRead) {
  ASSERT_TRUE(loop.evaluate);
  const int32_t t_i32[3] = {1, 300, 2000000000};
  const int64_t t_i64[3] = {(int64_t{1} << 53) + 1, 450, INT64_MAX};
  const uint64_t t_u64[3] = {(uint64_t{1} << 53) + 1, 3, UINT64_MAX};
  const float t_f32[3] = {250.5f, 1e-30f, 3.4e38f};
  const int8_t x_i8[3] = {1, -2, 3};
  const uint8_t x_u8[3] = {255, 0, 7};
  struct Case {
    const void* t;
    Type t_type;
    int64_t t_size;
    const void* x;
    Type x_type;
    int64_t x_size;
  };
  const Case cases[] = {{t_i32, kI32, 4, x_i8, kI8, 1},
                        {t_i64, kI64, 8, x_u8, kU8, 1},
                        {t_u64, kU64, 8, x_i8, kI8, 1},
                        {t_f32, kF32, 4, x_u8, kU8, 1}};
  for (const Case& c : cases) {
    const int64_t shape[1] = {3};
    const int64_t t_strides[1] = {c.t_size};
    const int64_t x_strides[2] = {0, c.x_size};
    double out[3];
    int64_t istat = 1;
    ASSERT_EQ(evaluate_into(loop, address_of(module.PUGVISC), kTemperature, 3, 1, shape, static_cast<const char*>(c.t),
                            c.t_type, t_strides, static_cast<const char*>(c.x), c.x_type, x_strides, out, 0, 3, &istat),
              -1);
    for (int i = 0; i < 3; ++i) {
      const double x[3] = {as_double(c.x, c.x_type, 0), as_double(c.x, c.x_type, 1), as_double(c.x, c.x_type, 2)};
      const auto expected = kRoutines[4].direct(module, as_double(c.t, c.t_type, i), x, 3);
      EXPECT_TRUE(same_bits(out[i], expected[0])) << "type " << c.t_type << " state " << i;
    }
  }
}

// As the package's workers: threads at once, each over its own part of one
// result array, give the bits of one loop over the whole.
TEST_F(ArrayLoopInputs, ThreadsOverTheirOwnPartsGiveTheBitsOfOneLoop) {
  ASSERT_TRUE(loop.evaluate);
  constexpr int64_t kCount = 40000, kThreads = 4;
  std::vector<double> t(kCount);
  for (int64_t i = 0; i < kCount; ++i) t[static_cast<size_t>(i)] = 1.0 + 0.0173 * static_cast<double>(i);
  const double x[3] = {0.2, 0.3, 0.5};
  const int64_t shape[1] = {kCount}, t_strides[1] = {sizeof(double)}, x_strides[2] = {0, sizeof(double)};
  auto run = [&](std::vector<double>& out, int64_t begin, int64_t end) {
    int64_t istat = 1;
    return evaluate_into(loop, address_of(module.PUGISOC), kPerComponent, 3, 1, shape,
                         reinterpret_cast<const char*>(t.data()), kF64, t_strides, reinterpret_cast<const char*>(x),
                         kF64, x_strides, out.data(), begin, end, &istat);
  };
  std::vector<double> whole(3 * kCount), parts(3 * kCount);
  ASSERT_EQ(run(whole, 0, kCount), -1);
  std::vector<int64_t> found(kThreads, 0);
  std::vector<std::thread> threads;
  for (int64_t k = 0; k < kThreads; ++k) {
    threads.emplace_back(
        [&, k] { found[static_cast<size_t>(k)] = run(parts, kCount * k / kThreads, kCount * (k + 1) / kThreads); });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(found, std::vector<int64_t>(kThreads, -1));
  EXPECT_EQ(std::memcmp(whole.data(), parts.data(), whole.size() * sizeof(double)), 0);
}

// A routine that does not complete for temperatures of exactly 301 (istat 7).
void refusing_routine(const double* state, const int64_t*, double* results, const void*, const int64_t*,
                      const int64_t* respos, int64_t* istat) {
  results[*respos - 1] = state[0];
  *istat = state[0] == 301.0 ? 7 : 1;
}

TEST_F(ArrayLoopInputs, TheFirstStateThatDoesNotCompleteStopsTheLoop) {
  ASSERT_TRUE(loop.evaluate);
  const double t[6] = {300.0, 300.0, 301.0, 300.0, 301.0, 300.0};
  const double x[1] = {1.0};
  const int64_t shape[1] = {6}, t_strides[1] = {sizeof(double)}, x_strides[2] = {0, sizeof(double)};
  double out[6] = {0, 0, 0, 0, 0, 0};
  int64_t istat = 1;
  const void* routine = address_of(&refusing_routine);
  auto run = [&](int64_t begin, int64_t end) {
    return evaluate_into(loop, routine, kTemperature, 1, 1, shape, reinterpret_cast<const char*>(t), kF64, t_strides,
                         reinterpret_cast<const char*>(x), kF64, x_strides, out, begin, end, &istat);
  };
  EXPECT_EQ(run(0, 6), 2);
  EXPECT_EQ(istat, 7);
  EXPECT_EQ(out[3], 0.0);  // no call after it
  EXPECT_EQ(run(3, 6), 4);
  EXPECT_EQ(run(5, 6), -1);
}

// Stores t + 1000 x(1) + 10^6 x(2), exact for the small integers below, and
// refuses a temperature of 390 with istat 7.
void state_routine(const double* state, const int64_t*, double* results, const void*, const int64_t* pos,
                   const int64_t* respos, int64_t* istat) {
  const double t = state[pos[0] - 1], *x = state + pos[2] - 1;
  results[*respos - 1] = t + 1000.0 * x[0] + 1e6 * x[1];
  *istat = t == 390.0 ? 7 : 1;
}

// The loop reads compositions a block of states ahead of its calls: over
// runs of several blocks every state keeps its own values, and a negative
// value or a cold temperature counts only in a state that is called.
TEST_F(ArrayLoopInputs, LongRunsGiveEachStateItsOwnValuesAndStopWhereACallFails) {
  ASSERT_TRUE(loop.evaluate);
  constexpr int64_t n = 100;
  std::vector<double> t(n), x(2 * n);  // x's columns one after the other, as MATLAB's arrays lie
  for (int64_t i = 0; i < n; ++i) {
    t[static_cast<size_t>(i)] = 300.0 + static_cast<double>(i);
    x[static_cast<size_t>(i)] = static_cast<double>(i);
    x[static_cast<size_t>(n + i)] = 1.0;
  }
  x[n + 50] = -2.0;  // a negative value in a called state
  t[80] = -5.0;      // a cold temperature in a called state
  // State 90 (t = 390) fails; after it, in its block, a negative value and a cold temperature.
  x[n + 95] = -3.0;
  t[93] = -7.0;
  const int64_t shape[1] = {n}, t_strides[1] = {sizeof(double)}, x_strides[2] = {sizeof(double), n * sizeof(double)};
  struct Case {
    int64_t begin, end, failed, cold, negative;
  };
  const Case cases[] = {
      {0, n, 90, 80, 50}, {0, 40, -1, -1, -1}, {33, 90, -1, 80, 50}, {51, n, 90, 80, -1}, {85, n, 90, -1, -1}};
  for (const Case& c : cases) {
    std::vector<double> out(n, -1.0);
    int64_t istat = 1, cold = -2, negative = -2;
    EXPECT_EQ(
        evaluate_into(loop, address_of(&state_routine), kTemperature, 2, 1, shape,
                      reinterpret_cast<const char*>(t.data()), kF64, t_strides, reinterpret_cast<const char*>(x.data()),
                      kF64, x_strides, out.data(), c.begin, c.end, &istat, &cold, &negative),
        c.failed)
        << c.begin;
    EXPECT_EQ(cold, c.cold) << c.begin;
    EXPECT_EQ(negative, c.negative) << c.begin;
    if (c.failed >= 0) {
      EXPECT_EQ(istat, 7) << c.begin;
    }
    const int64_t stored_end = c.failed >= 0 ? c.failed : c.end;
    for (int64_t i = 0; i < n; ++i) {
      const size_t k = static_cast<size_t>(i);
      const double expected = i >= c.begin && i < stored_end ? t[k] + 1000.0 * x[k] + 1e6 * x[k + n] : -1.0;
      EXPECT_TRUE(same_bits(out[k], expected)) << c.begin << ": state " << i;
    }
  }
}

TEST_F(ArrayLoopInputs, ArgumentsItCannotTakeCallNothing) {
  ASSERT_TRUE(loop.evaluate);
  const double t[2] = {300.0, 400.0};
  const double x[3] = {0.2, 0.3, 0.5};
  const int64_t shape[1] = {2}, t_strides[1] = {sizeof(double)}, x_strides[2] = {0, sizeof(double)};
  const int64_t big[2] = {INT64_MAX, 4};
  double out[2] = {0.0, 0.0};
  int64_t istat = 1;
  auto run = [&](int32_t kind, int64_t nc, int32_t ndim, const int64_t* s, int32_t t_type, int64_t begin, int64_t end) {
    return evaluate_into(loop, address_of(module.PUGVISC), kind, nc, ndim, s, reinterpret_cast<const char*>(t), t_type,
                         t_strides, reinterpret_cast<const char*>(x), kF64, x_strides, out, begin, end, &istat);
  };
  EXPECT_EQ(run(kEngineEnthalpy + 1, 3, 1, shape, kF64, 0, 2), -2);  // no such kind
  EXPECT_EQ(run(-1, 3, 1, shape, kF64, 0, 2), -2);
  EXPECT_EQ(run(kTemperature, 0, 1, shape, kF64, 0, 2), -2);
  EXPECT_EQ(run(kTemperature, 4, 1, shape, kF64, 0, 2), -2);
  EXPECT_EQ(run(kTemperature, 3, 0, shape, kF64, 0, 2), -2);
  EXPECT_EQ(run(kTemperature, 3, 1, shape, kF80 + 1, 0, 2), -2);  // no such type
  EXPECT_EQ(run(kTemperature, 3, 1, shape, kF64, 0, 3), -2);      // beyond the states
  EXPECT_EQ(run(kTemperature, 3, 1, shape, kF64, 2, 1), -2);
  EXPECT_EQ(run(kTemperature, 3, 2, big, kF64, 0, 1), -2);  // a count beyond int64
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);
  EXPECT_EQ(run(kTemperature, 3, 1, shape, kF64, 1, 1), -1);  // an empty range is fine
}

TEST_F(ArrayLoopInputs, TheFirstTemperatureNotAboveZero) {
  ASSERT_TRUE(loop.first_not_above_zero);
  // Read backwards from the end: NaN, 5e-324, 300, -0.0, -1, 0.
  const double t[6] = {0.0, -1.0, -0.0, 300.0, 5e-324, std::nan("")};
  const int64_t shape[2] = {2, 3}, strides[2] = {-3 * int64_t{sizeof(double)}, -int64_t{sizeof(double)}};
  const char* last = reinterpret_cast<const char*>(t + 5);
  EXPECT_EQ(loop.first_not_above_zero(2, shape, last, kF64, strides, 0, 6), 3);
  EXPECT_EQ(loop.first_not_above_zero(2, shape, last, kF64, strides, 4, 6), 4);
  EXPECT_EQ(loop.first_not_above_zero(2, shape, last, kF64, strides, 0, 3), -1);
  const int32_t integers[3] = {5, 1, 0};
  const int64_t one_axis[1] = {3}, int_strides[1] = {sizeof(int32_t)};
  EXPECT_EQ(loop.first_not_above_zero(1, one_axis, reinterpret_cast<const char*>(integers), kI32, int_strides, 0, 3),
            2);
  EXPECT_EQ(
      loop.first_not_above_zero(1, one_axis, reinterpret_cast<const char*>(integers), kF80 + 1, int_strides, 0, 3), -2);
}

// --- Conversions that no floating-point environment changes ---

// An x87 long double in its 16-byte slot, from its parts.
struct F80 {
  unsigned char bytes[16] = {};
  F80(uint64_t significand, uint16_t sign_exponent) {
    std::memcpy(bytes, &significand, sizeof significand);
    std::memcpy(bytes + 8, &sign_exponent, sizeof sign_exponent);
  }
};

double from_bits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// One value of each input type whose conversion the environment would
// change, and the double nearest to it, worked out by hand.
struct Conversion {
  const char* what;
  Type type;
  std::vector<unsigned char> bytes;
  double expected;
};

template <typename T>
std::vector<unsigned char> bytes_of(T value) {
  std::vector<unsigned char> b(sizeof value);
  std::memcpy(b.data(), &value, sizeof value);
  return b;
}

std::vector<Conversion> conversions() {
  const F80 long_300(UINT64_C(0x9600000000000000) | (UINT64_C(1) << 8), 0x4007);  // 300 + 2^-47
  const F80 long_tie(UINT64_C(0x8000000000000400), 0x3fff);                       // 1 + 2^-53: a tie
  const F80 long_above(UINT64_C(0x8000000000000c00), 0x3fff);                     // 1 + 3 * 2^-53
  const F80 long_small(UINT64_C(0x8000000000000000), 0x3bcd);                     // 2^-1074, the least subnormal
  const F80 long_nan(UINT64_C(0xc000000000000001) | (UINT64_C(0x5a) << 11), 0x7fff);
  auto f80 = [](const F80& v) { return std::vector<unsigned char>(v.bytes, v.bytes + 16); };
  return {
      {"float32 subnormal 2^-149", kF32, bytes_of(uint32_t{1}), 0x1p-149},
      {"float32 subnormal 0x7fffff * 2^-149", kF32, bytes_of(uint32_t{0x807fffff}), -0x7fffffp-149},
      {"float32 signalling NaN made quiet", kF32, bytes_of(uint32_t{0x7f800001}),
       from_bits(UINT64_C(0x7ff8000020000000))},
      {"float32 infinity", kF32, bytes_of(uint32_t{0xff800000}), -HUGE_VAL},
      {"float16 subnormal 2^-24", kF16, bytes_of(uint16_t{1}), 0x1p-24},
      {"float16 subnormal 0x3ff * 2^-24", kF16, bytes_of(uint16_t{0x83ff}), -0x3ffp-24},
      {"float16 65504", kF16, bytes_of(uint16_t{0x7bff}), 65504.0},
      {"float16 NaN", kF16, bytes_of(uint16_t{0x7e01}), from_bits(UINT64_C(0x7ff8040000000000))},
      {"int64 2^62 + 1", kI64, bytes_of((int64_t{1} << 62) + 1), 0x1p62},
      {"int64 -(2^53 + 3): a tie, to even", kI64, bytes_of(-(int64_t{1} << 53) - 3), -0x1p53 - 4.0},
      {"int64 minimum", kI64, bytes_of(INT64_MIN), -0x1p63},
      {"int64 maximum", kI64, bytes_of(INT64_MAX), 0x1p63},
      {"uint64 maximum", kU64, bytes_of(UINT64_MAX), 0x1p64},
      {"uint64 2^63 + 2^10 + 1", kU64, bytes_of((uint64_t{1} << 63) + 1025), 0x1p63 + 2048.0},
      {"x87 300 + 2^-47", kF80, f80(long_300), 300.0},
      {"x87 1 + 2^-53: a tie, to even", kF80, f80(long_tie), 1.0},
      {"x87 1 + 3 * 2^-53", kF80, f80(long_above), 1.0 + 0x1p-51},
      {"x87 2^-1074", kF80, f80(long_small), 0x1p-1074},
      {"x87 NaN", kF80, f80(long_nan), from_bits(UINT64_C(0x7ff800000000005a))},
  };
}

// A host's environments, each set the way hosts set them.
struct HostEnvironment {
  const char* name;
  int rounding;
  bool flush;  // flush-to-zero with denormals-are-zero (aarch64: FZ)
  bool traps;  // every exception but inexact unmasked, where the hardware traps
};

const HostEnvironment kHostEnvironments[] = {
    {"ftz_daz", FE_TONEAREST, true, false},  {"upward", FE_UPWARD, false, false},
    {"downward", FE_DOWNWARD, false, false}, {"toward_zero", FE_TOWARDZERO, false, false},
    {"traps", FE_TONEAREST, false, true},    {"all_at_once", FE_UPWARD, true, true},
};

class InEnvironment {
 public:
  explicit InEnvironment(const HostEnvironment& env) {
    std::fegetenv(&saved_);
    std::fesetround(env.rounding);  // the x87 rounding too
#if defined(HOST_X86)
    saved_csr_ = _mm_getcsr();
    unsigned csr = _mm_getcsr() & ~0x3fu;
    if (env.flush) csr |= (1u << 15) | (1u << 6);
    if (env.traps) csr &= ~(0x1fu << 7);  // invalid, denormal, divide, overflow, underflow
    _mm_setcsr(csr);
#elif defined(__aarch64__)
    uint64_t fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    saved_fpcr_ = fpcr;
    if (env.flush) fpcr |= uint64_t{1} << 24;  // traps: QEMU has none
    __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#endif
  }
  ~InEnvironment() {
#if defined(HOST_X86)
    _mm_setcsr(saved_csr_ & ~0x3fu);
#elif defined(__aarch64__)
    __asm__ __volatile__("msr fpcr, %0" : : "r"(saved_fpcr_));
#endif
    std::fesetenv(&saved_);
    std::feclearexcept(FE_ALL_EXCEPT);
  }
  InEnvironment(const InEnvironment&) = delete;
  InEnvironment& operator=(const InEnvironment&) = delete;

 private:
  std::fenv_t saved_;
#if defined(HOST_X86)
  unsigned saved_csr_ = 0;
#elif defined(__aarch64__)
  uint64_t saved_fpcr_ = 0;
#endif
};

class ArrayLoopEnvironment : public testing::TestWithParam<HostEnvironment> {
 protected:
  Loop loop = load_loop();
  ravodude_tools::Entries module = load_module();
};

// Each input converts to the double nearest to it, in any environment.
TEST_P(ArrayLoopEnvironment, InputsConvertToTheNearestDouble) {
  ASSERT_TRUE(loop.to_double);
  const auto cases = conversions();
  std::vector<double> got(cases.size());
  {
    const InEnvironment env(GetParam());
    for (size_t i = 0; i < cases.size(); ++i) {
      const int64_t shape[1] = {1}, strides[1] = {0};
      EXPECT_EQ(loop.to_double(1, shape, reinterpret_cast<const char*>(cases[i].bytes.data()), cases[i].type, strides,
                               &got[i], 0, 1),
                -1);
    }
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(same_bits(got[i], cases[i].expected)) << cases[i].what;
  }
}

// States whose inputs the environment would change give the default
// environment's bits, on every export, and the temperatures just above zero
// stay above it.
TEST_P(ArrayLoopEnvironment, EveryExportGivesTheBitsOfTheDefaultEnvironment) {
  ASSERT_TRUE(loop.evaluate);
  // float32 temperatures: subnormal, just above zero, zero, ordinary; float32
  // component values with subnormals, one composition per state.
  const uint32_t t[6] = {1, 0x00000100, 0x00800000, 0, 0x80000001, 0x43960000};  // ..., -2^-149, 300
  const uint32_t x[6][3] = {{0x3e4ccccd, 0x3e99999a, 1},
                            {0x00000300, 0x3f000000, 0x3f000000},
                            {0x3f800000, 0, 0x807fffff},
                            {0x3e4ccccd, 0x3e99999a, 0x3f000000},
                            {1, 1, 1},
                            {0x00400000, 0x3f800000, 0x00000001}};
  const int64_t shape[1] = {6}, t_strides[1] = {4}, x_strides[2] = {12, 4};
  for (const Routine& routine : kRoutines) {
    const int64_t nc = 3, results = per_component(routine.kind) ? nc : 1;
    std::vector<double> expected(static_cast<size_t>(6 * results)), got(expected.size());
    auto run = [&](std::vector<double>& out, int64_t* cold, int64_t* negative) {
      int64_t istat = 1;
      return evaluate_into(loop, routine.address(module), routine.kind, nc, 1, shape, reinterpret_cast<const char*>(t),
                           kF32, t_strides, reinterpret_cast<const char*>(x), kF32, x_strides, out.data(), 0, 6, &istat,
                           cold, negative);
    };
    int64_t cold_default = -2, cold = -2, negative_default = -2, negative = -2;
    {
      ravodude_test::StdoutToNull quiet;  // the isotherm's records at and below zero
      ASSERT_EQ(run(expected, &cold_default, &negative_default), -1);
      const InEnvironment env(GetParam());
      ASSERT_EQ(run(got, &cold, &negative), -1);
    }
    EXPECT_EQ(cold, cold_default) << routine.name;
    if (reads_temperature(routine.kind)) {
      EXPECT_EQ(cold, 3) << routine.name;  // +0, not 2^-149
    }
    // The float32 -(2^-126 - 2^-149) of state 2 is below zero under denormals-are-zero too.
    EXPECT_EQ(negative, 2) << routine.name;
    EXPECT_EQ(negative_default, 2) << routine.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_TRUE(same_bits(got[i], expected[i])) << routine.name << " result " << i;
    }
    // The single-state call of the export with the nearest doubles, as the package's path makes them.
    for (int64_t s = 0; s < 6; ++s) {
      double values[3], ts;
      const int64_t three[1] = {3}, one[1] = {1};
      loop.to_double(1, three, reinterpret_cast<const char*>(x[s]), kF32, x_strides + 1, values, 0, 3);
      loop.to_double(1, one, reinterpret_cast<const char*>(t + s), kF32, t_strides, &ts, 0, 1);
      std::vector<double> direct;
      {
        ravodude_test::StdoutToNull quiet;
        direct = routine.direct(module, ts, values, nc);
      }
      for (int64_t r = 0; r < results; ++r) {
        EXPECT_TRUE(same_bits(expected[static_cast<size_t>(s * results + r)], direct[static_cast<size_t>(r)]))
            << routine.name << " state " << s;
      }
    }
  }
  // The first temperature not above zero, on bits: 2^-149 and 2^-142 are above.
  const InEnvironment env(GetParam());
  EXPECT_EQ(loop.first_not_above_zero(1, shape, reinterpret_cast<const char*>(t), kF32, t_strides, 0, 6), 3);
  EXPECT_EQ(loop.first_not_above_zero(1, shape, reinterpret_cast<const char*>(t), kF32, t_strides, 4, 6), 4);
}

// The engine, for each property it computes, over random states at the
// windows' edges and past them (subnormal, huge, zero, negative and NaN
// values), read unaligned and strided, in pieces of every length up to 9
// and in whole blocks: each result has the bits of the export's call in the
// default environment, the first temperature not above zero is found, and
// the host's control settings are as they were.
TEST_P(ArrayLoopEnvironment, TheEngineGivesTheExportsBits) {
  ASSERT_TRUE(loop.evaluate);
  constexpr size_t n = 1500;
  // The viscosity's window is [8, 2^27) K, the loading's [16, 2^27) K.
  const double temperatures[] = {8.0,
                                 from_bits(0x401fffffffffffff),
                                 from_bits(0x4020000000000001),
                                 16.0,
                                 from_bits(0x402fffffffffffff),
                                 0x1p27,
                                 from_bits(0x419fffffffffffff),
                                 265.34,
                                 185.24,
                                 290.84,
                                 -300.0,
                                 0.0,
                                 -0.0,
                                 5e-324,
                                 1e-310,
                                 HUGE_VAL,
                                 from_bits(0x7ff4000000000bad)};
  // The viscosity's values are 2^-512 to 2^512 in magnitude, the loading's
  // 2^-256 to 2^256 and not negative.
  const double values[] = {0.0,
                           -0.0,
                           0.2,
                           -0.7,
                           0x1p-512,
                           from_bits(0x1fefffffffffffff),
                           from_bits(0x5fefffffffffffff),
                           0x1p512,
                           -0x1p-512,
                           0x1p-256,
                           from_bits(0x2fefffffffffffff),
                           from_bits(0x4fefffffffffffff),
                           0x1p256,
                           1e-310,
                           1e308,
                           -HUGE_VAL,
                           from_bits(0x7ff8000000000456)};
  uint64_t seed = 49;
  auto next = [&seed](uint64_t below) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return (seed >> 33) % below;
  };
  // t every other double, one byte past alignment; x three doubles a state,
  // components one double apart, also one byte off.
  std::vector<unsigned char> t_bytes(2 * n * 8 + 1), x_bytes(3 * n * 8 + 1);
  std::vector<double> ts(n), xs(3 * n);
  for (size_t i = 0; i < n; ++i) {
    ts[i] = next(3) == 0 ? temperatures[next(std::size(temperatures))]
                         : std::exp2(3.0 + 24.0 * static_cast<double>(next(1u << 20)) / 0x1p20);
    for (size_t c = 0; c < 3; ++c)
      xs[3 * i + c] = next(2) ? values[next(std::size(values))] : 0.1 * static_cast<double>(next(11));
    std::memcpy(&t_bytes[16 * i + 1], &ts[i], 8);
    std::memcpy(&x_bytes[24 * i + 1], &xs[3 * i], 24);
  }
  const int64_t states = static_cast<int64_t>(n);
  const int64_t shape[1] = {states}, t_strides[1] = {16}, x_strides[2] = {24, 8};
  for (const Routine& routine : kRoutines) {
    if (!by_the_engine(routine.kind)) continue;
    // No temperatures for a routine that reads none: the engine must not read them.
    const char* t = reads_temperature(routine.kind) ? reinterpret_cast<const char*>(t_bytes.data() + 1) : nullptr;
    for (int64_t nc = 1; nc <= 3; ++nc) {
      const auto results = static_cast<size_t>(per_component(routine.kind) ? nc : 1);
      std::vector<double> got(n * results, -1.0);
      {
        ravodude_test::StdoutToNull quiet;  // the isotherm's records at and below zero
        const InEnvironment env(GetParam());
#if defined(HOST_X86)
        const unsigned host_control = _mm_getcsr() & 0xffc0u;  // the engine switches per block
#endif
        int64_t istat = 1;
        int64_t begin = 0;
        for (int64_t piece = 1; begin < states; begin += piece, piece = piece % 9 + 1) {
          const int64_t end = begin < states / 2 ? std::min(begin + piece, states) : states;  // then the rest whole
          int64_t cold = -2;
          ASSERT_EQ(evaluate_into(loop, routine.address(module), routine.kind, nc, 1, shape, t, kF64, t_strides,
                                  reinterpret_cast<const char*>(x_bytes.data() + 1), kF64, x_strides, got.data(), begin,
                                  end, &istat, t ? &cold : nullptr),
                    -1)
              << routine.name;
          if (t) {
            // The engine's scan for the first temperature not above zero, as the library's own.
            EXPECT_EQ(cold, loop.first_not_above_zero(1, shape, t, kF64, t_strides, begin, end))
                << routine.name << " " << begin << ".." << end;
          }
          if (end == states) break;
        }
#if defined(HOST_X86)
        EXPECT_EQ(_mm_getcsr() & 0xffc0u, host_control) << "the host's control bits after the engine";
#endif
      }
      ravodude_test::StdoutToNull quiet;
      for (size_t i = 0; i < n; ++i) {
        const auto expected = routine.direct(module, ts[i], &xs[3 * i], nc);
        for (size_t r = 0; r < results; ++r) {
          EXPECT_TRUE(same_bits(got[i * results + r], expected[r]))
              << routine.name << " nc " << nc << " state " << i << " result " << r << " t " << ts[i];
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, ArrayLoopEnvironment, testing::ValuesIn(kHostEnvironments),
                         [](const testing::TestParamInfo<HostEnvironment>& p) { return std::string(p.param.name); });

// A fixed composition with a value below zero is every state's: the first
// state of the range is the first with one, through the loop and the engine,
// over several of the engine's blocks; -0.0 is not below zero.
TEST_F(ArrayLoopInputs, AFixedNegativeValueIsTheFirstStates) {
  ASSERT_TRUE(loop.evaluate);
  std::vector<double> t(700);
  for (size_t i = 0; i < t.size(); ++i) t[i] = 200.0 + static_cast<double>(i);
  const int64_t shape[1] = {700}, t_strides[1] = {sizeof(double)}, x_strides[2] = {0, sizeof(double)};
  const double negative[3] = {0.2, -0.3, 0.5}, zero[3] = {0.2, -0.0, 0.5};
  for (const Routine& routine : kRoutines) {
    if (routine.kind == kComposition) continue;
    for (const double* x : {negative, zero}) {
      std::vector<double> out(t.size() * 3);
      int64_t istat = 1, cold = -2, first_negative = -2;
      ASSERT_EQ(
          evaluate_into(loop, routine.address(module), routine.kind, 3, 1, shape,
                        reinterpret_cast<const char*>(t.data()), kF64, t_strides, reinterpret_cast<const char*>(x),
                        kF64, x_strides, out.data(), 5, 700, &istat, &cold, &first_negative),
          -1);
      EXPECT_EQ(first_negative, x == negative ? 5 : -1) << routine.name;
      EXPECT_EQ(cold, -1) << routine.name;
    }
  }
}

// The results go wherever the strides say: a strided view, components apart.
TEST_F(ArrayLoopInputs, ResultsGoWhereTheStridesSay) {
  ASSERT_TRUE(loop.evaluate);
  const double t[3] = {250.0, 300.0, 350.0};
  const double x[3] = {0.2, 0.3, 0.5};
  const int64_t shape[1] = {3}, t_strides[1] = {sizeof(double)}, x_strides[2] = {0, sizeof(double)};
  std::vector<double> contiguous(9);
  int64_t istat = 1;
  ASSERT_EQ(evaluate_into(loop, address_of(module.PUGISOC), kPerComponent, 3, 1, shape,
                          reinterpret_cast<const char*>(t), kF64, t_strides, reinterpret_cast<const char*>(x), kF64,
                          x_strides, contiguous.data(), 0, 3, &istat),
            -1);
  // Through the loop and the engine: backwards by states, the components of
  // a state 5 doubles apart, at an odd address; and aligned, states 4
  // doubles apart.
  for (const Kind kind : {kPerComponent, kEngineLoading}) {
    std::vector<unsigned char> block(sizeof(double) * 40 + 1, 0xee);
    char* last_state = reinterpret_cast<char*>(block.data()) + 1 + 2 * sizeof(double);
    const int64_t out_strides[2] = {-int64_t{sizeof(double)}, 5 * sizeof(double)};
    ASSERT_EQ(loop.evaluate(address_of(module.PUGISOC), kind, 3, 1, shape, reinterpret_cast<const char*>(t), kF64,
                            t_strides, reinterpret_cast<const char*>(x), kF64, x_strides, last_state, out_strides, 0, 3,
                            &istat, nullptr, nullptr),
              -1);
    std::vector<double> gaps(12, -1.0);
    const int64_t gap_strides[2] = {4 * sizeof(double), sizeof(double)};
    ASSERT_EQ(loop.evaluate(address_of(module.PUGISOC), kind, 3, 1, shape, reinterpret_cast<const char*>(t), kF64,
                            t_strides, reinterpret_cast<const char*>(x), kF64, x_strides,
                            reinterpret_cast<char*>(gaps.data()), gap_strides, 0, 3, &istat, nullptr, nullptr),
              -1);
    for (int s = 0; s < 3; ++s) {
      for (int c = 0; c < 3; ++c) {
        double value;
        std::memcpy(&value, last_state - s * 8 + c * 40, sizeof value);
        EXPECT_TRUE(same_bits(value, contiguous[static_cast<size_t>(s * 3 + c)])) << kind << ": " << s << "," << c;
        EXPECT_TRUE(same_bits(gaps[static_cast<size_t>(s * 4 + c)], contiguous[static_cast<size_t>(s * 3 + c)]))
            << kind << ": " << s << "," << c;
      }
      EXPECT_EQ(gaps[static_cast<size_t>(s * 4 + 3)], -1.0) << "the gap after state " << s;
    }
  }
}

}  // namespace
