/* A C host that loads the module at run time by its file name, as simulators
 * do, and prints the heat capacity and viscosity of a mixture over a few
 * temperatures. Usage: host [MODULE]  (default ./ravodude.so) */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "ravodude.h"

/* The routine named, or NULL. The address is copied, since ISO C has no
 * conversion from void * to a function pointer. */
static ravodude_property_fn find(void *module, const char *name) {
  void *address = dlsym(module, name);
  ravodude_property_fn fn;
  memcpy(&fn, &address, sizeof fn);
  return fn;
}

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "./ravodude.so";
  void *module = dlopen(path, RTLD_NOW);
  if (!module) {
    fprintf(stderr, "host: %s\n", dlerror());
    return 1;
  }
  const ravodude_property_fn heat_capacity = find(module, "SU55IF_PUGHCAPMCV");
  const ravodude_property_fn viscosity = find(module, "SU55IF_PUGVISC");
  if (!heat_capacity || !viscosity) {
    fprintf(stderr, "host: %s lacks an entry point\n", path);
    return 1;
  }

  /* Temperature at position 1, an unused slot at 2, components from 3. */
  double state[5] = {0.0, 0.0, 0.2, 0.3, 0.5};
  const int64_t counts[1] = {3};
  const int64_t pos[3] = {1, 2, 3};
  const int64_t respos = 1;
  int64_t istat = 0;
  double cp, mu;

  printf("%8s  %22s  %22s\n", "T [K]", "heat capacity", "viscosity");
  for (int t = 250; t <= 400; t += 50) {
    state[0] = t;
    heat_capacity(state, counts, &cp, NULL, pos, &respos, &istat);
    if (istat != 1) return 1;
    viscosity(state, counts, &mu, NULL, pos, &respos, &istat);
    if (istat != 1) return 1;
    printf("%8d  %22.17g  %22.17g\n", t, cp, mu);
  }
  return 0;
}
