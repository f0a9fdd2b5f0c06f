// What the diagnostic writer needs from the operating system. One file per
// platform implements it; the writer itself is the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fp/fp_rules.h"

namespace ravodude::channel {

// An open output channel: a descriptor or a handle, and whether a refused
// write to it can raise a signal (on POSIX: SIGPIPE from a pipe or socket
// whose reader is gone, SIGXFSZ from a file at the process's size limit).
struct Channel {
  std::intptr_t id = 0;
  bool raises_signal = false;
};

// For the life of the object the calling thread's own state is kept out of
// the writer's business: the thread cannot be cancelled (write and poll are
// cancellation points, and a cancellation acted on inside a noexcept export
// would end the process), and its error indicators, errno and on Windows the
// last-error value, are put back as they were, so that neither a failed nor
// a retried system call leaves a code behind for the host to find.
class ThreadStateKept {
 public:
  ThreadStateKept() noexcept;
  ~ThreadStateKept();
  ThreadStateKept(const ThreadStateKept&) = delete;
  ThreadStateKept& operator=(const ThreadStateKept&) = delete;

 private:
  int errno_ = 0;
#if defined(_WIN32)
  unsigned long last_error_ = 0;
#else
  int cancel_state_ = 0;
#endif
};

enum class Bound { channel, no_output, failed };

// Binds the process's standard output as it is now. Bound::no_output: the
// process has none; Bound::failed: it has one but it could not be taken
// (say, no free descriptor), and *out is the standard output to use this once.
Bound bind_stdout(Channel* out) noexcept;

enum class Written { all, no_output, refused };

// Hands data to the operating system, retrying interrupted and partial
// writes and waiting while a non-blocking channel is full. Written::no_output:
// the channel turned out not to be a valid output; Written::refused: any other
// failure.
Written write_all(Channel ch, const char* data, std::size_t size) noexcept;

// Shows the fatal error report where the user will see it: standard error,
// or a message box for a windowed program without one.
void report_fatal(std::string_view message) noexcept;

// Readies the calling thread to end the process through exit().
void prepare_exit() noexcept;

// Has before() run in the forking thread just ahead of every fork of the
// process, and after() in that thread of both the parent and the child once
// it is done. Nothing on a platform without fork.
void call_around_fork(void (*before)(), void (*after)()) noexcept;

}  // namespace ravodude::channel
