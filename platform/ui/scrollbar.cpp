// Scroll bars: the "ScrollBar" control and a window's own bars (WS_VSCROLL, WS_HSCROLL), one
// model and one drawing for both, the pointer's drag on them, and the scroll bar calls
// (SetScrollInfo and the rest, the flat scroll bar calls of the common controls).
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

// Both kinds (a window's own bars, WS_VSCROLL/WS_HSCROLL, in its non-client area, and the
// "ScrollBar" control) share one model: arrows at both ends, a track between them, a thumb
// sized to the page, and one tracking loop for the pointer.
struct BarState {
  // Range 0..100, page 0, position 0 until a SetScrollInfo call changes them.
  SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0};
  bool visible = true;
  // The ESB_ flags given to EnableScrollBar; Geometry greys the bar only for ESB_DISABLE_BOTH.
  UINT arrowsDisabled = 0;
  bool tracking = false;  // the thumb is dragged: it stands at nTrackPos
};

// Guards g_bars and g_flatProps; the code here releases it before drawing or sending messages.
std::mutex g_barMutex;
// Keyed by window and SB_VERT, SB_HORZ or SB_CTL; Bar creates entries on first use, and
// ForgetWindowScrollBars or WM_NCDESTROY drops them.
std::map<std::pair<HWND, int>, BarState> g_bars;
// Flat scroll bar properties per window and WSB_PROP index, as FlatSB_SetScrollProp stored them.
std::map<std::pair<HWND, UINT>, INT_PTR> g_flatProps;

// The largest position at which a whole page still fits: nMax 100, nPage 10 gives 91; with nPage 0
// it is nMax.
int MaxPos(const SCROLLINFO& si) {
  int page = static_cast<int>(si.nPage);
  return si.nMax - std::max(page - 1, 0);
}

// Creates a default entry when none exists; callers must hold g_barMutex.
BarState& Bar(HWND hwnd, int bar) { return g_bars[{hwnd, bar}]; }

// An SB_CTL bar is the control's client area; a window's own bars lie in its frame, so the frame
// is invalidated instead.
void RedrawBar(HWND hwnd, int bar, BOOL redraw) {
  if (!redraw) return;
  if (bar == SB_CTL)
    InvalidateRect(hwnd, nullptr, TRUE);
  else
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

struct ScrollBarData : ControlData {};

// The part of a bar under a point, ordered from the top or left end to the bottom or right end.
enum BarPart { kNoPart, kArrowUp, kPageUp, kThumb, kPageDown, kArrowDown };

// Where the parts of one bar lie, in the coordinates its rectangle is given in.
struct BarGeometry {
  RECT bar{};
  bool vertical = true;
  RECT up{}, down{}, thumb{};  // thumb empty: nothing to scroll
  // trackStart..trackEnd is the space between the arrows; thumbLength stays 0 when no thumb is
  // drawn.
  int trackStart = 0, trackEnd = 0, thumbLength = 0;
  bool disabled = false;
  // A copy of the bar's scroll info taken under the lock, so callers can read it unlocked.
  SCROLLINFO info{};
};

// The coordinate along the bar: y for a vertical bar, x for a horizontal one.
int Along(const BarGeometry& g, POINT p) { return g.vertical ? p.y : p.x; }

BarGeometry Geometry(HWND hwnd, int bar, const RECT& r, bool vertical) {
  BarGeometry g;
  g.bar = r;
  g.vertical = vertical;
  // State is copied under the lock so the computation below runs unlocked.
  BarState state;
  INT_PTR thumbProp = -1;
  {
    std::lock_guard<std::mutex> lock(g_barMutex);
    state = Bar(hwnd, bar);
    auto it = g_flatProps.find({hwnd, static_cast<UINT>(vertical ? WSB_PROP_CYVTHUMB : WSB_PROP_CXHTHUMB)});
    // A flat thumb size applies only to a window's own bars, never to the control.
    if (bar != SB_CTL && it != g_flatProps.end()) thumbProp = it->second;
  }
  g.info = state.info;
  const int start = vertical ? r.top : r.left, end = vertical ? r.bottom : r.right;
  const int thickness = vertical ? r.right - r.left : r.bottom - r.top;
  const int len = std::max(0, end - start);
  // Arrows are square but take at most half the length each: 16 thick and 20 long gives 10-pixel
  // arrows and no track.
  const int arrow = std::min(thickness, len / 2);
  g.up = vertical ? RECT{r.left, start, r.right, start + arrow} : RECT{start, r.top, start + arrow, r.bottom};
  g.down = vertical ? RECT{r.left, end - arrow, r.right, end} : RECT{end - arrow, r.top, end, r.bottom};
  g.trackStart = start + arrow;
  g.trackEnd = end - arrow;
  const int track = std::max(0, g.trackEnd - g.trackStart);
  const SCROLLINFO& si = state.info;
  const long long range = static_cast<long long>(si.nMax) - si.nMin + 1;
  // Nothing to scroll when the range holds one position or fewer, or when a page covers all of it.
  g.disabled = state.arrowsDisabled == ESB_DISABLE_BOTH || range <= 1 ||
               (si.nPage != 0 && static_cast<long long>(si.nPage) >= range);
  // A disabled bar or a track under 8 pixels gets no thumb, so g.thumb stays empty.
  if (g.disabled || track < 8) return g;
  // Thumb length: a stored flat thumb size, else in proportion to page over range (track 200, page
  // 10, range 101 gives 19), else square when there is no page.
  int thumb;
  if (thumbProp > 0)
    thumb = static_cast<int>(thumbProp);
  else if (si.nPage)
    thumb = static_cast<int>(track * static_cast<long long>(si.nPage) / range);
  else
    thumb = thickness;
  // At least 8 pixels, or the whole track when shorter; at most the track.
  thumb = std::clamp(thumb, std::min(8, track), track);
  g.thumbLength = thumb;
  const int movable = track - thumb;
  const int span = MaxPos(si) - si.nMin;
  const int pos = state.tracking ? si.nTrackPos : si.nPos;
  // The position mapped onto the movable length: nMin 0, nMax 100, nPage 10, pos 45, track 200,
  // thumb 19 gives span 91, movable 181 and at 45 * 181 / 91 = 89.
  const int at = span > 0 ? static_cast<int>(static_cast<long long>(std::clamp(pos, si.nMin, MaxPos(si)) - si.nMin) * movable / span) : 0;
  g.thumb = vertical ? RECT{r.left, g.trackStart + at, r.right, g.trackStart + at + thumb}
                     : RECT{g.trackStart + at, r.top, g.trackStart + at + thumb, r.bottom};
  return g;
}

BarPart PartAt(const BarGeometry& g, POINT p) {
  if (!PtInRect(&g.bar, p)) return kNoPart;
  if (PtInRect(&g.up, p)) return kArrowUp;
  if (PtInRect(&g.down, p)) return kArrowDown;
  // Without a thumb the track itself answers to nothing.
  if (IsRectEmpty(&g.thumb)) return kNoPart;
  if (PtInRect(&g.thumb, p)) return kThumb;
  // The track before the thumb pages up, the track after it pages down.
  return Along(g, p) < (g.vertical ? g.thumb.top : g.thumb.left) ? kPageUp : kPageDown;
}

// A small filled triangle pointing along the bar (up/left or down/right) in the middle of r.
void Arrow(HDC dc, const RECT& r, bool vertical, bool forward, int color) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Triangle height is a quarter of the smaller side, at least 2 rows.
  const int size = std::max(2, std::min(w, h) / 4);
  const int cx = r.left + w / 2, cy = r.top + h / 2;
  for (int i = 0; i < size; ++i) {
    // Row i from the tip: 2 * i + 1 pixels wide.
    int along = forward ? (size / 2 - i) : (i - size / 2);
    RECT line = vertical ? RECT{cx - i, cy + along, cx + i + 1, cy + along + 1}
                         : RECT{cx + along, cy - i, cx + along + 1, cy + i + 1};
    Fill(dc, line, color);
  }
}

void PaintBar(HDC dc, const BarGeometry& g) {
  Fill(dc, g.bar, COLOR_SCROLLBAR);
  // Glyphs turn grey on a disabled bar; the arrow buttons keep their raised frames.
  const int glyph = g.disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
  for (const RECT* a : {&g.up, &g.down}) {
    if (IsRectEmpty(a)) continue;
    Fill(dc, *a, COLOR_BTNFACE);
    Raised(dc, *a);
    // Only the down or right arrow points forward.
    Arrow(dc, *a, g.vertical, a == &g.down, glyph);
  }
  if (!IsRectEmpty(&g.thumb)) {
    Fill(dc, g.thumb, COLOR_BTNFACE);
    Raised(dc, g.thumb);
  }
}

// The bar's rectangle in window coordinates (SB_VERT, SB_HORZ) or client coordinates (SB_CTL);
// empty when the window shows no such bar.
bool BarRect(HWND hwnd, int bar, RECT* r, bool* vertical) {
  if (bar == SB_CTL) {
    // The control is the bar itself, so the bar fills its client area.
    GetClientRect(hwnd, r);
    *vertical = (Style(hwnd) & SBS_VERT) != 0;
    return true;
  }
  DWORD style = Style(hwnd);
  if (bar == SB_VERT && !(style & WS_VSCROLL)) return false;
  if (bar == SB_HORZ && !(style & WS_HSCROLL)) return false;
  RECT wr{}, cr{};
  GetWindowRect(hwnd, &wr);
  GetClientRect(hwnd, &cr);
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  // The client origin measured from the window's top-left corner, in window coordinates.
  const int left = o.x - wr.left, top = o.y - wr.top;
  *vertical = bar == SB_VERT;
  // The vertical bar sits right of the client area and the horizontal one below it, each as thick
  // as the system metric.
  if (bar == SB_VERT)
    *r = RECT{left + cr.right, top, left + cr.right + GetSystemMetrics(SM_CXVSCROLL), top + cr.bottom};
  else
    *r = RECT{left, top + cr.bottom, left + cr.right, top + cr.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  return true;
}

// The bar's geometry in screen coordinates, for the pointer.
bool ScreenGeometry(HWND hwnd, int bar, BarGeometry* g) {
  RECT r;
  bool vertical = true;
  if (!BarRect(hwnd, bar, &r, &vertical)) return false;
  POINT o{0, 0};
  // Control rects are client-relative and window bars window-relative, so each gets its own origin
  // to reach screen coordinates.
  if (bar == SB_CTL) {
    ClientToScreen(hwnd, &o);
  } else {
    RECT wr{};
    GetWindowRect(hwnd, &wr);
    o = POINT{wr.left, wr.top};
  }
  OffsetRect(&r, o.x, o.y);
  *g = Geometry(hwnd, bar, r, vertical);
  return true;
}

constexpr UINT_PTR kScrollTimer = 0xFFFA;
// The first repeat comes after 200 ms, later ones every 50 ms.
constexpr UINT kFirstRepeatMs = 200;
constexpr UINT kRepeatMs = 50;

// The pointer's drag on a bar, as the system runs it: an arrow steps and, held, repeats; a
// press on the track pages and repeats until the thumb reaches the pointer; the thumb follows
// the pointer (SB_THUMBTRACK on every move, SB_THUMBPOSITION where it is let go); SB_ENDSCROLL
// ends every drag. A window's bars notify the window itself, a scroll-bar control its parent.
void TrackBar(HWND hwnd, int bar, POINT screen) {
  BarGeometry g;
  if (!ScreenGeometry(hwnd, bar, &g)) return;
  const BarPart part = PartAt(g, screen);
  // A press on no part, or on a disabled bar, starts no drag.
  if (part == kNoPart || g.disabled) return;
  const bool vertical = g.vertical;
  HWND target = bar == SB_CTL ? Parent(hwnd) : hwnd;
  const UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
  // A control passes its own handle in lParam; a window's own bars pass 0.
  const LPARAM from = bar == SB_CTL ? reinterpret_cast<LPARAM>(hwnd) : 0;
  auto send = [&](int code, int pos) {
    // Checked before each send, since a handler may destroy the target during the drag.
    if (target && IsWindow(target)) SendMessageW(target, msg, MAKEWPARAM(code, static_cast<WORD>(pos)), from);
  };
  // The scroll code for an arrow or track press; a thumb drag sends its own codes.
  const int code = part == kArrowUp ? SB_LINEUP : part == kArrowDown ? SB_LINEDOWN : part == kPageUp ? SB_PAGEUP : SB_PAGEDOWN;
  // The press's offset inside the thumb, kept so the thumb does not jump to put its start under
  // the pointer.
  const int grab = Along(g, screen) - (vertical ? g.thumb.top : g.thumb.left);
  // Capture keeps mouse messages coming here off the bar too; losing it ends the loop below.
  SetCapture(hwnd);
  if (part == kThumb) {
    std::lock_guard<std::mutex> lock(g_barMutex);
    BarState& b = Bar(hwnd, bar);
    b.tracking = true;
    // The drag starts from the current position, and while tracking is set Geometry draws the
    // thumb at nTrackPos.
    b.info.nTrackPos = b.info.nPos;
  } else {
    // The first step is sent at once; the timer repeats it.
    send(code, 0);
    SetTimer(hwnd, kScrollTimer, kFirstRepeatMs, nullptr);
  }
  POINT cur = screen;
  // The last position sent, so moves that land on the same position send nothing.
  int last = g.info.nPos;
  const bool alive = RunModalLoop(hwnd, [&](const MSG& m) {
    if (m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == kScrollTimer) {
      BarGeometry now;
      // A repeat goes out only while the pointer is over the part first pressed; on a page press,
      // once the thumb reaches the pointer the part there changes and the repeats stop.
      if (part != kThumb && ScreenGeometry(hwnd, bar, &now) && PartAt(now, cur) == part) send(code, 0);
      // Re-armed on every tick with the short interval, so only the first wait is 200 ms.
      if (IsWindow(hwnd)) SetTimer(hwnd, kScrollTimer, kRepeatMs, nullptr);
      return ModalStep::kHandled;
    }
    // Non-client mouse messages count too, because a window's own bars lie in its frame.
    const bool mouse = m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP || m.message == WM_NCMOUSEMOVE ||
                       m.message == WM_NCLBUTTONUP;
    if (mouse) {
      cur = m.pt;
      if (part == kThumb) {
        BarGeometry now;
        if (ScreenGeometry(hwnd, bar, &now) && now.thumbLength > 0) {
          const int movable = std::max(1, now.trackEnd - now.trackStart - now.thumbLength);
          // The pointer less the grab offset, as a distance along the movable track.
          const int at = std::clamp(Along(now, cur) - grab - now.trackStart, 0, movable);
          const SCROLLINFO& si = now.info;
          // Mapped back to a position: at 89 of 181 in 0..91 gives 44.
          const int pos = si.nMin + static_cast<int>(static_cast<long long>(at) * (MaxPos(si) - si.nMin) / movable);
          // The track position is stored before the redraw so the thumb is drawn under the
          // pointer, then the target is told.
          if (pos != last) {
            last = pos;
            {
              std::lock_guard<std::mutex> lock(g_barMutex);
              Bar(hwnd, bar).info.nTrackPos = pos;
            }
            RedrawBar(hwnd, bar, TRUE);
            send(SB_THUMBTRACK, pos);
          }
        }
      }
      if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) return ModalStep::kEnd;
      return ModalStep::kHandled;
    }
    // Anything that takes the capture away ends the drag.
    if (GetCapture() != hwnd) return ModalStep::kEnd;
    // Other messages are dispatched as usual while the drag runs.
    return ModalStep::kDispatch;
  });
  // A false result from RunModalLoop, or a destroyed window, skips the closing sends and cleanup.
  if (!alive || !IsWindow(hwnd)) return;
  KillTimer(hwnd, kScrollTimer);
  // nPos is not changed here; once tracking is cleared the thumb is drawn at nPos again.
  if (part == kThumb) {
    int pos;
    {
      std::lock_guard<std::mutex> lock(g_barMutex);
      BarState& b = Bar(hwnd, bar);
      pos = b.info.nTrackPos;
      b.tracking = false;
    }
    send(SB_THUMBPOSITION, pos);
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  // Sent after the capture is released, at the end of each drag that gets this far.
  send(SB_ENDSCROLL, 0);
  RedrawBar(hwnd, bar, TRUE);
}

}  // namespace

namespace nux::ui::detail {

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // The SBM_ messages forward to the scroll bar calls with SB_CTL, so a control and a window's
    // own bars share one store.
    case SBM_SETPOS: return SetScrollPos(hwnd, SB_CTL, static_cast<int>(wParam), static_cast<BOOL>(lParam));
    case SBM_GETPOS: return GetScrollPos(hwnd, SB_CTL);
    // SBM_SETRANGE never redraws.
    case SBM_SETRANGE: return SetScrollRange(hwnd, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam), FALSE);
    case SBM_GETRANGE:
      return GetScrollRange(hwnd, SB_CTL, reinterpret_cast<LPINT>(wParam), reinterpret_cast<LPINT>(lParam));
    case SBM_SETSCROLLINFO:
      return SetScrollInfo(hwnd, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lParam), static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO: return GetScrollInfo(hwnd, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      Data<ScrollBarData>(hwnd);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // TrackBar works in screen coordinates.
      ClientToScreen(hwnd, &p);
      TrackBar(hwnd, SB_CTL, p);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      bool vertical = true;
      BarRect(hwnd, SB_CTL, &r, &vertical);
      PaintBar(dc, Geometry(hwnd, SB_CTL, r, vertical));
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCDESTROY: {
      std::lock_guard<std::mutex> g(g_barMutex);
      // A later window with the same handle then starts from defaults.
      g_bars.erase({hwnd, SB_CTL});
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Drawn through a window DC, so the window-coordinate rects from BarRect are used as they are.
void PaintWindowScrollBars(HWND hwnd, HDC windowDC) {
  RECT v{}, h{};
  bool vv = true, hv = false;
  const bool hasV = BarRect(hwnd, SB_VERT, &v, &vv), hasH = BarRect(hwnd, SB_HORZ, &h, &hv);
  if (hasV) PaintBar(windowDC, Geometry(hwnd, SB_VERT, v, true));
  if (hasH) PaintBar(windowDC, Geometry(hwnd, SB_HORZ, h, false));
  // The square where both bars meet.
  if (hasV && hasH) Fill(windowDC, RECT{v.left, h.top, v.right, h.bottom}, COLOR_BTNFACE);
}

void TrackWindowScrollBar(HWND hwnd, int bar, POINT screen) { TrackBar(hwnd, bar, screen); }

// Drops the window's own bars and each of its flat properties, so a later window with the same
// handle starts from defaults.
void ForgetWindowScrollBars(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_barMutex);
  g_bars.erase({hwnd, SB_VERT});
  g_bars.erase({hwnd, SB_HORZ});
  for (auto it = g_flatProps.begin(); it != g_flatProps.end();) it = it->first.first == hwnd ? g_flatProps.erase(it) : std::next(it);
}

}  // namespace nux::ui::detail

// ---- scroll bar calls -----------------------------------------------------------------------
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  // Returns 0 for a dead window or a null info.
  if (!IsWindow(hwnd) || !info) return 0;
  int pos;
  {
    std::lock_guard<std::mutex> g(g_barMutex);
    SCROLLINFO& si = Bar(hwnd, bar).info;
    // Range first, then the page limited to the new range, then the position clamped to both; each
    // changes only when its fMask bit is set.
    if (info->fMask & SIF_RANGE) {
      si.nMin = info->nMin;
      si.nMax = info->nMax;
    }
    if (info->fMask & SIF_PAGE) {
      long long range = static_cast<long long>(si.nMax) - si.nMin + 1;
      // The page is limited to the range: 0..100 (101 positions) with page 200 stores 101; a
      // reversed range stores 0.
      si.nPage = static_cast<UINT>(std::min<long long>(info->nPage, std::max<long long>(range, 0)));
    }
    if (info->fMask & SIF_POS) si.nPos = info->nPos;
    // Always clamped again, even without SIF_POS, because range or page may have moved: nMin 0,
    // nMax 100, nPage 10, nPos 95 becomes 91; std::max keeps the upper bound from falling below
    // nMin.
    si.nPos = std::clamp(si.nPos, si.nMin, std::max(si.nMin, MaxPos(si)));
    pos = si.nPos;
  }
  RedrawBar(hwnd, bar, redraw);
  // The new position after clamping.
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (!IsWindow(hwnd) || !info) return FALSE;
  std::lock_guard<std::mutex> g(g_barMutex);
  // Asking about a bar never set creates a default entry.
  const SCROLLINFO& si = Bar(hwnd, bar).info;
  if (info->fMask & SIF_RANGE) {
    info->nMin = si.nMin;
    info->nMax = si.nMax;
  }
  if (info->fMask & SIF_PAGE) info->nPage = si.nPage;
  if (info->fMask & SIF_POS) info->nPos = si.nPos;
  // nTrackPos is only updated while a thumb drag runs.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = si.nTrackPos;
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  if (!IsWindow(hwnd)) return 0;
  int old;
  {
    std::lock_guard<std::mutex> g(g_barMutex);
    SCROLLINFO& si = Bar(hwnd, bar).info;
    old = si.nPos;
    // Clamped as in SetScrollInfo; the position before the call is returned.
    si.nPos = std::clamp(pos, si.nMin, std::max(si.nMin, MaxPos(si)));
  }
  RedrawBar(hwnd, bar, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  if (!IsWindow(hwnd)) return 0;
  std::lock_guard<std::mutex> g(g_barMutex);
  return Bar(hwnd, bar).info.nPos;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  // Only the range is set; SetScrollInfo then clamps the position again.
  SCROLLINFO si{sizeof(si), SIF_RANGE, minPos, maxPos, 0, 0, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  // Reports whether the window exists, not whether anything changed.
  return IsWindow(hwnd);
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
  SCROLLINFO si{sizeof(si), SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &si)) return FALSE;
  if (minPos) *minPos = si.nMin;
  if (maxPos) *maxPos = si.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (!IsWindow(hwnd)) return FALSE;
  // A control is shown or hidden as a window; the comma expression returns TRUE.
  if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
  DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  // Any value other than SB_VERT or SB_HORZ toggles both style bits.
  DWORD bits = bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : (WS_VSCROLL | WS_HSCROLL);
  DWORD ns = show ? (style | bits) : (style & ~bits);
  if (ns != style) {
    SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(ns));
    // SWP_FRAMECHANGED makes the non-client area be computed again, so the client area makes room
    // for the bars or takes the room back.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  if (!IsWindow(hwnd)) return FALSE;
  std::lock_guard<std::mutex> g(g_barMutex);
  // Only stored; Geometry greys the bar just for ESB_DISABLE_BOTH.
  Bar(hwnd, static_cast<int>(bar)).arrowsDisabled = arrows;
  return TRUE;
}

// The flat calls share the ordinary bars, so there is nothing to set up or tear down.
BOOL InitializeFlatSB(HWND hwnd) { return IsWindow(hwnd); }
HRESULT UninitializeFlatSB(HWND) { return S_OK; }

BOOL FlatSB_SetScrollProp(HWND hwnd, UINT index, INT_PTR value, BOOL redraw) {
  if (!IsWindow(hwnd)) return FALSE;
  {
    std::lock_guard<std::mutex> g(g_barMutex);
    // Stored for any index; Geometry reads only the two thumb sizes.
    g_flatProps[{hwnd, index}] = value;
  }
  // Redrawing SB_VERT invalidates the whole frame, which covers the horizontal bar as well.
  if (redraw) RedrawBar(hwnd, SB_VERT, TRUE);
  return TRUE;
}

BOOL FlatSB_GetScrollProp(HWND hwnd, UINT index, LPINT value) {
  if (!IsWindow(hwnd) || !value) return FALSE;
  std::lock_guard<std::mutex> g(g_barMutex);
  auto it = g_flatProps.find({hwnd, index});
  if (it != g_flatProps.end()) {
    *value = static_cast<int>(it->second);
    return TRUE;
  }
  // Properties never set report defaults: 16 for sizes, regular mode for styles, 0 for anything
  // else; every index succeeds.
  switch (index) {
    case WSB_PROP_CXVSCROLL:
    case WSB_PROP_CYHSCROLL:
    case WSB_PROP_CYVSCROLL:
    case WSB_PROP_CXHSCROLL:
    case WSB_PROP_CXHTHUMB:
    case WSB_PROP_CYVTHUMB: *value = 16; return TRUE;
    case WSB_PROP_VSTYLE:
    case WSB_PROP_HSTYLE: *value = FSB_REGULAR_MODE; return TRUE;
    default: *value = 0; return TRUE;
  }
}

// The FlatSB_ calls pass straight through to the ordinary ones.
int FlatSB_SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) { return SetScrollInfo(hwnd, bar, info, redraw); }
BOOL FlatSB_GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) { return GetScrollInfo(hwnd, bar, info); }
int FlatSB_SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) { return SetScrollPos(hwnd, bar, pos, redraw); }
int FlatSB_GetScrollPos(HWND hwnd, int bar) { return GetScrollPos(hwnd, bar); }
BOOL FlatSB_SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  return SetScrollRange(hwnd, bar, minPos, maxPos, redraw);
}
BOOL FlatSB_ShowScrollBar(HWND hwnd, int bar, BOOL show) { return ShowScrollBar(hwnd, bar, show); }
BOOL FlatSB_EnableScrollBar(HWND hwnd, int bar, UINT arrows) { return EnableScrollBar(hwnd, static_cast<UINT>(bar), arrows); }
