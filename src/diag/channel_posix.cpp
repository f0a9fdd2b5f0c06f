// The diagnostic channel on POSIX systems.
//
// The channel is a close-on-exec duplicate of descriptor 1 taken at the first
// record: if the host later closes its standard output and opens a data file,
// that file may become descriptor 1, and no record may land in it.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "channel.h"

namespace ravodude::channel {
namespace {

// A refused write may also raise a signal whose default action ends the
// host, and the error the write then fails with.
struct WriteSignal {
  int signal;
  int error;
};
constexpr WriteSignal write_signals[] = {
    {SIGPIPE, EPIPE},  // a pipe or socket whose reader is gone
    {SIGXFSZ, EFBIG},  // a file at the process's size limit (RLIMIT_FSIZE)
};

sigset_t write_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const WriteSignal& s : write_signals) sigaddset(&set, s.signal);
  return set;
}

// Character devices (a terminal, the null device) raise neither signal; to
// them a record is one plain write. A descriptor that cannot be examined is
// taken to raise both.
bool raises_signal(int fd) {
  struct stat st;
  return fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode);
}

// Consumes the signal that a write refused with this error raised in this
// thread, where it waits blocked. One that the host had blocked and already
// pending is the host's, and the write's merged with it: it stays.
void consume_raised(int error, const sigset_t& host_mask, const sigset_t& pending_before) {
  for (const WriteSignal& s : write_signals) {
    if (s.error != error) continue;
    if (sigismember(&host_mask, s.signal) == 1 && sigismember(&pending_before, s.signal) == 1) return;
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, s.signal);
    const timespec no_wait{0, 0};
    while (sigtimedwait(&only, nullptr, &no_wait) == -1 && errno == EINTR) {
    }
  }
}

// A non-blocking channel that is full answers EAGAIN: not a refusal, only
// "not now". Waiting here, with no time limit, is what a blocking write would
// have done.
bool wait_until_writable(int fd) {
  pollfd p{fd, POLLOUT, 0};
  while (poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool not_now(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

Written write_fd(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n >= 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (not_now(errno)) {
      if (!wait_until_writable(fd)) return Written::refused;
    } else if (errno != EINTR) {
      return errno == EBADF ? Written::no_output : Written::refused;
    }
  }
  return Written::all;
}

}  // namespace

ThreadStateKept::ThreadStateKept() noexcept : errno_(errno) {
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancel_state_);
}

// A cancellation requested meanwhile stays pending, for the host's next
// cancellation point.
ThreadStateKept::~ThreadStateKept() {
  int ignored;
  pthread_setcancelstate(cancel_state_, &ignored);
  errno = errno_;
}

Bound bind_stdout(Channel* out) noexcept {
  const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (fd >= 0) {
    *out = {fd, raises_signal(fd)};
    return Bound::channel;
  }
  if (errno == EBADF) return Bound::no_output;
  *out = {STDOUT_FILENO, raises_signal(STDOUT_FILENO)};
  return Bound::failed;
}

// A refused write must come back as its error rather than kill the host, so
// the signals a refusal raises are blocked in this thread for the write, and
// the one it raised is consumed before the mask is restored; the host's
// dispositions stay as set.
Written write_all(Channel ch, const char* data, std::size_t size) noexcept {
  const int fd = static_cast<int>(ch.id);
  if (!ch.raises_signal) return write_fd(fd, data, size);

  const sigset_t raised = write_signal_set();
  sigset_t saved, pending;
  pthread_sigmask(SIG_BLOCK, &raised, &saved);
  // One of them can only be pending here already if the thread had it blocked.
  sigemptyset(&pending);
  for (const WriteSignal& s : write_signals) {
    if (sigismember(&saved, s.signal) == 1) {
      sigpending(&pending);
      break;
    }
  }
  const Written result = write_fd(fd, data, size);
  if (result == Written::refused) consume_raised(errno, saved, pending);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return result;
}

void report_fatal(std::string_view message) noexcept {
  write_all({STDERR_FILENO, raises_signal(STDERR_FILENO)}, message.data(), message.size());
}

// Ending the process flushes the host's own streams, perhaps into the same
// dead pipe or the same file at its size limit: the signals stay blocked in
// this thread, so status 38 is the end.
void prepare_exit() noexcept {
  const sigset_t raised = write_signal_set();
  pthread_sigmask(SIG_BLOCK, &raised, nullptr);
}

// pthread_atfork fails only for want of memory; the writer then stays as it
// was without it, safe except across fork.
void call_around_fork(void (*before)(), void (*after)()) noexcept { pthread_atfork(before, after, after); }

}  // namespace ravodude::channel
