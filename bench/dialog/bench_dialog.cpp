// A full repaint of an 800 x 600 dialog whose background image is stretched over its client
// area (invalidate, erase with the image, paint the controls), measured side by side with a
// memcpy of the same number of pixel bytes (800 x 600 x 4). Goal: at most 4x the copy; the
// program exits non-zero when it is missed. Three image sizes: the same size (a plain copy), an
// integer enlargement (400 x 300) and an uneven one (640 x 480, every pixel a blend of up to
// four).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "drawing/Dib.h"
#include "dialogs/NUXDialog.h"
#include "bench_root.h"
#include "fs/root.h"
#include "mfc/afxwin.h"
#include "testing/testing.h"

namespace {

constexpr int kW = 800, kH = 600;

// The engine's configuration is built while the program loads: a root of its own first.
__attribute__((init_priority(101))) benchroot::EarlyRoot g_root("dialog");

// The dialog: its background image stretched over the whole client area, as a skinned window
// paints its centre.
class CBackDlg : public CNUXDialog {
 public:
  CBackDlg() : CNUXDialog(400, nullptr) {}
  CDib image;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    RECT rc;
    GetClientRect(&rc);
    image.StretchDrawRect(pDC, rc, RECT{0, 0, image.GetWidth(), image.GetHeight()}, SRCCOPY);
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBackDlg, CNUXDialog)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

// A picture of w x h: a gradient with a pattern, so no two neighbours are alike.
void MakeImage(CDib& dib, int w, int h) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(mem, bm);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixelV(mem, x, y, RGB(x * 255 / w, y * 255 / h, (x * 7 + y * 13) & 0xFF));
  SelectObject(mem, old);
  DeleteDC(mem);
  dib.CreateFromBitmap(bm, nullptr);
  DeleteObject(bm);
}

}  // namespace

int main() {
  nux::testing::UseVirtualClock(true);
  std::vector<uint8_t> a(static_cast<size_t>(kW) * kH * 4, 1), b(a.size(), 2);
  auto copy = benchtiming::PerCall(50, [&] {
    std::memcpy(b.data(), a.data(), a.size());
    a[0] = b[1];
  });

  bool ok = true;
  for (auto size : {std::pair{800, 600}, std::pair{400, 300}, std::pair{640, 480}}) {
    CBackDlg dlg;
    MakeImage(dlg.image, size.first, size.second);
    if (!dlg.CreateInRect(nullptr, 0, 0, kW, kH)) {
      std::printf("the dialog could not be made\n");
      return 1;
    }
    dlg.ShowNow();
    nux::testing::PumpMessages();
    // The repaint in turn with the copy it is held against.
    const std::vector<benchtiming::Figure> f = benchtiming::InTurn({copy, benchtiming::PerCall(20, [&] {
      dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    })});
    char label[96];
    std::snprintf(label, sizeof label, "repaint 800 x 600 dialog, background %d x %d stretched", size.first,
                  size.second);
    benchtiming::Info((std::string(label) + " (us)").c_str(), f[1].Scaled(1e6));
    ok &= benchtiming::Check((std::string(label) + " / memcpy").c_str(), benchtiming::Ratio(f[1], f[0]), 4.0);
    dlg.DestroyWindow();
  }
  return ok ? 0 : 1;
}
