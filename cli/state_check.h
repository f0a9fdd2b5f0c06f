// The one check of the states ravodude-eval evaluates, whether they come from
// -t and -x, a sweep or a file: what is refused, and what is computed with a
// warning. Each kind of warning is given once, for the first state that
// draws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ravodude_tools {

struct Plan;

// Where a state comes from, for messages: a line of a named input, or the
// command line. Made into text only for a message.
struct Place {
  std::string_view input;  // empty on the command line
  std::uint64_t line = 0;

  // "NAME, line N"; empty on the command line.
  std::string text() const;
};

class StateCheck {
 public:
  explicit StateCheck(const Plan& plan);

  // Checks the inputs of a state, or of a sweep by its lowest temperature,
  // from `place`; `subject` says what reaches t ("the temperature is", "the sweep
  // reaches"). A temperature at or below zero is refused when loadings are
  // printed without --write-records (UsageError), and otherwise warned
  // about, as is a negative component value. New warnings are appended to
  // `warnings`, one line each.
  void inputs(double t, const double* x, std::size_t n, Place place, std::string_view subject,
              std::vector<std::string>& warnings);

  // A NaN result of a state whose temperature is above zero, where the
  // formulas are meant to give numbers: one warning per property.
  void nan_result(std::size_t property, double t, const double* x, std::size_t n, Place place,
                  std::vector<std::string>& warnings);

 private:
  bool loadings_, write_records_;
  bool warned_temperature_ = false, warned_component_ = false;
  std::vector<bool> warned_nan_;
};

}  // namespace ravodude_tools
