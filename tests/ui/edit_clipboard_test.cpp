// The edit control with the clipboard, through the keyboard and the mouse as a person uses
// them: the clipboard keys, the clipboard messages, what a paste takes in each kind of edit,
// the one-step undo, and the desktop's selection pasted with the middle button.
#include <cstring>
#include <initializer_list>
#include <string>

#include "memory/memory.h"
#include "ui/clipboard.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

void PutOnClipboard(const std::u16string& text) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
  std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * 2);
  GlobalUnlock(h);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, h);
  CloseClipboard();
}

std::u16string OnClipboard() {
  std::u16string out = u"(nothing)";
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    out = static_cast<const char16_t*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

std::u16string TextOf(HWND h) {
  char16_t buf[512] = {};
  GetWindowTextW(h, buf, 512);
  return buf;
}

// Presses `key` with the modifiers held, through the input queue as a keyboard does.
void Chord(std::initializer_list<UINT> mods, UINT key) {
  for (UINT m : mods) nux::testing::KeyDown(m);
  nux::testing::KeyPress(key);
  for (UINT m : mods) nux::testing::KeyUp(m);
  nux::testing::PumpMessages();
}

class EditClipboard : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    parent_ = Top(0, 0, 400, 300, WS_POPUP | WS_VISIBLE);
    Rec().handlers[parent_] = [this](HWND, UINT m, WPARAM w, LPARAM, LRESULT*) {
      if (m == WM_COMMAND && HIWORD(w) == EN_CHANGE) ++changes_;
      return false;
    };
    PutOnClipboard(u"(before)");
  }
  void TearDown() override {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    UiTest::TearDown();
  }
  HWND Make(DWORD style, const char16_t* text, int y = 10) {
    HWND e = CreateWindowExW(0, u"Edit", text, WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, y, 300, 24, parent_,
                             reinterpret_cast<HMENU>(7), nullptr, nullptr);
    SetFocus(e);
    nux::testing::PumpMessages();
    return e;
  }
  HWND parent_ = nullptr;
  int changes_ = 0;
};

TEST_F(EditClipboard, ClipboardKeysCopyCutAndPasteTheSelection) {
  struct Case {
    const char* name;
    std::initializer_list<UINT> mods;
    UINT key;
    const char16_t* text;      // after the key
    const char16_t* clipboard;  // after the key
  } cases[] = {
      {"Ctrl+C", {VK_CONTROL}, 'C', u"Grüße aus Köln", u"Köln"},
      {"Ctrl+Insert", {VK_CONTROL}, VK_INSERT, u"Grüße aus Köln", u"Köln"},
      {"Ctrl+X", {VK_CONTROL}, 'X', u"Grüße aus ", u"Köln"},
      {"Shift+Delete", {VK_SHIFT}, VK_DELETE, u"Grüße aus ", u"Köln"},
      {"Ctrl+V", {VK_CONTROL}, 'V', u"Grüße aus Straße", u"Straße"},
      {"Shift+Insert", {VK_SHIFT}, VK_INSERT, u"Grüße aus Straße", u"Straße"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND e = Make(ES_AUTOHSCROLL, u"Grüße aus Köln");
    // "Straße" waits on the clipboard for the pastes; the copies replace it.
    PutOnClipboard(u"Straße");
    // The last word selected from the keyboard: End, then Shift+Left four times.
    Chord({}, VK_END);
    for (int i = 0; i < 4; ++i) Chord({VK_SHIFT}, VK_LEFT);
    changes_ = 0;
    Chord(c.mods, c.key);
    EXPECT_EQ(TextOf(e), c.text);
    EXPECT_EQ(OnClipboard(), c.clipboard);
    EXPECT_EQ(changes_, std::u16string(c.text) == u"Grüße aus Köln" ? 0 : 1);
    DestroyWindow(e);
  }
}

TEST_F(EditClipboard, ReadOnlyAndPasswordEditsKeepTheirText) {
  struct Case {
    const char* name;
    DWORD style;
    UINT msg;
    const char16_t* text;
    const char16_t* clipboard;
  } cases[] = {
      // A read-only edit copies, and neither cuts, clears nor pastes.
      {"read-only copy", ES_READONLY, WM_COPY, u"Sirius", u"Sirius"},
      {"read-only cut", ES_READONLY, WM_CUT, u"Sirius", u"(before)"},
      {"read-only clear", ES_READONLY, WM_CLEAR, u"Sirius", u"(before)"},
      {"read-only paste", ES_READONLY, WM_PASTE, u"Sirius", u"(before)"},
      // A password is never copied, nor cut away into the clipboard.
      {"password copy", ES_PASSWORD, WM_COPY, u"Sirius", u"(before)"},
      {"password cut", ES_PASSWORD, WM_CUT, u"Sirius", u"(before)"},
      {"password paste", ES_PASSWORD, WM_PASTE, u"(before)", u"(before)"},
      // WM_CUT copies before it deletes; WM_CLEAR only deletes.
      {"cut", 0, WM_CUT, u"", u"Sirius"},
      {"clear", 0, WM_CLEAR, u"", u"(before)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutOnClipboard(u"(before)");
    HWND e = Make(ES_AUTOHSCROLL | c.style, u"Sirius");
    SendMessageW(e, EM_SETSEL, 0, -1);
    SendMessageW(e, c.msg, 0, 0);
    EXPECT_EQ(TextOf(e), c.text);
    EXPECT_EQ(OnClipboard(), c.clipboard);
    DestroyWindow(e);
  }
}

TEST_F(EditClipboard, APasteTakesWhatTheEditAllows) {
  struct Case {
    const char* name;
    DWORD style;
    int limit;  // 0: the default
    const char16_t* clipboard;
    const char16_t* text;  // pasted between the two characters of "xy" (of "12" in a number edit)
  } cases[] = {
      {"one line: up to the first line break", ES_AUTOHSCROLL, 0, u"Wega\r\nDeneb", u"xWegay"},
      {"one line: a bare LF ends it too", ES_AUTOHSCROLL, 0, u"Atair\nDeneb", u"xAtairy"},
      {"several lines: every line", ES_MULTILINE, 0, u"Wega\r\nDeneb", u"xWega\r\nDeneby"},
      {"number: digits", ES_NUMBER, 0, u"2026", u"120262"},
      {"number: anything else refused whole", ES_NUMBER, 0, u"20a26", u"12"},
      {"limit: cut at the limit", ES_AUTOHSCROLL, 5, u"Beteigeuze", u"xBety"},
      {"empty clipboard: nothing", ES_AUTOHSCROLL, 0, u"", u"xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutOnClipboard(c.clipboard);
    HWND e = Make(c.style, (c.style & ES_NUMBER) ? u"12" : u"xy");
    if (c.limit) SendMessageW(e, EM_LIMITTEXT, WPARAM(c.limit), 0);
    SendMessageW(e, EM_SETSEL, 1, 1);
    Chord({VK_CONTROL}, 'V');
    EXPECT_EQ(TextOf(e), c.text);
    DestroyWindow(e);
  }
}

TEST_F(EditClipboard, UndoTakesBackTheLastChangeAndASecondUndoRedoesIt) {
  HWND e = Make(ES_AUTOHSCROLL, u"");
  SetWindowTextW(e, u"Mond");
  EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));  // setting the text leaves nothing to undo
  Chord({}, VK_END);
  nux::testing::TypeText(u" und Sterne");
  nux::testing::PumpMessages();
  ASSERT_EQ(TextOf(e), u"Mond und Sterne");
  EXPECT_TRUE(SendMessageW(e, EM_CANUNDO, 0, 0));
  // The typing is one step.
  Chord({VK_CONTROL}, 'Z');
  EXPECT_EQ(TextOf(e), u"Mond");
  Chord({VK_CONTROL}, 'Z');
  EXPECT_EQ(TextOf(e), u"Mond und Sterne");
  // A cut is a step of its own, after which typing starts a new one.
  SendMessageW(e, EM_SETSEL, 0, 5);
  Chord({VK_CONTROL}, 'X');
  nux::testing::TypeText(u"Viele ");
  nux::testing::PumpMessages();
  ASSERT_EQ(TextOf(e), u"Viele und Sterne");
  SendMessageW(e, EM_UNDO, 0, 0);
  EXPECT_EQ(TextOf(e), u"und Sterne");
  // A change that asks not to be undone drops the step.
  SendMessageW(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"!"));
  EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));
  EXPECT_FALSE(SendMessageW(e, EM_UNDO, 0, 0));
}

TEST_F(EditClipboard, TheMiddleButtonPastesWhatWasLastSelectedWhereItClicks) {
  HWND from = Make(ES_AUTOHSCROLL, u"Orion und Kassiopeia", 10);
  HWND to = Make(ES_AUTOHSCROLL, u"", 60);
  SetWindowTextW(to, u"AB");
  // A selection made with the mouse (a drag over the first word) is the desktop's selection.
  RECT r{};
  GetWindowRect(from, &r);
  nux::testing::Drag(POINT{r.left + 3, r.top + 12}, POINT{r.left + 200, r.top + 12});
  nux::testing::PumpMessages();
  DWORD a = 0, b = 0;
  SendMessageW(from, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  ASSERT_LT(a, b);
  std::u16string selected = TextOf(from).substr(a, b - a);
  std::u16string got;
  ASSERT_TRUE(nux::ui::GetSelectedText(&got));
  EXPECT_EQ(got, selected);
  // The clipboard is not the selection.
  EXPECT_EQ(OnClipboard(), u"(before)");
  // A middle click at the far left of the other edit puts it before "AB".
  GetWindowRect(to, &r);
  nux::testing::Click(r.left + 2, r.top + 12, nux::testing::Button::Middle);
  nux::testing::PumpMessages();
  EXPECT_EQ(TextOf(to), selected + u"AB");
  EXPECT_EQ(GetFocus(), to);
}

}  // namespace
