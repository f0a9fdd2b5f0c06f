// ravodude-eval driven as a subprocess: its tables, and one clear line on
// stderr with a non-zero status for every bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"

namespace ravodude_test {
namespace {

// Every child run starts from this path, which the build supplies as RAVODUDE_EVAL_PATH. It is
// defined above output_runs, which copies it. Namespace-scope objects in one translation unit are
// initialized in the order they are defined, so tool is already filled in when output_runs is
// built.
const std::string tool = RAVODUDE_EVAL_PATH;

// The vector is taken by value, so putting tool in front never changes the caller's list. Each
// call here uses Stdout::file and feeds no standard input. Tests that need stdin, or another kind
// of stdout, call run_child directly.
ChildResult run_tool(std::vector<std::string> args) {
  args.insert(args.begin(), tool);
  return run_child(args, Stdout::file);
}

// Splits on '\n' with getline. A final newline adds no empty element: "a\nb\n" gives 2 lines and
// "" gives none. A '\r' stays on its line. This is why the size checks below count header plus
// rows.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Writes the text to the child's standard input.
std::function<void(int)> feed(std::string text) {
  // The text is moved into the closure, so it lives as long as the std::function, not just this
  // call. The child's stdin descriptor arrives as fd.
  return [text = std::move(text)](int fd) {
    std::string_view rest = text;
    while (!rest.empty()) {
      // A pipe may take fewer bytes than asked, so the loop keeps writing the rest.
      const ssize_t n = write(fd, rest.data(), rest.size());
      // Any failed or zero-byte write ends feeding quietly. A child that stops reading, such as
      // one that quits at a bad state line, then cannot keep the feeder looping.
      if (n <= 0) return;
      // Only the bytes write reported are dropped. The 50,000-byte long-field case below is large
      // enough that one write may not take it all.
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  };
}

// With no options, the tool evaluates one default state. The header names loading_1 to loading_3,
// so the default composition has three components.
TEST(EvalTool, DefaultMixtureTable) {
  const ChildResult r = run_tool({});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = lines(r.out);
  // Two lines only: the header and the single row. The values are then found by substring, so
  // column spacing does not matter.
  ASSERT_EQ(out.size(), 2u) << r.out;
  for (const char* name :
       {"temperature_K", "molar_mass", "heat_capacity", "enthalpy", "viscosity", "loading_1", "loading_2", "loading_3"})
    EXPECT_NE(out[0].find(name), std::string::npos) << name;
  // Shortest round-trip texts of the published values at 300 K.
  for (const char* value : {"70.90500144958496", "0.07404012904119872", "1.98797791666127", "0.000561857206375202",
                            "0.000356846999057278", "0.003218142488330847"})
    EXPECT_NE(out[1].find(value), std::string::npos) << value;
}

// Three points over 200 to 300 are spaced (300 - 200) / (3 - 1) = 50 apart, giving 200, 250 and
// 300. -x 1 leaves one component, hence the single loading column.
TEST(EvalTool, SweepAsCsv) {
  const ChildResult r = run_tool({"--from", "200", "--to", "300", "--points", "3", "--csv", "-x", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = lines(r.out);
  ASSERT_EQ(out.size(), 4u) << r.out;
  EXPECT_EQ(out[0], "temperature_K,molar_mass,heat_capacity,enthalpy,viscosity,loading_1");
  EXPECT_EQ(out[1].substr(0, 4), "200,");
  EXPECT_EQ(out[2].substr(0, 4), "250,");
  // The whole last row is compared, which fixes both the comma layout and the exact shortest
  // round-trip text of every value.
  EXPECT_EQ(out[3],
            "300,78.11000061035156,0.10646866963378906,2.8586844295004252,"
            "0.0005786547294586288,0.002899664208962446");

  // Step 25 from 250 to 300 gives 250, 275 and 300: three rows plus the header.
  const ChildResult stepped = run_tool({"--from", "250", "--to", "300", "--step", "25", "--csv"});
  EXPECT_EQ(lines(stepped.out).size(), 4u) << stepped.out;
}

// The first column of a CSV sweep, against what the user means.
TEST(EvalTool, SweepTemperatures) {
  // Each case pairs sweep options with the exact first-column texts expected. Repeated addition of
  // 0.1 gives texts such as 0.30000000000000004, yet the expected lists need 0.3 and 1. A step of
  // 0.3 stops at 0.9, because 1.2 is past 1. A step of 0.3333333334 overshoots 1 by 2e-10 after
  // three steps, and the expected last text is 1 itself. A negative step walks down, and from
  // equal to to gives one point with either --points 1 or a step.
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
    // --csv and --property molar_mass make each row "temperature,molar_mass". The first comma
    // therefore ends the temperature.
    for (const char* a : {"--csv", "-x", "1", "--property", "molar_mass"}) args.push_back(a);
    const ChildResult r = run_tool(args);
    std::string joined;
    // The case's own options, without the appended ones, label any failure.
    for (const auto& a : c.args) joined += a + ' ';
    ASSERT_EQ(r.status, 0) << joined << r.err;
    const auto out = lines(r.out);
    std::vector<std::string> first;
    // Index 0 is the header and is skipped. A row without a comma would make find return npos, and
    // substr would then keep the whole row.
    for (std::size_t i = 1; i < out.size(); ++i) first.push_back(out[i].substr(0, out[i].find(',')));
    EXPECT_EQ(first, c.temperatures) << joined;
  }
}

TEST(EvalTool, BadInputGetsOneLineAndStatus2) {
  // Each bad command line pairs with the exact text after "ravodude-eval: ". A null says leaves
  // only the status and line-count checks, since a loader's message depends on the system. Repeats
  // are counted ("twice", "3 times"). A 101-character bad value is echoed as its first 40
  // characters plus "...".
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
      {{"-t", "nan"}, "the temperature must be a finite number, not 'nan'"},
      {{"-t", "-inf"}, "the temperature must be a finite number, not '-inf'"},
      {{"-x", "0.2", "inf"}, "the component value must be a finite number, not 'inf'"},
      {{"-x", "0.2", "-inf"}, "the component value must be a finite number, not '-inf'"},
      {{"-t", "+-300"}, "the temperature is not a number: '+-300'"},
      {{"-x", "-+0.2"}, "the component value is not a number: '-+0.2'"},
      {{"--from", "+-300", "--to", "400", "--step", "10"}, "--from is not a number: '+-300'"},
      {{"-t", "0x12c"}, "the temperature is not a number: '0x12c'"},
      {{"-t", "nanny"}, "the temperature is not a number: 'nanny'"},
      {{"-t", std::string(100, '7') + "x"},
       "the temperature is not a number: '7777777777777777777777777777777777777777...'"},
      {{"--separator", ";"}, "--separator is the separator of CSV: give --csv as well"},
      {{"--csv", "--separator", "|"}, "--separator is ',' or ';', not '|'"},
      {{"--states", "-", "--points", "3"}, "--points cannot be combined with --states, whose lines give the states"},
      {{"-x", "0.5", "-x", "0.5", "-x", "0.5"},
       "--composition was given 3 times; give its values once, as in -x 0.2 0.3 0.5"},
      {{"-x", "0.5", "--composition", "0.5"},
       "--composition was given twice; give its values once, as in -x 0.2 0.3 0.5"},
      {{"-t", "-5"},
       "the temperature is -5 K, at or below zero, where the isotherm gives no loading: give "
       "--write-records to compute it all the same, or leave the loadings out (--property)"},
      {{"-t", "0", "--property", "enthalpy,loading"},
       "the temperature is 0 K, at or below zero, where the isotherm gives no loading: give "
       "--write-records to compute it all the same, or leave the loadings out (--property)"},
      {{"--from", "300", "--to", "-1", "--step", "-301"},
       "the sweep reaches -1 K, at or below zero, where the isotherm gives no loading: give "
       "--write-records to compute it all the same, or leave the loadings out (--property)"},
      {{"--property", "density"},
       "--property: there is no property 'density'; the properties are molar_mass, "
       "heat_capacity, enthalpy, viscosity, loading"},
      {{"--property", "enthalpy,"},
       "--property: there is no property ''; the properties are molar_mass, "
       "heat_capacity, enthalpy, viscosity, loading"},
      {{"--property", "loading,viscosity,loading"}, "--property names loading twice"},
      {{"--states", "-", "-t", "300"}, "-t cannot be combined with --states, whose lines give the states"},
      {{"--states", "-", "-x", "1"}, "-x cannot be combined with --states, whose lines give the states"},
      {{"--states", ""}, "--states needs a file name, or - for standard input"},
      {{"--states", "no-such-file.csv"}, "cannot read no-such-file.csv: No such file or directory"},
      {{"--bogus"}, "there is no option --bogus (see --help)"},
      {{"--bogus=3"}, "there is no option --bogus=3 (see --help)"},
      {{"--tem", "300"}, "there is no option --tem (see --help)"},
      {{"-q5"}, "there is no option -q5 (see --help)"},
      {{"--"}, "there is no option -- (see --help)"},
      {{"300"}, "'300' is not an option; values follow their option, as in -t 300 (see --help)"},
      {{"-t", "300", "-5"}, "'-5' is not an option; values follow their option, as in -t -5 (see --help)"},
      {{"--csv=true"}, "--csv takes no value"},
      {{"-x", "0.2", "--bogus"}, "there is no option --bogus (see --help)"},
      {{"-x", "0.2", "--"}, "there is no option -- (see --help)"},
      {{"--property="},
       "--property: there is no property ''; the properties are molar_mass, "
       "heat_capacity, enthalpy, viscosity, loading"},
  };
  // Each case must exit normally with status 2, write nothing to stdout, and write one stderr
  // line.
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + ' ';
    const ChildResult r = run_tool(c.args);
    EXPECT_TRUE(r.exited) << joined;
    EXPECT_EQ(r.status, 2) << joined;
    EXPECT_EQ(r.out, "") << joined;
    // ASSERT returns from the whole test on the first case with more than one stderr line, so
    // later cases go unchecked until this is right.
    ASSERT_EQ(lines(r.err).size(), 1u) << joined << ": " << r.err;
    if (c.says) {
      EXPECT_EQ(r.err, std::string("ravodude-eval: ") + c.says + "\n") << joined;
    }
  }
  // The loader's own words follow the tool's.
  EXPECT_EQ(run_tool({"--module", "no-such-module.so"})
                .err.rfind("ravodude-eval: cannot load module 'no-such-module.so': ", 0),
            0u);
  // find, not a prefix test, because the missing export's name, SU55IF_PUGVISC, comes after the
  // loader's path-dependent text.
  EXPECT_NE(run_tool({"--module", PARTIAL_MODULE_PATH}).err.find("does not export SU55IF_PUGVISC"), std::string::npos);
}

// Each spelling of an option and its values gives the same table as the
// plain one: a value joined to its option, and negative values, which are
// values, not options.
TEST(EvalTool, OptionSpellings) {
  // Each spelling's stdout and stderr must equal those of its plain form. -x-0.5 and "-x 0.1 -0.2"
  // show that a leading minus is read as a value. -5 K needs --write-records because it is refused
  // without it. --csv may repeat, unlike the options refused when given twice.
  const struct {
    std::vector<std::string> args, same_as;
  } cases[] = {
      {{"-t250"}, {"-t", "250"}},
      {{"--temperature=250"}, {"-t", "250"}},
      {{"-t", "-5", "--write-records"}, {"--temperature=-5", "--write-records"}},
      {{"-x", "0.1", "-0.2", ".3"}, {"--composition", "0.1", "-0.2", "0.3"}},
      {{"-x-0.5", "1"}, {"-x", "-0.5", "1"}},
      {{"--composition=0.5", "0.5"}, {"-x", "0.5", "0.5"}},
      {{"--csv", "--csv", "--property=enthalpy"}, {"--csv", "--property", "enthalpy"}},
      {{"--from=200", "--to", "300", "--points=2"}, {"--from", "200", "--to", "300", "--points", "2"}},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + ' ';
    const ChildResult r = run_tool(c.args);
    const ChildResult expected = run_tool(c.same_as);
    // The plain form is checked first, so a failure there is reported as the reference's and not
    // blamed on the spelling.
    ASSERT_EQ(expected.status, 0) << joined << expected.err;
    EXPECT_EQ(r.status, 0) << joined << r.err;
    EXPECT_EQ(r.out, expected.out) << joined;
    // stderr is compared too, so the warning and records of the -5 K case must be the same for
    // both spellings.
    EXPECT_EQ(r.err, expected.err) << joined;
  }
}

// One expected diagnostic record: fixed text, the component number, the caller's exact temperature
// field, then "\r\n". The CR LF ending is part of what the module writes.
std::string record(int icomp, const char* ts_field) {
  return std::string(" icomp,ts=                     ").append(std::to_string(icomp)).append(ts_field).append("\r\n");
}

// The module's records go to standard error; standard output is the table alone.
TEST(EvalTool, RecordsGoToStandardError) {
  // At -5 K with --write-records, the run still succeeds. stdout holds only the table, and stderr
  // holds the warning and the records.
  const ChildResult one = run_tool({"-t", "-5", "--write-records"});
  ASSERT_EQ(one.status, 0) << one.err;
  const auto out = lines(one.out);
  ASSERT_EQ(out.size(), 2u) << one.out;
  EXPECT_EQ(out[1].find("-5  78"), std::string::npos);  // a table row, not a record
  // The loadings at -5 K come out as nan in the row.
  EXPECT_NE(out[1].find("nan"), std::string::npos);
  const char* minus_five = "  -5.00000000000000     ";
  const std::string warning =
      "ravodude-eval: warning: a temperature of -5 K, at or below zero, where the "
      "formulas give no physical values\n";
  // The warning comes first, then one record for each of the default state's three components, in
  // order 1, 2 and 3.
  EXPECT_EQ(one.err, warning + record(1, minus_five) + record(2, minus_five) + record(3, minus_five));

  // -1 to 1 in 3 points gives -1, 0 and 1. With two components there are seven columns
  // (temperature, four properties, two loadings), so each line has 6 commas.
  const ChildResult sweep =
      run_tool({"--from", "-1", "--to", "1", "--points", "3", "--csv", "-x", "1", "2", "--write-records"});
  ASSERT_EQ(sweep.status, 0) << sweep.err;
  const auto csv = lines(sweep.out);
  ASSERT_EQ(csv.size(), 4u) << sweep.out;
  for (const std::string& line : csv) EXPECT_EQ(std::count(line.begin(), line.end(), ','), 6) << line;
  EXPECT_EQ(csv[1].substr(0, 3), "-1,");
  EXPECT_EQ(csv[2].substr(0, 2), "0,");
  const char* minus_one = "  -1.00000000000000     ";
  const char* zero = "  0.000000000000000E+000";
  // The below-zero warning appears once, for -1, yet 0 K also writes its two records. 1 K writes
  // no record but draws the NaN-loading warning.
  EXPECT_EQ(sweep.err,
            "ravodude-eval: warning: a temperature of -1 K, at or below zero, where the formulas give "
            "no physical values\n" +
                record(1, minus_one) + record(2, minus_one) + record(1, zero) + record(2, zero) +
                "ravodude-eval: warning: loading is NaN at 1 K with the component values 1, 2: the formulas "
                "give no number there in doubles\n");
}

// States the formulas are not meant for, computed when asked for, with one
// line that says so; without the isotherm no record is written.
TEST(EvalTool, WarningsForStatesOutsideThePhysics) {
  // Without the loadings, -5 K needs no --write-records. It is computed with one warning, and
  // since the isotherm is not evaluated no record follows.
  const ChildResult cold = run_tool({"-t", "-5", "--property", "heat_capacity,viscosity", "--csv"});
  ASSERT_EQ(cold.status, 0) << cold.err;
  EXPECT_EQ(lines(cold.out), (std::vector<std::string>{"temperature_K,heat_capacity,viscosity",
                                                       "-5,-0.02384075321342627,1.308125829195e-115"}));
  EXPECT_EQ(cold.err,
            "ravodude-eval: warning: a temperature of -5 K, at or below zero, where the formulas give "
            "no physical values\n");

  // A negative component is accepted and used as given, which here yields a negative molar mass,
  // plus one warning.
  const ChildResult negative = run_tool({"-x", "-0.2", "0.3", "--property", "molar_mass", "--csv"});
  ASSERT_EQ(negative.status, 0) << negative.err;
  EXPECT_EQ(lines(negative.out)[1], "300,-2.4190006256103516");
  EXPECT_EQ(negative.err,
            "ravodude-eval: warning: a negative component value, -0.2, which the formulas take as given\n");

  // A NaN result above 0 K draws one warning per property, for its first state.
  const char* nan_loading =
      "warning: loading is NaN at 2 K with the component values 1, 2: the formulas give no "
      "number there in doubles\n";
  // Two points over 2 to 5 give 2 and 5 K. loading_1 is nan in both rows, but only the 2 K state
  // is named in the single warning.
  const ChildResult nan_sweep =
      run_tool({"--from", "2", "--to", "5", "--points", "2", "-x", "1", "2", "--property", "loading", "--csv"});
  ASSERT_EQ(nan_sweep.status, 0) << nan_sweep.err;
  EXPECT_EQ(lines(nan_sweep.out),
            (std::vector<std::string>{"temperature_K,loading_1,loading_2", "2,nan,0", "5,nan,0"}));
  EXPECT_EQ(nan_sweep.err, std::string("ravodude-eval: ") + nan_loading);
  const ChildResult nan_file = run_child({tool, "--states", "-", "--property", "loading", "--csv"}, Stdout::file,
                                         feed("300 1 2\n2 1 2\n5 1 2\n"));
  ASSERT_EQ(nan_file.status, 0) << nan_file.err;
  EXPECT_EQ(nan_file.err, std::string("ravodude-eval: standard input, line 2: ") + nan_loading);
}

// --separator ';' writes the CSV of spreadsheets that take ',' as the decimal
// mark: the same cells, with decimal commas.
TEST(EvalTool, SemicolonCsv) {
  // The same state is written as comma CSV and as semicolon CSV, for a cell-by-cell comparison.
  const ChildResult commas = run_tool({"-t", "350", "-x", "0.4", "0.6", "--csv"});
  const ChildResult semicolons = run_tool({"-t", "350", "-x", "0.4", "0.6", "--csv", "--separator", ";"});
  ASSERT_EQ(commas.status, 0) << commas.err;
  ASSERT_EQ(semicolons.status, 0) << semicolons.err;
  std::string expected = commas.out;
  // Commas become semicolons before points become commas. In the other order, the new decimal
  // commas would turn into semicolons too.
  std::replace(expected.begin(), expected.end(), ',', ';');
  std::replace(expected.begin(), expected.end(), '.', ',');
  EXPECT_EQ(semicolons.out, expected);
  // Also requires a real semicolon row, so that two empty outputs cannot pass as equal.
  EXPECT_NE(semicolons.out.find("350;"), std::string::npos) << semicolons.out;
}

// --property picks columns, in the order given, with the bits of the full table.
TEST(EvalTool, ChosenProperties) {
  // The full row splits into 7 cells: 0 temperature, 1 molar_mass, 2 heat_capacity, 3 enthalpy, 4
  // viscosity, 5 and 6 the loadings.
  const ChildResult all = run_tool({"-t", "350", "-x", "0.4", "0.6", "--csv"});
  ASSERT_EQ(all.status, 0) << all.err;
  const auto full = lines(all.out);
  ASSERT_EQ(full.size(), 2u);
  EXPECT_EQ(full[0], "temperature_K,molar_mass,heat_capacity,enthalpy,viscosity,loading_1,loading_2");
  std::vector<std::string> cells;
  std::istringstream row(full[1]);
  for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
  ASSERT_EQ(cells.size(), 7u);

  // The blank after the first comma in the property list is accepted. loading expands to both
  // loading columns.
  const ChildResult some =
      run_tool({"-t", "350", "-x", "0.4", "0.6", "--csv", "--property", "loading, viscosity,molar_mass"});
  ASSERT_EQ(some.status, 0) << some.err;
  // The chosen columns must hold the full table's exact texts, in the order asked: cells 5 and 6,
  // then 4, then 1.
  EXPECT_EQ(lines(some.out),
            (std::vector<std::string>{"temperature_K,loading_1,loading_2,viscosity,molar_mass",
                                      "350," + cells[5] + "," + cells[6] + "," + cells[4] + "," + cells[1]}));
}

// States from a file or standard input give the rows of the same states typed
// as options, one per line, in order.
TEST(EvalTool, StatesFromAFile) {
  // Covers a header, a comment line, a blank line, blanks and a tab around fields, a trailing
  // comment, and a CR LF ending, all in one input.
  const std::string input =
      "T, x1, x2, x3\n"
      "# a comment line, then a blank one\n"
      "\n"
      "300,0.2,0.3,0.5\n"
      "350 ,0.4,\t0.6   # blanks around the commas, and a comment\n"
      "  250 , 1 \r\n";
  ScratchDir dir;
  const std::string file = (dir.path() / "states.csv").string();
  // Binary mode writes "\r\n" byte for byte. Text mode on Windows would turn each '\n' into CR LF
  // as well. The temporary stream is closed at the end of the statement, before the child reads
  // the file.
  std::ofstream(file, std::ios::binary) << input;
  // The file's states hold up to three components, so the header has three loading columns.
  std::vector<std::string> expected = {"temperature_K,heat_capacity,loading_1,loading_2,loading_3"};
  const std::vector<std::vector<std::string>> typed = {
      {"-t", "300"}, {"-t", "350", "-x", "0.4", "0.6"}, {"-t", "250", "-x", "1"}};
  // Each state typed as options gives the row the file's state must match. -t 300 alone must match
  // the file's 300,0.2,0.3,0.5.
  for (const auto& args : typed) {
    std::vector<std::string> with = args;
    for (const char* a : {"--csv", "--property", "heat_capacity,loading"}) with.push_back(a);
    const ChildResult r = run_tool(with);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string row = lines(r.out).at(1);
    // Pads missing loadings. A row has 1 + n commas for n loadings: "-x 1" gives 2 commas, so 1
    // loading and 2 more commas. Three loadings give 4 commas and no padding.
    row.append(3 - static_cast<std::size_t>(std::count(row.begin(), row.end(), ',') - 1), ',');  // empty loadings
    expected.push_back(row);
  }
  const ChildResult from_file = run_tool({"--states", file, "--csv", "--property", "heat_capacity,loading"});
  ASSERT_EQ(from_file.status, 0) << from_file.err;
  // The header, the comments and the blanks draw no warning.
  EXPECT_EQ(from_file.err, "");
  EXPECT_EQ(lines(from_file.out), expected);

  const ChildResult from_stdin =
      run_child({tool, "--states", "-", "--csv", "--property", "heat_capacity,loading"}, Stdout::file, feed(input));
  ASSERT_EQ(from_stdin.status, 0) << from_stdin.err;
  EXPECT_EQ(lines(from_stdin.out), expected);

  // An aligned table leaves a missing loading blank.
  const ChildResult table = run_child({tool, "--states", "-", "--property", "loading"}, Stdout::file, feed(input));
  ASSERT_EQ(table.status, 0) << table.err;
  const auto rows = lines(table.out);
  ASSERT_EQ(rows.size(), 4u);
  const auto cells = [](const std::string& row) {
    std::istringstream in(row);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
  };
  // The 250 K row is padded with blanks to the header's width.
  EXPECT_EQ(rows[3].size(), rows[0].size());
  // Row 1 has four words (temperature and three loadings), while the 250 K row has only two.
  EXPECT_EQ(cells(rows[1]).size(), 4u) << rows[1];
  EXPECT_EQ(cells(rows[3]).size(), 2u) << rows[3];  // 250 K and its one loading
}

// A bad line stops the program with status 2 and one line that names it and
// its field; the rows before it are printed.
TEST(EvalTool, BadStateLines) {
  const struct {
    const char* line;
    const char* says;
  } cases[] = {
      {"310,abc", "field 2: the component value is not a number: 'abc'"},
      {"310,,0.5", "field 2: the component value is missing"},
      {",310,0.5", "field 1: the temperature is missing"},
      {"310", "field 2: a state is a temperature and one to three component values"},
      {"310,1,2,3,4", "field 5: a state is a temperature and at most 3 component values"},
      {"nan,1", "field 1: the temperature must be a finite number, not 'nan'"},
      {"310,1,-inf", "field 3: the component value must be a finite number, not '-inf'"},
      {"310,1e999", "field 2: the component value is out of the range of a double: '1e999'"},
      {"0,1",
       "field 1: the temperature is 0 K, at or below zero, where the isotherm gives no loading: give "
       "--write-records to compute it all the same, or leave the loadings out (--property)"},
      {"kelvin,x", "field 1: the temperature is not a number: 'kelvin'"},  // a header only on the first line
      {"310;1", "field 1: a semicolon inside '310;1': the fields of this input are separated by commas, as on line 1"},
  };
  for (const auto& c : cases) {
    const ChildResult r = run_child({tool, "--states", "-", "--csv", "--property", "molar_mass,loading"}, Stdout::file,
                                    feed(std::string("300,1\n# comment\n") + c.line + "\n400,1\n"));
    EXPECT_TRUE(r.exited) << c.line;
    EXPECT_EQ(r.status, 2) << c.line;
    // Only the header and the 300 K row come out before the bad line stops the run. Three loading
    // columns appear even though that state has one component.
    EXPECT_EQ(r.out,
              "temperature_K,molar_mass,loading_1,loading_2,loading_3\n300,78.11000061035156,"
              "0.002899664208962446,,\n")
        << c.line;
    EXPECT_EQ(r.err, std::string("ravodude-eval: standard input, line 3, ") + c.says + "\n") << c.line;
  }
  // Without the loadings a state at or below zero is computed, with a warning
  // that names its line, once.
  const ChildResult cold =
      run_child({tool, "--states", "-", "--csv", "--property", "molar_mass"}, Stdout::file, feed("300 1\n-1 1\n0 2\n"));
  ASSERT_EQ(cold.status, 0) << cold.err;
  // All three states are still written: the header plus three rows.
  EXPECT_EQ(lines(cold.out).size(), 4u);
  EXPECT_EQ(cold.err,
            "ravodude-eval: standard input, line 2: warning: a temperature of -1 K, at or below zero, "
            "where the formulas give no physical values\n");
}

// Each dialect that spreadsheets and editors write reads as the same states
// as plain CSV; each fault is refused with its line, field and reason.
TEST(EvalTool, StateFileDialects) {
  // Each dialect is read from stdin with the same options, so its stdout can be compared with
  // plain.out.
  const auto read = [](const std::string& text) {
    return run_child({tool, "--states", "-", "--csv", "--property", "molar_mass,loading"}, Stdout::file, feed(text));
  };
  // The reference: two states, one with three components and one with two.
  const ChildResult plain = read("300,0.2,0.3,0.5\n350,0.4,0.6\n");
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(lines(plain.out).size(), 3u) << plain.out;
  const std::string decimal_comma = ", which only an input separated by semicolons may use";
  const struct {
    const char* name;
    std::string text;
    std::string says;  // after "standard input, "; empty when the states are those of plain
  } cases[] = {
      {"blanks", "300 0.2 0.3 0.5\n350  0.4   0.6  \n", ""},
      {"tabs", "300\t0.2\t0.3\t0.5\n350\t0.4\t0.6\n", ""},
      {"blanks and tabs at the ends", "\t 300 0.2 0.3 0.5\t\n350 0.4 0.6 \t \n", ""},
      {"commas with blanks", "300 , 0.2, 0.3 ,0.5\n 350,0.4 , 0.6 \n", ""},
      {"semicolons, decimal commas", "300;0,2;0,3;0,5\n350;0,4;0,6\n", ""},
      {"semicolons, decimal points", "300;0.2;0.3;0.5\n350;0.4;0.6\n", ""},
      {"quoted", "\"300\",\"0.2\",\"0.3\",\"0.5\"\n\"350\",\"0.4\",\"0.6\"\n", ""},
      {"quoted with semicolons", "\"300\";\"0,2\";\"0,3\";\"0,5\"\r\n\"350\";\"0,4\";\"0,6\";\r\n", ""},
      {"empty last cells", "300,0.2,0.3,0.5\n350,0.4,0.6,\n,,,\n", ""},
      {"a spreadsheet's header", "T,x1,x2,x3\n300,0.2,0.3,0.5\n350,0.4,0.6,\n", ""},
      {"CR LF", "300,0.2,0.3,0.5\r\n350,0.4,0.6\r\n", ""},
      {"CR alone", "300 0.2 0.3 0.5\r350 0.4 0.6\r", ""},
      {"no last line end", "300,0.2,0.3,0.5\n350,0.4,0.6", ""},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "300,0.2,0.3,0.5\n350,0.4,0.6\n",
       ""},
      {"byte-order mark and header",
       "\xEF\xBB\xBF"
       "T;x1;x2;x3\n300;0,2;0,3;0,5\n350;0,4;0,6\n",
       ""},
      {"quoted header", "\"T\",\"x 1\"\n300,0.2,0.3,0.5\n350,0.4,0.6\n", ""},
      {"comments and blank lines", "# by hand\nT x1 x2 x3\n\n300 0.2 0.3 0.5 # first\n350 0.4 0.6\n", ""},
      {"one sign", "+300,+0.2,0.3,0.5\n350,0.4,+0.6\n", ""},
      {"decimal comma, blanks", "273,15 1\n", "line 1, field 1: '273,15' has a decimal comma" + decimal_comma},
      {"decimal comma, tabs", "300\t0,2\n", "line 1, field 2: '0,2' has a decimal comma" + decimal_comma},
      {"decimal comma, quoted", "300,\"0,2\"\n", "line 1, field 2: '0,2' has a decimal comma" + decimal_comma},
      {"typo in the first field", "3OO,0.2,0.3,0.5\n", "line 1, field 1: the temperature is not a number: '3OO'"},
      {"hexadecimal", "0x12c,0.2\n", "line 1, field 1: the temperature is not a number: '0x12c'"},
      {"two signs", "300,+-0.2\n", "line 1, field 2: the component value is not a number: '+-0.2'"},
      {"bad number, decimal comma", "300;0,2x\n", "line 1, field 2: the component value is not a number: '0,2x'"},
      {"two decimal marks", "300;0,2.5\n", "line 1, field 2: the component value is not a number: '0,2.5'"},
      {"a tab among blanks", "300 0.2\n300\t0.2\n",
       "line 2, field 1: a tab inside '300?0.2': the fields of this input are separated by blanks, as on line 1"},
      {"blanks among tabs", "300\t0.2 0.3\n",
       "line 1, field 2: a blank inside '0.2 0.3': the fields of this input are separated by tabs, as on line 1"},
      {"commas among blanks", "300 0.2\n300,0.2,0.8\n",
       "line 2, field 1: a comma inside '300,0.2,0.8': the fields of this input are separated by blanks, as on "
       "line 1"},
      {"empty cell before a value", "300,,0.5\n", "line 1, field 2: the component value is missing"},
      {"empty first cell", ";0,5\n", "line 1, field 1: the temperature is missing"},
      {"quote not closed", "300,\"0.2\n", "line 1, field 2: a quote that is not closed"},
      {"text after a quote", "300,\"0.2\"5\n", "line 1, field 2: text after the closing quote of '0.2'"},
      {"UTF-16",
       std::string("\xFF\xFE"
                   "3\0"
                   "0\0"
                   "0\0",
                   8),
       "line 1: UTF-16 text: save it as UTF-8 or ASCII"},
      {"UTF-16 without its mark",
       std::string("3\0"
                   "0\0"
                   "0\0"
                   " \0"
                   "1\0"
                   "\n\0",
                   12),
       "line 1: a NUL byte, as UTF-16 text holds: save the file as UTF-8 or ASCII"},
      {"a long field", std::string(50'000, '9') + "x,1\n",
       std::string("line 1, field 1: the temperature is not a number: '").append(40, '9').append("...'")},
  };
  // Every case must end by exiting, not by a signal. The status then separates accepted dialects
  // (0) from refused ones (2).
  for (const auto& c : cases) {
    const ChildResult r = read(c.text);
    EXPECT_TRUE(r.exited) << c.name;
    if (c.says.empty()) {
      EXPECT_EQ(r.status, 0) << c.name;
      EXPECT_EQ(r.err, "") << c.name;
      EXPECT_EQ(r.out, plain.out) << c.name;
    } else {
      EXPECT_EQ(r.status, 2) << c.name;
      EXPECT_EQ(r.err, "ravodude-eval: standard input, " + c.says + "\n") << c.name;
    }
  }
}

// A file that cannot be read is refused before any output, with the
// system's reason; with standard output closed nothing is read at all.
TEST(EvalTool, StatesThatCannotBeRead) {
  // A directory as the states file is refused with status 2, nothing on stdout, and one line
  // ending in the system's reason.
  ScratchDir dir;
  const std::string folder = dir.path().string();
  const ChildResult r = run_tool({"--states", folder});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  // rfind at position 0 returning 0 is a prefix test, since the reason's wording depends on the
  // system.
  EXPECT_EQ(r.err.rfind("ravodude-eval: cannot read " + folder + ": ", 0), 0u) << r.err;
  EXPECT_EQ(lines(r.err).size(), 1u) << r.err;

  const std::string file = (dir.path() / "states.csv").string();
  // The temporary stream is flushed and closed at the end of the statement, before the child
  // starts.
  std::ofstream(file) << "300,1\n";
  // A closed stdout gives status 1, a write failure, and not the status 2 of bad input.
  const ChildResult closed = run_child({tool, "--states", file}, Stdout::closed);
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.err, "ravodude-eval: cannot write the table: there is no standard output\n");
}

// args includes the tool itself, because these runs go straight to run_child. what is the name the
// failure message gives for that output.
struct OutputRun {
  std::vector<std::string> args;
  const char* what;
};
// The default table, a 100000-point CSV sweep (10 to 100009 in steps of 1), and the version text.
const OutputRun output_runs[] = {
    {{tool}, "the table"},
    {{tool, "--from", "10", "--to", "100009", "--points", "100000", "--csv"}, "the table"},
    {{tool, "--version"}, "the version"},
};

// Output that cannot be written: one line and status 1, not a signal.
TEST(EvalTool, FailedWriteSaysWhy) {
  // The full device's reason is the system's text for ENOSPC. A closed stdout gets the tool's own
  // wording.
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
      // When the child ends by a signal, status holds the signal's number, so it is printed to
      // name it.
      EXPECT_TRUE(c.exited) << o.reason << ": signal " << c.status;
      EXPECT_EQ(c.status, 1) << o.reason;
      EXPECT_EQ(c.err, std::string("ravodude-eval: cannot write ") + r.what + ": " + o.reason + "\n");
    }
  }
}

// A reader that has gone, as head does when it has read enough: the program
// ends by SIGPIPE without a word, as cat does.
TEST(EvalTool, ClosedPipeEndsQuietly) {
  // Unlike a full or closed output, a pipe whose reader is gone must end the child by SIGPIPE,
  // with status equal to that signal and an empty stderr.
  for (const auto& r : output_runs) {
    const ChildResult c = run_child(r.args, Stdout::pipe_without_reader);
    EXPECT_FALSE(c.exited) << r.args.size() << " arguments: status " << c.status;
    EXPECT_EQ(c.status, SIGPIPE) << r.args.size() << " arguments";
    EXPECT_EQ(c.err, "") << r.args.size() << " arguments";
  }
}

TEST(EvalTool, VersionAndHelp) {
  // Exactly one line: the tool name, then the build's RAVODUDE_VERSION.
  const ChildResult version = run_tool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("ravodude-eval ") + RAVODUDE_VERSION + "\n");

  const ChildResult help = run_tool({"--help"});
  EXPECT_EQ(help.status, 0);
  // Each option on one line, with its value's kind and its description.
  const struct {
    // Each option text ends in a blank, so it matches only where the option's spelling is followed
    // by a space, as in its help line.
    const char *option, *description;
  } options[] = {
      {"-h,--help ", "Print this help"},
      {"-t,--temperature FLOAT ", "Temperature in kelvin"},
      {"-x,--composition FLOAT ... ", "One to three component values"},
      {"--from FLOAT ", "Start of a temperature sweep"},
      {"--to FLOAT ", "End of the sweep"},
      {"--step FLOAT ", "Temperature step"},
      {"--points INT ", "Number of temperatures"},
      {"--states FILE ", "Read the states from a file"},
      {"--property NAMES ", "Print only these properties"},
      {"--write-records ", "Compute loadings at or below 0 K"},
      {"--csv ", "Write CSV"},
      {"--separator CHAR ", "The separator of --csv"},
      {"--module PATH ", "Module to load"},
      {"--version ", "Print the version"},
  };
  const auto text = lines(help.out);
  for (const auto& o : options) {
    // The description must be on the first help line that shows the option, not anywhere in the
    // text.
    const auto line = std::find_if(text.begin(), text.end(),
                                   [&](const std::string& l) { return l.find(o.option) != std::string::npos; });
    ASSERT_NE(line, text.end()) << o.option;
    EXPECT_NE(line->find(o.description), std::string::npos) << *line;
  }
  // No option may show a generic TEXT as its value's kind.
  EXPECT_EQ(help.out.find("TEXT"), std::string::npos);
  // One phrase includes "\n", which fixes where that help sentence wraps.
  for (const char* said :
       {"ravodude-eval sends to standard error", "temperatures in kelvin", "docs/model.md", "/usr/share/doc/ravodude/",
        "printed in the order given", "38 when the module cannot write a\ndiagnostic record"})
    EXPECT_NE(help.out.find(said), std::string::npos) << said;
}

// Rows are written as they are evaluated: a long sweep takes no more memory
// than a short one.
TEST(EvalTool, MemoryStaysFlat) {
  // RAVODUDE_MEASURE_MEMORY is false in builds where peak resident size would count more than the
  // tool's own memory.
  if (!RAVODUDE_MEASURE_MEMORY) GTEST_SKIP() << "a sanitizer's shadow memory or an emulator's own would be measured";
  // The "--module" pass appends the module path and leaves out --csv, so the same sweep is written
  // as an aligned table.
  for (const char* form : {"--csv", "--module"}) {  // CSV, then a table
    // 10 to 1000009 in 1000000 points is a step of 1, exactly at the tool's limit of 1000000
    // temperatures.
    std::vector<std::string> args = {tool, "--from", "10", "--to", "1000009", "--points", "1000000", form};
    if (args.back() == "--module") args.push_back(RAVODUDE_MODULE_PATH);
    const ChildResult r = run_child(args, Stdout::null_device);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_GT(r.max_rss_kb, 0);
    // Peak resident size must stay under 20 MiB (20 * 1024 kB) for a million rows.
    EXPECT_LT(r.max_rss_kb, 20 * 1024) << form;
    std::printf("peak resident size for 10^6 points (%s): %ld kB\n", form, r.max_rss_kb);
  }
}

// States read from standard input are evaluated and written as they come:
// ten million of them take no more memory than a short sweep.
TEST(EvalTool, StatesFromStandardInputStream) {
  if (!RAVODUDE_MEASURE_MEMORY) GTEST_SKIP() << "a sanitizer's shadow memory or an emulator's own would be measured";
  // Temperatures cycle through 200 to 499 (200 + i % 300), so every state is above zero and needs
  // no --write-records.
  constexpr int states = 10'000'000;
  const auto ten_million = [](int fd) {
    std::string block;
    for (int i = 0; i < states; ++i) {
      char line[32];
      // snprintf returns the length it formatted, which is what gets appended. The longest line,
      // "499,0.2,0.3,0.5\n", is 16 characters and fits in 32.
      block.append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, "%d,0.2,0.3,0.5\n", 200 + i % 300)));
      // Lines are batched until the block reaches 65536 bytes (1 << 16). The last, shorter block
      // is still written when i + 1 == states.
      if (block.size() < (1 << 16) && i + 1 < states) continue;
      for (std::string_view rest = block; !rest.empty();) {
        const ssize_t n = write(fd, rest.data(), rest.size());
        // A failed write stops feeding. The child's status and stderr checks then report the
        // failure.
        if (n <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
      block.clear();
    }
  };
  const ChildResult r = run_child({tool, "--states", "-", "--csv"}, Stdout::null_device, ten_million);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Ten million states must fit under the same 20 MiB bound as the sweeps.
  EXPECT_LT(r.max_rss_kb, 20 * 1024);
  std::printf("peak resident size for 10^7 states from standard input: %ld kB\n", r.max_rss_kb);
}

// A table's columns are aligned within each block of rows and only widen.
TEST(EvalTool, TableColumnsAlign) {
  // Steps of 1 from 1 to 2500 give 2500 rows plus the header, 2501 lines.
  const ChildResult r = run_tool({"--from", "1", "--to", "2500", "--step", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = lines(r.out);
  ASSERT_EQ(out.size(), 2501u);
  // Each of the first 1000 rows must be exactly as wide as the header.
  for (std::size_t i = 1; i <= 1000; ++i) ASSERT_EQ(out[i].size(), out[0].size()) << out[i];
  // Across all rows, a line may grow but never shrink, so later blocks can widen columns and never
  // narrow them.
  for (std::size_t i = 1; i < out.size(); ++i) ASSERT_GE(out[i].size(), out[i - 1].size()) << out[i];
}

}  // namespace
}  // namespace ravodude_test
