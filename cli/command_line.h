// What ravodude-eval is asked to do, read from its command line and checked
// before any output: the states to evaluate (one temperature, a sweep or a
// file), the component values, the properties to print and how. Loads no
// module and never exits, so that it can be fuzzed; bad input throws
// UsageError, whose message is one sentence for the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sweep.h"

namespace ravodude_tools {

// Bad input: ravodude-eval prints the message on one line and ends with status 2.
struct UsageError {
  std::string message;
};

inline constexpr std::size_t max_components = 3;
inline constexpr std::uint32_t max_points = 1'000'000;

// The printed properties, named as their CSV columns; loading stands for one
// column per component.
enum class Property { molar_mass, heat_capacity, enthalpy, viscosity, loading };
inline constexpr std::string_view property_names[] = {"molar_mass", "heat_capacity", "enthalpy", "viscosity",
                                                      "loading"};

// The options as typed.
struct Options {
  std::optional<std::string> temperature, from, to, step, points, module_path, states, properties, separator;
  std::vector<std::string> composition;
  bool csv = false, version = false, write_records = false;
};

// The temperatures asked for: one, or a sweep.
struct Temperatures {
  double single = 300.0;
  std::optional<Sweep> sweep;

  std::uint32_t size() const { return sweep ? sweep->size() : 1; }
  double at(std::uint32_t i) const { return sweep ? sweep->at(i) : single; }
};

// What to run, checked.
struct Plan {
  Temperatures temperatures;          // unless states is set
  std::vector<double> composition;    // unless states is set
  std::optional<std::string> states;  // a file of states; "-" is standard input
  std::vector<Property> properties;   // in the order they are printed
  bool csv = false, write_records = false;
  char separator = ',';  // of CSV; with ';' the decimal mark is ','
  std::optional<std::string> module_path;
  std::vector<std::string> warnings;  // one line each, for standard error before the table

  bool prints(Property p) const;
};

struct CommandLine {
  enum class Action { run, help, version } action = Action::run;
  std::string help;  // the text of --help
  Plan plan;         // for Action::run
};

// Reads and checks argv[1..argc-1]. Throws UsageError.
CommandLine read_command_line(int argc, const char* const* argv);

// The shortest text that reads back as the same double. A NaN's sign depends
// on the processor, so it is not shown. shortest_into writes it to `out`,
// which has room for shortest_size characters, and returns its length.
inline constexpr std::size_t shortest_size = 32;
std::size_t shortest_into(double v, char* out);
std::string shortest(double v);

}  // namespace ravodude_tools
