/*
 * Implements a tree view window class whose items form a tree of doubly linked _TREEITEM nodes.
 * Each window's state lives in a Tree held in a mutex-guarded map keyed by HWND; the Tree is
 * created at WM_NCCREATE and freed at WM_NCDESTROY. TreeProc routes TVM_ requests, mouse, keyboard
 * and paint messages to helpers. The visible rows are rebuilt on demand by flattening the expanded
 * part of the tree, and scrolling keeps only the index of the first row. Edits end in Changed,
 * which clamps that index, updates the scroll bar and repaints. Selection, expansion and deletion
 * notify the parent through WM_NOTIFY, and the parent may edit the tree meanwhile, so callers
 * recheck items against the live set afterwards.
 */
#include "ui/treeview.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <string>
#include <vector>

#include "base/textcase.h"
#include "gdi/gdi.h"
#include "process/clock.h"
#include "ui/controls.h"
#include "ui/cursor.h"
#include "ui/sysparams.h"
#include "ui/wm_internal.h"

// A tree node whose address is the HTREEITEM handed to callers. Siblings are chained through next
// and prev, and the parent's first and last point at the two ends of that chain.
struct _TREEITEM {
  std::u16string text;
  LPARAM param = 0;
  UINT state = 0;
  int image = 0;
  int selectedImage = 0;
  int children = 0;  // cChildren as given (I_CHILDRENCALLBACK or a count); real children count too
  _TREEITEM* parent = nullptr;
  _TREEITEM* first = nullptr;
  _TREEITEM* last = nullptr;  // the last child, so that an item is added at the end at once
  _TREEITEM* next = nullptr;
  _TREEITEM* prev = nullptr;
};

namespace {

typedef _TREEITEM Item;

// Per-window state. root is a sentinel that is never put in items, so Valid rejects it as a
// handle. Its null parent is where Level, EnsureVisible and the insertion walk stop.
struct Tree {
  Item root;                  // its children are the top level
  std::unordered_set<Item*> items;  // every live item, to check handles
  Item* caret = nullptr;      // the selection
  Item* hot = nullptr;        // the item under the mouse
  Item* dropHilite = nullptr;
  int top = 0;                // index of the first visible row
  int rowCount = -1;          // the rows as last counted by Changed; -1 before
  int itemHeight = 16;
  int indent = 19;
  bool unicode = true;
  bool destroying = false;
  COLORREF bk = CLR_INVALID_VALUE;
  COLORREF text = CLR_INVALID_VALUE;
  std::u16string typed;  // the incremental search text typed so far
  ULONGLONG typedAt = 0;  // when its last character came
  // The all-ones colour marks "not set": Paint then uses system colours, and the getters return it
  // as -1 after their int cast.
  static constexpr COLORREF CLR_INVALID_VALUE = 0xFFFFFFFF;
};

// Function-local statics are built on first use. The mutex guards only lookup, insertion and
// removal in the map, not the contents of a Tree.
std::mutex& MapMutex() {
  static std::mutex m;
  return m;
}
std::map<HWND, std::unique_ptr<Tree>>& Trees() {
  static std::map<HWND, std::unique_ptr<Tree>> t;
  return t;
}

// Returns null for a window not in the map, such as one past WM_NCDESTROY. The pointer is only
// good until that message removes the entry.
Tree* Of(HWND hwnd) {
  std::lock_guard<std::mutex> g(MapMutex());
  auto it = Trees().find(hwnd);
  return it == Trees().end() ? nullptr : it->second.get();
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

// Rejects null, TVI_ROOT and any pointer not in the live set, so a stale or foreign handle yields
// null instead of being followed.
Item* Valid(Tree* t, HTREEITEM h) {
  if (!h || h == TVI_ROOT) return nullptr;
  return t->items.count(h) ? h : nullptr;
}

// True when children are linked, or when cChildren claims some (a positive count or
// I_CHILDRENCALLBACK) before any are inserted. This lets a lazily filled item show a button and be
// expanded.
bool HasChildren(const Item* i) { return i->first != nullptr || i->children == I_CHILDRENCALLBACK || i->children > 0; }

// Depth below the top level: a top-level item (whose parent is root) gives 0 and its child gives
// 1.
int Level(const Item* i) {
  int level = 0;
  for (const Item* p = i->parent; p && p->parent; p = p->parent) ++level;
  return level;
}

// The rows: every item whose ancestors are all expanded, in order.
void Flatten(const Item* parent, std::vector<Item*>& out) {
  // Pre-order walk. Children of a collapsed item are skipped, and an expanded item with no linked
  // children adds nothing. Example: top-level A is expanded with children B and C, and C is
  // collapsed over D; the rows are A, B, C.
  for (Item* c = parent->first; c; c = c->next) {
    out.push_back(c);
    if ((c->state & TVIS_EXPANDED) && c->first) Flatten(c, out);
  }
}
// Rebuilt on every call, a full walk of the shown rows. Callers find an item's row index by
// searching this vector.
std::vector<Item*> Rows(Tree* t) {
  std::vector<Item*> rows;
  Flatten(&t->root, rows);
  return rows;
}

// Counts whole rows that fit: a 100 pixel client with itemHeight 16 gives 6. The inner max keeps a
// zero height from dividing by zero.
int VisibleCount(HWND hwnd, Tree* t) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return std::max(0, static_cast<int>(rc.bottom - rc.top) / std::max(1, t->itemHeight));
}

// The number of rows, without listing them.
int CountRows(const Item* parent) {
  // Follows the same rule as Flatten but allocates nothing; Changed uses it to count rows.
  int n = 0;
  for (const Item* c = parent->first; c; c = c->next) {
    ++n;
    if ((c->state & TVIS_EXPANDED) && c->first) n += CountRows(c);
  }
  return n;
}

void ClampTop(HWND hwnd, Tree* t, int rows) {
  // Keeps the last page full: with 20 rows and 6 visible, top stays within 0..14. With fewer rows
  // than fit, top is 0.
  int maxTop = std::max(0, rows - VisibleCount(hwnd, t));
  t->top = std::clamp(t->top, 0, maxTop);
}

// The vertical bar shows while there are more rows than fit and goes when they all fit, as the
// system's tree manages its own bar (unless it was made with TVS_NOSCROLL).
void UpdateScrollBar(HWND hwnd, Tree* t, int rows) {
  const DWORD style = StyleOf(hwnd);
  if (style & TVS_NOSCROLL) return;
  const bool need = rows > VisibleCount(hwnd, t);
  // The bar is shown or hidden only when the need differs from the current WS_VSCROLL style, not
  // on every change.
  if (need != ((style & WS_VSCROLL) != 0)) ShowScrollBar(hwnd, SB_VERT, need);
  if (!need) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // The range is the row indices and the page is the visible count. Example: 20 rows with 6
  // visible give range 0..19 and page 6, so the positions run 0..14, matching ClampTop.
  si.nMax = std::max(0, rows - 1);
  si.nPage = static_cast<UINT>(VisibleCount(hwnd, t));
  si.nPos = t->top;
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// After a change of the tree: the first row kept in range, the scroll bar, a repaint. `rows`
// is the number of rows when the caller knows it (an insertion), else they are counted.
void Changed(HWND hwnd, Tree* t, int rows = -1) {
  if (rows < 0) rows = CountRows(&t->root);
  // The count is cached so TVM_INSERTITEMW and TVM_SETITEMW can pass a row count without walking
  // the tree again.
  t->rowCount = rows;
  ClampTop(hwnd, t, rows);
  UpdateScrollBar(hwnd, t, rows);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Stamps the sender fields and sends WM_NOTIFY to the parent, returning its answer; a non-zero
// answer refuses TVN_SELCHANGING and TVN_ITEMEXPANDING. With no parent it returns 0, which callers
// take as consent. For a non-Unicode tree only the five listed codes are renamed; the structure
// itself is left as it is.
LRESULT Notify(HWND hwnd, NMHDR* hdr, UINT codeW) {
  Tree* t = Of(hwnd);
  HWND parent = GetParent(hwnd);
  hdr->hwndFrom = hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  hdr->code = codeW;
  if (t && !t->unicode) {
    // The A codes lie 49 (or 50) below the W codes in the same family order.
    switch (codeW) {
      case TVN_SELCHANGINGW: hdr->code = TVN_SELCHANGINGA; break;
      case TVN_SELCHANGEDW: hdr->code = TVN_SELCHANGEDA; break;
      case TVN_ITEMEXPANDINGW: hdr->code = TVN_ITEMEXPANDINGA; break;
      case TVN_ITEMEXPANDEDW: hdr->code = TVN_ITEMEXPANDEDA; break;
      case TVN_DELETEITEMW: hdr->code = TVN_DELETEITEMA; break;
      default: break;
    }
  }
  if (!parent) return 0;
  return SendMessageW(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

// Fills only the handle, lParam and state, not text or images; the 0xFFFF stateMask marks the
// whole low word of state as valid. A null i (no old or no new selection) gives a zeroed item with
// a null handle.
void FillItem(const Item* i, TVITEMW& out) {
  out.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  out.hItem = const_cast<Item*>(i);
  out.lParam = i ? i->param : 0;
  out.state = i ? i->state : 0;
  out.stateMask = 0xFFFF;
}

// Detaches the item from its siblings and from the parent's first and last. It leaves i->parent
// and the item's own children as they are.
void Unlink(Item* i) {
  Item* p = i->parent;
  if (i->prev) i->prev->next = i->next;
  if (i->next) i->next->prev = i->prev;
  if (p && p->first == i) p->first = i->next;
  if (p && p->last == i) p->last = i->prev;
  i->prev = i->next = nullptr;
}

// Also true when ancestor equals i. The walk passes through root, so &root counts as an ancestor
// of every item.
bool IsAncestor(const Item* ancestor, const Item* i) {
  for (const Item* p = i; p; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

// Deletes the item and its subtree (children first), each with TVN_DELETEITEM.
void DeleteSubtree(HWND hwnd, Tree* t, Item* i) {
  while (i->first) DeleteSubtree(hwnd, t, i->first);
  // By here the loop above has deleted every child, bottom-up, each call unlinking the current
  // first child. The parent then gets TVN_DELETEITEM for this item while it is still linked and
  // its lParam can still be read.
  NMTREEVIEWW nm{};
  FillItem(i, nm.itemOld);
  Notify(hwnd, &nm.hdr, TVN_DELETEITEMW);
  Unlink(i);
  // Once erased from items, the handle fails Valid and the checks in Expand, ExpandBranch and
  // SelectByKeyboard that follow a notification.
  t->items.erase(i);
  // Clears caret, hot and dropHilite so that Paint and the TVGN queries do not follow a freed
  // item.
  if (t->caret == i) t->caret = nullptr;
  if (t->hot == i) t->hot = nullptr;
  if (t->dropHilite == i) t->dropHilite = nullptr;
  delete i;
}

// Selects the item (or none) as the caret; FALSE when the parent refused.
bool SelectCaret(HWND hwnd, Tree* t, Item* i, UINT action) {
  // Reselecting the current item sends nothing and succeeds. A null i clears the selection.
  if (t->caret == i) return true;
  NMTREEVIEWW nm{};
  nm.action = action;
  FillItem(t->caret, nm.itemOld);
  FillItem(i, nm.itemNew);
  // A non-zero answer to TVN_SELCHANGING vetoes the change, and nothing is altered.
  if (Notify(hwnd, &nm.hdr, TVN_SELCHANGINGW)) return false;
  // The old caret is checked against the live set before its state is touched, since the
  // notification just sent could have changed the tree.
  if (t->caret && t->items.count(t->caret)) t->caret->state &= ~TVIS_SELECTED;
  t->caret = i;
  if (i) i->state |= TVIS_SELECTED;
  // Filled again so that TVN_SELCHANGED reports the new item with TVIS_SELECTED already set.
  FillItem(i, nm.itemNew);
  Notify(hwnd, &nm.hdr, TVN_SELCHANGEDW);
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// Declared ahead because EnsureVisible, defined next, opens collapsed ancestors through it.
BOOL Expand(HWND hwnd, Tree* t, Item* i, UINT code);

void EnsureVisible(HWND hwnd, Tree* t, Item* i) {
  // Opens each collapsed ancestor (each with notifications the parent may refuse), stopping below
  // root. If one stays closed, i is not among the rows and the function returns below without
  // scrolling.
  for (Item* p = i->parent; p && p->parent; p = p->parent)
    if (!(p->state & TVIS_EXPANDED)) Expand(hwnd, t, p, TVE_EXPAND);
  auto rows = Rows(t);
  auto it = std::find(rows.begin(), rows.end(), i);
  if (it == rows.end()) return;
  int index = static_cast<int>(it - rows.begin());
  int visible = std::max(1, VisibleCount(hwnd, t));
  // Scrolls as little as possible: an item above the view becomes the top row, and one below it
  // becomes the last full row. Example: index 12, top 0 and 6 visible give top 7.
  if (index < t->top) t->top = index;
  if (index >= t->top + visible) t->top = index - visible + 1;
  Changed(hwnd, t);
}

BOOL Expand(HWND hwnd, Tree* t, Item* i, UINT code) {
  // The low two bits choose the action; TVE_COLLAPSERESET and other flags sit above them.
  UINT action = code & 3;
  bool expanded = (i->state & TVIS_EXPANDED) != 0;
  if (action == TVE_TOGGLE) action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
  // An item already in the asked state succeeds with no notification. The exception is a collapse
  // with reset, which still runs on a collapsed item so its children are dropped.
  if (action == TVE_EXPAND && expanded) return TRUE;
  if (action == TVE_COLLAPSE && !expanded && !(code & TVE_COLLAPSERESET)) return TRUE;
  // Expanding an item that neither has children nor claims any fails.
  if (action == TVE_EXPAND && !HasChildren(i)) return FALSE;
  NMTREEVIEWW nm{};
  nm.action = action;
  FillItem(i, nm.itemNew);
  if (Notify(hwnd, &nm.hdr, TVN_ITEMEXPANDINGW)) return FALSE;
  if (!t->items.count(i)) return FALSE;  // deleted by the parent meanwhile
  if (action == TVE_EXPAND) {
    // TVIS_EXPANDEDONCE stays set through later collapses; only a collapse with reset clears it.
    i->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    i->state &= ~TVIS_EXPANDED;
    // A reset deletes the children, each with TVN_DELETEITEM, so the parent can supply them again
    // during the next TVN_ITEMEXPANDING.
    if (code & TVE_COLLAPSERESET) {
      while (i->first) DeleteSubtree(hwnd, t, i->first);
      i->state &= ~TVIS_EXPANDEDONCE;
    }
    // A caret hidden inside the collapsed branch moves up to the collapsed item, keeping the
    // selection on a shown row. The parent can refuse this move.
    if (t->caret && t->caret != i && IsAncestor(i, t->caret)) SelectCaret(hwnd, t, i, TVC_UNKNOWN);
  }
  FillItem(i, nm.itemNew);
  Notify(hwnd, &nm.hdr, TVN_ITEMEXPANDEDW);
  // The rows are counted again because a whole branch appeared or vanished.
  Changed(hwnd, t);
  return TRUE;
}

// Falls back to the stock GUI font when none was set, so measuring and drawing use the same font.
HFONT FontOf(HWND hwnd) {
  HFONT f = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Measures on a fresh window DC for every call. Geometry calls it, so HitTest, ItemRect and Paint
// measure each row they touch.
int TextWidth(HWND hwnd, const std::u16string& text) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  SIZE sz{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &sz);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return sz.cx;
}

// Horizontal layout of one row in client pixels: the button column, the state (check box) column
// and the label span. buttonLeft is -1 when there is no button column.
struct RowGeometry {
  int buttonLeft, stateLeft, labelLeft, labelRight;
};

RowGeometry Geometry(HWND hwnd, Tree* t, const Item* i) {
  DWORD style = StyleOf(hwnd);
  // One indent column per level, plus one more under TVS_LINESATROOT so that top-level items get a
  // button column. Example: indent 19, level 2 with lines at root gives 3 columns, stateLeft 57,
  // buttonLeft 38, and labelLeft 57, or 73 with check boxes.
  int columns = Level(i) + ((style & TVS_LINESATROOT) ? 1 : 0);
  RowGeometry g{};
  g.stateLeft = columns * t->indent;
  g.buttonLeft = columns > 0 ? g.stateLeft - t->indent : -1;
  g.labelLeft = g.stateLeft + ((style & TVS_CHECKBOXES) ? 16 : 0);
  // The label extends 6 pixels past the text width; Paint insets the text by 3 within it.
  g.labelRight = g.labelLeft + TextWidth(hwnd, i->text) + 6;
  return g;
}

// A point outside the client gets only direction flags and a null item. Inside, the row is top
// plus y divided by itemHeight, and x is then matched against that row's geometry from left to
// right.
void HitTest(HWND hwnd, Tree* t, TVHITTESTINFO* info) {
  info->hItem = nullptr;
  RECT rc;
  GetClientRect(hwnd, &rc);
  POINT pt = info->pt;
  UINT flags = 0;
  if (pt.y < rc.top) flags |= TVHT_ABOVE;
  if (pt.y >= rc.bottom) flags |= TVHT_BELOW;
  if (pt.x < rc.left) flags |= TVHT_TOLEFT;
  if (pt.x >= rc.right) flags |= TVHT_TORIGHT;
  if (flags) {
    info->flags = flags;
    return;
  }
  auto rows = Rows(t);
  // Example: y 40, itemHeight 16 and top 5 give row index 7. Rows past the end give TVHT_NOWHERE.
  int index = t->top + pt.y / std::max(1, t->itemHeight);
  if (index < 0 || index >= static_cast<int>(rows.size())) {
    info->flags = TVHT_NOWHERE;
    return;
  }
  Item* i = rows[static_cast<size_t>(index)];
  RowGeometry g = Geometry(hwnd, t, i);
  info->hItem = i;
  if (pt.x < g.stateLeft) {
    // The button is the indent column just left of the state column, and counts only with
    // TVS_HASBUTTONS and children; any other point in the indent gives TVHT_ONITEMINDENT.
    bool onButton = (StyleOf(hwnd) & TVS_HASBUTTONS) && HasChildren(i) && pt.x >= g.buttonLeft && g.buttonLeft >= 0;
    info->flags = onButton ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  } else if (pt.x < g.labelLeft) {
    info->flags = TVHT_ONITEMSTATEICON;
  } else if (pt.x < g.labelRight) {
    info->flags = TVHT_ONITEMLABEL;
  } else {
    info->flags = TVHT_ONITEMRIGHT;
  }
}

// The rectangle is in client coordinates relative to the scroll position, so a row scrolled above
// the view gets a negative top. An item under a collapsed ancestor is not a row and gives FALSE.
BOOL ItemRect(HWND hwnd, Tree* t, Item* i, BOOL textOnly, RECT* out) {
  auto rows = Rows(t);
  auto it = std::find(rows.begin(), rows.end(), i);
  if (it == rows.end()) return FALSE;
  int index = static_cast<int>(it - rows.begin()) - t->top;
  RECT rc;
  GetClientRect(hwnd, &rc);
  out->top = index * t->itemHeight;
  out->bottom = out->top + t->itemHeight;
  if (textOnly) {
    RowGeometry g = Geometry(hwnd, t, i);
    out->left = g.labelLeft;
    out->right = g.labelRight;
  } else {
    out->left = 0;
    out->right = rc.right;
  }
  return TRUE;
}

void Paint(HWND hwnd, Tree* t, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  DWORD style = StyleOf(hwnd);
  // Unset colours fall back to the window's system colours.
  COLORREF bk = t->bk != Tree::CLR_INVALID_VALUE ? t->bk : GetSysColor(COLOR_WINDOW);
  COLORREF fg = t->text != Tree::CLR_INVALID_VALUE ? t->text : GetSysColor(COLOR_WINDOWTEXT);
  HBRUSH bkBrush = CreateSolidBrush(bk);
  FillRect(dc, &client, bkBrush);
  DeleteObject(bkBrush);
  HGDIOBJ oldFont = SelectObject(dc, FontOf(hwnd));

  NMTVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = client;
  LRESULT pre = Notify(hwnd, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  // CDRF_SKIPDEFAULT at prepaint leaves only the background that was just filled.
  if (pre & CDRF_SKIPDEFAULT) {
    SelectObject(dc, oldFont);
    return;
  }
  auto rows = Rows(t);
  // The extra row covers the partly shown row below the last full one.
  const int visible = VisibleCount(hwnd, t) + 1;
  for (int r = 0; r < visible; ++r) {
    size_t index = static_cast<size_t>(t->top + r);
    if (index >= rows.size()) break;
    Item* i = rows[index];
    RECT row{client.left, r * t->itemHeight, client.right, (r + 1) * t->itemHeight};
    UINT state = 0;
    if (i == t->caret) state |= CDIS_SELECTED | (GetFocus() == hwnd ? CDIS_FOCUS : 0);
    if (i == t->hot) state |= CDIS_HOT;
    // Highlight colours are used only while focused or with TVS_SHOWSELALWAYS. The custom-draw
    // state bits report the selection either way.
    bool selected = i == t->caret && (GetFocus() == hwnd || (style & TVS_SHOWSELALWAYS));
    cd.clrText = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fg;
    cd.clrTextBk = selected ? GetSysColor(COLOR_HIGHLIGHT) : bk;
    cd.iLevel = Level(i);
    // Per-item notifications come only when prepaint returned CDRF_NOTIFYITEMDRAW. The parent may
    // change clrText and clrTextBk in cd, and the drawing below uses what it leaves there.
    if (pre & CDRF_NOTIFYITEMDRAW) {
      cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      cd.nmcd.rc = row;
      cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(i);
      cd.nmcd.uItemState = state;
      cd.nmcd.lItemlParam = i->param;
      LRESULT r2 = Notify(hwnd, &cd.nmcd.hdr, NM_CUSTOMDRAW);
      if (r2 & CDRF_SKIPDEFAULT) continue;
      rows = Rows(t);  // the parent may have changed the tree
      // Painting stops once this index no longer holds the same item.
      if (index >= rows.size() || rows[index] != i) break;
    }
    RowGeometry g = Geometry(hwnd, t, i);
    if ((style & TVS_HASBUTTONS) && HasChildren(i) && g.buttonLeft >= 0) {
      // Draws a 9x9 box centred in the button column. Example: indent 19, itemHeight 16,
      // buttonLeft 0 and row top 0 give centre (9, 8) and a box from x 5 to 14 and y 4 to 13.
      int cx = g.buttonLeft + t->indent / 2, cy = row.top + t->itemHeight / 2;
      RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
      FrameRect(dc, &box, GetSysColorBrush(COLOR_GRAYTEXT));
      RECT minus{cx - 2, cy, cx + 3, cy + 1};
      FillRect(dc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
      // The horizontal stroke is always drawn; a collapsed item also gets the vertical stroke,
      // which makes a plus.
      if (!(i->state & TVIS_EXPANDED)) {
        RECT plus{cx, cy - 2, cx + 1, cy + 3};
        FillRect(dc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
      }
    }
    if (style & TVS_CHECKBOXES) {
      int top = row.top + (t->itemHeight - 13) / 2;
      RECT box{g.stateLeft + 1, top, g.stateLeft + 14, top + 13};
      FrameRect(dc, &box, GetSysColorBrush(COLOR_WINDOWTEXT));
      // State image 2 is drawn as checked. Insertion gives image 1 (unchecked), and a click on the
      // box switches between the two.
      if ((i->state & TVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2)) {
        RECT mark{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
        FillRect(dc, &mark, GetSysColorBrush(COLOR_WINDOWTEXT));
      }
    }
    RECT label{g.labelLeft, row.top, g.labelRight, row.bottom};
    // The label background is filled only when its colour differs from the window background, as
    // for the selection or a colour set by custom draw.
    if (cd.clrTextBk != bk) {
      HBRUSH b = CreateSolidBrush(cd.clrTextBk);
      FillRect(dc, &label, b);
      DeleteObject(b);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, cd.clrText);
    RECT text = label;
    text.left += 3;
    DrawTextW(dc, i->text.c_str(), static_cast<int>(i->text.size()), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, oldFont);
}

void ScrollTo(HWND hwnd, Tree* t, int top) {
  // top is not clamped here; Changed clamps it, so callers may pass values past either end, as
  // SB_BOTTOM does.
  t->top = top;
  Changed(hwnd, t);
}

// ---- the keyboard ----

// Typed letters within this pause continue one search text; a longer pause starts a new one.
constexpr ULONGLONG kTypeAheadPauseMs = 1000;

// The selection may be refused. The item is checked as still live before scrolling, since the
// parent may delete it during the notifications.
void SelectByKeyboard(HWND hwnd, Tree* t, Item* i) {
  if (!i) return;
  if (i != t->caret && !SelectCaret(hwnd, t, i, TVC_BYKEYBOARD)) return;
  if (t->items.count(i)) EnsureVisible(hwnd, t, i);
}

// Expands the item and every item below it (the parent may fill each level as it opens).
void ExpandBranch(HWND hwnd, Tree* t, Item* i, int depth) {
  // The depth cap bounds the recursion, and each call checks liveness first because the parent can
  // delete items during the expand notifications.
  if (depth > 256 || !t->items.count(i)) return;
  if (HasChildren(i) && !(i->state & TVIS_EXPANDED)) Expand(hwnd, t, i, TVE_EXPAND);
  if (!t->items.count(i)) return;
  std::vector<Item*> children;
  // Children are collected before recursing, so that inserts and deletes made by the parent while
  // a child expands do not break the walk.
  for (Item* c = i->first; c; c = c->next) children.push_back(c);
  for (Item* c : children) ExpandBranch(hwnd, t, c, depth + 1);
}

void KeyDown(HWND hwnd, Tree* t, WPARAM vk) {
  auto rows = Rows(t);
  if (rows.empty()) return;
  auto it = std::find(rows.begin(), rows.end(), t->caret);
  const int last = static_cast<int>(rows.size()) - 1;
  // at is -1 when there is no caret or when the caret is hidden under a collapsed ancestor.
  const int at = it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
  // A page is one row less than the visible count, so one row stays in view across a page step; it
  // is at least 1.
  const int page = std::max(1, VisibleCount(hwnd, t) - 1);
  // Clamps the index, so moving past either end lands on the first or last row. Example: at 3 with
  // page 5, VK_PRIOR asks for row -2 and gets row 0.
  auto row = [&](int index) { return rows[static_cast<size_t>(std::clamp(index, 0, last))]; };
  Item* caret = at >= 0 ? t->caret : nullptr;
  // Null for a top-level caret, so VK_LEFT and VK_BACK there do nothing, because SelectByKeyboard
  // ignores null.
  Item* parent = caret && caret->parent != &t->root ? caret->parent : nullptr;
  switch (vk) {
    // With no caret, at + 1 is 0 and the first row is selected.
    case VK_DOWN: SelectByKeyboard(hwnd, t, row(at + 1)); break;
    case VK_UP: SelectByKeyboard(hwnd, t, row(at < 0 ? 0 : at - 1)); break;
    case VK_HOME: SelectByKeyboard(hwnd, t, row(0)); break;
    case VK_END: SelectByKeyboard(hwnd, t, row(last)); break;
    case VK_NEXT: SelectByKeyboard(hwnd, t, row(at < 0 ? 0 : at + page)); break;
    case VK_PRIOR: SelectByKeyboard(hwnd, t, row(at - page)); break;
    case VK_LEFT:
      if (!caret) break;
      // VK_LEFT collapses an open item first; on a closed item or a leaf it moves to the parent.
      if ((caret->state & TVIS_EXPANDED) && HasChildren(caret))
        Expand(hwnd, t, caret, TVE_COLLAPSE);
      else
        SelectByKeyboard(hwnd, t, parent);
      break;
    case VK_RIGHT:
      // VK_RIGHT opens a closed item and moves into an open one. If the children are only claimed,
      // caret->first is null and nothing is selected.
      if (!caret || !HasChildren(caret)) break;
      if (!(caret->state & TVIS_EXPANDED))
        Expand(hwnd, t, caret, TVE_EXPAND);
      else
        SelectByKeyboard(hwnd, t, caret->first);
      break;
    case VK_BACK: SelectByKeyboard(hwnd, t, parent); break;
    case VK_ADD:
      if (caret) Expand(hwnd, t, caret, TVE_EXPAND);
      break;
    case VK_SUBTRACT:
      if (caret) Expand(hwnd, t, caret, TVE_COLLAPSE);
      break;
    case VK_MULTIPLY:
      if (caret) {
        // Opens the whole branch, then scrolls the caret back into view if it is still live.
        ExpandBranch(hwnd, t, caret, 0);
        if (t->items.count(caret)) EnsureVisible(hwnd, t, caret);
      }
      break;
    default: break;
  }
}

// foldedPrefix must already be folded; only the text is folded on each call. A text shorter than
// the prefix compares unequal.
bool StartsWithNoCase(const std::u16string& text, const std::u16string& foldedPrefix) {
  std::u16string folded = nux::FoldCase(text);
  return folded.compare(0, foldedPrefix.size(), foldedPrefix) == 0;
}

// Incremental search: the visible item whose text begins with what was typed, from the
// selection on (a new search from the item after it). Typing one letter again and again steps
// through the items that begin with it.
void TypeAhead(HWND hwnd, Tree* t, char16_t ch) {
  // Control characters and DEL, such as backspace, tab and enter, take no part in the search.
  if (ch < 0x20 || ch == 0x7F) return;
  const ULONGLONG now = GetTickCount64();
  // A pause of more than 1000 ms starts a new search text. typedAt is refreshed by every
  // character.
  if (t->typed.empty() || now - t->typedAt > kTypeAheadPauseMs) t->typed.clear();
  t->typedAt = now;
  // The text is capped at 256 code units; later characters are dropped, but the search still runs
  // with the capped text.
  if (t->typed.size() < 256) t->typed.push_back(ch);
  // A high surrogate waits for its low half before any search runs.
  if (ch >= 0xD800 && ch <= 0xDBFF) return;  // the rest of the character comes next
  auto rows = Rows(t);
  if (rows.empty()) return;
  const size_t n = rows.size();
  auto it = std::find(rows.begin(), rows.end(), t->caret);
  // With no caret among the rows, at is the last row, so at + 1 wraps to row 0.
  const size_t at = it == rows.end() ? n - 1 : static_cast<size_t>(it - rows.begin());
  auto search = [&](const std::u16string& typed, size_t from) -> Item* {
    std::u16string prefix = nux::FoldCase(typed);
    for (size_t k = 0; k < n; ++k) {
      // Wraps modulo n, so each row is tested once, starting at from.
      Item* i = rows[(from + k) % n];
      if (StartsWithNoCase(i->text, prefix)) return i;
    }
    return nullptr;
  };
  // A new search (one character, or no caret among the rows) starts after the caret. A longer text
  // starts at the caret, so the current item stays selected while it still matches.
  const bool fresh = t->typed.size() == 1 || it == rows.end();
  Item* found = search(t->typed, fresh ? at + 1 : at);
  // When a repeated letter such as "bbb" matches nothing, the search falls back to "b" from the
  // next row, so each press steps to the next item starting with b.
  if (!found && t->typed.size() > 1 &&
      std::all_of(t->typed.begin(), t->typed.end(), [&](char16_t c) { return c == t->typed[0]; }))
    found = search(t->typed.substr(0, 1), at + 1);
  if (found) SelectByKeyboard(hwnd, t, found);
}

LRESULT CALLBACK TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    std::lock_guard<std::mutex> g(MapMutex());
    // The Tree is made before default handling so that every later message finds it.
    Trees()[hwnd] = std::make_unique<Tree>();
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  if (msg == WM_NCDESTROY) {
    // The map entry is moved out under the lock, and the items are freed outside it with no
    // notifications. WM_DESTROY has already deleted the linked items with TVN_DELETEITEM.
    std::unique_ptr<Tree> gone;
    {
      std::lock_guard<std::mutex> g(MapMutex());
      auto it = Trees().find(hwnd);
      if (it != Trees().end()) {
        gone = std::move(it->second);
        Trees().erase(it);
      }
    }
    if (gone) {
      for (Item* i : gone->items) delete i;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  Tree* t = Of(hwnd);
  // Messages for a window with no Tree get default handling.
  if (!t) return DefWindowProcW(hwnd, msg, wParam, lParam);

  switch (msg) {
    case WM_DESTROY:
      // The flag makes TVM_EXPAND fail while the parent handles the TVN_DELETEITEM notifications
      // sent below.
      t->destroying = true;
      while (t->root.first) DeleteSubtree(hwnd, t, t->root.first);
      return 0;
    case TVM_INSERTITEMW: {
      auto* is = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
      if (!is) return 0;
      // A null or TVI_ROOT parent means the top level; an unknown handle makes the insertion fail
      // with 0.
      Item* parent = (!is->hParent || is->hParent == TVI_ROOT) ? &t->root : Valid(t, is->hParent);
      if (!parent) return 0;
      auto* i = new Item;
      const TVITEMW& it = is->item;
      if ((it.mask & TVIF_TEXT) && it.pszText) i->text = it.pszText;
      if (it.mask & TVIF_PARAM) i->param = it.lParam;
      // TVIS_SELECTED is stripped, so selection changes only through the caret.
      if (it.mask & TVIF_STATE) i->state = it.state & it.stateMask & ~TVIS_SELECTED;
      if (it.mask & TVIF_IMAGE) i->image = it.iImage;
      if (it.mask & TVIF_SELECTEDIMAGE) i->selectedImage = it.iSelectedImage;
      if (it.mask & TVIF_CHILDREN) i->children = it.cChildren;
      // With TVS_CHECKBOXES, an item given no state image starts unchecked (image 1).
      if ((StyleOf(hwnd) & TVS_CHECKBOXES) && !(i->state & TVIS_STATEIMAGEMASK)) i->state |= INDEXTOSTATEIMAGEMASK(1);
      i->parent = parent;
      HTREEITEM after = is->hInsertAfter;
      Item* prev = nullptr;
      if (after == TVI_FIRST) {
        prev = nullptr;
      } else if (after == TVI_SORT) {
        // Places the item after the last leading child whose text is <= the new text, comparing
        // UTF-16 units case-sensitively, so equal texts keep insertion order. Example: children
        // "a" and "c" with new "b" give prev "a".
        for (Item* c = parent->first; c && c->text <= i->text; c = c->next) prev = c;
      } else if (after == TVI_LAST || !Valid(t, after) || after->parent != parent) {
        prev = parent->last;
      } else {
        prev = after;
      }
      if (prev) {
        i->next = prev->next;
        i->prev = prev;
        if (prev->next) prev->next->prev = i;
        prev->next = i;
      } else {
        i->next = parent->first;
        if (parent->first) parent->first->prev = i;
        parent->first = i;
      }
      // The new item becomes last when nothing follows it.
      if (!i->next) parent->last = i;
      t->items.insert(i);
      // A new item is one more row when its level is shown, none under a collapsed parent.
      bool shown = true;
      // Any collapsed ancestor below root hides the new row.
      for (const Item* p = parent; p && p != &t->root; p = p->parent) {
        if (!(p->state & TVIS_EXPANDED)) {
          shown = false;
          break;
        }
      }
      // Until the first count, rowCount is -1, so Changed counts the rows itself.
      Changed(hwnd, t, t->rowCount < 0 ? -1 : t->rowCount + (shown ? 1 : 0));
      return reinterpret_cast<LRESULT>(i);
    }
    case TVM_DELETEITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      // A null or TVI_ROOT handle deletes every item and scrolls back to the top.
      if (!h || h == TVI_ROOT) {
        while (t->root.first) DeleteSubtree(hwnd, t, t->root.first);
        t->top = 0;
        Changed(hwnd, t);
        return TRUE;
      }
      Item* i = Valid(t, h);
      if (!i) return FALSE;
      DeleteSubtree(hwnd, t, i);
      Changed(hwnd, t);
      return TRUE;
    }
    case TVM_EXPAND: {
      Item* i = Valid(t, reinterpret_cast<HTREEITEM>(lParam));
      if (!i || t->destroying) return FALSE;
      return Expand(hwnd, t, i, static_cast<UINT>(wParam));
    }
    case TVM_GETITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(lParam);
      if (!rc) return FALSE;
      HTREEITEM item = nullptr;  // the item comes in the rectangle's first bytes
      // Copied bytewise out of the RECT; ItemRect then overwrites the whole RECT with the answer.
      std::memcpy(&item, rc, sizeof item);
      Item* i = Valid(t, item);
      if (!i) return FALSE;
      return ItemRect(hwnd, t, i, static_cast<BOOL>(wParam), rc);
    }
    // Counts every live item, including those under collapsed parents.
    case TVM_GETCOUNT: return static_cast<LRESULT>(t->items.size());
    case TVM_GETINDENT: return t->indent;
    case TVM_SETINDENT:
      // The indent is kept at 4 pixels or more.
      t->indent = std::max(static_cast<int>(wParam), 4);
      Changed(hwnd, t);
      return 0;
    case TVM_GETIMAGELIST:
    // No image lists are kept; item images are stored but never drawn.
    case TVM_SETIMAGELIST: return 0;
    case TVM_GETVISIBLECOUNT: return VisibleCount(hwnd, t);
    case TVM_GETITEMHEIGHT: return t->itemHeight;
    case TVM_SETITEMHEIGHT: {
      int old = t->itemHeight;
      // wParam is read as a signed 16-bit value: -1 resets to 16, other non-positive values keep
      // the height, and the old height is returned.
      int h = static_cast<int>(static_cast<short>(wParam));
      if (h == -1) h = 16;
      if (h > 0) t->itemHeight = h;
      Changed(hwnd, t);
      return old;
    }
    case TVM_SETBKCOLOR: {
      COLORREF old = t->bk;
      t->bk = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      // Cast through int, so an unset colour reads as -1 in the result.
      return static_cast<LRESULT>(static_cast<int>(old));
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(static_cast<int>(t->bk));
    case TVM_SETTEXTCOLOR: {
      COLORREF old = t->text;
      t->text = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(static_cast<int>(old));
    }
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(static_cast<int>(t->text));
    case TVM_GETNEXTITEM: {
      Item* i = Valid(t, reinterpret_cast<HTREEITEM>(lParam));
      Item* r = nullptr;
      switch (wParam) {
        case TVGN_ROOT: r = t->root.first; break;
        case TVGN_NEXT: r = i ? i->next : nullptr; break;
        case TVGN_PREVIOUS: r = i ? i->prev : nullptr; break;
        case TVGN_PARENT: r = (i && i->parent != &t->root) ? i->parent : nullptr; break;
        // Valid returns null both for null and TVI_ROOT and for unknown handles; the lParam test
        // tells them apart, so only null or TVI_ROOT gives the first top-level item.
        case TVGN_CHILD: r = i ? i->first : (!lParam || reinterpret_cast<HTREEITEM>(lParam) == TVI_ROOT) ? t->root.first : nullptr; break;
        case TVGN_CARET: r = t->caret; break;
        case TVGN_DROPHILITE: r = t->dropHilite; break;
        case TVGN_FIRSTVISIBLE: {
          auto rows = Rows(t);
          r = t->top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(t->top)] : nullptr;
          break;
        }
        case TVGN_LASTVISIBLE: {
          auto rows = Rows(t);
          // The last expanded row of the whole tree, not of the viewport.
          r = rows.empty() ? nullptr : rows.back();
          break;
        }
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
          // An item hidden under a collapsed ancestor has no visible neighbours and gives null.
          if (!i) break;
          auto rows = Rows(t);
          auto it = std::find(rows.begin(), rows.end(), i);
          if (it == rows.end()) break;
          if (wParam == TVGN_NEXTVISIBLE) {
            if (it + 1 != rows.end()) r = *(it + 1);
          } else if (it != rows.begin()) {
            r = *(it - 1);
          }
          break;
        }
        default: break;
      }
      return reinterpret_cast<LRESULT>(r);
    }
    case TVM_SELECTITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      Item* i = Valid(t, h);
      // A null handle is allowed and clears the caret or drop highlight; an unknown handle fails.
      if (h && !i) return FALSE;
      // Only the low byte of wParam chooses the target; flags above it are ignored.
      switch (wParam & 0xFF) {
        case TVGN_CARET:
          if (!SelectCaret(hwnd, t, i, TVC_UNKNOWN)) return FALSE;
          if (i) EnsureVisible(hwnd, t, i);
          return TRUE;
        case TVGN_DROPHILITE:
          t->dropHilite = i;
          InvalidateRect(hwnd, nullptr, TRUE);
          return TRUE;
        case TVGN_FIRSTVISIBLE: {
          if (!i) return FALSE;
          // Ancestors are opened first. The item is then asked to be the top row, but Changed
          // clamps top, so near the end it may sit lower.
          EnsureVisible(hwnd, t, i);
          auto rows = Rows(t);
          auto it = std::find(rows.begin(), rows.end(), i);
          if (it == rows.end()) return FALSE;
          ScrollTo(hwnd, t, static_cast<int>(it - rows.begin()));
          return TRUE;
        }
        default: return FALSE;
      }
    }
    case TVM_ENSUREVISIBLE: {
      Item* i = Valid(t, reinterpret_cast<HTREEITEM>(lParam));
      if (!i) return FALSE;
      EnsureVisible(hwnd, t, i);
      return TRUE;
    }
    case TVM_GETITEMW: {
      auto* it = reinterpret_cast<TVITEMW*>(lParam);
      if (!it) return FALSE;
      Item* i = Valid(t, it->hItem);
      if (!i) return FALSE;
      if (it->mask & TVIF_TEXT) {
        if (it->pszText && it->cchTextMax > 0) {
          // Copies at most cchTextMax - 1 units and always terminates the buffer. Example: "Hello"
          // with cchTextMax 4 gives "Hel".
          size_t n = std::min(i->text.size(), static_cast<size_t>(it->cchTextMax - 1));
          std::copy_n(i->text.data(), n, it->pszText);
          it->pszText[n] = 0;
        }
      }
      if (it->mask & TVIF_PARAM) it->lParam = i->param;
      if (it->mask & TVIF_STATE) it->state = i->state & it->stateMask;
      if (it->mask & TVIF_IMAGE) it->iImage = i->image;
      if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = i->selectedImage;
      // Reports 1 while children are linked, whatever their number; otherwise the stored
      // cChildren.
      if (it->mask & TVIF_CHILDREN) it->cChildren = i->first ? 1 : i->children;
      return TRUE;
    }
    case TVM_SETITEMW: {
      auto* it = reinterpret_cast<const TVITEMW*>(lParam);
      if (!it) return FALSE;
      Item* i = Valid(t, it->hItem);
      if (!i) return FALSE;
      const UINT before = i->state;
      if ((it->mask & TVIF_TEXT) && it->pszText) i->text = it->pszText;
      if (it->mask & TVIF_PARAM) i->param = it->lParam;
      if (it->mask & TVIF_STATE) {
        // TVIS_SELECTED can be neither set nor cleared here.
        UINT mask = it->stateMask & ~TVIS_SELECTED;
        i->state = (i->state & ~mask) | (it->state & mask);
      }
      if (it->mask & TVIF_IMAGE) i->image = it->iImage;
      if (it->mask & TVIF_SELECTEDIMAGE) i->selectedImage = it->iSelectedImage;
      if (it->mask & TVIF_CHILDREN) i->children = it->cChildren;
      // The rows change only with an item's expanded state; the rest is a repaint.
      const bool rowsChange = ((before ^ i->state) & TVIS_EXPANDED) != 0;
      Changed(hwnd, t, rowsChange ? -1 : t->rowCount);
      return TRUE;
    }
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!info) return 0;
      HitTest(hwnd, t, info);
      // The item is also returned, null when the point is not on a row.
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case CCM_SETUNICODEFORMAT: {
      bool old = t->unicode;
      t->unicode = wParam != 0;
      // Returns the previous setting.
      return old ? TRUE : FALSE;
    }
    case CCM_GETUNICODEFORMAT: return t->unicode ? TRUE : FALSE;
    case WM_SETFONT:
      DefWindowProcW(hwnd, msg, wParam, lParam);
      // Default handling runs first; the repaint happens only when the redraw flag in
      // LOWORD(lParam) is set.
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SIZE:
      Changed(hwnd, t);
      return 0;
    // Erasing is skipped because Paint fills the whole background itself, which avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PRINTCLIENT:
      Paint(hwnd, t, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_PAINT: {
      // A DC passed in wParam is painted directly, without BeginPaint.
      if (wParam) {
        Paint(hwnd, t, reinterpret_cast<HDC>(wParam));
        return 0;
      }
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, t, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOUSEMOVE: {
      TVHITTESTINFO info{};
      // Coordinates are sign-extended through short, so points left of or above the client come
      // out negative.
      info.pt = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      HitTest(hwnd, t, &info);
      // The hot item is set only over the icon, label, state icon or the space to the right, not
      // over the indent or button.
      Item* hot = (info.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT)) ? info.hItem : nullptr;
      if (hot != t->hot) {
        // The hot item goes when the pointer leaves the tree: its leave is tracked meanwhile.
        if (hot && !t->hot) {
          // Leave tracking is requested when the hot item goes from none to some; WM_MOUSELEAVE
          // then clears it.
          TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
          TrackMouseEvent(&track);
        }
        t->hot = hot;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      if (t->hot) {
        t->hot = nullptr;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONDOWN: {
      // Focus is taken first, so the click's selection paints with focus colours.
      SetFocus(hwnd);
      TVHITTESTINFO info{};
      info.pt = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      HitTest(hwnd, t, &info);
      if (!info.hItem) return 0;
      if (info.flags & TVHT_ONITEMBUTTON) {
        Expand(hwnd, t, info.hItem, TVE_TOGGLE);
      } else if (info.flags & TVHT_ONITEMSTATEICON) {
        // Switches state image 2 to 1 and any other value to 2, with a repaint and no
        // notification.
        UINT s = info.hItem->state & TVIS_STATEIMAGEMASK;
        info.hItem->state = (info.hItem->state & ~TVIS_STATEIMAGEMASK) |
                            (s == INDEXTOSTATEIMAGEMASK(2) ? INDEXTOSTATEIMAGEMASK(1) : INDEXTOSTATEIMAGEMASK(2));
        InvalidateRect(hwnd, nullptr, TRUE);
      } else if (info.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT)) {
        // Clicks on the indent select nothing.
        SelectCaret(hwnd, t, info.hItem, TVC_BYMOUSE);
      }
      return 0;
    }
    case WM_VSCROLL: {
      int visible = std::max(1, VisibleCount(hwnd, t));
      switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollTo(hwnd, t, t->top - 1); break;
        case SB_LINEDOWN: ScrollTo(hwnd, t, t->top + 1); break;
        case SB_PAGEUP: ScrollTo(hwnd, t, t->top - visible); break;
        case SB_PAGEDOWN: ScrollTo(hwnd, t, t->top + visible); break;
        case SB_THUMBTRACK:
        // The 16-bit thumb position comes from HIWORD(wParam).
        case SB_THUMBPOSITION: ScrollTo(hwnd, t, static_cast<short>(HIWORD(wParam))); break;
        case SB_TOP: ScrollTo(hwnd, t, 0); break;
        // A large value that Changed clamps to the last page.
        case SB_BOTTOM: ScrollTo(hwnd, t, 1 << 20); break;
        default: break;
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      // Three rows per notch, with integer division: a delta of +120 scrolls up 3 rows, and +60
      // scrolls 1.
      ScrollTo(hwnd, t, t->top - 3 * static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA);
      return 0;
    case WM_KEYDOWN:
      KeyDown(hwnd, t, wParam);
      return 0;
    case WM_CHAR:
      TypeAhead(hwnd, t, static_cast<char16_t>(wParam));
      return 0;
    // Arrows and characters are kept from dialog navigation so that KeyDown and TypeAhead receive
    // them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    // The repaint lets the selection colours follow focus.
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

namespace nux::ui::detail {

void RegisterTreeViewClass() {
  // CS_HREDRAW and CS_VREDRAW repaint the whole client on resize, and CS_DBLCLKS lets the window
  // get double-click messages.
  RegisterSystemClass(WC_TREEVIEWW, TreeProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0, nullptr,
                      LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace nux::ui::detail
