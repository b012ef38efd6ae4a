// The thread's caret: its state, and its picture on the owner's pixels. The caret is drawn by
// inverting its rectangle, so drawing it twice takes it away again. Before anything draws on the
// caret's top-level window it is taken off the pixels, and once the last device context on that
// window is released it is put back: a paint never meets it, and it always stands over what the
// window painted last. It blinks at GetCaretBlinkTime on the thread's message loop.
#include "ui/caret.h"

#include "base/errors.h"
#include "gdi/gdi.h"
#include "process/clock.h"
#include "ui/sysparams.h"
#include "ui/wm_internal.h"

namespace {

constexpr UINT kBlinkMs = 530;

struct Picture {
  bool drawn = false;    // the rectangle is inverted on the pixels now
  POINT at{0, 0};        // where it was drawn (owner's client coordinates)
  int width = 0, height = 0;
  bool on = true;        // the blink's phase: shown or not
  ULONGLONG nextToggle = nux::clock::kNoDeadline;
};

thread_local nux::ui::CaretState t_caret;
thread_local Picture t_picture;
thread_local bool t_inCaret = false;  // the caret's own drawing is under way

HWND RootWindow(HWND hwnd) { return hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr; }

void Invert(HWND owner, POINT at, int width, int height) {
  t_inCaret = true;
  if (HDC dc = GetDC(owner)) {
    PatBlt(dc, at.x, at.y, width, height, DSTINVERT);
    ReleaseDC(owner, dc);
  }
  t_inCaret = false;
}

void TakeOff() {
  if (!t_picture.drawn) return;
  t_picture.drawn = false;
  if (t_caret.owner && IsWindow(t_caret.owner)) Invert(t_caret.owner, t_picture.at, t_picture.width, t_picture.height);
}

bool ShouldShow() {
  return t_caret.owner && t_caret.visible() && t_picture.on && IsWindow(t_caret.owner) && IsWindowVisible(t_caret.owner) &&
         t_caret.width > 0 && t_caret.height > 0;
}

void PutOn() {
  if (t_picture.drawn || !ShouldShow()) return;
  // While a device context on the window is open, the one who draws there comes first; the
  // caret returns when it is released.
  if (nux::ui::detail::OpenDCsOn(RootWindow(t_caret.owner)) > 0) return;
  t_picture.at = t_caret.pos;
  t_picture.width = t_caret.width;
  t_picture.height = t_caret.height;
  Invert(t_caret.owner, t_picture.at, t_picture.width, t_picture.height);
  t_picture.drawn = true;
}

// After a change that a person should see at once (created, shown, moved): visible, and the
// blink starts over.
void Restart() {
  t_picture.on = true;
  t_picture.nextToggle = nux::clock::NowMs() + kBlinkMs;
  PutOn();
}

bool Live() {
  if (t_caret.owner != nullptr && !IsWindow(t_caret.owner)) {
    t_caret = nux::ui::CaretState{};
    t_picture = Picture{};
  }
  return t_caret.owner != nullptr;
}

bool Owns(HWND hwnd) {
  if (!Live() || (hwnd != nullptr && hwnd != t_caret.owner)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

}  // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (Live()) TakeOff();
  t_caret = nux::ui::CaretState{};
  t_picture = Picture{};
  t_caret.owner = hwnd;
  t_caret.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  t_caret.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  t_caret.hideCount = 1;
  return TRUE;
}

BOOL DestroyCaret() {
  bool had = Live();
  if (had) TakeOff();
  t_caret = nux::ui::CaretState{};
  t_picture = Picture{};
  return had ? TRUE : FALSE;
}

BOOL ShowCaret(HWND hwnd) {
  if (!Owns(hwnd)) return FALSE;
  if (t_caret.hideCount > 0) --t_caret.hideCount;
  if (t_caret.hideCount == 0) Restart();
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  if (!Owns(hwnd)) return FALSE;
  TakeOff();
  ++t_caret.hideCount;
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  if (!Live()) return FALSE;
  if (t_caret.pos.x == x && t_caret.pos.y == y) return TRUE;
  TakeOff();
  t_caret.pos = POINT{x, y};
  Restart();
  return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
  if (!point || !Live()) return FALSE;
  *point = t_caret.pos;
  return TRUE;
}

UINT GetCaretBlinkTime() { return kBlinkMs; }

namespace nux::ui {

bool GetCaretState(CaretState* state) {
  if (!Live()) return false;
  if (state) *state = t_caret;
  return true;
}

bool CaretShownOnPixels() { return Live() && t_picture.drawn; }

}  // namespace nux::ui

namespace nux::ui::detail {

void CaretBeforeDraw(HWND root) {
  if (t_inCaret || !t_picture.drawn || !Live() || RootWindow(t_caret.owner) != root) return;
  TakeOff();
}

void CaretAfterDraw(HWND root) {
  if (t_inCaret || t_picture.drawn || !Live() || RootWindow(t_caret.owner) != root) return;
  PutOn();
}

ULONGLONG CaretBlink() {
  if (!Live() || !t_caret.visible()) return nux::clock::kNoDeadline;
  const ULONGLONG now = nux::clock::NowMs();
  if (now >= t_picture.nextToggle) {
    t_picture.on = !t_picture.on;
    t_picture.nextToggle = now + kBlinkMs;
    if (t_picture.on)
      PutOn();
    else
      TakeOff();
  }
  return t_picture.nextToggle;
}

}  // namespace nux::ui::detail
