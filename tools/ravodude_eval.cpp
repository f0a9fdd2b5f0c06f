// ravodude-eval: loads the ravodude module through the dynamic loader, as a
// simulation host does, and prints every property of a mixture at one
// temperature or over a range of temperatures.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "module_loader.h"

namespace {

constexpr const char* program = "ravodude-eval";
constexpr std::size_t max_rows = 1'000'000;

struct Failure {
  std::string message;
};

// CLI11 reads doubles through long double, which can round twice; from_chars
// gives the nearest double, so the module sees exactly what was typed.
double parse_double(const std::string& text, const char* what) {
  double value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) throw Failure{std::string(what) + " out of range: '" + text + "'"};
  if (ec != std::errc() || end != last || first == last)
    throw Failure{std::string(what) + " is not a number: '" + text + "'"};
  return value;
}

struct Row {
  double ts;
  double molar_mass, heat_capacity, enthalpy, viscosity;
  std::vector<double> loading;
};

// One state: temperature at position 1, component values from position 3,
// as the exports expect; the isotherm's unused positions point at it too.
Row evaluate(const ravodude_tools::Entries& m, double ts, const std::vector<double>& x) {
  std::vector<double> state(2 + x.size() + 1, 0.0);
  state[0] = ts;
  for (std::size_t i = 0; i < x.size(); ++i) state[2 + i] = x[i];
  const std::int64_t counts[3] = {static_cast<std::int64_t>(x.size()), 0, 0};
  const std::int64_t pos_t[5] = {1, 2, 3, 1, 1};
  const std::int64_t pos_x[1] = {3};
  const std::int64_t one = 1;
  std::int64_t istat = 0;

  Row row{ts, 0, 0, 0, 0, std::vector<double>(x.size())};
  m.PUAVMOLW(state.data(), counts, &row.molar_mass, nullptr, pos_x, &one, &istat);
  m.PUGHCAPMCV(state.data(), counts, &row.heat_capacity, nullptr, pos_t, &one, &istat);
  m.PUGENTHM(state.data(), counts, &row.enthalpy, nullptr, pos_t, &one, &istat);
  m.PUGVISC(state.data(), counts, &row.viscosity, nullptr, pos_t, &one, &istat);
  m.PUGISOC(state.data(), counts, row.loading.data(), nullptr, pos_t, &one, &istat, nullptr,
            nullptr, nullptr, nullptr);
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

void print(const std::vector<Row>& rows, std::size_t nc, bool csv) {
  std::vector<std::string> header = {"temperature_K", "molar_mass", "heat_capacity", "enthalpy",
                                     "viscosity"};
  for (std::size_t i = 1; i <= nc; ++i) header.push_back("loading_" + std::to_string(i));

  std::vector<std::vector<std::string>> cells;
  for (const Row& r : rows) {
    std::vector<std::string> line = {shortest(r.ts), shortest(r.molar_mass), shortest(r.heat_capacity),
                                     shortest(r.enthalpy), shortest(r.viscosity)};
    for (double q : r.loading) line.push_back(shortest(q));
    cells.push_back(std::move(line));
  }

  std::string out;
  if (csv) {
    auto emit = [&out](const std::vector<std::string>& line) {
      for (std::size_t i = 0; i < line.size(); ++i) out += (i ? "," : "") + line[i];
      out += '\n';
    };
    emit(header);
    for (const auto& line : cells) emit(line);
  } else {
    std::vector<std::size_t> width(header.size());
    for (std::size_t i = 0; i < header.size(); ++i) {
      width[i] = header[i].size();
      for (const auto& line : cells) width[i] = std::max(width[i], line[i].size());
    }
    auto emit = [&](const std::vector<std::string>& line) {
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (i) out += "  ";
        out += std::string(width[i] - line[i].size(), ' ') + line[i];
      }
      out += '\n';
    };
    emit(header);
    for (const auto& line : cells) emit(line);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

std::vector<double> temperatures(const std::optional<std::string>& single,
                                 const std::optional<std::string>& from_text,
                                 const std::optional<std::string>& to_text,
                                 const std::optional<std::string>& step_text,
                                 const std::optional<std::size_t>& points) {
  if (!from_text) return {single ? parse_double(*single, "temperature") : 300.0};
  const double from = parse_double(*from_text, "--from");
  const double to = parse_double(*to_text, "--to");
  if (!std::isfinite(from) || !std::isfinite(to)) throw Failure{"the range must be finite"};
  if (to < from) throw Failure{"reversed range: --to is below --from"};
  if (to == from) throw Failure{"empty range: --to equals --from"};

  std::vector<double> ts;
  if (points) {
    if (*points < 2) throw Failure{"--points must be at least 2"};
    if (*points > max_rows) throw Failure{"too many points (at most " + std::to_string(max_rows) + ")"};
    const double width = to - from;
    for (std::size_t k = 0; k + 1 < *points; ++k)
      ts.push_back(from + width * static_cast<double>(k) / static_cast<double>(*points - 1));
    ts.push_back(to);
    return ts;
  }
  const double step = parse_double(*step_text, "--step");
  if (!(step > 0) || !std::isfinite(step)) throw Failure{"--step must be positive and finite"};
  if ((to - from) / step >= static_cast<double>(max_rows))
    throw Failure{"too many points (at most " + std::to_string(max_rows) + ")"};
  for (std::size_t k = 0;; ++k) {
    const double t = from + static_cast<double>(k) * step;
    if (t > to) break;
    ts.push_back(t);
  }
  return ts;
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

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Evaluates the properties of a mixture of up to three components through the "
               "ravodude module, at one temperature or over a range.",
               program};
  std::optional<std::string> temperature, from, to, step, module_path;
  std::optional<std::size_t> points;
  std::vector<std::string> composition = {"0.2", "0.3", "0.5"};
  bool csv = false;

  app.add_option("-t,--temperature", temperature, "Temperature in kelvin (default 300)");
  app.add_option("-x,--composition", composition,
                 "One to three component values (default 0.2 0.3 0.5)")
      ->expected(1, 3);
  auto* from_opt = app.add_option("--from", from, "Start of a temperature sweep, in kelvin");
  auto* to_opt = app.add_option("--to", to, "End of the sweep (included), in kelvin");
  auto* step_opt = app.add_option("--step", step, "Temperature step of the sweep");
  auto* points_opt = app.add_option("--points", points, "Number of temperatures of the sweep (from and to included)");
  app.add_flag("--csv", csv, "Write CSV instead of an aligned table");
  app.add_option("--module", module_path, "Module to load (default: ravodude beside this program)");

  from_opt->needs(to_opt);
  to_opt->needs(from_opt);
  step_opt->needs(from_opt)->excludes(points_opt);
  points_opt->needs(from_opt);
  from_opt->excludes("--temperature");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << program << ": " << e.what() << '\n';
    return 2;
  }

  try {
    if (from && !step && !points) throw Failure{"a sweep needs --step or --points"};
    std::vector<double> x;
    for (const std::string& v : composition) x.push_back(parse_double(v, "component value"));
    const std::vector<double> ts = temperatures(temperature, from, to, step, points);

    const std::string path = module_path ? *module_path : default_module(argv[0]);
    std::string error;
    const auto module = ravodude_tools::load(path, &error);
    if (!module) throw Failure{error};

    std::vector<Row> rows;
    rows.reserve(ts.size());
    for (double t : ts) rows.push_back(evaluate(*module, t, x));
    print(rows, x.size(), csv);
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const Failure& f) {
    std::cerr << program << ": " << f.message << '\n';
    return 2;
  }
}
