// ravodude-eval driven as a subprocess: its tables, and one clear line on
// stderr with a non-zero status for every bad input.
#include <gtest/gtest.h>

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

TEST(EvalTool, BadInputGetsOneLineAndNonZeroStatus) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"-t", "abc"}, "not a number"},
      {{"-t", "300K"}, "not a number"},
      {{"-x", "0.2", "x"}, "not a number"},
      {{"-x", "1", "2", "3", "4"}, "--composition"},
      {{"-x"}, "--composition"},
      {{"--from", "300", "--to", "200", "--step", "10"}, "reversed range"},
      {{"--from", "300", "--to", "300", "--step", "10"}, "empty range"},
      {{"--from", "200", "--to", "300", "--step", "0"}, "--step"},
      {{"--from", "200", "--to", "300", "--step", "-5"}, "--step"},
      {{"--from", "200", "--to", "300", "--points", "1"}, "--points"},
      {{"--from", "200", "--to", "300"}, "--step or --points"},
      {{"--from", "0", "--to", "1e300", "--step", "1"}, "too many points"},
      {{"--module", "no-such-module.so"}, "cannot load module"},
      {{"--module", PARTIAL_MODULE_PATH}, "does not export SU55IF_PUGVISC"},
      {{"--bogus"}, "bogus"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + ' ';
    const ChildResult r = run_tool(c.args);
    EXPECT_TRUE(r.exited) << joined;
    EXPECT_NE(r.status, 0) << joined;
    EXPECT_EQ(r.out, "") << joined;
    EXPECT_EQ(lines(r.err).size(), 1u) << joined << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << joined << ": " << r.err;
  }
}

}  // namespace
}  // namespace ravodude_test
