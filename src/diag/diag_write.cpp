// The diagnostic writer: one process-wide lock around writing a call's
// records, held across fork, a channel bound at the first record, and the
// fatal end when the operating system refuses a write.
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "channel.h"
#include "diag.h"

namespace ravodude {
namespace {

constexpr std::string_view fatal_message = "ravodude: severe (38): error during write, unit -1, file CONOUT$\n";
constexpr int fatal_status = 38;

struct Writer {
  std::mutex lock;
  bool bound = false;       // guarded by lock
  bool has_output = false;  // guarded by lock
  channel::Channel ch;      // guarded by lock
};

Writer writer;
std::atomic<bool> fatal_reported{false};

// A child forked while another thread is inside the writer would inherit the
// lock taken by a thread it does not have, and wait for it forever. So the
// forking thread takes the lock across fork: both processes then start with
// the writer's state whole and the lock held by their forking thread, which
// lets it go.
void take_lock_before_fork() { writer.lock.lock(); }
void release_lock_after_fork() { writer.lock.unlock(); }

// Registered as the module is loaded: a registration made later, at a first
// record, could be caught half done by a fork in another thread.
struct LockAcrossFork {
  LockAcrossFork() noexcept { channel::call_around_fork(take_lock_before_fork, release_lock_after_fork); }
} const lock_across_fork;

[[noreturn]] void end_process(std::unique_lock<std::mutex>& held) {
  // The first to fail reports, before letting the lock go; a later failure
  // then ends the process without repeating it.
  if (fatal_reported.exchange(true)) std::_Exit(fatal_status);
  channel::report_fatal(fatal_message);
  channel::prepare_exit();
  // Exit handlers may call back in; they must find the lock free.
  held.unlock();
  std::exit(fatal_status);
}

}  // namespace

// The thread's state is kept from before the lock to after it, so that the
// fatal end too, with its report on standard error, runs uncancellable.
void DIAGWRITE(const DiagRecord* records, std::size_t count) noexcept {
  const channel::ThreadStateKept kept;
  std::unique_lock<std::mutex> held(writer.lock);
  channel::Channel ch = writer.ch;
  if (!writer.bound) {
    const channel::Bound b = channel::bind_stdout(&ch);
    if (b != channel::Bound::failed) {
      writer.bound = true;
      writer.has_output = b == channel::Bound::channel;
      writer.ch = ch;
    }
    if (b == channel::Bound::no_output) return;
  } else if (!writer.has_output) {
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (channel::write_all(ch, records[i].data(), records[i].size()) == channel::Written::refused) end_process(held);
  }
}

}  // namespace ravodude
