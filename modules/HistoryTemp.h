// CHistoryTemp<T>: a bounded page history over the record list. It keeps the index of the entry
// shown (-1 while empty) and at most m_nLimit entries; a push while stepped back drops the
// entries after the current one, a push at the limit drops the oldest. Entries are never
// compared, so the same record pushed twice gives two entries. A page shown that no record can
// hold is not pushed but still counts as a step: the next step back shows the current entry.
#pragma once

#include "lists/ListTemp.h"

template <class T>
class CHistoryTemp : public CListTemp<T> {
  typedef CListTemp<T> Base;

 public:
  CHistoryTemp() : m_nCurrent(-1), m_nLimit(20), m_bUnrecorded(FALSE) {}

  // Empties the history; no entry is current afterwards.
  void RemoveAll() override {
    Base::RemoveAll();
    m_nCurrent = -1;
    m_bUnrecorded = FALSE;
  }

  // Pushes a record after the current entry and makes it current. Nonzero on success.
  BOOL Add(const T& record) override {
    if (!DropLaterEntries()) return FALSE;
    m_bUnrecorded = FALSE;
    if (Base::GetCount() >= m_nLimit) {
      // Full: the oldest entry goes and the index, unchanged, names the appended entry.
      Base::RemoveAt(0);
      return Base::Add(record);
    }
    if (!Base::Add(record)) return FALSE;
    ++m_nCurrent;
    return TRUE;
  }

  // A page was shown after the current entry that no record could hold: as at a push, the
  // entries after the current one go; the current entry stays, and the next step back shows
  // it again instead of the one before it.
  BOOL AddUnrecorded() {
    if (!DropLaterEntries()) return FALSE;
    m_bUnrecorded = TRUE;
    return TRUE;
  }

  // TRUE while the page shown is such an unrecorded page (the current entry is not on show).
  BOOL ShowsUnrecorded() const { return m_bUnrecorded; }

  BOOL CanGoBack() const { return (m_bUnrecorded ? m_nCurrent >= 0 : m_nCurrent > 0) ? TRUE : FALSE; }
  BOOL CanGoForward() { return !m_bUnrecorded && m_nCurrent + 1 < int(Base::GetCount()) ? TRUE : FALSE; }

  // Steps one entry back and copies it out; 0 (nothing changed) at the first entry.
  BOOL Back(T& record) {
    if (!CanGoBack()) return FALSE;
    if (m_bUnrecorded) {
      m_bUnrecorded = FALSE;
      return Base::GetAt(m_nCurrent, record);
    }
    --m_nCurrent;
    return Base::GetAt(m_nCurrent, record);
  }

  // Steps one entry forward and copies it out; 0 (nothing changed) at the last entry.
  BOOL Forward(T& record) {
    if (!CanGoForward()) return FALSE;
    ++m_nCurrent;
    return Base::GetAt(m_nCurrent, record);
  }

  // Copies out or overwrites the current entry; 0 while the history is empty.
  BOOL GetCurrent(T& record) { return m_nCurrent == -1 ? FALSE : Base::GetAt(m_nCurrent, record); }
  BOOL SetCurrent(const T& record) { return m_nCurrent == -1 ? FALSE : Base::SetAt(m_nCurrent, record); }

  int m_nCurrent;  // index of the entry shown; -1 while the history is empty
  UINT m_nLimit;   // largest number of entries

 private:
  // Removes the entries after the current one, last first.
  BOOL DropLaterEntries() {
    // Nothing else moves the index past the end, but a caller may have removed entries through
    // the list itself: the last entry then counts as current.
    if (m_nCurrent + 1 > int(Base::GetCount())) m_nCurrent = int(Base::GetCount()) - 1;
    while (UINT(m_nCurrent + 1) < Base::GetCount()) {
      if (!Base::RemoveAt(int(Base::GetCount()) - 1)) return FALSE;
    }
    return TRUE;
  }

  BOOL m_bUnrecorded;  // the page shown is after the current entry and has none of its own
};
