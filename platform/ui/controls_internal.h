// Internals the standard controls share (controls.cpp and one file a control class): their
// per-window state, the text and style of a control, notifying the parent, the colours the
// parent gives, 3-D edges, and the window procedures the classes are registered with.
#pragma once

#include <memory>
#include <string>

#include "base/types.h"
#include "ui/wm_internal.h"

namespace nux::ui::detail {

// A control's per-window state of type T, made on first use.
template <class T>
std::shared_ptr<T> Data(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  Lock lock(Mutex());
  auto d = std::dynamic_pointer_cast<T>(w->control);
  if (!d) {
    d = std::make_shared<T>();
    w->control = d;
  }
  return d;
}

// A control's style, its text (kept in the window), its parent, and a WM_COMMAND notification
// with `code` to the parent.
DWORD Style(HWND h);
std::u16string Text(HWND h);
void SetText(HWND h, std::u16string t);
HWND Parent(HWND h);
void Notify(HWND h, WORD code);
// Asks the parent for the brush (and text colours in the DC) a control draws with.
HBRUSH CtlColor(HWND h, HDC dc, UINT msg);
HFONT FontOf(HWND h);
void Fill(HDC dc, const RECT& r, int color);
void Edge3d(HDC dc, RECT r, int topLeft, int bottomRight);
void Raised(HDC dc, RECT r);
void Sunken(HDC dc, RECT r);

// The window procedures of the standard control classes.
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace nux::ui::detail
