/*
 * The module of the MEX gateway (module.h). The gateway is one of the MEX
 * files in the folder +ravodude; the module that ships with them sits
 * RAVODUDE_MODULE_UP folders above that folder (1 by default: beside
 * +ravodude), so that the whole can move.
 */
#if !defined(_WIN32)
#  define _GNU_SOURCE /* dladdr */
#endif

#include "module.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#ifndef RAVODUDE_MODULE_UP
#  define RAVODUDE_MODULE_UP 1
#endif

static const char *const EXPORTS[] = {"SU55IF_PUAVMOLW", "SU55IF_PUGENTHM", "SU55IF_PUGHCAPMCV",
                                      "SU55IF_PUGISOC", "SU55IF_PUGVISC"};
static const char *const FROM_ENVIRONMENT = "named by the environment variable RAVODUDE_MODULE";
static const char *const SHIPPED = "shipped with the functions";

/* The loaded module, whichever the platform. */
static void *module;

#if defined(_WIN32)

enum { PATH_UNITS = 32768 }; /* the longest path Windows takes */

static void utf8(const wchar_t *path, char *out, size_t size) {
  if (WideCharToMultiByte(CP_UTF8, 0, path, -1, out, (int)size, NULL, NULL) == 0) out[0] = '\0';
}

static int module_path(wchar_t *path, const char **origin) {
  const DWORD length = GetEnvironmentVariableW(L"RAVODUDE_MODULE", path, PATH_UNITS);
  if (length > 0 && length < PATH_UNITS) {
    *origin = FROM_ENVIRONMENT;
    return 1;
  }
  *origin = SHIPPED;
  HMODULE gateway = NULL;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          (LPCWSTR)(const void *)&module, &gateway))
    return 0;
  const DWORD own = GetModuleFileNameW(gateway, path, PATH_UNITS);
  if (own == 0 || own >= PATH_UNITS) return 0;
  /* The file's name, then RAVODUDE_MODULE_UP folders. */
  size_t end = own;
  for (int up = 0; up <= RAVODUDE_MODULE_UP; ++up) {
    while (end > 0 && path[end - 1] != L'\\' && path[end - 1] != L'/') --end;
    if (end == 0) return 0;
    --end;
  }
  static const wchar_t name[] = L"\\ravodude.dll";
  if (end + sizeof name / sizeof name[0] > PATH_UNITS) return 0;
  memcpy(path + end, name, sizeof name);
  return 1;
}

const void *ravodude_mex_routine(const char *name, char *message, size_t size) {
  if (!module) {
    static wchar_t path[PATH_UNITS];
    const char *origin;
    char shown[3 * PATH_UNITS];
    if (!module_path(path, &origin)) {
      snprintf(message, size, "cannot tell the path of the ravodude module %s", origin);
      return NULL;
    }
    utf8(path, shown, sizeof shown);
    HMODULE loaded = LoadLibraryExW(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!loaded) {
      snprintf(message, size, "cannot load the ravodude module %s, %s: error %lu", origin, shown,
               (unsigned long)GetLastError());
      return NULL;
    }
    for (size_t i = 0; i < sizeof EXPORTS / sizeof EXPORTS[0]; ++i) {
      if (!GetProcAddress(loaded, EXPORTS[i])) {
        snprintf(message, size, "the file %s, %s, is not a ravodude module: it lacks %s", origin,
                 shown, EXPORTS[i]);
        FreeLibrary(loaded);
        return NULL;
      }
    }
    module = loaded;
  }
  FARPROC address = GetProcAddress((HMODULE)module, name);
  const void *routine;
  memcpy(&routine, &address, sizeof routine);
  return routine;
}

void ravodude_mex_unload(void) {
  if (module) FreeLibrary((HMODULE)module);
  module = NULL;
}

#else

enum { PATH_BYTES = 4096 };

static int module_path(char *path, const char **origin) {
  const char *named = getenv("RAVODUDE_MODULE");
  if (named && named[0] != '\0') {
    *origin = FROM_ENVIRONMENT;
    return snprintf(path, PATH_BYTES, "%s", named) < PATH_BYTES;
  }
  *origin = SHIPPED;
  Dl_info info;
  if (!dladdr(&module, &info) || !info.dli_fname) return 0;
  const size_t own = strlen(info.dli_fname);
  if (own >= PATH_BYTES) return 0;
  memcpy(path, info.dli_fname, own + 1);
  /* The file's name, then RAVODUDE_MODULE_UP folders. */
  size_t end = own;
  for (int up = 0; up <= RAVODUDE_MODULE_UP; ++up) {
    while (end > 0 && path[end - 1] != '/') --end;
    if (end == 0) return 0;
    --end;
  }
  return snprintf(path + end, PATH_BYTES - end, "/ravodude.so") < (int)(PATH_BYTES - end);
}

const void *ravodude_mex_routine(const char *name, char *message, size_t size) {
  if (!module) {
    char path[PATH_BYTES];
    const char *origin;
    if (!module_path(path, &origin)) {
      snprintf(message, size, "cannot tell the path of the ravodude module %s", origin);
      return NULL;
    }
    void *loaded = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!loaded) {
      snprintf(message, size, "cannot load the ravodude module %s, %s: %s", origin, path,
               dlerror());
      return NULL;
    }
    for (size_t i = 0; i < sizeof EXPORTS / sizeof EXPORTS[0]; ++i) {
      if (!dlsym(loaded, EXPORTS[i])) {
        snprintf(message, size, "the file %s, %s, is not a ravodude module: it lacks %s", origin,
                 path, EXPORTS[i]);
        dlclose(loaded);
        return NULL;
      }
    }
    module = loaded;
  }
  return dlsym(module, name);
}

void ravodude_mex_unload(void) {
  if (module) dlclose(module);
  module = NULL;
}

#endif
