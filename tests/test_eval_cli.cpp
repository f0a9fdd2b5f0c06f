// ravodude-eval driven as a subprocess: its tables, and one clear line on
// stderr with a non-zero status for every bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace ravodude_test {
namespace {

const std::string tool = RAVODUDE_EVAL_PATH;

ChildResult run_tool(std::vector<std::string> args) {
  args.insert(args.begin(), tool);
  return run_child(args, Stdout::file);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(EvalTool, DefaultMixtureTable) {
  const ChildResult r = run_tool({});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = lines(r.out);
  ASSERT_EQ(out.size(), 2u) << r.out;
  for (const char* name : {"temperature_K", "molar_mass", "heat_capacity", "enthalpy", "viscosity",
                           "loading_1", "loading_2", "loading_3"})
    EXPECT_NE(out[0].find(name), std::string::npos) << name;
  // Shortest round-trip texts of the published values at 300 K.
  for (const char* value : {"70.90500144958496", "0.07404012904119872", "1.98797791666127",
                            "0.000561857206375202", "0.000356846999057278", "0.003218142488330847"})
    EXPECT_NE(out[1].find(value), std::string::npos) << value;
}

TEST(EvalTool, SweepAsCsv) {
  const ChildResult r = run_tool({"--from", "200", "--to", "300", "--points", "3", "--csv", "-x", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = lines(r.out);
  ASSERT_EQ(out.size(), 4u) << r.out;
  EXPECT_EQ(out[0], "temperature_K,molar_mass,heat_capacity,enthalpy,viscosity,loading_1");
  EXPECT_EQ(out[1].substr(0, 4), "200,");
  EXPECT_EQ(out[2].substr(0, 4), "250,");
  EXPECT_EQ(out[3], "300,78.11000061035156,0.10646866963378906,2.8586844295004252,"
                    "0.0005786547294586288,0.002899664208962446");

  const ChildResult stepped = run_tool({"--from", "250", "--to", "300", "--step", "25", "--csv"});
  EXPECT_EQ(lines(stepped.out).size(), 4u) << stepped.out;
}

// The first column of a CSV sweep, against what the user means.
TEST(EvalTool, SweepTemperatures) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> temperatures;
  } cases[] = {
      {{"--from", "0.1", "--to", "0.3", "--step", "0.1"}, {"0.1", "0.2", "0.3"}},
      {{"--from", "0", "--to", "1", "--step", "0.1"},
       {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}},
      {{"--from", "250", "--to", "250", "--points", "1"}, {"250"}},
      {{"--from", "250", "--to", "250", "--step", "5"}, {"250"}},
      {{"--from", "400", "--to", "250", "--step", "-50"}, {"400", "350", "300", "250"}},
      {{"--from", "250", "--to", "400", "--points", "4"}, {"250", "300", "350", "400"}},
      {{"--from", "0", "--to", "1", "--points", "4"}, {"0", "0.3333333333333333", "0.6666666666666666", "1"}},
      {{"--from", "0", "--to", "1", "--step", "0.3"}, {"0", "0.3", "0.6", "0.9"}},
      {{"--from", "0", "--to", "1", "--step", "0.3333333334"}, {"0", "0.3333333334", "0.6666666668", "1"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    for (const char* a : {"--csv", "-x", "1"}) args.push_back(a);
    const ChildResult r = run_tool(args);
    std::string joined;
    for (const auto& a : c.args) joined += a + ' ';
    ASSERT_EQ(r.status, 0) << joined << r.err;
    const auto out = lines(r.out);
    std::vector<std::string> first;
    for (std::size_t i = 1; i < out.size(); ++i) first.push_back(out[i].substr(0, out[i].find(',')));
    EXPECT_EQ(first, c.temperatures) << joined;
  }
}

TEST(EvalTool, BadInputGetsOneLineAndStatus2) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"-t", "abc"}, "the temperature is not a number: 'abc'"},
      {{"-t", "300K"}, "the temperature is not a number: '300K'"},
      {{"-t", "1e999"}, "the temperature is out of the range of a double: '1e999'"},
      {{"-t"}, "--temperature needs a value"},
      {{"-x", "0.2", "x"}, "the component value is not a number: 'x'"},
      {{"-x", "1", "2", "3", "4"}, "--composition takes one to three component values, not 4"},
      {{"-x"}, "--composition needs a value"},
      {{"--from", "-1e308", "--to", "1e308", "--points", "3"},
       "the range from -1e308 to 1e308 is too wide: its width is beyond the largest double"},
      {{"--from", "inf", "--to", "300", "--step", "10"}, "--from must be a finite number, not 'inf'"},
      {{"--from", "200", "--to", "nan", "--points", "3"}, "--to must be a finite number, not 'nan'"},
      {{"--from", "300", "--to", "200", "--step", "10"}, "--step must be negative to go from 300 to 200"},
      {{"--from", "200", "--to", "300", "--step", "-5"}, "--step must be positive to go from 200 to 300"},
      {{"--from", "200", "--to", "300", "--step", "0"}, "--step must not be zero"},
      {{"--from", "200", "--to", "300", "--points", "-3"}, "--points must be at least 1, not '-3'"},
      {{"--from", "200", "--to", "300", "--points", "0"}, "--points must be at least 1, not '0'"},
      {{"--from", "200", "--to", "300", "--points", "three"}, "--points must be a whole number, not 'three'"},
      {{"--from", "200", "--to", "300", "--points", "1"}, "a sweep of one point needs --to equal to --from"},
      {{"--from", "0", "--to", "1e300", "--step", "1"}, "too many points: a sweep has at most 1000000 temperatures"},
      {{"--from", "200", "--to", "300"}, "a sweep needs --step or --points"},
      {{"--from", "200", "--step", "10"}, "a sweep needs --to as well as --from"},
      {{"--to", "200"}, "--to needs --from"},
      {{"--points", "3"}, "--points needs --from and --to"},
      {{"--from", "200", "--to", "300", "--step", "10", "--points", "3"},
       "--step and --points cannot be combined: give one of them"},
      {{"-t", "300", "--from", "200", "--to", "300", "--step", "10"},
       "-t gives one temperature and cannot be combined with a sweep (--from, --to)"},
      {{"--module", "no-such-module.so"}, nullptr},
      {{"--module", PARTIAL_MODULE_PATH}, nullptr},
      {{"--module"}, "--module needs a value"},
      {{"-t", "300", "-t", "400"}, "--temperature was given twice; give it once"},
      {{"-t", "1", "--temperature", "2", "-t", "3"}, "--temperature was given 3 times; give it once"},
      {{"--from", "1", "--from", "2", "--to", "3", "--points", "2"}, "--from was given twice; give it once"},
      {{"--module", "a.so", "--module", "b.so"}, "--module was given twice; give it once"},
      {{"--csv=abc"}, "--csv takes no value"},
      {{"--bogus"}, "there is no option --bogus (see --help)"},
      {{"300"}, "'300' is not an option; values follow their option, as in -t 300 (see --help)"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + ' ';
    const ChildResult r = run_tool(c.args);
    EXPECT_TRUE(r.exited) << joined;
    EXPECT_EQ(r.status, 2) << joined;
    EXPECT_EQ(r.out, "") << joined;
    ASSERT_EQ(lines(r.err).size(), 1u) << joined << ": " << r.err;
    if (c.says) {
      EXPECT_EQ(r.err, std::string("ravodude-eval: ") + c.says + "\n") << joined;
    }
  }
  // The loader's own words follow the tool's.
  EXPECT_EQ(run_tool({"--module", "no-such-module.so"}).err.rfind("ravodude-eval: cannot load module 'no-such-module.so': ", 0), 0u);
  EXPECT_NE(run_tool({"--module", PARTIAL_MODULE_PATH}).err.find("does not export SU55IF_PUGVISC"), std::string::npos);
}

std::string record(int icomp, const char* ts_field) {
  return " icomp,ts=                     " + std::to_string(icomp) + ts_field + "\r\n";
}

// The module's records go to standard error; standard output is the table alone.
TEST(EvalTool, RecordsGoToStandardError) {
  const ChildResult one = run_tool({"-t", "-5"});
  ASSERT_EQ(one.status, 0) << one.err;
  const auto out = lines(one.out);
  ASSERT_EQ(out.size(), 2u) << one.out;
  EXPECT_EQ(out[1].find("-5  78"), std::string::npos);  // a table row, not a record
  EXPECT_NE(out[1].find("nan"), std::string::npos);
  const char* minus_five = "  -5.00000000000000     ";
  EXPECT_EQ(one.err, record(1, minus_five) + record(2, minus_five) + record(3, minus_five));

  const ChildResult sweep = run_tool({"--from", "-1", "--to", "1", "--points", "3", "--csv", "-x", "1", "2"});
  ASSERT_EQ(sweep.status, 0) << sweep.err;
  const auto csv = lines(sweep.out);
  ASSERT_EQ(csv.size(), 4u) << sweep.out;
  for (const std::string& line : csv) EXPECT_EQ(std::count(line.begin(), line.end(), ','), 6) << line;
  EXPECT_EQ(csv[1].substr(0, 3), "-1,");
  EXPECT_EQ(csv[2].substr(0, 2), "0,");
  const char* minus_one = "  -1.00000000000000     ";
  const char* zero = "  0.000000000000000E+000";
  EXPECT_EQ(sweep.err, record(1, minus_one) + record(2, minus_one) + record(1, zero) + record(2, zero));
}

struct OutputRun {
  std::vector<std::string> args;
  const char* what;
};
const OutputRun output_runs[] = {
    {{tool}, "the table"},
    {{tool, "--from", "1", "--to", "100000", "--points", "100000", "--csv"}, "the table"},
    {{tool, "--version"}, "the version"},
};

// Output that cannot be written: one line and status 1, not a signal.
TEST(EvalTool, FailedWriteSaysWhy) {
  const struct {
    Stdout kind;
    const char* reason;
  } outputs[] = {
      {Stdout::full_device, "No space left on device"},
      {Stdout::closed, "there is no standard output"},
  };
  for (const auto& o : outputs) {
    for (const auto& r : output_runs) {
      const ChildResult c = run_child(r.args, o.kind);
      EXPECT_TRUE(c.exited) << o.reason << ": signal " << c.status;
      EXPECT_EQ(c.status, 1) << o.reason;
      EXPECT_EQ(c.err, std::string("ravodude-eval: cannot write ") + r.what + ": " + o.reason + "\n");
    }
  }
}

// A reader that has gone, as head does when it has read enough: the program
// ends by SIGPIPE without a word, as cat does.
TEST(EvalTool, ClosedPipeEndsQuietly) {
  for (const auto& r : output_runs) {
    const ChildResult c = run_child(r.args, Stdout::pipe_without_reader);
    EXPECT_FALSE(c.exited) << r.args.size() << " arguments: status " << c.status;
    EXPECT_EQ(c.status, SIGPIPE) << r.args.size() << " arguments";
    EXPECT_EQ(c.err, "") << r.args.size() << " arguments";
  }
}

TEST(EvalTool, VersionAndHelp) {
  const ChildResult version = run_tool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("ravodude-eval ") + RAVODUDE_VERSION + "\n");

  const ChildResult help = run_tool({"--help"});
  EXPECT_EQ(help.status, 0);
  // Each option on one line, with its value's kind and its description.
  const struct {
    const char *option, *description;
  } options[] = {
      {"-h,--help ", "Print this help"},
      {"-t,--temperature FLOAT ", "Temperature in kelvin"},
      {"-x,--composition FLOAT ... ", "One to three component values"},
      {"--from FLOAT ", "Start of a temperature sweep"},
      {"--to FLOAT ", "End of the sweep"},
      {"--step FLOAT ", "Temperature step"},
      {"--points INT ", "Number of temperatures"},
      {"--csv ", "Write CSV"},
      {"--module PATH ", "Module to load"},
      {"--version ", "Print the version"},
  };
  const auto text = lines(help.out);
  for (const auto& o : options) {
    const auto line = std::find_if(text.begin(), text.end(),
                                   [&](const std::string& l) { return l.find(o.option) != std::string::npos; });
    ASSERT_NE(line, text.end()) << o.option;
    EXPECT_NE(line->find(o.description), std::string::npos) << *line;
  }
  EXPECT_EQ(help.out.find("TEXT"), std::string::npos);
  EXPECT_NE(help.out.find("ravodude-eval sends them to standard error"), std::string::npos);
}

// Rows are written as they are evaluated: a long sweep takes no more memory
// than a short one.
TEST(EvalTool, MemoryStaysFlat) {
  if (!RAVODUDE_MEASURE_MEMORY) GTEST_SKIP() << "sanitizer shadow memory would be measured";
  for (const char* form : {"--csv", "--module"}) {  // CSV, then a table
    std::vector<std::string> args = {tool, "--from", "1", "--to", "1000000", "--points", "1000000", form};
    if (args.back() == "--module") args.push_back(RAVODUDE_MODULE_PATH);
    const ChildResult r = run_child(args, Stdout::null_device);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_GT(r.max_rss_kb, 0);
    EXPECT_LT(r.max_rss_kb, 20 * 1024) << form;
    std::printf("peak resident size for 10^6 points (%s): %ld kB\n", form, r.max_rss_kb);
  }
}

// A table's columns are aligned within each block of rows and only widen.
TEST(EvalTool, TableColumnsAlign) {
  const ChildResult r = run_tool({"--from", "1", "--to", "2500", "--step", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = lines(r.out);
  ASSERT_EQ(out.size(), 2501u);
  for (std::size_t i = 1; i <= 1000; ++i) ASSERT_EQ(out[i].size(), out[0].size()) << out[i];
  for (std::size_t i = 1; i < out.size(); ++i) ASSERT_GE(out[i].size(), out[i - 1].size()) << out[i];
}

}  // namespace
}  // namespace ravodude_test
