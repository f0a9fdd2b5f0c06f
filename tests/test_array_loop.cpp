// The Python package's array loop (python/arrays/ravodude_arrays.c), loaded
// through the dynamic loader and driven as the package drives it through
// ctypes: the module's export addresses, strided inputs of several element
// types, ranges of states. Every result must have the bits of the direct
// call of the export for that state. Built for Linux and for Windows (run
// under Wine), where there is no Python to drive the DLL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "module_loader.h"

namespace {

using Evaluate = int64_t (*)(const void* routine, int32_t kind, int64_t nc, int32_t ndim,
                             const int64_t* shape, const char* t, int32_t t_type,
                             const int64_t* t_strides, const char* x, int32_t x_type,
                             const int64_t* x_strides, char* out, const int64_t* out_strides,
                             int64_t begin, int64_t end, int64_t* istat, int64_t* first_cold);
using FirstNotAboveZero = int64_t (*)(int32_t ndim, const int64_t* shape, const char* t,
                                      int32_t t_type, const int64_t* t_strides, int64_t begin,
                                      int64_t end);
using ToDouble = int64_t (*)(int32_t ndim, const int64_t* shape, const char* from, int32_t type,
                             const int64_t* strides, double* out, int64_t begin, int64_t end);

// The loop's codes of kinds and element types.
enum Kind : int32_t { kComposition = 0, kTemperature = 1, kPerComponent = 2 };
enum Type : int32_t { kF64 = 0, kF32 = 1, kI8 = 2, kI32 = 4, kI64 = 5, kU8 = 6, kU64 = 9, kF16 = 10, kF80 = 11 };

struct Loop {
  Evaluate evaluate = nullptr;
  FirstNotAboveZero first_not_above_zero = nullptr;
  ToDouble to_double = nullptr;
};

template <typename Function>
void look_up(Function* slot, void* address) {
  static_assert(sizeof *slot == sizeof address);
  std::memcpy(slot, &address, sizeof *slot);
}

Loop load_loop() {
  Loop loop;
#if defined(_WIN32)
  HMODULE handle = LoadLibraryA(RAVODUDE_ARRAYS_PATH);
  auto lookup = [handle](const char* name) { return reinterpret_cast<void*>(GetProcAddress(handle, name)); };
#else
  void* handle = dlopen(RAVODUDE_ARRAYS_PATH, RTLD_NOW | RTLD_LOCAL);
  auto lookup = [handle](const char* name) { return dlsym(handle, name); };
#endif
  if (!handle) return loop;
  look_up(&loop.evaluate, lookup("ravodude_arrays_evaluate"));
  look_up(&loop.first_not_above_zero, lookup("ravodude_arrays_first_not_above_zero"));
  look_up(&loop.to_double, lookup("ravodude_arrays_to_double"));
  return loop;
}

ravodude_tools::Entries load_module() {
  std::string error;
  auto entries = ravodude_tools::load(RAVODUDE_MODULE_PATH, &error);
  EXPECT_TRUE(entries) << error;
  return entries.value_or(ravodude_tools::Entries{});
}

template <typename Function>
const void* address_of(Function function) {
  const void* address;
  static_assert(sizeof function == sizeof address);
  std::memcpy(&address, &function, sizeof address);
  return address;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The loop with its results in a C-ordered array of doubles, as the package's
// own result array: a state's results one after the other, states in order.
int64_t evaluate_into(const Loop& loop, const void* routine, int32_t kind, int64_t nc, int32_t ndim,
                      const int64_t* shape, const char* t, int32_t t_type, const int64_t* t_strides,
                      const char* x, int32_t x_type, const int64_t* x_strides, double* out, int64_t begin,
                      int64_t end, int64_t* istat, int64_t* first_cold = nullptr) {
  // Unsigned: the shapes of refused calls may overflow, and these strides go unused then.
  std::vector<int64_t> out_strides(static_cast<size_t>(ndim < 0 ? 0 : ndim) + 1);
  uint64_t stride = sizeof(double);
  out_strides.back() = static_cast<int64_t>(stride);
  if (kind == kPerComponent && nc > 0) stride *= static_cast<uint64_t>(nc);
  for (int32_t d = ndim - 1; d >= 0; --d) {
    out_strides[static_cast<size_t>(d)] = static_cast<int64_t>(stride);
    stride *= static_cast<uint64_t>(shape[d]);
  }
  return loop.evaluate(routine, kind, nc, ndim, shape, t, t_type, t_strides, x, x_type, x_strides,
                       reinterpret_cast<char*>(out), out_strides.data(), begin, end, istat, first_cold);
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
std::vector<double> call_property(const ravodude_tools::Entries& e, double t, const double* x,
                                  int64_t nc) {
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

std::vector<double> call_isotherm(const ravodude_tools::Entries& e, double t, const double* x,
                                  int64_t nc) {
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
};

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
      const int64_t result_count = routine.kind == kPerComponent ? nc : 1;
      std::vector<double> whole(static_cast<size_t>(kStates * result_count), -1.0);
      std::vector<double> pieces(whole.size(), -2.0);
      int64_t istat = 1;
      auto run = [&](std::vector<double>& out, int64_t begin, int64_t end) {
        return evaluate_into(loop, routine.address(module), routine.kind, nc, 2, grid.shape,
                             reinterpret_cast<const char*>(grid.t_block.data()), kF64, grid.t_strides,
                             x, kF64, x_strides, out.data(), begin, end, &istat);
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

double as_double(const void* p, Type type, int i) {
  switch (type) {
    case kI8: return static_cast<const int8_t*>(p)[i];
    case kU8: return static_cast<const uint8_t*>(p)[i];
    case kI32: return static_cast<const int32_t*>(p)[i];
    case kI64: return static_cast<double>(static_cast<const int64_t*>(p)[i]);
    case kU64: return static_cast<double>(static_cast<const uint64_t*>(p)[i]);
    case kF32: return static_cast<const float*>(p)[i];
    default: return static_cast<const double*>(p)[i];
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
  const Case cases[] = {{t_i32, kI32, 4, x_i8, kI8, 1}, {t_i64, kI64, 8, x_u8, kU8, 1},
                        {t_u64, kU64, 8, x_i8, kI8, 1}, {t_f32, kF32, 4, x_u8, kU8, 1}};
  for (const Case& c : cases) {
    const int64_t shape[1] = {3};
    const int64_t t_strides[1] = {c.t_size};
    const int64_t x_strides[2] = {0, c.x_size};
    double out[3];
    int64_t istat = 1;
    ASSERT_EQ(evaluate_into(loop, address_of(module.PUGVISC), kTemperature, 3, 1, shape,
                            static_cast<const char*>(c.t), c.t_type, t_strides,
                            static_cast<const char*>(c.x), c.x_type, x_strides, out, 0, 3, &istat),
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
                         reinterpret_cast<const char*>(t.data()), kF64, t_strides,
                         reinterpret_cast<const char*>(x), kF64, x_strides, out.data(), begin, end, &istat);
  };
  std::vector<double> whole(3 * kCount), parts(3 * kCount);
  ASSERT_EQ(run(whole, 0, kCount), -1);
  std::vector<int64_t> found(kThreads, 0);
  std::vector<std::thread> threads;
  for (int64_t k = 0; k < kThreads; ++k) {
    threads.emplace_back([&, k] { found[static_cast<size_t>(k)] = run(parts, kCount * k / kThreads, kCount * (k + 1) / kThreads); });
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

TEST_F(ArrayLoopInputs, ArgumentsItCannotTakeCallNothing) {
  ASSERT_TRUE(loop.evaluate);
  const double t[2] = {300.0, 400.0};
  const double x[3] = {0.2, 0.3, 0.5};
  const int64_t shape[1] = {2}, t_strides[1] = {sizeof(double)}, x_strides[2] = {0, sizeof(double)};
  const int64_t big[2] = {INT64_MAX, 4};
  double out[2] = {0.0, 0.0};
  int64_t istat = 1;
  auto run = [&](int32_t kind, int64_t nc, int32_t ndim, const int64_t* s, int32_t t_type, int64_t begin,
                 int64_t end) {
    return evaluate_into(loop, address_of(module.PUGVISC), kind, nc, ndim, s, reinterpret_cast<const char*>(t),
                         t_type, t_strides, reinterpret_cast<const char*>(x), kF64, x_strides, out, begin,
                         end, &istat);
  };
  EXPECT_EQ(run(3, 3, 1, shape, kF64, 0, 2), -2);   // no such kind
  EXPECT_EQ(run(kTemperature, 0, 1, shape, kF64, 0, 2), -2);
  EXPECT_EQ(run(kTemperature, 4, 1, shape, kF64, 0, 2), -2);
  EXPECT_EQ(run(kTemperature, 3, 0, shape, kF64, 0, 2), -2);
  EXPECT_EQ(run(kTemperature, 3, 1, shape, kF80 + 1, 0, 2), -2);  // no such type
  EXPECT_EQ(run(kTemperature, 3, 1, shape, kF64, 0, 3), -2);  // beyond the states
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
  EXPECT_EQ(loop.first_not_above_zero(1, one_axis, reinterpret_cast<const char*>(integers), kI32, int_strides,
                                      0, 3),
            2);
  EXPECT_EQ(loop.first_not_above_zero(1, one_axis, reinterpret_cast<const char*>(integers), kF80 + 1, int_strides,
                                      0, 3),
            -2);
}

}  // namespace
