/*
 * Draws one row of the search results. ReadRecord takes the row's template code from ID_TPL and
 * loads a module icon for it. Draw fills the row in its state's colours, paints the icon at the
 * left and word-wraps the title beside it. The list also calls Draw in measuring mode; then
 * nothing is painted, and the return value is the height the row needs.
 */
#include "SearchListItem.h"

#include "RowColors.h"
#include "util/VariantText.h"

IMPLEMENT_DYNCREATE(CSearchListItem, CListWndItem)

CSearchListItem::CSearchListItem() { m_font.CreatePointFont(80, u"Arial"); }

CSearchListItem::~CSearchListItem() = default;

UINT CSearchListItem::IconOfTemplate(const CString& strCode) {
  // Any code beginning with "DC" counts as dictionary, not only "DICT".
  if (strCode == u"DICT" || strCode.Left(2) == u"DC") return kIconDict;
  if (strCode == u"PGAL" || strCode == u"PGGG") return kIconPGal;
  if (strCode == u"RECB" || strCode == u"RBPG") return kIconRecB;
  if (strCode == u"HLPW" || strCode == u"HLPS") return kIconHelp;
  if (strCode == u"ENC" || strCode == u"ASO") return kIconEnc;
  return 0;
}

void CSearchListItem::ReadRecord(CDaoRecordset* pRecordset) {
  if (pRecordset == nullptr) return;
  CVariantText value;
  pRecordset->GetFieldValue(u"ID_TPL", value.Variant());
  m_strTemplate = value.ToString();
  m_strTemplate.MakeUpper();
  // The previous icon is freed first, so a reused row whose new code has no icon shows none.
  m_dib.Free();
  const UINT icon = IconOfTemplate(m_strTemplate);
  if (icon != 0) m_dib.LoadResource(icon);
}

int CSearchListItem::Draw(CDC* pDC, CRect rect, BOOL bMeasureOnly, int nState) {
  if (!bMeasureOnly) {
    const RowColors& colors = RowColorsOfState(nState);
    pDC->FillSolidRect(&rect, colors.background);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(colors.text);
  }
  CRect text = rect;
  if (m_dib.IsValid()) {
    if (!bMeasureOnly) m_dib.Draw(pDC, rect.left, rect.top + 2, SRCCOPY);
    // The text starts 3 pixels past the icon's right edge.
    text.left = rect.left + m_dib.GetWidth() + 3;
  } else {
    text.left = rect.left + 3;
  }
  text.top += 3;
  text.right -= 3;
  text.bottom -= 3;
  CFont* oldFont = pDC->SelectObject(&m_font);
  UINT format = DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX | DT_WORD_ELLIPSIS;
  // With DT_CALCRECT, DrawText only measures and adjusts the rectangle without drawing.
  if (bMeasureOnly) format |= DT_CALCRECT;
  const int height = pDC->DrawText(m_strText, &text, format);
  pDC->SelectObject(oldFont);
  // Adds the 3-pixel top and bottom margins: a 13-pixel text gives a 19-pixel row.
  return height + 6;
}
