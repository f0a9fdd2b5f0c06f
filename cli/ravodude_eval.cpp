// ravodude-eval: loads the ravodude module through the dynamic loader, as a
// simulation host does, and prints the properties of a mixture at one
// temperature, over a range of temperatures, or for states read from a file.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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

#include "command_line.h"
#include "module_loader.h"
#include "state_check.h"
#include "states.h"

namespace {

using ravodude_tools::Plan;
using ravodude_tools::Property;
using ravodude_tools::UsageError;

constexpr const char* program = "ravodude-eval";
// Rows of a table whose columns are sized together.
constexpr std::size_t table_block = 1000;

// Output could not be written: one line and status 1.
struct WriteFailure {
  std::string message;
};

// The reader of standard output has gone, as when the table is piped into
// head: the program ends without a word, as other command-line tools do.
struct ReaderGone {};

// One printed cell: the shortest text of a double, or nothing. Cells are
// fixed arrays, so that a row is evaluated and written without allocating.
struct Cell {
  std::array<char, ravodude_tools::shortest_size> text{};
  std::size_t size = 0;

  static Cell of(double v) {
    Cell c;
    c.size = ravodude_tools::shortest_into(v, c.text.data());
    return c;
  }
  std::string_view view() const { return {text.data(), size}; }
};

// One state's cells: the temperature, then each chosen property (the loading
// as one cell per component). A cell of a loading the state lacks is empty.
using Cells = std::vector<Cell>;

// Evaluates the chosen properties of one state, the temperature at position 1
// and the component values from position 3, as the exports expect; the
// isotherm's unused positions point at it too. Only the chosen exports are
// called: the isotherm, which writes records at or below 0 K, only when the
// loadings are printed. A NaN result of a state above 0 K draws its warning
// through `check`, into `warnings`.
void evaluate(const ravodude_tools::Entries& m, const Plan& plan, double ts, const double* x, std::size_t n,
              std::size_t loading_columns, Cells& cells, ravodude_tools::StateCheck& check, ravodude_tools::Place place,
              std::vector<std::string>& warnings) {
  std::array<double, 2 + ravodude_tools::max_components> state{};
  state[0] = ts;
  std::copy(x, x + n, state.begin() + 2);
  const std::int64_t counts[3] = {static_cast<std::int64_t>(n), 0, 0};
  const std::int64_t pos_t[5] = {1, 2, 3, 1, 1};
  const std::int64_t pos_x[1] = {3};
  const std::int64_t one = 1;
  std::int64_t istat = 0;

  cells.clear();
  cells.push_back(Cell::of(ts));
  for (const Property p : plan.properties) {
    double results[ravodude_tools::max_components] = {};
    const auto note_nan = [&](std::size_t count) {
      if (std::any_of(results, results + count, [](double r) { return std::isnan(r); }))
        check.nan_result(static_cast<std::size_t>(p), ts, x, n, place, warnings);
    };
    switch (p) {
      case Property::molar_mass:
        m.PUAVMOLW(state.data(), counts, results, nullptr, pos_x, &one, &istat);
        break;
      case Property::heat_capacity:
        m.PUGHCAPMCV(state.data(), counts, results, nullptr, pos_t, &one, &istat);
        break;
      case Property::enthalpy:
        m.PUGENTHM(state.data(), counts, results, nullptr, pos_t, &one, &istat);
        break;
      case Property::viscosity:
        m.PUGVISC(state.data(), counts, results, nullptr, pos_t, &one, &istat);
        break;
      case Property::loading:
        m.PUGISOC(state.data(), counts, results, nullptr, pos_t, &one, &istat, nullptr, nullptr, nullptr, nullptr);
        for (std::size_t i = 0; i < loading_columns; ++i) cells.push_back(i < n ? Cell::of(results[i]) : Cell{});
        note_nan(n);
        continue;
    }
    cells.push_back(Cell::of(results[0]));
    note_nan(1);
  }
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

  // Fails at once when there is no descriptor to write to.
  void require() const {
    if (fd_ < 0) fail("there is no standard output");
  }

  void flush() {
    require();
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
  RowWriter(const Plan& plan, std::size_t loading_columns, Output& out)
      : csv_(plan.csv), separator_(plan.separator), out_(out) {
    header_ = {"temperature_K"};
    for (const Property p : plan.properties) {
      const std::string name(ravodude_tools::property_names[static_cast<std::size_t>(p)]);
      if (p != Property::loading) header_.push_back(name);
      for (std::size_t i = 1; p == Property::loading && i <= loading_columns; ++i)
        header_.push_back(name + "_" + std::to_string(i));
    }
    for (const std::string& h : header_) width_.push_back(h.size());
  }

  // A CSV row is written at once; a table's wait for their block.
  void add(const Cells& cells) {
    if (csv_) {
      write_header();
      write_line(cells.size(), [&cells](std::size_t i) { return cells[i].view(); });
      return;
    }
    pending_.insert(pending_.end(), cells.begin(), cells.end());
    if (pending_.size() == table_block * header_.size()) write_pending();
  }

  void finish() {
    write_pending();
    out_.flush();
  }

 private:
  void write_header() {
    if (header_written_) return;
    header_written_ = true;
    write_line(header_.size(), [this](std::size_t i) { return std::string_view(header_[i]); });
  }

  void write_pending() {
    const std::size_t columns = header_.size();
    for (std::size_t i = 0; i < pending_.size(); ++i)
      width_[i % columns] = std::max(width_[i % columns], pending_[i].size);
    write_header();
    for (std::size_t row = 0; row < pending_.size(); row += columns)
      write_line(columns, [this, row](std::size_t i) { return pending_[row + i].view(); });
    pending_.clear();
  }

  template <class CellAt>
  void write_line(std::size_t columns, CellAt cell_at) {
    line_.clear();
    for (std::size_t i = 0; i < columns; ++i) {
      const std::string_view cell = cell_at(i);
      if (i) line_ += csv_ ? std::string_view(&separator_, 1) : "  ";
      if (!csv_) line_.append(width_[i] - cell.size(), ' ');
      const std::size_t start = line_.size();
      line_ += cell;
      // The ';' dialect of spreadsheets writes decimal commas; no name holds a point.
      if (separator_ == ';') std::replace(line_.begin() + static_cast<std::ptrdiff_t>(start), line_.end(), '.', ',');
    }
    line_ += '\n';
    out_.put(line_);
  }

  bool csv_;
  char separator_;
  Output& out_;
  std::vector<std::string> header_;
  std::vector<std::size_t> width_;
  std::vector<Cell> pending_;  // a table's rows, one after the other
  std::string line_;
  bool header_written_ = false;
};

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

// Writes one line to standard error, which is descriptor 2 whatever the
// split of the outputs did to descriptor 1.
void say(const std::string& line) { std::cerr << program << ": " << line << '\n'; }

// The states of a --states input, checked and evaluated as they are read.
void run_states(const ravodude_tools::Entries& module, const Plan& plan, std::istream& in, RowWriter& rows) {
  ravodude_tools::StatesReader reader(in, *plan.states == "-" ? "standard input" : *plan.states);
  ravodude_tools::StateCheck check(plan);
  ravodude_tools::State state;
  std::vector<std::string> warnings;
  Cells cells;
  while (reader.next(state)) {
    const ravodude_tools::Place place = reader.where(state.line);
    check.inputs(state.t, state.x.data(), state.n, place, "the temperature is", warnings);
    evaluate(module, plan, state.t, state.x.data(), state.n, ravodude_tools::max_components, cells, check, place,
             warnings);
    for (const std::string& w : warnings) say(w);
    warnings.clear();
    rows.add(cells);
  }
}

int run(const Plan& plan, const char* argv0) {
  // Before anything is opened, so that no input takes descriptor 1.
  Output out(split_outputs(), "the table");
  out.require();
  const std::string path = plan.module_path ? *plan.module_path : default_module(argv0);
  std::string error;
  const auto module = ravodude_tools::load(path, &error);
  if (!module) throw UsageError{error};
  std::ifstream file;
  std::istream& in = plan.states && *plan.states != "-" ? file : std::cin;
  if (plan.states) {
    const std::string name = *plan.states == "-" ? "standard input" : *plan.states;
    if (&in == &file) file.open(name, std::ios::binary);
    // A directory opens on Linux and fails at its first read: both before any output.
    if (!in || (in.peek(), in.bad())) throw UsageError{"cannot read " + name + ": " + std::strerror(errno)};
  }
  for (const std::string& warning : plan.warnings) say(warning);

  const std::size_t loading_columns = plan.states ? ravodude_tools::max_components : plan.composition.size();
  RowWriter rows(plan, loading_columns, out);
  try {
    if (plan.states) {
      run_states(*module, plan, in, rows);
    } else {
      ravodude_tools::StateCheck check(plan);
      std::vector<std::string> warnings;
      Cells cells;
      for (std::uint32_t i = 0; i < plan.temperatures.size(); ++i) {
        evaluate(*module, plan, plan.temperatures.at(i), plan.composition.data(), plan.composition.size(),
                 loading_columns, cells, check, {}, warnings);
        for (const std::string& w : warnings) say(w);
        warnings.clear();
        rows.add(cells);
      }
    }
  } catch (const UsageError&) {
    rows.finish();  // the rows before a bad line are printed
    throw;
  }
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
  std::ios::sync_with_stdio(false);  // states from standard input are read line by line
  try {
    const ravodude_tools::CommandLine command = ravodude_tools::read_command_line(argc, argv);
    switch (command.action) {
      case ravodude_tools::CommandLine::Action::help: {
        Output out(1, "the help");
        out.put(command.help);
        out.flush();
        return 0;
      }
      case ravodude_tools::CommandLine::Action::version: {
        Output out(1, "the version");
        out.put(std::string(program) + " " + RAVODUDE_VERSION + "\n");
        out.flush();
        return 0;
      }
      case ravodude_tools::CommandLine::Action::run:
        break;
    }
    return run(command.plan, argv[0]);
  } catch (const UsageError& f) {
    say(f.message);
    return 2;
  } catch (const WriteFailure& f) {
    say(f.message);
    return 1;
  } catch (const ReaderGone&) {
    return end_by_sigpipe();
  }
}
