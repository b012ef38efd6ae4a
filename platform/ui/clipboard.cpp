// The clipboard: who has it open, the text it holds, and the desktop's clipboard behind it.
#include "ui/clipboard.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/errors.h"
#include "memory/memory.h"
#include "process/process.h"
#include "ui/screen.h"

namespace {

// Longest text the clipboard takes from a block or from the desktop (characters).
constexpr size_t kMaxText = 64u << 20;

struct Clipboard {
  std::mutex m;
  DWORD openThread = 0;  // 0: closed
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  std::optional<std::u16string> text;  // what the store holds (no screen)
  bool changed = false;                // set since it was opened: the desktop gets it at close
  std::vector<HGLOBAL> handed;         // the blocks given to it, freed when it is emptied
  std::vector<HGLOBAL> lent;           // the blocks it handed out, freed when it closes
};

Clipboard& C() {
  static auto* c = new Clipboard();
  return *c;
}

bool OpenedByMe(Clipboard& c) { return c.openThread != 0 && c.openThread == GetCurrentThreadId(); }

void FreeHanded(Clipboard& c) {
  for (HGLOBAL h : c.handed) GlobalFree(h);
  c.handed.clear();
}

// The text a block holds in the format, up to its first NUL and its size.
std::optional<std::u16string> TextOfBlock(UINT format, HANDLE data) {
  auto h = static_cast<HGLOBAL>(data);
  SIZE_T size = GlobalSize(h);
  const void* p = GlobalLock(h);
  if (!p) return std::nullopt;
  std::u16string text;
  if (format == CF_UNICODETEXT) {
    const auto* s = static_cast<const char16_t*>(p);
    size_t n = 0, max = std::min<size_t>(size / 2, kMaxText);
    while (n < max && s[n]) ++n;
    text.assign(s, n);
  } else {
    const auto* s = static_cast<const char*>(p);
    size_t n = 0, max = std::min<size_t>(size, kMaxText);
    while (n < max && s[n]) ++n;
    text = nux::AnsiToWide(std::string_view(s, n));
  }
  GlobalUnlock(h);
  return text;
}

HGLOBAL BlockOf(UINT format, const std::u16string& text) {
  if (format == CF_UNICODETEXT) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (text.size() + 1) * 2);
    if (!h) return nullptr;
    std::memcpy(GlobalLock(h), text.data(), text.size() * 2);
    GlobalUnlock(h);
    return h;
  }
  std::string ansi = nux::WideToAnsi(text);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ansi.size() + 1);
  if (!h) return nullptr;
  std::memcpy(GlobalLock(h), ansi.data(), ansi.size());
  GlobalUnlock(h);
  return h;
}

// Text for the desktop, whose lines end in LF, from ours, which end in CR LF.
std::string ForDesktop(const std::u16string& text) {
  std::u16string lf;
  lf.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) lf.push_back(text[i]);
  return nux::ToUtf8(lf);
}

// The desktop's text with our line ends (a lone LF or CR becomes CR LF), at most kMaxText long.
std::u16string FromDesktop(std::string utf8) {
  if (utf8.size() > kMaxText) utf8.resize(kMaxText);
  std::u16string in = nux::FromUtf8(utf8), out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size() && out.size() < kMaxText; ++i) {
    if (in[i] == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n') {
      out += u"\r\n";
      ++i;
    } else if (in[i] == u'\n' || in[i] == u'\r') {
      out += u"\r\n";
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

// What the clipboard holds now: the desktop's text with a screen, else the store's.
std::optional<std::u16string> Current(Clipboard& c) {
  nux::ui::Screen* screen = nux::ui::CurrentScreen();
  if (screen && !c.changed) {
    std::string utf8;
    if (!screen->GetClipboardText(&utf8)) return std::nullopt;
    return FromDesktop(std::move(utf8));
  }
  return c.text;
}

// The selection's text without a screen (what an edit last offered).
struct Selected {
  std::mutex m;
  std::u16string text;
};
Selected& Sel() {
  static auto* s = new Selected();
  return *s;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  Clipboard& c = C();
  std::lock_guard<std::mutex> g(c.m);
  if (c.openThread != 0 && c.openThread != GetCurrentThreadId()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  c.openThread = GetCurrentThreadId();
  c.openWindow = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  Clipboard& c = C();
  std::lock_guard<std::mutex> g(c.m);
  if (!OpenedByMe(c)) return SetLastError(ERROR_CLIPBOARD_NOT_OPEN), FALSE;
  nux::ui::Screen* screen = nux::ui::CurrentScreen();
  if (c.changed && screen) {
    // The desktop's clipboard takes the text; the store keeps it too, for a desktop that
    // refuses it.
    screen->SetClipboardText(c.text ? ForDesktop(*c.text) : std::string());
  }
  for (HGLOBAL h : c.lent) GlobalFree(h);
  c.lent.clear();
  c.changed = false;
  c.openThread = 0;
  c.openWindow = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  Clipboard& c = C();
  std::lock_guard<std::mutex> g(c.m);
  if (!OpenedByMe(c)) return SetLastError(ERROR_CLIPBOARD_NOT_OPEN), FALSE;
  FreeHanded(c);
  c.text.reset();
  c.changed = true;
  c.owner = c.openWindow;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Clipboard& c = C();
  std::lock_guard<std::mutex> g(c.m);
  if (!OpenedByMe(c)) return SetLastError(ERROR_CLIPBOARD_NOT_OPEN), nullptr;
  if ((format != CF_TEXT && format != CF_UNICODETEXT) || !data) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  std::optional<std::u16string> text = TextOfBlock(format, data);
  if (!text) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  c.text = std::move(text);
  c.changed = true;
  c.handed.push_back(static_cast<HGLOBAL>(data));
  return data;
}

HANDLE GetClipboardData(UINT format) {
  Clipboard& c = C();
  std::lock_guard<std::mutex> g(c.m);
  if (!OpenedByMe(c)) return SetLastError(ERROR_CLIPBOARD_NOT_OPEN), nullptr;
  if (format != CF_TEXT && format != CF_UNICODETEXT) return nullptr;
  std::optional<std::u16string> text = Current(c);
  if (!text) return nullptr;
  HGLOBAL h = BlockOf(format, *text);
  if (h) c.lent.push_back(h);
  return h;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  if (format != CF_TEXT && format != CF_UNICODETEXT) return FALSE;
  Clipboard& c = C();
  std::lock_guard<std::mutex> g(c.m);
  nux::ui::Screen* screen = nux::ui::CurrentScreen();
  if (screen && !c.changed) return screen->HasClipboardText() ? TRUE : FALSE;
  return c.text ? TRUE : FALSE;
}

HWND GetClipboardOwner() {
  Clipboard& c = C();
  std::lock_guard<std::mutex> g(c.m);
  return c.owner;
}

namespace nux::ui {

void OfferSelectedText(const std::u16string& text) {
  if (text.empty()) return;
  std::u16string kept = text.substr(0, std::min(text.size(), kMaxText));
  {
    Selected& s = Sel();
    std::lock_guard<std::mutex> g(s.m);
    s.text = kept;
  }
  if (Screen* screen = CurrentScreen()) screen->SetSelectedText(ForDesktop(kept));
}

bool GetSelectedText(std::u16string* text) {
  if (Screen* screen = CurrentScreen()) {
    std::string utf8;
    if (!screen->GetSelectedText(&utf8)) return false;
    *text = FromDesktop(std::move(utf8));
    return !text->empty();
  }
  Selected& s = Sel();
  std::lock_guard<std::mutex> g(s.m);
  *text = s.text;
  return !text->empty();
}

}  // namespace nux::ui
