/* stat, lstat, fstat and fstat64 became functions of the C library in glibc
   2.33; before, the headers turned them into calls of __xstat and its kin,
   which every glibc still exports. */
#define _GNU_SOURCE /* struct stat64 */
#include <sys/stat.h>

#include "baseline.h"

int ravodude_old_xstat(int ver, const char* path, struct stat* st);
int ravodude_old_lxstat(int ver, const char* path, struct stat* st);
int ravodude_old_fxstat(int ver, int fd, struct stat* st);
int ravodude_old_fxstat64(int ver, int fd, struct stat64* st);
RAVODUDE_BIND_OLD(ravodude_old_xstat, __xstat);
RAVODUDE_BIND_OLD(ravodude_old_lxstat, __lxstat);
RAVODUDE_BIND_OLD(ravodude_old_fxstat, __fxstat);
RAVODUDE_BIND_OLD(ravodude_old_fxstat64, __fxstat64);

int __wrap_stat(const char* path, struct stat* st);
int __wrap_lstat(const char* path, struct stat* st);
int __wrap_fstat(int fd, struct stat* st);
int __wrap_fstat64(int fd, struct stat64* st);

int __wrap_stat(const char* path, struct stat* st) { return ravodude_old_xstat(RAVODUDE_STAT_VER, path, st); }

int __wrap_lstat(const char* path, struct stat* st) { return ravodude_old_lxstat(RAVODUDE_STAT_VER, path, st); }

int __wrap_fstat(int fd, struct stat* st) { return ravodude_old_fxstat(RAVODUDE_STAT_VER, fd, st); }

int __wrap_fstat64(int fd, struct stat64* st) { return ravodude_old_fxstat64(RAVODUDE_STAT_VER, fd, st); }
