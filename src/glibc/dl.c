/* dlopen and its kin moved from libdl into libc in glibc 2.34 under new
   versions; the old versions are the same functions. Before 2.34 they live
   in libdl.so.2, which the binary therefore needs. dlopen and dlsym look at
   their caller's address; the wrappers are in the same object as the
   caller, so they see the same object. */
#include <dlfcn.h>

#include "baseline.h"

void* ravodude_old_dlopen(const char* file, int mode);
void* ravodude_old_dlsym(void* handle, const char* name);
char* ravodude_old_dlerror(void);
RAVODUDE_BIND_OLD(ravodude_old_dlopen, dlopen);
RAVODUDE_BIND_OLD(ravodude_old_dlsym, dlsym);
RAVODUDE_BIND_OLD(ravodude_old_dlerror, dlerror);

void* __wrap_dlopen(const char* file, int mode);
void* __wrap_dlsym(void* handle, const char* name);
char* __wrap_dlerror(void);

void* __wrap_dlopen(const char* file, int mode) { return ravodude_old_dlopen(file, mode); }

void* __wrap_dlsym(void* handle, const char* name) { return ravodude_old_dlsym(handle, name); }

char* __wrap_dlerror(void) { return ravodude_old_dlerror(); }
