// The BIOS tick clock: the timer interrupt's counter at 0040:006C.
#include <time.h>

#include <cerrno>

#include "platform/machine/machine.h"
#include "platform/machine/state.h"

namespace {

constexpr uint32_t kTickAddress = 0x46C;
// The timer runs at 1193180 Hz and interrupts every 65536 counts.
constexpr uint64_t kTimerHz = 1193180;
constexpr uint64_t kTimerDivisor = 65536;

uint64_t Nanoseconds(const timespec& t) {
  return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

// Ticks elapsed between start and now, counted in whole timer counts without overflow.
uint64_t TicksSince(const timespec& start, const timespec& now) {
  uint64_t ns = Nanoseconds(now) - Nanoseconds(start);
  uint64_t counts = ns / 1000000000ull * kTimerHz + ns % 1000000000ull * kTimerHz / 1000000000ull;
  return counts / kTimerDivisor;
}

uint32_t RealCounter(const MachineState& m, const timespec& now) {
  return static_cast<uint32_t>((m.clockBase + TicksSince(m.clockStart, now)) % kTicksPerDay);
}

// The moment the tick after the one running at now begins.
timespec NextTickTime(const MachineState& m, const timespec& now) {
  uint64_t counts = (TicksSince(m.clockStart, now) + 1) * kTimerDivisor;
  // Rounded up so that the counter has surely moved when the sleep ends.
  uint64_t ns = counts / kTimerHz * 1000000000ull +
                (counts % kTimerHz * 1000000000ull + kTimerHz - 1) / kTimerHz;
  uint64_t at = Nanoseconds(m.clockStart) + ns;
  timespec t;
  t.tv_sec = static_cast<time_t>(at / 1000000000ull);
  t.tv_nsec = static_cast<long>(at % 1000000000ull);
  return t;
}

void StoreCounter(MachineState& m, uint32_t value) {
  uint8_t* memory = MachineMemory(m);
  for (uint32_t i = 0; i < 4; ++i)
    memory[kTickAddress + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t StoredCounter(MachineState& m) {
  const uint8_t* memory = MachineMemory(m);
  uint32_t v = 0;
  for (uint32_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(memory[kTickAddress + i]) << (8 * i);
  return v;
}

}  // namespace

// The clock starts at its first use; the counter's first value goes into memory when memory
// is built (MachineMemory). Later calls change nothing.
void ClockStart(MachineState& m) {
  if (m.clockStarted) return;
  m.clockStarted = true;
  if (m.spec.fastClock) return;
  clock_gettime(CLOCK_MONOTONIC, &m.clockStart);
  time_t wall = time(nullptr);
  tm local;
  localtime_r(&wall, &local);
  const auto seconds =
      static_cast<uint64_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  m.clockBase = static_cast<uint32_t>(seconds * kTimerHz / kTimerDivisor);
}

void ClockCatchUp(MachineState& m) {
  if (m.spec.fastClock) return;
  ClockStart(m);
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  StoreCounter(m, RealCounter(m, now));
}

uint32_t MachineReadTickCounter() {
  MachineState& m = Machine();
  ClockStart(m);
  uint32_t value = 0;
  if (m.spec.fastClock) {
    value = (StoredCounter(m) + 1) % kTicksPerDay;
  } else {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    value = RealCounter(m, now);
  }
  StoreCounter(m, value);
  return value;
}

void MachineAwaitNextTick() {
  MachineState& m = Machine();
  if (m.spec.fastClock) return;
  ClockStart(m);
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const timespec until = NextTickTime(m, now);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}
