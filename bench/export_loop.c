/*
 * The C host of the Python package's and Octave's benchmarks
 * (python_arrays.py, octave_functions.m): calls one export in a plain loop
 * over the states in a file of doubles, writing each result into an array,
 * as a host that wrote the loop itself would. The states are temperatures,
 * with one composition; for SU55IF_PUAVMOLW, which reads no temperature,
 * compositions of three values each, passed where they lie. Prints the best
 * time per state of the repetitions, in ns, and the checksum of the
 * results' bits.
 * Usage: export_loop MODULE ROUTINE STATES_FILE REPETITIONS
 */
#define _POSIX_C_SOURCE 200809L /* clock_gettime */

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "ravodude.h"

static double now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1e9 + (double)ts.tv_nsec;
}

int main(int argc, char **argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: export_loop MODULE ROUTINE STATES_FILE REPETITIONS\n");
    return 2;
  }
  void *module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  void *address = module ? dlsym(module, argv[2]) : NULL;
  if (!address) {
    fprintf(stderr, "export_loop: %s\n", dlerror());
    return 1;
  }
  FILE *file = fopen(argv[3], "rb");
  if (!file || fseek(file, 0, SEEK_END) != 0) {
    fprintf(stderr, "export_loop: cannot read %s\n", argv[3]);
    return 1;
  }
  const int per_component = strcmp(argv[2], "SU55IF_PUGISOC") == 0;
  const int reads_temperature = strcmp(argv[2], "SU55IF_PUAVMOLW") != 0;
  const size_t result_count = per_component ? 3 : 1, state_size = reads_temperature ? 1 : 3;
  const size_t count = (size_t)ftell(file) / (state_size * sizeof(double));
  rewind(file);
  double *states = malloc(count * state_size * sizeof(double));
  double *results = malloc(count * result_count * sizeof(double));
  if (!states || !results || fread(states, state_size * sizeof(double), count, file) != count) {
    fprintf(stderr, "export_loop: cannot read %s\n", argv[3]);
    return 1;
  }
  fclose(file);
  ravodude_property_fn property;
  ravodude_isotherm_fn isotherm;
  memcpy(&property, &address, sizeof property);
  memcpy(&isotherm, &address, sizeof isotherm);

  const int64_t counts[3] = {3, 0, 0};
  const int64_t pos[5] = {1, 1, reads_temperature ? 2 : 1, 1, 1};
  const int64_t respos = 1;
  double state[4] = {0.0, 0.2, 0.3, 0.5};
  double best = 0.0;
  for (int repetition = 0; repetition < atoi(argv[4]); ++repetition) {
    const double start = now();
    for (size_t i = 0; i < count; ++i) {
      int64_t istat = 0;
      const double *in = state;
      if (reads_temperature) {
        state[0] = states[i];
      } else {
        in = states + 3 * i;
      }
      if (per_component) {
        isotherm(in, counts, results + 3 * i, NULL, pos, &respos, &istat, NULL, NULL, NULL, NULL);
      } else {
        property(in, counts, results + i, NULL, pos, &respos, &istat);
      }
      if (istat != 1) {
        fprintf(stderr, "export_loop: state %zu did not complete\n", i);
        return 1;
      }
    }
    const double elapsed = (now() - start) / (double)count;
    if (repetition == 0 || elapsed < best) best = elapsed;
  }
  uint64_t sum = 0;
  for (size_t i = 0; i < count * result_count; ++i) {
    uint64_t bits;
    memcpy(&bits, results + i, sizeof bits);
    sum += bits;
  }
  printf("%.3f %016llx\n", best, (unsigned long long)sum);
  free(states);
  free(results);
  return 0;
}
