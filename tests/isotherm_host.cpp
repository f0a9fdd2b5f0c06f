// A small host program for the diagnostic-line tests: loads the module, sets
// up its standard output as told, calls SU55IF_PUGISOC and checks the results
// and that the call left errno (and on Windows the last-error value) as the
// host set it. Exits 0 when every call returned so, 1 otherwise; the tests
// read its standard output and exit status.
//
//   isotherm_host records TS        one call with nc = 3 at temperature TS, after
//                                   leaving text in the host's own stdio buffer
//   isotherm_host closed            stdout closed: calls must return normally
//   isotherm_host rebind DATAFILE   (POSIX) first line on stdout, then stdout
//                                   closed and DATAFILE opened in its place:
//                                   later lines must not land in the data file
//   isotherm_host late DATAFILE     (POSIX) stdout closed before the first
//                                   line, then DATAFILE opened in its place
//   isotherm_host threads N M       N threads, M calls each at ts = -(thread+1)
//   isotherm_host atexit            one call, and one more from an exit handler
//   isotherm_host announced TS      as records, after a line on stderr saying
//                                   that the call comes next
//   isotherm_host fork N            (POSIX) one thread calls at ts = -1 without
//                                   pause while the main thread forks N children,
//                                   each making one call at ts = -2; fails when a
//                                   child has not ended well within a deadline
//   isotherm_host nowait            (Windows) stdout a full pipe in non-waiting
//                                   mode, drained by a thread after a pause: the
//                                   records must follow the filler whole, and
//                                   the call must not spin while it waits
//   isotherm_host interrupted TS    (POSIX) as announced, with stdout (a full
//                                   pipe) made blocking and a timer signal
//                                   without SA_RESTART every 10 ms, which
//                                   interrupts the waiting write
//   isotherm_host cancelled TS      (POSIX) a thread calls at TS and is
//                                   cancelled while its records wait on a full
//                                   stdout, then the main thread says so on
//                                   stderr: the call must return with its
//                                   results, and the thread end as cancelled at
//                                   its own next cancellation point
//   isotherm_host cancelled_first   (POSIX) a thread with a cancellation
//                                   already pending calls at ts = -5: a refused
//                                   write must still end the process with 38
//   isotherm_host limited BYTES TS  (POSIX) as records, with the process's
//                                   file-size limit (RLIMIT_FSIZE) set to BYTES
//   isotherm_host signals_kept      (POSIX) as announced at ts = -5, twice:
//                                   with SIGPIPE ignored and a handler for
//                                   SIGXFSZ, first neither blocked, then both
//                                   blocked and a SIGXFSZ pending; each call
//                                   must leave the thread's mask and pending
//                                   signals and the dispositions as they were
//   isotherm_host refused           rounding toward zero, one call at ts = -5
//                                   whose write is refused: an exit handler
//                                   says on stderr whether the process ends
//                                   in that rounding, and whether the call
//                                   stored a result or istat
#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "module_loader.h"

namespace {

ravodude_tools::Entries m;

constexpr int errno_sentinel = 12345;
#if defined(_WIN32)
constexpr DWORD last_error_sentinel = 0xBEEF;
#endif

// One isotherm call with nc = 3; true when istat is 1, the results are
// those of a non-positive temperature (all NaN) or of 300 K, and errno (and
// the last-error value) are what the host set before the call.
bool isotherm(double ts) {
  double state[5] = {ts, 0.0, 0.2, 0.3, 0.5};
  const std::int64_t counts[3] = {3, 0, 0};
  const std::int64_t pos[5] = {1, 2, 3, 1, 1};
  const std::int64_t respos = 1;
  double results[3] = {-1, -1, -1};
  std::int64_t istat = 0;
  errno = errno_sentinel;
#if defined(_WIN32)
  SetLastError(last_error_sentinel);
  m.PUGISOC(state, counts, results, nullptr, pos, &respos, &istat, nullptr, nullptr, nullptr, nullptr);
  const DWORD last_error = GetLastError();
  const int error = errno;
  if (last_error != last_error_sentinel) {
    std::fprintf(stderr, "isotherm_host: the call changed the last-error value to %lu\n", last_error);
    return false;
  }
#else
  m.PUGISOC(state, counts, results, nullptr, pos, &respos, &istat, nullptr, nullptr, nullptr, nullptr);
  const int error = errno;
#endif
  if (error != errno_sentinel) {
    std::fprintf(stderr, "isotherm_host: the call changed errno to %d\n", error);
    return false;
  }
  if (istat != 1) return false;
  if (ts <= 0) return std::isnan(results[0]) && std::isnan(results[1]) && std::isnan(results[2]);
  return results[0] == 0.00035684699905727801 && results[1] == 0.0 && results[2] == 0.0032181424883308469;
}

// One call after leaving text in the host's stdio buffer, where it stays
// until exit: the library must neither use nor flush it.
int records(double ts) {
  std::fputs("host text\n", stdout);
  return isotherm(ts) ? 0 : 1;
}

void close_stdout() {
#if defined(_WIN32)
  CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
#else
  close(STDOUT_FILENO);
#endif
}

#if !defined(_WIN32)
bool reopen_stdout_as(const char* path) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  return fd == STDOUT_FILENO;
}
#endif

void call_at_exit() { isotherm(-1.0); }

// The rounding mode of the control register the library switches: on x86
// MXCSR, rather than the x87 control word that some C runtimes' fegetround
// reads.
bool rounds_toward_zero() {
#if defined(__x86_64__)
  return (_mm_getcsr() & 0x6000) == 0x6000;
#else
  return std::fegetround() == FE_TOWARDZERO;
#endif
}

double refused_results[3] = {-1, -1, -1};
std::int64_t refused_istat = -1;

void report_at_exit() {
  const bool untouched =
      refused_results[0] == -1 && refused_results[1] == -1 && refused_results[2] == -1 && refused_istat == -1;
  std::fprintf(stderr, "isotherm_host: at exit, %s rounding, results and istat %s\n",
               rounds_toward_zero() ? "the host's" : "another", untouched ? "untouched" : "written");
}

// The call's records are refused: the process must end from the host's
// environment, before the call stores anything.
int refused_write() {
  if (std::fesetround(FE_TOWARDZERO) != 0 || !rounds_toward_zero()) {
    std::fprintf(stderr, "isotherm_host: cannot round toward zero\n");
    return 1;
  }
  std::atexit(report_at_exit);
  double state[5] = {-5.0, 0.0, 0.2, 0.3, 0.5};
  const std::int64_t counts[3] = {3, 0, 0};
  const std::int64_t pos[5] = {1, 2, 3, 1, 1};
  const std::int64_t respos = 1;
  m.PUGISOC(state, counts, refused_results, nullptr, pos, &respos, &refused_istat, nullptr, nullptr, nullptr, nullptr);
  std::fputs("isotherm_host: the call returned\n", stderr);
  return 1;
}

#if !defined(_WIN32)
// True when the child ends with status 0 within the deadline; one that has
// not is killed.
bool ended_well_in_time(pid_t child, std::chrono::seconds deadline) {
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  int wstatus = 0;
  pid_t done = 0;
  while ((done = waitpid(child, &wstatus, WNOHANG)) == 0 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &wstatus, 0);
    return false;
  }
  return done == child && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
}

// Many forks land while the writing thread holds the writer's lock.
int fork_while_writing(int children) {
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::atomic<bool> writer_ok{true};
  std::thread writing([&] {
    while (!stop) {
      if (!isotherm(-1.0)) writer_ok = false;
      ++calls;
    }
  });
  while (calls == 0) std::this_thread::yield();

  int forked = 0;
  bool children_ok = true;
  for (; forked < children && children_ok; ++forked) {
    const pid_t child = fork();
    // Only the forking thread lives on in the child, and it leaves at once,
    // without the parent's exit handlers and buffers.
    if (child == 0) _exit(isotherm(-2.0) ? 0 : 1);
    children_ok = child > 0 && ended_well_in_time(child, std::chrono::seconds(10));
  }
  stop = true;
  writing.join();
  if (!children_ok) std::fprintf(stderr, "isotherm_host: child %d failed or hung\n", forked);
  return children_ok && writer_ok ? 0 : 1;
}
#endif

#if !defined(_WIN32)
std::atomic<int> timer_signals{0};

void count_signal(int) { ++timer_signals; }

// The call waits inside a blocking write on a full pipe; each timer signal
// interrupts it (EINTR), and the writer must write on.
int interrupted_while_waiting(double ts) {
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  struct sigaction sa {};
  sa.sa_handler = count_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: an interrupted write returns EINTR
  const itimerval every_10_ms{{0, 10000}, {0, 10000}}, off{};
  if (flags < 0 || fcntl(STDOUT_FILENO, F_SETFL, flags & ~O_NONBLOCK) != 0 || sigaction(SIGALRM, &sa, nullptr) != 0 ||
      setitimer(ITIMER_REAL, &every_10_ms, nullptr) != 0) {
    std::fprintf(stderr, "isotherm_host: no blocking stdout or no timer\n");
    return 1;
  }
  std::fputs("isotherm_host: calling\n", stderr);
  const int before = timer_signals;
  const bool ok = isotherm(ts);
  const int during = timer_signals - before;
  setitimer(ITIMER_REAL, &off, nullptr);
  if (during == 0) {
    std::fprintf(stderr, "isotherm_host: no signal arrived during the call\n");
    return 1;
  }
  return ok ? 0 : 1;
}

// As records, with a standard output that may grow to `bytes` only.
int limited(const char* bytes, double ts) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
  limit.rlim_cur = std::strtoull(bytes, nullptr, 10);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    std::fprintf(stderr, "isotherm_host: cannot limit the file size to %s bytes\n", bytes);
    return 1;
  }
  return records(ts);
}

// What the host set for the signals that a write can raise.
struct SignalSettings {
  bool blocked[NSIG] = {}, pending[NSIG] = {};
  struct sigaction action[2] = {};

  static SignalSettings now() {
    SignalSettings s;
    sigset_t mask, pending;
    sigemptyset(&mask);
    sigemptyset(&pending);
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    sigpending(&pending);
    for (int sig = 1; sig < NSIG; ++sig) {
      s.blocked[sig] = sigismember(&mask, sig) == 1;
      s.pending[sig] = sigismember(&pending, sig) == 1;
    }
    sigaction(SIGPIPE, nullptr, &s.action[0]);
    sigaction(SIGXFSZ, nullptr, &s.action[1]);
    return s;
  }
  bool operator==(const SignalSettings& o) const {
    for (int i = 0; i < 2; ++i)
      if (action[i].sa_handler != o.action[i].sa_handler || action[i].sa_flags != o.action[i].sa_flags) return false;
    return std::equal(blocked, blocked + NSIG, o.blocked) && std::equal(pending, pending + NSIG, o.pending);
  }
};

void note_signal(int) {}

int signals_kept() {
  struct sigaction ignore {
  }, handle{};
  ignore.sa_handler = SIG_IGN;
  handle.sa_handler = note_signal;
  sigset_t both;
  sigemptyset(&both);
  sigaddset(&both, SIGPIPE);
  sigaddset(&both, SIGXFSZ);
  if (sigaction(SIGPIPE, &ignore, nullptr) != 0 || sigaction(SIGXFSZ, &handle, nullptr) != 0 ||
      pthread_sigmask(SIG_UNBLOCK, &both, nullptr) != 0)
    return 1;
  std::fputs("isotherm_host: calling\n", stderr);
  const SignalSettings unblocked = SignalSettings::now();
  if (!isotherm(-5.0) || SignalSettings::now() != unblocked) {
    std::fputs("isotherm_host: the call changed the signal settings, none blocked\n", stderr);
    return 1;
  }
  if (pthread_sigmask(SIG_BLOCK, &both, nullptr) != 0 || raise(SIGXFSZ) != 0) return 1;
  const SignalSettings blocked = SignalSettings::now();
  if (!blocked.pending[SIGXFSZ]) {
    std::fputs("isotherm_host: no SIGXFSZ pending\n", stderr);
    return 1;
  }
  if (!isotherm(-5.0) || SignalSettings::now() != blocked) {
    std::fputs("isotherm_host: the call changed the signal settings, both blocked, one pending\n", stderr);
    return 1;
  }
  return 0;
}

struct CancelledCall {
  double ts = 0;
  bool cancel_first = false;
  std::atomic<bool> started{false};
  std::atomic<bool> returned_well{false};
  std::atomic<bool> went_on{false};
};

void* call_then_reach_a_cancellation_point(void* arg) {
  auto* c = static_cast<CancelledCall*>(arg);
  if (c->cancel_first) pthread_cancel(pthread_self());
  c->started = true;
  c->returned_well = isotherm(c->ts);
  pthread_testcancel();  // the host's own cancellation point
  c->went_on = true;
  return nullptr;
}

// cancel_first: the thread cancels itself before the call; otherwise the main
// thread cancels it while it waits on the full stdout, and then says so on
// stderr, the test's sign to drain the pipe a moment later. Either way the
// call must come back, and the thread end as cancelled after it.
int cancelled(double ts, bool cancel_first) {
  CancelledCall c;
  c.ts = ts;
  c.cancel_first = cancel_first;
  pthread_t thread;
  if (pthread_create(&thread, nullptr, call_then_reach_a_cancellation_point, &c) != 0) return 1;
  if (!cancel_first) {
    while (!c.started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into the waiting write
    pthread_cancel(thread);
    std::fputs("isotherm_host: cancelled\n", stderr);
  }
  void* end = nullptr;
  pthread_join(thread, &end);
  if (end != PTHREAD_CANCELED || !c.returned_well || c.went_on) {
    std::fprintf(stderr, "isotherm_host: the thread %s, its call %s\n",
                 end == PTHREAD_CANCELED ? "was cancelled" : "was not cancelled",
                 c.returned_well ? "returned well" : "did not return well");
    return 1;
  }
  return 0;
}
#endif

#if defined(_WIN32)
double thread_cpu_seconds() {
  FILETIME created, ended, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
  const auto ticks = [](FILETIME t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) * 100e-9;
}

int full_nowait_pipe() {
  HANDLE reading, writing;
  DWORD nowait = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  if (!CreatePipe(&reading, &writing, nullptr, 4096) || !SetNamedPipeHandleState(writing, &nowait, nullptr, nullptr)) {
    std::fprintf(stderr, "isotherm_host: no pipe\n");
    return 1;
  }
  // Filled in large pieces, then byte by byte, until it takes nothing more.
  std::string filler;
  for (DWORD piece : {DWORD{1024}, DWORD{1}}) {
    const std::string block(piece, '.');
    DWORD n = 0;
    while (WriteFile(writing, block.data(), piece, &n, nullptr) && n > 0) filler.append(block, 0, n);
  }
  SetStdHandle(STD_OUTPUT_HANDLE, writing);

  constexpr DWORD drain_after_ms = 500;
  std::string drained;
  std::thread drain([&] {
    Sleep(drain_after_ms);
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(reading, buf, sizeof buf, &n, nullptr) && n > 0) drained.append(buf, n);
  });
  const auto started = std::chrono::steady_clock::now();
  const double cpu_before = thread_cpu_seconds();
  const bool ok = isotherm(-5.0);
  const double cpu = thread_cpu_seconds() - cpu_before;
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  CloseHandle(writing);
  drain.join();

  std::string records;
  for (int icomp = 1; icomp <= 3; ++icomp) {
    char line[64];
    std::snprintf(line, sizeof line, " icomp,ts=%22d  -5.00000000000000     \r\n", icomp);
    records += line;
  }
  const bool whole = drained == filler + records;
  // Waiting for the reader, the call must have slept most of the time.
  const bool waited_calmly = waited >= drain_after_ms * 0.8e-3 && cpu < waited / 4;
  if (!whole || !waited_calmly)
    std::fprintf(stderr, "isotherm_host: %zu bytes after %zu of filler, %s; waited %.3f s using %.3f s of processor\n",
                 drained.size() - std::min(drained.size(), filler.size()), filler.size(),
                 whole ? "whole" : "not the records", waited, cpu);
  return ok && whole && waited_calmly ? 0 : 1;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto loaded = ravodude_tools::load(RAVODUDE_MODULE_PATH, &error);
  if (!loaded || argc < 2) {
    std::fprintf(stderr, "isotherm_host: %s\n", loaded ? "no mode given" : error.c_str());
    return 1;
  }
  m = *loaded;
  const std::string mode = argv[1];

  if ((mode == "records" || mode == "announced") && argc == 3) {
    if (mode == "announced") std::fputs("isotherm_host: calling\n", stderr);
    return records(std::strtod(argv[2], nullptr));
  }
  if (mode == "closed") {
    close_stdout();
    return isotherm(-5.0) && isotherm(0.0) && isotherm(300.0) ? 0 : 1;
  }
#if !defined(_WIN32)
  if (mode == "rebind" && argc == 3) {
    const bool first = isotherm(-1.0);
    close_stdout();
    if (!reopen_stdout_as(argv[2])) return 1;
    return first && isotherm(-2.0) ? 0 : 1;
  }
  if (mode == "late" && argc == 3) {
    close_stdout();
    const bool first = isotherm(-1.0);
    if (!reopen_stdout_as(argv[2])) return 1;
    return first && isotherm(-2.0) ? 0 : 1;
  }
#endif
#if defined(_WIN32)
  if (mode == "nowait") return full_nowait_pipe();
#else
  if (mode == "fork" && argc == 3) return fork_while_writing(std::atoi(argv[2]));
  if (mode == "interrupted" && argc == 3) return interrupted_while_waiting(std::strtod(argv[2], nullptr));
  if (mode == "cancelled" && argc == 3) return cancelled(std::strtod(argv[2], nullptr), false);
  if (mode == "cancelled_first") return cancelled(-5.0, true);
  if (mode == "limited" && argc == 4) return limited(argv[2], std::strtod(argv[3], nullptr));
  if (mode == "signals_kept") return signals_kept();
#endif
  if (mode == "threads" && argc == 4) {
    const int threads = std::atoi(argv[2]);
    const int calls = std::atoi(argv[3]);
    std::vector<char> ok(static_cast<std::size_t>(threads), 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      pool.emplace_back([t, calls, &ok] {
        bool all = true;
        for (int c = 0; c < calls; ++c) all = isotherm(-(t + 1.0)) && all;
        ok[static_cast<std::size_t>(t)] = all;
      });
    }
    for (auto& th : pool) th.join();
    for (char o : ok)
      if (!o) return 1;
    return 0;
  }
  if (mode == "refused") return refused_write();
  if (mode == "atexit") {
    std::atexit(call_at_exit);
    return isotherm(-1.0) ? 0 : 1;
  }
  std::fprintf(stderr, "isotherm_host: unknown mode %s\n", mode.c_str());
  return 1;
}
