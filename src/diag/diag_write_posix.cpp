// The diagnostic writer on POSIX systems.
//
// The channel is a close-on-exec duplicate of descriptor 1 taken at the first
// line: if the host later closes its standard output and opens a data file,
// that file may become descriptor 1, and no diagnostic line may land in it.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "diag.h"

namespace ravodude {
namespace {

constexpr int unbound = -2;
constexpr int no_output = -1;

std::mutex writer_lock;
int channel = unbound;  // guarded by writer_lock
std::atomic<bool> fatal_reported{false};

constexpr std::string_view fatal_report =
    "ravodude: severe (38): error during write, unit -1, file CONOUT$\n";

sigset_t sigpipe_only() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

// Takes the process's standard output as it is now. A failure other than a
// closed descriptor (say, no free descriptor) leaves the channel unbound, and
// this line goes to descriptor 1 itself.
int bind_channel() {
  const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (fd >= 0) {
    channel = fd;
    return fd;
  }
  if (errno == EBADF) {
    channel = no_output;
    return no_output;
  }
  return STDOUT_FILENO;
}

// Writes all of data; returns 0 or the errno of the refused write. A pipe
// whose reader is gone must come back as EPIPE rather than kill the host, so
// SIGPIPE is blocked in this thread for the write, and one it raised is
// consumed before the mask is restored; the host's dispositions stay as set.
int write_all(int fd, const char* data, std::size_t size) {
  const sigset_t pipe_only = sigpipe_only();
  sigset_t saved, pending;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &saved);
  sigpending(&pending);
  const bool pipe_was_pending = sigismember(&pending, SIGPIPE) == 1;

  int error = 0;
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n >= 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }

  if (error == EPIPE && !pipe_was_pending) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) == -1 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return error;
}

[[noreturn]] void end_process(std::unique_lock<std::mutex>& lock) {
  // The first to fail reports; the report is out before the lock is let go,
  // so a later failure may end the process without repeating it.
  if (fatal_reported.exchange(true)) _exit(38);
  write_all(STDERR_FILENO, fatal_report.data(), fatal_report.size());
  // The exit flushes the host's own streams, perhaps into the same dead pipe:
  // SIGPIPE stays blocked in this thread so that status 38 is how it ends.
  const sigset_t pipe_only = sigpipe_only();
  pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
  // Exit handlers may call back in; they must find the lock free.
  lock.unlock();
  std::exit(38);
}

}  // namespace

void DIAGWRITE(std::int64_t icomp, double ts) noexcept {
  std::unique_lock<std::mutex> lock(writer_lock);
  const int fd = channel == unbound ? bind_channel() : channel;
  if (fd == no_output) return;

  char record[diag_line_length + 2];
  const DiagLine line = DIAGLINE(icomp, ts);
  std::memcpy(record, line.data(), line.size());
  record[diag_line_length] = '\r';
  record[diag_line_length + 1] = '\n';

  const int error = write_all(fd, record, sizeof record);
  if (error == 0 || error == EBADF) return;
  end_process(lock);
}

}  // namespace ravodude
