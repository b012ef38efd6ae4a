/*
 * A dialog base with several ways of being created. It remembers its screen position in the engine
 * configuration under a placement name, and can be dragged by hand within the primary work area.
 * It can be parked off screen and back, paints a background colour or image, and shows itself
 * after a timer. A dialog created with an owner slot deletes itself after its window is destroyed
 * and clears the owner's pointer. Enter and Esc do not close it; OnClose does, for both modal and
 * modeless use.
 */
#include "dialogs/NUXDialog.h"

#include "config/EngineConfig.h"
#include "mfc/afxwin.h"
#include "mfc/dc.h"
#include "ui/sysparams.h"

namespace {

// Flag words of the dialog's moves.
constexpr UINT kMoveSizeActivate = 0x0000;
// SWP_NOSIZE alone: the dialog moves to the top and is activated, and its size stays.
constexpr UINT kMoveActivate = SWP_NOSIZE;
// Moves only, without changing z-order or activation.
constexpr UINT kMoveOnly = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_DEFERERASE;  // 0x2115

// The parking coordinate for both axes, used by MoveOffScreen.
constexpr int kOffScreen = 10000;

RECT PrimaryWorkArea() {
  RECT area{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

}  // namespace

IMPLEMENT_DYNAMIC(CNUXDialog, CDialog)

BEGIN_MESSAGE_MAP(CNUXDialog, CDialog)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_SETCURSOR()
  ON_WM_TIMER()
END_MESSAGE_MAP()

CNUXDialog::CNUXDialog(UINT nIDTemplate, CWnd* pParent)
    : CDialog(nIDTemplate, pParent),
      m_nTemplateID(nIDTemplate),
      m_ppOwnerSlot(nullptr),
      m_bMoveActive(0),
      m_bOffScreen(0),
      m_nGrabX(0),
      m_nGrabY(0),
      m_bBackColor(0),
      m_bBackImage(0),
      m_bKeepInWorkArea(0),
      m_crBack(0x000000FF),
      m_rcSaved{} {}

CNUXDialog::~CNUXDialog() = default;

// Only the low 16 bits of the template id name the resource.
BOOL CNUXDialog::CreateFromTemplate(CWnd* pParent) { return CDialog::Create(m_nTemplateID & 0xFFFF, pParent); }

BOOL CNUXDialog::CreateTracked(CWnd* pParent, int x, int y, CNUXDialog** ppSlot) {
  if (!CreateFromTemplate(pParent)) return FALSE;
  // The slot is set only after creation succeeded, so only a window that was made goes on to
  // delete its object in PostNcDestroy.
  m_ppOwnerSlot = ppSlot;
  SetWindowPos(&wndTop, x, y, 0, 0, kMoveActivate);
  return TRUE;
}

BOOL CNUXDialog::CreatePlaced(CWnd* pParent, LPCWSTR lpszPlacement, CNUXDialog** ppSlot) {
  // The name is set before creation because OnInitDialog, which runs inside it, restores the
  // placement under this name.
  m_strPlacement = lpszPlacement != nullptr ? lpszPlacement : u"";
  // The slot only after a successful creation: a window that fails while being made is
  // destroyed without deleting the object its creator still holds.
  if (!CreateFromTemplate(pParent)) return FALSE;
  m_ppOwnerSlot = ppSlot;
  return TRUE;
}

BOOL CNUXDialog::CreateInRect(CWnd* pParent, int x, int y, int nWidth, int nHeight) {
  if (!CreateFromTemplate(pParent)) return FALSE;
  // Flags 0: position and size are both set, and the dialog is brought to the top and activated.
  SetWindowPos(&wndTop, x, y, nWidth, nHeight, kMoveSizeActivate);
  return TRUE;
}

BOOL CNUXDialog::CreateAt(CWnd* pParent, int x, int y) {
  if (!CreateFromTemplate(pParent)) return FALSE;
  SetWindowPos(&wndTop, x, y, 0, 0, kMoveActivate);
  return TRUE;
}

BOOL CNUXDialog::CreateOnTop(CWnd* pParent) {
  if (!CreateFromTemplate(pParent)) return FALSE;
  BringWindowToTop();
  return TRUE;
}

INT_PTR CNUXDialog::DoModalPlaced(LPCWSTR lpszPlacement) {
  // Set before DoModal so OnInitDialog restores the placement and OnDestroy saves it under this
  // name.
  m_strPlacement = lpszPlacement != nullptr ? lpszPlacement : u"";
  return DoModal();
}

void CNUXDialog::SetBackgroundColor(COLORREF color) {
  // A colour takes precedence over any image in OnEraseBkgnd.
  m_bBackColor = 1;
  m_crBack = color;
}

BOOL CNUXDialog::SetBackgroundBitmap(UINT nID) {
  // A failed load switches the image off, even if an earlier one had loaded.
  m_bBackImage = m_dibBack.LoadResource(nID) ? 1 : 0;
  return m_bBackImage;
}

void CNUXDialog::SetBackgroundImage(LPCWSTR lpszPath) { m_bBackImage = m_dibBack.LoadFromFile(lpszPath, nullptr) ? 1 : 0; }

void CNUXDialog::StartMove(int x, int y) {
  m_bMoveActive = 1;
  m_nGrabX = x;
  m_nGrabY = y;
}

void CNUXDialog::StopMove() { m_bMoveActive = 0; }

void CNUXDialog::MoveTo(int x, int y) {
  if (!m_bMoveActive) return;
  POINT pt{x, y};
  ClientToScreen(&pt);
  // The window's top-left becomes the screen point of the client point (x, y), minus the grab
  // offset given to StartMove.
  int left = pt.x - m_nGrabX, top = pt.y - m_nGrabY;
  if (m_bKeepInWorkArea) {
    RECT rc;
    GetWindowRect(&rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const RECT area = PrimaryWorkArea();
    if (left + w > area.right) left = area.right - w;
    if (top + h > area.bottom) top = area.bottom - h;
    // Left and top last: a window larger than the work area sits at its top-left corner.
    if (left < area.left) left = area.left;
    if (top < area.top) top = area.top;
  }
  SetWindowPos(&wndTop, left, top, 0, 0, kMoveActivate);
}

void CNUXDialog::KeepInWorkAreaOn() { m_bKeepInWorkArea = 1; }

void CNUXDialog::KeepInWorkAreaOff() { m_bKeepInWorkArea = 0; }

void CNUXDialog::HideWindow() {
  if (!::IsWindow(m_hWnd)) return;
  ShowWindow(SW_HIDE);
  // The parent is painted at once, so the area the dialog left is repaired.
  if (HWND parent = ::GetParent(m_hWnd)) ::UpdateWindow(parent);
}

void CNUXDialog::ShowNow() {
  if (::IsWindow(m_hWnd)) ShowWindow(SW_SHOW);
}

// A one-shot timer: OnTimer kills it before showing the dialog.
void CNUXDialog::ShowDelayed() { SetTimer(kShowTimerId, kShowDelay); }

void CNUXDialog::SaveWindowRect() {
  if (m_strPlacement.IsEmpty()) return;
  RECT rc;
  // A window parked off screen is remembered where it stood before.
  if (m_bOffScreen)
    rc = m_rcSaved;
  else
    GetWindowRect(&rc);
  const LONG edges[4] = {rc.left, rc.top, rc.right, rc.bottom};
  // Stored as four LONG values, left, top, right and bottom, read back in the same order by
  // RestoreWindowRect.
  theEngineConfig.WriteBinary(m_strPlacement, edges, sizeof(edges));
}

void CNUXDialog::RestoreWindowRect() {
  if (m_strPlacement.IsEmpty()) return;
  LONG edges[4];
  RECT rc;
  if (theEngineConfig.GetBinary(m_strPlacement, edges, sizeof(edges)))
    rc = RECT{edges[0], edges[1], edges[2], edges[3]};
  else
    GetDefaultRect(&rc);
  FitRectToWorkArea(&rc, TRUE, 0, 0);
  // Only the left and top are used; the dialog keeps the size it was created with.
  PlaceWindow(rc.left, rc.top, rc.right, rc.bottom);
}

void CNUXDialog::PlaceWindow(int nLeft, int nTop, int /*nRight*/, int /*nBottom*/) {
  SetWindowPos(&wndTop, nLeft, nTop, 0, 0, kMoveOnly);
}

void CNUXDialog::GetCenteredRect(int nWidth, int nHeight, RECT* pRect) {
  const RECT area = PrimaryWorkArea();
  const int W = area.right - area.left, H = area.bottom - area.top;
  // The size is capped to the work area. The centre is half the area's width and height, counted
  // from 0, 0: an 800 x 600 dialog in a 1920 x 1040 area gives 560, 220, 1360, 820.
  const double w = nWidth < W ? nWidth : W, h = nHeight < H ? nHeight : H;
  pRect->left = static_cast<LONG>(W / 2.0 - w / 2.0);
  pRect->top = static_cast<LONG>(H / 2.0 - h / 2.0);
  pRect->right = static_cast<LONG>(W / 2.0 + w / 2.0);
  pRect->bottom = static_cast<LONG>(H / 2.0 + h / 2.0);
}

void CNUXDialog::GetDefaultRect(RECT* pRect) {
  RECT rc;
  GetWindowRect(&rc);
  GetCenteredRect(rc.right - rc.left, rc.bottom - rc.top, pRect);
}

void CNUXDialog::MoveOffScreen() {
  // Repeated calls keep the first saved rectangle and do not overwrite it with the parked one.
  if (m_bOffScreen) return;
  m_bOffScreen = 1;
  GetWindowRect(&m_rcSaved);
  SetWindowPos(&wndTop, kOffScreen, kOffScreen, 0, 0, kMoveOnly);
}

void CNUXDialog::MoveBackOnScreen() {
  if (!m_bOffScreen) return;
  m_bOffScreen = 0;
  SetWindowPos(&wndTop, m_rcSaved.left, m_rcSaved.top, 0, 0, kMoveOnly);
  // Paints the dialog and its children at once after returning from off screen.
  RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

BOOL CNUXDialog::GetItemRect(int nID, RECT* pRect) {
  HWND item = ::GetDlgItem(m_hWnd, nID);
  if (item == nullptr) return FALSE;
  RECT rc;
  ::GetWindowRect(item, &rc);
  // Gives the control's rectangle in the dialog's client coordinates.
  ScreenToClient(&rc);
  *pRect = rc;
  return TRUE;
}

void CNUXDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

BOOL CNUXDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  RestoreWindowRect();
  SetActiveWindow();
  SetFocus();
  // FALSE tells the framework the focus was already set, so it does not move it to the first
  // control.
  return FALSE;  // the focus is set
}

// Enter does nothing, so the dialog stays open.
void CNUXDialog::OnOK() {}

void CNUXDialog::OnCancel() {}

void CNUXDialog::PostNcDestroy() {
  CDialog::PostNcDestroy();
  // Only a dialog created with an owner slot deletes itself; other dialogs remain owned by their
  // creator. The owner's pointer is cleared first, and nothing touches members after delete.
  if (m_ppOwnerSlot != nullptr) {
    if (*m_ppOwnerSlot != nullptr) *m_ppOwnerSlot = nullptr;
    delete this;
  }
}

void CNUXDialog::OnClose() {
  // EndDialog ends a modal loop, and DestroyWindow also destroys a modeless dialog.
  EndDialog(0);
  DestroyWindow();
}

void CNUXDialog::OnDestroy() {
  // The placement is saved first, while the window still reports its rectangle, and only then is
  // the window hidden.
  SaveWindowRect();
  HideWindow();
  CDialog::OnDestroy();
}

BOOL CNUXDialog::OnEraseBkgnd(CDC* pDC) {
  if (m_bBackColor) {
    RECT rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, m_crBack);
  } else if (m_bBackImage) {
    m_dibBack.Draw(pDC, 0, 0, SRCCOPY);
  }
  // Returns TRUE even when neither colour nor image is set, so the default erase never runs.
  return TRUE;
}

BOOL CNUXDialog::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  return CDialog::OnSetCursor(pWnd, nHitTest, message);
}

void CNUXDialog::OnTimer(UINT_PTR nIDEvent) {
  CDialog::OnTimer(nIDEvent);
  if (nIDEvent == kShowTimerId) {
    KillTimer(kShowTimerId);
    ShowNow();
  }
}
