// libFuzzer target: the states that ravodude-eval reads from a file. Any
// bytes must give states and then the end, or a UsageError that names a
// line: no other exception, no crash, no sanitizer report. Every state read
// is a finite temperature with one to three finite component values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "states.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  ravodude_tools::StatesReader reader(in, "fuzz");
  ravodude_tools::State state;
  std::uint64_t last_line = 0;
  try {
    while (reader.next(state)) {
      bool sound =
          std::isfinite(state.t) && state.n >= 1 && state.n <= ravodude_tools::max_components && state.line > last_line;
      for (std::size_t i = 0; i < state.n; ++i) sound = sound && std::isfinite(state.x[i]);
      if (!sound) std::abort();
      last_line = state.line;
    }
  } catch (const ravodude_tools::UsageError& e) {
    if (e.message.rfind("fuzz, line ", 0) != 0) std::abort();
  }
  return 0;
}
