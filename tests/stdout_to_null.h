// Keeps the module's diagnostic records out of a program's own output. The
// module binds the process's standard output at its first record and keeps it;
// while a StdoutToNull lives, that standard output is the null device, and the
// program's own text goes to original(), the standard output as it was.
#pragma once

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ravodude_test {

class StdoutToNull {
 public:
  StdoutToNull() {
    std::fflush(stdout);
#if defined(_WIN32)
    saved_ = GetStdHandle(STD_OUTPUT_HANDLE);
    null_ = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null_ == INVALID_HANDLE_VALUE || !SetStdHandle(STD_OUTPUT_HANDLE, null_)) std::abort();
    // The C runtime took the handle of its stdout at start-up: stdout still
    // writes where it did.
    original_ = stdout;
#else
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || null < 0 || dup2(null, STDOUT_FILENO) != STDOUT_FILENO) std::abort();
    close(null);
    const int copy = dup(saved_);
    original_ = copy < 0 ? nullptr : fdopen(copy, "w");
    if (!original_) std::abort();
#endif
  }

  ~StdoutToNull() {
    std::fflush(original_);
#if defined(_WIN32)
    SetStdHandle(STD_OUTPUT_HANDLE, saved_);
    CloseHandle(null_);
#else
    std::fclose(original_);
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
#endif
  }

  StdoutToNull(const StdoutToNull&) = delete;
  StdoutToNull& operator=(const StdoutToNull&) = delete;

  std::FILE* original() const { return original_; }

 private:
  std::FILE* original_ = nullptr;
#if defined(_WIN32)
  HANDLE saved_ = nullptr;
  HANDLE null_ = nullptr;
#else
  int saved_ = -1;
#endif
};

}  // namespace ravodude_test
