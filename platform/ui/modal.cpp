// The modal message loop of a pointer drag (a scroll bar's thumb or arrow held, a window moved
// or sized by its caption or frame): the thread's messages are taken here, each shown to the
// drag first, until the drag ends, the window goes, or WM_QUIT comes.
#include "ui/wm_internal.h"

namespace nux::ui::detail {

bool RunModalLoop(HWND hwnd, const std::function<ModalStep(const MSG&)>& step) {
  MSG m;
  for (;;) {
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      // The loop outside ends too: it gets the WM_QUIT again.
      PostQuitMessage(static_cast<int>(m.wParam));
      return true;
    }
    if (!IsWindow(hwnd)) return false;
    switch (step(m)) {
      case ModalStep::kEnd:
        return true;
      case ModalStep::kHandled:
        break;
      case ModalStep::kDispatch:
        TranslateMessage(&m);
        DispatchMessageW(&m);
        break;
    }
  }
}

}  // namespace nux::ui::detail
