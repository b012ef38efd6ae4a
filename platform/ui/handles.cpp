// This process's windows by handle: the table that maps a handle to its window, the one lock
// of the table and of every window's fields, the list of top-level windows in z-order, and the
// handles a new window is given.
#include "ui/wm_internal.h"

namespace nux::ui::detail {
namespace {

uintptr_t g_nextHandle = 0x20000;

}  // namespace

std::unordered_map<HWND, WindowPtr>& WindowTable() {
  static auto* t = new std::unordered_map<HWND, WindowPtr>();
  return *t;
}

void EnterWindow(const WindowPtr& w) {
  w->hwnd = reinterpret_cast<HWND>(g_nextHandle);
  g_nextHandle += 4;
  WindowTable()[w->hwnd] = w;
}

std::recursive_mutex& Mutex() {
  static auto* m = new std::recursive_mutex();
  return *m;
}

WindowPtr Find(HWND hwnd) {
  Lock lock(Mutex());
  auto it = WindowTable().find(hwnd);
  return it == WindowTable().end() ? nullptr : it->second;
}

std::vector<HWND>& TopLevel() {
  static auto* v = new std::vector<HWND>();
  return *v;
}

std::vector<HWND> AllWindows() {
  Lock lock(Mutex());
  std::vector<HWND> out;
  for (auto& [h, w] : WindowTable()) out.push_back(h);
  return out;
}

}  // namespace nux::ui::detail
