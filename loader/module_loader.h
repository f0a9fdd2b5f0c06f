// Loads the ravodude module through the platform's dynamic loader and looks up
// its five entry points by name, as a host does. Shared by ravodude-eval, the
// tests and the benchmarks.
#pragma once

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "ravodude.h"

namespace ravodude_tools {

using SevenArgs = ravodude_property_fn;
using IsothermFn = ravodude_isotherm_fn;

// The header's pointer types fit the routines it declares.
static_assert(std::is_convertible_v<decltype(&SU55IF_PUAVMOLW), SevenArgs>);
static_assert(std::is_convertible_v<decltype(&SU55IF_PUGENTHM), SevenArgs>);
static_assert(std::is_convertible_v<decltype(&SU55IF_PUGHCAPMCV), SevenArgs>);
static_assert(std::is_convertible_v<decltype(&SU55IF_PUGVISC), SevenArgs>);
static_assert(std::is_convertible_v<decltype(&SU55IF_PUGISOC), IsothermFn>);

struct Entries {
  SevenArgs PUAVMOLW = nullptr;
  SevenArgs PUGENTHM = nullptr;
  SevenArgs PUGHCAPMCV = nullptr;
  IsothermFn PUGISOC = nullptr;
  SevenArgs PUGVISC = nullptr;
};

#if defined(_WIN32)
inline constexpr const char* module_file = "ravodude.dll";
#else
inline constexpr const char* module_file = "ravodude.so";
#endif

// The module beside the running program.
inline std::string default_module_path([[maybe_unused]] const char* argv0) {
  std::filesystem::path self;
#if defined(_WIN32)
  char buf[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  if (n > 0 && n < MAX_PATH) self = std::string(buf, n);
#else
  std::error_code ec;
  self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = argv0;
#endif
  return (self.parent_path() / module_file).string();
}

// Loads the module at path; it stays loaded for the life of the process.
// On failure returns nothing and says why in *error.
inline std::optional<Entries> load(const std::string& path, std::string* error) {
#if defined(_WIN32)
  HMODULE handle = LoadLibraryA(path.c_str());
  if (!handle) {
    *error = "cannot load module '" + path + "' (error " + std::to_string(GetLastError()) + ")";
    return std::nullopt;
  }
  auto lookup = [handle](const char* name) { return reinterpret_cast<void*>(GetProcAddress(handle, name)); };
#else
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    *error = "cannot load module '" + path + "': " + (why ? why : "unknown error");
    return std::nullopt;
  }
  auto lookup = [handle](const char* name) { return dlsym(handle, name); };
#endif
  Entries e;
  auto find = [&](auto& slot, const char* name) {
    void* p = lookup(name);
    if (!p && error->empty()) *error = "module '" + path + "' does not export " + name;
    static_assert(sizeof slot == sizeof p);
    std::memcpy(&slot, &p, sizeof slot);
  };
  error->clear();
  find(e.PUAVMOLW, "SU55IF_PUAVMOLW");
  find(e.PUGENTHM, "SU55IF_PUGENTHM");
  find(e.PUGHCAPMCV, "SU55IF_PUGHCAPMCV");
  find(e.PUGISOC, "SU55IF_PUGISOC");
  find(e.PUGVISC, "SU55IF_PUGVISC");
  if (!error->empty()) return std::nullopt;
  return e;
}

}  // namespace ravodude_tools
