/* A calendar clock for design comparisons, loaded with LD_PRELOAD: every
 * call of time() is one second later than the one before, so a search's
 * time limit becomes a number of clock reads and a run stops at the same
 * point on every machine and every build. Not linked into anything. */
#include <time.h>

static long long g_Reads;

time_t time(time_t* out) {
  const time_t now = (time_t)(1700000000LL + g_Reads++);
  if (out) *out = now;
  return now;
}
