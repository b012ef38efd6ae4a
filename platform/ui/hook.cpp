// Windows hooks: the thread's CBT hooks (SetWindowsHookEx, CallNextHookEx), run when a window
// is created.
#include <algorithm>
#include <atomic>

#include "base/errors.h"
#include "process/process.h"
#include "ui/wm_internal.h"

namespace {

struct Hook {
  HHOOK handle;
  HOOKPROC proc;
};
thread_local std::vector<Hook> t_cbtHooks;
std::atomic<uintptr_t> g_nextHook{0x40000};

}  // namespace

namespace nux::ui::detail {

// Runs the thread's CBT hooks, newest first; a non-zero answer to HCBT_CREATEWND stops the creation.
LRESULT RunCbt(int code, WPARAM wParam, LPARAM lParam) {
  if (t_cbtHooks.empty()) return 0;
  std::vector<Hook> hooks(t_cbtHooks.rbegin(), t_cbtHooks.rend());
  return hooks.front().proc(code, wParam, lParam);
}

}  // namespace nux::ui::detail

using namespace nux::ui::detail;

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (idHook != WH_CBT || !proc || (threadId != 0 && threadId != GetCurrentThreadId())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HHOOK h = reinterpret_cast<HHOOK>(g_nextHook.fetch_add(4));
  t_cbtHooks.push_back(Hook{h, proc});
  return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto it = std::find_if(t_cbtHooks.begin(), t_cbtHooks.end(), [hook](const Hook& h) { return h.handle == hook; });
  if (it == t_cbtHooks.end()) return FALSE;
  t_cbtHooks.erase(it);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  // The hook after `hook` in calling order (newest first).
  for (size_t i = t_cbtHooks.size(); i-- > 0;) {
    if (t_cbtHooks[i].handle == hook) {
      if (i == 0) return 0;
      HOOKPROC next = t_cbtHooks[i - 1].proc;
      return next(code, wParam, lParam);
    }
  }
  return 0;
}
