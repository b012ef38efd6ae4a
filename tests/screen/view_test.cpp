// `svhost view` on the sample content, on a virtual X server: the main reference window comes up
// at its remembered place, and the desktop's close request ends the program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "screen_support.h"
#include "xserver.h"
#include "gdi/image.h"
#include "ui/sysparams.h"

namespace {

using screentest::VirtualScreen;

// A system colour as the screen's pixels hold it (0xRRGGBB).
uint32_t ScreenColour(int index) {
  const COLORREF c = GetSysColor(index);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Down the column x of a vertical scroll bar from top to bottom, its raised parts: runs of the
// face colour under a light edge (the track, whatever its colour, lies under a dark one). With a
// thumb they are the up arrow, the thumb and the down arrow.
std::vector<std::pair<int, int>> FaceRuns(const nux::gdi::Surface& shot, int x, int top, int bottom) {
  const uint32_t face = ScreenColour(COLOR_BTNFACE);
  auto green = [](uint32_t c) { return (c >> 8) & 0xFF; };
  std::vector<std::pair<int, int>> runs;
  for (int y = std::max(top, 1); y < bottom; ++y) {
    if ((shot.at(x, y) & 0xFFFFFF) != face) continue;
    int end = y;
    while (end < bottom && (shot.at(x, end) & 0xFFFFFF) == face) ++end;
    if (end - y >= 4 && green(shot.at(x, y - 1)) > green(face)) runs.push_back({y, end});
    y = end;
  }
  return runs;
}

std::string RunsText(const std::vector<std::pair<int, int>>& runs) {
  std::string out = std::to_string(runs.size()) + " runs of the face colour:";
  for (auto& [a, b] : runs) out += " " + std::to_string(a) + "-" + std::to_string(b);
  return out;
}

int DifferIn(const nux::gdi::Surface& a, const nux::gdi::Surface& b, const RECT& r) {
  int differ = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) differ += (a.at(x, y) & 0xFFFFFF) != (b.at(x, y) & 0xFFFFFF);
  return differ;
}

std::string HexBytes(const int* values, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    unsigned v = unsigned(values[i]);
    for (int b = 0; b < 4; ++b) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%02x", (v >> (8 * b)) & 0xFF);
      if (!out.empty()) out += ",";
      out += buf;
    }
  }
  return out;
}

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string tool = screentest::MissingTool({"Xvfb", "xdotool", "xwd", "zip"}); !tool.empty())
      GTEST_SKIP() << tool << " is not installed";
    std::string why;
    ASSERT_TRUE(screen_.Start(1280, 1024, &why)) << why;
    auto built = screentest::BuildSampleContent(root_.path());
    ASSERT_EQ(built.status, 0) << built.out;
    suppressions_ = root_.Write("lsan.supp", "leak:libdbus-1.so\n");
    env_ = {{"DISPLAY", screen_.display()},
            {"NUX_DISPLAY", ""},
            {"WAYLAND_DISPLAY", ""},
            {"NUX_PLATFORM_ROOT", root_.path()},
            {"NUX_PRINTER", ""},
            {"LSAN_OPTIONS", "suppressions=" + suppressions_}};
  }

  void TearDown() override {
    if (pid_ > 0) screentest::WaitProgram(pid_, 1);
    if (freshPid_ > 0) screentest::WaitProgram(freshPid_, 1);
    screen_.Stop();
    freshScreen_.Stop();
  }

  // The main reference window's remembered place, as the window stores it, in the platform
  // root that `env` names (the test's own when null).
  void Remember(const int (&rect)[4], const std::map<std::string, std::string>* env = nullptr) {
    std::string reg = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\NUX\\AstroDict]\r\n"
                      "\"AstroDict\"=hex:" + HexBytes(rect, 4) + "\r\n";
    std::string file = root_.Write("place.reg", reg);
    auto r = screentest::Run({NUX_SVHOST, "import-reg", file}, env ? *env : env_, 20000);
    ASSERT_EQ(r.status, 0) << r.out;
  }

  // Waits until the window of that title shows at that place and size (on `screen`, the test's
  // own when null); a failure tells where it was seen and what the program said.
  ::testing::AssertionResult WaitForWindowAt(const std::string& name, const RECT& place,
                                             const VirtualScreen* screen = nullptr) {
    const std::string& display = (screen ? *screen : screen_).display();
    int x = 0, y = 0, w = 0, h = 0;
    bool shown = false;
    auto text = [](int a, int b) { return std::to_string(a) + "," + std::to_string(b); };
    return screentest::WaitFor(
        "the window \"" + name + "\" at " + text(place.left, place.top) + ", " +
            text(place.right - place.left, place.bottom - place.top) + " in size",
        [&] {
          shown = screentest::FindWindowNamed(display, name, &x, &y, &w, &h);
          return shown && x == place.left && y == place.top && w == place.right - place.left &&
                 h == place.bottom - place.top;
        },
        [&] {
          return (shown ? "the window at " + text(x, y) + ", " + text(w, h) + " in size" : std::string("no window")) +
                 "; the program said:\n" + Output();
        });
  }

  std::string Output() const { return nuxtest::ReadFile(root_.path() + "/view.out"); }

  // Waits until the caret in `box` (screen) is seen to blink: the box's pixels go from one
  // picture to another that differs from it in a caret's few pixels, and back. The caret blinks
  // only while the program has no input left to take and nothing left to paint, so a whole
  // blink seen after an input also says that the program took it and painted what it changed.
  ::testing::AssertionResult WaitForBlink(const std::string& awaited, const RECT& box) {
    auto picture = [&](const nux::gdi::Surface& shot) {
      std::vector<uint32_t> px;
      for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) px.push_back(shot.at(x, y) & 0xFFFFFF);
      return px;
    };
    auto differ = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
      int n = 0;
      for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
      return n;
    };
    // The last three different pictures of the box, in the order seen.
    std::vector<std::vector<uint32_t>> seen;
    int changed = -1;
    return screentest::WaitFor(
        awaited,
        [&] {
          nux::gdi::Surface shot;
          if (!screen_.ReadScreen(&shot)) return false;
          std::vector<uint32_t> now = picture(shot);
          if (!seen.empty() && now == seen.back()) return false;
          seen.push_back(std::move(now));
          if (seen.size() > 3) seen.erase(seen.begin());
          if (seen.size() < 3) return false;
          changed = differ(seen[1], seen[2]);
          return seen[0] == seen[2] && changed > 4 && changed < 40;
        },
        [&] {
          return seen.size() < 2 ? std::string("the box did not change")
                                 : "the box's last change: " + std::to_string(changed) + " pixels";
        });
  }

  // The word list: its window has no title; it is the other window on the screen.
  bool FindWordList(RECT* list) {
    auto found = screen_.Command({"xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--name", "^$"}, 5000);
    std::istringstream ids(found.out);
    std::string id;
    while (ids >> id) {
      auto g = screen_.Command({"xdotool", "getwindowgeometry", "--shell", id}, 5000);
      int gx = -1, gy = -1, gw = 0, gh = 0;
      std::istringstream lines(g.out);
      std::string line;
      while (std::getline(lines, line)) {
        if (line.rfind("X=", 0) == 0) gx = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0) gy = std::stoi(line.substr(2));
        if (line.rfind("WIDTH=", 0) == 0) gw = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) gh = std::stoi(line.substr(7));
      }
      if (gw > 0 && gw < 1000) {
        *list = RECT{gx, gy, gx + gw, gy + gh};
        return true;
      }
    }
    return false;
  }

  // The word list's search box under the chosen language's button (between `from` and `to` of
  // the list's width): its light face, with the dark line of its sunken border above it.
  static bool SearchBoxIn(const nux::gdi::Surface& shot, const RECT& list, int from, int to, int* left, int* top) {
    const uint32_t face = 0xD9D9D9;
    auto rgb = [&](int x, int y) { return shot.at(x, y) & 0xFFFFFF; };
    for (int sx = list.left + from; sx < list.left + to; ++sx)
      for (int sy = list.top + 10; sy < list.top + 45; ++sy)
        if (rgb(sx, sy) == face && rgb(sx, sy - 2) != face && rgb(sx, sy - 2) < 0x808080) {
          *left = sx;
          *top = sy;
          return true;
        }
    return false;
  }

  // `svhost view` on the condition (none: the first page), waited for at its place and in its loop.
  void Open(const RECT& at, const std::string& condition = "") {
    std::vector<std::string> argv{NUX_SVHOST, "view"};
    if (!condition.empty()) argv.push_back(condition);
    pid_ = screentest::StartProgram(argv, env_, root_.path() + "/view.out");
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(WaitForWindowAt("AstroDict", at));
    ASSERT_TRUE(screentest::WaitFor(
        "the program in its loop", [&] { return Output().find("view: main reference window open") != std::string::npos; },
        [&] { return "the program said:\n" + Output(); }));
  }

  bool Click(int x, int y) { return screen_.Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}); }

  void CloseAndWait() {
    ASSERT_TRUE(screentest::WaitFor("the window on the screen for the close request",
                                    [&] { return screentest::SendDeleteWindow(screen_.display(), "AstroDict"); }));
    EXPECT_EQ(screentest::WaitProgram(pid_, screentest::kWaitSeconds * 1000), 0) << Output();
    pid_ = -1;
  }

  // A person uses the vertical scroll bar whose middle column is x, from top to bottom on the
  // screen, beside the view `view`: a click on the track under the thumb pages (the thumb goes
  // down and the view changes), and the thumb dragged back to the top of the track brings the
  // view back to the pixels it first showed.
  void ScrollBarMovesTheView(const std::string& name, int x, int top, int bottom, const RECT& view) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(screen_.Xdotool({"mousemove", std::to_string(view.left + 5), std::to_string(view.bottom - 5)}));
    nux::gdi::Surface first, now;
    std::vector<std::pair<int, int>> runs;
    ASSERT_TRUE(screentest::WaitFor(
        name + "'s arrows and thumb on the screen",
        [&] { return screen_.ReadScreen(&first) && (runs = FaceRuns(first, x, top, bottom)).size() == 3; },
        [&] { return RunsText(runs); }));
    const std::pair<int, int> thumb = runs[1];
    ASSERT_GT(runs[2].first - thumb.second, 12) << "no track under the thumb; " << RunsText(runs);
    ASSERT_TRUE(Click(x, (thumb.second + runs[2].first) / 2));
    int differ = 0;
    ASSERT_TRUE(screentest::WaitFor(
        "the thumb a page down and the view moved",
        [&] {
          if (!screen_.ReadScreen(&now)) return false;
          runs = FaceRuns(now, x, top, bottom);
          differ = DifferIn(first, now, view);
          return runs.size() == 3 && runs[1].first > thumb.first && differ > 50;
        },
        [&] { return RunsText(runs) + ", " + std::to_string(differ) + " pixels of the view changed"; }));
    // The thumb, grabbed at its middle, goes back up in steps to the top of the track.
    const int grab = (runs[1].first + runs[1].second) / 2;
    ASSERT_TRUE(screen_.Xdotool({"mousemove", std::to_string(x), std::to_string(grab), "mousedown", "1"}));
    for (int step = 1; step <= 4; ++step)
      ASSERT_TRUE(screen_.Xdotool({"mousemove", std::to_string(x), std::to_string(grab - (grab - top) * step / 4)}));
    ASSERT_TRUE(screen_.Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(screen_.Xdotool({"mousemove", std::to_string(view.left + 5), std::to_string(view.bottom - 5)}));
    EXPECT_TRUE(screentest::WaitFor(
        "the view back at its top after the thumb's drag",
        [&] {
          if (!screen_.ReadScreen(&now)) return false;
          runs = FaceRuns(now, x, top, bottom);
          differ = DifferIn(first, now, view);
          return runs.size() == 3 && runs[1] == thumb && differ == 0;
        },
        [&] { return RunsText(runs) + ", " + std::to_string(differ) + " pixels of the view differ from the first"; }));
  }

  VirtualScreen screen_;
  VirtualScreen freshScreen_;  // a second screen, for a fresh paint to compare with
  pid_t freshPid_ = -1;
  nuxtest::TempDir root_;
  std::map<std::string, std::string> env_;
  std::string suppressions_;
  pid_t pid_ = -1;
};

TEST_F(ViewTest, MainWindowAtItsPlaceAndClosedByTheDesktop) {
  const int place[4] = {60, 40, 830, 728};
  ASSERT_NO_FATAL_FAILURE(Remember(place));
  pid_ = screentest::StartProgram({NUX_SVHOST, "view"}, env_, root_.path() + "/view.out");
  ASSERT_GT(pid_, 0);
  ASSERT_TRUE(WaitForWindowAt("AstroDict", RECT{60, 40, 830, 728}));
  // The close request goes to the program once it waits for the person in its loop: the window
  // shows while the program is still opening it.
  ASSERT_TRUE(screentest::WaitFor(
      "the program in its loop", [&] { return Output().find("view: main reference window open") != std::string::npos; },
      [&] { return "the program said:\n" + Output(); }));
  // The window may be mapped again for a moment (a move or a size it asks for itself); the request
  // goes to it as soon as it is on the screen again.
  ASSERT_TRUE(screentest::WaitFor(
      "the window on the screen for the close request",
      [&] { return screentest::SendDeleteWindow(screen_.display(), "AstroDict"); },
      [&] { return "the program said:\n" + Output(); }));
  EXPECT_EQ(screentest::WaitProgram(pid_, screentest::kWaitSeconds * 1000), 0)
      << "the program did not end after the close request; it said:\n" << Output();
  pid_ = -1;
  EXPECT_NE(Output().find("view: closed"), std::string::npos) << Output();
}

// A second `svhost view` on the same content, started while another program's window has the
// focus: no database box; the first viewer's window comes to the front and takes the focus
// again, and the second start says, in the desktop's language, that the viewer is open, and ends.
TEST_F(ViewTest, ASecondStartBringsTheFirstToTheFrontAndEnds) {
  const int place[4] = {60, 40, 830, 728};
  ASSERT_NO_FATAL_FAILURE(Remember(place));
  ASSERT_NO_FATAL_FAILURE(Open(RECT{60, 40, 830, 728}));
  screentest::ForeignWindow other(screen_.display(), "Anderes Programm", 100, 100, 300, 200);
  ASSERT_TRUE(other.shown());
  const struct {
    const char* language;
    const char* said;
  } cases[] = {{"C.UTF-8", "The reference viewer is already open."},
               {"de_DE.UTF-8", "Das Nachschlagewerk ist bereits geöffnet."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_TRUE(other.TakeFocus());
    ASSERT_TRUE(screentest::WaitFor("the other program focused", [&] {
      return screentest::FocusedWindowName(screen_.display()) == "Anderes Programm";
    }));
    auto env = env_;
    env["LC_ALL"] = c.language;
    const auto second = screentest::Run({NUX_SVHOST, "view"}, env, screentest::kWaitSeconds * 1000);
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_NE(second.out.find(c.said), std::string::npos) << second.out;
    EXPECT_EQ(second.out.find("main reference window open"), std::string::npos) << second.out;
    EXPECT_TRUE(screentest::WaitFor(
        "the first viewer's window focused again",
        [&] { return screentest::FocusedWindowName(screen_.display()) == "AstroDict"; },
        [&] { return "focused: " + screentest::FocusedWindowName(screen_.display()) + "; the first said:\n" + Output(); }));
  }
  EXPECT_NE(Output().find("view: brought to the front by a second start"), std::string::npos) << Output();
  EXPECT_EQ(Output().find("DAO Error"), std::string::npos) << Output();
  ASSERT_NO_FATAL_FAILURE(CloseAndWait());
}

// `svhost view` on a condition that is not valid or selects no page says so and ends at once,
// with the screen there and with none, and no window comes up.
TEST_F(ViewTest, AConditionThatSelectsNoPageIsSaidAndEnds) {
  const struct {
    const char* condition;
    const char* said;
  } cases[] = {{"ID_QBZ_SV = 'nosuch'", "no page of SV_MODULE matches the condition"},
               {"garbage(((", "is not valid"},
               {"NoSuchColumn = 1", "is not valid"}};
  for (const char* display : {"screen", "none"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(display) + ": " + c.condition);
      auto env = env_;
      env["NUX_DISPLAY"] = display == std::string("none") ? "none" : "";
      const std::string err = root_.path() + "/view.err";
      env["NUX_TEST_STDERR"] = err;
      const auto r = screentest::Run({"sh", "-c", "exec \"$0\" view \"$1\" 2>\"$NUX_TEST_STDERR\"", NUX_SVHOST,
                                      c.condition},
                                     env, 10000);
      EXPECT_EQ(r.status, 1) << r.out;
      const std::string said = nuxtest::ReadFile(err);
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      EXPECT_EQ(r.out.find("main reference window open"), std::string::npos) << r.out;
    }
  }
}

// The content as the host's users have it, a Jet file (the sample's database written as one by
// the tests' page writer, with its password): `svhost view` opens it as it opens the sample's own,
// `svhost lookup` answers from it, and the file is only read.
TEST_F(ViewTest, OnTheContentAsAJetFile) {
  const std::string db = root_.path() + "/drive_c/Programme/Starvane7/Content/Data/Content.mdb";
  auto copied = screentest::Run({NUX_JETCOPY, "C:\\Programme\\Starvane7\\Content\\Data\\Content.mdb",
                                 ";pwd=7C0E91AF3B58", db + ".jet", "7C0E91AF3B58"},
                                env_, 60000);
  ASSERT_EQ(copied.status, 0) << copied.out;
  ASSERT_EQ(std::rename((db + ".jet").c_str(), db.c_str()), 0);
  const std::string jet = nuxtest::ReadFile(db);
  ASSERT_EQ(jet.substr(4, 15), "Standard Jet DB");
  env_["XDG_CACHE_HOME"] = root_.path() + "/cache";
  const int place[4] = {60, 40, 830, 728};
  ASSERT_NO_FATAL_FAILURE(Remember(place));
  ASSERT_NO_FATAL_FAILURE(Open(RECT{60, 40, 830, 728}));
  CloseAndWait();
  EXPECT_NE(Output().find("view: closed"), std::string::npos) << Output();
  EXPECT_EQ(nuxtest::ReadFile(db), jet);
  EXPECT_TRUE(std::filesystem::exists(root_.path() + "/cache/nux"));
  // The look-ups answer from it as from the sample's own.
  auto looked = screentest::Run({NUX_SVHOST, "lookup", "NSTR32349"}, env_, 60000);
  EXPECT_EQ(looked.status, 0) << looked.out;
  EXPECT_NE(looked.out.find("Sirius"), std::string::npos) << looked.out;
  EXPECT_EQ(nuxtest::ReadFile(db), jet);
}

// A person's session with `svhost view`: folds the window and unfolds it with its button, copies
// the page with Ctrl+A and Ctrl+C, opens the word list, switches its language (the search box
// follows with its border, also after the pointer passed over the button beneath it), types
// there (the caret is seen, blinking), closes it, and resizes the main window by its corner in
// steps: at the end no pixel differs from a fresh paint of the window at that size (the same
// window opened at that place from the start, on a screen of its own), and the window, opened
// anew, stands at the place it remembered.
TEST_F(ViewTest, APersonFoldsCopiesTypesSwitchesTheLanguageAndResizes) {
  const bool haveXclip = screentest::Have("xclip");
  const RECT place{60, 40, 830, 728};
  const int remembered[4] = {int(place.left), int(place.top), int(place.right), int(place.bottom)};
  ASSERT_NO_FATAL_FAILURE(Remember(remembered));
  const RECT grown{place.left, place.top, place.right + 90, place.bottom + 60};

  // The fresh paint: the platform root as it is before the session, the window's place there
  // the one the corner drag ends at, shown on a second screen from now on, so that it has long
  // been painted when the resized window is compared with it.
  nuxtest::TempDir freshRoot;
  std::filesystem::copy(root_.path(), freshRoot.path(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  std::string why;
  ASSERT_TRUE(freshScreen_.Start(1280, 1024, &why)) << why;
  auto freshEnv = env_;
  freshEnv["DISPLAY"] = freshScreen_.display();
  freshEnv["NUX_PLATFORM_ROOT"] = freshRoot.path();
  const int grownPlace[4] = {int(grown.left), int(grown.top), int(grown.right), int(grown.bottom)};
  ASSERT_NO_FATAL_FAILURE(Remember(grownPlace, &freshEnv));
  // The pointer stays off the window there, as it is at the end of the drag here.
  ASSERT_TRUE(freshScreen_.Xdotool({"mousemove", "5", "5"}));
  freshPid_ = screentest::StartProgram({NUX_SVHOST, "view"}, freshEnv, freshRoot.path() + "/view.out");
  ASSERT_GT(freshPid_, 0);

  auto open = [&](const RECT& at) {
    pid_ = screentest::StartProgram({NUX_SVHOST, "view"}, env_, root_.path() + "/view.out");
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(WaitForWindowAt("AstroDict", at));
    ASSERT_TRUE(screentest::WaitFor(
        "the program in its loop", [&] { return Output().find("view: main reference window open") != std::string::npos; },
        [&] { return "the program said:\n" + Output(); }));
  };
  auto click = [&](int x, int y) {
    return screen_.Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  };
  ASSERT_NO_FATAL_FAILURE(open(place));
  auto geometry = [&](int* x, int* y, int* w, int* h) { return screentest::FindWindowNamed(screen_.display(), "AstroDict", x, y, w, h); };

  // Fold: the caption line with the fold and close buttons stays; the same button unfolds.
  const int foldX = place.right - 44, foldY = place.top + 33;
  ASSERT_TRUE(click(foldX, foldY));
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(screentest::WaitFor("the window folded", [&] { return geometry(&x, &y, &w, &h) && h < 100; },
                                  [&] { return "the window is " + std::to_string(h) + " high"; }));
  EXPECT_GE(h, 22);
  EXPECT_GT(y + h, foldY + 7) << "the fold button lies inside the folded window";
  EXPECT_EQ(y, place.top);
  ASSERT_TRUE(click(foldX, foldY));
  ASSERT_TRUE(WaitForWindowAt("AstroDict", place));

  // Ctrl+A and Ctrl+C in the page: another program reads the page's text from the clipboard (a
  // person who finds nothing or something else there, the page not yet shown whole, clicks into
  // the page and presses them again).
  ASSERT_TRUE(click(place.left + 450, place.top + 500));
  ASSERT_TRUE(screen_.Xdotool({"key", "ctrl+a", "ctrl+c"}));
  if (haveXclip) {
    std::string text;
    bool pressed = true;
    EXPECT_TRUE(screentest::WaitFor(
        "the page's text on the clipboard",
        [&] {
          if (!pressed) {
            click(place.left + 450, place.top + 500);
            screen_.Xdotool({"key", "ctrl+a", "ctrl+c"});
          }
          pressed = false;
          auto read = screen_.Command({"xclip", "-o", "-selection", "clipboard"}, 5000);
          text = read.out;
          return read.status == 0 && text.find("Andromedagalaxie") != std::string::npos;
        },
        [&] { return "the clipboard holds \"" + text + "\""; }));
  }
  // A click elsewhere in the page ends the selection.
  ASSERT_TRUE(click(place.left + 600, place.top + 620));

  // The word list.
  ASSERT_TRUE(click(place.left + 502, place.top + 57));
  RECT list{};
  ASSERT_TRUE(screentest::WaitFor("the word list on the screen", [&] { return FindWordList(&list); }));
  auto boxUnder = [&](const nux::gdi::Surface& shot, int from, int to, int* left, int* top) {
    return SearchBoxIn(shot, list, from, to, left, top);
  };
  const int german[2] = {230, 425};
  ASSERT_TRUE(click(list.left + 329, list.top + 35));
  int boxLeft = 0, boxTop = 0;
  nux::gdi::Surface shot;
  ASSERT_TRUE(screentest::WaitFor("the search box under the German button", [&] {
    return screen_.ReadScreen(&shot) && boxUnder(shot, german[0], german[1], &boxLeft, &boxTop);
  }));
  const RECT box{boxLeft, list.top + 10, boxLeft + 150, list.top + 45};
  // The pointer passes over the part of the button the box leaves free, and goes. The button's
  // look does not change for it; the caret blinking in the box says that the program has taken
  // the moves and painted what they changed.
  ASSERT_TRUE(screen_.Xdotool({"mousemove", std::to_string(list.left + german[0] + 4), std::to_string(list.top + 40)}));
  ASSERT_TRUE(screen_.Xdotool({"mousemove", std::to_string(list.left + 300), std::to_string(list.top + 400)}));
  EXPECT_TRUE(WaitForBlink("the caret blinking in the search box after the pointer passed", box));
  EXPECT_TRUE(screen_.ReadScreen(&shot) && boxUnder(shot, german[0], german[1], &boxLeft, &boxTop))
      << "the search box is gone after the button's hot look";

  // Typing there: the text shows and the caret after it blinks (readings differ only there).
  // The clicks go to the middle of the box's face: a few pixels above it lies the button.
  const int boxMiddle = boxTop + 7;
  ASSERT_TRUE(click(boxLeft + 30, boxMiddle));
  ASSERT_TRUE(screen_.Xdotool({"type", "Sat"}));
  EXPECT_TRUE(WaitForBlink("the caret blinking in the search box after the typed text", box));
  // A click on the box's left end, where the button lies beneath it, reaches the box: the caret
  // goes before the first letter and blinks there.
  ASSERT_TRUE(click(boxLeft + 2, boxMiddle));
  EXPECT_TRUE(WaitForBlink("the caret blinking before the first letter after a click there",
                           RECT{boxLeft - 1, box.top, boxLeft + 6, box.bottom}));

  // The word list goes (its close button, top right), and is seen gone before the pointer
  // presses where it stood: a press on a window still shown goes to that window.
  ASSERT_TRUE(click(list.right - 14, list.top + 11));
  ASSERT_TRUE(screentest::WaitFor("the word list gone from the screen", [&] { return !FindWordList(&list); }));
  // The corner drag in steps.
  const std::string cx = std::to_string(place.right - 3), cy = std::to_string(place.bottom - 3);
  ASSERT_TRUE(screen_.Xdotool({"mousemove", cx, cy, "mousedown", "1"}));
  // Each step as a person makes it: a move, and a look that the window followed.
  for (int step = 1; step <= 6; ++step) {
    ASSERT_TRUE(screen_.Xdotool({"mousemove", std::to_string(place.right - 3 + 15 * step),
                                 std::to_string(place.bottom - 3 + 10 * step)}));
    ASSERT_TRUE(WaitForWindowAt("AstroDict", RECT{place.left, place.top, place.right + 15 * step, place.bottom + 10 * step}));
  }
  ASSERT_TRUE(screen_.Xdotool({"mouseup", "1"}));
  ASSERT_TRUE(screen_.Xdotool({"mousemove", "5", "5"}));
  ASSERT_TRUE(WaitForWindowAt("AstroDict", grown));

  // The resized window, once it has painted, shows what the fresh one shows.
  ASSERT_TRUE(WaitForWindowAt("AstroDict", grown, &freshScreen_));
  nux::gdi::Surface resized, fresh;
  int differ = -1;
  bool same = screentest::WaitFor(
      "the resized window as a fresh paint shows it",
      [&] {
        if (!screen_.ReadScreen(&resized) || !freshScreen_.ReadScreen(&fresh)) return false;
        differ = DifferIn(resized, fresh, grown);
        return differ == 0;
      },
      [&] { return std::to_string(differ) + " pixels differ"; });
  EXPECT_TRUE(same);
  if (const char* folder = std::getenv("NUX_SCREEN_SHOTS"); !same && folder) {
    nux::gdi::WritePng(resized, std::string(folder) + "/resized.png");
    nux::gdi::WritePng(fresh, std::string(folder) + "/fresh.png");
  }
  ASSERT_TRUE(screentest::WaitFor("the fresh window on its screen for the close request", [&] {
    return screentest::SendDeleteWindow(freshScreen_.display(), "AstroDict");
  }));
  EXPECT_EQ(screentest::WaitProgram(freshPid_, screentest::kWaitSeconds * 1000), 0);
  freshPid_ = -1;

  // Closed, the window remembers the new place.
  ASSERT_TRUE(screentest::WaitFor("the window on the screen for the close request",
                                  [&] { return screentest::SendDeleteWindow(screen_.display(), "AstroDict"); }));
  EXPECT_EQ(screentest::WaitProgram(pid_, screentest::kWaitSeconds * 1000), 0) << Output();
  pid_ = -1;
  ASSERT_NO_FATAL_FAILURE(open(grown));
  ASSERT_TRUE(screentest::WaitFor("the window on the screen for the close request",
                                  [&] { return screentest::SendDeleteWindow(screen_.display(), "AstroDict"); }));
  EXPECT_EQ(screentest::WaitProgram(pid_, screentest::kWaitSeconds * 1000), 0) << Output();
  pid_ = -1;
}

// A person prints the page with the print button (the question stands whole on the screen in
// front and is answered by a click; the pages stay in the spool folder), and moves the views by
// their scroll bars' tracks and thumbs: the dictionary's list and the page of a word, then the
// reference book's tree and a page longer than the window.
TEST_F(ViewTest, APersonPrintsAndScrollsThePageTheListAndTheTree) {
  const RECT place{60, 40, 830, 728};
  const int remembered[4] = {int(place.left), int(place.top), int(place.right), int(place.bottom)};
  ASSERT_NO_FATAL_FAILURE(Remember(remembered));
  ASSERT_NO_FATAL_FAILURE(Open(place));

  ASSERT_TRUE(Click(place.left + 392, place.top + 57));
  int bx = 0, by = 0, bw = 0, bh = 0;
  std::string box;
  ASSERT_TRUE(screentest::WaitFor(
      "the print question on the screen",
      [&] {
        for (const char* name : {"Print", "Drucken"})
          if (screentest::FindWindowNamed(screen_.display(), name, &bx, &by, &bw, &bh)) box = name;
        return !box.empty();
      },
      [&] { return "the program said:\n" + Output(); }));
  EXPECT_GE(bx, 0);
  EXPECT_GE(by, 0);
  EXPECT_LE(bx + bw, 1280);
  EXPECT_LE(by + bh, 1024);
  // Its two buttons show on the screen: the box stands in front of the window.
  std::vector<RECT> buttons;
  ASSERT_TRUE(screentest::WaitFor(
      "the question's buttons on the screen",
      [&] {
        nux::gdi::Surface shot;
        buttons = screen_.ReadScreen(&shot) ? screentest::ButtonsIn(shot, RECT{bx, by, bx + bw, by + bh})
                                            : std::vector<RECT>{};
        return buttons.size() == 2;
      },
      [&] { return std::to_string(buttons.size()) + " buttons"; }));
  ASSERT_TRUE(Click((buttons[0].left + buttons[0].right) / 2, (buttons[0].top + buttons[0].bottom) / 2));
  EXPECT_TRUE(screentest::WaitFor(
      "the question gone and the printed pages in the spool folder",
      [&] {
        return !screentest::FindWindowNamed(screen_.display(), box, nullptr, nullptr, nullptr, nullptr) &&
               std::filesystem::exists(root_.path() + "/spool/job-0001.prn") &&
               std::filesystem::exists(root_.path() + "/spool/job-0001-p1.png");
      },
      [&] { return "the program said:\n" + Output(); }));

  // The dictionary's list of head words, and the page.
  ScrollBarMovesTheView("the list", place.left + 296, place.top + 103, place.top + 647,
                        RECT{place.left + 15, place.top + 103, place.left + 291, place.top + 647});
  CloseAndWait();

  // The reference book on its galaxies page, longer than the window: the page's bar, then the
  // tree opened at the catalogue's entries, more than it shows at once.
  ASSERT_NO_FATAL_FAILURE(Open(place, "ID_QBZ_SV like 'recb6'"));
  ScrollBarMovesTheView("the page", place.left + 743, place.top + 96, place.top + 654,
                        RECT{place.left + 321, place.top + 97, place.left + 738, place.top + 653});
  ASSERT_TRUE(Click(place.left + 40, place.top + 166));
  ScrollBarMovesTheView("the tree", place.left + 296, place.top + 80, place.top + 672,
                        RECT{place.left + 15, place.top + 80, place.left + 291, place.top + 672});
  CloseAndWait();
}

// A person types into the word list's search box, selects it with Shift+Home and copies it with
// Ctrl+C (another program reads it, also as Latin-1), pastes it with Ctrl+V and Shift+Insert, and
// cuts it with Ctrl+X.
TEST_F(ViewTest, TheSearchBoxCopiesPastesAndCutsWithTheDesktopsClipboard) {
  if (!screentest::Have("xclip")) GTEST_SKIP() << "xclip is not installed";
  ASSERT_TRUE(screentest::AddGermanKeys(screen_.display()));
  const RECT place{60, 40, 830, 728};
  const int remembered[4] = {int(place.left), int(place.top), int(place.right), int(place.bottom)};
  ASSERT_NO_FATAL_FAILURE(Remember(remembered));
  ASSERT_NO_FATAL_FAILURE(Open(place));
  ASSERT_TRUE(Click(place.left + 502, place.top + 57));
  RECT list{};
  ASSERT_TRUE(screentest::WaitFor("the word list on the screen", [&] { return FindWordList(&list); }));
  ASSERT_TRUE(Click(list.left + 329, list.top + 35));  // German
  int boxLeft = 0, boxTop = 0;
  nux::gdi::Surface shot;
  ASSERT_TRUE(screentest::WaitFor("the search box under the German button", [&] {
    return screen_.ReadScreen(&shot) && SearchBoxIn(shot, list, 230, 425, &boxLeft, &boxTop);
  }));
  ASSERT_TRUE(Click(boxLeft + 30, boxTop + 7));
  auto keys = [&](std::initializer_list<const char*> k) {
    std::vector<std::string> args{"key", "--delay", "30"};
    args.insert(args.end(), k.begin(), k.end());
    return screen_.Xdotool(args);
  };
  auto clipboard = [&](const char* target) {
    auto read = screen_.Command({"xclip", "-o", "-selection", "clipboard", "-t", target}, 5000);
    return read.status == 0 ? read.out : std::string("(nothing)");
  };
  // What the box holds, as a person would learn it: selected whole and copied.
  auto copiedWhole = [&](const std::string& want) {
    std::string seen;
    return screentest::WaitFor(
        "\"" + want + "\" in the box",
        [&] {
          if (!keys({"End", "shift+Home", "ctrl+c"})) return false;
          return (seen = clipboard("UTF8_STRING")) == want;
        },
        [&] { return "the clipboard holds \"" + seen + "\"; the program said:\n" + Output(); });
  };
  ASSERT_TRUE(screen_.Xdotool({"type", "--delay", "30", "Größe"}));
  ASSERT_TRUE(copiedWhole("Größe"));
  EXPECT_EQ(clipboard("STRING"), "Gr\xF6\xDF" "e");
  // Each paste puts in what was copied last: the box's whole text before it.
  ASSERT_TRUE(keys({"End", "ctrl+v"}));
  EXPECT_TRUE(copiedWhole("GrößeGröße"));
  ASSERT_TRUE(keys({"End", "shift+Insert"}));
  EXPECT_TRUE(copiedWhole("GrößeGrößeGrößeGröße"));
  // Cut: the box is empty (a letter typed then is all it holds), the clipboard has the text.
  ASSERT_TRUE(keys({"End", "shift+Home", "ctrl+x"}));
  EXPECT_TRUE(screentest::WaitFor("the cut text on the clipboard",
                                  [&] { return clipboard("UTF8_STRING") == "GrößeGrößeGrößeGröße"; }));
  ASSERT_TRUE(screen_.Xdotool({"type", "--delay", "30", "M"}));
  EXPECT_TRUE(copiedWhole("M"));
  CloseAndWait();
}

// Under a window manager (openbox): the print box opens centred on the main window, the hidden
// print browser never reaches the screen, and a size the desktop sets is taken, with the fold
// button at the new right edge answering a click.
TEST_F(ViewTest, UnderAWindowManagerThePrintBoxIsCentredAndASizeSetIsTaken) {
  nuxtest::TempDir home;
  screentest::WindowManager wm;
  std::string why;
  if (!screentest::Have("openbox")) GTEST_SKIP() << "openbox is not installed";
  ASSERT_TRUE(wm.Start(screen_.display(), home.path(), &why)) << why;
  const RECT place{60, 40, 830, 728};
  const int remembered[4] = {int(place.left), int(place.top), int(place.right), int(place.bottom)};
  ASSERT_NO_FATAL_FAILURE(Remember(remembered));
  ASSERT_NO_FATAL_FAILURE(Open(place));

  // The colour of the bare screen, far from every window.
  nux::gdi::Surface shot;
  ASSERT_TRUE(screen_.ReadScreen(&shot));
  const uint32_t bare = shot.at(1270, 1015) & 0xFFFFFF;

  ASSERT_TRUE(Click(place.left + 392, place.top + 57));
  int bx = 0, by = 0, bw = 0, bh = 0;
  std::string box;
  ASSERT_TRUE(screentest::WaitFor(
      "the print question on the screen",
      [&] {
        for (const char* name : {"Print", "Drucken"})
          if (screentest::FindWindowNamed(screen_.display(), name, &bx, &by, &bw, &bh)) box = name;
        return !box.empty();
      },
      [&] { return "the program said:\n" + Output(); }));
  EXPECT_NEAR(bx + bw / 2, (place.left + place.right) / 2, 1);
  EXPECT_NEAR(by + bh / 2, (place.top + place.bottom) / 2, 1);
  // Nothing of the browser at the screen's top-left corner, where a window manager would have
  // put a window placed beyond it.
  ASSERT_TRUE(screen_.ReadScreen(&shot));
  int differ = 0;
  for (int y = 0; y < place.top; ++y)
    for (int x = 0; x < place.left; ++x) differ += (shot.at(x, y) & 0xFFFFFF) != bare;
  EXPECT_EQ(differ, 0) << "pixels of another window in the screen's corner";
  std::vector<RECT> buttons;
  ASSERT_TRUE(screentest::WaitFor(
      "the question's buttons on the screen",
      [&] {
        buttons = screen_.ReadScreen(&shot) ? screentest::ButtonsIn(shot, RECT{bx, by, bx + bw, by + bh})
                                            : std::vector<RECT>{};
        return buttons.size() == 2;
      },
      [&] { return std::to_string(buttons.size()) + " buttons"; }));
  // "No": nothing is printed.
  ASSERT_TRUE(Click((buttons[1].left + buttons[1].right) / 2, (buttons[1].top + buttons[1].bottom) / 2));
  ASSERT_TRUE(screentest::WaitFor("the question gone", [&] {
    return !screentest::FindWindowNamed(screen_.display(), box, nullptr, nullptr, nullptr, nullptr);
  }));

  // The desktop sets a size: the window takes it, and the fold button at its new right edge folds it.
  ASSERT_TRUE(screen_.Xdotool(
      {"search", "--onlyvisible", "--name", "^AstroDict$", "windowsize", "%@", "900", "700"}));
  ASSERT_TRUE(WaitForWindowAt("AstroDict", RECT{place.left, place.top, place.left + 900, place.top + 700}));
  ASSERT_TRUE(Click(place.left + 900 - 44, place.top + 33));
  int x = 0, y = 0, w = 0, h = 0;
  EXPECT_TRUE(screentest::WaitFor(
      "the window folded by its button at the new edge",
      [&] { return screentest::FindWindowNamed(screen_.display(), "AstroDict", &x, &y, &w, &h) && h < 100; },
      [&] { return "the window is " + std::to_string(w) + " x " + std::to_string(h); }));
  CloseAndWait();
}

}  // namespace
