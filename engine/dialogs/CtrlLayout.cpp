/*
 * Lays out a dialog's child controls after a size change, using records collected once. Collect
 * stores each child's client placement and the dialog's window rectangle. The Set and Modify calls
 * then write a mode, factors, a reference or a corner into those records. ApplyLayout computes new
 * placements from the difference between the present size and the collected rectangle: groups
 * (mode 1) first, then followers (mode 2), then controls between neighbours (mode 3), so later
 * passes can read earlier results. Rules must be set after Collect, because each one looks its
 * control up in the records.
 */
#include "dialogs/CtrlLayout.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "mfc/wnd.h"

namespace {

// The flags of every control move: no z-order change, no redraw, no activation, no copied
// bits, no owner reordering, deferred erasing, asynchronous.
const UINT kMoveFlags = SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER |
                        SWP_DEFERERASE | SWP_ASYNCWINDOWPOS;
static_assert(kMoveFlags == 0x631C);

// Rounds toward positive infinity, so a factor of 0.5 gives +8 for a change of 15 but -7 for a
// change of -15.
int Ceil(double value) { return static_cast<int>(std::ceil(value)); }

// Where a control stands now: its computed placement once one was computed, else (never laid
// out, or not yet in this layout) where it was collected.
void PresentPlacement(const structCtrlProp& prop, int& x, int& y, int& width, int& height) {
  // A record counts as computed only when it has a mode and at least one new field is non-zero. A
  // computed placement of all zeros therefore reads as the collected one. The new fields persist
  // between layouts, so a reference not yet computed in this pass gives the placement of the
  // previous layout.
  const bool computed = prop.nMode != 0 &&
                        (prop.nNewX != 0 || prop.nNewY != 0 || prop.nNewWidth != 0 || prop.nNewHeight != 0);
  x = computed ? prop.nNewX : prop.nX;
  y = computed ? prop.nNewY : prop.nY;
  width = computed ? prop.nNewWidth : prop.nWidth;
  height = computed ? prop.nNewHeight : prop.nHeight;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// Both rectangles start empty, so the first ApplyLayout never matches the last rectangle.
CCtrlLayout::CCtrlLayout() : m_pDlg(nullptr), m_rcInitial{0, 0, 0, 0}, m_rcLast{0, 0, 0, 0} {}

CCtrlLayout::~CCtrlLayout() { m_List.RemoveAll(); }

BOOL CCtrlLayout::Collect(CWnd* pDlg) {
  // The dialog is stored even when it has no window, so a later AddCtrl sees a non-null dialog.
  m_pDlg = pDlg;
  if (pDlg == nullptr || pDlg->GetSafeHwnd() == nullptr) return FALSE;
  // Each child is recorded in z-order, top first. Children without a positive id are skipped by
  // AddCtrl.
  for (CWnd* child = pDlg->GetTopWindow(); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) AddCtrl(child);
  // The screen rectangle of the whole window, borders included, is the base that every later size
  // change is measured against.
  pDlg->GetWindowRect(&m_rcInitial);
  return TRUE;
}

BOOL CCtrlLayout::AddCtrl(CWnd* pCtrl) {
  if (pCtrl == nullptr || pCtrl->GetSafeHwnd() == nullptr || m_pDlg == nullptr) return FALSE;
  const int id = pCtrl->GetDlgCtrlID();
  // Static controls with id 0 or -1 are not recorded and cannot be given rules.
  if (id <= 0) return FALSE;
  structCtrlProp prop;
  // Zeroing leaves mode 0, no reference, corner 0, all factors 0 and an empty computed placement.
  std::memset(&prop, 0, sizeof(prop));
  prop.hWnd = static_cast<DWORD>(reinterpret_cast<uintptr_t>(pCtrl->GetSafeHwnd()));
  prop.nID = id;
  RECT rc;
  pCtrl->GetWindowRect(&rc);
  // Converts to the dialog's client coordinates, the space that SetWindowPos expects for a child.
  m_pDlg->ScreenToClient(&rc);
  prop.nX = rc.left;
  prop.nY = rc.top;
  prop.nWidth = rc.right - rc.left;
  prop.nHeight = rc.bottom - rc.top;
  return m_List.Add(prop);
}

// Linear search; with duplicate ids, the first record in z-order is the one every rule changes.
int CCtrlLayout::FindCtrl(int nID) {
  const UINT count = m_List.GetCount();
  for (UINT i = 0; i < count; ++i) {
    structCtrlProp prop;
    if (m_List.GetAt(int(i), prop) && prop.nID == nID) return int(i);
  }
  return -1;
}

// Shared by SetCtrlProp and SetCtrlGroup. A group keeps any reference it already has, while an
// own-factor control drops it so the follower pass falls back to its factors.
BOOL CCtrlLayout::StoreFactors(int nID, BYTE nMode, double dX, double dY, double dWidth, double dHeight,
                               bool bClearRef) {
  const int index = FindCtrl(nID);
  structCtrlProp prop;
  if (index < 0 || !m_List.GetAt(index, prop)) return FALSE;
  prop.dXFactor = dX;
  prop.dYFactor = dY;
  prop.dWidthFactor = dWidth;
  prop.dHeightFactor = dHeight;
  if (bClearRef) prop.nRefID = 0;
  prop.nMode = nMode;
  return m_List.SetAt(index, prop);
}

BOOL CCtrlLayout::SetCtrlProp(int nID, double dX, double dY, double dWidth, double dHeight) {
  // Mode 2 with no reference: the follower pass finds no reference and uses CalcCtrlRect with
  // these factors.
  return StoreFactors(nID, 2, dX, dY, dWidth, dHeight, true);
}

BOOL CCtrlLayout::SetCtrlGroup(int nID, double dX, double dY, double dWidth, double dHeight) {
  if (!StoreFactors(nID, 1, dX, dY, dWidth, dHeight, false)) return FALSE;
  structCtrlProp group;
  // Rereads the record to get the group's collected rectangle for the containment test.
  m_List.GetAt(FindCtrl(nID), group);
  const UINT count = m_List.GetCount();
  for (UINT i = 0; i < count; ++i) {
    structCtrlProp prop;
    // Other groups and the group itself are never attached. Containment uses collected placements,
    // so only controls lying wholly inside the group at collection follow it.
    if (!m_List.GetAt(int(i), prop) || prop.nID == nID || prop.nID <= 0 || prop.nMode == 1) continue;
    const bool inside = prop.nX >= group.nX && prop.nY >= group.nY &&
                        prop.nX + prop.nWidth <= group.nX + group.nWidth &&
                        prop.nY + prop.nHeight <= group.nY + group.nHeight;
    if (!inside) continue;
    prop.nRefID = nID;
    // A mode-3 control gets the reference but keeps its mode, so it is still laid out between its
    // neighbours.
    if (prop.nMode == 0) prop.nMode = 2;
    m_List.SetAt(int(i), prop);
  }
  return TRUE;
}

BOOL CCtrlLayout::SetCtrlAnchor(int nCorner, ...) {
  va_list ids;
  va_start(ids, nCorner);
  BOOL result = TRUE;
  // The list ends at the first id <= 0. An unknown id stops the walk with FALSE, and ids before it
  // keep their new corner.
  for (int id = va_arg(ids, int); id > 0; id = va_arg(ids, int)) {
    const int index = FindCtrl(id);
    structCtrlProp prop;
    if (index < 0 || !m_List.GetAt(index, prop)) {
      result = FALSE;
      break;
    }
    // Only the low byte is kept. A corner above 3 takes the default branch in ApplyLayout, where
    // the control keeps its collected position.
    prop.nCorner = static_cast<BYTE>(nCorner & 0xFF);
    m_List.SetAt(index, prop);
  }
  va_end(ids);
  return result;
}

BOOL CCtrlLayout::ModifyCtrlProp(int nID, double dX, double dY, double dWidth, double dHeight) {
  const int index = FindCtrl(nID);
  structCtrlProp prop;
  if (index < 0 || !m_List.GetAt(index, prop)) return FALSE;
  // A zero argument leaves the stored factor alone, so this call cannot reset a factor to 0.
  if (prop.nMode == 0) prop.nMode = 2;
  if (dX != 0) prop.dXFactor = dX;
  if (dY != 0) prop.dYFactor = dY;
  if (dWidth != 0) prop.dWidthFactor = dWidth;
  if (dHeight != 0) prop.dHeightFactor = dHeight;
  return m_List.SetAt(index, prop);
}

BOOL CCtrlLayout::AnchorCtrlsRight(int nID, ...) {
  va_list ids;
  va_start(ids, nID);
  // Here the list ends only at 0, and the first id is nID itself. An X factor of 1.0 moves each
  // control by the full width change when it lays out by its own factors. Failures for unknown ids
  // are ignored.
  for (int id = nID; id != 0; id = va_arg(ids, int)) ModifyCtrlProp(id, 1.0, 0, 0, 0);
  va_end(ids);
  return 0;
}

BOOL CCtrlLayout::CalcCtrlRect(structCtrlProp& prop, int dx, int dy) {
  // Starts from the collected placement, never from the previous result, so repeated layouts do
  // not add up.
  prop.nNewX = prop.nX;
  prop.nNewY = prop.nY;
  prop.nNewWidth = prop.nWidth;
  prop.nNewHeight = prop.nHeight;
  if (prop.dXFactor != 0) prop.nNewX += Ceil(prop.dXFactor * dx);
  if (prop.dYFactor != 0) prop.nNewY += Ceil(prop.dYFactor * dy);
  if (prop.dWidthFactor != 0) prop.nNewWidth += Ceil(prop.dWidthFactor * dx);
  if (prop.dHeightFactor != 0) prop.nNewHeight += Ceil(prop.dHeightFactor * dy);
  return TRUE;
}

BOOL CCtrlLayout::ApplyLayout(LPCRECT lpRect, BOOL bForce) {
  // Nothing happens before Collect, with no dialog window, or with no records.
  if (m_pDlg == nullptr || m_pDlg->GetSafeHwnd() == nullptr || m_List.GetCount() == 0) return FALSE;
  // Nothing is laid out while the application is minimised.
  CWnd* main = AfxGetMainWnd();
  // When the framework has no main window, the active window decides whether the application
  // counts as minimised.
  if (main == nullptr || main->GetSafeHwnd() == nullptr) main = CWnd::GetActiveWindow();
  if (main != nullptr && main->GetSafeHwnd() != nullptr && main->IsIconic()) return FALSE;

  RECT rc;
  if (lpRect != nullptr) {
    rc = *lpRect;
  } else {
    m_pDlg->GetWindowRect(&rc);
  }
  // Size differences only: the position of the given rectangle does not matter, just its size
  // compared with the collected one.
  const int dx = (rc.right - rc.left) - (m_rcInitial.right - m_rcInitial.left);
  const int dy = (rc.bottom - rc.top) - (m_rcInitial.bottom - m_rcInitial.top);
  if (!bForce && SameRect(rc, m_rcLast)) return FALSE;
  // The rectangle is stored before the zero-change test, so returning to the collected size is
  // skipped once and not recomputed on repeated calls.
  m_rcLast = rc;
  if (!bForce && dx == 0 && dy == 0) return FALSE;

  const UINT count = m_List.GetCount();
  // Marks the records computed in this pass; only these are moved, and mode-0 controls stay where
  // they are.
  std::vector<bool> marked(count, false);
  std::vector<int> followers;
  std::vector<int> between;

  // Groups first: they scale by their own factors.
  for (UINT i = 0; i < count; ++i) {
    structCtrlProp prop;
    if (!m_List.GetAt(int(i), prop)) continue;
    // Groups are computed before the followers are read, so a follower of a group sees that
    // group's new placement.
    if (prop.nMode == 1) {
      CalcCtrlRect(prop, dx, dy);
      m_List.SetAt(int(i), prop);
      marked[i] = true;
    } else if (prop.nMode == 2) {
      followers.push_back(int(i));
    } else if (prop.nMode == 3) {
      between.push_back(int(i));
    }
  }

  // Followers keep their distance to a corner of their reference and grow with it.
  for (int i : followers) {
    structCtrlProp prop;
    if (!m_List.GetAt(i, prop)) continue;
    structCtrlProp ref;
    const int refIndex = prop.nRefID > 0 ? FindCtrl(prop.nRefID) : -1;
    if (refIndex < 0 || !m_List.GetAt(refIndex, ref)) {
      // No reference, or one that was never collected: the control's own factors.
      CalcCtrlRect(prop, dx, dy);
    } else {
      int nx, ny, nw, nh;
      PresentPlacement(ref, nx, ny, nw, nh);
      // The collected reference rectangle, compared with its present one (nx, ny, nw, nh), gives
      // the follower's offset. For corner 1, a reference at x 100, width 200, with the control at
      // x 250 keeps 50 to the right edge: at width 260 the control goes to 100 + 260 - 50 = 310.
      const int rx = ref.nX, ry = ref.nY, rw = ref.nWidth, rh = ref.nHeight;
      switch (prop.nCorner) {
        case 0:
          prop.nNewX = nx + (prop.nX - rx);
          prop.nNewY = ny + (prop.nY - ry);
          break;
        case 1:
          prop.nNewX = nx + nw - (rx + rw - prop.nX);
          prop.nNewY = ny + (prop.nY - ry);
          break;
        case 2:
          prop.nNewX = nx + (prop.nX - rx);
          prop.nNewY = ny + nh - (ry + rh - prop.nY);
          break;
        case 3:
          prop.nNewX = nx + nw - (rx + rw - prop.nX);
          prop.nNewY = ny + nh - (ry + rh - prop.nY);
          break;
        default:
          prop.nNewX = prop.nX;
          prop.nNewY = prop.nY;
          break;
      }
      prop.nNewWidth = prop.nWidth;
      prop.nNewHeight = prop.nHeight;
      // A non-zero factor only switches growth on: the follower grows by exactly the reference's
      // size change, whatever the factor's value.
      if (prop.dWidthFactor != 0) prop.nNewWidth = prop.nWidth + (nw - rw);
      if (prop.dHeightFactor != 0) prop.nNewHeight = prop.nHeight + (nh - rh);
    }
    m_List.SetAt(i, prop);
    marked[size_t(i)] = true;
  }

  // Controls between two neighbours take up the neighbours' shifts. An axis without a pair of
  // neighbours keeps the collected placement.
  for (int i : between) {
    structCtrlProp prop;
    if (!m_List.GetAt(i, prop)) continue;
    prop.nNewX = prop.nX;
    prop.nNewY = prop.nY;
    prop.nNewWidth = prop.nWidth;
    prop.nNewHeight = prop.nHeight;
    bool stop = false;
    // Each axis needs both neighbours. The top moves by the shift of the neighbour above, and the
    // bottom by the shift of the neighbour below. With shifts of 10 and 30, Y grows by 10 and the
    // height by 20.
    if (prop.nAboveID != 0 && prop.nBelowID != 0) {
      structCtrlProp above, below;
      const int a = prop.nAboveID == prop.nID ? -1 : FindCtrl(prop.nAboveID);
      const int b = prop.nBelowID == prop.nID ? -1 : FindCtrl(prop.nBelowID);
      // A neighbour that is the control itself or cannot be found sets stop.
      if (a < 0 || b < 0 || !m_List.GetAt(a, above) || !m_List.GetAt(b, below)) {
        stop = true;
      } else {
        int ax, ay, aw, ah, bx, by, bw, bh;
        PresentPlacement(above, ax, ay, aw, ah);
        PresentPlacement(below, bx, by, bw, bh);
        const int shift = ay - above.nY;
        prop.nNewY = prop.nY + shift;
        prop.nNewHeight = prop.nHeight - shift + (by - below.nY);
      }
    }
    if (!stop && prop.nLeftID != 0 && prop.nRightID != 0) {
      structCtrlProp left, right;
      const int l = prop.nLeftID == prop.nID ? -1 : FindCtrl(prop.nLeftID);
      const int r = prop.nRightID == prop.nID ? -1 : FindCtrl(prop.nRightID);
      if (l < 0 || r < 0 || !m_List.GetAt(l, left) || !m_List.GetAt(r, right)) {
        stop = true;
      } else {
        int lx, ly, lw, lh, rx, ry, rw, rh;
        PresentPlacement(left, lx, ly, lw, lh);
        PresentPlacement(right, rx, ry, rw, rh);
        const int shift = lx - left.nX;
        prop.nNewX = prop.nX + shift;
        prop.nNewWidth = prop.nWidth - shift + (rx - right.nX);
      }
    }
    // A stop ends the whole pass: this control and every later mode-3 control keep their previous
    // placement.
    if (stop) break;
    m_List.SetAt(i, prop);
    marked[size_t(i)] = true;
  }

  // Move the controls without drawing, then draw the dialog once.
  bool moved = false;
  for (UINT i = 0; i < count; ++i) {
    structCtrlProp prop;
    if (!marked[i] || !m_List.GetAt(int(i), prop)) continue;
    ::SetWindowPos(prop.GetHwnd(), nullptr, prop.nNewX, prop.nNewY, prop.nNewWidth, prop.nNewHeight, kMoveFlags);
    moved = true;
  }
  if (moved) {
    // A single invalidation of the dialog and all its children replaces the redraws suppressed
    // during the moves. The parent is then painted at once.
    m_pDlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    CWnd* parent = m_pDlg->GetParent();
    if (parent != nullptr && parent->GetSafeHwnd() != nullptr) parent->UpdateWindow();
  }
  return TRUE;
}
