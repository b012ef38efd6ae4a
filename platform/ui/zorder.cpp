// The order of windows: the sibling lists (topmost first), placing a window in them, owned
// windows kept above their owner, and GetWindow and GetTopWindow, which walk them.
#include <algorithm>

#include "base/errors.h"
#include "ui/wm_internal.h"

namespace nux::ui::detail {

// A child stands in its parent's children; a top-level window stands in the top-level list; null
// when the parent is no longer found.
std::vector<HWND>* SiblingList(const Window& w) {
  if (w.parent) {
    auto p = Find(w.parent);
    return p ? &p->children : nullptr;
  }
  return &TopLevel();
}

void RemoveFromList(std::vector<HWND>& v, HWND h) { v.erase(std::remove(v.begin(), v.end(), h), v.end()); }

// Inserts a window into its sibling list at the place `after` names.
void PlaceInZOrder(Window& w, HWND after) {
  std::vector<HWND>* list = SiblingList(w);
  if (!list) return;
  // Taking the window out first means placing it again never leaves its handle twice in the list.
  RemoveFromList(*list, w.hwnd);
  // Only top-level windows count as topmost; children ignore WS_EX_TOPMOST.
  bool topmost = !w.parent && (w.exStyle & WS_EX_TOPMOST);
  auto isTopmost = [](HWND h) {
    auto x = Find(h);
    return x && !x->parent && (x->exStyle & WS_EX_TOPMOST);
  };
  if (after == HWND_TOPMOST) {
    if (!w.parent) w.exStyle |= WS_EX_TOPMOST;
    list->insert(list->begin(), w.hwnd);
    return;
  }
  if (after == HWND_NOTOPMOST) {
    w.exStyle &= ~WS_EX_TOPMOST;
    // The window goes just below the topmost windows at the front: in [T1, T2, A, B] it lands
    // before A at index 2.
    auto it = std::find_if_not(list->begin(), list->end(), isTopmost);
    list->insert(it, w.hwnd);
    return;
  }
  if (after == HWND_TOP) {
    auto it = topmost ? list->begin() : std::find_if_not(list->begin(), list->end(), isTopmost);
    // A child always goes to the front, since its list has no topmost band.
    if (w.parent) it = list->begin();
    list->insert(it, w.hwnd);
    return;
  }
  if (after == HWND_BOTTOM) {
    // HWND_BOTTOM appends, even for a topmost window.
    list->push_back(w.hwnd);
    return;
  }
  auto it = std::find(list->begin(), list->end(), after);
  // A sibling that is not in the list puts the window at the front; otherwise the window goes just
  // behind that sibling.
  if (it == list->end())
    list->insert(list->begin(), w.hwnd);
  else
    list->insert(it + 1, w.hwnd);
}

// Windows owned by `owner` stay above it: they are moved, in their order, just in front of it.
void KeepOwnedAbove(HWND owner) {
  // [A, O, B, C] with B and C owned by O becomes [A, B, C, O]; if the owner is not in the list,
  // the owned windows are appended.
  auto& list = TopLevel();
  std::vector<HWND> owned;
  for (HWND h : list) {
    auto o = Find(h);
    if (o && o->owner == owner) owned.push_back(h);
  }
  if (owned.empty()) return;
  for (HWND h : owned) RemoveFromList(list, h);
  auto it = std::find(list.begin(), list.end(), owner);
  list.insert(it, owned.begin(), owned.end());
}

}  // namespace nux::ui::detail

using namespace nux::ui::detail;

HWND GetWindow(HWND hwnd, UINT cmd) {
  auto w = Find(hwnd);
  // The comma expression sets the last error and then returns null.
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  Lock lock(Mutex());
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  // The topmost visible, enabled top-level window that `hwnd` owns is returned.
  if (cmd == GW_ENABLEDPOPUP) {
    for (HWND h : TopLevel()) {
      auto o = Find(h);
      if (o && o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return h;
    }
    return nullptr;
  }
  std::vector<HWND>* list = SiblingList(*w);
  if (!list || list->empty()) return nullptr;
  // A window missing from its list gives null for GW_HWNDNEXT and GW_HWNDPREV, while GW_HWNDFIRST
  // and GW_HWNDLAST still answer.
  auto it = std::find(list->begin(), list->end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return list->front();
    case GW_HWNDLAST: return list->back();
    case GW_HWNDNEXT: return (it == list->end() || it + 1 == list->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == list->end() || it == list->begin()) ? nullptr : *(it - 1);
  }
  return nullptr;
}

HWND GetTopWindow(HWND hwnd) {
  Lock lock(Mutex());
  // A null handle or the desktop window gives the first top-level window in z-order.
  if (!hwnd || hwnd == GetDesktopWindow()) return TopLevel().empty() ? nullptr : TopLevel().front();
  auto w = Find(hwnd);
  if (!w) return nullptr;
  return w->children.empty() ? nullptr : w->children.front();
}

// The window is raised to the top of its band through SetWindowPos, keeping its place and size.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }
