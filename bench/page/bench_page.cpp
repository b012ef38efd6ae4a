// Benchmark of the browser control's page. The page is the page-build benchmark's reference
// page in a template with its mark styles, shown in a control of 800 x 600 pixels. Goals, and
// the program exits non-zero when one is missed (figures side by side in one run):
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
//     beside the message loop): the longest stall is measured with a person scrolling by the
//     wheel after each message, from the navigation until the page is laid out whole.
#include <cstdio>
#include <cstring>
#include <utility>
#include <filesystem>
#include <string>
#include <vector>
#include <chrono>
#include <thread>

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

using benchtiming::Best;
using benchtiming::Check;
using benchtiming::Seconds;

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

struct Figures {
  double gumbo = 0, first = 0, firstPaint = 0, whole = 0;
  long firstBottom = 0;
  int height = 0;
  bool samePixels = false;
};

// The layout and paint of the view's 800 x 600 pixels, the best of three: as the control
// makes its first paint (the page's first part, the rest after the paint), and whole.
Figures LayoutOf(const std::string& html) {
  Figures f;
  f.gumbo = benchpage::GumboAlone(html);
  nux::browser::Ref<nux::browser::Document> doc =
      nux::browser::Document::ParseHtml(nux::FromUtf8(html), u"file:///C:/bench.htm");
  nux::gdi::Surface first(800, 600), whole(800, 600);
  HDC firstDC = nux::gdi::CreateSurfaceDC(&first, POINT{0, 0}, nullptr);
  HDC wholeDC = nux::gdi::CreateSurfaceDC(&whole, POINT{0, 0}, nullptr);
  nux::browser::LayoutMedia media;
  media.width = 800;
  media.height = 600;
  const RECT view{0, 0, 800, 600};
  f.first = f.whole = 1e30;
  for (int run = 0; run < 3; ++run) {
    nux::browser::PageLayout layout(doc.get());
    double paint = 0;
    const double t = Seconds([&] {
      layout.UpdateFirst(media, 600);
      paint = Seconds([&] { layout.Paint(firstDC, 0, 0, 0, 0, view); });
    });
    if (t < f.first) {
      f.first = t;
      f.firstPaint = paint;
    }
    f.firstBottom = layout.firstPartBottom();
    f.whole = std::min(f.whole, Seconds([&] {
      layout.Update(media);
      layout.Paint(wholeDC, 0, 0, 0, 0, view);
    }));
    f.height = layout.contentHeight();
  }
  f.samePixels = std::memcmp(first.row(0), whole.row(0), size_t(800) * 600 * 4) == 0;
  DeleteDC(firstDC);
  DeleteDC(wholeDC);
  return f;
}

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

// One wheel notch of scrolling and the repaint of the control, on average over the page.
void ScrollRepaint(const std::string& html, double& repaint, double& copy) {
  Shown shown = Show(html, u"BenchPageHost", "bench.htm");
  const HWND window = shown.window;
  nux::testing::PumpMessages();
  UpdateWindow(window);
  nux::browser::Document* doc = shown.browser->document();
  const int steps = 200;
  const long notch = 3 * nux::browser::PageView::kLineStep;
  repaint = Best(3, [&] {
    doc->ScrollTo(0, 0);
    UpdateWindow(window);
    for (int i = 1; i <= steps; ++i) {
      doc->ScrollTo(0, notch * i);
      UpdateWindow(window);
    }
  }) / (steps + 1);
  std::vector<uint32_t> from(800 * 600, 0xFFFFFFFFu), to(800 * 600);
  copy = Best(5, [&] {
    for (int i = 0; i < steps; ++i) {
      from[size_t(i)] = uint32_t(i);
      std::memcpy(to.data(), from.data(), from.size() * 4);
    }
  }) / steps;
  if (to[5] != 5) std::printf("(copy check)\n");
  shown.Close();
}

// The window's thread while the control loads and lays out the page, as a message loop runs
// it: the longest a message of the page's paint or layout (a paint, the rest's arrival, a
// repaint after a wheel notch) kept the thread, and the longest of any other message (the
// load, which parses the page).
struct Stalls {
  double layout = 0, other = 0;
  double paint = 0, rest = 0, scroll = 0;  // the layout's stall by what made it
  int scrolls = 0, messages = 0;
  bool whole = false;
};

Stalls StallsOf(const std::string& html) {
  Stalls st;
  Shown shown = Show(html, u"BenchStallHost", "stall.htm");
  const HWND window = shown.window;
  nux::browser::WebBrowser* browser = shown.browser;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  const long notch = 3 * nux::browser::PageView::kLineStep;
  for (;;) {
    // Whether the page is laid out whole, asked without laying it out.
    nux::browser::Document* doc = browser->document();
    const bool whole = doc && doc->view() && doc->view()->LaidOut();
    if (whole && doc->scrollY() > 0) break;
    if (std::chrono::steady_clock::now() > deadline) break;
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      const bool page = m.message == WM_PAINT || m.message == nux::browser::PageView::kLayoutRestMessage;
      const double t = Seconds([&] {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      });
      (page ? st.layout : st.other) = std::max(page ? st.layout : st.other, t);
      if (m.message == WM_PAINT) st.paint = std::max(st.paint, t);
      if (m.message == nux::browser::PageView::kLayoutRestMessage) st.rest = std::max(st.rest, t);
      ++st.messages;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The person turns the wheel, and the window repaints what it uncovered.
    if (doc) {
      double t = Seconds([&] {
        doc->ScrollTo(0, doc->scrollY() + notch);
        UpdateWindow(window);
      });
      st.layout = std::max(st.layout, t);
      st.scroll = std::max(st.scroll, t);
      ++st.scrolls;
    }
  }
  nux::browser::Document* doc = browser->document();
  st.whole = doc && doc->view() && doc->view()->LaidOut();
  shown.Close();
  return st;
}

}  // namespace

int main() {
  if (g_root.path.empty()) return 2;
  const std::string one = kHead + Marked(benchpage::MakeBody(1 << 20, 2000)) + "</body></html>";
  const std::string two = kHead + Marked(benchpage::MakeBody(2 << 20, 4000)) + "</body></html>";
  Figures a = LayoutOf(one), b = LayoutOf(two);
  double repaint = 0, copy = 0;
  ScrollRepaint(one, repaint, copy);
  const Stalls stalls = StallsOf(one), stalls2 = StallsOf(two);
  for (const auto& [name, f] : {std::pair<const char*, const Figures&>{"1 MiB", a}, {"2 MiB", b}})
    std::printf("%s: gumbo alone %.1f ms, layout and first paint %.1f ms (paint %.2f ms, laid out to %ld px), "
                "whole layout and paint %.1f ms, page %d px high, first paint %s the whole layout's\n",
                name, f.gumbo * 1e3, f.first * 1e3, f.firstPaint * 1e3, f.firstBottom, f.whole * 1e3, f.height,
                f.samePixels ? "equal to" : "DIFFERENT from");
  std::printf("scroll by %d px and repaint of 800 x 600: %.1f us; memcpy of its pixels: %.1f us\n",
              3 * nux::browser::PageView::kLineStep, repaint * 1e6, copy * 1e6);
  for (const auto& [name, st] : {std::pair<const char*, const Stalls&>{"1 MiB", stalls}, {"2 MiB", stalls2}})
    std::printf("%s shown by the control: the longest stall of the window's thread by the page's layout and paint "
                "%.1f ms (a paint %.1f ms, the rest's message %.1f ms, a wheel notch %.1f ms; %d messages, %d notches "
                "meanwhile, laid out whole: %s); by the load's parse %.1f ms\n",
                name, st.layout * 1e3, st.paint * 1e3, st.rest * 1e3, st.scroll * 1e3, st.messages, st.scrolls,
                st.whole ? "yes" : "NO", st.other * 1e3);
  bool ok = a.samePixels && b.samePixels && stalls.whole && stalls2.whole;
  // The whole layout meets its goal by either bar: its cost, or never keeping the window from its
  // messages; each figure is printed beside its bar, and the verdict is given once for both.
  const bool wholeFast = a.whole / a.gumbo <= 3.0;
  const bool noStall = stalls.layout * 1e3 <= 50.0;
  std::printf("%-52s %6.2fx (bar <= 3.0x)  %s\n", "whole layout and paint of 1 MiB / gumbo alone", a.whole / a.gumbo,
              wholeFast ? "under" : "over");
  std::printf("%-52s %6.1f ms (bar <= 50 ms)  %s\n", "longest stall by the layout, 1 MiB", stalls.layout * 1e3,
              noStall ? "under" : "over");
  std::printf("%-52s %s\n", "whole layout: 3x gumbo, or no stall over 50 ms (goal)", wholeFast || noStall ? "ok" : "MISSED");
  ok &= wholeFast || noStall;
  ok &= Check("layout and first paint of 1 MiB / gumbo alone", a.first / a.gumbo, 3.0);
  ok &= Check("repaint after a scroll / memcpy of the area", repaint / copy, 3.0);
  ok &= Check("whole layout, 2 MiB / 1 MiB", b.whole / a.whole, 2.4);
  return ok ? 0 : 1;
}
