/*
 * Loads the four frame bands of a skin and paints them in place of the plain frame of
 * CNUXDialogScale. LoadSkin reads every band through one shared archive object, then sets the
 * frame widths through the base class, because this class's own SetFrameWidths ignores its
 * arguments.
 */
#include "dialogs/NUXDialogSkin.h"

#include "content/IniText.h"
#include "content/ResourceFile.h"

IMPLEMENT_DYNAMIC(CNUXDialogSkin, CNUXDialogScale)

CNUXDialogSkin::CNUXDialogSkin(UINT nIDTemplate, CWnd* pParent) : CNUXDialogScale(nIDTemplate, pParent) {}

CNUXDialogSkin::~CNUXDialogSkin() = default;

void CNUXDialogSkin::SetFrameWidths(int, int, int, int) {}

const CSkinElement& CNUXDialogSkin::GetElement(int nIndex) const {
  switch (nIndex) {
    case 0: return m_top;
    case 1: return m_bottom;
    case 2: return m_left;
    // Any index other than 0, 1 and 2 gives the right band.
    default: return m_right;
  }
}

BOOL CNUXDialogSkin::LoadSkin(LPCWSTR lpszPath) {
  CResourceFile resFile;
  CIniText ini;
  // The first band that fails ends loading with FALSE; bands read before it keep their images, and
  // the frame widths stay unchanged.
  if (!ini.Load(lpszPath, &resFile)) return FALSE;
  if (!m_top.ReadSection(ini, u"TopFrame", &resFile)) return FALSE;
  if (!m_bottom.ReadSection(ini, u"BottomFrame", &resFile)) return FALSE;
  if (!m_left.ReadSection(ini, u"LeftFrame", &resFile)) return FALSE;
  if (!m_right.ReadSection(ini, u"RightFrame", &resFile)) return FALSE;
  // The side bands give widths and the top and bottom bands give heights.
  CNUXDialogScale::SetFrameWidths(m_left.GetFrameWidth(), m_right.GetFrameWidth(), m_top.GetFrameHeight(),
                                  m_bottom.GetFrameHeight());
  const int minWidth = ini.GetInt(u"Scale", u"MinWidth", 0), minHeight = ini.GetInt(u"Scale", u"MinHeight", 0);
  // A size limit is set only when both of its values are positive.
  if (minWidth > 0 && minHeight > 0) SetMinSize(minWidth, minHeight);
  const int maxWidth = ini.GetInt(u"Scale", u"MaxWidth", 0), maxHeight = ini.GetInt(u"Scale", u"MaxHeight", 0);
  if (maxWidth > 0 && maxHeight > 0) SetMaxSize(maxWidth, maxHeight);
  return TRUE;
}

void CNUXDialogSkin::DrawFrame(CDC* pDC) {
  // Unless all four images loaded, the plain frame is drawn.
  if (!m_top.IsValid() || !m_bottom.IsValid() || !m_left.IsValid() || !m_right.IsValid()) {
    CNUXDialogScale::DrawFrame(pDC);
    return;
  }
  RECT left, right, top, bottom;
  GetFrameRects(&left, &right, &top, &bottom, FALSE);
  // Bands are in window coordinates and always use image frame 0.
  m_left.DrawRect(pDC, left.left, left.top, left.right, left.bottom, 0);
  m_right.DrawRect(pDC, right.left, right.top, right.right, right.bottom, 0);
  m_top.DrawRect(pDC, top.left, top.top, top.right, top.bottom, 0);
  m_bottom.DrawRect(pDC, bottom.left, bottom.top, bottom.right, bottom.bottom, 0);
}
