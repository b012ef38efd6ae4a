// Where windows are drawn: the surface of each top-level window (sized with the window, its
// memory from the display's maker where one is set), a window's place in it, and what a change
// of a window's place or size repaints.
#include <algorithm>
#include <atomic>

#include "gdi/gdi.h"
#include "ui/wm_internal.h"

namespace nux::ui::detail {
namespace {

std::atomic<PixelMemoryMaker> g_pixelMemory{nullptr};

}  // namespace

void ResizeSurface(Window& w) {
  if (w.parent) return;
  int cx = std::max<LONG>(0, w.rect.right - w.rect.left), cy = std::max<LONG>(0, w.rect.bottom - w.rect.top);
  if (!w.surface) w.surface = std::make_unique<nux::gdi::Surface>();
  if (w.surface->width() == cx && w.surface->height() == cy) return;
  w.surface->Resize(cx, cy, 0xFFFFFFFFu);
  // A surface on the heap (new, or made before the maker was set) moves to the maker's memory.
  PixelMemoryMaker maker = g_pixelMemory.load();
  if (maker && !w.surface->memory() && cx > 0 && cy > 0)
    if (auto memory = maker(size_t(cx) * size_t(cy))) w.surface->SetMemory(std::move(memory));
}

void RepaintAfterChange(const WindowPtr& w, const RECT& oldRect, bool wasVisible, UINT flags, bool moved,
                        bool sized) {
  bool visible = (w->style & WS_VISIBLE) != 0;
  if (flags & SWP_NOREDRAW) return;
  if (!wasVisible && !visible) return;
  WindowPtr parent = w->parent ? Find(w->parent) : nullptr;
  if (parent && (moved || sized || wasVisible != visible)) {
    // The parent repaints what the child covered before.
    nux::gdi::Region uncovered{oldRect};
    if (visible) uncovered.subtract(w->rect);
    if (!wasVisible) uncovered = nux::gdi::Region();
    // The rectangles are in the parent's client coordinates already.
    if (!uncovered.empty()) InvalidateInternal(parent, uncovered, true, false, true);
  }
  if (visible && (sized || !wasVisible || (parent && moved) || (flags & SWP_FRAMECHANGED))) InvalidateWholeWindow(w);
}

void SetTopLevelPixelMemory(PixelMemoryMaker maker) { g_pixelMemory = maker; }

}  // namespace nux::ui::detail

using namespace nux::ui::detail;

namespace nux::ui {

nux::gdi::Surface* WindowSurface(HWND hwnd, POINT* windowOrigin) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  Lock lock(Mutex());
  WindowPtr root = RootOf(w);
  if (!root || !root->surface) return nullptr;
  if (windowOrigin) {
    POINT a = ScreenOrigin(*w), b = ScreenOrigin(*root);
    *windowOrigin = POINT{a.x - b.x, a.y - b.y};
  }
  return root->surface.get();
}

bool WindowRectInSurface(HWND hwnd, bool clientArea, RECT* rect) {
  POINT o;
  if (!WindowSurface(hwnd, &o)) return false;
  auto w = Find(hwnd);
  Lock lock(Mutex());
  if (clientArea)
    *rect = RECT{o.x + w->client.left, o.y + w->client.top, o.x + w->client.right, o.y + w->client.bottom};
  else
    *rect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
  return true;
}

}  // namespace nux::ui
