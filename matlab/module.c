/*
 * The module of the MEX gateway (module.h). The gateway is one of the MEX
 * files in the folder +ravodude; the module that ships with them lies in a
 * folder RAVODUDE_MODULE_UP folders above that folder (1 by default: beside
 * +ravodude), so that the whole can move:
 *   by default               in that folder itself
 *   RAVODUDE_MODULE_IN_LIB   in its lib, as in a Linux tarball
 *   RAVODUDE_MODULE_PER_PROCESSOR
 *                            in its lib/<processor>, as in the Octave
 *                            package, which carries the module of each Linux
 *                            processor and builds its MEX files on the
 *                            machine that runs them
 * Paths are UTF-8 here, whatever the platform takes.
 */
#if !defined(_WIN32)
#define _GNU_SOURCE /* dladdr */
#endif

#include "module.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifndef RAVODUDE_MODULE_UP
#define RAVODUDE_MODULE_UP 1
#endif

#if defined(RAVODUDE_MODULE_PER_PROCESSOR)
#if defined(__x86_64__)
#define MODULE_FOLDER "lib/x86_64/"
#elif defined(__aarch64__)
#define MODULE_FOLDER "lib/aarch64/"
#else
#error "the package carries no module for this processor"
#endif
#elif defined(RAVODUDE_MODULE_IN_LIB)
#define MODULE_FOLDER "lib/"
#else
#define MODULE_FOLDER ""
#endif

/* Room for the longest path Windows takes, 32767 UTF-16 units and the
 * null, and for it in UTF-8. */
enum { WIDE_UNITS = 32768, PATH_BYTES = 3 * WIDE_UNITS };

static const char *const EXPORTS[] = {"SU55IF_PUAVMOLW", "SU55IF_PUGENTHM", "SU55IF_PUGHCAPMCV", "SU55IF_PUGISOC",
                                      "SU55IF_PUGVISC"};

/* The loaded module. */
static void *module;

/* The platform's part: the gateway's own file, the environment variable,
 * and the loader. Each returns 0 (NULL) on failure. */
#if defined(_WIN32)

static const char MODULE_NAME[] = MODULE_FOLDER "ravodude.dll";

static int utf8(const wchar_t *wide, char *path) {
  return WideCharToMultiByte(CP_UTF8, 0, wide, -1, path, PATH_BYTES, NULL, NULL) != 0;
}

static int own_file(char *path) {
  static wchar_t wide[WIDE_UNITS];
  HMODULE gateway = NULL;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          (LPCWSTR)(const void *)&module, &gateway))
    return 0;
  const DWORD length = GetModuleFileNameW(gateway, wide, WIDE_UNITS);
  return length > 0 && length < WIDE_UNITS && utf8(wide, path);
}

static int environment_path(char *path) {
  static wchar_t wide[WIDE_UNITS];
  const DWORD length = GetEnvironmentVariableW(L"RAVODUDE_MODULE", wide, WIDE_UNITS);
  return length > 0 && length < WIDE_UNITS && utf8(wide, path);
}

static void *open_file(const char *path, char *error, size_t size) {
  static wchar_t wide[WIDE_UNITS];
  HMODULE loaded = NULL;
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, WIDE_UNITS) != 0)
    loaded = LoadLibraryExW(wide, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!loaded) snprintf(error, size, "error %lu", (unsigned long)GetLastError());
  return (void *)loaded;
}

static const void *look_up(void *handle, const char *name) {
  FARPROC address = GetProcAddress((HMODULE)handle, name);
  const void *routine;
  memcpy(&routine, &address, sizeof routine);
  return routine;
}

static void close_file(void *handle) { FreeLibrary((HMODULE)handle); }

#else

static const char MODULE_NAME[] = MODULE_FOLDER "ravodude.so";

static int own_file(char *path) {
  Dl_info info;
  return dladdr(&module, &info) && info.dli_fname && snprintf(path, PATH_BYTES, "%s", info.dli_fname) < PATH_BYTES;
}

static int environment_path(char *path) {
  const char *named = getenv("RAVODUDE_MODULE");
  return named && named[0] != '\0' && snprintf(path, PATH_BYTES, "%s", named) < PATH_BYTES;
}

static void *open_file(const char *path, char *error, size_t size) {
  void *loaded = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!loaded) snprintf(error, size, "%s", dlerror());
  return loaded;
}

static const void *look_up(void *handle, const char *name) { return dlsym(handle, name); }

static void close_file(void *handle) { dlclose(handle); }

#endif

/* The shipped module's path: the gateway's own, its file name and then
 * RAVODUDE_MODULE_UP folders taken off, the module's folder and name put on
 * (with '/', which Windows takes too). */
static int shipped_path(char *path) {
  if (!own_file(path)) return 0;
  size_t end = strlen(path);
  for (int up = 0; up <= RAVODUDE_MODULE_UP; ++up) {
    while (end > 0 && path[end - 1] != '/' && path[end - 1] != '\\') --end;
    if (end == 0) return 0;
    --end;
  }
  /* After the separator found last, which the platform takes. */
  return snprintf(path + end + 1, PATH_BYTES - end - 1, "%s", MODULE_NAME) < (int)(PATH_BYTES - end - 1);
}

const void *ravodude_mex_routine(const char *name, char *message, size_t size) {
  if (!module) {
    static char path[PATH_BYTES];
    const char *origin = "named by the environment variable RAVODUDE_MODULE";
    if (!environment_path(path)) {
      origin = "shipped with the functions";
      if (!shipped_path(path)) {
        snprintf(message, size, "cannot tell the path of the ravodude module %s", origin);
        return NULL;
      }
    }
    char error[1024];
    void *loaded = open_file(path, error, sizeof error);
    if (!loaded) {
      snprintf(message, size, "cannot load the ravodude module %s, %s: %s", origin, path, error);
      return NULL;
    }
    for (size_t i = 0; i < sizeof EXPORTS / sizeof EXPORTS[0]; ++i) {
      if (!look_up(loaded, EXPORTS[i])) {
        snprintf(message, size, "the file %s, %s, is not a ravodude module: it lacks %s", origin, path, EXPORTS[i]);
        close_file(loaded);
        return NULL;
      }
    }
    module = loaded;
  }
  return look_up(module, name);
}

void ravodude_mex_unload(void) {
  if (module) close_file(module);
  module = NULL;
}
