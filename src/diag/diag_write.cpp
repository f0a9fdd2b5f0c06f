// The diagnostic writer: one process-wide lock around formatting and writing
// one record, held across fork, a channel bound at the first record, and the
// fatal end when the operating system refuses a write.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "channel.h"
#include "diag.h"

namespace ravodude {
namespace {

constexpr std::string_view fatal_message =
    "ravodude: severe (38): error during write, unit -1, file CONOUT$\n";
constexpr int fatal_status = 38;

struct Writer {
  std::mutex lock;
  bool bound = false;       // guarded by lock
  bool has_output = false;  // guarded by lock
  channel::Channel ch;      // guarded by lock
  // The isotherm reports one temperature once per component: the last line
  // is kept so that its temperature field, the costly part, is made once.
  bool has_last = false;    // guarded by lock
  std::uint64_t last_ts_bits = 0;
  DiagLine last{};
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
  LockAcrossFork() noexcept {
    channel::call_around_fork(take_lock_before_fork, release_lock_after_fork);
  }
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
void DIAGWRITE(std::int64_t icomp, double ts) noexcept {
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

  std::uint64_t ts_bits;
  std::memcpy(&ts_bits, &ts, sizeof ts_bits);
  if (writer.has_last && writer.last_ts_bits == ts_bits) {
    set_icomp(writer.last, icomp);
  } else {
    writer.last = DIAGLINE(icomp, ts);
    writer.last_ts_bits = ts_bits;
    writer.has_last = true;
  }

  char record[diag_line_length + 2];
  std::memcpy(record, writer.last.data(), writer.last.size());
  record[diag_line_length] = '\r';
  record[diag_line_length + 1] = '\n';

  if (channel::write_all(ch, record, sizeof record) == channel::Written::refused)
    end_process(held);
}

}  // namespace ravodude
