/*
 * Signal handlers only store the signal number in a lock-free atomic, which the program's own
 * thread reads and clears with takeStopSignal.
 */
#include "platform/sys/StopSignals.h"

#include <signal.h>

#include <atomic>

namespace th {

namespace {
// Lock-free, so the handler may touch it.
std::atomic<int> g_arrived{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void remember(int signo) { g_arrived.store(signo); }
}  // namespace

void catchStopSignals() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  struct sigaction sa{};
  sa.sa_handler = remember;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

// Reading and clearing in one step loses no signal arriving between them.
int takeStopSignal() { return g_arrived.exchange(0); }

}  // namespace th
