// Menus, monitors and system metrics, message boxes, and window snapshots.
#include <cstdio>
#include <filesystem>

#include "gdi/image.h"
#include "test_support.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// Gives the tests below the UiTest fixture's windows, recorder and helpers under their own suite
// name.
class System : public UiTest {};

TEST_F(System, MenusHoldItemsAndSubmenus) {
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 201, u"&Drucken");
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, 101, "&\xd6" "ffnen");
  AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Datei");
  // Inserting at position 0 shifts the rest: Neu is at 0, the 8-bit item at 1, the separator at 2
  // and the Datei popup at 3, which makes four items.
  InsertMenuW(m, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, 100, u"Neu");
  EXPECT_EQ(GetMenuItemCount(m), 4);
  EXPECT_EQ(GetMenuItemID(m, 0), 100u);
  // An item that opens a submenu has no command ID, so -1 comes back.
  EXPECT_EQ(GetMenuItemID(m, 3), static_cast<UINT>(-1));
  EXPECT_EQ(GetSubMenu(m, 3), sub);
  char text[256];
  MENUITEMINFOA mi{};
  mi.cbSize = sizeof(mi);
  mi.fMask = MIIM_ID | MIIM_TYPE | MIIM_SUBMENU | MIIM_DATA;
  mi.dwTypeData = text;
  // cch goes in as the buffer size and comes back as the text length, so it is set to 256 again
  // before each later call.
  mi.cch = 256;
  ASSERT_TRUE(GetMenuItemInfoA(m, 1, TRUE, &mi));
  EXPECT_EQ(mi.wID, 101u);
  EXPECT_STREQ(text, "&\xd6" "ffnen");
  // The ampersand, one byte above 0x7F and five letters make 7 bytes, counted without the
  // terminator.
  EXPECT_EQ(mi.cch, 7u);
  mi.cch = 256;
  ASSERT_TRUE(GetMenuItemInfoA(m, 2, TRUE, &mi));
  EXPECT_EQ(mi.fType & MFT_SEPARATOR, static_cast<UINT>(MFT_SEPARATOR));
  mi.cch = 256;
  // Position 4 is past the last item, so the call fails.
  EXPECT_FALSE(GetMenuItemInfoA(m, 4, TRUE, &mi));
  // The 8-bit item text: its length without a buffer, else truncated and terminated.
  EXPECT_EQ(GetMenuStringA(m, 101, nullptr, 0, MF_BYCOMMAND), 7);
  // A 3-byte buffer holds two bytes and the terminator, so 2 comes back.
  EXPECT_EQ(GetMenuStringA(m, 1, text, 3, MF_BYPOSITION), 2);
  EXPECT_STREQ(text, "&\xd6");
  EXPECT_EQ(GetMenuStringA(m, 999, text, 3, MF_BYCOMMAND), 0);
  // A bitmap item's argument is a handle, never read as text.
  EXPECT_TRUE(ModifyMenuA(m, 101, MF_BYCOMMAND | MF_BITMAP, 101, reinterpret_cast<LPCSTR>(uintptr_t{0x12345678})));
  EXPECT_EQ(GetMenuStringA(m, 101, nullptr, 0, MF_BYCOMMAND), 0);
  // By command the submenus are searched too.
  EXPECT_EQ(GetMenuState(m, 201, MF_BYCOMMAND), 0u);
  EXPECT_EQ(GetMenuState(m, 100, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  // CheckMenuItem and EnableMenuItem return the item's previous state: unchecked (0) here, then
  // the MF_GRAYED given by InsertMenuW.
  EXPECT_EQ(CheckMenuItem(m, 201, MF_CHECKED), 0u);
  EXPECT_EQ(GetMenuState(m, 201, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(EnableMenuItem(m, 100, MF_ENABLED), static_cast<UINT>(MF_GRAYED));
  // Position 3 is the popup item.
  EXPECT_TRUE(DeleteMenu(m, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub));  // deleted with its item
  EXPECT_TRUE(DestroyMenu(m));
  // Once the menu is destroyed, its handle no longer counts as a menu, so the count reads -1.
  EXPECT_EQ(GetMenuItemCount(m), -1);
}

TEST_F(System, SystemMenuAndScriptedTracking) {
  HWND h = Top(0, 0, 100, 100, WS_POPUP | WS_SYSMENU | WS_CAPTION);
  HMENU sys = GetSystemMenu(h, FALSE);
  ASSERT_NE(sys, nullptr);
  // A second call with FALSE returns the same menu, not a new one.
  EXPECT_EQ(GetSystemMenu(h, FALSE), sys);
  int before = GetMenuItemCount(sys);
  AppendMenuW(sys, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(sys, MF_STRING, 0x10, u"Info...");
  EXPECT_EQ(GetMenuItemCount(sys), before + 2);
  // The separator lands at index before, and the string item at before + 1.
  EXPECT_EQ(GetMenuItemID(sys, before + 1), 0x10u);
  HMENU pop = CreatePopupMenu();
  AppendMenuW(pop, MF_STRING, 5, u"Eins");
  // The queued choice answers only the next tracking, and TPM_RETURNCMD makes TrackPopupMenu
  // return its ID.
  nux::testing::QueueMenuChoice(5);
  EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 0, 0, 0, h, nullptr), 5);
  EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 0, 0, 0, h, nullptr), 0);  // no answer: dismissed
  DestroyMenu(pop);
}

TEST_F(System, MonitorsWithNegativeCoordinates) {
  // Each pair is the monitor rect and then its work area: the primary at the origin with its work
  // area ending at 1040, and a 1280-wide monitor to its left, so the virtual screen spans -1280 to
  // 1920, 3200 wide.
  nux::testing::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}},
                             {RECT{-1280, 0, 0, 1024}, RECT{-1280, 0, 0, 1024}}});
  struct Case {
    RECT r;
    DWORD flags;
    int monitor;  // -1: null
  } cases[] = {
      {{100, 100, 200, 200}, MONITOR_DEFAULTTONULL, 0},
      {{-500, 100, -400, 200}, MONITOR_DEFAULTTONULL, 1},
      {{-100, 100, 300, 200}, MONITOR_DEFAULTTONULL, 0},   // more of it on the primary
      {{-300, 100, 100, 200}, MONITOR_DEFAULTTONULL, 1},
      {{-2000, 2000, -1900, 2100}, MONITOR_DEFAULTTONULL, -1},
      {{-2000, 100, -1900, 200}, MONITOR_DEFAULTTONEAREST, 1},
      {{5000, 100, 5100, 200}, MONITOR_DEFAULTTONEAREST, 0},
      {{-2000, 2000, -1900, 2100}, MONITOR_DEFAULTTOPRIMARY, 0},
  };
  // A rect across both monitors goes to the one holding more of it: -100..300 puts 300 pixels on
  // the primary, and -300..100 puts 300 on the left monitor.
  for (auto& c : cases) {
    HMONITOR h = MonitorFromRect(&c.r, c.flags);
    if (c.monitor < 0) {
      EXPECT_EQ(h, nullptr);
      continue;
    }
    MONITORINFO mi{sizeof(mi), {}, {}, 0};
    ASSERT_TRUE(GetMonitorInfoW(h, &mi)) << c.r.left;
    EXPECT_EQ(mi.rcMonitor.left, c.monitor == 0 ? 0 : -1280) << c.r.left << "," << c.r.top;
    EXPECT_EQ(mi.dwFlags, c.monitor == 0 ? static_cast<DWORD>(MONITORINFOF_PRIMARY) : 0u);
  }
  // A cbSize four bytes short of MONITORINFO is rejected.
  MONITORINFO bad{sizeof(MONITORINFO) - 4, {}, {}, 0};
  EXPECT_FALSE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &bad));
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.bottom, 1040);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -1280);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  // x = -1 lies inside the left monitor, whose right edge 0 is exclusive, so both lookups find it.
  EXPECT_EQ(MonitorFromPoint(POINT{-1, 5}, MONITOR_DEFAULTTONULL),
            MonitorFromRect(&cases[1].r, MONITOR_DEFAULTTONULL));
  // Restores the single default monitor, which SM_CMONITORS then reports.
  nux::testing::ResetMonitors();
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
}

TEST_F(System, MessageBoxesAnswerFromTheScriptElseTheDefault) {
  // Emptying the log first makes its size count only this test's four boxes.
  nux::ui::ClearMessageBoxLog();
  ::testing::internal::CaptureStderr();
  nux::testing::QueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"Weiter?", u"Frage", MB_YESNO | MB_ICONQUESTION), IDNO);
  nux::testing::QueueMessageBoxAnswer(IDRETRY);  // not a button of the box: its default
  // MB_DEFBUTTON2 makes Cancel the default of an OK/Cancel box.
  EXPECT_EQ(MessageBoxA(nullptr, "Fehler", "E R R O R", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  // Nothing is queued any more, so this box gives OK and the next gives its third button, Cancel.
  EXPECT_EQ(MessageBoxW(nullptr, u"Nur OK", nullptr, MB_OK), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"Ja?", u"Frage", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
  // Each box is echoed to stderr as its caption in brackets, followed by its text.
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[Frage] Weiter?"), std::string::npos);
  EXPECT_NE(err.find("[E R R O R] Fehler"), std::string::npos);
  EXPECT_NE(err.find("[Fehler] Nur OK"), std::string::npos);  // no caption: "Fehler"
  auto log = nux::ui::MessageBoxLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].answer, IDNO);
  EXPECT_EQ(log[1].caption, u"E R R O R");
}

TEST_F(System, MessageBoxNobodyCanAnswerTakesTheChoiceThatChangesNothing) {
  // No script, no terminal: never the default button.
  nux::ui::SetMessageBoxTerminal(false);
  // An empty answer queue leaves no scripted reply for the loop below.
  nux::ui::ClearMessageBoxAnswers();
  struct Case {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_YESNO, IDNO},
      {MB_YESNO | MB_DEFBUTTON1, IDNO},
      {MB_YESNOCANCEL, IDCANCEL},
      {MB_OKCANCEL, IDCANCEL},
      {MB_RETRYCANCEL | MB_DEFBUTTON1, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDABORT},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCANCEL},
  };
  ::testing::internal::CaptureStderr();
  // The answers ignore MB_DEFBUTTON: No or Cancel where such a button exists, Abort for
  // Abort/Retry/Ignore, and OK for a lone OK box.
  for (const Case& c : cases) EXPECT_EQ(MessageBoxA(nullptr, "Frage", "Titel", c.type | MB_ICONQUESTION), c.answer) << c.type;
  ::testing::internal::GetCapturedStderr();
}

TEST_F(System, SnapshotsAndWindowSearch) {
  HWND top = Top(10, 10, 120, 80, WS_POPUP | WS_BORDER | WS_VISIBLE);
  HWND child = Child(top, 42, 5, 5, 30, 20);
  SetWindowTextW(child, u"Kind");
  // The child is found by control ID, by its text and by class beneath top.
  EXPECT_EQ(nux::testing::FindWindowById(nullptr, 42), child);
  EXPECT_EQ(nux::testing::FindWindowByText(u"Kind"), child);
  EXPECT_EQ(nux::testing::FindWindowByClass(u"Rec", top), child);
  nuxtest::TempDir dir;
  std::string path = dir.path() + "/shot.png";
  // The PNG holds the whole 120x80 window with its frame, so column 0 reads as the border colour.
  ASSERT_TRUE(nux::testing::WriteWindowPng(top, path));
  nux::gdi::Surface back;
  ASSERT_TRUE(nux::gdi::ReadPng(path, back));
  EXPECT_EQ(back.width(), 120);
  EXPECT_EQ(back.height(), 80);
  EXPECT_EQ(back.colorAt(60, 60), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(back.colorAt(0, 40), GetSysColor(COLOR_WINDOWFRAME));
}

}  // namespace
