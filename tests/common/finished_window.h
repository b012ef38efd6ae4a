// Whether a window looks finished to a person: each of its picture controls (image buttons,
// check boxes, images) shows something (its picture, or its caption on a plain face), not a
// blank box of one colour, and no white shows where the background picture belongs. Also the
// sample content's pictures drawn into a test's own UI folder, and a window's picture kept where
// NUX_SNAPSHOT_DIR names.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "gdi/surface.h"
#include "testing/testing.h"
#include "ui/window.h"

namespace nuxtest {

// Draws the sample content's control pictures into the Linux folder `ui` (loose files, which
// the library reads as readily as the packed ones) and the bookmark marks' pictures into
// `html` (may be empty); the script comes from the sample content's folder `sampleDir`.
inline ::testing::AssertionResult DrawSamplePictures(const std::string& sampleDir, const std::string& ui,
                                                     const std::string& html) {
  const std::string command = "python3 '" + sampleDir + "/make_pictures.py' '" + ui + "'" +
                              (html.empty() ? std::string() : " '" + html + "'");
  const int status = std::system(command.c_str());
  if (status != 0) return ::testing::AssertionFailure() << command << " ended with " << status;
  return ::testing::AssertionSuccess();
}

// The parts of the window a person would see as unfinished: "control N is blank" for a picture
// control of fewer than three colours, "white background" where a square of 6 x 6 pixels is
// pure white. Empty when it looks finished.
inline std::vector<std::string> UnfinishedParts(HWND window) {
  std::vector<std::string> parts;
  nux::gdi::Surface shot;
  if (!nux::testing::CaptureWindow(window, &shot) || shot.empty()) return {"no picture of the window"};
  RECT frame{};
  GetWindowRect(window, &frame);
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char16_t name[64] = {};
    GetClassNameW(child, name, 64);
    if (std::u16string(name) != u"ZrControlWindow" || !IsWindowVisible(child)) continue;
    RECT r{};
    GetWindowRect(child, &r);
    OffsetRect(&r, -frame.left, -frame.top);
    std::set<uint32_t> colours;
    for (int y = std::max<long>(0, r.top); y < std::min<long>(shot.height(), r.bottom); ++y)
      for (int x = std::max<long>(0, r.left); x < std::min<long>(shot.width(), r.right) && colours.size() < 3; ++x)
        colours.insert(shot.at(x, y) & 0xFFFFFF);
    if (colours.size() < 3) parts.push_back("control " + std::to_string(GetDlgCtrlID(child)) + " is blank");
  }
  // White text and glyphs are fine; a white area (a square of 6 x 6 pixels) is not.
  auto whiteSquare = [&](int x0, int y0) {
    for (int y = y0; y < y0 + 6; ++y)
      for (int x = x0; x < x0 + 6; ++x)
        if ((shot.at(x, y) & 0xFFFFFF) != 0xFFFFFF) return false;
    return true;
  };
  bool white = false;
  for (int y = 0; y + 6 <= shot.height() && !white; ++y)
    for (int x = 0; x + 6 <= shot.width() && !white; ++x) white = whiteSquare(x, y);
  if (white) parts.push_back("white background");
  return parts;
}

// Writes the window's picture as NUX_SNAPSHOT_DIR/<name>.png when that variable is set.
inline void KeepSnapshot(HWND window, const std::string& name) {
  if (const char* dir = std::getenv("NUX_SNAPSHOT_DIR")) {
    EXPECT_TRUE(nux::testing::WriteWindowPng(window, std::string(dir) + "/" + name + ".png")) << name;
  }
}

}  // namespace nuxtest
