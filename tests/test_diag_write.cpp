// The diagnostic records as a host process sees them: byte-exact lines on its
// standard output, whole under concurrency and across fork, harmless without a
// standard output, patient with a full non-blocking one, and exit status 38
// when a write is refused. The host program checks around every call that
// errno is as it set it; a cancelled thread's call completes, and the
// cancellation is acted on in the host's code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"

namespace ravodude_test {
namespace {

const std::string host = ISOTHERM_HOST_PATH;
const std::string fatal_message = "error during write, unit -1, file CONOUT$";

// The record of a whole negative temperature -9 <= ts <= -1.
std::string record(int icomp, int ts) {
  char line[64];
  std::snprintf(line, sizeof line, " icomp,ts=%22d  %d.00000000000000     \r\n", icomp, ts);
  return line;
}

TEST(DiagRecords, OnePerComponentBeforeTheHostsOwnBufferedText) {
  const ChildResult r = run_child({host, "records", "-5"}, Stdout::file);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            " icomp,ts=                     1  -5.00000000000000     \r\n"
            " icomp,ts=                     2  -5.00000000000000     \r\n"
            " icomp,ts=                     3  -5.00000000000000     \r\n"
            "host text\n");
  EXPECT_EQ(r.err, "");
}

TEST(DiagRecords, ZerosOfBothSignsAreReportedAlike) {
  const std::string zero_line = " icomp,ts=                     1  0.000000000000000E+000\r\n";
  for (const char* ts : {"0", "-0"}) {
    const ChildResult r = run_child({host, "records", ts}, Stdout::file);
    EXPECT_EQ(r.status, 0) << ts;
    EXPECT_EQ(r.out.substr(0, zero_line.size()), zero_line) << ts;
    EXPECT_EQ(r.out.size(), 3 * 58 + 10) << ts;
  }
}

TEST(DiagRecords, NoneForPositiveOrNaNTemperature) {
  for (const char* ts : {"300", "nan", "1e-300"}) {
    const ChildResult r = run_child({host, "records", ts}, Stdout::file);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.out, "host text\n") << ts;
  }
}

TEST(DiagWriter, ClosedStdoutLosesTheLinesAndTheCallsGoOn) {
  const ChildResult r = run_child({host, "closed"}, Stdout::closed);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// The channel is the standard output of the first line, not whatever
// descriptor 1 is later: a data file opened after closing stdout stays clean.
TEST(DiagWriter, NeverWritesIntoAFileThatLaterBecomesDescriptorOne) {
  ScratchDir dir;
  const std::string data = (dir.path() / "data").string();
  const ChildResult rebound = run_child({host, "rebind", data}, Stdout::file);
  EXPECT_EQ(rebound.status, 0) << rebound.err;
  EXPECT_EQ(rebound.out, record(1, -1) + record(2, -1) + record(3, -1) + record(1, -2) + record(2, -2) + record(3, -2));
  EXPECT_EQ(slurp(data), "");

  const ChildResult late = run_child({host, "late", data}, Stdout::file);
  EXPECT_EQ(late.status, 0) << late.err;
  EXPECT_EQ(slurp(data), "");
}

// Each refusal ends the process with status 38 and the report, once, on
// standard error: a full device, a pipe whose reader is gone, a file at the
// host's size limit (EFBIG, and SIGXFSZ, which must not end the host first).
// The record that reaches the limit stops there, and the host text that its
// exit flushes after it is refused as well. With standard error a file past
// the limit too, the report is lost and the status is still 38.
TEST(DiagWriter, RefusedWriteEndsTheProcessWithStatus38) {
  struct Fault {
    const char* what;
    std::vector<std::string> args;
    Stdout out;
    std::string written;  // what standard output holds at the end
    bool reported;
  };
  const Fault faults[] = {
      {"full device", {host, "records", "-5"}, Stdout::full_device, "", true},
      {"pipe without reader", {host, "records", "-5"}, Stdout::pipe_without_reader, "", true},
      {"file limited to 100 bytes",
       {host, "limited", "100", "-5"},
       Stdout::file,
       (record(1, -5) + record(2, -5)).substr(0, 100),
       true},
      {"stdout and stderr files limited to 0 bytes", {host, "limited", "0", "-5"}, Stdout::file, "", false},
  };
  for (const Fault& f : faults) {
    const ChildResult r = run_child(f.args, f.out);
    ASSERT_TRUE(r.exited) << f.what << ": ended by signal " << r.status;
    EXPECT_EQ(r.status, 38) << f.what;
    EXPECT_EQ(r.out, f.written) << f.what;
    if (f.reported) {
      EXPECT_NE(r.err.find(fatal_message), std::string::npos) << f.what << ": " << r.err;
      // Reported once, and nothing more follows.
      EXPECT_EQ(r.err.find(fatal_message), r.err.rfind(fatal_message)) << f.what << ": " << r.err;
    } else {
      EXPECT_EQ(r.err, "") << f.what;
    }
  }
}

// A write that succeeds leaves the thread's signal mask, its pending signals
// and the dispositions of SIGPIPE and SIGXFSZ as the host set them, to a file
// and to a pipe, whether the host blocked them (one pending) or not.
TEST(DiagWriter, SuccessfulWritesLeaveTheHostsSignalSettings) {
  for (Stdout kind : {Stdout::file, Stdout::full_nonblocking_pipe}) {
    const char* to = kind == Stdout::file ? "file" : "pipe";
    const ChildResult r = run_child({host, "signals_kept"}, kind);
    ASSERT_TRUE(r.exited) << to << ": ended by signal " << r.status;
    EXPECT_EQ(r.status, 0) << to << ": " << r.err;
    EXPECT_EQ(r.out.substr(std::min(r.filler, r.out.size())),
              record(1, -5) + record(2, -5) + record(3, -5) + record(1, -5) + record(2, -5) + record(3, -5))
        << to;
  }
}

// The records are written once the call is back in the host's environment
// and before it stores anything: a refused write ends the process there,
// with the host's rounding in force for its exit handlers and the call's
// results and istat as they were.
TEST(DiagWriter, RefusedWriteEndsTheProcessInTheHostsEnvironmentBeforeAnyResult) {
  const ChildResult r = run_child({host, "refused"}, Stdout::full_device);
  ASSERT_TRUE(r.exited) << "ended by signal " << r.status;
  EXPECT_EQ(r.status, 38);
  EXPECT_NE(r.err.find(fatal_message), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("at exit, the host's rounding, results and istat untouched"), std::string::npos) << r.err;
}

// An exit handler that calls back in must not deadlock on the writer's lock.
TEST(DiagWriter, CallFromAnExitHandlerAfterARefusedWriteStillEnds) {
  const ChildResult r = run_child({host, "atexit"}, Stdout::full_device);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 38);
  EXPECT_EQ(r.err.find(fatal_message), r.err.rfind(fatal_message)) << r.err;
}

// A full non-blocking standard output answers "not now": the call waits for
// the reader, as a blocking write would, and its records follow the filler
// whole.
TEST(DiagWriter, FullNonBlockingPipeWaitsForItsReader) {
  const ChildResult r = run_child({host, "announced", "-5"}, Stdout::full_nonblocking_pipe);
  ASSERT_TRUE(r.exited) << "ended by signal " << r.status;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.running_while_full) << "the call did not wait for the reader";
  ASSERT_GT(r.filler, 0u);
  EXPECT_EQ(r.out.find_first_not_of('.'), r.filler);
  EXPECT_EQ(r.out.substr(std::min(r.filler, r.out.size())),
            record(1, -5) + record(2, -5) + record(3, -5) + "host text\n");
}

// Failed, waiting and interrupted system calls of the writer (EBADF on a
// closed stdout, EAGAIN on a full non-blocking one, EINTR from a signal while
// a blocking write waits) leave the host's errno alone.
TEST(DiagWriter, HostErrnoSurvivesFailedAndRetriedCalls) {
  struct Run {
    std::vector<std::string> args;
    Stdout out;
  };
  const Run runs[] = {{{host, "closed"}, Stdout::closed},
                      {{host, "announced", "-5"}, Stdout::full_nonblocking_pipe},
                      {{host, "interrupted", "-5"}, Stdout::full_nonblocking_pipe}};
  for (const Run& run : runs) {
    const ChildResult r = run_child(run.args, run.out);
    ASSERT_TRUE(r.exited) << run.args[1] << ": ended by signal " << r.status;
    EXPECT_EQ(r.status, 0) << run.args[1] << ": " << r.err;
    EXPECT_EQ(r.err.find("changed errno"), std::string::npos) << run.args[1] << ": " << r.err;
  }
}

// A write waiting on a full stdout goes on to write its records whole when
// signals interrupt it (EINTR), and when its thread is cancelled meanwhile:
// write and poll are cancellation points, and the host program then checks
// that the call returned with its results and that the thread ended as
// cancelled at its own next cancellation point, the process going on.
TEST(DiagWriter, WaitingWriteInterruptedOrCancelledWritesItsRecords) {
  for (const char* mode : {"interrupted", "cancelled"}) {
    const ChildResult r = run_child({host, mode, "-5"}, Stdout::full_nonblocking_pipe);
    ASSERT_TRUE(r.exited) << mode << ": ended by signal " << r.status;
    EXPECT_EQ(r.status, 0) << mode << ": " << r.err;
    EXPECT_TRUE(r.running_while_full) << mode << ": the call did not wait for the reader";
    ASSERT_GT(r.filler, 0u);
    EXPECT_EQ(r.out.substr(std::min(r.filler, r.out.size())), record(1, -5) + record(2, -5) + record(3, -5)) << mode;
  }
}

// A cancellation pending at a refused write is not acted on in the fatal
// report either: the process still ends with status 38, not by an abort.
TEST(DiagWriter, RefusedWriteWithCancellationPendingStillEndsWith38) {
  const ChildResult r = run_child({host, "cancelled_first"}, Stdout::full_device);
  ASSERT_TRUE(r.exited) << "ended by signal " << r.status;
  EXPECT_EQ(r.status, 38);
  EXPECT_NE(r.err.find(fatal_message), std::string::npos) << r.err;
}

// Children forked while another thread is inside the writer write their own
// records, whole, and the parent's thread goes on writing.
TEST(DiagWriter, ChildrenForkedWhileAThreadWritesWriteTheirOwnRecords) {
  constexpr int children = 200;
  const ChildResult r = run_child({host, "fork", std::to_string(children)}, Stdout::file);
  ASSERT_TRUE(r.exited) << "ended by signal " << r.status;
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.size() % 58, 0u);

  std::map<std::string, int> seen;
  for (std::size_t at = 0; at < r.out.size(); at += 58) ++seen[r.out.substr(at, 58)];
  const int parent_calls = seen[record(1, -1)];
  EXPECT_GT(parent_calls, 0);
  std::map<std::string, int> expected;
  for (int icomp = 1; icomp <= 3; ++icomp) {
    expected[record(icomp, -1)] = parent_calls;
    expected[record(icomp, -2)] = children;
  }
  EXPECT_EQ(seen, expected);
}

TEST(DiagWriter, ConcurrentCallsWriteWholeRecords) {
  constexpr int threads = 8, calls = 200;
  const ChildResult r = run_child({host, "threads", std::to_string(threads), std::to_string(calls)}, Stdout::file);
  ASSERT_TRUE(r.exited);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.size(), std::size_t{58} * threads * calls * 3);

  std::map<std::string, int> expected;
  for (int t = 1; t <= threads; ++t)
    for (int icomp = 1; icomp <= 3; ++icomp) expected[record(icomp, -t)] = calls;
  std::map<std::string, int> seen;
  for (std::size_t at = 0; at < r.out.size(); at += 58) ++seen[r.out.substr(at, 58)];
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace ravodude_test
