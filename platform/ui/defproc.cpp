// The default window procedure: the non-client model, text, painting defaults, activation,
// cursors, the system commands and the modal move/size loop of caption and border drags.
#include <algorithm>
#include <cstring>

#include "base/codepage.h"
#include "base/errors.h"
#include "base/wstr.h"
#include "gdi/gdi.h"
#include "ui/controls.h"
#include "ui/cursor.h"
#include "ui/sysparams.h"
#include "ui/wm_internal.h"

using namespace nux::ui::detail;

namespace {

// A system colour index plus one is taken as a brush handle, the convention class backgrounds use.
void FillSys(HDC dc, const RECT& r, int color) {
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(color + 1)));
}

// Paints the non-client area through the window DC in window-relative coordinates: outer border,
// client edge, caption and title, then scroll bars. State is copied under the lock and painting
// runs without it; a window with no insets and no scroll bars is left alone.
void PaintFrame(HWND hwnd, const WindowPtr& w) {
  RECT in;
  DWORD style, ex;
  std::u16string text;
  int cx, cy;
  bool active = GetActiveWindow() == hwnd;
  {
    Lock lock(Mutex());
    style = w->style;
    ex = w->exStyle;
    in = NcInsets(style, ex, false);
    text = w->text;
    cx = w->rect.right - w->rect.left;
    cy = w->rect.bottom - w->rect.top;
  }
  if (in.left == 0 && in.top == 0 && in.right == 0 && in.bottom == 0 && !(style & (WS_VSCROLL | WS_HSCROLL))) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT all{0, 0, cx, cy};
  int border = 0;
  // A thick frame of 4 gives a 4-pixel band of face colour with a light outer line top-left and a
  // dark one bottom-right; a plain border is a single frame-coloured line.
  if (style & WS_THICKFRAME)
    border = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME))
    border = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    border = 1;
  if (border == 1) {
    FillSys(dc, RECT{0, 0, cx, 1}, COLOR_WINDOWFRAME);
    FillSys(dc, RECT{0, cy - 1, cx, cy}, COLOR_WINDOWFRAME);
    FillSys(dc, RECT{0, 0, 1, cy}, COLOR_WINDOWFRAME);
    FillSys(dc, RECT{cx - 1, 0, cx, cy}, COLOR_WINDOWFRAME);
  } else if (border > 1) {
    // A raised frame: light outer top-left, dark outer bottom-right, face inside.
    FillSys(dc, RECT{0, 0, cx, border}, COLOR_BTNFACE);
    FillSys(dc, RECT{0, cy - border, cx, cy}, COLOR_BTNFACE);
    FillSys(dc, RECT{0, 0, border, cy}, COLOR_BTNFACE);
    FillSys(dc, RECT{cx - border, 0, cx, cy}, COLOR_BTNFACE);
    FillSys(dc, RECT{0, 0, cx - 1, 1}, COLOR_3DLIGHT);
    FillSys(dc, RECT{0, 0, 1, cy - 1}, COLOR_3DLIGHT);
    FillSys(dc, RECT{0, cy - 1, cx, cy}, COLOR_3DDKSHADOW);
    FillSys(dc, RECT{cx - 1, 0, cx, cy}, COLOR_3DDKSHADOW);
  }
  // Whatever of the left inset the border does not use is the client edge: an inset of 6 with a
  // border of 4 leaves 2, drawn as two pairs of lines around the client rectangle.
  int edge = in.left - border;
  if (edge > 0) {
    RECT c{w->client.left - edge, w->client.top - edge, w->client.right + edge, w->client.bottom + edge};
    FillSys(dc, RECT{c.left, c.top, c.right, c.top + 1}, COLOR_BTNSHADOW);
    FillSys(dc, RECT{c.left, c.top, c.left + 1, c.bottom}, COLOR_BTNSHADOW);
    FillSys(dc, RECT{c.left, c.bottom - 1, c.right, c.bottom}, COLOR_BTNHIGHLIGHT);
    FillSys(dc, RECT{c.right - 1, c.top, c.right, c.bottom}, COLOR_BTNHIGHLIGHT);
    if (edge >= 2) {
      // The sunken client edge has a second, inner pair of lines.
      InflateRect(&c, -1, -1);
      FillSys(dc, RECT{c.left, c.top, c.right, c.top + 1}, COLOR_3DDKSHADOW);
      FillSys(dc, RECT{c.left, c.top, c.left + 1, c.bottom}, COLOR_3DDKSHADOW);
      FillSys(dc, RECT{c.left, c.bottom - 1, c.right, c.bottom}, COLOR_3DLIGHT);
      FillSys(dc, RECT{c.right - 1, c.top, c.right, c.bottom}, COLOR_3DLIGHT);
    }
  }
  if ((style & WS_CAPTION) == WS_CAPTION) {
    // Tool windows use the small caption height; the caption's last row is painted in face colour
    // as a separator, and the title starts 4 pixels in, centred vertically.
    int ch = (ex & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    RECT cap{border, border, cx - border, border + ch - 1};
    FillSys(dc, cap, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    FillSys(dc, RECT{border, border + ch - 1, cx - border, border + ch}, COLOR_BTNFACE);
    SetBkMode(dc, 1 /*TRANSPARENT*/);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT tr = cap;
    tr.left += 4;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if (style & (WS_VSCROLL | WS_HSCROLL)) PaintWindowScrollBars(hwnd, dc);
  ReleaseDC(hwnd, dc);
  (void)all;
}

// The maximised size is the work area plus the insets, so the client fills the work area and the
// frame hangs outside: with 8-pixel side insets on a 1920-wide work area the window is 1936 wide
// at x = -8.
void DefaultMinMax(const WindowPtr& w, MINMAXINFO* mmi) {
  RECT in = NcInsets(w->style, w->exStyle, false);
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  mmi->ptMaxSize = POINT{work.right - work.left + in.left + in.right, work.bottom - work.top + in.top + in.bottom};
  mmi->ptMaxPosition = POINT{work.left - in.left, work.top - in.top};
  mmi->ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi->ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
}

// The tracking limits the window's procedure gives now (WM_GETMINMAXINFO after the defaults).
void TrackLimits(HWND hwnd, const WindowPtr& w, POINT* minTrack, POINT* maxTrack) {
  // The defaults go in first, so a handler only changes the limits it cares about; the minimum is
  // floored at zero and the maximum raised to at least the minimum.
  MINMAXINFO mmi{};
  DefaultMinMax(w, &mmi);
  Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  *minTrack = POINT{std::max<LONG>(mmi.ptMinTrackSize.x, 0), std::max<LONG>(mmi.ptMinTrackSize.y, 0)};
  *maxTrack = POINT{std::max(minTrack->x, mmi.ptMaxTrackSize.x), std::max(minTrack->y, mmi.ptMaxTrackSize.y)};
}

// Keeps a sizing rectangle within the limits: a dragged left or top edge stops where the
// limit is reached (the opposite edge stays put); otherwise the right or bottom edge gives.
void LimitSizingRect(RECT& r, LRESULT ht, POINT minTrack, POINT maxTrack) {
  // Dragging the left edge of 100..150 with a minimum width of 120 gives width 120, so left
  // becomes 30 and right stays at 150.
  const bool left = ht == HTLEFT || ht == HTTOPLEFT || ht == HTBOTTOMLEFT;
  const bool top = ht == HTTOP || ht == HTTOPLEFT || ht == HTTOPRIGHT;
  const LONG width = std::clamp<LONG>(r.right - r.left, minTrack.x, maxTrack.x);
  const LONG height = std::clamp<LONG>(r.bottom - r.top, minTrack.y, maxTrack.y);
  if (left)
    r.left = r.right - width;
  else
    r.right = r.left + width;
  if (top)
    r.top = r.bottom - height;
  else
    r.bottom = r.top + height;
}

// The modal loop of a caption or border drag: mouse moves move or size the window until the
// button is released (or Escape puts it back).
void MoveSizeLoop(HWND hwnd, LRESULT ht, POINT start) {
  RECT orig;
  // orig is in screen coordinates; for a child, parentOffset turns them back into the parent's
  // client coordinates that SetWindowPos takes.
  GetWindowRect(hwnd, &orig);
  auto w = Find(hwnd);
  if (!w) return;
  bool sizing = ht != HTCAPTION;
  RECT parentOffset{0, 0, 0, 0};
  if (w->parent) {
    POINT o{0, 0};
    ClientToScreen(w->parent, &o);
    parentOffset = RECT{o.x, o.y, 0, 0};
  }
  Send(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(hwnd);
  bool moved = false;
  bool gone = false;  // the window was destroyed while it saw the sizing rectangle
  // For each message the lambda decides whether the loop ends, consumes it, or lets it be
  // dispatched as usual; if the loop reports the window gone, nothing more is sent to it.
  const bool alive = RunModalLoop(hwnd, [&](const MSG& m) {
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      // The offset is always from the press point and applied to the original rectangle, so
      // nothing accumulates from move to move.
      int dx = m.pt.x - start.x, dy = m.pt.y - start.y;
      // A press released where it began is a click, not a drag: the window stays as it is
      // (a window smaller than its limits would otherwise jump to them).
      if (dx == 0 && dy == 0 && !moved) return m.message == WM_LBUTTONUP ? ModalStep::kEnd : ModalStep::kHandled;
      moved = true;
      RECT r = orig;
      if (!sizing) {
        OffsetRect(&r, dx, dy);
        Send(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
      } else {
        if (ht == HTLEFT || ht == HTTOPLEFT || ht == HTBOTTOMLEFT) r.left += dx;
        if (ht == HTRIGHT || ht == HTTOPRIGHT || ht == HTBOTTOMRIGHT) r.right += dx;
        if (ht == HTTOP || ht == HTTOPLEFT || ht == HTTOPRIGHT) r.top += dy;
        if (ht == HTBOTTOM || ht == HTBOTTOMLEFT || ht == HTBOTTOMRIGHT) r.bottom += dy;
        // Every window that sizes keeps its limits, asked on every move (they may change
        // while it is dragged), before and after the window has seen the rectangle.
        POINT minTrack, maxTrack;
        TrackLimits(hwnd, w, &minTrack, &maxTrack);
        LimitSizingRect(r, ht, minTrack, maxTrack);
        // Hit-test codes from HTLEFT to HTBOTTOMRIGHT run in the same order as the WMSZ codes, so
        // HTBOTTOMRIGHT maps to WMSZ_BOTTOMRIGHT.
        Send(hwnd, WM_SIZING, static_cast<WPARAM>(ht - HTLEFT + WMSZ_LEFT), reinterpret_cast<LPARAM>(&r));
        if (!IsWindow(hwnd)) {
          gone = true;
          return ModalStep::kEnd;
        }
        // The limits are applied again, so a WM_SIZING handler cannot push the rectangle past
        // them.
        LimitSizingRect(r, ht, minTrack, maxTrack);
        // A top edge that the limits push upwards stops at the top of the work area, so the
        // caption stays where the pointer can reach it; the bottom edge gives instead.
        if (!w->parent && (ht == HTTOP || ht == HTTOPLEFT || ht == HTTOPRIGHT)) {
          RECT work{};
          SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
          // With the work area's top at 0, an original top of 50 and a limited top of -30, up is
          // 30 and the rectangle moves down to 0, its height kept, so the bottom edge gives.
          if (r.top < work.top && r.top < orig.top) {
            LONG up = std::min(orig.top, work.top) - r.top;
            OffsetRect(&r, 0, up);
          }
        }
      }
      // A move passes SWP_NOSIZE, so only a size drag changes the size.
      SetWindowPos(hwnd, nullptr, r.left - parentOffset.left, r.top - parentOffset.top, r.right - r.left,
                   r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE | (sizing ? 0 : SWP_NOSIZE));
      return m.message == WM_LBUTTONUP ? ModalStep::kEnd : ModalStep::kHandled;
    }
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      // Escape puts back the original position and size in one call.
      SetWindowPos(hwnd, nullptr, orig.left - parentOffset.left, orig.top - parentOffset.top, orig.right - orig.left,
                   orig.bottom - orig.top, SWP_NOZORDER | SWP_NOACTIVATE);
      return ModalStep::kEnd;
    }
    return ModalStep::kDispatch;
  });
  if (!alive || gone) return;
  // Capture is released only if this window still holds it.
  if (GetCapture() == hwnd) ReleaseCapture();
  if (IsWindow(hwnd)) Send(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// The two default procedures are known here; any other procedure is looked up among the classes,
// which also decides known.
bool ProcIsAnsi(WNDPROC proc, bool* known) {
  *known = true;
  if (proc == DefWindowProcA) return true;
  if (proc == DefWindowProcW) return false;
  return ClassProcIsAnsi(proc, known);
}

}  // namespace

namespace nux::ui::detail {

// Gives other code the same limits a size drag uses; fails only for an unknown handle.
bool TrackingLimits(HWND hwnd, POINT* minTrack, POINT* maxTrack) {
  auto w = Find(hwnd);
  if (!w) return false;
  TrackLimits(hwnd, w, minTrack, maxTrack);
  return true;
}

}  // namespace nux::ui::detail

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  // Messages for an unknown handle return 0.
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      // An integer-resource name is not stored as the window text.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
        Lock lock(Mutex());
        w->text = cs->lpszName;
      }
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      // With wParam set the first rectangle of NCCALCSIZE_PARAMS is used, otherwise lParam is a
      // plain RECT; either is replaced by the client rectangle in the same coordinates.
      RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      Lock lock(Mutex());
      // A top-level window's id holds its menu handle, so a nonzero id counts as having a menu.
      bool menu = !(w->style & WS_CHILD) && w->id != 0;
      RECT in = NcInsets(w->style, w->exStyle, menu);
      RECT c{r->left + in.left, r->top + in.top, r->right - in.right, r->bottom - in.bottom};
      // Scroll bars come out of the client, clamped to empty: 100 wide with 4-pixel side insets
      // and a 17-pixel bar leaves 75.
      if (w->style & WS_VSCROLL) c.right -= GetSystemMetrics(SM_CXVSCROLL);
      if (w->style & WS_HSCROLL) c.bottom -= GetSystemMetrics(SM_CYHSCROLL);
      if (c.right < c.left) c.right = c.left;
      if (c.bottom < c.top) c.bottom = c.top;
      *r = c;
      return 0;
    }
    case WM_NCHITTEST: {
      // The coordinates are read as signed shorts, so points left of or above the origin stay
      // negative.
      POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      Lock lock(Mutex());
      return DefNcHitTest(*w, pt);
    }
    case WM_NCPAINT:
      PaintFrame(hwnd, w);
      return 0;
    case WM_NCACTIVATE: {
      Lock lock(Mutex());
      // ncpaint asks for the frame to be repainted; only captioned windows show activation.
      if ((w->style & WS_CAPTION) == WS_CAPTION) w->ncpaint = true;
      return TRUE;
    }
    case WM_SETTEXT: {
      {
        Lock lock(Mutex());
        // A null lParam clears the text.
        w->text = lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
        if ((w->style & WS_CAPTION) == WS_CAPTION) w->ncpaint = true;
      }
      // A top-level window's new title is published, and its thread is woken to see the change.
      if (!w->parent) PublishWindow(hwnd);
      WakeThread(w->thread);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      Lock lock(Mutex());
      // wParam counts the buffer including the terminator: a buffer of 5 and the text Hello! copy
      // Hell and return 4; each character is two bytes.
      size_t n = std::min<size_t>(w->text.size(), wParam - 1);
      std::memcpy(reinterpret_cast<char16_t*>(lParam), w->text.data(), n * 2);
      reinterpret_cast<char16_t*>(lParam)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_SETICON: {
      Lock lock(Mutex());
      // Any wParam other than ICON_BIG sets the small icon; the previous icon in that slot is
      // returned.
      HICON& slot = wParam == ICON_BIG ? w->bigIcon : w->smallIcon;
      HICON previous = slot;
      slot = reinterpret_cast<HICON>(lParam);
      if ((w->style & WS_CAPTION) == WS_CAPTION) w->ncpaint = true;
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON: {
      Lock lock(Mutex());
      HICON icon = wParam == ICON_BIG ? w->bigIcon : w->smallIcon;
      // The small icon the system shows falls back to the big one.
      if (wParam == ICON_SMALL2 && !icon) icon = w->bigIcon;
      return reinterpret_cast<LRESULT>(icon);
    }
    case WM_GETTEXTLENGTH: {
      Lock lock(Mutex());
      return static_cast<LRESULT>(w->text.size());
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint validate the update region, so the window is not sent WM_PAINT
      // again for it.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      // Only a class background is painted; 1 reports that the background was erased.
      HBRUSH b = w->cls ? w->cls->background : nullptr;
      if (!b) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, b);
      return 1;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      // The size is clamped only when it changes, for sizable or captioned windows that are not
      // minimised; the maximum is raised to the minimum if lower.
      if (wp && !(wp->flags & SWP_NOSIZE) && ((w->style & WS_THICKFRAME) || (w->style & WS_CAPTION) == WS_CAPTION) &&
          !w->iconic) {
        MINMAXINFO mmi{};
        DefaultMinMax(w, &mmi);
        Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        wp->cx = std::clamp<int>(wp->cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
        wp->cy = std::clamp<int>(wp->cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!wp) return 0;
      RECT c, r;
      {
        Lock lock(Mutex());
        c = w->client;
        r = w->rect;
      }
      // The client origin is the window's corner plus the client offset, truncated to 16 bits for
      // each coordinate.
      if (!(wp->flags & SWP_NOCLIENTMOVE))
        Send(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(r.left + c.left), static_cast<WORD>(r.top + c.top)));
      if (!(wp->flags & SWP_NOCLIENTSIZE))
        Send(hwnd, WM_SIZE, w->iconic ? SIZE_MINIMIZED : w->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED,
             MAKELPARAM(c.right - c.left, c.bottom - c.top));
      return 0;
    }
    case WM_GETMINMAXINFO:
      DefaultMinMax(w, reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_ACTIVATE:
      // Activation that does not come while minimised puts the focus on the window.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      // A child asks its parent first, and any nonzero answer is used.
      if ((w->style & WS_CHILD) && w->parent) {
        LRESULT r = Send(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR: {
      // A parent answering TRUE decides the cursor; otherwise the hit-test code picks it, the
      // class cursor serving for the client area.
      if ((w->style & WS_CHILD) && w->parent && Send(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      int ht = static_cast<short>(LOWORD(lParam));
      LPCWSTR id = nullptr;
      switch (ht) {
        case HTLEFT:
        case HTRIGHT: id = IDC_SIZEWE; break;
        case HTTOP:
        case HTBOTTOM: id = IDC_SIZENS; break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: id = IDC_SIZENWSE; break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: id = IDC_SIZENESW; break;
        case HTCLIENT:
          if (w->cls && w->cls->cursor) {
            SetCursor(w->cls->cursor);
            return TRUE;
          }
          return FALSE;
        default: id = IDC_ARROW; break;
      }
      SetCursor(LoadCursorW(nullptr, id));
      return FALSE;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // Edit and list box controls get window colours; every other control gets button face.
      bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_SYSCOMMAND:
      // The low four bits of a system command are masked off before matching.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: Send(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        default: return 0;
      }
    case WM_NCLBUTTONDOWN: {
      POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      LRESULT ht = static_cast<LRESULT>(wParam);
      // A caption press moves the window and a press on any border edge sizes it, both through the
      // modal loop.
      if (ht == HTCAPTION || (ht >= HTLEFT && ht <= HTBOTTOMRIGHT && (w->style & WS_THICKFRAME)) ||
          (ht >= HTLEFT && ht <= HTBOTTOMRIGHT)) {
        MoveSizeLoop(hwnd, ht, pt);
      } else if (ht == HTCLOSE) {
        Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      } else if (ht == HTVSCROLL || ht == HTHSCROLL) {
        TrackWindowScrollBar(hwnd, ht == HTVSCROLL ? SB_VERT : SB_HORZ, pt);
      }
      return 0;
    }
    case WM_NCLBUTTONDBLCLK: {
      // A quick second press on a scroll bar scrolls again, as the first did.
      LRESULT ht = static_cast<LRESULT>(wParam);
      // A double click is handled as a second press.
      if (ht == HTVSCROLL || ht == HTHSCROLL) return DefWindowProcW(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
      return 0;
    }
    case WM_RBUTTONUP: {
      POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ClientToScreen(hwnd, &pt);
      // The click point is turned from client into screen coordinates for WM_CONTEXTMENU.
      Send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
      return 0;
    }
    case WM_CONTEXTMENU:
      // Children pass context menus up to their parent.
      if ((w->style & WS_CHILD) && w->parent) Send(w->parent, WM_CONTEXTMENU, wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      // That bit of the key data is the context code, set while Alt is held, so Alt+F4 closes the
      // window.
      if (wParam == VK_F4 && (HIWORD(lParam) & 0x2000)) Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_NOTIFYFORMAT:
      // 1 reports an 8-bit procedure and 2 a wide one.
      return w->ansi ? 1 : 2;
    case WM_MOUSEWHEEL:
      // Children pass the wheel up and return the parent's answer.
      if ((w->style & WS_CHILD) && w->parent) return Send(w->parent, msg, wParam, lParam);
      return 0;
    case WM_SETREDRAW: {
      // As the default procedure does: redraw off clears WS_VISIBLE without hiding (nothing is
      // painted meanwhile), redraw on sets it again; the caller invalidates afterwards.
      Lock lock(Mutex());
      if (wParam)
        w->style |= WS_VISIBLE;
      else
        w->style &= ~WS_VISIBLE;
      return 0;
    }
    case WM_SETFONT: {
      Lock lock(Mutex());
      w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w->font);
    default:
      return 0;
  }
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The second flag says whether the target procedure takes 8-bit text and the last whether the
  // caller does, as CallWindowProcW and CallWindowProcA pass them.
  return CallProcWith(DefWindowProcW, false, hwnd, msg, wParam, lParam, true);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  bool known;
  bool ansi = ProcIsAnsi(proc, &known);
  // A procedure the lookup does not know is taken as wide here, and as 8-bit by CallWindowProcA
  // below.
  return CallProcWith(proc, known && ansi, hwnd, msg, wParam, lParam, false);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  bool known;
  bool ansi = ProcIsAnsi(proc, &known);
  return CallProcWith(proc, known ? ansi : true, hwnd, msg, wParam, lParam, true);
}
