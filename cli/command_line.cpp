/*
 * Turns the program's arguments into a CommandLine that asks for help, for the version, or for a
 * Plan of what to evaluate. One table of option rules drives both the parsing and the help text:
 * read_command_line matches each argument to a rule, stores its value in Options through the
 * rule's member pointer and counts how often each rule appeared. Once every argument is read, it
 * refuses repeated valued options and builds the Plan, either from a --states file or from a
 * single temperature or sweep plus a composition, which are checked before any output. Every
 * mistake in the arguments is thrown as UsageError.
 */
#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "number.h"
#include "state_check.h"

namespace ravodude_tools {

namespace {

constexpr const char* program = "ravodude-eval";

std::string list_of_properties() {
  std::string list;
  // The separator is appended only once the list is non-empty, so names A and B give "A, B" with
  // no leading comma.
  for (std::string_view name : property_names) list.append(list.empty() ? "" : ", ").append(name);
  return list;
}

std::string footer() {
  std::string text =
      "A sweep runs from --from to --to by --step, or over --points evenly spaced\n"
      "temperatures, at most ";
  return text.append(std::to_string(max_points))
      .append(
          ". Each temperature is the double nearest the exact\n"
          "decimal value of from + i * step (or from + i * (to - from) / (points - 1)).\n"
          "The end is included when a step reaches it within a 10^-9 part of a step;\n"
          "the last temperature is then the end itself. A negative step sweeps down.\n"
          "\n"
          "--states reads one state a line: a temperature and one to three component\n"
          "values, separated by commas, semicolons, tabs or blanks, one of them per\n"
          "file; with semicolons the decimal mark is a comma. Fields may be quoted,\n"
          "empty cells at the end of a row are absent components, '#' starts a\n"
          "comment, and a first line with no number among its fields is a header.\n"
          "Lines end in LF, CR LF or CR. Rows are printed as they are read: a bad\n"
          "line ends the program after the rows before it.\n"
          "\n"
          "--property takes a comma-separated list of ")
      .append(list_of_properties())
      .append(
          ",\n"
          "printed in the order given after the temperature, which is always the\n"
          "first column.\n"
          "\n"
          "Units: temperatures in kelvin. The tables name no other unit; the model,\n"
          "with what each result's unit follows from, is docs/model.md, in the top\n"
          "folder of the tarball or the ZIP, or in /usr/share/doc/ravodude/ from the\n"
          "Debian package.\n"
          "\n"
          "NaN and infinities are refused. A temperature at or below 0 K is computed\n"
          "with a warning when no loading is printed; when loadings are printed it is\n"
          "refused unless --write-records is given, and the module then writes its\n"
          "diagnostic records, which ravodude-eval sends to standard error. A negative\n"
          "component value is computed with a warning, and so is a NaN result above\n"
          "0 K. Standard output holds only the table.\n"
          "\n"
          "Exit status: 0 on success, 1 when the output cannot be written, 2 for bad\n"
          "input or a module that cannot be loaded, 38 when the module cannot write a\n"
          "diagnostic record (standard error on a full disk, for instance), which ends\n"
          "the process at once. When the reader of the table goes away, as head does,\n"
          "the program ends quietly by SIGPIPE (on Windows, status 1).");
}

// Gives "twice" for 2 and "3 times" for 3; it is only reached with counts of 2 or more.
std::string times_given(int times) { return times == 2 ? std::string("twice") : std::to_string(times) + " times"; }

enum class Does { show_help, set_flag, take_value, take_values };

struct OptionRule {
  // An empty short name never matches an argument, because rule_named refuses arguments shorter
  // than two characters.
  std::string_view short_name;  // empty when there is none
  std::string_view long_name;
  Does does;
  std::string_view value_kind;  // how --help names the value
  std::string_view description;
  // A pointer to an Options member, so one loop can store any option's value without a branch per
  // option.
  std::optional<std::string> Options::*value = nullptr;  // for take_value
  bool Options::*flag = nullptr;                         // for set_flag
  // Set on -t, -x, --from, --to, --step and --points; read_command_line refuses any of them next
  // to --states.
  bool gives_states = false;                             // gives the states, which a --states file gives instead
};

// The options, in the order --help lists them.
constexpr OptionRule option_rules[] = {
    {"-h", "--help", Does::show_help, "", "Print this help message and exit"},
    {"-t", "--temperature", Does::take_value, "FLOAT", "Temperature in kelvin (default 300)", &Options::temperature,
     nullptr, true},
    {"-x", "--composition", Does::take_values, "FLOAT ...", "One to three component values (default 0.2 0.3 0.5)",
     nullptr, nullptr, true},
    {"", "--from", Does::take_value, "FLOAT", "Start of a temperature sweep, in kelvin", &Options::from, nullptr, true},
    {"", "--to", Does::take_value, "FLOAT", "End of the sweep, in kelvin", &Options::to, nullptr, true},
    {"", "--step", Does::take_value, "FLOAT", "Temperature step of the sweep, in kelvin", &Options::step, nullptr,
     true},
    {"", "--points", Does::take_value, "INT", "Number of temperatures of the sweep, ends included", &Options::points,
     nullptr, true},
    {"", "--states", Does::take_value, "FILE", "Read the states from a file ('-': standard input)", &Options::states},
    {"", "--property", Does::take_value, "NAMES", "Print only these properties (NAME,NAME...)", &Options::properties},
    {"", "--write-records", Does::set_flag, "",
     "Compute loadings at or below 0 K; the module's records go to standard error", nullptr, &Options::write_records},
    {"", "--csv", Does::set_flag, "", "Write CSV instead of an aligned table", nullptr, &Options::csv},
    {"", "--separator", Does::take_value, "CHAR", "The separator of --csv: ',' (default) or ';' with decimal commas",
     &Options::separator},
    {"", "--module", Does::take_value, "PATH", "Module to load (default: ravodude beside this program)",
     &Options::module_path},
    {"", "--version", Does::set_flag, "", "Print the version and exit", nullptr, &Options::version},
};

// The rule an argument names, with its value joined (--name=value, -nVALUE),
// or null.
const OptionRule* rule_named(std::string_view arg) {
  const bool is_long = arg.starts_with("--");
  // For a long option the name ends at '=', so "--from=250" gives "--from"; a short option is its
  // first two characters, so "-t300" gives "-t" with "300" attached.
  const std::string_view name = arg.substr(0, is_long ? std::min(arg.find('='), arg.size()) : 2);
  // The size check keeps an empty argument from matching a rule whose empty short name would equal
  // the empty name.
  for (const OptionRule& r : option_rules)
    if (arg.size() > 1 && (r.long_name == name || r.short_name == name)) return &r;
  return nullptr;
}

// An argument meant as an option rather than a value: one the table names,
// or a word that starts with '-' and is no number, which the table lacks.
// "-" (standard input), -5 and -inf are values.
bool is_option_word(std::string_view arg) {
  return rule_named(arg) != nullptr || (arg.size() > 1 && arg[0] == '-' && !is_number_syntax(arg));
}

// The name a message gives an option: its short one when it has one.
std::string_view spoken(const OptionRule& r) { return r.short_name.empty() ? r.long_name : r.short_name; }

// Converts a NumberError into a UsageError, so that callers handle a single exception type for bad
// input.
double parse_double(std::string_view text, std::string_view what) {
  try {
    return finite_double(text, what);
  } catch (const NumberError& e) {
    throw UsageError{e.message};
  }
}

std::string help_text() {
  constexpr std::size_t name_width = 28;
  std::string text =
      "Evaluates the properties of a mixture of up to three components through the\n"
      "ravodude module, at one temperature, over a sweep of temperatures, or for\n"
      "states read from a file. The model is described in docs/model.md.\n"
      "Usage: ";
  text.append(program).append(" [OPTIONS]\n\nOptions:\n");
  for (const OptionRule& rule : option_rules) {
    std::string name(rule.short_name);
    if (!name.empty()) name += ',';
    name += rule.long_name;
    if (!rule.value_kind.empty()) name.append(" ").append(rule.value_kind);
    // Pads the name to 28 characters, or one past its length when it is longer, so a description
    // is never glued to its name; "-t,--temperature FLOAT" has 22 characters and gains 6 blanks.
    name.resize(std::max(name.size() + 1, name_width), ' ');
    text.append("  ").append(name).append(rule.description).append("\n");
  }
  return text.append("\n").append(footer()).append("\n");
}

Temperatures temperatures(const Options& o) {
  // Refuses a lone --from or a lone --to before anything else, so the message names the missing
  // end.
  if (o.from.has_value() != o.to.has_value())
    throw UsageError{o.from ? "a sweep needs --to as well as --from" : "--to needs --from"};
  // --step or --points without --from is reported here; without --to, the check above has already
  // fired.
  if ((o.step || o.points) && !o.from)
    throw UsageError{std::string(o.step ? "--step" : "--points") + " needs --from and --to"};
  Temperatures t;
  if (!o.from) {
    // Without -t, single stays unset and no default is supplied here.
    if (o.temperature) t.single = parse_double(*o.temperature, "the temperature");
    return t;
  }
  if (o.temperature) throw UsageError{"-t gives one temperature and cannot be combined with a sweep (--from, --to)"};
  if (o.step && o.points) throw UsageError{"--step and --points cannot be combined: give one of them"};
  if (!o.step && !o.points) throw UsageError{"a sweep needs --step or --points"};
  try {
    // Sweep errors, such as too many points, are rethrown as usage errors.
    t.sweep = o.step ? Sweep::by_step(*o.from, *o.to, *o.step, max_points)
                     : Sweep::by_points(*o.from, *o.to, *o.points, max_points);
  } catch (const SweepError& e) {
    throw UsageError{e.message};
  }
  return t;
}

std::vector<double> components(const Options& o) {
  // The count is checked before any value is parsed, so four values are refused for their number
  // even when one of them is malformed.
  if (o.composition.size() > max_components)
    throw UsageError{std::string("--composition takes one to three component values, not ") +
                     std::to_string(o.composition.size())};
  std::vector<double> x;
  for (const std::string& v : o.composition) x.push_back(parse_double(v, "the component value"));
  // Only reached when -x was not given, since -x always brings at least one value.
  if (x.empty()) x = {0.2, 0.3, 0.5};
  return x;
}

std::vector<Property> properties(const std::optional<std::string>& list) {
  std::vector<Property> chosen;
  if (!list) {
    // With no --property, every property is printed in the order of property_names.
    for (std::size_t i = 0; i < std::size(property_names); ++i) chosen.push_back(static_cast<Property>(i));
    return chosen;
  }
  std::string_view rest = *list;
  while (true) {
    const std::size_t comma = rest.find(',');
    std::string_view name = rest.substr(0, comma);
    // Only leading blanks are removed: "A, B" gives "B", but "A ,B" gives the unknown name "A ".
    // An empty list, or a trailing comma, gives an empty name and is refused.
    name.remove_prefix(std::min(name.find_first_not_of(" \t"), name.size()));  // blanks after a comma
    const auto* known = std::find(std::begin(property_names), std::end(property_names), name);
    if (known == std::end(property_names))
      throw UsageError{std::string("--property: there is no property '").append(name).append("'; the properties are ") +
                       list_of_properties()};
    const auto p = static_cast<Property>(known - std::begin(property_names));
    // A property named twice is an error rather than a second column.
    if (std::find(chosen.begin(), chosen.end(), p) != chosen.end())
      throw UsageError{std::string("--property names ").append(name).append(" twice")};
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
  // Only the lowest temperature is checked, since the check's warnings and refusals concern
  // temperatures at or below 0 K.
  StateCheck(plan).inputs(std::min(t.at(0), t.at(t.size() - 1)), plan.composition.data(), plan.composition.size(), {},
                          t.sweep ? "the sweep reaches" : "the temperature is", plan.warnings);
}

char csv_separator(const std::optional<std::string>& given, bool csv) {
  // With no --separator the comma is used, even when --csv is absent.
  if (!given) return ',';
  if (!csv) throw UsageError{"--separator is the separator of CSV: give --csv as well"};
  if (*given != "," && *given != ";") throw UsageError{std::string("--separator is ',' or ';', not ") + quoted(*given)};
  // The value has been checked to be exactly "," or ";", so its first character is the whole of
  // it.
  return (*given)[0];
}

}  // namespace

bool Plan::prints(Property p) const { return std::find(properties.begin(), properties.end(), p) != properties.end(); }

std::size_t shortest_into(double v, char* out) {
  // NaN is written by hand as "nan" because to_chars writes a negative NaN as "-nan"; no
  // terminator is written, and the caller uses the returned length.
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

CommandLine read_command_line(int argc, const char* const* argv) {
  Options o;
  // Indexed by a rule's position in option_rules, which is also how the repeat check after the
  // loop finds each rule.
  int times[std::size(option_rules)] = {};  // how many times each option appeared
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const OptionRule* rule = rule_named(arg);
    // A word that looks like an option but is not in the table gets a different message from a
    // stray value such as "300".
    if (rule == nullptr && is_option_word(arg))
      throw UsageError{std::string("there is no option ").append(arg).append(" (see --help)")};
    if (rule == nullptr)
      throw UsageError{std::string("'")
                           .append(arg)
                           .append("' is not an option; values follow their option, as in -t ")
                           .append(arg)
                           .append(" (see --help)")};
    // Counted before the value is read, so a repeated option is caught even when its value is the
    // same.
    ++times[rule - std::begin(option_rules)];
    const std::string long_name(rule->long_name);
    // --name=value, or -n followed at once by its value.
    const std::size_t name_end = arg.starts_with("--") ? std::min(arg.find('='), arg.size()) : 2;
    const bool attached = name_end < arg.size();
    switch (rule->does) {
      // Returns at once, so later arguments, even bad ones or repeats, are neither read nor
      // reported.
      case Does::show_help: {  // what follows is not read
        if (attached) throw UsageError{long_name + " takes no value"};
        CommandLine command;
        command.action = CommandLine::Action::help;
        command.help = help_text();
        return command;
      }
      case Does::set_flag:
        if (attached) throw UsageError{long_name + " takes no value"};
        o.*rule->flag = true;
        continue;
      case Does::take_value:
      case Does::take_values:
        break;
    }
    // The first value is taken whatever it looks like: -t -5 is a temperature.
    std::string value;
    if (attached) {
      // A long option skips the '=', a short one starts right after its two characters: "-t300"
      // gives "300".
      value = arg.substr(arg.starts_with("--") ? name_end + 1 : name_end);
    } else if (i + 1 < argc) {
      // The next argument is taken whatever it looks like, including something such as "--csv".
      value = argv[++i];
    } else {
      throw UsageError{long_name + " needs a value"};
    }
    if (rule->does == Does::take_value) {
      o.*rule->value = std::move(value);
      continue;
    }
    // The component values: the first, then the arguments up to the next option.
    o.composition = {std::move(value)};
    while (i + 1 < argc && !is_option_word(argv[i + 1])) o.composition.emplace_back(argv[++i]);
  }
  // Flags may be repeated; an option with a value may not.
  for (std::size_t k = 0; k < std::size(option_rules); ++k) {
    const OptionRule& rule = option_rules[k];
    // Flags may repeat; a valued option given twice is refused even when both values agree.
    if (times[k] < 2 || rule.does == Does::set_flag) continue;
    const std::string given = std::string(rule.long_name).append(" was given ").append(times_given(times[k]));
    throw UsageError{rule.does == Does::take_values ? given + "; give its values once, as in -x 0.2 0.3 0.5"
                                                    : given + "; give it once"};
  }

  CommandLine command;
  // --version wins over every later check: a bad --separator or --property is not reported with
  // it, though a repeated valued option already has been.
  if (o.version) {
    command.action = CommandLine::Action::version;
    return command;
  }

  Plan& plan = command.plan;
  plan.csv = o.csv;
  plan.separator = csv_separator(o.separator, o.csv);
  plan.write_records = o.write_records;
  plan.module_path = o.module_path;
  plan.properties = properties(o.properties);
  if (o.states) {
    for (std::size_t k = 0; k < std::size(option_rules); ++k) {
      // The message uses the option's short name when it has one, so it says "-t", not
      // "--temperature".
      if (times[k] > 0 && option_rules[k].gives_states)
        throw UsageError{std::string(spoken(option_rules[k]))
                             .append(" cannot be combined with --states, whose lines give the states")};
    }
    // Catches "--states=" and an empty quoted argument, which would otherwise name no file.
    if (o.states->empty()) throw UsageError{"--states needs a file name, or - for standard input"};
    plan.states = o.states;
    // Returns before temperatures and composition are built, so check_states does not run when
    // states come from a file.
    return command;
  }
  plan.temperatures = temperatures(o);
  plan.composition = components(o);
  // Runs before the Plan is returned, so bad states are refused and warnings are collected before
  // any table is printed.
  check_states(plan);
  return command;
}

}  // namespace ravodude_tools
