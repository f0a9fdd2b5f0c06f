// The array library (src/arrays/ravodude_arrays.c),
// loaded through the dynamic loader as ctypes loads it: its functions and its
// codes of kinds and element types, for the programs that drive it.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace ravodude_test::array_loop {

using Evaluate = int64_t (*)(const void* routine, int32_t kind, int64_t nc, int32_t ndim, const int64_t* shape,
                             const char* t, int32_t t_type, const int64_t* t_strides, const char* x, int32_t x_type,
                             const int64_t* x_strides, char* out, const int64_t* out_strides, int64_t begin,
                             int64_t end, int64_t* istat, int64_t* first_cold, int64_t* first_negative);
using FirstNotAboveZero = int64_t (*)(int32_t ndim, const int64_t* shape, const char* t, int32_t t_type,
                                      const int64_t* t_strides, int64_t begin, int64_t end);
using ToDouble = int64_t (*)(int32_t ndim, const int64_t* shape, const char* from, int32_t type, const int64_t* strides,
                             double* out, int64_t begin, int64_t end);

// The loop's codes of kinds and element types.
enum Kind : int32_t {
  kComposition = 0,
  kTemperature = 1,
  kPerComponent = 2,
  kEngineViscosity = 3,
  kEngineLoading = 4,
  kEngineMolarMass = 5,
  kEngineHeatCapacity = 6,
  kEngineEnthalpy = 7
};
// Whether a kind's calls give one result per component.
inline bool per_component(Kind kind) { return kind == kPerComponent || kind == kEngineLoading; }
enum Type : int32_t { kF64 = 0, kF32 = 1, kI8 = 2, kI32 = 4, kI64 = 5, kU8 = 6, kU64 = 9, kF16 = 10, kF80 = 11 };

struct Loop {
  Evaluate evaluate = nullptr;
  FirstNotAboveZero first_not_above_zero = nullptr;
  ToDouble to_double = nullptr;
};

// An export's address as a data pointer, as the loop takes it.
template <typename Function>
inline const void* address_of(Function function) {
  const void* address;
  static_assert(sizeof function == sizeof address);
  std::memcpy(&address, &function, sizeof address);
  return address;
}

template <typename Function>
inline void look_up(Function* slot, void* address) {
  static_assert(sizeof *slot == sizeof address);
  std::memcpy(slot, &address, sizeof *slot);
}

inline Loop load(const char* path) {
  Loop loop;
#if defined(_WIN32)
  HMODULE handle = LoadLibraryA(path);
  auto lookup = [handle](const char* name) { return reinterpret_cast<void*>(GetProcAddress(handle, name)); };
#else
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  auto lookup = [handle](const char* name) { return dlsym(handle, name); };
#endif
  if (!handle) return loop;
  look_up(&loop.evaluate, lookup("ravodude_arrays_evaluate"));
  look_up(&loop.first_not_above_zero, lookup("ravodude_arrays_first_not_above_zero"));
  look_up(&loop.to_double, lookup("ravodude_arrays_to_double"));
  return loop;
}

}  // namespace ravodude_test::array_loop
