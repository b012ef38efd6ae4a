// The standard controls' shared helpers and their registration as system classes; the
// controls themselves are in static.cpp, button.cpp, edit.cpp, progress.cpp and scrollbar.cpp.
#include "ui/controls.h"

#include "gdi/gdi.h"
#include "ui/controls_internal.h"
#include "ui/cursor.h"
#include "ui/sysparams.h"

using namespace nux::ui::detail;

namespace nux::ui::detail {

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)); }

std::u16string Text(HWND h) {
  auto w = Find(h);
  if (!w) return {};
  Lock lock(Mutex());
  return w->text;
}

void SetText(HWND h, std::u16string t) {
  auto w = Find(h);
  if (!w) return;
  Lock lock(Mutex());
  w->text = std::move(t);
}

HWND Parent(HWND h) {
  auto w = Find(h);
  return w ? w->parent : nullptr;
}

void Notify(HWND h, WORD code) {
  HWND p = Parent(h);
  if (p) SendMessageW(p, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

// Asks the parent for the brush (and text colours in the DC) a control draws with.
HBRUSH CtlColor(HWND h, HDC dc, UINT msg) {
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(msg == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE));
  HWND p = Parent(h);
  HBRUSH b = p ? reinterpret_cast<HBRUSH>(SendMessageW(p, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)))
               : nullptr;
  if (!b) b = reinterpret_cast<HBRUSH>(DefWindowProcW(h, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
  return b;
}

HFONT FontOf(HWND h) { return reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)); }

void Fill(HDC dc, const RECT& r, int color) { FillRect(dc, &r, GetSysColorBrush(color)); }

void Edge3d(HDC dc, RECT r, int topLeft, int bottomRight) {
  Fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
  Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
  Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

void Raised(HDC dc, RECT r) {
  Edge3d(dc, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
  InflateRect(&r, -1, -1);
  Edge3d(dc, r, COLOR_3DLIGHT, COLOR_BTNSHADOW);
}

void Sunken(HDC dc, RECT r) {
  Edge3d(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  InflateRect(&r, -1, -1);
  Edge3d(dc, r, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
}

void RegisterControlClasses() {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  RegisterSystemClass(u"Static", StaticProc, CS_PARENTDC | CS_DBLCLKS, 0, nullptr, arrow);
  RegisterSystemClass(u"Button", ButtonProc, CS_PARENTDC | CS_DBLCLKS, 0, nullptr, arrow);
  RegisterSystemClass(u"Edit", EditProc, CS_PARENTDC | CS_DBLCLKS, 0, nullptr, LoadCursorW(nullptr, IDC_IBEAM));
  RegisterSystemClass(u"ScrollBar", ScrollBarProc, CS_PARENTDC | CS_DBLCLKS, 0, nullptr, arrow);
  RegisterSystemClass(PROGRESS_CLASSW, ProgressProc, 0, 0, nullptr, arrow);
}

}  // namespace nux::ui::detail

void InitCommonControls() { EnsureSystemClasses(); }
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) {
  EnsureSystemClasses();
  return TRUE;
}
