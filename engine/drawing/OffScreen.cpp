/*
 * Keeps one screen-compatible bitmap and a memory DC that GetDC makes on first use and keeps
 * selected. Create replaces both only when the size differs, and BitBlt copies out through a
 * temporary DC of its own.
 */
#include "drawing/OffScreen.h"

COffScreen::COffScreen() : m_nWidth(0), m_nHeight(0), m_pBitmap(nullptr), m_pDC(nullptr), m_hOldObject(nullptr) {}

COffScreen::~COffScreen() { Destroy(); }

int COffScreen::Create(int nWidth, int nHeight) {
  // A bitmap of the same size already there is kept with its contents, and the result is 0.
  if (m_pBitmap && m_nWidth == nWidth && m_nHeight == nHeight) return 0;
  Destroy();
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  // The screen DC gives the bitmap the screen's colour format; a freshly made memory DC would give
  // a monochrome one.
  HDC screen = ::GetDC(nullptr);
  m_pBitmap = new CBitmap;
  m_pBitmap->Attach(::CreateCompatibleBitmap(screen, nWidth, nHeight));
  ::ReleaseDC(nullptr, screen);
  return 1;
}

CDC* COffScreen::GetDC() {
  if (!m_pBitmap) return nullptr;
  if (!m_pDC) {
    m_pDC = new CDC;
    m_pDC->CreateCompatibleDC(nullptr);
    m_hOldObject = m_pDC->SelectObject(m_pBitmap->GetSafeHandle());
  }
  return m_pDC;
}

void COffScreen::ReleaseDC() {
  if (!m_pDC) return;
  // The replaced object goes back before the DC is deleted, so the bitmap leaves the DC
  // unselected.
  m_pDC->SelectObject(m_hOldObject);
  m_pDC->DeleteDC();
  delete m_pDC;
  m_pDC = nullptr;
  m_hOldObject = nullptr;
}

void COffScreen::Destroy() {
  ReleaseDC();
  if (m_pBitmap) {
    m_pBitmap->DeleteObject();
    delete m_pBitmap;
  }
  m_pBitmap = nullptr;
  m_nWidth = m_nHeight = 0;
}

int COffScreen::BitBlt(CDC* pDC, int x, int y, int nWidth, int nHeight, int xSrc, int ySrc) {
  if (!m_pBitmap) return 0;
  HDC mem = ::CreateCompatibleDC(pDC->GetSafeHdc());
  HGDIOBJ old = ::SelectObject(mem, m_pBitmap->GetSafeHandle());
  ::BitBlt(pDC->GetSafeHdc(), x, y, nWidth, nHeight, mem, xSrc, ySrc, SRCCOPY);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
  return 1;
}

int COffScreen::Draw(CDC* pDC, int x, int y) { return BitBlt(pDC, x, y, m_nWidth, m_nHeight, 0, 0); }
