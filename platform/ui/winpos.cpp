// Where windows are: window and client rectangles on the screen, point mapping, SetWindowPos
// with its messages, MoveWindow, ShowWindow (minimize, maximize, restore), the window region,
// and which window lies under a point.
#include <algorithm>

#include "base/errors.h"
#include "gdi/gdi.h"
#include "process/process.h"
#include "ui/sysparams.h"
#include "ui/wm_internal.h"

namespace nux::ui::detail {

// Child rectangles are kept in the parent's client coordinates, so the origin adds up the client
// origins of every ancestor. For example, a top-level window at (100,50) with client inset (4,24)
// has its client at (104,74), and a child with rect.left 10 and rect.top 20 then starts at
// (114,94) on the screen. Callers hold Mutex() while calling this.
POINT ScreenOrigin(const Window& w) {
  POINT p{w.rect.left, w.rect.top};
  if (w.parent) {
    if (auto parent = Find(w.parent)) {
      POINT o = ClientScreenOrigin(*parent);
      p.x += o.x;
      p.y += o.y;
    }
  }
  return p;
}

// The client rectangle is stored relative to the window's own top-left corner, so its offset is
// added to the window's screen origin.
POINT ClientScreenOrigin(const Window& w) {
  POINT p = ScreenOrigin(w);
  return POINT{p.x + w.client.left, p.y + w.client.top};
}

}  // namespace nux::ui::detail

using namespace nux::ui::detail;

// ---- geometry ------------------------------------------------------------------------------
BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  // The desktop is taken to cover the whole screen, as reported by the system metrics, and has no
  // Window entry.
  if (hwnd == GetDesktopWindow()) {
    rect->left = 0;
    rect->top = 0;
    rect->right = GetSystemMetrics(SM_CXSCREEN);
    rect->bottom = GetSystemMetrics(SM_CYSCREEN);
    return TRUE;
  }
  auto w = Find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  Lock lock(Mutex());
  POINT o = ScreenOrigin(*w);
  *rect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd == GetDesktopWindow()) return GetWindowRect(hwnd, rect);
  auto w = Find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  Lock lock(Mutex());
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  // The desktop's client origin is (0,0), so the point stays unchanged.
  if (hwnd == GetDesktopWindow()) return TRUE;
  auto w = Find(hwnd);
  if (!w || !point) return FALSE;
  Lock lock(Mutex());
  POINT o = ClientScreenOrigin(*w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  if (hwnd == GetDesktopWindow()) return TRUE;
  auto w = Find(hwnd);
  if (!w || !point) return FALSE;
  Lock lock(Mutex());
  POINT o = ClientScreenOrigin(*w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

// A null handle or the desktop stands for the screen, with origin (0,0). The same offset from the
// client origin of from to the client origin of to is added to every point. For example, clients
// at (104,74) and (10,10) give dx=94 and dy=64.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from && from != GetDesktopWindow()) {
    if (!IsWindow(from)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
    ClientToScreen(from, &a);
  }
  if (to && to != GetDesktopWindow()) {
    if (!IsWindow(to)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
    ClientToScreen(to, &b);
  }
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // The offsets are packed as 16-bit words, so a negative dx or dy appears in its two's-complement
  // low word.
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// ---- SetWindowPos and ShowWindow ---------------------------------------------------------------
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = Find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  // Called from another thread without SWP_ASYNCWINDOWPOS, the change runs on the calling thread.
  // With the flag, it is queued to the owner thread and TRUE is returned at once.
  if (w->thread != GetCurrentThreadId()) {
    if (flags & SWP_ASYNCWINDOWPOS) {
      RunOnWindowThread(hwnd, [=] { SetWindowPos(hwnd, insertAfter, x, y, cx, cy, flags & ~SWP_ASYNCWINDOWPOS); });
      return TRUE;
    }
  }
  WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
  bool wasVisible;
  RECT oldRect, oldClient;
  {
    Lock lock(Mutex());
    wasVisible = (w->style & WS_VISIBLE) != 0;
    oldRect = w->rect;
    oldClient = w->client;
    // The current position and size are filled in, so the WM_WINDOWPOSCHANGING handler sees the
    // real values and not the ignored arguments.
    if (flags & SWP_NOMOVE) {
      wp.x = w->rect.left;
      wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      wp.cx = w->rect.right - w->rect.left;
      wp.cy = w->rect.bottom - w->rect.top;
    }
    // The flags are stripped when they change nothing, so the hide handling and the repaint below
    // act only on a real change of visibility.
    if (wasVisible) wp.flags &= ~SWP_SHOWWINDOW;
    if (!wasVisible) wp.flags &= ~SWP_HIDEWINDOW;
    if (w->style & WS_CHILD) wp.flags |= SWP_NOACTIVATE;
  }
  if (!(wp.flags & SWP_NOSENDCHANGING)) Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  // The handler may have destroyed the window, so the handle is looked up again.
  w = Find(hwnd);
  if (!w) return FALSE;
  // Sizes are clamped after the handler, which may itself have written negative values.
  if (wp.cx < 0) wp.cx = 0;
  if (wp.cy < 0) wp.cy = 0;
  RECT newRect{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
  bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  bool sized = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
               (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
  if (sized || (wp.flags & SWP_FRAMECHANGED))
    CalcClient(w, newRect, &wp);
  {
    Lock lock(Mutex());
    w->rect = newRect;
    // While the window is minimized or maximized, normalRect keeps the rectangle that ShowWindow
    // restores to.
    if (!w->iconic && !w->zoomed) w->normalRect = newRect;
    ResizeSurface(*w);
    if (!(wp.flags & SWP_NOZORDER)) {
      PlaceInZOrder(*w, wp.hwndInsertAfter);
      if (!w->parent && !(wp.flags & SWP_NOOWNERZORDER)) KeepOwnedAbove(w->hwnd);
    }
    if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (wp.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  }
  // Hiding hands off whatever the window held, through WindowGoingAway, before the repaint of what
  // it uncovered.
  if (wp.flags & SWP_HIDEWINDOW) WindowGoingAway(hwnd, false);
  RepaintAfterChange(w, oldRect, wasVisible, wp.flags, moved, sized);
  if (!(wp.flags & SWP_NOACTIVATE) && !(w->style & WS_CHILD) && (w->style & WS_VISIBLE)) ActivateWindow(hwnd, false);
  UINT changed = wp.flags;
  {
    Lock lock(Mutex());
    RECT nc = w->client;
    // Client origins are compared in the parent's coordinates, as window offset plus client inset,
    // so a frame change that shifts the client sets no SWP_NOCLIENTMOVE.
    POINT oldOrigin{oldRect.left + oldClient.left, oldRect.top + oldClient.top};
    POINT newOrigin{w->rect.left + nc.left, w->rect.top + nc.top};
    if (oldOrigin.x == newOrigin.x && oldOrigin.y == newOrigin.y) changed |= SWP_NOCLIENTMOVE;
    if ((oldClient.right - oldClient.left) == (nc.right - nc.left) &&
        (oldClient.bottom - oldClient.top) == (nc.bottom - nc.top))
      changed |= SWP_NOCLIENTSIZE;
    if (!moved) changed |= SWP_NOMOVE;
    if (!sized) changed |= SWP_NOSIZE;
  }
  // WM_WINDOWPOSCHANGED reports the rectangle actually applied, with flags telling what did not
  // change.
  WINDOWPOS done{hwnd, wp.hwndInsertAfter, newRect.left, newRect.top, newRect.right - newRect.left,
                 newRect.bottom - newRect.top, changed};
  Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
  // A top-level window lays its new size out in WM_SIZE, often moving and sizing its children
  // without a redraw: the whole window, its children at their new places included, paints anew,
  // so no pixel of an earlier size stays on its surface.
  if (sized && !w->parent && !(wp.flags & SWP_NOREDRAW) && IsWindow(hwnd) && (w->style & WS_VISIBLE))
    InvalidateWholeWindow(w);
  WakeThread(w->thread);
  return TRUE;
}

// MoveWindow never changes the Z order or the activation, and a false repaint suppresses all
// invalidation.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
  auto w = Find(hwnd);
  if (!w || !p) return FALSE;
  Lock lock(Mutex());
  p->flags = 0;
  // The min and max positions are reported as (-1,-1). rcNormalPosition is the rectangle kept for
  // restoring.
  p->showCmd = w->iconic ? SW_SHOWMINIMIZED : w->zoomed ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  p->ptMinPosition = POINT{-1, -1};
  p->ptMaxPosition = POINT{-1, -1};
  p->rcNormalPosition = w->normalRect;
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = Find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  bool child = (w->style & WS_CHILD) != 0;
  // By default the position, size and Z order are left alone, and each case only adds show, hide
  // or activation flags. The return value is the visibility before the call.
  UINT swp = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  bool show = true;
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      show = false;
      swp |= SWP_HIDEWINDOW | SWP_NOACTIVATE;
      break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
      swp |= SWP_SHOWWINDOW | SWP_NOACTIVATE;
      // SW_SHOWNOACTIVATE restores a minimized window, while SW_SHOWNA shows it as it is.
      if (cmd == SW_SHOWNOACTIVATE && w->iconic) goto restore;
      break;
    case SW_SHOW:
      // A window shown already stays as it is: it neither takes the activation from the
      // window a person works in nor comes to the top.
      if (wasVisible && !w->iconic) return TRUE;
      swp |= SWP_SHOWWINDOW;
      if (child) swp |= SWP_NOACTIVATE;
      break;
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_RESTORE:
    restore:
      swp |= SWP_SHOWWINDOW;
      if (child || cmd == SW_SHOWNOACTIVATE) swp |= SWP_NOACTIVATE;
      // The flags are cleared before SetWindowPos, so that call records the restored rectangle as
      // normalRect again.
      if (w->iconic || w->zoomed) {
        {
          Lock lock(Mutex());
          w->iconic = false;
          w->zoomed = false;
          w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        }
        RECT r = w->normalRect;
        if (!wasVisible) {
          Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        }
        // The move, size and Z-order suppression is dropped, so the window returns to normalRect
        // at the top. SWP_FRAMECHANGED recomputes the client for the restored frame.
        SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     (swp & ~(SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER)) | SWP_FRAMECHANGED);
        // w->client has already been updated by SetWindowPos, so WM_SIZE reports the restored
        // client size.
        Send(hwnd, WM_SIZE, SIZE_RESTORED,
             MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
        return wasVisible;
      }
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
      if (!w->iconic) {
        // The rectangle before minimizing is captured here, since SetWindowPos then parks the
        // window off-screen at (-32000,-32000) with a size of 160x31.
        RECT normal = w->rect;
        {
          Lock lock(Mutex());
          w->iconic = true;
          w->zoomed = false;
          w->style |= WS_MINIMIZE;
          w->style &= ~WS_MAXIMIZE;
          w->normalRect = normal;
        }
        if (!wasVisible) Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        UINT f = SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOZORDER;
        // Of the minimize commands, only SW_SHOWMINIMIZED activates the window.
        if (cmd != SW_SHOWMINIMIZED) f |= SWP_NOACTIVATE;
        SetWindowPos(hwnd, nullptr, -32000, -32000, 160, 31, f);
        {
          Lock lock(Mutex());
          // normalRect is written again after the messages sent by SetWindowPos, so a restore
          // returns to the rectangle from before minimizing.
          w->normalRect = normal;
        }
        if (cmd == SW_MINIMIZE && GetActiveWindow() == hwnd) {
          // A minimized window gives up the activation to the next top-level window.
          WindowGoingAway(hwnd, false);
        }
        Send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
      }
      // An already minimized window is left alone.
      return wasVisible;
    }
    case SW_MAXIMIZE: {
      // A minimized window's rect is the off-screen placeholder, so the saved normal rectangle is
      // used instead.
      RECT normal = w->iconic ? w->normalRect : w->rect;
      {
        Lock lock(Mutex());
        w->iconic = false;
        w->zoomed = true;
        w->style &= ~WS_MINIMIZE;
        w->style |= WS_MAXIMIZE;
      }
      if (!wasVisible) Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
      MONITORINFO mi{sizeof(mi), {}, {}, 0};
      GetMonitorInfoW(MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST), &mi);
      MINMAXINFO mmi{};
      RECT in = NcInsets(w->style, w->exStyle, false);
      // The frame insets are added around the work area, so the client fills the work area and the
      // frame lies outside it. With the work area (0,0,1920,1040) and insets of 8 on every side,
      // this gives position (-8,-8) and size 1936x1056. A WM_GETMINMAXINFO handler may change both
      // values.
      mmi.ptMaxSize = POINT{mi.rcWork.right - mi.rcWork.left + in.left + in.right,
                            mi.rcWork.bottom - mi.rcWork.top + in.top + in.bottom};
      mmi.ptMaxPosition = POINT{mi.rcWork.left - in.left, mi.rcWork.top - in.top};
      mmi.ptMaxTrackSize = mmi.ptMaxSize;
      Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
      SetWindowPos(hwnd, HWND_TOP, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
                   SWP_SHOWWINDOW | SWP_FRAMECHANGED);
      {
        Lock lock(Mutex());
        // zoomed is set, so SetWindowPos left normalRect untouched, and it is set here to the
        // rectangle from before maximizing.
        w->normalRect = normal;
      }
      return wasVisible;
    }
    default:
      swp |= SWP_SHOWWINDOW;
      break;
  }
  // When the visibility does not change and no activation is wanted, nothing else is done. An
  // already visible top-level window shown with activation goes on to be activated and raised.
  if (show == wasVisible && (cmd == SW_HIDE || (swp & SWP_NOACTIVATE) || child)) return wasVisible;
  if (show != wasVisible) Send(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  // The WM_SHOWWINDOW handler may have destroyed the window.
  if (!IsWindow(hwnd)) return wasVisible;
  // A top-level window shown with activation also comes to the top, through HWND_TOP.
  if (show && !child && !(swp & SWP_NOACTIVATE)) swp &= ~SWP_NOZORDER;
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, swp);
  return wasVisible;
}

BOOL ShowWindowAsync(HWND hwnd, int cmd) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  // From another thread, the call only queues the command and returns TRUE, not the earlier
  // visibility.
  if (w->thread == GetCurrentThreadId()) return ShowWindow(hwnd, cmd);
  RunOnWindowThread(hwnd, [=] { ShowWindow(hwnd, cmd); });
  return TRUE;
}

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
  auto w = Find(hwnd);
  if (!w) return 0;
  HRGN old;
  {
    Lock lock(Mutex());
    old = w->windowRgn;
    // The region becomes owned by the window. The previous one is deleted unless the same handle
    // is set again, and a null rgn removes the region.
    w->windowRgn = rgn;
  }
  if (old && old != rgn) DeleteObject(old);
  if (redraw) InvalidateWholeWindow(w);
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN rgn) {
  auto w = Find(hwnd);
  if (!w || !w->windowRgn) return ERROR;
  // The region is copied into the caller's rgn. ERROR is returned when the window has no region.
  return CombineRgn(rgn, w->windowRgn, nullptr, RGN_COPY);
}

namespace {

// Whether a screen point lies in the window (its rectangle and window region).
bool PointInWindow(const Window& w, POINT pt) {
  // The window region is in coordinates relative to the window's top-left corner, so the point is
  // shifted by the screen origin. Callers hold Mutex().
  POINT o = ScreenOrigin(w);
  RECT r{o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
  if (!PtInRect(&r, pt)) return false;
  if (w.windowRgn) return PtInRegion(w.windowRgn, pt.x - o.x, pt.y - o.y) != FALSE;
  return true;
}

// The first of `candidates` (topmost first) that is visible, holds the point and does not
// answer HTTRANSPARENT, then the same search among its children; a disabled window ends the
// descent, as it takes the input itself.
HWND HitAmong(const std::vector<HWND>& candidates, POINT pt) {
  for (HWND h : candidates) {
    auto w = Find(h);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    bool inside;
    {
      Lock lock(Mutex());
      // The lock is dropped before WM_NCHITTEST is sent.
      inside = PointInWindow(*w, pt);
    }
    if (!inside) continue;
    // Only windows of the calling thread are asked for WM_NCHITTEST. A window of another thread
    // that holds the point counts as hit.
    if (w->thread == GetCurrentThreadId()) {
      LRESULT ht = Send(h, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
      if (ht == HTTRANSPARENT) continue;
    }
    if (w->style & WS_DISABLED) return h;
    std::vector<HWND> kids;
    {
      Lock lock(Mutex());
      kids = w->children;
    }
    HWND deeper = HitAmong(kids, pt);
    // The first candidate that holds the point ends the search, and it is itself the answer when
    // none of its children is hit.
    return deeper ? deeper : h;
  }
  return nullptr;
}

}  // namespace

HWND WindowFromPoint(POINT pt) {
  std::vector<HWND> tops;
  {
    Lock lock(Mutex());
    // The list of top-level windows is copied under the lock, and the search runs without it. The
    // result is null when no window holds the point.
    tops = TopLevel();
  }
  return HitAmong(tops, pt);
}

HWND ChildWindowFromPointEx(HWND parent, POINT clientPoint, UINT flags) {
  auto w = Find(parent);
  if (!w) return nullptr;
  RECT cr;
  GetClientRect(parent, &cr);
  // A point outside the client area gives null. A point inside it that hits no child gives the
  // parent itself.
  if (!PtInRect(&cr, clientPoint)) return nullptr;
  POINT screen = clientPoint;
  ClientToScreen(parent, &screen);
  std::vector<HWND> kids;
  {
    Lock lock(Mutex());
    kids = w->children;
  }
  // Only direct children are tested, in the order they are listed, without WM_NCHITTEST. Hidden,
  // disabled and transparent children count unless the matching CWP flag skips them.
  for (HWND c : kids) {
    auto cw = Find(c);
    if (!cw) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(cw->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (cw->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (cw->exStyle & WS_EX_TRANSPARENT)) continue;
    Lock lock(Mutex());
    if (PointInWindow(*cw, screen)) return c;
  }
  return parent;
}

// CWP_ALL skips no child.
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint) { return ChildWindowFromPointEx(parent, clientPoint, CWP_ALL); }
