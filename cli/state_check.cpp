/*
 * Checks each state before and after evaluation, turning problems into a UsageError or into
 * warnings. inputs refuses a temperature at or below zero when the loadings are printed without
 * --write-records; otherwise it warns once about such a temperature and once about a negative
 * component value. nan_result warns once per property. The flags are members, so a StateCheck used
 * for a whole run warns at most once on each subject, and every message starts with the place of
 * the state when it came from a file.
 */
#include "state_check.h"

#include <algorithm>

#include "command_line.h"

namespace ravodude_tools {

namespace {

// "PLACE: LINE", or the line alone on the command line.
std::string at(Place place, std::string_view separator, const std::string& line) {
  // A Place with no input is a state from the command line, whose messages carry no prefix.
  return place.input.empty() ? line : place.text().append(separator).append(line);
}

std::string component_list(const double* x, std::size_t n) {
  std::string list;
  // Values 0.5 and 0.25 give "0.5, 0.25".
  for (std::size_t i = 0; i < n; ++i) list.append(i ? ", " : "").append(shortest(x[i]));
  return list;
}

}  // namespace

std::string Place::text() const {
  return input.empty() ? std::string() : std::string(input).append(", line ").append(std::to_string(line));
}

StateCheck::StateCheck(const Plan& plan)
    : loadings_(plan.prints(Property::loading)),
      write_records_(plan.write_records),
      warned_nan_(std::size(property_names), false) {}

void StateCheck::inputs(double t, const double* x, std::size_t n, Place place, std::string_view subject,
                        std::vector<std::string>& warnings) {
  // Written as a negation so that a NaN temperature counts as at or below zero too.
  if (!(t > 0.0)) {
    if (loadings_ && !write_records_)
      throw UsageError{at(place, ", field 1: ",
                          std::string(subject) + " " + shortest(t) +
                              " K, at or below zero, where the isotherm gives no loading: give --write-records to "
                              "compute it all the same, or leave the loadings out (--property)")};
    if (!warned_temperature_)
      warnings.push_back(at(place, ": ",
                            std::string("warning: a temperature of ") + shortest(t) +
                                " K, at or below zero, where the formulas give no physical values"));
    warned_temperature_ = true;
  }
  // Only the first negative value is named in the warning.
  const double* negative = std::find_if(x, x + n, [](double v) { return v < 0.0; });
  if (negative != x + n && !warned_component_) {
    warnings.push_back(at(place, ": ",
                          std::string("warning: a negative component value, ") + shortest(*negative) +
                              ", which the formulas take as given"));
    warned_component_ = true;
  }
}

void StateCheck::nan_result(std::size_t property, double t, const double* x, std::size_t n, Place place,
                            std::vector<std::string>& warnings) {
  // A state at or below 0 K already drew the temperature warning in inputs, so its NaN results add
  // none.
  if (!(t > 0.0) || warned_nan_[property]) return;
  warned_nan_[property] = true;
  warnings.push_back(at(place, ": ",
                        std::string("warning: ").append(property_names[property]).append(" is NaN at ") + shortest(t) +
                            " K with the component values " + component_list(x, n) +
                            ": the formulas give no number there in doubles"));
}

}  // namespace ravodude_tools
