// libFuzzer target: ravodude-eval's command line. The input is split at NUL
// bytes into arguments; reading and checking them must end in a plan, help,
// the version or a UsageError, whatever they hold: no other exception, no
// crash, no sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t most_arguments = 64;
  std::vector<std::string> arguments = {"ravodude-eval"};
  std::string current;
  for (std::size_t i = 0; i < size && arguments.size() < most_arguments; ++i) {
    if (data[i] == 0) {
      arguments.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty() && arguments.size() < most_arguments) arguments.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  try {
    const ravodude_tools::CommandLine command =
        ravodude_tools::read_command_line(static_cast<int>(arguments.size()), argv.data());
    if (command.action == ravodude_tools::CommandLine::Action::run && !command.plan.states) {
      // Every temperature of the plan can be asked for.
      const auto& t = command.plan.temperatures;
      volatile double last = t.at(t.size() - 1);
      (void)last;
    }
  } catch (const ravodude_tools::UsageError&) {
  }
  return 0;
}
