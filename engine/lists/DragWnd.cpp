/*
 * A popup that shows a pre-drawn image. GetImageDC makes a memory bitmap of the window's size for
 * the caller to draw into, OnPaint copies that bitmap to the window, and Move places the window
 * relative to the cursor. OnCreate cuts a small hole in the window's region at the point where the
 * cursor will be.
 */
#include "lists/DragWnd.h"

#include <cstdlib>

BEGIN_MESSAGE_MAP(CDragWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CDragWnd::CDragWnd() = default;

CDragWnd::~CDragWnd() {
  if (m_pMemDC) {
    // The original bitmap goes back into the memory DC before the DC is deleted, and only then is
    // the bitmap object deleted.
    if (m_pOldBitmap) m_pMemDC->SelectObject(m_pOldBitmap);
    m_pMemDC->DeleteDC();
    delete m_pMemDC;
  }
  delete m_pBitmap;
  if (GetSafeHwnd()) DestroyWindow();
  // The window owns the region it was given; only a region never handed over is deleted.
  m_rgn.DeleteObject();
}

BOOL CDragWnd::Create(int nOffsetX, int nOffsetY, int nWidth, int nHeight, CWnd* pParent) {
  LPCWSTR cls = AfxRegisterWndClassW(CS_PARENTDC);
  m_nOffsetX = nOffsetX;
  m_nOffsetY = nOffsetY;
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  // WS_DISABLED keeps the popup from taking input. The position stays (0, 0) until the first Move.
  return CreateExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, cls, u"Drag", WS_POPUP | WS_DISABLED, 0, 0, nWidth, nHeight,
                   CWnd::HwndOf(pParent), nullptr);
}

int CDragWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // The absolute offsets are the cursor's place within the window: offsets -30 and -8 put the hole
  // at (29, 7) to (31, 9).
  const int x = std::abs(m_nOffsetX), y = std::abs(m_nOffsetY);
  CRgn hole;
  m_rgn.CreateRectRgn(0, 0, m_nWidth, m_nHeight);
  hole.CreateRectRgn(x - 1, y - 1, x + 1, y + 1);
  m_rgn.CombineRgn(&m_rgn, &hole, RGN_XOR);
  if (SetWindowRgn(static_cast<HRGN>(m_rgn.m_hObject), TRUE)) m_rgn.Detach();
  return 0;
}

CDC* CDragWnd::GetImageDC() {
  if (m_pMemDC) return m_pMemDC;
  if (!GetSafeHwnd()) return nullptr;
  CDC* pDC = GetDC();
  m_pBitmap = new CBitmap;
  m_pBitmap->CreateCompatibleBitmap(pDC, m_nWidth, m_nHeight);
  m_pMemDC = new CDC;
  m_pMemDC->CreateCompatibleDC(pDC);
  m_pOldBitmap = m_pMemDC->SelectObject(m_pBitmap);
  ReleaseDC(pDC);
  return m_pMemDC;
}

void CDragWnd::Move(int x, int y) {
  // A cursor at (500, 300) with offsets -30 and -8 puts the window at (470, 292).
  SetWindowPos(nullptr, x + m_nOffsetX, y + m_nOffsetY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(SW_SHOWNOACTIVATE);
}

void CDragWnd::OnPaint() {
  CPaintDC dc(this);
  // Before GetImageDC has made the image, a paint draws nothing.
  if (m_pMemDC) dc.BitBlt(0, 0, m_nWidth, m_nHeight, m_pMemDC, 0, 0, SRCCOPY);
}
