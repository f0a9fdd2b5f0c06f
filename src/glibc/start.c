/* Program start-up. Since glibc 2.34 the start files pass no constructor
   runner to __libc_start_main, which runs the program's constructors itself;
   an older glibc runs only what it is passed. So the program passes the
   runner the start files of glibc 2.33 passed, to the old version of
   __libc_start_main, which every glibc since runs as before. */
#include "baseline.h"

typedef int (*main_fn)(int, char**, char**);
typedef void (*init_fn)(int, char**, char**);

int ravodude_old_libc_start_main(main_fn main, int argc, char** argv, init_fn init, void (*fini)(void),
                                 void (*rtld_fini)(void), void* stack_end);
RAVODUDE_BIND_OLD(ravodude_old_libc_start_main, __libc_start_main);

/* Made by the linker and the start files around the program's own
   constructors. */
extern init_fn __init_array_start[] __attribute__((visibility("hidden")));
extern init_fn __init_array_end[] __attribute__((visibility("hidden")));
void _init(void);

static void run_constructors(int argc, char** argv, char** envp) {
  _init();
  for (init_fn* f = __init_array_start; f != __init_array_end; ++f) (*f)(argc, argv, envp);
}

int __wrap___libc_start_main(main_fn main, int argc, char** argv, init_fn init, void (*fini)(void),
                             void (*rtld_fini)(void), void* stack_end);

int __wrap___libc_start_main(main_fn main, int argc, char** argv, init_fn init, void (*fini)(void),
                             void (*rtld_fini)(void), void* stack_end) {
  return ravodude_old_libc_start_main(main, argc, argv, init ? init : run_constructors, fini, rtld_fini, stack_end);
}
