/* Thread functions that moved from libpthread into libc in glibc 2.32 and
   2.34 under new versions; the old versions are the same functions. Before
   2.34 they live in libpthread.so.0, which the binary therefore needs. */
#include <pthread.h>
#include <signal.h>

#include "baseline.h"

int ravodude_old_pthread_sigmask(int how, const sigset_t* set, sigset_t* old);
int ravodude_old_pthread_once(pthread_once_t* once, void (*init)(void));
int ravodude_old_pthread_key_create(pthread_key_t* key, void (*destroy)(void*));
RAVODUDE_BIND_OLD(ravodude_old_pthread_sigmask, pthread_sigmask);
RAVODUDE_BIND_OLD(ravodude_old_pthread_once, pthread_once);
RAVODUDE_BIND_OLD(ravodude_old_pthread_key_create, __pthread_key_create);

int __wrap_pthread_sigmask(int how, const sigset_t* set, sigset_t* old);
int __wrap_pthread_once(pthread_once_t* once, void (*init)(void));
int __wrap___pthread_key_create(pthread_key_t* key, void (*destroy)(void*));

int __wrap_pthread_sigmask(int how, const sigset_t* set, sigset_t* old) {
  return ravodude_old_pthread_sigmask(how, set, old);
}

int __wrap_pthread_once(pthread_once_t* once, void (*init)(void)) { return ravodude_old_pthread_once(once, init); }

int __wrap___pthread_key_create(pthread_key_t* key, void (*destroy)(void*)) {
  return ravodude_old_pthread_key_create(key, destroy);
}

/* glibc 2.32 added this flag, which says the process has never had a second
   thread; the C++ runtime then skips atomic operations. Zero, "maybe more
   than one thread", is always a safe answer. */
char __wrap___libc_single_threaded = 0;
