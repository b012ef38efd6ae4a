// The count of work under way beside the message loops.
#include "ui/pending.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace nux::ui {

namespace {

struct Pending {
  std::mutex m;
  std::condition_variable cv;
  int count = 0;
};

Pending& State() {
  // Never freed, so calls made while static objects are destroyed at exit still find it.
  static auto* p = new Pending();
  return *p;
}

}  // namespace

void BeginPendingWork() {
  Pending& p = State();
  std::lock_guard<std::mutex> g(p.m);
  ++p.count;
}

void EndPendingWork() {
  Pending& p = State();
  {
    std::lock_guard<std::mutex> g(p.m);
    // An end without a matching begin leaves the count at zero instead of going negative.
    if (p.count > 0) --p.count;
  }
  p.cv.notify_all();
}

int PendingWork() {
  Pending& p = State();
  std::lock_guard<std::mutex> g(p.m);
  return p.count;
}

bool WaitForPendingWork(DWORD ms) {
  Pending& p = State();
  std::unique_lock<std::mutex> lock(p.m);
  // The predicate is checked under the lock before any wait and again on each wake; false means
  // time ran out with work still counted.
  return p.cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return p.count == 0; });
}

}  // namespace nux::ui
