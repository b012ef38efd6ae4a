// Benchmarks of the drawing layer. Each prints its figures and the goal, measured side by
// side with a memcpy of the same number of pixel bytes (800 x 600 x 4), and the program exits
// non-zero when a goal is missed:
//  1. BitBlt SRCCOPY of 800 x 600 between memory DCs: at most 2x the copy;
//  2. StretchDIBits of a 32-bit DIB stretched to 800 x 600 (the stretched dialog background)
//     with HALFTONE: an integer enlargement (400 x 300) at most 4x the copy; an uneven one
//     (500 x 375), where every pixel is a blend of up to four, at most 12x;
//  3. the same two with COLORONCOLOR: at most 4x the copy.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_timing.h"
#include "gdi/gdi.h"

namespace {

constexpr int kW = 800, kH = 600;

using benchtiming::PerCall;

struct Dib {
  BITMAPINFO info{};
  std::vector<uint32_t> bits;
  Dib(int w, int h) : bits(static_cast<size_t>(w) * h) {
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bits[static_cast<size_t>(y) * w + x] = 0xFF000000u | (x * 7 << 16) | (y * 5 << 8) | ((x ^ y) & 0xFF);
  }
};

}  // namespace

int main() {
  std::vector<uint8_t> a(static_cast<size_t>(kW) * kH * 4, 1), b(a.size(), 2);
  auto copy = PerCall(50, [&] {
    std::memcpy(b.data(), a.data(), a.size());
    a[0] = b[1];
  });

  HDC screen = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  HDC src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
  HBITMAP sb = CreateCompatibleBitmap(screen, kW, kH), db = CreateCompatibleBitmap(screen, kW, kH);
  HGDIOBJ os = SelectObject(src, sb), od = SelectObject(dst, db);

  // Each drawing in turn with the copy it is held against.
  struct Case {
    std::string what;
    std::function<double()> measure;
    double goal;
  };
  std::vector<Case> cases;
  cases.push_back({"BitBlt SRCCOPY 800 x 600", PerCall(50, [&] { BitBlt(dst, 0, 0, kW, kH, src, 0, 0, SRCCOPY); }), 2});
  std::vector<std::unique_ptr<Dib>> dibs;
  for (int mode : {HALFTONE, COLORONCOLOR}) {
    for (auto size : {std::pair{400, 300}, std::pair{500, 375}}) {
      dibs.push_back(std::make_unique<Dib>(size.first, size.second));
      Dib* dib = dibs.back().get();
      char label[96];
      std::snprintf(label, sizeof label, "StretchDIBits %s %d x %d -> 800 x 600",
                    mode == HALFTONE ? "HALFTONE" : "COLORONCOLOR", size.first, size.second);
      cases.push_back({label, PerCall(20, [&, mode, size, dib] {
                         SetStretchBltMode(dst, mode);
                         StretchDIBits(dst, 0, 0, kW, kH, 0, 0, size.first, size.second, dib->bits.data(),
                                       &dib->info, DIB_RGB_COLORS, SRCCOPY);
                       }),
                       mode == HALFTONE && size.first == 500 ? 12.0 : 4.0});
    }
  }
  bool ok = true;
  for (const Case& c : cases) {
    const std::vector<benchtiming::Figure> f = benchtiming::InTurn({copy, c.measure});
    benchtiming::Info((c.what + " (us)").c_str(), f[1].Scaled(1e6));
    ok &= benchtiming::Check((c.what + " / memcpy").c_str(), benchtiming::Ratio(f[1], f[0]), c.goal);
  }
  SelectObject(src, os);
  SelectObject(dst, od);
  DeleteObject(sb);
  DeleteObject(db);
  DeleteDC(src);
  DeleteDC(dst);
  DeleteDC(screen);
  return ok ? 0 : 1;
}
