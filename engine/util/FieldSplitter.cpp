/*
 * Splits a text into fields at a separator by searching with Find. GetCount counts the separators,
 * FindField steps from field to field to give a start and a length, and GetField cuts out that
 * range and trims it. StripTags changes the text in place, so later calls see it without tags.
 */
#include "util/FieldSplitter.h"

CFieldSplitter::CFieldSplitter() : m_strSeparator(u",") {}

CFieldSplitter::CFieldSplitter(const CString& text) : m_strText(text), m_strSeparator(u",") {}

void CFieldSplitter::SetSeparator(const CString& separator) { m_strSeparator = separator; }

int CFieldSplitter::GetCount() const {
  if (m_strText.IsEmpty()) return 0;
  const int step = m_strSeparator.GetLength();
  if (step == 0) return 1;  // no separator: the whole text is one field
  int count = 1;
  // Each search resumes just past the last match, so "a,,b" gives three fields: matches at 1 and 2
  // make 1+2.
  for (int at = m_strText.Find(m_strSeparator, 0); at >= 0; at = m_strText.Find(m_strSeparator, at + step)) {
    ++count;
  }
  return count;
}

BOOL CFieldSplitter::FindField(int n, int& start, int& length) const {
  start = 0;
  length = 0;
  if (m_strText.IsEmpty()) return FALSE;
  if (n < 1) n = 1;
  const int textLength = m_strText.GetLength();
  const int step = m_strSeparator.GetLength();
  for (int k = 1; k < n; ++k) {
    // With an empty separator, every field after the first lies past the end.
    const int at = step == 0 ? -1 : m_strText.Find(m_strSeparator, start);
    if (at < 0) {
      start = textLength;
      length = 0;
      return TRUE;
    }
    start = at + step;
  }
  // Example: field 2 of "a,b" starts at 2 and has no separator after it, so its length is 3-2=1.
  const int end = step == 0 || start >= textLength ? -1 : m_strText.Find(m_strSeparator, start);
  length = (end < 0 ? textLength : end) - start;
  return TRUE;
}

CString CFieldSplitter::GetField(int n) const {
  int start = 0;
  int length = 0;
  if (!FindField(n, start, length) || length == 0) return CString();
  CString field = m_strText.Mid(start, length);
  field.Trim();
  return field;
}

void CFieldSplitter::StripTags() {
  int pos = 0;
  for (;;) {
    const int open = m_strText.Find(u'<', pos);
    if (open < 0) return;
    const int close = m_strText.Find(u'>', open);
    if (close < 0) return;
    m_strText.Delete(open, close - open + 1);
    // The search resumes where the removed run began, because the text after it has moved there.
    pos = open;
  }
}
