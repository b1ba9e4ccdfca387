#pragma once
// Calendar seconds for the run windows: the start time, the time limits and
// the elapsed time of the progress lines. The source is injectable so time
// limits can be tested without waiting.
#include <cstdint>
#include <functional>

namespace orv {

using SecondsSource = std::function<int32_t()>;

// The low 32 bits of the calendar time in seconds (or of the injected source).
int32_t NowSeconds();

// Replaces the seconds source; an empty function restores time().
void SetSecondsSource(SecondsSource source);

// now - start modulo 2^32, so the difference survives the 32-bit wrap.
inline int32_t ElapsedSeconds(int32_t start, int32_t now) {
  return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(start));
}

// A manual clock for tests; installs itself while alive.
class FakeClock {
 public:
  explicit FakeClock(int32_t start = 1000);
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;
  void Set(int32_t seconds) { now_ = seconds; }
  void Advance(int32_t seconds) { now_ = static_cast<int32_t>(static_cast<uint32_t>(now_) + static_cast<uint32_t>(seconds)); }
  int32_t Now() const { return now_; }

 private:
  int32_t now_;
};

}  // namespace orv
