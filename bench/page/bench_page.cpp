// Benchmark of the browser control's page. The page is the page-build benchmark's reference
// page in a template with its mark styles, shown in a control of 800 x 600 pixels. Goals, and
// the program exits non-zero when one is missed (each figure the median of repetitions taken in
// turn with gumbo's parse of the same page, by the thread's processor time):
//  1. layout and first paint of the 1 MiB page cost at most 3x gumbo's parse of its HTML (the
//     first paint of a long page lays out its first part; its pixels must equal those of the
//     whole layout, and the whole layout's time is shown beside it);
//  2. a repaint after a scroll of one wheel notch, without a new layout, of the 800 x 600
//     page area costs at most 3x a memcpy of the area's pixels;
//  3. the whole layout is linear: the 2 MiB page costs at most 2.4x the 1 MiB page (twice,
//     within 20%);
//  4. the whole layout and paint of the 1 MiB page cost at most 3x gumbo's parse, or, where
//     that is not met, the window's thread is never kept from its messages for more than
//     50 ms at a time while the control shows the page (the rest of a long page is laid out
//     beside the message loop);
//  5. opening a page of 1 MiB and of 2 MiB, from the click on its link in the page shown
//     before to the page laid out whole, with a person turning the wheel after each message,
//     never keeps the window's thread from its messages for more than 50 ms: the longest stall
//     of each step (the click, the load, the page put in place, paints, the rest of the
//     layout, the wheel), the worst of several openings.
// A stall is what the window's thread does with one message: its processor time, or, where it
// waited for something of the program's own (a lock, a thread), the wall-clock time.
#include <cstdio>
#include <cstring>
#include <utility>
#include <filesystem>
#include <string>
#include <vector>
#include <chrono>
#include <functional>
#include <tuple>
#include <thread>
#include <sys/resource.h>

#include "base/codepage.h"
#include "bench_root.h"
#include "bench_timing.h"
#include "browser/layout.h"
#include "browser/pageview.h"
#include "browser/webbrowser.h"
#include "fs/root.h"
#include "gdi/gdi.h"
#include "reference_page.h"
#include "testing/testing.h"

__attribute__((init_priority(101))) benchroot::EarlyRoot g_root("page");

namespace {


const char kHead[] =
    "<html><head><title>Bench</title><style type=\"text/css\">"
    "BODY { background-color: #ffffff; color: #202020; font-family: Arial, sans-serif; font-size: 10pt; margin: 12px; }"
    "A { color: #505050; } TABLE { border-collapse: collapse; } TD, TH { border: 1px solid #505050; padding: 2px 6px; }"
    "SPAN.Search { background-color: #ffff00; color: #000000; }"
    "</style></head><body>";

// The body with its search words marked as the browser host marks them.
std::string Marked(std::string body) {
  for (const char* word : benchpage::kSearchWords) {
    const std::string w = word;
    std::string out;
    size_t at = 0;
    for (size_t hit = body.find(w); hit != std::string::npos; hit = body.find(w, at)) {
      out.append(body, at, hit - at);
      out += "<span class=Search>" + w + "</span>";
      at = hit + w.size();
    }
    out.append(body, at, std::string::npos);
    body = std::move(out);
  }
  return body;
}

using benchtiming::CpuSeconds;
using benchtiming::Figure;

// The layout of one page: one repetition of each figure.
struct Layout {
  explicit Layout(const std::string& html)
      : html(html),
        doc(nux::browser::Document::ParseHtml(nux::FromUtf8(html), u"file:///C:/bench.htm")),
        first(800, 600),
        whole(800, 600),
        firstDC(nux::gdi::CreateSurfaceDC(&first, POINT{0, 0}, nullptr)),
        wholeDC(nux::gdi::CreateSurfaceDC(&whole, POINT{0, 0}, nullptr)) {
    media.width = 800;
    media.height = 600;
  }
  ~Layout() {
    DeleteDC(firstDC);
    DeleteDC(wholeDC);
  }
  double Gumbo() const { return benchpage::GumboAlone(html); }
  // Layout and paint of the view's 800 x 600 pixels as the control makes its first paint (the
  // page's first part, the rest after the paint).
  double First() {
    nux::browser::PageLayout layout(doc.get());
    const double t = CpuSeconds([&] {
      layout.UpdateFirst(media, 600);
      layout.Paint(firstDC, 0, 0, 0, 0, view);
    });
    firstBottom = layout.firstPartBottom();
    return t;
  }
  // The whole layout and paint.
  double Whole() {
    nux::browser::PageLayout layout(doc.get());
    const double t = CpuSeconds([&] {
      layout.Update(media);
      layout.Paint(wholeDC, 0, 0, 0, 0, view);
    });
    height = layout.contentHeight();
    return t;
  }
  bool SamePixels() const { return std::memcmp(first.row(0), whole.row(0), size_t(800) * 600 * 4) == 0; }

  std::string html;
  nux::browser::Ref<nux::browser::Document> doc;
  nux::gdi::Surface first, whole;
  HDC firstDC, wholeDC;
  nux::browser::LayoutMedia media;
  const RECT view{0, 0, 800, 600};
  long firstBottom = 0;
  int height = 0;
};

// A control of 800 x 600 pixels in a window of its own, navigating to the page written to a file
// of the platform root; closed by Close().
struct Shown {
  HWND parent = nullptr;
  HWND window = nullptr;
  IDispatch* control = nullptr;
  nux::browser::WebBrowser* browser = nullptr;
  void Close() {
    control->Release();
    DestroyWindow(parent);
  }
};

Shown Show(const std::string& html, const char16_t* className, const char* fileName) {
  Shown shown;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = className;
  RegisterClassW(&wc);
  shown.parent = CreateWindowExW(0, className, u"bench", WS_POPUP | WS_VISIBLE, 0, 0, 800 + 17, 600, nullptr,
                                 nullptr, nullptr, nullptr);
  shown.control =
      nux::browser::CreateWebBrowser(shown.parent, RECT{0, 0, 800 + GetSystemMetrics(SM_CXVSCROLL), 600}, 1,
                                     WS_CHILD | WS_VISIBLE, &shown.window);
  shown.browser = nux::browser::WebBrowserOf(shown.control);
  std::filesystem::create_directories(nux::PlatformRoot() + "/drive_c");
  if (FILE* file = std::fopen((nux::PlatformRoot() + "/drive_c/" + fileName).c_str(), "wb")) {
    std::fwrite(html.data(), 1, html.size(), file);
    std::fclose(file);
  }
  shown.browser->Navigate((u"C:\\" + nux::FromUtf8(fileName)).c_str());
  return shown;
}

// One wheel notch of scrolling and the repaint of the control, on average over the page, in
// turn with a memcpy of the area's pixels.
std::vector<Figure> ScrollRepaint(const std::string& html) {
  Shown shown = Show(html, u"BenchPageHost", "bench.htm");
  const HWND window = shown.window;
  nux::testing::PumpMessages();
  UpdateWindow(window);
  nux::browser::Document* doc = shown.browser->document();
  const int steps = 200;
  const long notch = 3 * nux::browser::PageView::kLineStep;
  std::vector<uint32_t> from(800 * 600, 0xFFFFFFFFu), to(800 * 600);
  std::vector<Figure> f = benchtiming::InTurn({[&] {
                                                 return CpuSeconds([&] {
                                                          doc->ScrollTo(0, 0);
                                                          UpdateWindow(window);
                                                          for (int i = 1; i <= steps; ++i) {
                                                            doc->ScrollTo(0, notch * i);
                                                            UpdateWindow(window);
                                                          }
                                                        }) /
                                                        (steps + 1);
                                               },
                                               benchtiming::PerCall(steps, [&, i = 0]() mutable {
                                                 const int k = i++ % steps;
                                                 from[size_t(k)] = uint32_t(k);
                                                 std::memcpy(to.data(), from.data(), from.size() * 4);
                                               })});
  if (to[5] != 5) std::printf("(copy check)\n");
  shown.Close();
  return f;
}

// The steps of opening a page, each with its longest stall.
enum Step { kClick, kLoad, kLoaded, kPaint, kRest, kWheel, kOther, kSteps };
const char* const kStepNames[kSteps] = {"the click on the link (to the load's start)",
                                        "the load's message (a short page parsed, a long one begun)",
                                        "a long page parsed beside the loop put in place",
                                        "a paint (the first part's layout, the rest's canvas)",
                                        "the rest of the layout (its hand-over)",
                                        "a wheel notch and its repaint",
                                        "any other message"};

struct Stalls {
  double step[kSteps] = {};
  int count[kSteps] = {};
  bool whole = false;
  double seconds = 0;  // from the click until the page was laid out whole
};

// What the window's thread spent on one message: its processor time, or the wall-clock time
// where it waited for something (a voluntary switch: a lock, a thread's end, a file).
double Stall(const std::function<void()>& action) {
  rusage before{}, after{};
  getrusage(RUSAGE_THREAD, &before);
  const double cpu0 = benchtiming::ThreadNow();
  const double wall = benchtiming::Seconds(action);
  const double cpu = benchtiming::ThreadNow() - cpu0;
  getrusage(RUSAGE_THREAD, &after);
  return after.ru_nvcsw > before.ru_nvcsw ? wall : cpu;
}

// A page with a link to the page measured: the link clicked through the input path, then the
// messages dispatched as a message loop does, each timed by its step, with a wheel notch after
// each message once the new page is shown, until it is laid out whole.
Stalls StallsOf(const char* fileName) {
  Stalls st;
  const std::string start = std::string("<html><body><p><a href=\"") + fileName +
                            "\" style=\"font-size: 40px\">Weiter zur Seite</a></p></body></html>";
  Shown shown = Show(start, u"BenchStallHost", "start.htm");
  nux::browser::WebBrowser* browser = shown.browser;
  nux::testing::PumpMessages();
  UpdateWindow(shown.window);
  nux::browser::Document* before = browser->document();
  RECT box{};
  if (!before || before->Links().empty() || !browser->ElementClientBox(before->Links()[0], &box)) {
    std::printf("the start page shows no link\n");
    shown.Close();
    return st;
  }
  const int x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
  nux::testing::Click(x, y);
  const auto begun = std::chrono::steady_clock::now();
  const auto deadline = begun + std::chrono::seconds(120);
  bool loadBegun = false;
  for (;;) {
    nux::browser::Document* doc = browser->document();
    const bool shownNow = doc && doc != before;
    // Whether the page is laid out whole, asked without laying it out.
    const bool whole = shownNow && doc->view() && doc->view()->LaidOut();
    if (whole && doc->scrollY() > 0) break;
    if (std::chrono::steady_clock::now() > deadline) break;
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      Step step = kOther;
      if (m.message == nux::browser::WebBrowser::kLoadMessage) {
        step = kLoad;
        loadBegun = true;
      } else if (m.message == nux::browser::WebBrowser::kLoadedMessage) {
        step = kLoaded;
      } else if (m.message == WM_PAINT) {
        step = kPaint;
      } else if (m.message == nux::browser::PageView::kLayoutRestMessage) {
        step = kRest;
      } else if (m.message == WM_MOUSEWHEEL) {
        step = kWheel;
      } else if (!loadBegun && m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
        step = kClick;
      }
      const double t = Stall([&] {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      });
      st.step[step] = std::max(st.step[step], t);
      ++st.count[step];
      // The person turns the wheel once the page is there, and again after each message.
      if (shownNow && step != kWheel) nux::testing::Wheel(x, y, -WHEEL_DELTA);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  nux::browser::Document* doc = browser->document();
  st.whole = doc && doc != before && doc->view() && doc->view()->LaidOut();
  st.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  shown.Close();
  return st;
}

// Writes a file of the platform root's drive C.
void WriteDriveC(const char* name, const std::string& bytes) {
  std::filesystem::create_directories(nux::PlatformRoot() + "/drive_c");
  if (FILE* file = std::fopen((nux::PlatformRoot() + "/drive_c/" + name).c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}

}  // namespace

int main() {
  if (g_root.path.empty()) return 2;
  const std::string one = kHead + Marked(benchpage::MakeBody(1 << 20, 2000)) + "</body></html>";
  const std::string two = kHead + Marked(benchpage::MakeBody(2 << 20, 4000)) + "</body></html>";
  bool ok = true;

  // The layouts of both pages, in turn with gumbo's parse of each.
  Layout a(one), b(two);
  const std::vector<Figure> f = benchtiming::InTurn({[&] { return a.Gumbo(); }, [&] { return a.First(); },
                                                     [&] { return a.Whole(); }, [&] { return b.Whole(); },
                                                     [&] { return b.Gumbo(); }, [&] { return b.First(); }});
  const Figure &gumbo = f[0], &first = f[1], &whole = f[2], &whole2 = f[3], &gumbo2 = f[4], &first2 = f[5];
  for (const auto& [name, l, g, fi, wh] :
       {std::tuple<const char*, const Layout&, const Figure&, const Figure&, const Figure&>{"1 MiB", a, gumbo, first, whole},
        {"2 MiB", b, gumbo2, first2, whole2}}) {
    benchtiming::Info((std::string(name) + ": gumbo alone (ms)").c_str(), g.Scaled(1e3));
    benchtiming::Info((std::string(name) + ": layout and first paint (ms)").c_str(), fi.Scaled(1e3));
    benchtiming::Info((std::string(name) + ": whole layout and paint (ms)").c_str(), wh.Scaled(1e3));
    std::printf("%s: first part laid out to %ld px of %d px; the first paint %s the whole layout's\n", name,
                l.firstBottom, l.height, l.SamePixels() ? "equal to" : "DIFFERENT from");
    ok &= l.SamePixels();
  }

  const std::vector<Figure> scroll = ScrollRepaint(one);
  benchtiming::Info("scroll by a wheel notch and repaint of 800 x 600 (us)", scroll[0].Scaled(1e6));

  // Opening each page from a link, several times (the first thrown away): the worst of each step.
  WriteDriveC("stall1.htm", one);
  WriteDriveC("stall2.htm", two);
  const int openings = 5;
  Stalls worst[2];
  Figure longest[2], took[2];
  for (int round = 0; round < 1 + openings; ++round)
    for (int page = 0; page < 2; ++page) {
      const Stalls st = StallsOf(page == 0 ? "stall1.htm" : "stall2.htm");
      if (!st.whole) {
        std::printf("the %d MiB page was not laid out whole\n", page + 1);
        ok = false;
      }
      if (round == 0) continue;
      double most = 0;
      for (int s = 0; s < kSteps; ++s) {
        worst[page].step[s] = std::max(worst[page].step[s], st.step[s]);
        worst[page].count[s] = std::max(worst[page].count[s], st.count[s]);
        most = std::max(most, st.step[s]);
      }
      longest[page].samples.push_back(most * 1e3);
      took[page].samples.push_back(st.seconds);
    }
  std::printf("\nOpening a page from its link: the longest stall of the window's thread by step, the worst of %d "
              "openings (ms; most messages of the step in one opening)\n",
              openings);
  std::printf("  %-56s %14s %14s\n", "step", "1 MiB", "2 MiB");
  for (int s = 0; s < kSteps; ++s)
    std::printf("  %-56s %8.1f (%3d) %8.1f (%3d)\n", kStepNames[s], worst[0].step[s] * 1e3, worst[0].count[s],
                worst[1].step[s] * 1e3, worst[1].count[s]);
  benchtiming::Info("opening the 1 MiB page, click to laid out whole (s)", took[0]);
  benchtiming::Info("opening the 2 MiB page, click to laid out whole (s)", took[1]);

  using benchtiming::Check;
  using benchtiming::Ratio;
  // The whole layout meets its goal by either bar: its cost, or never keeping the window from its
  // messages; the verdict is given once for both.
  const Figure wholeRatio = Ratio(whole, gumbo);
  const bool wholeFast = wholeRatio.median() <= 3.0;
  const bool noStall = longest[0].max() <= 50.0;
  benchtiming::Info("whole layout and paint of 1 MiB / gumbo alone (bar <= 3x)", wholeRatio, "x");
  std::printf("%-60s %s\n", "whole layout: 3x gumbo, or no stall over 50 ms (goal)", wholeFast || noStall ? "ok" : "MISSED");
  ok &= wholeFast || noStall;
  ok &= Check("layout and first paint of 1 MiB / gumbo alone", Ratio(first, gumbo), 3.0);
  ok &= Check("repaint after a scroll / memcpy of the area", Ratio(scroll[0], scroll[1]), 3.0);
  ok &= Check("whole layout, 2 MiB / 1 MiB", Ratio(whole2, whole), 2.4);
  ok &= benchtiming::CheckWorst("longest stall in opening the 1 MiB page", longest[0], 50.0, "ms");
  ok &= benchtiming::CheckWorst("longest stall in opening the 2 MiB page", longest[1], 50.0, "ms");
  return ok ? 0 : 1;
}
