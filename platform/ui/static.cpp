// The "Static" control: text, icons, bitmaps, frames and rectangles, drawn in the parent's
// colours; SS_NOTIFY clicks go to the parent.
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

// Holds the handle given by STM_SETIMAGE or STM_SETICON; nothing here frees it.
struct StaticData : ControlData {
  HANDLE image = nullptr;
};

}  // namespace

namespace nux::ui::detail {

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The style is read on every message, so a style change shows on the next paint or click.
  DWORD style = Style(hwnd);
  // The type bits pick what WM_PAINT draws.
  DWORD type = style & SS_TYPEMASK;
  switch (msg) {
    case WM_NCCREATE:
      // SS_SUNKEN becomes the static-edge extended style before the frame is laid out.
      if (style & SS_SUNKEN) SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_STATICEDGE);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST:
      // Without SS_NOTIFY the control is transparent to the pointer, so clicks reach the window
      // beneath.
      if (!(style & SS_NOTIFY)) return HTTRANSPARENT;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
      // Clicks notify the parent only with SS_NOTIFY; otherwise they are swallowed.
      if (style & SS_NOTIFY) Notify(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (style & SS_NOTIFY) Notify(hwnd, STN_DBLCLK);
      return 0;
    case WM_SETTEXT: {
      // The default handler stores the text, then the control is repainted.
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      DefWindowProcW(hwnd, msg, wParam, lParam);
      // Repaints only when lParam's low word asks for a redraw.
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case STM_SETIMAGE:
    case STM_SETICON: {
      auto d = Data<StaticData>(hwnd);
      HANDLE old = d->image;
      // STM_SETICON passes the handle in wParam, STM_SETIMAGE in lParam; both share one slot, and
      // the previous handle is returned.
      d->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wParam : lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(Data<StaticData>(hwnd)->image);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_ERASEBKGND:
      // WM_PAINT fills the background itself.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      switch (type) {
        case SS_BLACKRECT: Fill(dc, r, COLOR_WINDOWFRAME); break;
        case SS_GRAYRECT: Fill(dc, r, COLOR_BTNSHADOW); break;
        case SS_WHITERECT: Fill(dc, r, COLOR_WINDOW); break;
        case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
        case SS_GRAYFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); break;
        case SS_WHITEFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); break;
        case SS_ETCHEDHORZ:
          Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, COLOR_BTNSHADOW);
          Fill(dc, RECT{r.left, r.top + 1, r.right, r.top + 2}, COLOR_BTNHIGHLIGHT);
          break;
        case SS_ETCHEDVERT:
          Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, COLOR_BTNSHADOW);
          Fill(dc, RECT{r.left + 1, r.top, r.left + 2, r.bottom}, COLOR_BTNHIGHLIGHT);
          break;
        case SS_ETCHEDFRAME:
          // Two nested edges, sunken outside and raised inside, give the etched look.
          Edge3d(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
          InflateRect(&r, -1, -1);
          Edge3d(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
          break;
        // Owner-draw statics are not painted here.
        case SS_OWNERDRAW: break;
        case SS_BITMAP: {
          // The parent's WM_CTLCOLORSTATIC brush fills the background; without one the area is
          // left as it is.
          HBRUSH b = CtlColor(hwnd, dc, WM_CTLCOLORSTATIC);
          if (b) FillRect(dc, &r, b);
          auto d = Data<StaticData>(hwnd);
          BITMAP bm{};
          // Drawn only when GetObjectW can describe the handle as a bitmap.
          if (d->image && GetObjectW(d->image, sizeof(bm), &bm)) {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, d->image);
            int x = 0, y = 0;
            if (style & SS_CENTERIMAGE) {
              // Centred in the client area, which starts at 0,0: a 40-pixel bitmap in 100 pixels
              // starts at 30.
              x = (r.right - bm.bmWidth) / 2;
              y = (r.bottom - bm.bmHeight) / 2;
            }
            BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
          }
          break;
        }
        case SS_ICON: {
          HBRUSH b = CtlColor(hwnd, dc, WM_CTLCOLORSTATIC);
          if (b) FillRect(dc, &r, b);
          break;
        }
        default: {
          HBRUSH b = CtlColor(hwnd, dc, WM_CTLCOLORSTATIC);
          if (b) FillRect(dc, &r, b);
          UINT fmt = DT_EXPANDTABS;
          // Centred and right-aligned text wraps; SS_SIMPLE and SS_LEFTNOWORDWRAP stay on one
          // line; any other type wraps left-aligned.
          if (type == SS_CENTER) fmt |= DT_CENTER | DT_WORDBREAK;
          else if (type == SS_RIGHT) fmt |= DT_RIGHT | DT_WORDBREAK;
          else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) fmt |= DT_SINGLELINE;
          else fmt |= DT_WORDBREAK;
          if (style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
          // Vertical centring needs a single line, so it turns off wrapping even for the centred
          // and right-aligned types.
          if (style & SS_CENTERIMAGE) fmt |= DT_VCENTER | DT_SINGLELINE;
          // SS_WORDELLIPSIS shares bits with SS_ENDELLIPSIS, so the whole mask is compared first.
          if ((style & SS_WORDELLIPSIS) == SS_WORDELLIPSIS) fmt |= DT_WORD_ELLIPSIS;
          else if (style & SS_ENDELLIPSIS) fmt |= DT_END_ELLIPSIS;
          HFONT f = FontOf(hwnd);
          HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
          // The text is drawn over the brush painted above.
          SetBkMode(dc, TRANSPARENT);
          // A disabled static draws grey text; otherwise the text colour is left unchanged.
          if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
          std::u16string t = Text(hwnd);
          DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r, fmt);
          // The previous font is restored before EndPaint.
          if (old) SelectObject(dc, old);
          break;
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace nux::ui::detail
