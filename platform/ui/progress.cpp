// The progress bar "msctls_progress32": range, position, step and colours; every change is
// mirrored to the listeners a host registers and to the terminal's progress line.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "base/codepage.h"
#include "base/errors.h"
#include "gdi/gdi.h"
#include "ui/caret.h"
#include "ui/controls.h"
#include "ui/controls_internal.h"
#include "ui/cursor.h"
#include "ui/dialog.h"
#include "ui/sysparams.h"

using namespace nux::ui::detail;

namespace {

// Per-window state of a progress bar; low and high may come in either order, and ClampPos keeps
// pos between them.
struct ProgressData : ControlData {
  int low = 0;
  int high = 100;
  int pos = 0;
  int step = 10;
  COLORREF bar = 0xFF000000;  // CLR_DEFAULT
  // 0xFF000000 here also means default: WM_PAINT then fills with the system button-face brush.
  COLORREF background = 0xFF000000;
};

struct Listener {
  int id;
  void (*fn)(HWND, int, int, int, void*);
  void* context;
};
std::mutex g_listenerMutex;
std::vector<Listener> g_listeners;
// Ids start at 1, so 0, which AddProgressListener returns for a null callback, never names a
// listener.
int g_nextListener = 1;

// Copies the listeners under the lock and calls them unlocked, so a callback may add or remove
// listeners without blocking on g_listenerMutex; a listener removed from another thread meanwhile
// may still get this one call.
void ProgressChanged(HWND hwnd, const ProgressData& d) {
  std::vector<Listener> ls;
  {
    std::lock_guard<std::mutex> g(g_listenerMutex);
    ls = g_listeners;
  }
  for (auto& l : ls) l.fn(hwnd, d.pos, d.low, d.high, l.context);
  MirrorProgress(hwnd, d.pos, d.low, d.high);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Takes long long so a sum can be formed without int overflow before clamping; min and max allow a
// reversed range, e.g. low 100, high 0, p 150 gives 100.
int ClampPos(const ProgressData& d, long long p) {
  return static_cast<int>(std::clamp<long long>(p, std::min(d.low, d.high), std::max(d.low, d.high)));
}

}  // namespace

namespace nux::ui::detail {

LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      auto d = Data<ProgressData>(hwnd);
      // The old range packed as two 16-bit words, so values outside 0..65535 come back truncated.
      LRESULT old = MAKELONG(static_cast<WORD>(d->low), static_cast<WORD>(d->high));
      if (msg == PBM_SETRANGE) {
        // PBM_SETRANGE carries two unsigned 16-bit halves, so its range lies in 0..65535.
        d->low = LOWORD(lParam);
        d->high = HIWORD(lParam);
      } else {
        d->low = static_cast<int>(wParam);
        d->high = static_cast<int>(lParam);
      }
      // Narrowing the range pulls the position back inside it; listeners are told even when
      // nothing changed.
      d->pos = ClampPos(*d, d->pos);
      ProgressChanged(hwnd, *d);
      return old;
    }
    case PBM_GETRANGE: {
      auto d = Data<ProgressData>(hwnd);
      if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{d->low, d->high};
      // A nonzero wParam asks for the low end, zero for the high end.
      return wParam ? d->low : d->high;
    }
    case PBM_SETPOS: {
      auto d = Data<ProgressData>(hwnd);
      int old = d->pos;
      d->pos = ClampPos(*d, static_cast<int>(wParam));
      if (d->pos != old) ProgressChanged(hwnd, *d);
      return old;
    }
    case PBM_DELTAPOS: {
      auto d = Data<ProgressData>(hwnd);
      int old = d->pos;
      // pos 90, delta 30, range 0..100 gives 120, clamped to 100.
      d->pos = ClampPos(*d, static_cast<long long>(d->pos) + static_cast<int>(wParam));
      if (d->pos != old) ProgressChanged(hwnd, *d);
      return old;
    }
    case PBM_SETSTEP: {
      auto d = Data<ProgressData>(hwnd);
      int old = d->step;
      // Only stored; the next PBM_STEPIT uses it.
      d->step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      auto d = Data<ProgressData>(hwnd);
      int old = d->pos;
      long long p = static_cast<long long>(d->pos) + d->step;
      // Past the end the bar starts over from the beginning, as the common control does.
      if (d->high > d->low && p > d->high) p = d->low + (p - d->high);
      // The same wrap for a negative step: low 0, high 100, pos 5, step -10 gives -5, wrapped to
      // 95.
      if (d->high > d->low && p < d->low) p = d->high - (d->low - p);
      // One wrap cannot bring back a step longer than the span: pos 90, step 250 gives 340,
      // wrapped to 240, clamped to 100.
      d->pos = ClampPos(*d, p);
      // Unlike PBM_SETPOS, this notifies even when the position stays the same.
      ProgressChanged(hwnd, *d);
      return old;
    }
    case PBM_GETPOS:
      return Data<ProgressData>(hwnd)->pos;
    case PBM_SETBARCOLOR: {
      auto d = Data<ProgressData>(hwnd);
      COLORREF old = d->bar;
      d->bar = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case PBM_SETBKCOLOR: {
      auto d = Data<ProgressData>(hwnd);
      COLORREF old = d->background;
      d->background = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case WM_DESTROY:
      // The terminal's progress line for this bar is ended before the window goes.
      EndProgressLine(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
      // WM_PAINT fills the whole client area itself, so erasing is skipped.
      return 1;
    case WM_PAINT: {
      auto d = Data<ProgressData>(hwnd);
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      // The system button-face brush is used for the default colour and is not deleted.
      HBRUSH bk = d->background == 0xFF000000 ? nullptr : CreateSolidBrush(d->background);
      FillRect(dc, &r, bk ? bk : GetSysColorBrush(COLOR_BTNFACE));
      if (bk) DeleteObject(bk);
      bool vertical = (Style(hwnd) & PBS_VERTICAL) != 0;
      long long span = static_cast<long long>(d->high) - d->low;
      int length = vertical ? r.bottom - r.top : r.right - r.left;
      // Filled length in proportion to the position: pos 30 in 0..100 over 200 pixels gives 60; an
      // empty or reversed range fills nothing.
      int filled = span > 0 ? static_cast<int>((static_cast<long long>(d->pos - d->low) * length) / span) : 0;
      HBRUSH bar = d->bar == 0xFF000000 ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(d->bar);
      if (Style(hwnd) & PBS_SMOOTH) {
        // Vertical bars fill from the bottom up.
        RECT f = vertical ? RECT{r.left, r.bottom - filled, r.right, r.bottom} : RECT{r.left, r.top, r.left + filled, r.bottom};
        FillRect(dc, &f, bar);
      } else {
        // Blocks two thirds as wide as the bar is high, with a gap of 2 pixels.
        int thick = vertical ? r.right - r.left : r.bottom - r.top;
        // A bar 18 pixels thick gives 12-pixel blocks every 14 pixels; the last block is cut off
        // at filled.
        int block = std::max(1, thick * 2 / 3);
        for (int at = 0; at < filled; at += block + 2) {
          int end = std::min(filled, at + block);
          RECT f = vertical ? RECT{r.left, r.bottom - end, r.right, r.bottom - at} : RECT{r.left + at, r.top, r.left + end, r.bottom};
          FillRect(dc, &f, bar);
        }
      }
      // Only a brush created here is deleted; the system colour brush is left alone.
      if (d->bar != 0xFF000000) DeleteObject(bar);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace nux::ui::detail

namespace nux::ui {

int AddProgressListener(void (*fn)(HWND, int, int, int, void*), void* context) {
  if (!fn) return 0;
  std::lock_guard<std::mutex> g(g_listenerMutex);
  int id = g_nextListener++;
  g_listeners.push_back(Listener{id, fn, context});
  return id;
}

void RemoveProgressListener(int id) {
  std::lock_guard<std::mutex> g(g_listenerMutex);
  g_listeners.erase(std::remove_if(g_listeners.begin(), g_listeners.end(), [id](const Listener& l) { return l.id == id; }),
                    g_listeners.end());
}

}  // namespace nux::ui
