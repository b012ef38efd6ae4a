// The "Button" control: push buttons, check boxes, three-state boxes, radio buttons (the
// automatic ones check themselves and clear their group), group boxes and owner-drawn buttons.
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

struct ButtonData : ControlData {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  bool tracking = false;
  HANDLE image = nullptr;
};

void ButtonClick(HWND hwnd) {
  DWORD type = Style(hwnd) & BS_TYPEMASK;
  auto d = Data<ButtonData>(hwnd);
  if (type == BS_AUTOCHECKBOX) d->check = d->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  if (type == BS_AUTO3STATE) d->check = (d->check + 1) % 3;
  if (type == BS_AUTORADIOBUTTON) {
    HWND p = Parent(hwnd);
    if (p) {
      for (HWND s = GetNextDlgGroupItem(p, hwnd, FALSE); s && s != hwnd; s = GetNextDlgGroupItem(p, s, FALSE)) {
        if ((Style(s) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) SendMessageW(s, BM_SETCHECK, BST_UNCHECKED, 0);
      }
    }
    d->check = BST_CHECKED;
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, BN_CLICKED);
}

void PaintButton(HWND hwnd, HDC dc) {
  DWORD style = Style(hwnd);
  DWORD type = style & BS_TYPEMASK;
  auto d = Data<ButtonData>(hwnd);
  RECT r;
  GetClientRect(hwnd, &r);
  if (type == BS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = 4 /*ODT_BUTTON*/;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemAction = 1 /*ODA_DRAWENTIRE*/;
    dis.itemState = (d->pushed ? 1 /*ODS_SELECTED*/ : 0) | (d->focused ? 0x10 /*ODS_FOCUS*/ : 0) |
                    ((style & WS_DISABLED) ? 4 /*ODS_DISABLED*/ : 0);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = r;
    HWND p = Parent(hwnd);
    if (p) SendMessageW(p, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  HBRUSH b = CtlColor(hwnd, dc, WM_CTLCOLORBTN);
  HFONT f = FontOf(hwnd);
  HGDIOBJ oldFont = f ? SelectObject(dc, f) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  std::u16string t = Text(hwnd);
  if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON) {
    Fill(dc, r, COLOR_BTNFACE);
    RECT e = r;
    if (type == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &e, GetSysColorBrush(COLOR_WINDOWFRAME));
      InflateRect(&e, -1, -1);
    }
    if (d->pushed) {
      FrameRect(dc, &e, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
      Raised(dc, e);
    }
    RECT tr = r;
    if (d->pushed) OffsetRect(&tr, 1, 1);
    UINT fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (style & BS_MULTILINE) fmt = DT_CENTER | DT_WORDBREAK;
    DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &tr, fmt);
    if (d->focused) {
      RECT fr = r;
      InflateRect(&fr, -4, -4);
      DrawFocusRect(dc, &fr);
    }
  } else if (type == BS_GROUPBOX) {
    if (b) FillRect(dc, &r, b);
    SIZE ext{0, 0};
    GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &ext);
    RECT frame{r.left, r.top + ext.cy / 2, r.right, r.bottom};
    Edge3d(dc, frame, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    RECT inner = frame;
    InflateRect(&inner, -1, -1);
    Edge3d(dc, inner, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    if (!t.empty()) {
      RECT tr{r.left + 8, r.top, r.left + 8 + ext.cx + 4, r.top + ext.cy};
      if (b) FillRect(dc, &tr, b);
      tr.left += 2;
      DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &tr, DT_SINGLELINE | DT_LEFT);
    }
  } else {
    // Check boxes and radio buttons: a 13-pixel box and the text beside it.
    if (b) FillRect(dc, &r, b);
    int box = 13;
    RECT br{r.left, (r.bottom - box) / 2, r.left + box, (r.bottom - box) / 2 + box};
    if (style & BS_LEFTTEXT) OffsetRect(&br, r.right - box, 0);
    Fill(dc, br, (style & WS_DISABLED) ? COLOR_BTNFACE : COLOR_WINDOW);
    Sunken(dc, br);
    if (d->check) {
      RECT m = br;
      InflateRect(&m, -3, -3);
      Fill(dc, m, d->check == BST_INDETERMINATE ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
    }
    RECT tr = r;
    if (style & BS_LEFTTEXT)
      tr.right = br.left - 4;
    else
      tr.left = br.right + 4;
    DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (d->focused) {
      SIZE ext{0, 0};
      GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &ext);
      RECT fr{tr.left - 1, (r.bottom - ext.cy) / 2 - 1, tr.left + ext.cx + 1, (r.bottom + ext.cy) / 2 + 1};
      DrawFocusRect(dc, &fr);
    }
  }
  if (oldFont) SelectObject(dc, oldFont);
}

}  // namespace

namespace nux::ui::detail {

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD style = Style(hwnd);
  DWORD type = style & BS_TYPEMASK;
  switch (msg) {
    case WM_GETDLGCODE:
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON || type == BS_USERBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    case WM_NCHITTEST:
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      auto d = Data<ButtonData>(hwnd);
      SetCapture(hwnd);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      d->tracking = true;
      d->pushed = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (msg == WM_LBUTTONDBLCLK && (style & BS_NOTIFY)) Notify(hwnd, BN_DOUBLECLICKED);
      return 0;
    }
    case WM_MOUSEMOVE: {
      auto d = Data<ButtonData>(hwnd);
      if (!d->tracking) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      bool inside = PtInRect(&r, p) != FALSE;
      if (inside != d->pushed) {
        d->pushed = inside;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      auto d = Data<ButtonData>(hwnd);
      if (!d->tracking) return 0;
      d->tracking = false;
      RECT r;
      GetClientRect(hwnd, &r);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      bool inside = PtInRect(&r, p) != FALSE;
      d->pushed = false;
      ReleaseCapture();
      InvalidateRect(hwnd, nullptr, TRUE);
      if (inside) ButtonClick(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED: {
      auto d = Data<ButtonData>(hwnd);
      if (d->tracking) {
        d->tracking = false;
        d->pushed = false;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) {
        auto d = Data<ButtonData>(hwnd);
        d->pushed = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_KEYUP:
      if (wParam == VK_SPACE) {
        auto d = Data<ButtonData>(hwnd);
        if (d->pushed) {
          d->pushed = false;
          ButtonClick(hwnd);
        }
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS:
      Data<ButtonData>(hwnd)->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (style & BS_NOTIFY) Notify(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS: {
      auto d = Data<ButtonData>(hwnd);
      d->focused = false;
      d->pushed = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (style & BS_NOTIFY) Notify(hwnd, BN_KILLFOCUS);
      return 0;
    }
    case BM_CLICK:
      ButtonClick(hwnd);
      return 0;
    case BM_GETCHECK:
      return Data<ButtonData>(hwnd)->check;
    case BM_SETCHECK:
      Data<ButtonData>(hwnd)->check = static_cast<UINT>(wParam) & 3;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case BM_GETSTATE: {
      auto d = Data<ButtonData>(hwnd);
      return d->check | (d->pushed ? BST_PUSHED : 0) | (d->focused ? BST_FOCUS : 0);
    }
    case BM_SETSTATE:
      Data<ButtonData>(hwnd)->pushed = wParam != 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case BM_SETSTYLE:
      SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>((style & ~0xFFFFu) | (wParam & 0xFFFF)));
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case BM_SETIMAGE: {
      auto d = Data<ButtonData>(hwnd);
      HANDLE old = d->image;
      d->image = reinterpret_cast<HANDLE>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(Data<ButtonData>(hwnd)->image);
    case WM_SETTEXT:
    case WM_ENABLE: {
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return msg == WM_SETTEXT ? r : 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintButton(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace nux::ui::detail
