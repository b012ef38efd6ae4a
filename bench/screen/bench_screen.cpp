// Benchmarks of the screen, on a virtual X server (Xvfb) the program starts on a free display
// and stops at the end. It prints its figures and the goals, and exits non-zero when a goal is
// missed:
//  1. presenting a full repaint of an 800 x 600 window: at most 3x a memcpy of its pixels;
//  2. a pointer move over a button reaches its hot look on the screen within one frame (16 ms).
//
// A present counts as done only once its pixels are on the X server's screen: the timed runs
// end by waiting for the server (display::Finish), and the screen is then read back by a
// connection of the benchmark's own and compared with the window's pixels.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_root.h"
#include "bench_timing.h"
#include "display/display.h"
#include "gdi/gdi.h"
#include "gdi/surface.h"
#include "testing/testing.h"
#include "ui/ui.h"

// Last: the X headers define names (KeyPress, None ...) the platform's headers use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

__attribute__((init_priority(101))) benchroot::EarlyRoot g_root("screen");

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kW = 800, kH = 600;
constexpr int kLeft = 100, kTop = 100;
constexpr COLORREF kCold = RGB(192, 192, 192), kHot = RGB(255, 220, 120);
bool g_hot = false;
bool g_painted = false;  // the button was painted lit

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEMOVE:
      // The hot look: the first move over the button repaints it lit.
      if (!g_hot) {
        g_hot = true;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      HBRUSH b = CreateSolidBrush(g_hot ? kHot : kCold);
      FillRect(dc, &rc, b);
      DeleteObject(b);
      EndPaint(hwnd, &ps);
      if (g_hot) g_painted = true;
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    for (int y = 0; y < kH; y += 10) {
      RECT band{0, y, kW, y + 10};
      HBRUSH b = CreateSolidBrush(RGB(y & 255, (y * 3) & 255, 128));
      FillRect(dc, &band, b);
      DeleteObject(b);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

pid_t StartXvfb(std::string* display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (poll(&p, 1, 10000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) return -1;
  *display = ":" + number;
  return pid;
}

// The screen's pixel at a screen point as 0x00RRGGBB, read by the benchmark's own connection.
uint32_t ScreenPixel(Display* x, int px, int py) {
  XImage* img = XGetImage(x, DefaultRootWindow(x), px, py, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0xFFFFFFFFu;
  uint32_t v = uint32_t(XGetPixel(img, 0, 0)) & 0xFFFFFFu;
  XDestroyImage(img);
  return v;
}

uint32_t Rgb(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

// How many pixels of the window's area on the screen differ from the window's own pixels.
long ScreenDiffers(Display* x, HWND h) {
  nux::gdi::Surface mine;
  if (!nux::testing::CaptureWindow(h, &mine)) return -1;
  XImage* img = XGetImage(x, DefaultRootWindow(x), kLeft, kTop, kW, kH, AllPlanes, ZPixmap);
  if (!img) return -1;
  long differ = 0;
  for (int y = 0; y < kH; ++y)
    for (int px = 0; px < kW; ++px)
      if ((uint32_t(XGetPixel(img, px, y)) & 0xFFFFFFu) != (mine.at(px, y) & 0xFFFFFFu)) ++differ;
  XDestroyImage(img);
  return differ;
}

// One frame of a full repaint: a mark that changes every frame (so that every present carries
// new pixels), the whole window marked as drawn, the next turn of the message loop.
void FullRepaint(HWND h, int frame) {
  HDC dc = GetDC(h);
  SetPixelV(dc, 0, 0, RGB(frame & 255, 255 - (frame & 255), 7));
  ReleaseDC(h, dc);
  const RECT all{0, 0, kW, kH};
  nux::display::Damage(h, all);
  nux::display::Sync();
}

// Runs the message loop as a program does (GetMessage, so the waits are the real ones) until
// the button's lit paint was done or two seconds pass; a timer keeps the loop turning.
bool LoopUntilLit(HWND frame) {
  SetTimer(frame, 1, 50, nullptr);
  const auto until = Clock::now() + std::chrono::seconds(2);
  MSG m;
  while (!g_painted && Clock::now() < until && GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  KillTimer(frame, 1);
  return g_painted;
}

void PumpFor(int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) {
    nux::testing::PumpMessages();
    usleep(1000);
  }
}

}  // namespace

int main() {
  std::string display;
  pid_t xvfb = StartXvfb(&display);
  if (xvfb < 0) {
    std::printf("bench_screen: Xvfb did not start\n");
    return 1;
  }
  setenv("DISPLAY", display.c_str(), 1);
  unsetenv("NUX_DISPLAY");
  int status = 0;
  Display* x = nullptr;
  int xtest = 0, ignored = 0;
  if (!nux::display::Open()) {
    std::printf("bench_screen: no screen on %s\n", display.c_str());
    status = 1;
  } else if (!(x = XOpenDisplay(display.c_str())) || !XTestQueryExtension(x, &ignored, &ignored, &ignored, &xtest)) {
    std::printf("bench_screen: no XTEST on %s\n", display.c_str());
    status = 1;
  } else {
    WNDCLASSW frame{};
    frame.lpfnWndProc = FrameProc;
    frame.lpszClassName = u"BenchFrame";
    RegisterClassW(&frame);
    WNDCLASSW button{};
    button.lpfnWndProc = ButtonProc;
    button.lpszClassName = u"BenchButton";
    RegisterClassW(&button);
    HWND h = CreateWindowExW(0, u"BenchFrame", u"bench", WS_POPUP | WS_VISIBLE, kLeft, kTop, kW, kH, nullptr, nullptr,
                             nullptr, nullptr);
    HWND b = CreateWindowExW(0, u"BenchButton", u"", WS_CHILD | WS_VISIBLE, 20, 20, 100, 30, h, nullptr, nullptr, nullptr);
    PumpFor(200);

    // 1. A full repaint presented, against memcpy of the same pixels.
    std::vector<uint8_t> a(size_t(kW) * kH * 4, 1), c(a.size(), 2);
    const int repeat = 40;
    // The two in turn, by the wall clock (the server's work is in another process).
    int frameNo = 0;
    const std::vector<benchtiming::Figure> turns = benchtiming::InTurn(
        {[&] {
           return benchtiming::Seconds([&] {
                    for (int i = 0; i < repeat; ++i) {
                      std::memcpy(c.data(), a.data(), a.size());
                      a[size_t(i)] = c[size_t(i) + 1];
                    }
                  }) /
                  repeat;
         },
         // Presents one after another, the last one waited for until it is on the screen.
         [&] {
           return benchtiming::Seconds([&] {
                    for (int i = 0; i < repeat; ++i) FullRepaint(h, frameNo++);
                    nux::display::Finish();
                  }) /
                  repeat;
         }});
    const benchtiming::Figure& copyTimes = turns[0];
    const benchtiming::Figure& presentTimes = turns[1];
    const uint32_t markShown = ScreenPixel(x, kLeft, kTop);
    const uint32_t markDrawn = Rgb(RGB((frameNo - 1) & 255, 255 - ((frameNo - 1) & 255), 7));
    const long differ = ScreenDiffers(x, h);
    // Each present waited for on its own: the time until one repaint is on the screen.
    const double single = benchtiming::Seconds([&] {
                            for (int i = 0; i < repeat; ++i) {
                              FullRepaint(h, frameNo++);
                              nux::display::Finish();
                            }
                          }) /
                          repeat;
    const double copy = copyTimes.median();
    std::printf("memcpy of 800 x 600 x 4 bytes: %.1f us; a present: %.1f us; one present until on the screen: %.1f us "
                "(%.2fx)\n",
                copy * 1e6, presentTimes.median() * 1e6, single * 1e6, single / copy);
    if (markShown != markDrawn || differ != 0) {
      std::printf("the screen does not show the last present (mark %06x, drawn %06x; %ld pixels differ)\n",
                  unsigned(markShown), unsigned(markDrawn), differ);
      status = 1;
    }
    if (!benchtiming::Check("present a full repaint of 800 x 600 / memcpy", benchtiming::Ratio(presentTimes, copyTimes),
                            3.0))
      status = 1;

    // 2. The pointer moved over the button through the server's input path (XTEST, as
    //    xdotool moves it), timed until the lit button is on the screen.
    RECT br{};
    GetWindowRect(b, &br);
    const int bx = (br.left + br.right) / 2, by = (br.top + br.bottom) / 2;
    std::vector<double> times;
    bool allLit = true;
    for (int round = 0; round < 11; ++round) {
      // Away from the button, over the frame; the button back to its cold look.
      XTestFakeMotionEvent(x, DefaultScreen(x), kLeft + 400, kTop + 400, CurrentTime);
      XSync(x, False);
      PumpFor(60);
      g_hot = g_painted = false;
      InvalidateRect(b, nullptr, FALSE);
      PumpFor(60);
      nux::display::Finish();
      const auto start = Clock::now();
      XTestFakeMotionEvent(x, DefaultScreen(x), bx, by, CurrentTime);
      XFlush(x);
      bool lit = LoopUntilLit(h);
      nux::display::Sync();  // the next turn of the loop presents the lit button
      nux::display::Finish();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      const bool shown = ScreenPixel(x, bx, by) == Rgb(kHot);
      if (!lit || !shown) {
        std::printf("move %d: the button %s\n", round, lit ? "was lit but the screen does not show it" : "never lit");
        allLit = false;
        continue;
      }
      if (round > 0) times.push_back(ms);  // the first move warms up
    }
    benchtiming::Figure moves;
    moves.samples = times;
    if (times.empty() || !allLit || !benchtiming::Check("pointer move to the hot look on the screen", moves, 16.0, "ms"))
      status = 1;
    DestroyWindow(h);
    nux::display::Close();
  }
  if (x) XCloseDisplay(x);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  return status;
}
