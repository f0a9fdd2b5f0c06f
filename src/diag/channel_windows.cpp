// The diagnostic channel on Windows: the process's standard output handle,
// taken at the first record.
#include <errno.h>
#include <windows.h>

#include "channel.h"
#include "fatal_report.h"

namespace ravodude::channel {
namespace {

bool usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// A program linked for the GUI subsystem has no console of its own.
bool windowed_program() {
  const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  if (!base) return false;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

// user32 is loaded only for this, so that hosts without windows never pull it in.
void show_message_box(std::string_view message) {
  HMODULE user32 = LoadLibraryW(L"user32.dll");
  if (!user32) return;
  using MessageBoxFn = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);
  const auto box = reinterpret_cast<MessageBoxFn>(reinterpret_cast<void*>(GetProcAddress(user32, "MessageBoxA")));
  if (!box) return;
  char text[256];
  const std::size_t n = message.size() < sizeof text ? message.size() : sizeof text - 1;
  for (std::size_t i = 0; i < n; ++i) text[i] = message[i];
  text[n] = '\0';
  box(nullptr, text, "ravodude", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}

}  // namespace

// Windows has no cancellation of threads; only the error indicators are kept.
ThreadStateKept::ThreadStateKept() noexcept : errno_(errno), last_error_(GetLastError()) {}

ThreadStateKept::~ThreadStateKept() {
  SetLastError(last_error_);
  errno = errno_;
}

Bound bind_stdout(Channel* out) noexcept {
  const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!usable(h)) return Bound::no_output;
  *out = {reinterpret_cast<std::intptr_t>(h), false};
  return Bound::channel;
}

// A full pipe in non-waiting mode takes fewer bytes than asked, often none,
// and says so as a success: the rest goes on, with a pause after each attempt
// that took nothing so that waiting for a slow reader does not spin a processor.
Written write_all(Channel ch, const char* data, std::size_t size) noexcept {
  const HANDLE h = reinterpret_cast<HANDLE>(ch.id);
  while (size > 0) {
    DWORD n = 0;
    if (!WriteFile(h, data, static_cast<DWORD>(size), &n, nullptr))
      return GetLastError() == ERROR_INVALID_HANDLE ? Written::no_output : Written::refused;
    if (n == 0) Sleep(1);
    data += n;
    size -= n;
  }
  return Written::all;
}

void report_fatal(std::string_view message) noexcept {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  const bool written = usable(err) && write_all({reinterpret_cast<std::intptr_t>(err), false}, message.data(),
                                                message.size()) == Written::all;
  if (report_via(windowed_program(), written) == ReportVia::message_box) show_message_box(message);
}

void prepare_exit() noexcept {}

void call_around_fork(void (*)(), void (*)()) noexcept {}

}  // namespace ravodude::channel
