// Creating and destroying windows: CreateWindowEx with its messages in the system's order (the
// CBT hook, WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
// WM_PARENTNOTIFY), DestroyWindow (owned windows first, WM_DESTROY down the tree, WM_NCDESTROY
// up), and the end of a thread's windows.
#include <algorithm>
#include <cstring>

#include "base/codepage.h"
#include "base/errors.h"
#include "gdi/gdi.h"
#include "process/process.h"
#include "ui/sysparams.h"
#include "ui/wm_internal.h"

using namespace nux::ui::detail;

namespace {

// Declared ahead because CreateCommon takes apart a window the creation hook refuses.
void FinishDestroyTree(HWND hwnd);

// Builds the window record, enters it in the table and in its parent's child list or the z-order,
// then sends the creation messages in order; any failure yields nullptr, and the IsWindow checks
// catch a window that a handler destroyed along the way.
HWND CreateCommon(DWORD exStyle, const std::u16string& className, const std::u16string* title, DWORD style, int x,
                  int y, int cx, int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param, bool ansi,
                  LPCSTR ansiClass, LPCSTR ansiTitle) {
  auto cls = FindClass(className);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // A message-only parent and the desktop both end as no parent, so the window is top-level.
  if (parent == HWND_MESSAGE) parent = nullptr;
  WindowPtr parentWin;
  if (parent && parent != GetDesktopWindow()) {
    parentWin = Find(parent);
    if (!parentWin) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  } else {
    parent = nullptr;
  }
  // A child needs a real parent window, which only the lookup above leaves in parentWin.
  if ((style & WS_CHILD) && !parentWin) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  CurrentQueue();  // the creating thread owns the window and answers its messages
  auto w = std::make_shared<Window>();
  w->cls = cls;
  w->proc = cls->proc;
  w->ansi = cls->ansi;
  w->instance = instance;
  w->thread = GetCurrentThreadId();
  // The extra bytes come from the class; a negative count gives none.
  w->extra.assign(std::max(0, cls->wndExtra), 0);
  // WS_VISIBLE is held back and applied by ShowWindow once creation has finished, so no creation
  // handler sees the window as shown.
  DWORD visible = style & WS_VISIBLE;
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  // Top-level windows always clip siblings, and one that is not a popup always gets a caption; a
  // parent given to a top-level window makes the root of that parent's tree its owner.
  if (!(style & WS_CHILD)) {
    w->style |= WS_CLIPSIBLINGS;
    if (!(style & WS_POPUP)) w->style |= WS_CAPTION;
    if (parentWin) w->owner = RootOf(parentWin)->hwnd;
  } else {
    w->parent = parent;
  }
  if ((w->style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) w->exStyle |= WS_EX_WINDOWEDGE;
  // The menu argument is kept as the id; for a child that is the control id WM_PARENTNOTIFY
  // carries.
  w->id = reinterpret_cast<LONG_PTR>(menu);
  if (title) w->text = *title;
  // Default placement of top-level windows whose position or size is left to the system.
  if (!(style & WS_CHILD)) {
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Only x decides whether the position is defaulted, and y is overwritten with it: in a work
    // area of 0,0 to 1920,1040 the window goes to 26,26 and a defaulted size becomes 1440 × 780.
    if (x == CW_USEDEFAULT) {
      x = work.left + 26;
      y = work.top + 26;
    }
    if (cx == CW_USEDEFAULT) {
      cx = (work.right - work.left) * 3 / 4;
      cy = (work.bottom - work.top) * 3 / 4;
    }
  } else {
    // Children get zero wherever the system was asked to choose.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
  }
  {
    Lock lock(Mutex());
    EnterWindow(w);
    // New children go to the bottom of their parent's list (tab order); an owned popup is a
    // top-level window like any other, only kept above its owner.
    if (w->parent)
      parentWin->children.push_back(w->hwnd);
    else
      PlaceInZOrder(*w, HWND_TOP);
  }
  HWND hwnd = w->hwnd;
  // What the creation hook, WM_NCCREATE and WM_CREATE are told of the window, at its size then.
  auto describe = [&] {
    CREATESTRUCTW cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cy = cy;
    cs.cx = cx;
    cs.y = y;
    cs.x = x;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = title ? title->c_str() : nullptr;
    cs.lpszClass = cls->name.c_str();
    cs.dwExStyle = exStyle;
    return cs;
  };

  {
    CREATESTRUCTW hookCs = describe();
    CBT_CREATEWNDW cbt{&hookCs, HWND_TOP};
    // A nonzero answer from the hook vetoes the window; it is taken apart without WM_DESTROY since
    // it has not yet had a creation message.
    if (RunCbt(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt))) {
      FinishDestroyTree(hwnd);
      return nullptr;
    }
  }

  // WM_GETMINMAXINFO for windows that can be sized or have a caption.
  if ((w->style & WS_THICKFRAME) || (w->style & WS_CAPTION) == WS_CAPTION) {
    MINMAXINFO mmi{};
    Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // A zero maximum means no limit; the minimum is applied last, so it wins when the two
    // conflict: a maximum of 800 cuts 1440 to 800, and a minimum of 900 then lifts it to 900.
    if (cx > mmi.ptMaxTrackSize.x && mmi.ptMaxTrackSize.x > 0) cx = mmi.ptMaxTrackSize.x;
    if (cy > mmi.ptMaxTrackSize.y && mmi.ptMaxTrackSize.y > 0) cy = mmi.ptMaxTrackSize.y;
    if (cx < mmi.ptMinTrackSize.x) cx = mmi.ptMinTrackSize.x;
    if (cy < mmi.ptMinTrackSize.y) cy = mmi.ptMinTrackSize.y;
  }
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  {
    Lock lock(Mutex());
    // The final rectangle is set before WM_NCCREATE, so the procedure sees the window at the size
    // it was given.
    w->rect = RECT{x, y, x + cx, y + cy};
    w->normalRect = w->rect;
    ResizeSurface(*w);
  }

  CREATESTRUCTW csw = describe();
  CREATESTRUCTA csa{};
  // Both structures share one layout, so the wide copy is copied bytewise and only the two name
  // pointers are replaced with the caller's 8-bit strings.
  std::memcpy(&csa, &csw, sizeof(csa));
  csa.lpszName = ansiTitle;
  csa.lpszClass = ansiClass;
  LPARAM cs = ansi ? reinterpret_cast<LPARAM>(&csa) : reinterpret_cast<LPARAM>(&csw);

  // created is still false here, so DestroyWindow skips WM_DESTROY for a window refused at
  // WM_NCCREATE.
  if (!Send(hwnd, WM_NCCREATE, 0, cs, ansi)) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  {
    Lock lock(Mutex());
    // From here on the window is owed WM_DESTROY when it goes.
    w->created = true;
  }
  CalcClient(w, w->rect, nullptr);
  // Only -1 from WM_CREATE fails creation; any other value goes on.
  if (Send(hwnd, WM_CREATE, 0, cs, ansi) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  // Client coordinates are kept relative to the window rectangle, so the client origin is the
  // window's corner plus that offset.
  Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
  Send(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
  if ((w->style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY)) {
    HWND p = w->parent;
    // Each parent up the chain is told; the climb stops after a parent that is not a child or that
    // has WS_EX_NOPARENTNOTIFY, that parent still being told.
    while (p) {
      Send(p, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(w->id)), reinterpret_cast<LPARAM>(hwnd));
      auto pw = Find(p);
      if (!pw || !(pw->style & WS_CHILD) || (pw->exStyle & WS_EX_NOPARENTNOTIFY)) break;
      p = pw->parent;
    }
  }
  if (!IsWindow(hwnd)) return nullptr;
  // Only top-level windows are published, and only once creation has fully succeeded.
  if (!w->parent) PublishWindow(hwnd);
  if (visible) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// WM_DESTROY reaches a window before its children, top-down; each child is marked destroying
// first, so a DestroyWindow call on it from a handler returns at once. The child list is copied
// under the lock since handlers may change it.
void SendDestroyTree(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  Send(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> kids;
  {
    Lock lock(Mutex());
    kids = w->children;
  }
  for (HWND c : kids) {
    auto cw = Find(c);
    if (!cw) continue;
    {
      Lock lock(Mutex());
      cw->destroying = true;
    }
    SendDestroyTree(c);
  }
}

// Works bottom-up: children are finished before their parent, so WM_NCDESTROY reaches the deepest
// windows first, and only then is the window unlinked, its region freed, marked dead and dropped
// from the table.
void FinishDestroyTree(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  std::vector<HWND> kids;
  {
    Lock lock(Mutex());
    kids = w->children;
  }
  for (HWND c : kids) FinishDestroyTree(c);
  ForgetWindowMessages(w->thread, hwnd);
  WindowGoingAway(hwnd, true);
  // Only top-level windows were published, so only they are withdrawn.
  if (!w->parent) WithdrawWindow(hwnd);
  Send(hwnd, WM_NCDESTROY, 0, 0);
  ForgetWindowScrollBars(hwnd);
  Lock lock(Mutex());
  if (auto* list = SiblingList(*w)) RemoveFromList(*list, hwnd);
  if (w->windowRgn) {
    DeleteObject(w->windowRgn);
    w->windowRgn = nullptr;
  }
  w->dead = true;
  WindowTable().erase(hwnd);
}

// Both forms create here; the A form's names come widened, with the caller's own 8-bit names
// for the CREATESTRUCTA its window procedure gets.
HWND CreateWide(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param, bool ansi, LPCSTR ansiClass,
                LPCSTR ansiTitle) {
  std::u16string cls = ClassNameArg(className);
  // A null name is passed on as a null title, which is not the same as an empty one.
  std::u16string title = windowName ? std::u16string(windowName) : std::u16string();
  return CreateCommon(exStyle, cls, windowName ? &title : nullptr, style, x, y, width, height, parent, menu, instance,
                      param, ansi, ansiClass, ansiTitle);
}

}  // namespace

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWide(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance, param, false,
                    nullptr, nullptr);
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // The widened names are used for lookup and the stored text; the caller's own strings go into
  // the CREATESTRUCTA.
  return CreateWide(exStyle, nux::WideArg(className), nux::WideArg(windowName), style, x, y, width, height, parent,
                    menu, instance, param, true, className, windowName);
}

BOOL DestroyWindow(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  // Only the thread that created a window may destroy it.
  if (w->thread != GetCurrentThreadId()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  {
    Lock lock(Mutex());
    // A second call on a window already being destroyed does nothing but report success.
    if (w->destroying) return TRUE;
    w->destroying = true;
  }
  // Owned windows go first.
  std::vector<HWND> owned;
  {
    Lock lock(Mutex());
    // Owned windows are collected under the lock and destroyed after it is released, since
    // destroying them sends messages.
    for (auto& [h, o] : WindowTable())
      if (o->owner == hwnd && !o->destroying) owned.push_back(h);
  }
  for (HWND o : owned) DestroyWindow(o);
  // On destruction only the direct parent is told, unlike the climb at creation.
  if (w->parent && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
    Send(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(w->id)), reinterpret_cast<LPARAM>(hwnd));
  if (w->style & WS_VISIBLE)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  WindowGoingAway(hwnd, false);
  // WM_DESTROY is sent only to a window that got past WM_NCCREATE.
  if (w->created) SendDestroyTree(hwnd);
  FinishDestroyTree(hwnd);
  return TRUE;
}

namespace nux::ui {

// Destroys the calling thread's top-level windows, and with them their children and owned windows,
// then empties the thread's queue, when one is found: posted and input messages, timers, the quit
// flag and the key states.
void ResetThreadWindows() {
  std::vector<HWND> mine;
  {
    Lock lock(Mutex());
    for (HWND h : TopLevel()) {
      auto w = Find(h);
      if (w && w->thread == GetCurrentThreadId()) mine.push_back(h);
    }
  }
  for (HWND h : mine) DestroyWindow(h);
  auto q = QueueFor(GetCurrentThreadId(), false);
  if (q) {
    std::lock_guard<std::mutex> g(q->m);
    q->posted.clear();
    q->input.clear();
    q->timers.clear();
    q->quit = false;
    std::memset(q->keys, 0, sizeof(q->keys));
  }
}

}  // namespace nux::ui
