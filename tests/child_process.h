// Runs a program as a child process with its standard output set up as a test
// needs, and collects what it wrote and how it ended.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ravodude_test {

// full_nonblocking_pipe: a pipe in non-blocking mode (a flag the child
// shares), filled before the child starts. It stays full until the child has
// written to its standard error, its sign that it is about to write, and a
// moment more; then everything is read to the end.
enum class Stdout { file, null_device, closed, full_device, pipe_without_reader, full_nonblocking_pipe };

struct ChildResult {
  bool exited = false;
  int status = -1;  // exit status, or the signal number when !exited
  std::string out, err;
  std::size_t filler = 0;           // full_nonblocking_pipe: bytes that filled it
  bool running_while_full = false;  // and the child had not ended when it drained
  long max_rss_kb = 0;              // the child's peak resident size
};

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes to a non-blocking pipe until it takes nothing more; the bytes written.
inline std::size_t fill_pipe(int fd) {
  std::size_t filled = 0;
  for (std::size_t piece : {std::size_t{4096}, std::size_t{1}}) {
    const std::string block(piece, '.');
    ssize_t n = 0;
    while ((n = write(fd, block.data(), piece)) > 0) filled += static_cast<std::size_t>(n);
  }
  return filled;
}

inline std::string read_to_end(int fd) {
  std::string all;
  char buf[4096];
  ssize_t n = 0;
  while ((n = read(fd, buf, sizeof buf)) != 0) {
    if (n > 0)
      all.append(buf, static_cast<std::size_t>(n));
    else if (errno != EINTR)
      break;
  }
  return all;
}

// A fresh directory for one test's files, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ravodude-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// feed_stdin, when given, writes the child's standard input to the
// descriptor it is passed, from a thread of its own, while the child runs; a
// child that ends before reading it all makes the writes fail, not kill the
// test.
inline ChildResult run_child(const std::vector<std::string>& argv, Stdout out_kind,
                             const std::function<void(int)>& feed_stdin = {}) {
  ScratchDir dir;
  const std::string out_path = (dir.path() / "stdout").string();
  const std::string err_path = (dir.path() / "stderr").string();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipe_fds[2] = {-1, -1};
  ChildResult result;
  switch (out_kind) {
    case Stdout::file:
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    case Stdout::null_device:
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
      break;
    case Stdout::closed:
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
      break;
    case Stdout::full_device:
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
      break;
    case Stdout::pipe_without_reader:
      if (pipe(pipe_fds) != 0) std::abort();
      close(pipe_fds[0]);
      posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
      break;
    case Stdout::full_nonblocking_pipe:
      if (pipe2(pipe_fds, O_CLOEXEC) != 0 || fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK) != 0) std::abort();
      result.filler = fill_pipe(pipe_fds[1]);
      posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
      break;
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int stdin_fds[2] = {-1, -1};
  if (feed_stdin) {
    if (pipe2(stdin_fds, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_adddup2(&actions, stdin_fds[0], STDIN_FILENO);
  }

  // The child starts with the signals that a refused write raises at their
  // default actions, which end it, as a host usually has them.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t write_signals;
  sigemptyset(&write_signals);
  sigaddset(&write_signals, SIGPIPE);
  sigaddset(&write_signals, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attr, &write_signals);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // A cross build's tests run under an emulator, which cannot start a
  // program of the target's processor by itself: the child runs under it too.
  std::vector<std::string> command = argv;
#ifdef RAVODUDE_CHILD_EMULATOR
  command.insert(command.begin(), {RAVODUDE_CHILD_EMULATOR});
#endif
  std::vector<char*> args;
  for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  if (stdin_fds[0] >= 0) close(stdin_fds[0]);
  std::thread feeder;
  if (feed_stdin) {
    feeder = std::thread([&feed_stdin, fd = stdin_fds[1]] {
      sigset_t blocked;
      sigemptyset(&blocked);
      sigaddset(&blocked, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &blocked, nullptr);  // a write to a gone reader fails instead
      feed_stdin(fd);
      close(fd);
    });
  }
  if (rc != 0) {
    if (feeder.joinable()) feeder.join();
    if (pipe_fds[0] >= 0) close(pipe_fds[0]);
    return result;
  }

  int wstatus = 0;
  bool reaped = false;
  rusage usage{};
  if (out_kind == Stdout::full_nonblocking_pipe) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code ec;
    while (!reaped && std::filesystem::file_size(err_path, ec) == 0 && std::chrono::steady_clock::now() < give_up) {
      reaped = wait4(pid, &wstatus, WNOHANG, &usage) == pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    reaped = reaped || wait4(pid, &wstatus, WNOHANG, &usage) == pid;
    result.running_while_full = !reaped;
    result.out = read_to_end(pipe_fds[0]);
    close(pipe_fds[0]);
  }
  while (!reaped && wait4(pid, &wstatus, 0, &usage) < 0) {
  }
  if (feeder.joinable()) feeder.join();
  result.max_rss_kb = usage.ru_maxrss;
  result.exited = WIFEXITED(wstatus);
  result.status = result.exited ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus);
  if (out_kind != Stdout::full_nonblocking_pipe) result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

}  // namespace ravodude_test
