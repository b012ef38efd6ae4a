// Windows one by one: whether a handle is a window and its state (visible, enabled, iconic),
// the window longs, the window text, parents, owners and ancestors, dialog item ids, and
// enumerating and finding windows (FindWindow reaches other processes' top-level windows too).
#include <algorithm>
#include <cstring>

#include "base/codepage.h"
#include "base/errors.h"
#include "base/wstr.h"
#include "process/process.h"
#include "ui/wm_internal.h"

namespace nux::ui::detail {

// Follows parent links upward and returns the last window reached, which has no parent or a parent
// handle that Find no longer resolves; a null w gives null. For example, a button inside a dialog
// that has no parent gives the dialog.
WindowPtr RootOf(const WindowPtr& w) {
  WindowPtr cur = w;
  while (cur && cur->parent) {
    auto p = Find(cur->parent);
    if (!p) break;
    cur = p;
  }
  return cur;
}

// True only when w and every ancestor that Find resolves carry WS_VISIBLE. A parent handle that
// does not resolve makes the whole chain invisible, whereas RootOf simply stops at it. The
// recursion goes one level per ancestor.
bool IsVisibleChain(const Window& w) {
  if (!(w.style & WS_VISIBLE)) return false;
  if (!w.parent) return true;
  auto p = Find(w.parent);
  return p && IsVisibleChain(*p);
}

}  // namespace nux::ui::detail

using namespace nux::ui::detail;

// A handle counts when it is this process's window or one published by another process; null is
// passed because only the yes/no answer is needed.
BOOL IsWindow(HWND hwnd) { return Find(hwnd) != nullptr || FindRemoteWindow(hwnd, nullptr); }

BOOL IsWindowVisible(HWND hwnd) {
  auto w = Find(hwnd);
  // The lock is held during the ancestor walk so parent links and styles are read together.
  Lock lock(Mutex());
  return w && IsVisibleChain(*w);
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto w = Find(hwnd);
  // An unknown handle, including another process's window, reads as disabled.
  return w && !(w->style & WS_DISABLED);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = Find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  bool wasDisabled;
  {
    // Only the style bit is changed under the lock; the focus, capture and WM_ENABLE steps below
    // run after it is released, because they send messages.
    Lock lock(Mutex());
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
  }
  // No change of state, for example disabling a window that is already disabled (wasDisabled true,
  // !enable true), skips focus handling and WM_ENABLE but still returns the previous state.
  if (wasDisabled == !enable) return wasDisabled;
  if (!enable) {
    // Focus held by the window or by any descendant is cleared, and its capture is released,
    // before it stops taking input.
    if (GetFocus() == hwnd || IsChild(hwnd, GetFocus())) SetFocus(nullptr);
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsIconic(HWND hwnd) {
  auto w = Find(hwnd);
  return w && w->iconic;
}

BOOL IsZoomed(HWND hwnd) {
  auto w = Find(hwnd);
  return w && w->zoomed;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  auto w = Find(hwnd);
  Lock lock(Mutex());
  // Starts from hwnd's parent, so a window is never its own child; an unknown or remote hwnd gives
  // FALSE, and the walk stops at a parent handle that no longer resolves.
  while (w && w->parent) {
    if (w->parent == parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  auto w = Find(hwnd);
  if (!w) {
    RemoteWindow remote;
    if (!FindRemoteWindow(hwnd, &remote)) return 0;
    if (processId) *processId = remote.process;
    // A remote window reports thread id 1 as a nonzero success value, filling in the owning
    // process when asked.
    return 1;  // the other process's thread is not known here
  }
  if (processId) *processId = GetCurrentProcessId();
  return w->thread;
}

// ---- longs ---------------------------------------------------------------------------------
namespace {

LONG_PTR GetLong(HWND hwnd, int index, bool ansi) {
  auto w = Find(hwnd);
  // Another process's window answers only GWL_USERDATA; any other index gives 0 with
  // ERROR_ACCESS_DENIED. Reading ignores the ansi flag.
  if (!w) {
    RemoteWindow remote;
    if (FindRemoteWindow(hwnd, &remote)) {
      if (index == GWL_USERDATA) return remote.userData;
      return SetLastError(ERROR_ACCESS_DENIED), 0;
    }
    return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  }
  Lock lock(Mutex());
  switch (index) {
    case GWL_WNDPROC:
      (void)ansi;
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // The parent for a child window, else the owner, so a top-level window reports its owner here.
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_USERDATA: return w->userData;
    case GWL_ID: return w->id;
  }
  // A non-negative index reads the extra bytes, first as a whole LONG_PTR, then as a LONG when
  // only four bytes remain. With 12 extra bytes and an 8-byte LONG_PTR: index 4 reads 8 bytes,
  // index 8 reads a LONG, and index 10 fails with ERROR_INVALID_INDEX. memcpy allows any byte
  // offset.
  if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
    LONG_PTR v;
    std::memcpy(&v, w->extra.data() + index, sizeof(v));
    return v;
  }
  if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
    LONG v;
    std::memcpy(&v, w->extra.data() + index, sizeof(v));
    return v;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// width is sizeof(LONG) for the SetWindowLong forms and sizeof(LONG_PTR) for the Ptr forms, and it
// decides how many extra bytes are written. Remote handles are not found here and fail as invalid.
LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value, bool ansi, size_t width) {
  auto w = Find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  // The old style is read under the lock. WM_STYLECHANGING is then sent without the lock, so its
  // handler may edit ss.newStyle; the possibly edited value is stored, and WM_STYLECHANGED reports
  // old and new. wParam carries the index.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    struct {
      DWORD oldStyle, newStyle;
    } ss{};
    {
      Lock lock(Mutex());
      ss.oldStyle = index == GWL_STYLE ? w->style : w->exStyle;
    }
    ss.newStyle = static_cast<DWORD>(value);
    Send(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    {
      Lock lock(Mutex());
      if (index == GWL_STYLE)
        w->style = ss.newStyle;
      else
        w->exStyle = ss.newStyle;
    }
    Send(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    return static_cast<LONG>(ss.oldStyle);
  }
  Lock lock(Mutex());
  LONG_PTR old = 0;
  switch (index) {
    case GWL_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      // Records whether the procedure came through an A or a W setter; IsWindowAnsi reads this
      // flag.
      w->ansi = ansi;
      return old;
    case GWL_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWL_HWNDPARENT:
      old = reinterpret_cast<LONG_PTR>(w->owner);
      // A child window keeps its owner and ignores the value, but the current owner is still
      // returned.
      if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWL_USERDATA:
      old = w->userData;
      w->userData = value;
      // Only top-level windows are republished. The lock is released before PublishWindow and is
      // not taken again, so the returned value is the one read under it.
      if (!w->parent) {
        lock.unlock();
        PublishWindow(hwnd);  // other processes look for top-level windows by their user data
      }
      return old;
    case GWL_ID:
      old = w->id;
      w->id = value;
      return old;
  }
  // Writes use the same bounds rule as reads but with the caller's width; a LONG old value comes
  // back sign-extended into LONG_PTR.
  if (index >= 0 && static_cast<size_t>(index) + width <= w->extra.size()) {
    if (width == sizeof(LONG_PTR)) {
      std::memcpy(&old, w->extra.data() + index, sizeof(old));
      std::memcpy(w->extra.data() + index, &value, sizeof(value));
    } else {
      LONG o, v = static_cast<LONG>(value);
      std::memcpy(&o, w->extra.data() + index, sizeof(o));
      std::memcpy(w->extra.data() + index, &v, sizeof(v));
      old = o;
    }
    return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

}  // namespace

// The W and A accessors differ only in the ansi flag, and the LONG forms truncate the LONG_PTR
// result.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return GetLong(hwnd, index, false); }
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) { return GetLong(hwnd, index, true); }
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) { return SetLong(hwnd, index, value, false, sizeof(LONG_PTR)); }
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) { return SetLong(hwnd, index, value, true, sizeof(LONG_PTR)); }
LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetLong(hwnd, index, false)); }
LONG GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetLong(hwnd, index, true)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) { return static_cast<LONG>(SetLong(hwnd, index, value, false, sizeof(LONG))); }
LONG SetWindowLongA(HWND hwnd, int index, LONG value) { return static_cast<LONG>(SetLong(hwnd, index, value, true, sizeof(LONG))); }

// ---- text ----------------------------------------------------------------------------------
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  // The text is stored by whatever the window procedure does with WM_SETTEXT; a null text is sent
  // as an empty string.
  return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  // Only the A forms pass the trailing true to Send, along with 8-bit text.
  return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""), true) ? TRUE : FALSE;
}

namespace {
// The title of another process's window, as GetWindowText copies it.
template <class Char>
int RemoteText(HWND hwnd, Char* buffer, int maxCount) {
  RemoteWindow remote;
  if (!FindRemoteWindow(hwnd, &remote)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  std::basic_string<Char> text;
  if constexpr (sizeof(Char) == 1)
    text = nux::WideToAnsi(remote.title);
  else
    text = remote.title;
  // Copies at most maxCount - 1 characters and always terminates the buffer. A title "Calculator"
  // with maxCount 5 copies "Calc" and returns 4. The 8-bit form counts characters after
  // WideToAnsi.
  int n = std::min<int>(static_cast<int>(text.size()), maxCount - 1);
  std::memcpy(buffer, text.data(), n * sizeof(Char));
  buffer[n] = 0;
  return n;
}
}  // namespace

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  // The buffer is emptied first so every failure leaves an empty string. A local window answers
  // through WM_GETTEXT with maxCount as wParam; a remote one is copied from its published title.
  buffer[0] = 0;
  if (!Find(hwnd)) return RemoteText(hwnd, buffer, maxCount);
  return static_cast<int>(Send(hwnd, WM_GETTEXT, maxCount, reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  buffer[0] = 0;
  if (!Find(hwnd)) return RemoteText(hwnd, buffer, maxCount);
  return static_cast<int>(Send(hwnd, WM_GETTEXT, maxCount, reinterpret_cast<LPARAM>(buffer), true));
}

int GetWindowTextLengthW(HWND hwnd) {
  if (!IsWindow(hwnd)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  return static_cast<int>(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

int GetWindowTextLengthA(HWND hwnd) {
  if (!IsWindow(hwnd)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  return static_cast<int>(Send(hwnd, WM_GETTEXTLENGTH, 0, 0, true));
}

// ---- relations -----------------------------------------------------------------------------
HWND GetParent(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  // The parent is returned only with WS_CHILD and the owner only with WS_POPUP, so an owned
  // overlapped window gives null. An invalid handle also gives null, told apart by the last error.
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
  auto w = Find(child);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  WindowPtr np = newParent ? Find(newParent) : nullptr;
  if (newParent && !np) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  // A visible window is hidden, removed from its old sibling list, placed so it keeps its screen
  // position, attached, then shown again without activation. The result is the old parent or the
  // desktop handle.
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  if (wasVisible) ShowWindow(child, SW_HIDE);
  HWND old;
  {
    Lock lock(Mutex());
    old = w->parent ? w->parent : GetDesktopWindow();
    if (auto* list = SiblingList(*w)) RemoveFromList(*list, child);
    POINT screen = ScreenOrigin(*w);
    int cx = w->rect.right - w->rect.left, cy = w->rect.bottom - w->rect.top;
    if (np) {
      w->parent = newParent;
      w->style |= WS_CHILD;
      w->style &= ~WS_POPUP;
      // A child has no surface of its own; on becoming top-level, ResizeSurface gives it one and
      // it goes to the top of the z-order.
      w->surface.reset();
      POINT o = ClientScreenOrigin(*np);
      // A window at screen (300, 200) of size 100 x 50, with a new parent whose client origin is
      // at (250, 150), gets rect (50, 50, 150, 100).
      w->rect = RECT{screen.x - o.x, screen.y - o.y, screen.x - o.x + cx, screen.y - o.y + cy};
      // Goes to the front of the new parent's child list.
      np->children.insert(np->children.begin(), child);
    } else {
      w->parent = nullptr;
      // Only WS_CHILD is cleared; WS_POPUP is not set.
      w->style &= ~WS_CHILD;
      w->rect = RECT{screen.x, screen.y, screen.x + cx, screen.y + cy};
      ResizeSurface(*w);
      PlaceInZOrder(*w, HWND_TOP);
    }
  }
  if (wasVisible) ShowWindow(child, SW_SHOWNA);
  return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  Lock lock(Mutex());
  // GA_PARENT gives the desktop handle for a top-level window. GA_ROOT follows parents.
  // GA_ROOTOWNER alternates root and owner until an owner no longer resolves. Any other flag, or
  // an unknown handle, gives null.
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent : GetDesktopWindow();
    case GA_ROOT: return RootOf(w)->hwnd;
    case GA_ROOTOWNER: {
      WindowPtr r = RootOf(w);
      // A button in a dialog owned by frame M: RootOf gives the dialog, whose owner is M;
      // RootOf(M) is M, and M has no owner, so the result is M.
      while (r && r->owner) {
        auto o = Find(r->owner);
        if (!o) break;
        r = RootOf(o);
      }
      return r ? r->hwnd : nullptr;
    }
  }
  return nullptr;
}

// The same constant on every call; GetAncestor and SetParent return it, and FindWindowExW compares
// parent against it.
HWND GetDesktopWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010)); }

HWND GetDlgItem(HWND dialog, int id) {
  auto w = Find(dialog);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  Lock lock(Mutex());
  // Only direct children are searched, in list order, and the first matching id wins.
  for (HWND c : w->children) {
    auto cw = Find(c);
    if (cw && static_cast<int>(cw->id) == id) return c;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  // A window without WS_CHILD reports 0 whatever id it holds.
  return (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> list;
  {
    Lock lock(Mutex());
    // The list is copied under the lock and the callbacks run without it, so they may create or
    // destroy windows; entries destroyed meanwhile fail IsWindow and are skipped. Remote handles
    // are not rechecked.
    list = TopLevel();
  }
  for (HWND h : list)
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  // Then the top-level windows of the other processes.
  for (HWND h : RemoteWindows())
    if (!proc(h, lParam)) return FALSE;
  return TRUE;
}

namespace {
// Depth-first: each child, then all its descendants, before the next sibling, with the child list
// copied under the lock at each level. An unknown parent enumerates nothing and counts as
// completed.
bool EnumChildren(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> kids;
  {
    auto w = Find(parent);
    if (!w) return true;
    Lock lock(Mutex());
    kids = w->children;
  }
  for (HWND c : kids) {
    if (!IsWindow(c)) continue;
    if (!proc(c, lParam)) return false;
    if (!EnumChildren(c, proc, lParam)) return false;
  }
  return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  // A null parent enumerates top-level windows, this process's and then the other processes'.
  if (!parent) return EnumWindows(proc, lParam);
  return EnumChildren(parent, proc, lParam) ? TRUE : FALSE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> list;
  {
    Lock lock(Mutex());
    for (HWND h : TopLevel()) {
      auto w = Find(h);
      if (w && w->thread == threadId) list.push_back(h);
    }
  }
  for (HWND h : list)
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  // FALSE also when the thread owns no top-level window, and when the callback stops the
  // enumeration.
  return list.empty() ? FALSE : TRUE;
}

namespace {
HWND FindIn(const std::vector<HWND>& list, HWND after, const std::u16string* cls, const std::u16string* title) {
  // With after, matching starts just past it, and an after that is not in the list matches
  // nothing. A null class or title pointer matches any; both compare without case.
  bool started = after == nullptr;
  for (HWND h : list) {
    if (!started) {
      started = h == after;
      continue;
    }
    auto w = Find(h);
    if (!w) continue;
    if (cls && !SameNoCase(w->cls->name, *cls)) continue;
    if (title && !SameNoCase(w->text, *title)) continue;
    return h;
  }
  return nullptr;
}
}  // namespace

namespace {
// The first top-level window of another process after `after` (or from the first when `after`
// is none of them) whose class and title match.
HWND FindRemote(HWND after, const std::u16string* cls, const std::u16string* title) {
  std::vector<HWND> list = RemoteWindows();
  // Unlike FindIn, an after that is not among the remote windows restarts from the first one.
  bool started = after == nullptr || std::find(list.begin(), list.end(), after) == list.end();
  for (HWND h : list) {
    if (!started) {
      started = h == after;
      continue;
    }
    RemoteWindow remote;
    // A window that vanished between listing and lookup is skipped.
    if (!FindRemoteWindow(h, &remote)) continue;
    if (cls && !SameNoCase(remote.className, *cls)) continue;
    if (title && !SameNoCase(remote.title, *title)) continue;
    return h;
  }
  return nullptr;
}
}  // namespace

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
  std::u16string cls = className ? ClassNameArg(className) : std::u16string();
  std::u16string title = windowName ? std::u16string(windowName) : std::u16string();
  // Null or desktop parent: this process's top-level windows first. A local childAfter with no
  // later local match hands over to the remote search from its first window, and a childAfter that
  // is not local positions the remote search.
  if (!parent || parent == GetDesktopWindow()) {
    const std::u16string* c = className ? &cls : nullptr;
    const std::u16string* t = windowName ? &title : nullptr;
    {
      Lock lock(Mutex());
      if (!childAfter || Find(childAfter)) {
        if (HWND local = FindIn(TopLevel(), childAfter, c, t)) return local;
        childAfter = nullptr;  // the other processes' windows follow ours
      }
    }
    return FindRemote(childAfter, c, t);
  }
  Lock lock(Mutex());
  auto w = Find(parent);
  if (!w) return nullptr;
  // Any other parent searches only its direct children, under the lock.
  return FindIn(w->children, childAfter, className ? &cls : nullptr, windowName ? &title : nullptr);
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  HWND h = FindWindowExW(nullptr, nullptr, className, windowName);
  // A miss sets last error to ERROR_SUCCESS.
  if (!h) SetLastError(ERROR_SUCCESS);
  return h;
}

HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
  // Both strings are converted and the search runs as in the W form.
  return FindWindowExW(parent, childAfter, nux::WideArg(className), nux::WideArg(windowName));
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) { return FindWindowExA(nullptr, nullptr, className, windowName); }

namespace nux::ui {

bool IsWindowAnsi(HWND hwnd) {
  auto w = Find(hwnd);
  // False for unknown handles; true after the procedure was last replaced through an A setter.
  return w && w->ansi;
}

}  // namespace nux::ui
