// Window classes: registering and unregistering them, what GetClassInfo, GetClassName and the
// class longs tell of them, the system classes, and class names compared without regard to case.
#include <cstring>
#include <type_traits>

#include "base/codepage.h"
#include "base/errors.h"
#include "ui/wm_internal.h"

namespace nux::ui::detail {
namespace {

std::vector<std::shared_ptr<WndClass>>& Classes() {
  static auto* c = new std::vector<std::shared_ptr<WndClass>>();
  return *c;
}
ATOM g_nextAtom = 0xC000;

}  // namespace

bool SameNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

std::u16string ClassNameArg(LPCWSTR name) {
  if (!name) return {};
  if (IS_INTRESOURCE(name)) {
    auto c = FindClassAtom(static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)));
    return c ? c->name : std::u16string();
  }
  return name;
}
std::shared_ptr<WndClass> FindClass(std::u16string_view name) {
  EnsureSystemClasses();
  Lock lock(Mutex());
  for (auto& c : Classes())
    if (SameNoCase(c->name, name)) return c;
  return nullptr;
}

std::shared_ptr<WndClass> FindClassAtom(ATOM atom) {
  EnsureSystemClasses();
  Lock lock(Mutex());
  for (auto& c : Classes())
    if (c->atom == atom) return c;
  return nullptr;
}

}  // namespace nux::ui::detail

using namespace nux::ui::detail;

namespace {

ATOM Register(WndClass c) {
  if (c.name.empty() || !c.proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureSystemClasses();
  Lock lock(Mutex());
  for (auto& existing : Classes()) {
    if (SameNoCase(existing->name, c.name)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  c.atom = g_nextAtom++;
  Classes().push_back(std::make_shared<WndClass>(std::move(c)));
  return Classes().back()->atom;
}

std::u16string MenuNameW(LPCWSTR n) {
  if (!n) return {};
  if (IS_INTRESOURCE(n)) return u"#" + nux::AnsiToWide(std::to_string(reinterpret_cast<uintptr_t>(n)));
  return n;
}

// The class a WNDCLASS or WNDCLASSEX describes, its names given wide. A class registered by an
// A function has an A window procedure: its windows' messages arrive in the 8-bit form.
template <class WC>
WndClass FromClass(const WC& wc, LPCWSTR name, LPCWSTR menuName, bool ansi) {
  WndClass c;
  c.name = name;
  c.menuName = MenuNameW(menuName);
  c.ansi = ansi;
  c.style = wc.style;
  c.proc = wc.lpfnWndProc;
  c.clsExtra = wc.cbClsExtra;
  c.wndExtra = wc.cbWndExtra;
  c.instance = wc.hInstance;
  c.icon = wc.hIcon;
  c.cursor = wc.hCursor;
  c.background = wc.hbrBackground;
  return c;
}

}  // namespace

namespace nux::ui::detail {
void RegisterSystemClass(LPCWSTR name, WNDPROC proc, UINT style, int wndExtra, HBRUSH background, HCURSOR cursor) {
  Lock lock(Mutex());
  auto c = std::make_shared<WndClass>();
  c->name = name;
  c->proc = proc;
  c->style = style | CS_GLOBALCLASS;
  c->wndExtra = wndExtra;
  c->background = background;
  c->cursor = cursor;
  c->system = true;
  c->atom = g_nextAtom++;
  Classes().push_back(c);
}
bool ClassProcIsAnsi(WNDPROC proc, bool* known) {
  Lock lock(Mutex());
  for (auto& c : Classes()) {
    if (c->proc == proc) {
      *known = true;
      return c->ansi;
    }
  }
  *known = false;
  return false;
}
}  // namespace nux::ui::detail

namespace {
// RegisterClass and RegisterClassEx in both forms; an A form's names are widened.
template <class WC>
ATOM RegisterFrom(const WC* wc) {
  if (!wc || !wc->lpszClassName) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  if constexpr (std::is_same_v<decltype(wc->lpszClassName), LPCSTR>) {
    nux::WideArg name(wc->lpszClassName), menuName(wc->lpszMenuName);
    return Register(FromClass(*wc, name, menuName, true));
  } else {
    return Register(FromClass(*wc, wc->lpszClassName, wc->lpszMenuName, false));
  }
}
}  // namespace

ATOM RegisterClassW(const WNDCLASSW* wc) { return RegisterFrom(wc); }
ATOM RegisterClassA(const WNDCLASSA* wc) { return RegisterFrom(wc); }
ATOM RegisterClassExW(const WNDCLASSEXW* wc) { return RegisterFrom(wc); }
ATOM RegisterClassExA(const WNDCLASSEXA* wc) { return RegisterFrom(wc); }

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  std::u16string name = ClassNameArg(className);
  Lock lock(Mutex());
  auto& v = Classes();
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!(*it)->system && SameNoCase((*it)->name, name)) {
      for (auto& [h, w] : WindowTable())
        if (w->cls == *it) return SetLastError(5 /*ERROR_ACCESS_DENIED: class still in use*/), FALSE;
      v.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  return UnregisterClassW(nux::WideArg(className), instance);
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, LPWNDCLASSW wc) {
  auto c = FindClass(ClassNameArg(className));
  if (!c) return SetLastError(ERROR_CLASS_DOES_NOT_EXIST), FALSE;
  if (wc) {
    std::memset(wc, 0, sizeof(*wc));
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->clsExtra;
    wc->cbWndExtra = c->wndExtra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    wc->lpszClassName = c->name.c_str();
  }
  return TRUE;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wc) {
  WNDCLASSW w;
  if (!GetClassInfoW(instance, nux::WideArg(className), &w)) return FALSE;
  if (wc) {
    std::memset(wc, 0, sizeof(*wc));
    wc->style = w.style;
    wc->lpfnWndProc = w.lpfnWndProc;
    wc->cbClsExtra = w.cbClsExtra;
    wc->cbWndExtra = w.cbWndExtra;
    wc->hInstance = w.hInstance;
    wc->hIcon = w.hIcon;
    wc->hCursor = w.hCursor;
    wc->hbrBackground = w.hbrBackground;
    wc->lpszClassName = className;
  }
  return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount) {
  auto w = Find(hwnd);
  RemoteWindow remote;
  if (!w && !FindRemoteWindow(hwnd, &remote)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  if (!buffer || maxCount <= 0) return 0;
  const std::u16string& name = w ? w->cls->name : remote.className;
  int n = std::min<int>(static_cast<int>(name.size()), maxCount - 1);
  std::memcpy(buffer, name.data(), n * 2);
  buffer[n] = 0;
  return n;
}

// A class name is as many bytes in the ANSI code page as it is wide characters.
int GetClassNameA(HWND hwnd, LPSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return GetClassNameW(hwnd, nullptr, maxCount);
  std::u16string wide(static_cast<size_t>(maxCount), u'\0');
  const int n = GetClassNameW(hwnd, wide.data(), maxCount);
  if (n == 0 && !IsWindow(hwnd)) return 0;  // the error is set; the buffer stays as it was
  return static_cast<int>(nux::CopyAnsiOut(std::u16string_view(wide.data(), static_cast<size_t>(n)), buffer,
                                           static_cast<size_t>(maxCount)));
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  auto w = Find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  Lock lock(Mutex());
  switch (index) {
    case GCL_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(w->cls->background);
    case GCL_HCURSOR: return reinterpret_cast<ULONG_PTR>(w->cls->cursor);
    case GCL_STYLE: return w->cls->style;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = Find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  Lock lock(Mutex());
  ULONG_PTR old = 0;
  switch (index) {
    case GCL_HBRBACKGROUND:
      old = reinterpret_cast<ULONG_PTR>(w->cls->background);
      w->cls->background = reinterpret_cast<HBRUSH>(value);
      return old;
    case GCL_HCURSOR:
      old = reinterpret_cast<ULONG_PTR>(w->cls->cursor);
      w->cls->cursor = reinterpret_cast<HCURSOR>(value);
      return old;
    case GCL_STYLE:
      old = w->cls->style;
      w->cls->style = static_cast<UINT>(value);
      return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}
