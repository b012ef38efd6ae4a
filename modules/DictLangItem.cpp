/*
 * Reads a dictionary entry's three head words from a recordset and paints them as one row of three
 * columns, English, German and French. The column whose number DrawRow receives is painted in the
 * highlight colour, and Draw always passes 1. DrawRow both measures and paints, so the height the
 * list asks for and the text it paints come from the same wrapping, font and insets.
 */
#include "DictLangItem.h"

#include <algorithm>

#include "util/VariantText.h"

IMPLEMENT_DYNCREATE(CDictLangItem, CListWndItem)

namespace {

// The field's variant is turned into text by CVariantText, so NULL and non-text columns follow
// that class's conversion.
CString ReadText(CDaoRecordset* pRecordset, LPCWSTR column) {
  CVariantText value;
  pRecordset->GetFieldValue(column, value.Variant());
  return value.ToString();
}

struct StateColors {
  COLORREF base;
  COLORREF highlight;
};

// Normal, hot and selected.
const StateColors kColors[3] = {
    {RGB(0x8C, 0x8F, 0x9E), RGB(0x98, 0x9B, 0xA8)},
    {RGB(0xA5, 0xA6, 0xAA), RGB(0xA2, 0xA9, 0xB7)},
    {RGB(0xA5, 0xA6, 0xAA), RGB(0xAF, 0xB7, 0xC6)},
};

const COLORREF kDivider = RGB(0xBB, 0xBF, 0xB8);

}  // namespace

CDictLangItem::CDictLangItem() { m_font.CreatePointFont(80, u"Arial"); }

CDictLangItem::~CDictLangItem() = default;

// A null recordset leaves the three words as they were.
void CDictLangItem::ReadRecord(CDaoRecordset* pRecordset) {
  if (pRecordset == nullptr) return;
  m_strEnglish = ReadText(pRecordset, u"DC_ADC_EN");
  m_strGerman = ReadText(pRecordset, u"DC_ADC_DE");
  m_strFrench = ReadText(pRecordset, u"DC_ADC_FR");
}

int CDictLangItem::Draw(CDC* pDC, CRect rect, BOOL bMeasureOnly, int nState) {
  return DrawRow(pDC, rect, bMeasureOnly, nState, 1);
}

int CDictLangItem::DrawRow(CDC* pDC, CRect rect, BOOL bMeasureOnly, int nState, int nLanguage) {
  // For a row at left 0 and 400 pixels wide, English spans 0–196, German 196–393 and French
  // 393–400; French only takes what lies beyond 393.
  CRect columns[3] = {
      CRect(rect.left, rect.top, rect.left + kEnglishWidth, rect.bottom),
      CRect(rect.left + kEnglishWidth, rect.top, rect.left + kFrenchLeft, rect.bottom),
      CRect(rect.left + kFrenchLeft, rect.top, rect.right, rect.bottom),
  };
  if (!bMeasureOnly) {
    // A state outside the three paints as the normal row.
    const StateColors& colors = kColors[nState >= 0 && nState <= 2 ? nState : 0];
    for (int i = 0; i < 3; ++i) {
      // Only the column whose 1-based number equals nLanguage gets the highlight; a number outside
      // 1..3 lights no column.
      pDC->FillSolidRect(&columns[i], i + 1 == nLanguage ? colors.highlight : colors.base);
    }
    CPen pen(PS_SOLID, 1, kDivider);
    CPen* oldPen = pDC->SelectObject(&pen);
    // The German and French columns get a divider one pixel left of their left edge, so it falls
    // inside the column before.
    for (int i = 1; i < 3; ++i) {
      pDC->MoveTo(columns[i].left - 1, rect.top);
      pDC->LineTo(columns[i].left - 1, rect.bottom);
    }
    pDC->SelectObject(oldPen);
    pDC->SetBkMode(TRANSPARENT);
  }
  // The font is selected for measuring too, because DT_CALCRECT sizes the text with the font
  // selected in the context.
  CFont* oldFont = pDC->SelectObject(&m_font);
  if (!bMeasureOnly) pDC->SetTextColor(RGB(0, 0, 0));
  UINT format = DT_VCENTER | DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX | DT_WORD_ELLIPSIS;
  if (bMeasureOnly) format |= DT_CALCRECT;
  const CString* words[3] = {&m_strEnglish, &m_strGerman, &m_strFrench};
  int height = 0;
  for (int i = 0; i < 3; ++i) {
    CRect text = columns[i];
    // Each column wraps its text within its width less 2 × kInset, that is 6 pixels.
    text.DeflateRect(kInset, kInset);
    // The row is as high as its highest text.
    height = std::max(height, pDC->DrawText(*words[i], &text, format));
  }
  pDC->SelectObject(oldFont);
  // The 6 makes up the top and bottom insets: texts 13, 26 and 13 pixels high give a row of 26 + 6
  // = 32.
  return height + 6;
}
