// The module under test, loaded once per test program through the dynamic
// loader by its file name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bits.h"
#include "module_loader.h"

namespace ravodude_test {

using ravodude_tools::Entries;

// Aborts the test program when the module cannot be loaded: every test
// depends on it.
inline const Entries& module() {
  static const Entries entries = [] {
    std::string error;
    const auto loaded = ravodude_tools::load(RAVODUDE_MODULE_PATH, &error);
    if (!loaded) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    return *loaded;
  }();
  return entries;
}

}  // namespace ravodude_test
