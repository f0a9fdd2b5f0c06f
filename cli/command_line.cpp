#include "command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace ravodude_tools {

namespace {

constexpr const char* program = "ravodude-eval";

std::string list_of_properties() {
  std::string list;
  for (std::string_view name : property_names) list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

std::string footer() {
  return "A sweep runs from --from to --to by --step, or over --points evenly spaced\n"
         "temperatures, at most " + std::to_string(max_points) + ". Each temperature is the double nearest the exact\n"
         "decimal value of from + i * step (or from + i * (to - from) / (points - 1)).\n"
         "The end is included when a step reaches it within a 10^-9 part of a step;\n"
         "the last temperature is then the end itself. A negative step sweeps down.\n"
         "\n"
         "--states reads one state a line: a temperature and one to three component\n"
         "values, separated by commas or spaces; '#' starts a comment, and a first\n"
         "line that does not start with a number is a header. A state with fewer\n"
         "components leaves the loadings it lacks empty. Rows are printed as they are\n"
         "read: a bad line ends the program after the rows before it.\n"
         "\n"
         "--property takes a comma-separated list of " + list_of_properties() + ";\n"
         "the temperature is always the first column.\n"
         "\n"
         "Units: temperatures in kelvin. The tables name no other unit; the model,\n"
         "with what each result's unit follows from, is docs/model.md.\n"
         "\n"
         "Temperatures at or below 0 K, NaN and infinities are refused: the formulas\n"
         "are not meant for them. When no loading is printed, a temperature at or\n"
         "below zero is computed with a warning; when loadings are printed it needs\n"
         "--write-records, and the module then writes its diagnostic records, which\n"
         "ravodude-eval sends to standard error. A negative component value is\n"
         "computed with a warning. Standard output holds only the table.\n"
         "\n"
         "Exit status: 0 on success, 1 when the output cannot be written, 2 for bad\n"
         "input or a module that cannot be loaded, 38 when the module cannot write a\n"
         "diagnostic record (standard error on a full disk, for instance), which ends\n"
         "the process at once. When the reader of the table goes away, as head does,\n"
         "the program ends quietly by SIGPIPE (on Windows, status 1).";
}

std::string times_given(int times) {
  return times == 2 ? std::string("twice") : std::to_string(times) + " times";
}

// An argument that names an option, as opposed to a value: "-" (standard
// input) and negative numbers are values.
bool names_option(std::string_view arg) {
  return arg.size() > 1 && arg[0] == '-' && !(std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.');
}

enum class Takes { nothing, one_value, values };

struct OptionRule {
  std::string_view short_name;  // empty when there is none
  std::string_view long_name;
  Takes takes;
  std::string_view value_kind;  // how --help names the value
  std::string_view description;
  std::optional<std::string> Options::*value = nullptr;  // where a single value goes
  bool Options::*flag = nullptr;                         // a flag's; none for --help
};

// The options, in the order --help lists them; the component values are
// counted in Options::composition_given.
constexpr OptionRule option_rules[] = {
    {"-h", "--help", Takes::nothing, "", "Print this help message and exit"},
    {"-t", "--temperature", Takes::one_value, "FLOAT", "Temperature in kelvin (default 300)", &Options::temperature},
    {"-x", "--composition", Takes::values, "FLOAT ...", "One to three component values (default 0.2 0.3 0.5)"},
    {"", "--from", Takes::one_value, "FLOAT", "Start of a temperature sweep, in kelvin", &Options::from},
    {"", "--to", Takes::one_value, "FLOAT", "End of the sweep, in kelvin", &Options::to},
    {"", "--step", Takes::one_value, "FLOAT", "Temperature step of the sweep, in kelvin", &Options::step},
    {"", "--points", Takes::one_value, "INT", "Number of temperatures of the sweep, ends included", &Options::points},
    {"", "--states", Takes::one_value, "FILE", "Read the states from a file ('-': standard input)", &Options::states},
    {"", "--property", Takes::one_value, "NAMES", "Print only these properties (NAME,NAME...)",
     &Options::properties},
    {"", "--write-records", Takes::nothing, "",
     "Compute loadings at or below 0 K; the module's records go to standard error", nullptr,
     &Options::write_records},
    {"", "--csv", Takes::nothing, "", "Write CSV instead of an aligned table", nullptr, &Options::csv},
    {"", "--module", Takes::one_value, "PATH", "Module to load (default: ravodude beside this program)",
     &Options::module_path},
    {"", "--version", Takes::nothing, "", "Print the version and exit", nullptr, &Options::version},
};

std::string help_text() {
  constexpr std::size_t name_width = 28;
  std::string text =
      "Evaluates the properties of a mixture of up to three components through the\n"
      "ravodude module, at one temperature, over a sweep of temperatures, or for\n"
      "states read from a file. The model is described in docs/model.md.\n"
      "Usage: " + std::string(program) + " [OPTIONS]\n"
      "\n"
      "Options:\n";
  for (const OptionRule& rule : option_rules) {
    std::string name = rule.short_name.empty() ? std::string() : std::string(rule.short_name) + ",";
    name += rule.long_name;
    if (!rule.value_kind.empty()) name += " " + std::string(rule.value_kind);
    name.resize(std::max(name.size() + 1, name_width), ' ');
    text += "  " + name + std::string(rule.description) + "\n";
  }
  return text + "\n" + footer() + "\n";
}

Temperatures temperatures(const Options& o) {
  if (o.from.has_value() != o.to.has_value())
    throw UsageError{o.from ? "a sweep needs --to as well as --from" : "--to needs --from"};
  if ((o.step || o.points) && !o.from)
    throw UsageError{std::string(o.step ? "--step" : "--points") + " needs --from and --to"};
  Temperatures t;
  if (!o.from) {
    if (o.temperature) t.single = parse_double(*o.temperature, "the temperature");
    if (!std::isfinite(t.single)) throw UsageError{"the temperature must be a finite number, not '" + *o.temperature + "'"};
    return t;
  }
  if (o.temperature) throw UsageError{"-t gives one temperature and cannot be combined with a sweep (--from, --to)"};
  if (o.step && o.points) throw UsageError{"--step and --points cannot be combined: give one of them"};
  if (!o.step && !o.points) throw UsageError{"a sweep needs --step or --points"};
  try {
    t.sweep = o.step ? Sweep::by_step(*o.from, *o.to, *o.step, max_points)
                     : Sweep::by_points(*o.from, *o.to, *o.points, max_points);
  } catch (const SweepError& e) {
    throw UsageError{e.message};
  }
  return t;
}

std::vector<double> components(const Options& o) {
  if (o.composition_given > 1)
    throw UsageError{"--composition was given " + times_given(o.composition_given) +
                     "; give its values once, as in -x 0.2 0.3 0.5"};
  if (o.composition.size() > max_components)
    throw UsageError{"--composition takes one to three component values, not " + std::to_string(o.composition.size())};
  std::vector<double> x;
  for (const std::string& v : o.composition) {
    const double value = parse_double(v, "the component value");
    if (!std::isfinite(value)) throw UsageError{"a component value must be a finite number, not '" + v + "'"};
    x.push_back(value);
  }
  if (x.empty()) x = {0.2, 0.3, 0.5};
  return x;
}

std::vector<Property> properties(const std::optional<std::string>& list) {
  std::vector<Property> chosen;
  if (!list) {
    for (std::size_t i = 0; i < std::size(property_names); ++i) chosen.push_back(static_cast<Property>(i));
    return chosen;
  }
  std::string_view rest = *list;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view name = rest.substr(0, comma);
    const auto* known = std::find(std::begin(property_names), std::end(property_names), name);
    if (known == std::end(property_names))
      throw UsageError{"--property: there is no property '" + std::string(name) + "'; the properties are " +
                       list_of_properties()};
    const auto p = static_cast<Property>(known - std::begin(property_names));
    if (std::find(chosen.begin(), chosen.end(), p) != chosen.end())
      throw UsageError{"--property names " + std::string(name) + " twice"};
    chosen.push_back(p);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return chosen;
}

// Every state of a single temperature or a sweep, checked before any output.
// A sweep is monotonic, so its ends hold its lowest temperature.
void check_states(Plan& plan) {
  const Temperatures& t = plan.temperatures;
  const double lowest = std::min(t.at(0), t.at(t.size() - 1));
  if (!(lowest > 0.0)) {
    if (plan.prints(Property::loading) && !plan.write_records)
      throw UsageError{no_loading_at(t.sweep ? "the sweep reaches" : "the temperature is", lowest)};
    plan.warnings.push_back(warning_temperature_not_above_zero(lowest));
  }
  const auto negative = std::find_if(plan.composition.begin(), plan.composition.end(),
                                     [](double x) { return x < 0.0; });
  if (negative != plan.composition.end()) plan.warnings.push_back(warning_negative_component(*negative));
}

}  // namespace

double parse_double(std::string_view text, std::string_view what) {
  double value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range)
    throw UsageError{std::string(what) + " is out of the range of a double: '" + std::string(text) + "'"};
  if (ec != std::errc() || end != last || first == last)
    throw UsageError{std::string(what) + " is not a number: '" + std::string(text) + "'"};
  return value;
}

bool Plan::prints(Property p) const { return std::find(properties.begin(), properties.end(), p) != properties.end(); }

std::size_t shortest_into(double v, char* out) {
  if (std::isnan(v)) {
    std::memcpy(out, "nan", 3);
    return 3;
  }
  return static_cast<std::size_t>(std::to_chars(out, out + shortest_size, v).ptr - out);
}

std::string shortest(double v) {
  char text[shortest_size];
  return {text, shortest_into(v, text)};
}

std::string no_loading_at(std::string_view subject, double t) {
  return std::string(subject) + " " + shortest(t) +
         " K, at or below zero, where the isotherm gives no loading: give --write-records to compute it all the "
         "same, or leave the loadings out (--property)";
}

std::string warning_temperature_not_above_zero(double t) {
  return "warning: a temperature of " + shortest(t) + " K, at or below zero, where the formulas give no physical values";
}

std::string warning_negative_component(double x) {
  return "warning: a negative component value, " + shortest(x) + ", which the formulas take as given";
}

CommandLine read_command_line(int argc, const char* const* argv) {
  Options o;
  int times[std::size(option_rules)] = {};  // how many times each single-value option appeared
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!names_option(arg))
      throw UsageError{"'" + std::string(arg) + "' is not an option; values follow their option, as in -t " +
                       std::string(arg) + " (see --help)"};
    // --name=value, or -n followed at once by its value.
    const bool is_long = arg.starts_with("--");
    const std::size_t name_end = is_long ? std::min(arg.find('='), arg.size()) : 2;
    const std::string_view name = arg.substr(0, name_end);
    const auto rule = std::find_if(std::begin(option_rules), std::end(option_rules), [name](const OptionRule& r) {
      return r.long_name == name || (!r.short_name.empty() && r.short_name == name);
    });
    if (rule == std::end(option_rules)) throw UsageError{"there is no option " + std::string(arg) + " (see --help)"};
    const std::string long_name(rule->long_name);
    const bool attached = name_end < arg.size();
    if (rule->takes == Takes::nothing) {
      if (attached) throw UsageError{long_name + " takes no value"};
      if (rule->flag == nullptr) {  // --help: what follows is not read
        CommandLine command;
        command.action = CommandLine::Action::help;
        command.help = help_text();
        return command;
      }
      o.*rule->flag = true;
      continue;
    }
    // The first value is taken whatever it looks like: -t -5 is a temperature.
    std::string value;
    if (attached) {
      value = arg.substr(is_long ? name_end + 1 : name_end);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      throw UsageError{long_name + " needs a value"};
    }
    if (rule->takes == Takes::one_value) {
      ++times[rule - std::begin(option_rules)];
      o.*rule->value = std::move(value);
      continue;
    }
    // The component values: the first, then the arguments up to the next option.
    ++o.composition_given;
    o.composition = {std::move(value)};
    while (i + 1 < argc && !names_option(argv[i + 1])) o.composition.emplace_back(argv[++i]);
  }
  for (std::size_t k = 0; k < std::size(option_rules); ++k) {
    if (times[k] > 1)
      throw UsageError{std::string(option_rules[k].long_name) + " was given " + times_given(times[k]) +
                       "; give it once"};
  }

  CommandLine command;
  if (o.version) {
    command.action = CommandLine::Action::version;
    return command;
  }

  Plan& plan = command.plan;
  plan.csv = o.csv;
  plan.write_records = o.write_records;
  plan.module_path = o.module_path;
  plan.properties = properties(o.properties);
  if (o.states) {
    for (const auto& [given, name] : {std::pair{o.temperature.has_value(), "-t"}, std::pair{o.from.has_value(), "--from"},
                                      std::pair{o.to.has_value(), "--to"}, std::pair{o.step.has_value(), "--step"},
                                      std::pair{o.points.has_value(), "--points"},
                                      std::pair{o.composition_given > 0, "-x"}}) {
      if (given) throw UsageError{std::string(name) + " cannot be combined with --states, whose lines give the states"};
    }
    if (o.states->empty()) throw UsageError{"--states needs a file name, or - for standard input"};
    plan.states = o.states;
    return command;
  }
  plan.temperatures = temperatures(o);
  plan.composition = components(o);
  check_states(plan);
  return command;
}

}  // namespace ravodude_tools
