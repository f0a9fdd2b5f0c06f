/* The wrappers that bind old glibc symbol versions (src/glibc), linked as the
   module and ravodude-eval link them: the plain names below reach the
   wrappers, and --wrap's __real_ names reach this glibc's own functions,
   which each wrapper must match. Also checks that the program's constructors
   ran once, which the start-up wrapper arranges. Exit status 0: all passed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int __real_stat(const char* path, struct stat* st);
int __real_lstat(const char* path, struct stat* st);
int __real_fstat(int fd, struct stat* st);
int __real_fstat64(int fd, struct stat64* st);
int __real_pthread_sigmask(int how, const sigset_t* set, sigset_t* old);
int __real__dl_find_object(void* pc, struct dl_find_object* result);

static int failures;

#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                        \
    }                                                                    \
  } while (0)

/* Constructors get the program's arguments, as the start files pass them. */
static int constructed;
static int constructor_argc;
__attribute__((constructor)) static void count_construction(int argc, char** argv, char** envp) {
  (void)argv;
  (void)envp;
  ++constructed;
  constructor_argc = argc;
}

static int same_file(const struct stat* a, const struct stat* b) {
  return a->st_dev == b->st_dev && a->st_ino == b->st_ino && a->st_mode == b->st_mode && a->st_nlink == b->st_nlink &&
         a->st_size == b->st_size && a->st_mtim.tv_sec == b->st_mtim.tv_sec && a->st_mtim.tv_nsec == b->st_mtim.tv_nsec;
}

typedef int (*path_stat)(const char* path, struct stat* st);

/* A wrapper and glibc's own function on one path: the same result, errno
   included. */
static void compare_on_path(const char* path, path_stat wrapped_fn, path_stat real_fn) {
  struct stat wrapped, real;
  errno = 0;
  const int w = wrapped_fn(path, &wrapped);
  const int we = errno;
  errno = 0;
  const int r = real_fn(path, &real);
  CHECK(w == r && we == errno && (w != 0 || same_file(&wrapped, &real)));
}

static void check_paths(const char* path) {
  compare_on_path(path, stat, __real_stat);
  compare_on_path(path, lstat, __real_lstat);
}

static void check_descriptor(int fd) {
  struct stat wrapped, real;
  struct stat64 wrapped64, real64;
  errno = 0;
  const int w = fstat(fd, &wrapped);
  const int we = errno;
  errno = 0;
  const int r = __real_fstat(fd, &real);
  CHECK(w == r && we == errno && (w != 0 || same_file(&wrapped, &real)));
  const int w64 = fstat64(fd, &wrapped64);
  const int r64 = __real_fstat64(fd, &real64);
  CHECK(w64 == r64 && (w64 != 0 || (wrapped64.st_ino == real64.st_ino && wrapped64.st_mode == real64.st_mode &&
                                    wrapped64.st_size == real64.st_size)));
}

static void check_stat(void) {
  char dir[] = "glibc_compat.XXXXXX"; /* in the working directory */
  CHECK(mkdtemp(dir) != NULL);
  char file[64], link[64], missing[64];
  snprintf(file, sizeof file, "%s/file", dir);
  snprintf(link, sizeof link, "%s/link", dir);
  snprintf(missing, sizeof missing, "%s/missing", dir);
  const int fd = open(file, O_CREAT | O_WRONLY, 0640);
  CHECK(fd >= 0 && write(fd, "12345", 5) == 5);
  CHECK(symlink("file", link) == 0);

  const char* paths[] = {file, link, dir, missing, ""};
  for (size_t i = 0; i < sizeof paths / sizeof paths[0]; ++i) check_paths(paths[i]);
  struct stat st;
  CHECK(stat(file, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 5 && (st.st_mode & 0777) == 0640);
  CHECK(lstat(link, &st) == 0 && S_ISLNK(st.st_mode));
  CHECK(stat(link, &st) == 0 && S_ISREG(st.st_mode));

  int pipe_fds[2];
  CHECK(pipe(pipe_fds) == 0);
  const int fds[] = {fd, pipe_fds[0], pipe_fds[1], STDERR_FILENO, -1, 1000};
  for (size_t i = 0; i < sizeof fds / sizeof fds[0]; ++i) check_descriptor(fds[i]);
  CHECK(fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 5);
  CHECK(fstat(pipe_fds[1], &st) == 0 && S_ISFIFO(st.st_mode));
  CHECK(fstat(-1, &st) == -1 && errno == EBADF);

  close(pipe_fds[0]);
  close(pipe_fds[1]);
  close(fd);
  unlink(link);
  unlink(file);
  rmdir(dir);
}

static void check_sigmask(void) {
  sigset_t pipe_only, saved, now;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  CHECK(pthread_sigmask(SIG_BLOCK, &pipe_only, &saved) == 0);
  CHECK(__real_pthread_sigmask(SIG_BLOCK, NULL, &now) == 0 && sigismember(&now, SIGPIPE) == 1);
  CHECK(pthread_sigmask(SIG_SETMASK, &saved, NULL) == 0);
  CHECK(__real_pthread_sigmask(SIG_BLOCK, NULL, &now) == 0 &&
        sigismember(&now, SIGPIPE) == sigismember(&saved, SIGPIPE));
  CHECK(pthread_sigmask(-1, &pipe_only, NULL) == EINVAL);
}

static int once_runs;
static void run_once(void) { ++once_runs; }

static void check_threads(void) {
  static pthread_once_t once = PTHREAD_ONCE_INIT;
  CHECK(pthread_once(&once, run_once) == 0 && pthread_once(&once, run_once) == 0);
  CHECK(once_runs == 1);

  extern int __pthread_key_create(pthread_key_t * key, void (*destroy)(void*));
  pthread_key_t key;
  int value = 7;
  CHECK(__pthread_key_create(&key, NULL) == 0);
  CHECK(pthread_setspecific(key, &value) == 0 && pthread_getspecific(key) == &value);
  CHECK(pthread_key_delete(key) == 0);
}

/* The module and a missing file: dlopen, dlsym and dlerror as the tools use
   them. Returns an address inside the module. */
static void* check_dl(const char* module) {
  void* handle = dlopen(module, RTLD_NOW | RTLD_LOCAL);
  CHECK(handle != NULL);
  void* entry = handle ? dlsym(handle, "SU55IF_PUAVMOLW") : NULL;
  CHECK(entry != NULL);
  CHECK(handle && dlsym(handle, "no_such_routine") == NULL);
  const char* why = dlerror();
  CHECK(why != NULL && strstr(why, "no_such_routine") != NULL);
  CHECK(dlopen("/nonexistent/ravodude.so", RTLD_NOW) == NULL);
  why = dlerror();
  CHECK(why != NULL && strstr(why, "/nonexistent/ravodude.so") != NULL);
  CHECK(dlerror() == NULL);
  return entry;
}

/* The frame tables this glibc's own _dl_find_object finds, for addresses in
   the program, the module and the C library, and none for one on the stack.
   The range is the whole object's; under user-mode QEMU glibc gives the
   program's range from a later segment, so only that both ranges hold the
   address and end at the same place is required of it. */
static int holds(const struct dl_find_object* o, const void* address) {
  return (const char*)o->dlfo_map_start <= (const char*)address && (const char*)address < (const char*)o->dlfo_map_end;
}

static void check_find_object(void* in_module) {
  int on_stack = 0;
  void* addresses[] = {&failures, in_module, dlsym(RTLD_DEFAULT, "write"), &on_stack};
  for (size_t i = 0; i < sizeof addresses / sizeof addresses[0]; ++i) {
    struct dl_find_object wrapped, real;
    const int w = _dl_find_object(addresses[i], &wrapped);
    const int r = __real__dl_find_object(addresses[i], &real);
    CHECK(w == r);
    CHECK((i == 3) == (w != 0));
    if (w == 0 && r == 0 &&
        !(wrapped.dlfo_eh_frame == real.dlfo_eh_frame && wrapped.dlfo_eh_frame != NULL &&
          wrapped.dlfo_map_end == real.dlfo_map_end && holds(&wrapped, addresses[i]) && holds(&real, addresses[i]))) {
      fprintf(stderr, "address %zu: [%p, %p) frames %p; glibc: [%p, %p) frames %p\n", i, wrapped.dlfo_map_start,
              wrapped.dlfo_map_end, wrapped.dlfo_eh_frame, real.dlfo_map_start, real.dlfo_map_end, real.dlfo_eh_frame);
      ++failures;
    }
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s MODULE\n", argv[0]);
    return 2;
  }
  CHECK(constructed == 1 && constructor_argc == argc);
  check_stat();
  check_sigmask();
  check_threads();
  check_find_object(check_dl(argv[1]));
  if (failures) return 1;
  puts("the old-version wrappers agree with this glibc");
  return 0;
}
