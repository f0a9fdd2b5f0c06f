#include "command_line.h"

#include <CLI/CLI.hpp>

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

// CLI11's own messages, said in this tool's words.
std::string parse_error_message(const CLI::App& app, const CLI::ParseError& e) {
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    const std::vector<std::string> extra = app.remaining();
    const std::string first = extra.empty() ? std::string() : extra.front();
    if (!first.empty() && first[0] == '-') return "there is no option " + first + " (see --help)";
    return "'" + first + "' is not an option; values follow their option, as in -t " + first + " (see --help)";
  }
  // A single-value option given again: CLI11 would say it lacks a value.
  for (const CLI::Option* opt : app.get_options()) {
    if (opt->get_items_expected_max() == 1 && opt->count() > 1) {
      const std::size_t times = opt->count();
      return opt->get_name() + " was given " + (times == 2 ? std::string("twice") : std::to_string(times) + " times") +
             "; give it once";
    }
  }
  // The other errors name the option whose value is missing or unwanted.
  const std::string what = e.what();
  const auto names = [&what](const std::string& name) {
    for (auto at = what.find(name); at != std::string::npos; at = what.find(name, at + 1)) {
      const std::size_t after = at + name.size();
      if (after == what.size() || !(std::isalnum(static_cast<unsigned char>(what[after])) || what[after] == '-'))
        return true;
    }
    return false;
  };
  for (const CLI::Option* opt : app.get_options()) {
    const std::string name = opt->get_name();
    if (names(name)) return opt->get_type_name().empty() ? name + " takes no value" : name + " needs a value";
  }
  return "cannot read the command line (see --help)";
}

std::string times_given(int times) {
  return times == 2 ? std::string("twice") : std::to_string(times) + " times";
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
  CLI::App app{"Evaluates the properties of a mixture of up to three components through the\n"
               "ravodude module, at one temperature, over a sweep of temperatures, or for\n"
               "states read from a file. The model is described in docs/model.md.",
               program};
  app.get_formatter()->column_width(30);
  app.footer(footer());
  Options o;
  app.add_option("-t,--temperature", o.temperature, "Temperature in kelvin (default 300)")->type_name("FLOAT");
  app.add_option_function<std::vector<std::string>>(
         "-x,--composition",
         [&o](const std::vector<std::string>& values) {
           ++o.composition_given;
           o.composition = values;
         },
         "One to three component values (default 0.2 0.3 0.5)")
      ->type_name("FLOAT")
      ->expected(1, CLI::detail::expected_max_vector_size)
      ->trigger_on_parse();
  app.add_option("--from", o.from, "Start of a temperature sweep, in kelvin")->type_name("FLOAT");
  app.add_option("--to", o.to, "End of the sweep, in kelvin")->type_name("FLOAT");
  app.add_option("--step", o.step, "Temperature step of the sweep, in kelvin")->type_name("FLOAT");
  app.add_option("--points", o.points, "Number of temperatures of the sweep, ends included")->type_name("INT");
  app.add_option("--states", o.states, "Read the states from a file ('-': standard input)")->type_name("FILE");
  app.add_option("--property", o.properties, "Print only these properties (NAME,NAME...)")->type_name("NAMES");
  app.add_flag("--write-records", o.write_records,
               "Compute loadings at or below 0 K; the module's records go to standard error");
  app.add_flag("--csv", o.csv, "Write CSV instead of an aligned table");
  app.add_option("--module", o.module_path, "Module to load (default: ravodude beside this program)")
      ->type_name("PATH");
  app.add_flag("--version", o.version, "Print the version and exit");

  CommandLine command;
  try {
    // CLI11 takes a non-const argv; it reads it only.
    app.parse(argc, const_cast<char**>(argv));
  } catch (const CLI::CallForHelp&) {
    command.action = CommandLine::Action::help;
    command.help = app.help();
    return command;
  } catch (const CLI::ParseError& e) {
    throw UsageError{parse_error_message(app, e)};
  }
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
