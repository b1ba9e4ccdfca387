/*
 * Seconds come from one replaceable process-wide source, or from the system clock while none is
 * set.
 */
#include "platform/clock.h"

#include <ctime>

namespace orv {
namespace {

// Built on the first call, so usable during static initialization.
SecondsSource& Source() {
  static SecondsSource source;
  return source;
}

}  // namespace

int32_t NowSeconds() {
  const SecondsSource& source = Source();
  if (source) return source();
  return static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));
}

void SetSecondsSource(SecondsSource source) { Source() = std::move(source); }

FakeClock::FakeClock(int32_t start) : now_(start) {
  SetSecondsSource([this] { return now_; });
}

// Brings back the system clock, not a source set earlier.
FakeClock::~FakeClock() { SetSecondsSource(nullptr); }

}  // namespace orv
