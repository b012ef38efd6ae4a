// The "Edit" control: one line or several, selection and caret, typing, the clipboard (its
// messages and keys, and the desktop's selection), the one-step undo, password and number
// styles, the text limit and the EN_ notifications.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "base/codepage.h"
#include "base/errors.h"
#include "gdi/gdi.h"
#include "memory/memory.h"
#include "ui/caret.h"
#include "ui/clipboard.h"
#include "ui/controls.h"
#include "ui/controls_internal.h"
#include "ui/cursor.h"
#include "ui/dialog.h"
#include "ui/msgbox.h"
#include "ui/sysparams.h"

using namespace nux::ui::detail;

namespace {

// Per-control state, reached through Data<EditData>(hwnd), while the text itself lives in
// Text/SetText. The selection is two indices into that text. Code that reads them clamps them to
// the text's length before use, because a text set elsewhere can be shorter than they are. When
// selStart > selEnd the selection was made leftwards.
struct EditData : ControlData {
  size_t selStart = 0;  // anchor
  size_t selEnd = 0;    // caret
  // Set by every change made through ReplaceSelection and UndoStep. Cleared by WM_SETTEXT. Read
  // and written through EM_GETMODIFY and EM_SETMODIFY.
  bool modified = false;
  // True between WM_SETFOCUS and WM_KILLFOCUS. A single-line edit draws its selection only while
  // this is true, unless it has ES_NOHIDESEL.
  bool focused = false;
  // A count of characters. ReplaceSelection and WM_SETTEXT cut text to it. WM_CREATE replaces this
  // default with one that depends on the style.
  size_t limit = 30000;
  // Pixels kept free at each side of the client area when drawing, placing the caret and mapping a
  // click to a character.
  int leftMargin = 1;
  int rightMargin = 1;
  // Only EnsureCaretVisible moves it, and only for a single-line edit. WM_SETTEXT puts it back to
  // 0.
  size_t firstVisible = 0;  // single-line: first character shown; multi-line: first line
  // The one step undo takes back (and a second undo redoes): the text and selection before it.
  bool canUndo = false;
  // The whole text before the step. UndoStep swaps it with the current text, so after an undo it
  // holds the text a second undo brings back.
  std::u16string undoText;
  size_t undoSelStart = 0, undoSelEnd = 0;
  bool typing = false;  // the last change was typing, which the next typed letter continues
};

// How a change meets the undo step: a change of its own, typing that continues the typing
// before it, or a change that cannot be undone (the undo step is dropped).
enum class Undo { Step, Typing, None };

// The ordered ends of the selection, whichever way it was made. For example, selStart 7 and selEnd
// 3 give the range [3, 7).
size_t SelMin(const EditData& d) { return std::min(d.selStart, d.selEnd); }
size_t SelMax(const EditData& d) { return std::max(d.selStart, d.selEnd); }

// Width in pixels of `s` in the control's font. The old font is restored before the DC is
// released. Without a DC it falls back to 6 pixels a character, so "abc" counts as 18.
int TextWidth(HWND hwnd, const std::u16string& s) {
  HDC dc = GetDC(hwnd);
  if (!dc) return static_cast<int>(s.size()) * 6;
  HFONT f = FontOf(hwnd);
  HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
  SIZE ext{0, 0};
  GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &ext);
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return ext.cx;
}

// A password shows one '*' for each character. All measuring and hit-testing goes through this, so
// positions match what is drawn while Text keeps the real characters.
std::u16string Shown(HWND hwnd, const std::u16string& t) {
  if (Style(hwnd) & ES_PASSWORD) return std::u16string(t.size(), u'*');
  return t;
}

// Scrolls a single-line edit so the caret is in view. A caret left of firstVisible pulls the view
// back to it. Otherwise firstVisible advances one character at a time until the text from it to
// the caret fits. Example: 6-pixel characters, avail 50, caret 20, firstVisible 0: 20 characters
// (120 px) are too wide, so it stops at 8 characters (48 px), firstVisible 12.
void EnsureCaretVisible(HWND hwnd, EditData& d) {
  if (Style(hwnd) & ES_MULTILINE) return;
  std::u16string t = Shown(hwnd, Text(hwnd));
  RECT r;
  GetClientRect(hwnd, &r);
  int avail = std::max<int>(1, r.right - r.left - d.leftMargin - d.rightMargin);
  size_t caret = std::min(d.selEnd, t.size());
  if (caret < d.firstVisible) d.firstVisible = caret;
  while (d.firstVisible < caret && TextWidth(hwnd, t.substr(d.firstVisible, caret - d.firstVisible)) > avail)
    ++d.firstVisible;
}

// Replaces the selection with `s` (already filtered); notifies EN_UPDATE and EN_CHANGE.
bool ReplaceSelection(HWND hwnd, EditData& d, std::u16string s, bool notify, Undo undo = Undo::Step) {
  // The text is read anew on each call, and the selection is clamped to it because the indices may
  // point past its end.
  std::u16string t = Text(hwnd);
  size_t a = std::min(SelMin(d), t.size()), b = std::min(SelMax(d), t.size());
  // Room left under the limit for the text kept outside the selection. Comparing first keeps the
  // unsigned subtraction from wrapping. Example: limit 10, text 8, selection 2 keeps 6, so room is
  // 4. When the kept text already reaches the limit, room is 0.
  size_t room = d.limit > t.size() - (b - a) ? d.limit - (t.size() - (b - a)) : 0;
  bool truncated = false;
  if (s.size() > room) {
    s.resize(room);
    truncated = true;
  }
  // Nothing to remove and nothing left to insert: no change, no undo step and no EN_CHANGE, only
  // EN_MAXTEXT when the insert was cut away whole.
  if (s.empty() && a == b) {
    if (truncated && notify) Notify(hwnd, EN_MAXTEXT);
    return false;
  }
  if (undo == Undo::None) {
    d.canUndo = false;
    d.undoText.clear();
  } else if (!(undo == Undo::Typing && d.typing && d.canUndo && a == b)) {
    d.canUndo = true;
    d.undoText = t;
    d.undoSelStart = d.selStart;
    d.undoSelEnd = d.selEnd;
  }
  // Any change other than typing ends the typing run, so the next typed letter starts a new step.
  d.typing = undo == Undo::Typing;
  t.replace(a, b - a, s);
  SetText(hwnd, t);
  // The caret collapses after the inserted text. Replacing "bc" in "abcd" (1..3) with "XYZ" puts
  // it at 4.
  d.selStart = d.selEnd = a + s.size();
  d.modified = true;
  // Runs after SetText, because EnsureCaretVisible measures the text as stored.
  EnsureCaretVisible(hwnd, d);
  InvalidateRect(hwnd, nullptr, TRUE);
  // Sent last, so a parent that reads the control on EN_CHANGE sees the new text and selection.
  if (notify) {
    Notify(hwnd, EN_UPDATE);
    Notify(hwnd, EN_CHANGE);
    if (truncated) Notify(hwnd, EN_MAXTEXT);
  }
  return true;
}

// Makes text fit the style. A single-line edit drops CR and LF, ES_NUMBER drops all but ASCII
// digits, and case is mapped. With both case styles set, lowercase wins because it is applied
// last. Example: single-line with ES_NUMBER turns "1\r\n2a" into "12".
std::u16string Filter(HWND hwnd, std::u16string s) {
  DWORD style = Style(hwnd);
  std::u16string out;
  for (char16_t c : s) {
    if (!(style & ES_MULTILINE) && (c == u'\r' || c == u'\n')) continue;
    if ((style & ES_NUMBER) && !(c >= u'0' && c <= u'9')) continue;
    if (style & ES_UPPERCASE) c = nux::UpperAscii(c);
    if (style & ES_LOWERCASE) c = nux::LowerAscii(c);
    out.push_back(c);
  }
  return out;
}

// Splits at LF. A CR just before it is left out of the length, and the next line starts after the
// LF. There is always at least one entry: an empty text gives (0, 0), and a trailing LF gives an
// empty last line. Example: "ab\r\ncd" gives (0, 2) and (4, 2).
std::vector<std::pair<size_t, size_t>> Lines(const std::u16string& t) {
  std::vector<std::pair<size_t, size_t>> lines;  // start, length
  size_t start = 0;
  for (size_t i = 0; i <= t.size(); ++i) {
    if (i == t.size() || t[i] == u'\n') {
      size_t end = i;
      if (end > start && t[end - 1] == u'\r') --end;
      lines.emplace_back(start, end - start);
      start = i + 1;
    }
  }
  return lines;
}

// Maps a client x to a character boundary in the shown text, measuring prefixes from firstVisible.
// It chooses the nearer boundary of the character under x. Example: 6-pixel characters and margin
// 1: x = 10 gives pos 9, between 6 and 12, a tie that keeps 1; x = 11 gives 2. Beyond the text the
// answer is its length.
size_t CharFromX(HWND hwnd, const EditData& d, int x) {
  std::u16string t = Shown(hwnd, Text(hwnd));
  int pos = x - d.leftMargin;
  size_t best = d.firstVisible;
  for (size_t i = d.firstVisible; i <= t.size(); ++i) {
    int w = TextWidth(hwnd, t.substr(d.firstVisible, i - d.firstVisible));
    if (w <= pos) best = i;
    if (w > pos) {
      int prev = TextWidth(hwnd, t.substr(d.firstVisible, i - 1 - d.firstVisible));
      if (pos - prev > w - pos) best = i;
      break;
    }
  }
  return best;
}

// Height of "Ag" in the control's font, at least 1. It is 13 when no DC is available.
int LineHeight(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  if (!dc) return 13;
  HFONT f = FontOf(hwnd);
  HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
  SIZE ext{0, 13};
  GetTextExtentPoint32W(dc, u"Ag", 2, &ext);
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return std::max<int>(1, ext.cy);
}

// Puts the caret (when the edit owns it) before the character at the selection's moving end.
void PlaceCaret(HWND hwnd, const EditData& d) {
  nux::ui::CaretState caret;
  // The caret is moved only while this edit owns it; another window's caret is left alone.
  if (!nux::ui::GetCaretState(&caret) || caret.owner != hwnd) return;
  std::u16string t = Shown(hwnd, Text(hwnd));
  size_t at = std::min(d.selEnd, t.size());
  RECT r;
  GetClientRect(hwnd, &r);
  int x = d.leftMargin, y = 0;
  if (Style(hwnd) & ES_MULTILINE) {
    auto lines = Lines(t);
    size_t line = 0;
    for (size_t i = 0; i < lines.size(); ++i)
      if (at >= lines[i].first) line = i;
    y = static_cast<int>(line) * LineHeight(hwnd);
    x += TextWidth(hwnd, t.substr(lines[line].first, at - lines[line].first));
  } else {
    size_t from = std::min(d.firstVisible, at);
    int width = TextWidth(hwnd, t.substr(from, at - from));
    if ((Style(hwnd) & 3) == ES_LEFT) {
      x += width;
    } else {
      int all = TextWidth(hwnd, t.substr(from));
      int avail = r.right - d.leftMargin - d.rightMargin;
      x += ((Style(hwnd) & 3) == ES_RIGHT ? avail - all : (avail - all) / 2) + width;
    }
  }
  // Kept inside the client width so the caret never lands outside the control.
  x = std::clamp<int>(x, 0, std::max<int>(0, r.right - 1));
  SetCaretPos(x, y);
}

// The background brush comes from CtlColor, with the static colour when the edit is read-only or
// disabled. Text is drawn inside the margins: wrapped when multi-line, otherwise from firstVisible
// with the selection drawn again on top in highlight colours, and only for left-aligned text. It
// ends with PlaceCaret, so each repaint also moves the caret.
void PaintEdit(HWND hwnd, HDC dc) {
  auto d = Data<EditData>(hwnd);
  DWORD style = Style(hwnd);
  bool readOnly = (style & ES_READONLY) || (style & WS_DISABLED);
  HBRUSH b = CtlColor(hwnd, dc, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  RECT r;
  GetClientRect(hwnd, &r);
  if (b) FillRect(dc, &r, b);
  HFONT f = FontOf(hwnd);
  HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
  // Disabled text is grey unless the colour handler chose a text colour of its own.
  if ((style & WS_DISABLED) && GetTextColor(dc) == GetSysColor(COLOR_WINDOWTEXT)) {
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  }
  SetBkMode(dc, TRANSPARENT);
  std::u16string t = Shown(hwnd, Text(hwnd));
  RECT tr{r.left + d->leftMargin, r.top, r.right - d->rightMargin, r.bottom};
  if (style & ES_MULTILINE) {
    UINT fmt = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS;
    if ((style & 3) == ES_CENTER) fmt |= DT_CENTER;
    if ((style & 3) == ES_RIGHT) fmt |= DT_RIGHT;
    DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &tr, fmt);
  } else {
    // Clamped because firstVisible can exceed a text that has since become shorter.
    std::u16string vis = t.substr(std::min(d->firstVisible, t.size()));
    UINT fmt = DT_SINGLELINE | DT_NOPREFIX;
    if ((style & 3) == ES_CENTER) fmt |= DT_CENTER;
    if ((style & 3) == ES_RIGHT) fmt |= DT_RIGHT;
    DrawTextW(dc, vis.c_str(), static_cast<int>(vis.size()), &tr, fmt);
    size_t a = SelMin(*d), e = std::min(SelMax(*d), t.size());
    if ((d->focused || (style & ES_NOHIDESEL)) && a < e && (style & 3) == ES_LEFT) {
      // A selection that begins left of the view is highlighted from firstVisible.
      size_t from = std::max(a, d->firstVisible);
      if (from < e) {
        int x0 = tr.left + TextWidth(hwnd, t.substr(d->firstVisible, from - d->firstVisible));
        int x1 = tr.left + TextWidth(hwnd, t.substr(d->firstVisible, e - d->firstVisible));
        SIZE ext{0, 0};
        // The highlight is one line of text high, measured with the control's font already
        // selected in this DC.
        GetTextExtentPoint32W(dc, u"Ag", 2, &ext);
        // Cut at the right margin so the highlight never covers it.
        RECT hr{x0, tr.top, std::min<LONG>(x1, tr.right), tr.top + ext.cy};
        Fill(dc, hr, COLOR_HIGHLIGHT);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        std::u16string part = t.substr(from, e - from);
        RECT pr{x0, tr.top, hr.right, hr.bottom};
        DrawTextW(dc, part.c_str(), static_cast<int>(part.size()), &pr, DT_SINGLELINE | DT_NOPREFIX);
      }
    }
  }
  if (old) SelectObject(dc, old);
  PlaceCaret(hwnd, *d);
}

std::u16string SelectedText(HWND hwnd, const EditData& d) {
  std::u16string t = Text(hwnd);
  // Clamped to the text, so an empty or out-of-range selection gives an empty string.
  size_t a = std::min(SelMin(d), t.size()), b = std::min(SelMax(d), t.size());
  return t.substr(a, b - a);
}

// Puts the selection on the clipboard; a password is never copied, and an empty selection
// leaves the clipboard as it was.
bool CopySelection(HWND hwnd, const EditData& d) {
  if (Style(hwnd) & ES_PASSWORD) return false;
  std::u16string text = SelectedText(hwnd, d);
  if (text.empty()) return false;
  // Room for the text and its terminator, since CF_UNICODETEXT data ends in a null.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  if (!block) return false;
  auto* p = static_cast<char16_t*>(GlobalLock(block));
  std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  GlobalUnlock(block);
  if (!OpenClipboard(hwnd)) {
    GlobalFree(block);
    return false;
  }
  EmptyClipboard();
  // On success the clipboard takes the block. Only on failure is it freed here.
  bool set = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  if (!set) GlobalFree(block);
  CloseClipboard();
  return set;
}

// What a paste puts in: one line only in a single-line edit, digits only in a number edit
// (a text with anything else is refused whole, with a beep), the case the style asks for.
bool PasteText(HWND hwnd, EditData& d, std::u16string text) {
  DWORD style = Style(hwnd);
  if (!(style & ES_MULTILINE)) {
    // Only the part before the first line break is kept, so "ab\ncd" pastes "ab", where Filter
    // alone would have joined it into "abcd".
    size_t end = text.find_first_of(u"\r\n");
    if (end != std::u16string::npos) text.resize(end);
  }
  // Checked after the cut, so "12\n3" in a single-line number edit pastes "12", while "1a" is
  // refused whole.
  if ((style & ES_NUMBER) &&
      std::any_of(text.begin(), text.end(), [](char16_t c) { return c < u'0' || c > u'9'; })) {
    MessageBeep(0xFFFFFFFF);
    return false;
  }
  text = Filter(hwnd, text);
  // A paste that filters down to nothing changes nothing and sends no notification.
  if (text.empty()) return false;
  return ReplaceSelection(hwnd, d, text, true);
}

std::u16string ClipboardText(HWND hwnd) {
  std::u16string text;
  // Empty when the clipboard cannot be opened or holds no CF_UNICODETEXT. The text is copied out
  // before the clipboard closes.
  if (!OpenClipboard(hwnd)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    const auto* p = static_cast<const char16_t*>(GlobalLock(data));
    if (p) text = p;
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

// A selection a person made is offered to the desktop as its selection (not a password's).
void OfferSelection(HWND hwnd, const EditData& d) {
  if (Style(hwnd) & ES_PASSWORD) return;
  // Passes whatever SelectedText gives, which is an empty string when nothing is selected.
  nux::ui::OfferSelectedText(SelectedText(hwnd, d));
}

// Takes back the last change, or the undo before it (the undo step swaps with the text).
bool UndoStep(HWND hwnd, EditData& d) {
  // A read-only edit, or one with no saved step, is left as it is and reports FALSE.
  if (!d.canUndo || (Style(hwnd) & ES_READONLY)) return false;
  std::u16string now = Text(hwnd);
  // The current text and selection swap with the saved ones. Example: typing "d" after "abc"
  // (caret 3) gives "abcd". Undo restores "abc" with caret 3 and saves "abcd" with caret 4, so a
  // second undo brings "abcd" back.
  size_t s = d.selStart, e = d.selEnd;
  SetText(hwnd, d.undoText);
  d.undoText = std::move(now);
  std::swap(d.undoSelStart, s);
  std::swap(d.undoSelEnd, e);
  size_t len = Text(hwnd).size();
  // The restored selection is clamped to the restored text.
  d.selStart = std::min(s, len);
  d.selEnd = std::min(e, len);
  // Cleared so the next typed letter starts a step of its own instead of joining the text just
  // restored.
  d.typing = false;
  d.modified = true;
  EnsureCaretVisible(hwnd, d);
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, EN_UPDATE);
  Notify(hwnd, EN_CHANGE);
  return true;
}

}  // namespace

namespace nux::ui::detail {

// The window procedure of the edit class. `style` is read once on entry, so a handler that changes
// the style (EM_SETREADONLY) still works with the old value during its own message.
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD style = Style(hwnd);
  switch (msg) {
    case WM_CREATE: {
      auto d = Data<EditData>(hwnd);
      // Multi-line edits get the largest 32-bit limit; single-line edits get 30000 characters.
      d->limit = (style & ES_MULTILINE) ? 0xFFFFFFFF : 30000;
      return 0;
    }
    case WM_GETDLGCODE: {
      // The dialog manager passes characters and arrow keys to every edit. A multi-line edit also
      // takes all keys, so Tab and Enter reach it as WM_CHAR instead of moving the focus or
      // pressing the default button.
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (style & ES_MULTILINE) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT: {
      auto d = Data<EditData>(hwnd);
      // The new text is filtered and cut to the limit. Selection, scrolling, the modified flag and
      // the undo step all start afresh. Only a single-line edit sends EN_UPDATE and EN_CHANGE.
      std::u16string t = lParam ? Filter(hwnd, reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
      if (t.size() > d->limit) t.resize(d->limit);
      SetText(hwnd, t);
      d->selStart = d->selEnd = 0;
      d->firstVisible = 0;
      d->modified = false;
      d->canUndo = d->typing = false;
      d->undoText.clear();
      InvalidateRect(hwnd, nullptr, TRUE);
      if (!(style & ES_MULTILINE)) {
        Notify(hwnd, EN_UPDATE);
        Notify(hwnd, EN_CHANGE);
      }
      return TRUE;
    }
    case EM_GETSEL: {
      auto d = Data<EditData>(hwnd);
      DWORD a = static_cast<DWORD>(SelMin(*d)), e = static_cast<DWORD>(SelMax(*d));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = e;
      // The exact positions go through the pointers. The return value packs both into LOWORD and
      // HIWORD, each capped at 0xFFFF, so 70000 reads as 0xFFFF.
      return MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(e, 0xFFFF));
    }
    case EM_SETSEL: {
      auto d = Data<EditData>(hwnd);
      size_t len = Text(hwnd).size();
      // Read as signed int so -1 stays -1. Start -1 drops the selection and keeps the caret. Any
      // other negative or too-large value means the end, so (0, -1) selects all. A start after the
      // end gives a leftward selection.
      long long s = static_cast<int>(wParam), e = static_cast<int>(lParam);
      if (s == -1) {
        d->selStart = d->selEnd = std::min(d->selEnd, len);
      } else {
        if (e < 0 || static_cast<size_t>(e) > len) e = static_cast<long long>(len);
        if (s < 0 || static_cast<size_t>(s) > len) s = static_cast<long long>(len);
        d->selStart = static_cast<size_t>(s);
        d->selEnd = static_cast<size_t>(e);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case EM_SCROLLCARET: {
      auto d = Data<EditData>(hwnd);
      EnsureCaretVisible(hwnd, *d);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_REPLACESEL: {
      auto d = Data<EditData>(hwnd);
      std::u16string s = lParam ? Filter(hwnd, reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
      // A nonzero wParam makes the replacement an undo step. Zero drops the existing step.
      ReplaceSelection(hwnd, *d, s, true, wParam ? Undo::Step : Undo::None);
      return 0;
    }
    case EM_GETMODIFY:
      return Data<EditData>(hwnd)->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      Data<EditData>(hwnd)->modified = wParam != 0;
      return 0;
    case EM_LIMITTEXT: {
      auto d = Data<EditData>(hwnd);
      // Zero asks for the largest limit the style allows.
      d->limit = wParam ? wParam : ((style & ES_MULTILINE) ? 0xFFFFFFFF : 0x7FFFFFFE);
      return 0;
    }
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(Data<EditData>(hwnd)->limit);
    case EM_SETREADONLY:
      SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case EM_SETMARGINS: {
      auto d = Data<EditData>(hwnd);
      // The left margin comes from LOWORD, the right from HIWORD, and only sides named in wParam
      // change.
      if (wParam & EC_LEFTMARGIN) d->leftMargin = LOWORD(lParam);
      if (wParam & EC_RIGHTMARGIN) d->rightMargin = HIWORD(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case EM_GETMARGINS: {
      auto d = Data<EditData>(hwnd);
      return MAKELONG(d->leftMargin, d->rightMargin);
    }
    case EM_GETRECT: {
      auto d = Data<EditData>(hwnd);
      RECT r;
      GetClientRect(hwnd, &r);
      r.left += d->leftMargin;
      r.right -= d->rightMargin;
      if (lParam) *reinterpret_cast<RECT*>(lParam) = r;
      return 0;
    }
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(Lines(Text(hwnd)).size());
    case EM_LINEINDEX: {
      auto lines = Lines(Text(hwnd));
      auto d = Data<EditData>(hwnd);
      int line = static_cast<int>(wParam);
      if (line == -1) {
        // Line -1 means the caret's line. A line's end counts as inside it, so a caret at the end
        // of a line belongs to that line.
        for (size_t i = 0; i < lines.size(); ++i)
          if (d->selEnd >= lines[i].first && d->selEnd <= lines[i].first + lines[i].second) return static_cast<LRESULT>(lines[i].first);
        return 0;
      }
      // A line number out of range gives -1.
      if (line < 0 || static_cast<size_t>(line) >= lines.size()) return -1;
      return static_cast<LRESULT>(lines[line].first);
    }
    case EM_LINELENGTH: {
      auto lines = Lines(Text(hwnd));
      // A negative index counts as 0. The result is the length of the line holding that character,
      // its end included.
      size_t ch = static_cast<size_t>(static_cast<int>(wParam) < 0 ? 0 : wParam);
      for (auto& l : lines)
        if (ch >= l.first && ch <= l.first + l.second) return static_cast<LRESULT>(l.second);
      return 0;
    }
    case EM_LINEFROMCHAR: {
      auto lines = Lines(Text(hwnd));
      // A negative index means the caret. The result is the first line whose end is at or after
      // the character; beyond the text it is the last line.
      size_t ch = static_cast<int>(wParam) < 0 ? Data<EditData>(hwnd)->selEnd : wParam;
      for (size_t i = 0; i < lines.size(); ++i)
        if (ch <= lines[i].first + lines[i].second) return static_cast<LRESULT>(i);
      return static_cast<LRESULT>(lines.empty() ? 0 : lines.size() - 1);
    }
    case EM_GETLINE: {
      auto lines = Lines(Text(hwnd));
      if (wParam >= lines.size() || !lParam) return 0;
      auto* buf = reinterpret_cast<char16_t*>(lParam);
      // By Win32 convention, the first WORD of the buffer gives its size in characters. Up to that
      // many characters are copied with no terminator, and their count is returned.
      size_t room = *reinterpret_cast<WORD*>(lParam);
      std::u16string t = Text(hwnd).substr(lines[wParam].first, lines[wParam].second);
      size_t n = std::min(room, t.size());
      std::memcpy(buf, t.data(), n * 2);
      return static_cast<LRESULT>(n);
    }
    case EM_GETFIRSTVISIBLELINE:
      return (style & ES_MULTILINE) ? static_cast<LRESULT>(Data<EditData>(hwnd)->firstVisible) : static_cast<LRESULT>(Data<EditData>(hwnd)->firstVisible);
    case EM_CANUNDO:
      return Data<EditData>(hwnd)->canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER: {
      auto d = Data<EditData>(hwnd);
      d->canUndo = d->typing = false;
      d->undoText.clear();
      return 0;
    }
    case EM_UNDO:
    case WM_UNDO:
      return UndoStep(hwnd, *Data<EditData>(hwnd)) ? TRUE : FALSE;
    case WM_COPY:
      CopySelection(hwnd, *Data<EditData>(hwnd));
      return 0;
    case WM_CUT: {
      // Copied, then deleted; a read-only edit or a password keeps its text.
      auto d = Data<EditData>(hwnd);
      // The text is deleted only when the copy succeeded, so an empty selection, a password or a
      // read-only edit keeps its text.
      if (!(style & ES_READONLY) && CopySelection(hwnd, *d)) ReplaceSelection(hwnd, *d, u"", true);
      return 0;
    }
    case WM_CLEAR: {
      auto d = Data<EditData>(hwnd);
      if (!(style & ES_READONLY)) ReplaceSelection(hwnd, *d, u"", true);
      return 0;
    }
    case WM_PASTE: {
      if (style & ES_READONLY) return 0;
      std::u16string text = ClipboardText(hwnd);
      PasteText(hwnd, *Data<EditData>(hwnd), std::move(text));
      return 0;
    }
    case WM_CHAR: {
      auto d = Data<EditData>(hwnd);
      char16_t c = static_cast<char16_t>(wParam);
      // The clipboard's control keys: Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+Z.
      switch (c) {
        // Handled before the read-only check, so Ctrl+C copies from a read-only edit. Paste and
        // cut check read-only in their own handlers, and undo checks it in UndoStep.
        case 0x03: SendMessageW(hwnd, WM_COPY, 0, 0); return 0;
        case 0x18: SendMessageW(hwnd, WM_CUT, 0, 0); return 0;
        case 0x16: SendMessageW(hwnd, WM_PASTE, 0, 0); return 0;
        case 0x1A: SendMessageW(hwnd, WM_UNDO, 0, 0); return 0;
        default: break;
      }
      if (style & ES_READONLY) return 0;
      // Backspace with no selection first selects the character left of the caret. At position 0
      // nothing happens.
      if (c == 0x08) {
        if (SelMin(*d) == SelMax(*d)) {
          if (d->selEnd == 0) return 0;
          d->selStart = d->selEnd - 1;
        }
        ReplaceSelection(hwnd, *d, u"", true);
        return 0;
      }
      if (c == u'\r') {
        // Enter adds CR LF only in a multi-line edit. Lines leaves the CR out of line lengths.
        if (style & ES_MULTILINE) ReplaceSelection(hwnd, *d, u"\r\n", true);
        return 0;
      }
      // Other control characters are ignored. Tab is typed only in a multi-line edit.
      if (c < 0x20 && c != u'\t') return 0;
      if (c == u'\t' && !(style & ES_MULTILINE)) return 0;
      std::u16string s = Filter(hwnd, std::u16string(1, c));
      if (!s.empty()) ReplaceSelection(hwnd, *d, s, true, Undo::Typing);
      return 0;
    }
    case WM_KEYDOWN: {
      auto d = Data<EditData>(hwnd);
      // The high bit of GetKeyState means the key is down.
      bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
      size_t len = Text(hwnd).size();
      size_t caret = d->selEnd;
      // The clipboard's older keys: Ctrl+Insert copies, Shift+Insert pastes, Shift+Delete cuts.
      if (wParam == VK_INSERT && (ctrl || shift)) {
        SendMessageW(hwnd, ctrl ? WM_COPY : WM_PASTE, 0, 0);
        return 0;
      }
      if (wParam == VK_DELETE && shift && !ctrl) {
        SendMessageW(hwnd, WM_CUT, 0, 0);
        return 0;
      }
      switch (wParam) {
        // The caret moves over the whole text without regard to lines. Shift keeps the anchor, so
        // the move extends the selection.
        case VK_LEFT: caret = caret > 0 ? caret - 1 : 0; break;
        case VK_RIGHT: caret = std::min(len, caret + 1); break;
        case VK_HOME: caret = 0; break;
        case VK_END: caret = len; break;
        case VK_DELETE:
          if (style & ES_READONLY) return 0;
          if (SelMin(*d) == SelMax(*d)) {
            if (d->selEnd >= len) return 0;
            // Delete with no selection selects the character after the caret. This works because
            // selStart equals selEnd here.
            d->selEnd = d->selStart + 1;
          }
          ReplaceSelection(hwnd, *d, u"", true);
          return 0;
        default:
          return DefWindowProcW(hwnd, msg, wParam, lParam);
      }
      d->selEnd = caret;
      if (!shift) d->selStart = caret;
      d->typing = false;
      // A selection extended with Shift is offered to the desktop.
      if (shift) OfferSelection(hwnd, *d);
      EnsureCaretVisible(hwnd, *d);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      auto d = Data<EditData>(hwnd);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // The click sets the caret, and Shift keeps the anchor. Capture lets a drag continue outside
      // the control.
      size_t at = CharFromX(hwnd, *d, GET_X_LPARAM(lParam));
      d->selEnd = at;
      if (!(wParam & MK_SHIFT)) d->selStart = at;
      d->typing = false;
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_MOUSEMOVE:
      // A drag moves only the caret end, and only while captured with the left button down.
      if (GetCapture() == hwnd && (wParam & MK_LBUTTON)) {
        auto d = Data<EditData>(hwnd);
        d->selEnd = CharFromX(hwnd, *d, GET_X_LPARAM(lParam));
        EnsureCaretVisible(hwnd, *d);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd) {
        ReleaseCapture();
        // The finished drag's selection is offered to the desktop.
        OfferSelection(hwnd, *Data<EditData>(hwnd));
      }
      return 0;
    case WM_MBUTTONDOWN: {
      // The X habit: the middle button pastes the desktop's selection where it is clicked.
      auto d = Data<EditData>(hwnd);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (style & ES_READONLY) return 0;
      std::u16string text;
      if (!nux::ui::GetSelectedText(&text)) return 0;
      // The caret goes to the click, and the desktop's selection is inserted there under
      // PasteText's rules.
      d->selStart = d->selEnd = CharFromX(hwnd, *d, GET_X_LPARAM(lParam));
      d->typing = false;
      PasteText(hwnd, *d, std::move(text));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_SETFOCUS: {
      Data<EditData>(hwnd)->focused = true;
      // The caret is the edit's while it has the focus.
      RECT r;
      GetClientRect(hwnd, &r);
      // A caret 1 pixel wide and one line high, held between 1 and the client height.
      CreateCaret(hwnd, nullptr, 1, std::clamp<int>(LineHeight(hwnd), 1, std::max<int>(1, r.bottom - r.top)));
      PlaceCaret(hwnd, *Data<EditData>(hwnd));
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS: {
      Data<EditData>(hwnd)->focused = false;
      nux::ui::CaretState caret;
      // Destroyed only if the caret is still this edit's.
      if (nux::ui::GetCaretState(&caret) && caret.owner == hwnd) DestroyCaret();
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    }
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        // The I-beam is shown over the client area only; other hit-test areas go to the default
        // handling.
        SetCursor(LoadCursorW(nullptr, IDC_IBEAM));
        return TRUE;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_ENABLE:
    case WM_STYLECHANGED:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      // PaintEdit fills the background itself, so erasing here would only paint it twice.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintEdit(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace nux::ui::detail
