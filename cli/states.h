// States for ravodude-eval read from text, one a line: a temperature and one
// to three component values, separated by commas or by spaces and tabs. '#'
// starts a comment that runs to the end of the line; blank lines are skipped,
// and the first line with fields is a header when its first field is not a
// number. Lines are read one at a time, so any number of them takes the same
// memory. Loads no module and never exits, so that it can be fuzzed.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>

#include "command_line.h"

namespace ravodude_tools {

struct State {
  double t = 0;
  std::array<double, max_components> x{};
  std::size_t n = 0;       // the component values given, 1 to max_components
  std::uint64_t line = 0;  // the state's line in the input, counted from 1
};

class StatesReader {
 public:
  // `name` names the input in messages.
  StatesReader(std::istream& in, std::string name) : in_(in), name_(std::move(name)) {}

  // The next state into `state`; false at the end of the input. A line that
  // is not a state throws UsageError, naming the line and the field: a field
  // that is not a finite number, an empty field between commas, too few or
  // too many fields.
  bool next(State& state);

  // "NAME, line N": where a message about the state of line N points.
  std::string where(std::uint64_t line) const;

 private:
  std::istream& in_;
  std::string name_;
  std::string text_;
  std::uint64_t line_ = 0;
  bool seen_fields_ = false;
};

}  // namespace ravodude_tools
