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

sigset_t sigpipe_only() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

// Only pipes and sockets raise SIGPIPE; to anything else a record is one
// plain write.
bool pipe_like(int fd) {
  struct stat st;
  return fstat(fd, &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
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
    *out = {fd, pipe_like(fd)};
    return Bound::channel;
  }
  if (errno == EBADF) return Bound::no_output;
  *out = {STDOUT_FILENO, pipe_like(STDOUT_FILENO)};
  return Bound::failed;
}

// A pipe whose reader is gone must come back as EPIPE rather than kill the
// host, so SIGPIPE is blocked in this thread for the write, and one it raised
// is consumed before the mask is restored; the host's dispositions stay as set.
Written write_all(Channel ch, const char* data, std::size_t size) noexcept {
  const int fd = static_cast<int>(ch.id);
  if (!ch.pipe_like) return write_fd(fd, data, size);

  const sigset_t pipe_only = sigpipe_only();
  sigset_t saved, pending;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &saved);
  // A SIGPIPE can only be pending here already if the thread had it blocked.
  const bool pipe_was_pending = sigismember(&saved, SIGPIPE) == 1 && sigpending(&pending) == 0 &&
                                sigismember(&pending, SIGPIPE) == 1;
  const Written result = write_fd(fd, data, size);
  if (result == Written::refused && errno == EPIPE && !pipe_was_pending) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) == -1 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return result;
}

void report_fatal(std::string_view message) noexcept {
  write_all({STDERR_FILENO, pipe_like(STDERR_FILENO)}, message.data(), message.size());
}

// Ending the process flushes the host's own streams, perhaps into the same
// dead pipe: SIGPIPE stays blocked in this thread, so status 38 is the end.
void prepare_exit() noexcept {
  const sigset_t pipe_only = sigpipe_only();
  pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
}

// pthread_atfork fails only for want of memory; the writer then stays as it
// was without it, safe except across fork.
void call_around_fork(void (*before)(), void (*after)()) noexcept {
  pthread_atfork(before, after, after);
}

}  // namespace ravodude::channel
