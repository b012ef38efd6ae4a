// Window classes, creation and destruction order, the non-client model, SetWindowPos,
// ShowWindow, z-order and the relation calls.
#include <algorithm>

#include "base/errors.h"
#include "gdi/gdi.h"
#include "process/process.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// Each test builds on the shared UiTest fixture; the tests below use its Top and Child to create
// windows and its recorder, Rec(), to read the messages they received or to answer them through
// handlers keyed by window or through any.
class Windows : public UiTest {};

TEST_F(Windows, ClassRegistrationRejectsDuplicatesIgnoringCase) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"MyClass";
  // Class names compare without regard to case, so the second registration under an all-capital
  // spelling fails and sets ERROR_CLASS_ALREADY_EXISTS.
  ATOM a = RegisterClassW(&wc);
  EXPECT_NE(a, 0);
  wc.lpszClassName = u"MYCLASS";
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  // The atom is passed in place of a name by casting the small integer to a pointer; the class
  // found this way still reports the name in the case it was registered with.
  HWND h = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(a)), u"x", WS_POPUP, 0, 0, 10, 10,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  char16_t name[32];
  GetClassNameW(h, name, 32);
  EXPECT_EQ(std::u16string(name), u"MyClass");
  // Unregistering fails while a window of the class exists and succeeds after it is destroyed;
  // after that, creating by the name returns null and sets the error checked below.
  EXPECT_FALSE(UnregisterClassW(u"myclass", nullptr));  // still in use
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClassW(u"myclass", nullptr));
  EXPECT_EQ(CreateWindowExW(0, u"MyClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), 1407u);
}

TEST_F(Windows, CreationSendsTheMessagesInWindowsOrder) {
  HWND h = Top(10, 20, 200, 100, WS_POPUP | WS_VISIBLE);
  ASSERT_NE(h, nullptr);
  std::vector<UINT> got = Rec().Messages(h);
  // The order is fixed only for the first seven messages; activation and focus messages come
  // later, so they are checked only by their order relative to each other.
  std::vector<UINT> prefix = {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING};
  ASSERT_GE(got.size(), prefix.size());
  EXPECT_EQ(std::vector<UINT>(got.begin(), got.begin() + prefix.size()), prefix);
  auto at = [&](UINT m) { return std::find(got.begin(), got.end(), m) - got.begin(); };
  // at() returns a message's first position, or got.size() when it is absent.
  EXPECT_LT(at(WM_NCACTIVATE), at(WM_ACTIVATE));
  EXPECT_LT(at(WM_ACTIVATE), at(WM_SETFOCUS));
  EXPECT_EQ(got.back(), static_cast<UINT>(WM_WINDOWPOSCHANGED));
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), h);
  EXPECT_TRUE(IsWindowVisible(h));
}

TEST_F(Windows, CreateReturningMinusOneFailsAndDestroys) {
  // Setting any answers WM_CREATE for every window with -1, which makes the creation fail.
  Rec().any = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m == WM_CREATE) {
      *r = -1;
      return true;
    }
    return false;
  };
  // The failed creation returns null yet still destroys the half-made window, so both destroy
  // messages arrive exactly once.
  EXPECT_EQ(Top(0, 0, 10, 10), nullptr);
  EXPECT_EQ(Rec().Count(WM_DESTROY), 1u);
  EXPECT_EQ(Rec().Count(WM_NCDESTROY), 1u);
}

TEST_F(Windows, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst) {
  HWND top = Top(0, 0, 100, 100);
  HWND a = Child(top, 1, 0, 0, 10, 10);
  HWND b = Child(a, 2, 0, 0, 5, 5);
  // Clearing the log drops the creation messages, so seq holds only what DestroyWindow sends.
  Rec().log.clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> seq;
  for (auto& r : Rec().log)
    if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY) seq.emplace_back(r.hwnd, r.msg);
  // WM_DESTROY goes down the tree from the parent, and WM_NCDESTROY comes back up from the deepest
  // child, so the parent's memory is freed last.
  std::vector<std::pair<HWND, UINT>> expect = {{top, WM_DESTROY}, {a, WM_DESTROY},    {b, WM_DESTROY},
                                               {b, WM_NCDESTROY}, {a, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(seq, expect);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(b));
}

TEST_F(Windows, ClientAreaFollowsTheStyles) {
  struct Case {
    DWORD style, ex;
    // The client rectangle of a 200 by 100 window, as offsets from its top-left corner; for
    // example WS_BORDER takes 1 pixel per side, giving 1,1 to 199,99, and WS_CAPTION adds 19
    // caption pixels above its 3-pixel frame, giving a top of 22.
    RECT client;  // relative to the window's corner
  } cases[] = {
      {WS_POPUP, 0, {0, 0, 200, 100}},
      {WS_POPUP | WS_BORDER, 0, {1, 1, 199, 99}},
      {WS_POPUP | WS_DLGFRAME, 0, {3, 3, 197, 97}},
      {WS_POPUP | WS_THICKFRAME, 0, {4, 4, 196, 96}},
      {WS_POPUP | WS_CAPTION, 0, {3, 22, 197, 97}},
      {WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, {4, 23, 196, 96}},
      {WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 198, 98}},
      {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {0, 0, 184, 84}},
      {WS_OVERLAPPED, 0, {3, 22, 197, 97}},  // overlapped windows always get a caption
  };
  for (auto& c : cases) {
    HWND h = Top(50, 60, 200, 100, c.style, c.ex);
    ASSERT_NE(h, nullptr);
    RECT wr, cr;
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    POINT o{0, 0};
    ClientToScreen(h, &o);
    EXPECT_EQ(o.x - wr.left, c.client.left) << std::hex << c.style;
    EXPECT_EQ(o.y - wr.top, c.client.top) << std::hex << c.style;
    // The client rectangle starts at 0,0, so its right and bottom are the client width and height,
    // e.g. 198 by 98 for WS_BORDER.
    EXPECT_EQ(cr.right, c.client.right - c.client.left) << std::hex << c.style;
    EXPECT_EQ(cr.bottom, c.client.bottom - c.client.top) << std::hex << c.style;
    RECT adj = {0, 0, cr.right, cr.bottom};
    // AdjustWindowRectEx does not add scroll bars, so cases with them would not round-trip to 200
    // by 100 and are skipped.
    if (!(c.style & (WS_VSCROLL | WS_HSCROLL))) {
      AdjustWindowRectEx(&adj, c.style, FALSE, c.ex);
      EXPECT_EQ(adj.right - adj.left, 200);
      EXPECT_EQ(adj.bottom - adj.top, 100);
    }
    DestroyWindow(h);
  }
}

TEST_F(Windows, HitTestsOfTheFrame) {
  HWND h = Top(100, 100, 200, 150, WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE);
  struct Case {
    int x, y;
    // The window spans 100,100 to 300,250 with a 4-pixel thick frame: 101,101 lies in both the top
    // and left frame edges, so it is the corner; 200,110 is below the frame and inside the
    // caption; 99,200 is left of the window.
    LRESULT ht;
  } cases[] = {{101, 101, HTTOPLEFT}, {298, 248, HTBOTTOMRIGHT}, {200, 101, HTTOP},   {101, 200, HTLEFT},
               {298, 200, HTRIGHT},   {200, 248, HTBOTTOM},      {200, 110, HTCAPTION}, {200, 200, HTCLIENT},
               {99, 200, HTNOWHERE}};
  for (auto& c : cases)
    EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.ht) << c.x << "," << c.y;
}

TEST_F(Windows, SetWindowPosSendsMoveAndSizeOnlyForWhatChanged) {
  HWND h = Top(0, 0, 100, 100);
  Rec().log.clear();
  // Only the position changes, so the messages end with WM_MOVE and no WM_NCCALCSIZE or WM_SIZE is
  // sent; WM_MOVE carries the client origin, which here equals the window corner because the popup
  // has no frame.
  SetWindowPos(h, HWND_TOP, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(Rec().Messages(h), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}));
  EXPECT_EQ(Rec().log.back().lParam, MAKELPARAM(30, 40));
  Rec().log.clear();
  // Only the size changes: the frame is recalculated and WM_SIZE, last in the log, carries the new
  // 120 by 80 client size.
  SetWindowPos(h, nullptr, 0, 0, 120, 80, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(Rec().Messages(h),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE}));
  EXPECT_EQ(Rec().log.back().lParam, MAKELPARAM(120, 80));
  Rec().log.clear();
  // SWP_NOSENDCHANGING skips WM_WINDOWPOSCHANGING but the move still happens: the left edge
  // becomes 5 and the right 5 plus the width of 120.
  SetWindowPos(h, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
  EXPECT_EQ(Rec().Count(WM_WINDOWPOSCHANGING), 0u);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.right, 125);
}

TEST_F(Windows, WindowPosChangingMayAlterTheRequest) {
  HWND h = Top(0, 0, 100, 100);
  Rec().handlers[h] = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
    // The handler rewrites x in the WINDOWPOS it was given, and the window ends at that x instead
    // of the requested 10, while y stays as requested.
    if (m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(l)->x = 77;
    return false;
  };
  SetWindowPos(h, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 77);
  EXPECT_EQ(r.top, 10);
}

TEST_F(Windows, ChildCoordinatesAreRelativeToTheParentClientArea) {
  HWND top = Top(100, 200, 300, 300, WS_POPUP | WS_BORDER | WS_VISIBLE);
  HWND c = Child(top, 7, 10, 20, 50, 40);
  RECT r;
  GetWindowRect(c, &r);
  // The parent sits at 100,200 with a 1-pixel border, so its client area starts at 101,201 and the
  // child at 10,20 ends up at 111,221 on the screen.
  EXPECT_EQ(r.left, 111);
  EXPECT_EQ(r.top, 221);
  POINT p{0, 0};
  MapWindowPoints(c, top, &p, 1);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  EXPECT_EQ(GetDlgItem(top, 7), c);
  EXPECT_EQ(GetDlgCtrlID(c), 7);
  EXPECT_EQ(GetParent(c), top);
  EXPECT_TRUE(IsChild(top, c));
}

TEST_F(Windows, ShowWindowCommands) {
  HWND other = Top(0, 0, 50, 50, WS_POPUP | WS_VISIBLE);
  HWND h = Top(10, 10, 100, 80);
  // ShowWindow returns whether the window was visible before the call, so false here and true for
  // the later calls on an already visible window.
  EXPECT_FALSE(ShowWindow(h, SW_SHOWNA));
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(GetActiveWindow(), other);  // shown without activation
  // Shown already: SW_SHOW changes nothing (a page finishing its load in a window behind
  // must not take the activation from the window a person types in).
  EXPECT_TRUE(ShowWindow(h, SW_SHOW));
  EXPECT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(GetTopWindow(nullptr), h);
  BringWindowToTop(other);
  // Even after other has been raised, showing an already visible h leaves the z-order alone.
  EXPECT_TRUE(ShowWindow(h, SW_SHOW));
  EXPECT_EQ(GetTopWindow(nullptr), other);
  // Hidden, SW_SHOW shows and activates it.
  ShowWindow(h, SW_HIDE);
  // Shown from hidden, SW_SHOW returns false (it was hidden) and makes h the active window.
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));
  EXPECT_EQ(GetActiveWindow(), h);
  ShowWindow(h, SW_SHOWMINNOACTIVE);
  EXPECT_TRUE(IsIconic(h));
  RECT r;
  GetWindowRect(h, &r);
  // A minimized window is moved to a left edge of -32000; SW_RESTORE brings back its earlier 10 to
  // 110.
  EXPECT_EQ(r.left, -32000);
  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsIconic(h));
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 110);
  ShowWindow(h, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(h));
  ShowWindow(h, SW_RESTORE);
  GetWindowRect(h, &r);
  // Restoring from maximized gives back the normal rectangle: a top of 10 plus a height of 80.
  EXPECT_EQ(r.bottom, 90);
  EXPECT_TRUE(ShowWindow(h, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_FALSE(ShowWindow(h, SW_HIDE));
}

TEST_F(Windows, ZOrderAndRelations) {
  HWND a = Top(0, 0, 10, 10, WS_POPUP | WS_VISIBLE);
  HWND b = Top(0, 0, 10, 10, WS_POPUP | WS_VISIBLE);
  // A newly created top-level window goes above the ones before it.
  EXPECT_EQ(GetTopWindow(nullptr), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  BringWindowToTop(a);
  EXPECT_EQ(GetTopWindow(nullptr), a);
  // WS_EX_TOPMOST keeps t above b even when b is brought to the top afterwards.
  HWND t = Top(0, 0, 10, 10, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
  BringWindowToTop(b);
  EXPECT_EQ(GetTopWindow(nullptr), t);  // topmost windows stay above
  EXPECT_EQ(GetWindow(t, GW_HWNDNEXT), b);
  std::vector<HWND> seen;
  EnumWindows([](HWND h, LPARAM p) {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&seen));
  // EnumWindows lists top-level windows from the top of the z-order down; the lambda has no
  // captures, so it can convert to the callback pointer, and the vector travels in the LPARAM.
  EXPECT_EQ(seen, (std::vector<HWND>{t, b, a}));
  // Children keep creation order: the first created is first in z-order (tab order).
  HWND c1 = Child(a, 1, 0, 0, 1, 1), c2 = Child(a, 2, 0, 0, 1, 1);
  EXPECT_EQ(GetWindow(a, GW_CHILD), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  // The owner given is a child window, c1; the created popup's owner becomes a, the top-level
  // window that holds c1.
  HWND owned = CreateWindowExW(0, u"Rec", u"owned", WS_POPUP, 0, 0, 1, 1, c1, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), a);  // the owner is the child's top-level window
  SetWindowTextW(a, u"Hauptfenster");
  // Both the class name and the title are matched regardless of case.
  EXPECT_EQ(FindWindowW(u"REC", u"hauptfenster"), a);
  EXPECT_EQ(FindWindowW(nullptr, u"nothing"), nullptr);
  DestroyWindow(a);
  // Destroying a also destroys the popup it owns.
  EXPECT_FALSE(IsWindow(owned));  // owned windows go with their owner
}

TEST_F(Windows, WindowLongsAndStyleMessages) {
  HWND h = Top(0, 0, 10, 10);
  // SetWindowLongPtrW returns the previous value, 0 for a new window.
  EXPECT_EQ(SetWindowLongPtrW(h, GWL_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(h, GWL_USERDATA), 1234);
  int changing = 0;
  Rec().handlers[h] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_STYLECHANGING || m == WM_STYLECHANGED) ++changing;
    return false;
  };
  LONG old = SetWindowLongW(h, GWL_STYLE, WS_POPUP | WS_BORDER);
  EXPECT_NE(static_cast<DWORD>(old) & WS_POPUP, 0u);
  // One style change produces two messages, WM_STYLECHANGING and then WM_STYLECHANGED, so the
  // counter reaches 2.
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(GetWindowLongW(h, GWL_STYLE) & WS_BORDER, static_cast<LONG>(WS_BORDER));
  // An offset outside the window's extra bytes returns 0 and sets the last error checked next.
  EXPECT_EQ(GetWindowLongW(h, 400), 0);
  EXPECT_EQ(GetLastError(), 1413u);
}

// A procedure set through the A call gets 8-bit text; the wide caller still sees wide text.
LRESULT AnsiProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Because this procedure was installed through the A call, WM_SETTEXT reaches it as an 8-bit
  // string, one byte per character, even though the caller used SetWindowTextW.
  if (m == WM_SETTEXT) {
    const char* s = reinterpret_cast<const char*>(l);
    EXPECT_STREQ(s, "Gr\xfc\xdf");
  }
  return DefWindowProcA(h, m, w, l);
}

TEST_F(Windows, TextIsConvertedForAnsiProcedures) {
  HWND h = Top(0, 0, 10, 10);
  SetWindowLongPtrA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(AnsiProc));
  EXPECT_TRUE(SetWindowTextW(h, u"Gr\u00fc\u00df"));
  char16_t w[16];
  EXPECT_EQ(GetWindowTextW(h, w, 16), 4);
  EXPECT_EQ(std::u16string(w), u"Gr\u00fc\u00df");
  char a[16];
  // A 3-character buffer holds 2 characters plus the terminator, so 2 is returned.
  EXPECT_EQ(GetWindowTextA(h, a, 3), 2);  // truncated and terminated
  EXPECT_STREQ(a, "Gr");
  EXPECT_EQ(GetWindowTextLengthW(h), 4);
}

// The 8-bit class and window calls reach the wide ones: names in Windows-1252, a class atom or
// a null name passed as it came, and class names copied back truncated and terminated.
std::string g_createdName;
LRESULT AnsiCreateProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // The creation parameters arrive as CREATESTRUCTA because the class was registered through
  // RegisterClassA; the name is copied into a global for the test to check.
  if (m == WM_CREATE) g_createdName = reinterpret_cast<const CREATESTRUCTA*>(l)->lpszName;
  return DefWindowProcA(h, m, w, l);
}

TEST_F(Windows, AnsiClassAndWindowCallsReachTheWideOnes) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = AnsiCreateProc;
  wc.lpszClassName = "Kl\xe4sse";
  // The menu name is a small integer cast to a pointer; registration takes it as it came.
  wc.lpszMenuName = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(7));
  ATOM a = RegisterClassA(&wc);
  ASSERT_NE(a, 0);
  HWND h = CreateWindowExA(0, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(a)), "Gr\xfc\xdf", WS_POPUP, 0, 0, 10,
                           10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(g_createdName, "Gr\xfc\xdf");  // the A procedure gets the caller's own text
  char16_t wide[16];
  GetClassNameW(h, wide, 16);
  EXPECT_EQ(std::u16string(wide), u"Kl\u00e4sse");
  struct {
    int size;
    int result;
    const char* text;
  } rows[] = {{16, 6, "Kl\xe4sse"}, {4, 3, "Kl\xe4"}, {1, 0, ""}, {0, 0, "untouched"}};
  for (const auto& row : rows) {
    char buffer[16] = "untouched";
    EXPECT_EQ(GetClassNameA(h, buffer, row.size), row.result) << row.size;
    EXPECT_STREQ(buffer, row.text) << row.size;
  }
  char buffer[16] = "untouched";
  // A handle that names no window returns 0, sets ERROR_INVALID_WINDOW_HANDLE and leaves the
  // buffer as it was.
  EXPECT_EQ(GetClassNameA(reinterpret_cast<HWND>(0x7777), buffer, 16), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(FindWindowA("KL\xe4SSE", "gr\xfc\xdf"), h);
  EXPECT_EQ(FindWindowExA(nullptr, nullptr, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(a)), nullptr), h);
  WNDCLASSA info{};
  const char* asked = "kl\xe4sse";
  ASSERT_TRUE(GetClassInfoA(nullptr, asked, &info));
  // This compares pointers: the name handed back in the structure is the caller's own pointer, not
  // a copy.
  EXPECT_EQ(info.lpszClassName, asked);
  EXPECT_EQ(info.lpfnWndProc, &AnsiCreateProc);
  // A null class name matches no class, so unregistering fails with ERROR_CLASS_DOES_NOT_EXIST.
  EXPECT_FALSE(UnregisterClassA(nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClassA("KL\xe4SSE", nullptr));
}

TEST_F(Windows, WindowFromPointSkipsTransparentAndHiddenWindows) {
  HWND top = Top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND c = Child(top, 1, 10, 10, 50, 50);
  // glass is created after c over the same rectangle; children keep creation order, so c is above
  // it.
  HWND glass = Child(top, 2, 10, 10, 50, 50);
  Rec().handlers[glass] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m == WM_NCHITTEST) {
      *r = HTTRANSPARENT;
      return true;
    }
    return false;
  };
  // The top window sits at 0,0 with no frame, so 20,20 on the screen falls inside both children.
  EXPECT_EQ(WindowFromPoint(POINT{20, 20}), c);
  ShowWindow(c, SW_HIDE);
  // With c hidden, glass answers HTTRANSPARENT to the hit test, so the point passes through it to
  // the parent.
  EXPECT_EQ(WindowFromPoint(POINT{20, 20}), top);
  EXPECT_EQ(WindowFromPoint(POINT{500, 500}), nullptr);
  // With c hidden, glass is the only visible child at the point, and this call returns it even
  // though its hit test answers transparent.
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{20, 20}, CWP_SKIPINVISIBLE), glass);
}

}  // namespace

namespace {

// A class library attaches its objects in the creation hook: the procedure set there sees the
// window's very first messages.
WNDPROC g_original = nullptr;
// The hook and the subclass procedure pass state through these globals, so only one window can be
// subclassed this way at a time.
std::vector<UINT> g_subclassSeen;
LRESULT SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  g_subclassSeen.push_back(m);
  return CallWindowProcW(g_original, h, m, w, l);
}
HHOOK g_hook = nullptr;
LRESULT CbtProc(int code, WPARAM w, LPARAM l) {
  // HCBT_CREATEWND arrives before any message is sent to the new window; the previous procedure is
  // saved in g_original so SubclassProc can forward every message to it.
  if (code == HCBT_CREATEWND) {
    HWND h = reinterpret_cast<HWND>(w);
    g_original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
  }
  return CallNextHookEx(g_hook, code, w, l);
}

TEST_F(Windows, CreationHookSubclassesBeforeTheFirstMessage) {
  g_subclassSeen.clear();
  g_hook = SetWindowsHookExW(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_hook, nullptr);
  HWND h = Top(0, 0, 10, 10, WS_POPUP);
  // The hook is removed right after the one creation, so the window made later keeps the
  // recorder's procedure.
  UnhookWindowsHookEx(g_hook);
  ASSERT_NE(h, nullptr);
  ASSERT_FALSE(g_subclassSeen.empty());
  EXPECT_EQ(g_subclassSeen.front(), static_cast<UINT>(WM_NCCREATE));
  // Forwarding through CallWindowProcW lets the recorder still see WM_CREATE, exactly once.
  EXPECT_EQ(Rec().Count(WM_CREATE, h), 1u);  // the original procedure still runs
  HWND plain = Top(0, 0, 10, 10, WS_POPUP);
  EXPECT_EQ(GetWindowLongPtrW(plain, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(RecProc));
}

}  // namespace

namespace {

TEST_F(Windows, WindowRegionLimitsHitTesting) {
  HWND back = Top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND shaped = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  // shaped is newer and on top, so it covers back at 75,75 until the region is set.
  EXPECT_EQ(WindowFromPoint(POINT{75, 75}), shaped);
  // After SetWindowRgn the test must not delete the region; only the copy made below is deleted
  // here.
  SetWindowRgn(shaped, CreateRectRgn(0, 0, 50, 50), TRUE);  // the window owns the region now
  EXPECT_EQ(WindowFromPoint(POINT{25, 25}), shaped);
  // The region covers only 0,0 to 50,50, so 75,75 falls outside shaped and reaches back
  // underneath.
  EXPECT_EQ(WindowFromPoint(POINT{75, 75}), back);
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies into a region the caller made; a single rectangle reports SIMPLEREGION.
  EXPECT_EQ(GetWindowRgn(shaped, copy), SIMPLEREGION);
  DeleteObject(copy);
}

}  // namespace

namespace {

TEST_F(Windows, OwnedWindowsStayAboveTheirOwner) {
  HWND owner = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND owned = CreateWindowExW(0, u"Rec", u"owned", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, owner, nullptr, nullptr,
                               nullptr);
  HWND other = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(GetTopWindow(nullptr), other);
  BringWindowToTop(owner);
  // Bringing the owner to the top also lifts its owned popup, which stays directly above it.
  EXPECT_EQ(GetTopWindow(nullptr), owned);
  EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
  EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), other);
  // An owned popup is a top-level window, not a child of its owner.
  EXPECT_EQ(GetTopWindow(owner), nullptr);
  // The owned popup has no parent in the window tree, yet GetParent returns its owner, and
  // EnumWindows lists it among the top-level windows.
  EXPECT_EQ(GetParent(owned), owner);
  std::vector<HWND> top;
  EnumWindows([](HWND h, LPARAM p) { return reinterpret_cast<std::vector<HWND>*>(p)->push_back(h), TRUE; },
              reinterpret_cast<LPARAM>(&top));
  EXPECT_NE(std::find(top.begin(), top.end(), owned), top.end());
}

}  // namespace
