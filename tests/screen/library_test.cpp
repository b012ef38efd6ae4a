// The reference viewer on a virtual X server, as a person uses it: the main reference window of
// the sample content on the screen, with the real pointer and keyboard (xdotool) on its caption,
// its toolbar, its word list's seek edit and its object menu.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "widgets/FlatMenu.h"
#include "base/codepage.h"
#include "browser/dom.h"
#include "browser/webbrowser.h"
#include "display/display.h"
#include "fs/path.h"
#include "fs/root.h"
#include "mfc/afxwin.h"
#include "registry/registry.h"
#include "finished_window.h"
#include "test_support.h"
#include "testing/testing.h"
#include "ui/cursor.h"
#include "screen_support.h"
#include "xserver.h"

namespace {

using screentest::VirtualScreen;

// Control ids of the main reference window and its word list.
constexpr int kCaption = 1109;
// Ids of the fold button, the object menu button and the word list's seek edit, each found with
// Middle.
constexpr int kFold = 1028;
constexpr int kObjectMenu = 1031;
constexpr int kSeekEdit = 1059;
// Equals MSGF_MENU: sent while a menu's modal loop has no input to process.
constexpr WPARAM kMenuIdle = 2;  // WM_ENTERIDLE's wParam from a menu's loop

using InitFn = int (*)(LPCWSTR, int, int, int);
using TermFn = void (*)();
using OpenFn = void (*)(CWnd*, LPCWSTR, CStringArray*);
using WndFn = CWnd* (*)();

// The host's window: hidden, as on the screen the person sees the library's windows. It keeps
// the object commands the library posts, and when a menu's loop goes idle it has the real
// pointer click the item of the text `choose`.
class Host : public CWnd {
 public:
  // The messages from 2024 to 2030 that reached the host, kept in the order they arrived.
  std::vector<UINT> commands;
  // Text of the menu item to click on the next menu idle; it is cleared once a click is started,
  // so one menu gets one click.
  std::u16string choose;
  // Set by the fixture before the host window is created; the click thread uses it to run xdotool.
  const VirtualScreen* screen = nullptr;
  // Sends the click from outside the UI thread, so the menu's modal loop keeps running and sees
  // the pointer's events; TearDown joins it.
  std::thread clicker;

  // Created without WS_VISIBLE, so the host never covers the library's windows on the screen.
  bool Create() { return CreateExW(0, nullptr, u"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Recorded and answered with 0 without default handling, so a test can read them afterwards.
    if (message >= 2024 && message <= 2030) {
      commands.push_back(message);
      return 0;
    }
    // WM_ENTERIDLE keeps arriving while the menu waits; the empty and joinable checks ensure only
    // one click thread is ever started.
    if (message == WM_ENTERIDLE && wParam == kMenuIdle && !choose.empty() && !clicker.joinable()) {
      HWND window = reinterpret_cast<HWND>(lParam);
      // The code expects the menu window's user data to hold its CFlatMenu; on null the loop below
      // does nothing.
      auto* menu = reinterpret_cast<CFlatMenu*>(::GetWindowLongPtrW(window, GWL_USERDATA));
      RECT r{};
      ::GetWindowRect(window, &r);
      for (int i = 0; menu && i < menu->GetItemCount(); ++i) {
        const FlatMenuItem& item = menu->GetItem(i);
        if (choose != item.szText) continue;
        // 20 pixels in from the menu's left edge, at the item's vertical middle: a menu at top 300
        // with an item at nTop 40 and nHeight 20 gives y = 350.
        int x = r.left + 20, y = r.top + item.nTop + item.nHeight / 2;
        const VirtualScreen* s = screen;
        // Captures copies of the screen pointer and coordinates, not this, so the thread needs
        // nothing of the host's state after it starts.
        clicker = std::thread([s, x, y] { s->Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}); });
        choose.clear();
      }
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Needs Xvfb, xdotool, xwd and zip; when the shared screen is not Ready, SetUp stops before any
// library or window is touched.
class ViewerOnScreen : public screentest::OnSharedScreen {
 protected:
  ViewerOnScreen() : OnSharedScreen({"Xvfb", "xdotool", "xwd", "zip"}) {}

  // Order matters: the content is built and the platform root switched before the library loads,
  // and the window's place is written before it opens, so the window appears at 60,40 to 830,728.
  void SetUp() override {
    OnSharedScreen::SetUp();
    if (!Ready()) return;
    auto built = screentest::BuildSampleContent(root_.path());
    ASSERT_EQ(built.status, 0) << built.out;
    // Saved so TearDown can restore it; it stays empty when SetUp returned early, and then nothing
    // is restored.
    previousRoot_ = nux::PlatformRoot();
    nux::SetPlatformRoot(root_.path());
    RECT place{60, 40, 830, 728};
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\NUX\\AstroDict", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExW(key, u"AstroDict", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&place), sizeof place);
    RegCloseKey(key);

    // Aims the display at the virtual X server and removes the other display variables, so
    // display::Open cannot connect elsewhere.
    setenv("DISPLAY", screen().display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("NUX_DISPLAY");
    ASSERT_TRUE(nux::display::Open());
    module_ = LoadLibraryW(nux::fs::ToWindowsPath(NUXSV_LIBRARY).c_str());
    ASSERT_TRUE(module_) << GetLastError();
    auto init = reinterpret_cast<InitFn>(GetProcAddress(module_, "NUXSV_Init"));
    ASSERT_TRUE(init);
    // The library's init function reports success with 1.
    ASSERT_EQ(init(u"NUXSV-HOST-ACCESS-01", 1, 1, 1), 1);
    host_.screen = &screen();
    ASSERT_TRUE(host_.Create());
    auto open = reinterpret_cast<OpenFn>(GetProcAddress(module_, "NUXSV_OpenAstroDict"));
    // Opens the reference window with the hidden host as its parent; the wait below expects the
    // page "Sirius" for this query.
    open(&host_, u"ID_QBZ_SV like 'dict1'", nullptr);
    auto window = reinterpret_cast<WndFn>(GetProcAddress(module_, "NUXSV_GetAstroDictCWnd"));
    ASSERT_TRUE(PumpUntil(
        "the main reference window on the page \"Sirius\"",
        [&] {
          // Read again on every poll, because the main window may not exist yet when the wait
          // begins.
          main_ = window() ? window()->GetSafeHwnd() : nullptr;
          return main_ && Heading() == u"Sirius";
        },
        [&] { return main_ ? "the page \"" + nux::ToUtf8(Heading()) + "\"" : std::string("no main window"); }));
  }

  // Undoes SetUp in reverse: the click thread is joined while the host still exists, the library's
  // term runs before the host is destroyed and the library freed, and NUX_DISPLAY is set to "none"
  // for later tests.
  void TearDown() override {
    nux::testing::UseVirtualClock(false);
    if (host_.clicker.joinable()) host_.clicker.join();
    if (module_) {
      if (auto term = reinterpret_cast<TermFn>(GetProcAddress(module_, "NUXSV_Term"))) term();
    }
    host_.DestroyWindow();
    if (module_) FreeLibrary(module_);
    nux::testing::ResetUi();
    nux::display::Close();
    nux::testing::ResetMonitors();
    setenv("NUX_DISPLAY", "none", 1);
    if (!previousRoot_.empty()) nux::SetPlatformRoot(previousRoot_);
  }

  // Walks from the "IEChild" control to its browser, document and first H1, and returns an empty
  // string when any step is missing, so polls can call it before a page has loaded.
  std::u16string Heading() const {
    HWND control = main_ ? nux::testing::FindWindowByText(u"IEChild", main_) : nullptr;
    nux::browser::WebBrowser* browser = control ? nux::browser::WebBrowserOf(control) : nullptr;
    nux::browser::Document* doc = browser ? browser->document() : nullptr;
    if (!doc) return u"";
    auto h1 = doc->GetElementsByTagName(u"H1");
    return h1.empty() ? u"" : h1[0]->InnerText();
  }

  static ::testing::AssertionResult PumpUntil(const std::string& awaited, const std::function<bool()>& done,
                                              const std::function<std::string()>& seen = nullptr) {
    return screentest::PumpUntil(awaited, done, seen);
  }
  std::string Heading8() const { return "the page \"" + nux::ToUtf8(Heading()) + "\""; }
  std::string PlaceText() {
    RECT r = Place();
    return "the window at " + std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
  }
  static void Pump() { nux::testing::PumpMessages(); }
  // Passes Pump as a callback to the screen's xdotool run; the click thread in Host calls it
  // without one.
  bool Xdo(const std::vector<std::string>& args) { return screen().Xdotool(args, Pump); }
  bool MoveTo(POINT p) { return Xdo({"mousemove", std::to_string(p.x), std::to_string(p.y)}); }
  // The middle of a control of the main window, on the screen.
  POINT Middle(int id) {
    RECT r{};
    // GetDlgItem finds only direct children, so a control nested deeper is found by
    // FindWindowById.
    GetWindowRect(GetDlgItem(main_, id) ? GetDlgItem(main_, id) : nux::testing::FindWindowById(main_, id), &r);
    // A control at 100,50 to 180,70 gives the point 140,60.
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  RECT Place() {
    RECT r{};
    GetWindowRect(main_, &r);
    return r;
  }

  // A person marks the page (Ctrl+A), adds it as a bookmark with the bookmarks window's add
  // button and opens the rename dialog with its rename button, all by their places: the dialog
  // stands on the screen with its own pixels, every control shows its picture or its caption
  // and nothing is white; the person closes it with its close button.
  void RenameABookmark(HWND bookmarks) {
    // Ids inside the bookmarks window and the rename dialog, not the main window, hence the local
    // middle below that takes a window handle.
    constexpr int kAdd = 1058, kRename = 1043, kTree = 1084, kRenameOk = 1037, kClose = 1027;
    auto middle = [](HWND control) {
      RECT r{};
      GetWindowRect(control, &r);
      return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    HWND page = nux::testing::FindWindowByText(u"IEChild", main_);
    ASSERT_TRUE(page);
    // The page's heading, left of the bookmarks window.
    RECT pageRect{};
    GetWindowRect(page, &pageRect);
    // A click 30 pixels inside the page's corner gives the page focus, so Ctrl+A marks its text.
    ASSERT_TRUE(MoveTo(POINT{pageRect.left + 30, pageRect.top + 30}));
    ASSERT_TRUE(Xdo({"click", "1"}));
    ASSERT_TRUE(Xdo({"key", "ctrl+a"}));
    HWND tree = nux::testing::FindWindowById(bookmarks, kTree);
    ASSERT_TRUE(tree);
    ASSERT_TRUE(MoveTo(middle(nux::testing::FindWindowById(bookmarks, kAdd))));
    ASSERT_TRUE(Xdo({"click", "1"}));
    // A selected tree item is taken as the sign that the bookmark was added; the failure text
    // reports the tree's count and both windows' places.
    ASSERT_TRUE(PumpUntil("the new bookmark chosen in the bookmarks window's tree",
                          [&] { return SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) != 0; },
                          [&] {
                            RECT b{}, p{};
                            GetWindowRect(bookmarks, &b);
                            GetWindowRect(page, &p);
                            return std::to_string(SendMessageW(tree, TVM_GETCOUNT, 0, 0)) + " entries in the tree; bookmarks " +
                                   std::to_string(b.left) + "," + std::to_string(b.top) + "-" + std::to_string(b.right) + "," +
                                   std::to_string(b.bottom) + " page " + std::to_string(p.left) + "," + std::to_string(p.top) +
                                   "-" + std::to_string(p.right) + "," + std::to_string(p.bottom);
                          }));

    // Starts with an entry, so the final expectation fails if the person thread never reached the
    // dialog.
    std::vector<std::string> parts{"no rename dialog"};
    // This thread plays the person while the main thread stays in PumpUntil below, whose pumping
    // keeps the windows, including the dialog, working.
    std::thread person([&] {
      HWND dialog = nullptr;
      int differ = -1;
      auto seen = screentest::WaitFor(
          "the rename dialog with its own pixels on the screen",
          [&] {
            HWND ok = nux::testing::FindWindowById(nullptr, kRenameOk);
            // The dialog is the root window of the control with the OK button's id; the main and
            // bookmarks windows are excluded below.
            dialog = ok ? GetAncestor(ok, GA_ROOT) : nullptr;
            nux::gdi::Surface shot, mine;
            RECT r{};
            if (!dialog || dialog == main_ || dialog == bookmarks || !IsWindowVisible(dialog) || !GetWindowRect(dialog, &r) ||
                !nux::testing::CaptureWindow(dialog, &mine) || !screen().ReadScreen(&shot))
              return false;
            // Compares the screen with the dialog's own capture at the dialog's screen origin; 0
            // differing pixels means it is fully shown.
            differ = screentest::DifferingPixels(shot, mine, POINT{r.left, r.top});
            return differ == 0;
          },
          [&] { return std::string(dialog ? "the dialog" : "no dialog") + ", " + std::to_string(differ) + " pixels differ"; });
      if (seen) {
        parts = nuxtest::UnfinishedParts(dialog);
        screen().Xdotool({"mousemove", std::to_string(middle(nux::testing::FindWindowById(dialog, kClose)).x),
                          std::to_string(middle(nux::testing::FindWindowById(dialog, kClose)).y), "click", "1"});
        seen = screentest::WaitFor("the rename dialog closed by its close button", [&] { return !IsWindow(dialog); });
      }
      // On any failure the dialog is closed by message, so the main thread's wait for it to vanish
      // can end.
      if (!seen) {
        ADD_FAILURE() << seen.message();
        if (dialog && IsWindow(dialog)) PostMessageW(dialog, WM_CLOSE, 0, 0);
      }
    });
    // Results are not asserted here; the person thread reports its own failures.
    MoveTo(middle(nux::testing::FindWindowById(bookmarks, kRename)));
    Xdo({"click", "1"});
    PumpUntil("the rename dialog gone", [&] {
      HWND ok = nux::testing::FindWindowById(nullptr, kRenameOk);
      return ok == nullptr;
    });
    // Joined before parts is read, because the thread writes it.
    person.join();
    EXPECT_EQ(parts, std::vector<std::string>{});
  }

  // Temporary root that holds the built sample content for the platform.
  nuxtest::TempDir root_;
  std::string previousRoot_;
  HMODULE module_ = nullptr;
  Host host_;
  // The main reference window, found by polling in SetUp.
  HWND main_ = nullptr;
};

TEST_F(ViewerOnScreen, TheScreenShowsTheWindowsOwnPixelsAtItsRememberedPlace) {
  // The place SetUp wrote to the registry, 60,40.
  EXPECT_EQ(Place().left, 60);
  EXPECT_EQ(Place().top, 40);
  int differ = -1;
  EXPECT_TRUE(PumpUntil(
      "the window's pixels on the screen",
      [&] {
        nux::gdi::Surface shot, mine;
        if (!nux::testing::CaptureWindow(main_, &mine) || !screen().ReadScreen(&shot, Pump)) return false;
        // The capture is compared at 60,40, where the window was placed.
        differ = screentest::DifferingPixels(shot, mine, POINT{60, 40});
        return differ == 0;
      },
      [&] { return std::to_string(differ) + " pixels differ"; }));
}

TEST_F(ViewerOnScreen, DraggingTheCaptionMovesTheWindow) {
  RECT before = Place();
  POINT grab = Middle(kCaption);
  ASSERT_TRUE(MoveTo(grab));
  ASSERT_TRUE(Xdo({"mousedown", "1"}));
  // Five steps of 20,12 move the pointer by 100,60 in total.
  for (int step = 1; step <= 5; ++step) ASSERT_TRUE(MoveTo(POINT{grab.x + 20 * step, grab.y + 12 * step}));
  ASSERT_TRUE(Xdo({"mouseup", "1"}));
  EXPECT_TRUE(PumpUntil(
      "the window moved by 100,60",
      [&] { return Place().left == before.left + 100 && Place().top == before.top + 60; },
      [&] { return PlaceText(); }));
  // The display's window went along.
  int x = 0, y = 0;
  // The X window found by name must sit at the same new place as the window's own rectangle.
  EXPECT_TRUE(PumpUntil(
      "the display's window moved by 100,60",
      [&] {
        return screentest::FindWindowNamed(screen().display(), "AstroDict", &x, &y, nullptr, nullptr) &&
               x == before.left + 100 && y == before.top + 60;
      },
      [&] { return "the display's window at " + std::to_string(x) + "," + std::to_string(y); }));
}

TEST_F(ViewerOnScreen, AToolbarButtonClickedByItsPlaceActs) {
  RECT before = Place();
  ASSERT_TRUE(MoveTo(Middle(kFold)));
  ASSERT_TRUE(Xdo({"click", "1"}));
  // The fold button counts as working when the window's height shrinks.
  EXPECT_TRUE(PumpUntil(
      "the fold button to fold the window", [&] { return Place().bottom - Place().top < before.bottom - before.top; },
      [&] { return PlaceText(); }));
}

TEST_F(ViewerOnScreen, ALinkOfThePageClickedByItsPlaceFollowsIt) {
  // The link's box as the page's layout placed it, on the screen.
  HWND control = nux::testing::FindWindowByText(u"IEChild", main_);
  ASSERT_TRUE(control);
  nux::browser::WebBrowser* browser = nux::browser::WebBrowserOf(control);
  ASSERT_TRUE(browser && browser->document());
  nux::browser::Element* link = nullptr;
  for (nux::browser::Element* a : browser->document()->GetElementsByTagName(u"A"))
    if (a->InnerText() == u"Doppelstern") link = a;
  ASSERT_TRUE(link);
  RECT box{};
  // The link's box in the control's client coordinates; its middle is turned into a screen point
  // for the click.
  ASSERT_TRUE(browser->ElementClientBox(link, &box));
  POINT at{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  ClientToScreen(control, &at);
  ASSERT_TRUE(MoveTo(at));
  ASSERT_TRUE(Xdo({"click", "1"}));
  EXPECT_TRUE(PumpUntil("the page \"Doppelstern\"", [&] { return Heading() == u"Doppelstern"; }, [&] { return Heading8(); }));
}

TEST_F(ViewerOnScreen, TheContentsAnimatedWaitCursorShowsItsOwnPictures) {
  HCURSOR wait = LoadCursorFromFileW(u"C:\\Programme\\Starvane7\\Content\\UI\\Cursor\\Wait.ani");
  ASSERT_TRUE(wait);
  std::vector<nux::ui::CursorFrame> frames;
  std::vector<nux::ui::CursorStep> steps;
  ASSERT_TRUE(nux::ui::GetCursorPictures(wait, &frames, &steps));
  // The sample wait cursor has two pictures; showsFrame indexes them by number.
  ASSERT_EQ(frames.size(), 2u);
  ASSERT_TRUE(MoveTo(Middle(kCaption)));
  POINT grab = Middle(kCaption);
  POINT at{};
  // Waits until the pointer really sits on the caption, so the cursor set below is the one drawn
  // there.
  ASSERT_TRUE(PumpUntil(
      "the pointer on the caption", [&] { return GetCursorPos(&at) && at.x == grab.x && at.y == grab.y; },
      [&] { return "the pointer at " + std::to_string(at.x) + "," + std::to_string(at.y); }));
  // On the virtual clock, frames change only when AdvanceAndPump moves time forward.
  nux::testing::UseVirtualClock(true);
  SetCursor(wait);
  // The screen shows the frame's pixels exactly: black where the picture is, clear around it.
  auto showsFrame = [&](int frame) {
    std::string seen;
    return PumpUntil(
        "frame " + std::to_string(frame) + " of the wait cursor on the screen",
        [&] {
          nux::gdi::Surface shown;
          int hx = 0, hy = 0;
          int now = nux::display::CurrentCursor().frame;
          if (now != frame || !screentest::ReadCursorImage(screen().display(), &shown, &hx, &hy)) {
            seen = "frame " + std::to_string(now);
            return false;
          }
          const nux::gdi::Surface& mine = frames[size_t(frame)].image;
          seen = "a picture of " + std::to_string(shown.width()) + " x " + std::to_string(shown.height()) +
                 " with its hot spot at " + std::to_string(hx) + "," + std::to_string(hy);
          // Expects the picture's size to match frame image and its hot spot at 15,15 before the
          // pixels are compared.
          if (shown.width() != mine.width() || shown.height() != mine.height() || hx != 15 || hy != 15) return false;
          int differ = 0;
          for (int y = 0; y < mine.height(); ++y)
            for (int x = 0; x < mine.width(); ++x) differ += shown.at(x, y) != mine.at(x, y);
          seen += ", " + std::to_string(differ) + " pixels differ";
          return differ == 0;
        },
        [&] { return seen; });
  };
  EXPECT_TRUE(showsFrame(0));
  // Advancing by frame 0's duration shows frame 1; advancing by frame 1's then returns to frame 0,
  // so the animation loops.
  nux::testing::AdvanceAndPump(steps[0].ms, 20);
  EXPECT_TRUE(showsFrame(1));
  nux::testing::AdvanceAndPump(steps[1].ms, 20);
  EXPECT_TRUE(showsFrame(0));
  nux::testing::UseVirtualClock(false);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  DestroyCursor(wait);
}

TEST_F(ViewerOnScreen, TheBookmarksWindowItsRenameDialogAndTheWordListOpenedByTheirButtonsShowTheirPictures) {
  // The toolbar's buttons, clicked where they are; each window is known by a control of its own.
  struct Case {
    const char* name;
    int button, control;
  } cases[] = {{"the bookmarks window", 1034, 1112}, {"the word list", 1035, 1124}};
  HWND bookmarks = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(MoveTo(Middle(c.button)));
    ASSERT_TRUE(Xdo({"click", "1"}));
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil(std::string(c.name) + " on the screen", [&] {
      HWND control = nux::testing::FindWindowById(nullptr, c.control);
      window = control ? GetAncestor(control, GA_ROOT) : nullptr;
      return window && IsWindowVisible(window);
    }));
    // Every control shows its picture or its caption, nothing white where the picture belongs...
    EXPECT_EQ(nuxtest::UnfinishedParts(window), std::vector<std::string>{});
    // ...and the screen shows the window's own pixels.
    int differ = -1;
    EXPECT_TRUE(PumpUntil(
        std::string("the pixels of ") + c.name + " on the screen",
        [&] {
          nux::gdi::Surface shot, mine;
          RECT r{};
          GetWindowRect(window, &r);
          if (!nux::testing::CaptureWindow(window, &mine) || !screen().ReadScreen(&shot, Pump)) return false;
          differ = screentest::DifferingPixels(shot, mine, POINT{r.left, r.top});
          return differ == 0;
        },
        [&] { return std::to_string(differ) + " pixels differ"; }));
    // Only the bookmarks window goes on to the rename dialog.
    if (c.control == 1112) {
      bookmarks = window;
      ASSERT_NO_FATAL_FAILURE(RenameABookmark(bookmarks));
    }
  }
}

TEST_F(ViewerOnScreen, TypedLettersReachTheWordListsSeekEdit) {
  HWND seek = nux::testing::FindWindowById(main_, kSeekEdit);
  ASSERT_TRUE(seek);
  ASSERT_TRUE(MoveTo(Middle(kSeekEdit)));
  ASSERT_TRUE(Xdo({"click", "1"}));
  // A 20 ms delay between keystrokes.
  ASSERT_TRUE(Xdo({"type", "--delay", "20", "Sat"}));
  auto text = [&] { return screentest::WindowText(seek); };
  EXPECT_TRUE(PumpUntil("the typed letters in the seek edit", [&] { return text() == u"Sat"; },
                        [&] { return "\"" + nux::ToUtf8(text()) + "\""; }));
}

TEST_F(ViewerOnScreen, TheObjectMenusInfoGoesToTheHost) {
  // A page that is an object's own (the comet's), so the toolbar's object menu has its commands.
  auto open = reinterpret_cast<OpenFn>(GetProcAddress(module_, "NUXSV_OpenAstroDict"));
  // A second query switches the window to another object's page, so the object menu has commands.
  open(&host_, u"ID_QBZ_SV like 'NCMT1'", nullptr);
  ASSERT_TRUE(PumpUntil("the comet's page", [&] { return !Heading().empty() && Heading() != u"Sirius"; },
                        [&] { return Heading8(); }));
  // Set before the click, so the host clicks the "Info" item when the menu's loop goes idle.
  host_.choose = u"Info";
  ASSERT_TRUE(MoveTo(Middle(kObjectMenu)));
  ASSERT_TRUE(Xdo({"click", "1"}));
  EXPECT_TRUE(PumpUntil("the object command at the host", [&] { return !host_.commands.empty(); },
                        [&] { return std::string(host_.clicker.joinable() ? "the menu's item clicked" : "no menu's item clicked"); }));
  ASSERT_FALSE(host_.commands.empty());
  // The first message the host recorded must be 2024.
  EXPECT_EQ(host_.commands[0], 2024u);
}

}  // namespace
