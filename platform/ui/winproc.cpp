// Calling window procedures: a message handed to a procedure of the other character set has its
// text arguments converted between the A (Windows-1252) and W (UTF-16) forms on the way.
#include <algorithm>
#include <cstring>
#include <optional>

#include "base/codepage.h"
#include "ui/wm_internal.h"

namespace nux::ui::detail {
namespace {

// Converts a message's arguments between the A and W forms for the few messages that carry text.
struct Converted {
  WPARAM wParam;
  LPARAM lParam;
  std::string ansi;
  std::u16string wide;
  CREATESTRUCTA csa{};
  CREATESTRUCTW csw{};
  std::string ansiName, ansiClass;
  std::optional<nux::WideArg> wideName, wideClass;
  std::vector<char> abuf;
  std::vector<char16_t> wbuf;
};

}  // namespace

// Messages other than WM_SETTEXT, EM_REPLACESEL (0x00C2), WM_GETTEXT, WM_CHAR, WM_SYSCHAR,
// WM_CREATE and WM_NCCREATE, and those with a null text pointer, reach the procedure unchanged;
// the converted text lives in `c` until the call returns.
LRESULT CallProcWith(WNDPROC proc, bool procAnsi, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool argsAnsi) {
  if (!proc) return 0;
  // When the procedure and the arguments share a character set, the arguments pass through as they
  // are.
  if (procAnsi == argsAnsi) return proc(hwnd, msg, wParam, lParam);
  Converted c;
  c.wParam = wParam;
  c.lParam = lParam;
  switch (msg) {
    case WM_SETTEXT:
    case 0x00C2: /* EM_REPLACESEL */
      if (!lParam) break;
      if (argsAnsi) {
        c.wide = nux::AnsiToWide(reinterpret_cast<LPCSTR>(lParam));
        return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(c.wide.c_str()));
      } else {
        c.ansi = nux::WideToAnsi(reinterpret_cast<LPCWSTR>(lParam));
        return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(c.ansi.c_str()));
      }
    case WM_GETTEXT: {
      // With no buffer or a zero size, nothing is converted and the procedure's own answer is
      // returned.
      if (!lParam || wParam == 0) return proc(hwnd, msg, wParam, lParam);
      size_t n = wParam;
      if (argsAnsi) {
        // The caller wants 8-bit text from a wide procedure.
        c.wbuf.assign(n, 0);
        // The wide procedure's result is not used; the returned count is what CopyAnsiOut reports
        // for the `n`-byte caller buffer.
        proc(hwnd, msg, n, reinterpret_cast<LPARAM>(c.wbuf.data()));
        return static_cast<LRESULT>(nux::CopyAnsiOut(c.wbuf.data(), reinterpret_cast<LPSTR>(lParam), n));
      } else {
        // The 8-bit buffer holds n*2+1 zeroed bytes, so its text always ends in a zero; for n = 10
        // it is 21 bytes.
        c.abuf.assign(n * 2 + 1, 0);
        proc(hwnd, msg, n, reinterpret_cast<LPARAM>(c.abuf.data()));
        std::u16string wtxt = nux::AnsiToWide(std::string(c.abuf.data()));
        // At most n-1 units are copied to leave room for the terminator: with n = 5 and the text
        // "hello world", 4 units are copied, a zero is written at index 4, and 4 is returned.
        size_t k = std::min(wtxt.size(), n - 1);
        std::memcpy(reinterpret_cast<char16_t*>(lParam), wtxt.data(), k * 2);
        reinterpret_cast<char16_t*>(lParam)[k] = 0;
        return static_cast<LRESULT>(k);
      }
    }
    case WM_CHAR:
    case WM_SYSCHAR:
      if (argsAnsi) {
        // Only the low byte of wParam is the character; a conversion that yields nothing passes 0.
        char ch = static_cast<char>(wParam & 0xFF);
        std::u16string w = nux::AnsiToWide(std::string(1, ch));
        return proc(hwnd, msg, w.empty() ? 0 : w[0], lParam);
      } else {
        std::string a = nux::WideToAnsi(std::u16string(1, static_cast<char16_t>(wParam)));
        // The unsigned char cast keeps bytes above 0x7F positive (0xE9 stays 233).
        return proc(hwnd, msg, a.empty() ? 0 : static_cast<unsigned char>(a[0]), lParam);
      }
    case WM_CREATE:
    case WM_NCCREATE:
      if (!lParam) break;
      if (argsAnsi) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // The struct is copied whole, and then only the name and class pointers are replaced with
        // converted strings.
        std::memcpy(&c.csw, cs, sizeof(c.csw));
        c.csw.lpszName = c.wideName.emplace(cs->lpszName).get();
        c.csw.lpszClass = c.wideClass.emplace(cs->lpszClass).get();
        return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(&c.csw));
      } else {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        std::memcpy(&c.csa, cs, sizeof(c.csa));
        if (cs->lpszName) {
          c.ansiName = nux::WideToAnsi(cs->lpszName);
          c.csa.lpszName = c.ansiName.c_str();
        }
        // A class given as an atom is not a string, so it is passed on as it is.
        if (cs->lpszClass && !IS_INTRESOURCE(cs->lpszClass)) {
          c.ansiClass = nux::WideToAnsi(cs->lpszClass);
          c.csa.lpszClass = c.ansiClass.c_str();
        }
        return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(&c.csa));
      }
    default:
      break;
  }
  return proc(hwnd, msg, wParam, lParam);
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool argsAnsi) {
  WindowPtr w = Find(hwnd);
  if (!w) return 0;
  WNDPROC proc;
  bool ansi;
  {
    // The procedure and its character set are read under the lock and the lock is released before
    // the call, since the lock is never held while a window procedure runs.
    Lock lock(Mutex());
    proc = w->proc;
    ansi = w->ansi;
  }
  // Hooks see the arguments in the caller's form, before any conversion.
  RunMessageHooks(hwnd, msg, wParam, lParam);
  return CallProcWith(proc, ansi, hwnd, msg, wParam, lParam, argsAnsi);
}
}  // namespace nux::ui::detail
