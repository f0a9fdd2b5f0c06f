/* Links against the installed module and checks one value bit for bit. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <ravodude.h>

int main(void) {
  const double state[1] = {1.0};
  const int64_t counts[1] = {1}, pos[1] = {1}, respos = 1;
  double result = 0;
  int64_t istat = 0;
  SU55IF_PUAVMOLW(state, counts, &result, NULL, pos, &respos, &istat);
  const double want = 78.11000061035156;
  if (memcmp(&result, &want, sizeof want) != 0 || istat != 1) {
    fprintf(stderr, "consumer: got %.17g\n", result);
    return 1;
  }
  puts("consumer: ok");
  return 0;
}
