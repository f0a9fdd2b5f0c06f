// ravodude-eval: loads the ravodude module through the dynamic loader, as a
// simulation host does, and prints every property of a mixture at one
// temperature or over a range of temperatures.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include "module_loader.h"
#include "sweep.h"

namespace {

constexpr const char* program = "ravodude-eval";
constexpr std::uint32_t max_points = 1'000'000;
constexpr std::size_t max_components = 3;
// Rows of a table whose columns are sized together.
constexpr std::size_t table_block = 1000;

// Bad input: one line and status 2.
struct Failure {
  std::string message;
};

// Output could not be written: one line and status 1.
struct WriteFailure {
  std::string message;
};

// The reader of standard output has gone, as when the table is piped into
// head: the program ends without a word, as other command-line tools do.
struct ReaderGone {};

// CLI11 reads doubles through long double, which can round twice; from_chars
// gives the nearest double, so the module sees exactly what was typed.
double parse_double(const std::string& text, const std::string& what) {
  double value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) throw Failure{what + " is out of the range of a double: '" + text + "'"};
  if (ec != std::errc() || end != last || first == last) throw Failure{what + " is not a number: '" + text + "'"};
  return value;
}

// Temperature, molar mass, heat capacity, enthalpy, viscosity, then the
// loading of each component.
using Row = std::array<double, 5 + max_components>;

// One state: temperature at position 1, component values from position 3,
// as the exports expect; the isotherm's unused positions point at it too.
Row evaluate(const ravodude_tools::Entries& m, double ts, const std::vector<double>& x) {
  std::array<double, 2 + max_components> state{};
  state[0] = ts;
  std::copy(x.begin(), x.end(), state.begin() + 2);
  const std::int64_t counts[3] = {static_cast<std::int64_t>(x.size()), 0, 0};
  const std::int64_t pos_t[5] = {1, 2, 3, 1, 1};
  const std::int64_t pos_x[1] = {3};
  const std::int64_t one = 1;
  std::int64_t istat = 0;

  Row row{};
  row[0] = ts;
  m.PUAVMOLW(state.data(), counts, &row[1], nullptr, pos_x, &one, &istat);
  m.PUGHCAPMCV(state.data(), counts, &row[2], nullptr, pos_t, &one, &istat);
  m.PUGENTHM(state.data(), counts, &row[3], nullptr, pos_t, &one, &istat);
  m.PUGVISC(state.data(), counts, &row[4], nullptr, pos_t, &one, &istat);
  m.PUGISOC(state.data(), counts, &row[5], nullptr, pos_t, &one, &istat, nullptr, nullptr, nullptr, nullptr);
  return row;
}

// Shortest text that reads back as the same double. A NaN's sign depends on
// the processor, so it is not shown.
std::string shortest(double v) {
  if (std::isnan(v)) return "nan";
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return {buf, res.ptr};
}

// The module writes its diagnostic records to descriptor 1 (on Windows, to
// the standard output handle), bound at its first record. The table keeps the
// original standard output through a duplicate, and descriptor 1 becomes
// standard error, so that standard output holds nothing but the table.
// Returns the table's descriptor, -1 when there is no standard output.
int split_outputs() {
#if defined(_WIN32)
  const int table = _dup(1);
  _dup2(2, 1);
  // The module takes the handle, not descriptor 1. The C runtime's _dup2 may
  // set it too; this does not rely on that.
  SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
#else
  const int table = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    // No standard error: the records are lost, rather than land in the table.
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null > STDOUT_FILENO) {
      dup2(null, STDOUT_FILENO);
      close(null);
    }
  }
#endif
  return table;
}

// Whether the write that just failed found the reader of its pipe gone. The
// Windows C runtime reports a pipe being closed (ERROR_NO_DATA, or under Wine
// ERROR_PIPE_NOT_CONNECTED) as EINVAL, so the system's own code is asked there.
bool reader_gone() {
#if defined(_WIN32)
  const unsigned long code = _doserrno;
  return code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED;
#else
  return errno == EPIPE;
#endif
}

// Buffered writes to a descriptor; a failed write throws WriteFailure.
class Output {
 public:
  Output(int fd, std::string what) : fd_(fd), what_(std::move(what)) {}

  void put(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= 1 << 16) flush();
  }

  void flush() {
    if (fd_ < 0) fail("there is no standard output");
    std::string_view rest = buffer_;
    while (!rest.empty()) {
#if defined(_WIN32)
      const int n = _write(fd_, rest.data(), static_cast<unsigned>(std::min<std::size_t>(rest.size(), 1 << 20)));
#else
      const ssize_t n = write(fd_, rest.data(), rest.size());
#endif
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EBADF) fail("there is no standard output");
      if (n < 0 && reader_gone()) throw ReaderGone{};
      if (n <= 0) fail(n < 0 ? std::strerror(errno) : "nothing was written");
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    buffer_.clear();
  }

 private:
  [[noreturn]] void fail(const std::string& reason) const {
    throw WriteFailure{"cannot write " + what_ + ": " + reason};
  }

  int fd_;
  std::string what_;
  std::string buffer_;
};

// Writes rows as they come, as CSV or as a table of right-aligned columns.
// A table's columns are as wide as the widest cell of the first block of
// rows, and widen from the block that holds a wider one.
class RowWriter {
 public:
  RowWriter(std::size_t nc, bool csv, Output& out) : csv_(csv), out_(out) {
    header_ = {"temperature_K", "molar_mass", "heat_capacity", "enthalpy", "viscosity"};
    for (std::size_t i = 1; i <= nc; ++i) header_.push_back("loading_" + std::to_string(i));
    for (const std::string& h : header_) width_.push_back(h.size());
  }

  void add(const Row& row) {
    std::vector<std::string> line;
    for (std::size_t i = 0; i < header_.size(); ++i) line.push_back(shortest(row[i]));
    pending_.push_back(std::move(line));
    if (csv_ || pending_.size() == table_block) write_pending();
  }

  void finish() {
    write_pending();
    out_.flush();
  }

 private:
  void write_pending() {
    for (const auto& line : pending_)
      for (std::size_t i = 0; i < line.size(); ++i) width_[i] = std::max(width_[i], line[i].size());
    if (!header_written_) write_line(header_);
    header_written_ = true;
    for (const auto& line : pending_) write_line(line);
    pending_.clear();
  }

  void write_line(const std::vector<std::string>& line) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (i) text += csv_ ? "," : "  ";
      if (!csv_) text.append(width_[i] - line[i].size(), ' ');
      text += line[i];
    }
    text += '\n';
    out_.put(text);
  }

  bool csv_;
  Output& out_;
  std::vector<std::string> header_;
  std::vector<std::size_t> width_;
  std::vector<std::vector<std::string>> pending_;
  bool header_written_ = false;
};

struct Options {
  std::optional<std::string> temperature, from, to, step, points, module_path;
  std::vector<std::string> composition = {"0.2", "0.3", "0.5"};
  bool csv = false, version = false;
};

// The temperatures asked for: one, or a sweep.
struct Temperatures {
  double single = 300.0;
  std::optional<ravodude_tools::Sweep> sweep;

  std::uint32_t size() const { return sweep ? sweep->size() : 1; }
  double at(std::uint32_t i) const { return sweep ? sweep->at(i) : single; }
};

Temperatures temperatures(const Options& o) {
  if (o.from.has_value() != o.to.has_value())
    throw Failure{o.from ? "a sweep needs --to as well as --from" : "--to needs --from"};
  if ((o.step || o.points) && !o.from) throw Failure{std::string(o.step ? "--step" : "--points") + " needs --from and --to"};
  Temperatures t;
  if (!o.from) {
    if (o.temperature) t.single = parse_double(*o.temperature, "the temperature");
    return t;
  }
  if (o.temperature) throw Failure{"-t gives one temperature and cannot be combined with a sweep (--from, --to)"};
  if (o.step && o.points) throw Failure{"--step and --points cannot be combined: give one of them"};
  if (!o.step && !o.points) throw Failure{"a sweep needs --step or --points"};
  try {
    t.sweep = o.step ? ravodude_tools::Sweep::by_step(*o.from, *o.to, *o.step, max_points)
                     : ravodude_tools::Sweep::by_points(*o.from, *o.to, *o.points, max_points);
  } catch (const ravodude_tools::SweepError& e) {
    throw Failure{e.message};
  }
  return t;
}

std::vector<double> components(const std::vector<std::string>& texts) {
  if (texts.size() > max_components)
    throw Failure{"--composition takes one to three component values, not " + std::to_string(texts.size())};
  std::vector<double> x;
  for (const std::string& v : texts) x.push_back(parse_double(v, "the component value"));
  return x;
}

// The module beside this program, as in the build tree, or else where an
// installation puts it.
std::string default_module(const char* argv0) {
  const std::filesystem::path beside = ravodude_tools::default_module_path(argv0);
#if defined(RAVODUDE_INSTALLED_MODULE_DIR)
  std::error_code ec;
  if (!std::filesystem::exists(beside, ec)) {
    const auto installed = beside.parent_path() / RAVODUDE_INSTALLED_MODULE_DIR / beside.filename();
    if (std::filesystem::exists(installed, ec)) return installed.string();
  }
#endif
  return beside.string();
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

int run(const Options& o, const char* argv0) {
  const Temperatures ts = temperatures(o);
  const std::vector<double> x = components(o.composition);
  const std::string path = o.module_path ? *o.module_path : default_module(argv0);
  std::string error;
  const auto module = ravodude_tools::load(path, &error);
  if (!module) throw Failure{error};

  Output out(split_outputs(), "the table");
  RowWriter rows(x.size(), o.csv, out);
  for (std::uint32_t i = 0; i < ts.size(); ++i) rows.add(evaluate(*module, ts.at(i), x));
  rows.finish();
  return 0;
}

// Ends as a program that takes SIGPIPE's default action does, so that a
// shell sees the signal; Windows has none, and the status is 1.
int end_by_sigpipe() {
#if !defined(_WIN32)
  signal(SIGPIPE, SIG_DFL);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
  raise(SIGPIPE);
#endif
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
#if !defined(_WIN32)
  // A reader that has gone away shows as EPIPE, so that the table is flushed
  // in one place and the end is the same whatever SIGPIPE's inherited action.
  signal(SIGPIPE, SIG_IGN);
#endif
  CLI::App app{"Evaluates the properties of a mixture of up to three components through the\n"
               "ravodude module, at one temperature or over a sweep of temperatures.",
               program};
  app.get_formatter()->column_width(30);
  app.footer(
      "A sweep runs from --from to --to by --step, or over --points evenly spaced\n"
      "temperatures, at most " + std::to_string(max_points) + ". Each temperature is the double nearest the exact\n"
      "decimal value of from + i * step (or from + i * (to - from) / (points - 1)).\n"
      "The end is included when a step reaches it within a 10^-9 part of a step;\n"
      "the last temperature is then the end itself. A negative step sweeps down.\n"
      "\n"
      "Standard output holds only the table. At temperatures of 0 K or below the\n"
      "module writes diagnostic records; ravodude-eval sends them to standard error.\n"
      "\n"
      "Exit status: 0 on success, 1 when the output cannot be written, 2 for bad\n"
      "input or a module that cannot be loaded. When the reader of the table goes\n"
      "away, as head does, the program ends quietly by SIGPIPE (on Windows, status 1).");
  Options o;
  app.add_option("-t,--temperature", o.temperature, "Temperature in kelvin (default 300)")->type_name("FLOAT");
  app.add_option("-x,--composition", o.composition, "One to three component values (default 0.2 0.3 0.5)")
      ->type_name("FLOAT")
      ->expected(1, CLI::detail::expected_max_vector_size);
  app.add_option("--from", o.from, "Start of a temperature sweep, in kelvin")->type_name("FLOAT");
  app.add_option("--to", o.to, "End of the sweep, in kelvin")->type_name("FLOAT");
  app.add_option("--step", o.step, "Temperature step of the sweep, in kelvin")->type_name("FLOAT");
  app.add_option("--points", o.points, "Number of temperatures of the sweep, ends included")->type_name("INT");
  app.add_flag("--csv", o.csv, "Write CSV instead of an aligned table");
  app.add_option("--module", o.module_path, "Module to load (default: ravodude beside this program)")
      ->type_name("PATH");
  app.add_flag("--version", o.version, "Print the version and exit");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << program << ": " << parse_error_message(app, e) << '\n';
    return 2;
  }

  try {
    if (o.version) {
      Output out(1, "the version");
      out.put(std::string(program) + " " + RAVODUDE_VERSION + "\n");
      out.flush();
      return 0;
    }
    return run(o, argv[0]);
  } catch (const Failure& f) {
    std::cerr << program << ": " << f.message << '\n';
    return 2;
  } catch (const WriteFailure& f) {
    std::cerr << program << ": " << f.message << '\n';
    return 1;
  } catch (const ReaderGone&) {
    return end_by_sigpipe();
  }
}
