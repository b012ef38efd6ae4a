#include "UpdateFlags.h"

#include <signal.h>

std::atomic<BYTE> DialogClosed{0};
std::atomic<BYTE> UpdateDone{0};
std::atomic<BYTE> CancelRequested{0};
std::atomic<int> StopSignal{0};

static_assert(std::atomic<BYTE>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the flags are set from a signal handler");

namespace {

void OnStopSignal(int signal) {
  StopSignal = signal;
  CancelRequested = 1;
}

}  // namespace

void InstallStopSignalHandlers() {
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction previous = {};
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls go on; the one-shot handler leaves the second signal its usual effect.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
}
