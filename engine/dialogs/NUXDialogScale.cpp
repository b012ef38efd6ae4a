/*
 * Implements the resizable dialog that draws its own frame. The non-client area is the four frame
 * bands: OnNcCalcSize cuts them out of the window, OnNcPaint draws them through DrawFrame, and
 * OnNcHitTest maps them to sizing codes so the system sizes the window by them. WM_GETMINMAXINFO
 * and SizeTo both enforce the minimum and maximum size. Every move or size in the normal state
 * copies the window rectangle into m_rcRestore, which SaveWindowRect writes and RestoreWindowRect
 * reads under the placement name. Each change of client size reapplies the region from
 * GetWindowRegion and the control layout that OnInitDialog collected and SetupLayout declared.
 */
#include "dialogs/NUXDialogScale.h"

#include "config/EngineConfig.h"
#include "ui/sysparams.h"

IMPLEMENT_DYNAMIC(CNUXDialogScale, CNUXDialog)

BEGIN_MESSAGE_MAP(CNUXDialogScale, CNUXDialog)
  ON_WM_SIZING()
  ON_WM_SIZE()
  ON_WM_MOVE()
  ON_WM_GETMINMAXINFO()
  ON_WM_NCCALCSIZE()
  ON_WM_NCHITTEST()
  ON_WM_NCPAINT()
  ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
// SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_DEFERERASE: moves and sizes only.
constexpr UINT kPlaceFlags = 0x2114;
}  // namespace

CNUXDialogScale::CNUXDialogScale(UINT nIDTemplate, CWnd* pParent) : CNUXDialog(nIDTemplate, pParent) {}

CNUXDialogScale::~CNUXDialogScale() { m_rgnWindow.DeleteObject(); }

void CNUXDialogScale::DoDataExchange(CDataExchange* /*pDX*/) {}

// Any side other than 0, 1 and 2 gets the bottom width.
int CNUXDialogScale::GetFrameWidth(int nSide) const {
  switch (nSide) {
    case 0: return m_nFrameLeft;
    case 1: return m_nFrameRight;
    case 2: return m_nFrameTop;
    default: return m_nFrameBottom;
  }
}

void CNUXDialogScale::SetFrameWidths(int nLeft, int nRight, int nTop, int nBottom) {
  m_nFrameLeft = nLeft;
  m_nFrameRight = nRight;
  m_nFrameTop = nTop;
  m_nFrameBottom = nBottom;
}

void CNUXDialogScale::SetFrameColors(COLORREF crHighlight, COLORREF crShadow, COLORREF crFill) {
  m_crHighlight = crHighlight;
  m_crShadow = crShadow;
  m_crFill = crFill;
}

void CNUXDialogScale::SetMinSize(int nWidth, int nHeight) {
  m_nMinWidth = nWidth;
  m_nMinHeight = nHeight;
}

void CNUXDialogScale::SetMaxSize(int nWidth, int nHeight) {
  m_nMaxWidth = nWidth;
  m_nMaxHeight = nHeight;
}

void CNUXDialogScale::SetResizable(BOOL bResizable) { m_bResizable = bResizable; }

// SizeTo adds each point's distance from this grab point to the current size. The grip moves with
// the corner, so that distance is only the movement since the last step.
void CNUXDialogScale::StartSizing(int x, int y) {
  m_bSizing = 1;
  m_ptSizingGrab = POINT{x, y};
}

void CNUXDialogScale::StopSizing() { m_bSizing = 0; }

RECT CNUXDialogScale::WorkAreaOf(const RECT& rc) {
  RECT work{};
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  HMONITOR monitor = ::MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST);
  if (monitor && ::GetMonitorInfoW(monitor, &info))
    work = info.rcWork;
  else
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

void CNUXDialogScale::SizeTo(int x, int y) {
  // Only between StartSizing and StopSizing.
  if (!m_bSizing) return;
  RECT rc;
  GetWindowRect(&rc);
  // Example: window (100,100,400,300), grab (10,10), minimum 200x150. SizeTo(-200,10) gives right
  // 190 and bottom 300; the width of 90 is raised to 200, so right becomes 300.
  rc.right += x - m_ptSizingGrab.x;
  rc.bottom += y - m_ptSizingGrab.y;
  if (rc.bottom - rc.top < m_nMinHeight) rc.bottom = rc.top + m_nMinHeight;
  if (rc.right - rc.left < m_nMinWidth) rc.right = rc.left + m_nMinWidth;
  const RECT work = WorkAreaOf(rc);
  // A rectangle that reaches past its work area loses the overhang on the right and bottom only;
  // left and top stay where they are.
  if (!IsRectInside(rc.left, rc.top, rc.right, rc.bottom, work.left, work.top, work.right, work.bottom)) {
    if (rc.right > work.right) rc.right = work.right;
    if (rc.bottom > work.bottom) rc.bottom = work.bottom;
  }
  // The cap at the work area must not take the window below its minimum (a window whose left
  // edge lies right of the work area would become 0 wide or less), nor may it exceed its
  // maximum: the limits win.
  if (m_nMaxWidth > 0) {  // a maximum width of 0 means no maximum
    if (rc.right - rc.left > m_nMaxWidth) rc.right = rc.left + m_nMaxWidth;
    if (m_nMaxHeight > 0 && rc.bottom - rc.top > m_nMaxHeight) rc.bottom = rc.top + m_nMaxHeight;
  }
  if (rc.right - rc.left < m_nMinWidth) rc.right = rc.left + m_nMinWidth;
  if (rc.bottom - rc.top < m_nMinHeight) rc.bottom = rc.top + m_nMinHeight;
  MoveWindowToRect(this, rc.left, rc.top, rc.right, rc.bottom, FALSE, TRUE, FALSE);
  // The window is repainted at once, and its new rectangle becomes the one to restore.
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  UpdateRestoreRect();
}

BOOL CNUXDialogScale::ShowWindowState(int nCmdShow) {
  // Minimizing leaves m_bMaximized as it was, so a maximized window that is minimized still counts
  // as maximized. Any other command sets the flag from SW_MAXIMIZE alone, so SW_RESTORE clears it.
  m_bMinimized = nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINNOACTIVE;
  if (!m_bMinimized) m_bMaximized = nCmdShow == SW_MAXIMIZE;
  ::LockWindowUpdate(m_hWnd);
  // Window drawing is locked around the show command, so the state change appears in one step.
  BOOL result = ShowWindow(nCmdShow);
  ::LockWindowUpdate(nullptr);
  return result;
}

BOOL CNUXDialogScale::IsMaximized() { return m_bMaximized; }
BOOL CNUXDialogScale::IsMinimized() { return m_bMinimized; }
BOOL CNUXDialogScale::Maximize() { return ShowWindowState(SW_MAXIMIZE); }
BOOL CNUXDialogScale::Minimize() { return ShowWindowState(SW_MINIMIZE); }

BOOL CNUXDialogScale::ToggleMaximize() {
  // Returns the state after the toggle, as ShowWindowState set the flag.
  ShowWindowState(m_bMaximized ? SW_RESTORE : SW_MAXIMIZE);
  return IsMaximized();
}

// Empty here. A derived dialog adds its controls' rules; OnInitDialog calls this once, after
// collecting the controls.
void CNUXDialogScale::SetupLayout(CCtrlLayout* /*pLayout*/) {}

// Returning FALSE makes UpdateRegion leave the window's current region alone.
BOOL CNUXDialogScale::GetWindowRegion(CRgn* /*pRgn*/, int /*nWidth*/, int /*nHeight*/) { return FALSE; }

BOOL CNUXDialogScale::IsNormalState() {
  // The flags cover states this class set itself; IsIconic and IsZoomed cover states the system
  // set.
  return !m_bMaximized && !m_bMinimized && !::IsIconic(m_hWnd) && !::IsZoomed(m_hWnd);
}

void CNUXDialogScale::StartMove(int x, int y) {
  // A maximized window ignores dragging altogether.
  if (m_bMaximized) return;
  // The client point is shifted by the left and top frame widths, which is the offset OnNcCalcSize
  // gives the client area inside the window.
  CNUXDialog::StartMove(x + m_nFrameLeft, y + m_nFrameTop);
}

void CNUXDialogScale::StopMove() {
  if (m_bMaximized) return;
  CNUXDialog::StopMove();
}

void CNUXDialogScale::MoveTo(int x, int y) {
  if (m_bMaximized) return;
  CNUXDialog::MoveTo(x, y);
}

void CNUXDialogScale::SaveWindowRect() {
  if (m_strPlacement.IsEmpty()) return;
  // The restore rectangle is saved rather than the current one, so a maximized or minimized window
  // stores its normal place. The order left, top, right, bottom is the order RestoreWindowRect
  // reads.
  const LONG edges[4] = {m_rcRestore.left, m_rcRestore.top, m_rcRestore.right, m_rcRestore.bottom};
  theEngineConfig.WriteBinary(m_strPlacement, edges, sizeof(edges));
}

void CNUXDialogScale::RestoreWindowRect() {
  if (m_strPlacement.IsEmpty()) return;
  LONG edges[4];
  RECT rc;
  // Without a stored value, the window keeps its current size and is centred by GetCenteredRect.
  if (theEngineConfig.GetBinary(m_strPlacement, edges, sizeof(edges))) {
    rc = RECT{edges[0], edges[1], edges[2], edges[3]};
  } else {
    RECT now;
    GetWindowRect(&now);
    GetCenteredRect(now.right - now.left, now.bottom - now.top, &rc);
  }
  // A stored rectangle smaller than the current minimum is grown to it before it is fitted to the
  // work area.
  if (rc.right - rc.left < m_nMinWidth) rc.right = rc.left + m_nMinWidth;
  if (rc.bottom - rc.top < m_nMinHeight) rc.bottom = rc.top + m_nMinHeight;
  FitRectToWorkArea(&rc, TRUE, 0, 0);
  PlaceWindow(rc.left, rc.top, rc.right, rc.bottom);
  m_rcRestore = rc;
}

void CNUXDialogScale::PlaceWindow(int nLeft, int nTop, int nRight, int nBottom) {
  // Unlike the base class, this also sizes the window. kPlaceFlags keep the Z order, so the wndTop
  // argument has no effect.
  SetWindowPos(&wndTop, nLeft, nTop, nRight - nLeft, nBottom - nTop, kPlaceFlags);
}

void CNUXDialogScale::UpdateRegion(int nWidth, int nHeight) {
  CRgn rgn;
  // Nothing changes unless a derived class supplies a region for this size.
  if (!GetWindowRegion(&rgn, nWidth, nHeight)) return;
  m_rgnWindow.DeleteObject();
  m_rgnWindow.CreateRectRgn(0, 0, 0, 0);
  // The region is copied into the member so the temporary can be freed on return. If the window
  // refuses it, the member keeps it and the destructor deletes it.
  m_rgnWindow.CopyRgn(&rgn);
  // The window takes the region over when it accepts it; the object then lets go of it.
  if (SetWindowRgn(static_cast<HRGN>(m_rgnWindow.GetSafeHandle()), TRUE)) m_rgnWindow.Detach();
}

// Screen coordinates of the whole window, frame included.
void CNUXDialogScale::UpdateRestoreRect() { GetWindowRect(&m_rcRestore); }

BOOL CNUXDialogScale::OnInitDialog() {
  // The style is changed only when there is a left frame, the same test OnNcPaint and OnNcHitTest
  // use to decide whether this class owns the frame.
  if (m_nFrameLeft > 0) {
    ::SetWindowLongW(m_hWnd, GWL_STYLE, ::GetWindowLongW(m_hWnd, GWL_STYLE) & 0xFF37FFFF);
  }
  RECT rc;
  GetWindowRect(&rc);
  // The template size grows by both frame widths less one pixel: with frames of 5, a 300x200
  // window becomes 309x209.
  if (m_nFrameLeft > 0 || m_nFrameRight > 0) rc.right += m_nFrameLeft + m_nFrameRight - 1;
  if (m_nFrameTop > 0 || m_nFrameBottom > 0) rc.bottom += m_nFrameTop + m_nFrameBottom - 1;
  MoveWindowToRect(this, rc.left, rc.top, rc.right, rc.bottom, FALSE, TRUE, FALSE);
  // A minimum of 0 or below becomes the grown initial size, so by default the dialog cannot shrink
  // below its template.
  if (m_nMinWidth <= 0) m_nMinWidth = rc.right - rc.left;
  if (m_nMinHeight <= 0) m_nMinHeight = rc.bottom - rc.top;
  // Controls are collected before SetupLayout so the layout knows them, and before the base
  // class's OnInitDialog places the window.
  m_layout.Collect(this);
  SetupLayout(&m_layout);
  CNUXDialog::OnInitDialog();
  // FALSE tells the dialog manager not to move the focus to the first control.
  return FALSE;
}

void CNUXDialogScale::OnNcCalcSize(BOOL /*bCalcValidRects*/, NCCALCSIZE_PARAMS* lpncsp) {
  // Without default processing: the system draws no caption and no border.
  RECT& r = lpncsp->rgrc[0];
  // Example: a 309-pixel-wide window with left and right frames of 5 gets a client width of 299.
  r.left += m_nFrameLeft;
  r.top += m_nFrameTop;
  r.right -= m_nFrameRight;
  r.bottom -= m_nFrameBottom;
}

void CNUXDialogScale::GetFrameRects(RECT* pLeft, RECT* pRight, RECT* pTop, RECT* pBottom, BOOL bScreen) {
  RECT w;
  GetWindowRect(&w);
  // With bScreen FALSE the rectangles are relative to the window's own top-left corner, which is
  // how a window DC draws them.
  if (!bScreen) w = RECT{0, 0, w.right - w.left, w.bottom - w.top};
  const int fl = m_nFrameLeft, fr = m_nFrameRight, ft = m_nFrameTop, fb = m_nFrameBottom;
  if (pLeft) *pLeft = RECT{w.left, w.top + ft, w.left + fl, w.bottom - fb};
  // The right and bottom bands start one pixel further in than their widths.
  if (pRight) *pRight = RECT{w.right - fr - 1, w.top + ft, w.right, w.bottom - fb};
  if (pTop) *pTop = RECT{w.left, w.top, w.right, w.top + ft};
  if (pBottom) *pBottom = RECT{w.left, w.bottom - fb - 1, w.right, w.bottom};
}

LRESULT CNUXDialogScale::OnNcHitTest(CPoint point) {
  // Without a left frame, when maximized, or when not resizable, no point sizes the window.
  if (m_nFrameLeft <= 0 || m_bMaximized || !m_bResizable) return HTNOWHERE;
  RECT left, right, top, bottom, w;
  GetFrameRects(&left, &right, &top, &bottom, TRUE);
  GetWindowRect(&w);
  const int fl = m_nFrameLeft, fr = m_nFrameRight, ft = m_nFrameTop, fb = m_nFrameBottom;
  const struct {
    RECT rc;
    LRESULT code;
  } zones[] = {
      {{w.left + fl, w.top, w.right - fr, w.top + ft}, HTTOP},
      {{w.left + fl, w.bottom - fb - 1, w.right - fr, w.bottom}, HTBOTTOM},
      {right, HTRIGHT},
      {left, HTLEFT},
      {{w.left, w.top, w.left + fl, w.top + ft}, HTTOPLEFT},
      {{w.right - fr, w.top, w.right, w.top + ft}, HTTOPRIGHT},
      {{w.left, w.bottom - fb - 1, w.left + fl, w.bottom}, HTBOTTOMLEFT},
      {{w.right - fr, w.bottom - fb - 1, w.right, w.bottom}, HTBOTTOMRIGHT},
  };
  POINT pt{point.x, point.y};
  // The first zone that contains the point wins, so the order settles shared pixels. With 5-pixel
  // frames on a 200x100 window at the origin, (197, 94) lies in both the right band and the
  // bottom-right corner, and it gets HTRIGHT.
  for (const auto& z : zones) {
    if (::PtInRect(&z.rc, pt)) return z.code;
  }
  return HTNOWHERE;
}

void CNUXDialogScale::GetFrameGeometry(RECT* pLeft, RECT* pRight, RECT* pTop, RECT* pBottom, RECT* pWindow,
                                       RECT* pInner) {
  RECT left, right, top, bottom, w;
  // Band rectangles are relative to the window, for drawing through a window DC.
  GetFrameRects(&left, &right, &top, &bottom, FALSE);
  GetWindowRect(&w);
  const int width = w.right - w.left, height = w.bottom - w.top;
  AdjustRectEdges(&left, 1, -1, -1, 1);
  AdjustRectEdges(&right, 1, -1, -1, 1);
  AdjustRectEdges(&top, 1, 1, -1, -1);
  AdjustRectEdges(&bottom, 1, 1, -1, -1);
  if (pLeft) *pLeft = left;
  if (pRight) *pRight = right;
  if (pTop) *pTop = top;
  if (pBottom) *pBottom = bottom;
  if (pWindow) *pWindow = RECT{0, 0, width, height};
  // The inner rectangle lies one pixel outside the client area on every side: frames of 5 on a
  // 309x209 window give (4, 4, 305, 205).
  if (pInner)
    *pInner = RECT{m_nFrameLeft - 1, m_nFrameTop - 1, width - m_nFrameRight + 1, height - m_nFrameBottom + 1};
}

void CNUXDialogScale::DrawFrame(CDC* pDC) {
  RECT left, right, top, bottom, window, inner;
  GetFrameGeometry(&left, &right, &top, &bottom, &window, &inner);
  // The outer bevel is light at top-left and dark at bottom-right, and the inner bevel is the
  // reverse, so the frame looks raised around a sunken client area.
  pDC->Draw3dRect(&window, m_crHighlight, m_crShadow);
  pDC->Draw3dRect(&inner, m_crShadow, m_crHighlight);
  pDC->FillSolidRect(&top, m_crFill);
  pDC->FillSolidRect(&bottom, m_crFill);
  pDC->FillSolidRect(&left, m_crFill);
  pDC->FillSolidRect(&right, m_crFill);
}

void CNUXDialogScale::OnNcPaint() {
  // A window DC covers the whole window, frame included. Without a left frame the system paints
  // the non-client area.
  if (m_nFrameLeft > 0) {
    CWindowDC dc(this);
    DrawFrame(&dc);
  } else {
    Default();
  }
}

void CNUXDialogScale::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CNUXDialog::OnGetMinMaxInfo(lpMMI);
  lpMMI->ptMinTrackSize = POINT{m_nMinWidth, m_nMinHeight};
  // A maximum width of 0 means no maximum size.
  if (m_nMaxWidth == 0) {
    // A maximized window covers the work area of the monitor it is on.
    RECT rc;
    GetWindowRect(&rc);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR monitor = ::MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST);
    if (monitor && ::GetMonitorInfoW(monitor, &info)) {
      lpMMI->ptMaxPosition = POINT{info.rcWork.left, info.rcWork.top};
      lpMMI->ptMaxSize = POINT{info.rcWork.right - info.rcWork.left, info.rcWork.bottom - info.rcWork.top};
    }
    return;
  }
  RECT rc;
  // With a maximum, a maximized window takes the maximum size, placed as GetCenteredRect centres
  // it, and dragging the frame stops at that size too.
  GetCenteredRect(m_nMaxWidth, m_nMaxHeight, &rc);
  lpMMI->ptMaxPosition = POINT{rc.left, rc.top};
  lpMMI->ptMaxSize = POINT{rc.right - rc.left, rc.bottom - rc.top};
  lpMMI->ptMaxTrackSize = POINT{m_nMaxWidth, m_nMaxHeight};
}

void CNUXDialogScale::OnSizing(UINT fwSide, LPRECT pRect) {
  CNUXDialog::OnSizing(fwSide, pRect);
  const SIZE proposed{pRect->right - pRect->left, pRect->bottom - pRect->top};
  // The proposal may still be cut to the minimum or maximum size: the rectangle to restore is
  // taken once the window has its final one (WM_SIZE, WM_MOVE), not from the proposal nor from
  // the rectangle the window is leaving.
  if (proposed.cx != m_sizeLastWindow.cx || proposed.cy != m_sizeLastWindow.cy) m_sizeLastWindow = proposed;
}

void CNUXDialogScale::OnMove(int x, int y) {
  // Only moves in the normal state update the restore rectangle, so maximizing or minimizing does
  // not overwrite it.
  if (IsNormalState()) UpdateRestoreRect();
  CNUXDialog::OnMove(x, y);
}

void CNUXDialogScale::OnSize(UINT nType, int cx, int cy) {
  CNUXDialog::OnSize(nType, cx, cy);
  // The final rectangle of a size change in the normal state is the one to restore.
  if (nType == SIZE_RESTORED && IsNormalState()) UpdateRestoreRect();
  // Region and layout are redone only when the client size really changes. The first WM_SIZE with
  // a non-zero size always counts as a change.
  if (cx != m_sizeLastClient.cx || cy != m_sizeLastClient.cy) {
    UpdateRegion(cx, cy);
    m_layout.ApplyLayout(nullptr, TRUE);
    m_sizeLastClient = SIZE{cx, cy};
  }
}
