/*
 * Shows the records of a DAO recordset as a vertical stack of row windows that covers only the
 * visible area. Rows are made from records as they scroll into view and destroyed as they leave
 * it, and each row keeps its record's absolute position and key. The fixed table m_rows holds the
 * visible rows top to bottom. RecalcLayout trims and refills that table around the client area and
 * sets the flat scroll bar from the top row's position; ScrollBy and the thumb handler move the
 * rows and then call it. Selection is by key and survives rebuilding because MakeRow marks the
 * selected key. Mouse presses select rows and notify the parent, and a held press starts an OLE
 * drag of the row.
 */
#include "lists/ListWnd.h"

#include <cstdint>
#include <cstring>

#include "lists/ListDropSource.h"
#include "util/Report.h"
#include "util/VariantText.h"
#include "base/codepage.h"
#include "memory/memory.h"
#include "mfc/oledragdrop.h"
#include "ui/controls.h"

namespace {

// A field value as a 32-bit integer, whatever the field's type; Null and text that is no
// number give 0.
long LongOf(const VARIANT& v) {
  VARIANT out;
  VariantInit(&out);
  long value = 0;
  // Only a successful conversion to VT_I4 sets the value, so Null or non-numeric text keeps 0. The
  // converted copy is cleared either way.
  if (SUCCEEDED(VariantChangeType(&out, &v, 0, VT_I4))) value = out.lVal;
  VariantClear(&out);
  return value;
}

}  // namespace

BEGIN_MESSAGE_MAP(CListWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_VSCROLL()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_TIMER()
  ON_WM_KEYDOWN()
  ON_WM_GETDLGCODE()
  ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CListWnd::CListWnd() = default;

CListWnd::~CListWnd() {
  // The window goes first, so OnDestroy has already killed the timers and closed the recordset.
  // The row and recordset cleanup after it only matters when no window existed.
  if (GetSafeHwnd()) DestroyWindow();
  DestroyRows();
  delete m_pRecordset;
  m_pRecordset = nullptr;
}

// ---- creation ----

BOOL CListWnd::CreateWnd(CDaoDatabase* pDatabase, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                         CWnd* pParent, UINT nID, BYTE nFlag, CRuntimeClass* pItemClass) {
  // Rows are child windows: WS_CLIPCHILDREN keeps the list's own painting off them. The null class
  // brush together with OnEraseBkgnd leaves all background painting to OnPaint.
  LPCWSTR cls = AfxRegisterWndClassW(CS_DBLCLKS | CS_PARENTDC, ::LoadCursorW(nullptr, IDC_ARROW),
                                     static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH)));
  // These members must be set before CreateExW, because OnCreate opens the recordset from
  // m_pDatabase during that call.
  m_pDatabase = pDatabase;
  m_nFlag = nFlag;
  m_nListID = static_cast<int>(nID);
  m_pItemClass = pItemClass;
  return CreateExW(0, cls, lpszWindowName, dwStyle | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL, rect, pParent, nID);
}

BOOL CListWnd::Create(CDaoDatabase* pDatabase, LPCWSTR lpszSQL, LPCWSTR lpszKeyField, LPCWSTR lpszDisplayField,
                      int nRowGap, int nLeftMargin, int nRightMargin, LPCWSTR lpszWindowName, DWORD dwStyle,
                      const RECT& rect, CWnd* pParent, UINT nID, BYTE nFlag, CRuntimeClass* pItemClass) {
  // The query, fields and spacing are set before the window exists, since OnCreate opens the
  // query. A null SQL becomes an empty string, and then no recordset is opened.
  m_strSQL = lpszSQL ? lpszSQL : u"";
  SetFields(lpszKeyField, lpszDisplayField);
  SetSpacing(nRowGap, nLeftMargin, nRightMargin);
  return CreateWnd(pDatabase, lpszWindowName, dwStyle, rect, pParent, nID, nFlag, pItemClass);
}

BOOL CListWnd::CreateAtDlgItem(CDaoDatabase* pDatabase, CWnd* pDialog, UINT nPlaceholderID, BYTE nFlag,
                               CRuntimeClass* pItemClass) {
  if (!pDialog || !pDialog->GetSafeHwnd()) return FALSE;
  HWND placeholder = ::GetDlgItem(pDialog->m_hWnd, static_cast<int>(nPlaceholderID));
  if (!placeholder) return FALSE;  // no control to take the place of
  // The placeholder's screen rectangle, turned into dialog client coordinates, becomes the list's
  // place. The placeholder is hidden, not destroyed, and the list takes over its control ID.
  CRect rc;
  ::GetWindowRect(placeholder, &rc);
  pDialog->ScreenToClient(&rc);
  ::ShowWindow(placeholder, SW_HIDE);
  return CreateWnd(pDatabase, u"ListWnd", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rc, pDialog, nPlaceholderID, nFlag,
                   pItemClass);
}

BOOL CListWnd::CreateFromDlgItem(CDaoDatabase* pDatabase, LPCWSTR lpszSQL, LPCWSTR lpszKeyField,
                                 LPCWSTR lpszDisplayField, int nRowGap, int nLeftMargin, int nRightMargin,
                                 CWnd* pDialog, UINT nPlaceholderID, BYTE nFlag, CRuntimeClass* pItemClass) {
  m_strSQL = lpszSQL ? lpszSQL : u"";
  SetFields(lpszKeyField, lpszDisplayField);
  SetSpacing(nRowGap, nLeftMargin, nRightMargin);
  return CreateAtDlgItem(pDatabase, pDialog, nPlaceholderID, nFlag, pItemClass);
}

void CListWnd::SetSpacing(int nRowGap, int nLeftMargin, int nRightMargin) {
  m_nRowGap = nRowGap;
  m_nLeftMargin = nLeftMargin;
  m_nRightMargin = nRightMargin;
}

void CListWnd::SetFields(LPCWSTR lpszKeyField, LPCWSTR lpszDisplayField) {
  m_strKeyField = lpszKeyField ? lpszKeyField : u"";
  m_strDisplayField = lpszDisplayField ? lpszDisplayField : u"";
}

CListWndItem* CListWnd::CreateItem() {
  // With a row class, the object is made through that runtime class. An object not derived from
  // CListWndItem is deleted, and the null result makes MakeRow fail, so no row appears.
  if (m_pItemClass) {
    CObject* obj = m_pItemClass->CreateObject();
    if (auto* item = dynamic_cast<CListWndItem*>(obj)) return item;
    delete obj;  // not a row class
    return nullptr;
  }
  return new CListWndItem;
}

// ---- records ----

BOOL CListWnd::ReQuery(LPCWSTR lpszSQL, BOOL bKeepSelection, BOOL bRefill) {
  if (!GetSafeHwnd()) return FALSE;
  // Without bKeepSelection the selection is dropped (key 0). With it, RebuildRows brings the kept
  // key back into view if the new query still holds it.
  if (!bKeepSelection) m_nSelectedKey = 0;
  m_strSQL = lpszSQL ? lpszSQL : u"";
  // The rows and the old recordset go before the new query opens, so any failure below leaves the
  // list empty.
  CloseRecordset();
  CDaoRecordset* rs = nullptr;
  try {
    rs = new CDaoRecordset(m_pDatabase);
    rs->Open(dbOpenDynaset, m_strSQL, 0);
    m_pRecordset = rs;
    // An empty result keeps the open recordset but makes no rows; the layout then hides the scroll
    // bar.
    if (rs->IsBOF() && rs->IsEOF()) {
      RecalcLayout();
      Invalidate();
      UpdateWindow();
      return FALSE;
    }
    // Visiting the last record makes GetRecordCount count every record of the dynaset, and the
    // layout, scroll position and thumb tracking all divide by that count. MoveFirst puts the
    // cursor back at the start.
    rs->MoveLast();
    rs->MoveFirst();
  } catch (CException* e) {
    ReportExceptionQuiet(e, u"CListWnd::ReQuery");
    // A failure in Open leaves m_pRecordset null. A later failure deletes the recordset that
    // m_pRecordset points at, so the pointer is cleared here as well.
    DestroyRows();
    delete rs;
    m_pRecordset = nullptr;
    Invalidate();
    return FALSE;
  }
  if (bRefill) RebuildRows();
  return TRUE;
}

BOOL CListWnd::FindFirst(LPCWSTR lpszCriteria, BOOL bRefill) {
  if (!m_pRecordset || !m_pRecordset->IsOpen()) return FALSE;
  try {
    // GetAbsolutePosition gives -1 when there is no current record, so on a miss only a real
    // position is restored.
    long pos = m_pRecordset->GetAbsolutePosition();
    BOOL found = m_pRecordset->FindFirst(lpszCriteria);
    if (!found) {
      // Nothing matched: back to where the recordset was, and the rows stay as they are.
      if (pos >= 0) m_pRecordset->SetAbsolutePosition(pos);
      return FALSE;
    }
    if (bRefill) {
      // One record back (before the first: the beginning), so that the refill's next record
      // is the one found.
      if (!m_pRecordset->IsBOF()) m_pRecordset->MovePrev();
      Refill();
    }
    return found;
  } catch (CException* e) {
    ReportException(e, u"CListWnd::FindFirst");
    return FALSE;
  }
}

BOOL CListWnd::SelectKey(long nKey, BOOL bRefill) {
  // Only a non-negative key takes the focus.
  if (nKey >= 0) SetFocus();
  // Selecting the same key again changes no row state; with bRefill it only makes sure the
  // selected row is on screen.
  if (nKey == m_nSelectedKey) return bRefill ? ShowSelected(TRUE) : TRUE;
  // Marking happens before the lookup. The old selected rows go back to 0, and the rows of the new
  // key get 2, the state hover tracking leaves alone. A failed lookup below takes the new mark off
  // again.
  if (m_bMarkSelection) {
    for (int i = 0; i < m_nRows; ++i) {
      if (m_nSelectedKey >= 0 && m_rows[i].nKey == m_nSelectedKey) m_rows[i].pItem->SetState(0);
      if (m_rows[i].nKey == nKey) m_rows[i].pItem->SetState(2);
    }
  }
  if (!m_pRecordset) {
    m_nSelectedKey = 0;
    return FALSE;
  }
  CString criteria;
  // The criteria is the key field equal to the key: with key field ID and key 42 it reads ID=42. A
  // match becomes the recordset's current record.
  criteria.Format(u"%s=%li", m_strKeyField.GetString(), nKey);
  BOOL found = FALSE;
  try {
    found = m_pRecordset->FindFirst(criteria);
  } catch (CException* e) {
    // A bad key field or a database gone away: reported here and taken as not found, so that
    // nothing escapes to the window procedure of a click.
    ReportException(e, u"CListWnd::SelectKey");
    found = FALSE;
  }
  if (!found) {
    // No row stays marked for a key that is not selected.
    if (m_bMarkSelection) {
      // A row that is also the hot row while tracking is on goes back to 1; any other goes back to
      // 0.
      for (int i = 0; i < m_nRows; ++i)
        if (m_rows[i].nKey == nKey && m_rows[i].pItem->GetState() == 2)
          m_rows[i].pItem->SetState(i == m_nHotRow && m_bHotTracking ? 1 : 0);
    }
    m_nSelectedKey = 0;
    return FALSE;
  }
  m_nSelectedKey = nKey;
  // A found key is selected even when its row is off screen; bRefill then refills the list
  // starting at that record.
  return bRefill ? ShowSelected(TRUE) : TRUE;
}

BOOL CListWnd::ShowSelected(BOOL bRefill) {
  // A key of 0 or below means nothing is selected, which counts as success.
  if (m_nSelectedKey <= 0) return TRUE;
  // A row already showing the key needs no search. Otherwise FindFirst moves to the record and,
  // with bRefill, rebuilds the rows starting there.
  for (int i = 0; i < m_nRows; ++i) {
    if (m_rows[i].nKey == m_nSelectedKey) return TRUE;
  }
  CString criteria;
  criteria.Format(u"%s=%li", m_strKeyField.GetString(), m_nSelectedKey);
  return FindFirst(criteria, bRefill);
}

BOOL CListWnd::MoveFirst() {
  if (!m_pRecordset || !m_pRecordset->IsOpen()) return FALSE;
  try {
    m_pRecordset->MoveFirst();
    return TRUE;
  } catch (CException* e) {
    ReportException(e, u"CListWnd::MoveFirst");
    return FALSE;
  }
}

long CListWnd::KeyOfCurrent() {
  CVariantText key;
  // Reads the key field of the recordset's current record. DAO errors are left to the callers'
  // handlers.
  m_pRecordset->GetFieldValue(m_strKeyField, key.Variant());
  return LongOf(key.m_value);
}

// ---- rows ----

BOOL CListWnd::MakeRow(long nPos, long nKey, RowEntry* pEntry) {
  CListWndItem* item = CreateItem();
  if (!item) return FALSE;
  CRect rc;
  GetClientRect(&rc);
  rc.left += m_nLeftMargin;
  rc.right -= m_nRightMargin;
  // The row is registered with the client width less both margins, and the caller then places it
  // next to its neighbour. The entry is filled only on success, so a failed row leaves nothing
  // behind.
  if (!item->Register(this, rc, m_pRecordset, m_strDisplayField)) {
    delete item;
    return FALSE;
  }
  pEntry->pItem = item;
  pEntry->nPos = nPos;
  pEntry->nKey = nKey;
  pEntry->nFlag = m_nFlag;
  // Rows recreated by scrolling get the selected state here, which keeps the selection visible
  // across rebuilds.
  if (nKey == m_nSelectedKey) item->SetState(2);
  return TRUE;
}

BOOL CListWnd::AddBottom(long nPos, BOOL bNext) {
  if (!m_pRecordset) return FALSE;
  // m_rows has kMaxRows slots; past that, no row is added however much space is left.
  if (m_nRows >= kMaxRows) return FALSE;  // the table is full: no further rows
  try {
    if (bNext) {
      // With bNext the record after the current one is used and its position is read back.
      // Otherwise nPos must lie in 0 to count - 1 and the cursor is set to it. Either way the
      // recordset is left on the new row's record, so a later AddBottom with bNext continues from
      // there.
      m_pRecordset->MoveNext();
      if (m_pRecordset->IsEOF()) return FALSE;
      nPos = m_pRecordset->GetAbsolutePosition();
    } else {
      if (nPos < 0 || nPos >= m_pRecordset->GetRecordCount()) return FALSE;
      m_pRecordset->SetAbsolutePosition(nPos);
    }
    long key = KeyOfCurrent();
    RowEntry entry{};
    if (!MakeRow(nPos, key, &entry)) return FALSE;
    if (m_nRows > 0) {
      CRect last;
      m_rows[m_nRows - 1].pItem->GetWindowRect(&last);
      ScreenToClient(&last);
      // The first row keeps its registered place. Each later row goes one gap below the current
      // last row: a last bottom of 120 and a gap of 4 put its top at 124.
      entry.pItem->SetWindowPos(nullptr, last.left, last.bottom + m_nRowGap, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_rows[m_nRows++] = entry;
    return TRUE;
  } catch (CException* e) {
    ReportException(e, u"CListWnd::AddBottom");
    return FALSE;
  }
}

BOOL CListWnd::AddTop(BOOL bPrevious) {
  if (!m_pRecordset) return FALSE;
  if (m_nRows >= kMaxRows) return FALSE;
  if (m_nRows == 0 && !bPrevious) return FALSE;  // no first row to go above
  try {
    long pos;
    if (bPrevious) {
      // bPrevious steps one record back from the current one. Otherwise the record just above the
      // first row is used, and a first row at position 0 means there is none.
      m_pRecordset->MovePrev();
      if (m_pRecordset->IsBOF()) return FALSE;
      pos = m_pRecordset->GetAbsolutePosition();
    } else {
      pos = m_rows[0].nPos - 1;
      if (pos < 0) return FALSE;
      m_pRecordset->SetAbsolutePosition(pos);
    }
    long key = KeyOfCurrent();
    RowEntry entry{};
    if (!MakeRow(pos, key, &entry)) return FALSE;
    if (m_nRows > 0) {
      CRect first;
      m_rows[0].pItem->GetWindowRect(&first);
      ScreenToClient(&first);
      // The new row ends one gap above the first row: a first top of 50, a gap of 4 and a height
      // of 30 put its top at 16.
      entry.pItem->SetWindowPos(nullptr, first.left, first.top - m_nRowGap - entry.pItem->Height(), 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Every entry moves one slot down to free slot 0. The kMaxRows check above keeps slot m_nRows
    // inside the table.
    for (int i = m_nRows; i > 0; --i) m_rows[i] = m_rows[i - 1];
    m_rows[0] = entry;
    ++m_nRows;
    return TRUE;
  } catch (CException* e) {
    ReportException(e, u"CListWnd::AddTop");
    return FALSE;
  }
}

void CListWnd::DestroyRow(int nIndex) {
  // The slot is cleared before the window is destroyed, so the table never holds a pointer to a
  // freed row.
  CListWndItem* item = m_rows[nIndex].pItem;
  m_rows[nIndex].pItem = nullptr;
  if (!item) return;
  if (item->GetSafeHwnd()) item->DestroyWindow();
  delete item;
}

void CListWnd::DestroyRows() {
  for (int i = 0; i < m_nRows; ++i) DestroyRow(i);
  // The pixels scrolled by ScrollBy and KeepLastRecordAtBottom are scrolled back before the count
  // restarts at zero. The hot row and the skipped moves are reset because the old indexes no
  // longer exist.
  if (m_nScrollOffset != 0 && GetSafeHwnd()) ScrollWindow(0, -m_nScrollOffset);
  m_nRows = 0;
  m_nScrollOffset = 0;
  m_nHotRow = -1;
  m_nSkipMoves = 0;
}

void CListWnd::Refill() {
  DestroyRows();
  // At BOF, as FindFirst leaves it when the match is record 0, the first row is record 0.
  // Otherwise the first row is the record after the current one, which is the match FindFirst
  // stepped back from.
  if (m_pRecordset && m_pRecordset->IsOpen() && m_pRecordset->IsBOF())
    AddBottom(0, FALSE);
  else
    AddBottom(0, TRUE);
  RecalcLayout();
}

void CListWnd::RebuildRows() {
  // Window updates are locked until the final redraw, so the list is never seen empty. MoveFirst
  // resets the cursor that row making left on some row's record. ShowSelected then refills around
  // the selection when it is off screen.
  LockWindowUpdate();
  DestroyRows();
  AddBottom(0, FALSE);
  RecalcLayout();
  MoveFirst();
  ShowSelected(TRUE);
  UnlockWindowUpdate();
  RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void CListWnd::RestackRows(BOOL bWidthChanged) {
  if (m_nRows == 0) {
    AddBottom(0, FALSE);
    RecalcLayout();
    return;
  }
  if (bWidthChanged) {
    CRect client;
    GetClientRect(&client);
    // Rows are restacked from the client top at the new width, each with its height measured for
    // that width. A client width of 300 with margins of 8 and 8 gives 284.
    const int width = client.Width() - m_nLeftMargin - m_nRightMargin;
    int top = 0;
    for (int i = 0; i < m_nRows; ++i) {
      CListWndItem* item = m_rows[i].pItem;
      int height = item->MeasureHeight(width);
      item->SetWindowPos(nullptr, m_nLeftMargin, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
      top += height + m_nRowGap;
    }
  }
  // After a height-only change, the layout just trims and fills the rows.
  RecalcLayout();
}

void CListWnd::CloseRecordset() {
  DestroyRows();
  if (m_pRecordset) {
    try {
      // Errors while closing are dropped, and the recordset is deleted regardless.
      if (m_pRecordset->IsOpen()) m_pRecordset->Close();
    } catch (CException* e) {
      e->Delete();
    }
    delete m_pRecordset;
    m_pRecordset = nullptr;
  }
  if (GetSafeHwnd()) Invalidate();
}

int CListWnd::RowAt(CPoint point) const {
  for (int i = 0; i < m_nRows; ++i) {
    CRect rc;
    m_rows[i].pItem->GetWindowRect(&rc);
    ScreenToClient(&rc);
    // The hit test runs in client coordinates against each row's window rectangle; gaps and empty
    // space give -1.
    if (rc.PtInRect(point)) return i;
  }
  return -1;
}

BOOL CListWnd::IsRowWindow(HWND hwnd) const {
  if (!hwnd) return FALSE;
  for (int i = 0; i < m_nRows; ++i) {
    if (m_rows[i].pItem->m_hWnd == hwnd) return TRUE;
  }
  return FALSE;
}

// ---- layout and scrolling ----

void CListWnd::RecalcLayout() {
  if (!m_pRecordset) return;
  if (m_nRows == 0) {
    // Without rows the scroll bar is disabled and hidden; without a recordset nothing changes at
    // all.
    FlatSB_EnableScrollBar(m_hWnd, SB_VERT, ESB_DISABLE_BOTH);
    FlatSB_ShowScrollBar(m_hWnd, SB_VERT, FALSE);
    return;
  }
  FlatSB_EnableScrollBar(m_hWnd, SB_VERT, ESB_ENABLE_BOTH);
  FlatSB_ShowScrollBar(m_hWnd, SB_VERT, TRUE);
  CRect client;
  GetClientRect(&client);

  int kept = 0;
  for (int i = 0; i < m_nRows; ++i) {
    CRect rc;
    m_rows[i].pItem->GetWindowRect(&rc);
    ScreenToClient(&rc);
    // A row stays while any part of it, widened by the gap, touches the client area. With a gap of
    // 4 and a client top of 0, a row ending at -4 goes and one ending at -3 stays. Kept rows close
    // up in the table, and the hot row index follows its row.
    if (rc.bottom + m_nRowGap <= client.top || rc.top - m_nRowGap >= client.bottom) {
      DestroyRow(i);
      if (m_nHotRow == i) m_nHotRow = -1;
    } else {
      if (m_nHotRow == i) m_nHotRow = kept;
      m_rows[kept++] = m_rows[i];
    }
  }
  m_nRows = kept;

  if (m_nRows > 0) {
    for (bool first = true;; first = false) {
      CRect last;
      m_rows[m_nRows - 1].pItem->GetWindowRect(&last);
      ScreenToClient(&last);
      if (last.bottom + m_nRowGap >= client.bottom) break;
      // The first row added below is found by absolute position (the last row's position plus
      // one), since the recordset's cursor may be anywhere. Each later row steps on from the
      // record just added. Filling stops once the last row reaches the bottom within one gap, at
      // the end of the records, or when the table is full.
      if (!(first ? AddBottom(m_rows[m_nRows - 1].nPos + 1, FALSE) : AddBottom(0, TRUE))) break;
    }
    for (bool first = true;; first = false) {
      CRect top;
      m_rows[0].pItem->GetWindowRect(&top);
      ScreenToClient(&top);
      if (top.top - m_nRowGap <= client.top) break;
      // The same is done above the first row. AddTop shifts the table down, so the hot row index
      // grows by one for each row added.
      if (!(first ? AddTop(FALSE) : AddTop(TRUE))) break;
      if (m_nHotRow >= 0) ++m_nHotRow;
    }
  } else {
    // When every row has left the view, the list restarts at record 0 and is laid out again.
    if (AddBottom(0, FALSE)) RecalcLayout();
    return;
  }

  long count = 0;
  try {
    count = m_pRecordset->GetRecordCount();
  } catch (CException* e) {
    e->Delete();
  }
  const int height = client.Height();
  if (count < 2) {
    // With fewer than two records there is nothing to divide by, so the thumb fills the height.
    FlatSB_SetScrollProp(m_hWnd, WSB_PROP_CYVTHUMB, height, TRUE);
    FlatSB_SetScrollPos(m_hWnd, SB_VERT, 0, TRUE);
  } else {
    // The top row's position is mapped onto the range 0 to 1000 set in OnCreate: top row 50 of 201
    // records gives 50 / 200 * 1000 = 250.
    double pos = static_cast<double>(m_rows[0].nPos) / static_cast<double>(count - 1) * 1000.0;
    if (pos < 0) pos = 0;
    if (pos > 1000) pos = 1000;
    FlatSB_SetScrollPos(m_hWnd, SB_VERT, static_cast<int>(pos), TRUE);
    // The thumb is the client height divided by the record count, then doubled, with 10 as the
    // floor. 400 pixels and 20 records give 40; 400 and 50 give 8, which becomes 10.
    int thumb = height / static_cast<int>(count);
    thumb = thumb < 10 ? 10 : thumb * 2;
    FlatSB_SetScrollProp(m_hWnd, WSB_PROP_CYVTHUMB, thumb, TRUE);
  }
  if (m_bRepaintAfterLayout) {
    Invalidate(TRUE);
    UpdateWindow();
  }
}

void CListWnd::NotifyScrolled() {
  // The parent is told the list ID and the key of the top row.
  CWnd* parent = GetParent();
  if (parent && m_nRows > 0)
    ::SendMessageW(parent->m_hWnd, WM_LISTWND_SCROLL, static_cast<WPARAM>(m_nListID), m_rows[0].nKey);
}

void CListWnd::KeepLastRecordAtBottom() {
  if (m_nRows == 0) return;
  long count = 0;
  try {
    count = m_pRecordset ? m_pRecordset->GetRecordCount() : 0;
  } catch (CException* e) {
    e->Delete();
  }
  CRect client, last;
  GetClientRect(&client);
  m_rows[m_nRows - 1].pItem->GetWindowRect(&last);
  ScreenToClient(&last);
  // This acts only when the last row holds the last record and ends above the bottom edge. The
  // rows then move down by the gap, for example 50 for a last bottom of 350 in a 400-pixel client,
  // and RecalcLayout fills the space above with earlier records.
  if (m_rows[m_nRows - 1].nPos + 1 < count || last.bottom >= client.bottom) return;
  const int down = client.bottom - last.bottom;
  m_nScrollOffset += down;
  ScrollWindow(0, down);
  RecalcLayout();
  // Fewer records than fill the list: the first one goes back to the top edge.
  CRect first;
  m_rows[0].pItem->GetWindowRect(&first);
  ScreenToClient(&first);
  if (m_rows[0].nPos < 1 && first.top > client.top) {
    m_nScrollOffset -= first.top - client.top;
    ScrollWindow(0, client.top - first.top);
    RecalcLayout();
  }
}

void CListWnd::ScrollBy(int nAmount) {
  if (m_nRows == 0 || nAmount == 0) return;
  CRect client;
  GetClientRect(&client);
  // Amounts larger than the client height are cut to 40 percent: 500 in a 300-pixel list becomes
  // 200.
  if (nAmount > client.Height() || -nAmount > client.Height()) nAmount = static_cast<int>(nAmount * 0.4);

  long count = 0;
  try {
    count = m_pRecordset ? m_pRecordset->GetRecordCount() : 0;
  } catch (CException* e) {
    e->Delete();
  }
  CRect first, last;
  m_rows[0].pItem->GetWindowRect(&first);
  ScreenToClient(&first);
  m_rows[m_nRows - 1].pItem->GetWindowRect(&last);
  ScreenToClient(&last);
  // At the first record, scrolling up stops when its row reaches the top edge. A first top of -30
  // allows 30 pixels at most, and a row already at the edge gives 0.
  if (m_rows[0].nPos < 1 && nAmount < 0 && first.top <= client.top) nAmount = first.top - client.top;
  // At the last record, scrolling down stops with its row on the bottom edge: a last bottom of
  // 420, a client bottom of 400 and a wanted 50 give 20. This check comes second, so it wins when
  // both apply.
  if (m_rows[m_nRows - 1].nPos + 1 >= count && last.bottom - nAmount < client.bottom)
    nAmount = last.bottom - client.bottom;
  if (nAmount == 0) return;  // at an end already: nothing moves, nothing to tell

  // A positive amount moves the rows up, and the offset keeps the running total so that
  // DestroyRows can scroll it back.
  m_nScrollOffset -= nAmount;
  ScrollWindow(0, -nAmount);
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  // The rows have moved under a still cursor, so the hot row is found again before the layout
  // drops and adds rows.
  TrackHotRow(cursor, TRUE);
  RecalcLayout();

  // When the first record now starts below the top edge, as after the bottom clamp in a short
  // list, everything moves back up to that edge.
  if (m_nRows > 0 && m_rows[0].nPos < 1) {
    m_rows[0].pItem->GetWindowRect(&first);
    ScreenToClient(&first);
    if (first.top > client.top) {
      m_nScrollOffset -= first.top - client.top;
      ScrollWindow(0, client.top - first.top);
      RecalcLayout();
    }
  }
  NotifyScrolled();
}

void CListWnd::TrackHotRow(CPoint point, BOOL bSetHot) {
  // A hot row has state 1, and a selected row (state 2) is never changed by hovering.
  if (m_nRows == 0 || !m_bHotTracking) return;
  int found = RowAt(point);
  if (found == m_nHotRow) return;
  if (m_nHotRow >= 0 && m_nHotRow < m_nRows && m_rows[m_nHotRow].pItem->GetState() != 2)
    m_rows[m_nHotRow].pItem->SetState(0);
  if (found >= 0 && bSetHot && m_rows[found].pItem->GetState() != 2) {
    m_rows[found].pItem->SetState(1);
    // The hover timer clears the hot row once the cursor is over no row window.
    SetTimer(kHoverTimer, 100);
  }
  // A result of -1 means no hot row.
  m_nHotRow = found;
}

// ---- drag and drop ----

void CListWnd::StartDrag(CPoint point) {
  int index = RowAt(point);
  if (index < 0) return;
  if (m_nHotRow >= 0 && m_nHotRow < m_nRows && m_rows[m_nHotRow].pItem->GetState() != 2)
    m_rows[m_nHotRow].pItem->SetState(0);
  m_nHotRow = -1;
  // OnMouseMove skips the first move after the drag. The hover timer stops, so no row lights up
  // during the drag.
  m_nSkipMoves = 1;
  KillTimer(kHoverTimer);

  // No format of its own was given: the rows' private one.
  if (m_cfFormat == 0) m_cfFormat = static_cast<WORD>(::RegisterClipboardFormatW(u"NUX list row"));
  const RowEntry& row = m_rows[index];
  CListWndItem* item = row.pItem;
  COleDataSource source;
  // The block is 16 zeroed bytes: 0 to 3 hold the row index, 4 to 7 the record position, 8 to 11
  // the key, byte 12 the row flag, and 13 to 15 stay zero. Row 2 at position 57 with key 1042
  // stores 2, 57 and 1042 as 32-bit integers in that order.
  HGLOBAL entry = ::GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT, 16);
  // If the block cannot be allocated, no drag starts.
  if (!entry) return;
  BYTE* bytes = static_cast<BYTE*>(::GlobalLock(entry));
  // The first field names the row: its index in the row table. An object's address would not
  // fit these 32 bits, and a cut one would point nowhere.
  const int32_t rowIndex = static_cast<int32_t>(index);
  const int32_t pos = static_cast<int32_t>(row.nPos), key = static_cast<int32_t>(row.nKey);
  std::memcpy(bytes, &rowIndex, 4);
  std::memcpy(bytes + 4, &pos, 4);
  std::memcpy(bytes + 8, &key, 4);
  bytes[12] = row.nFlag;
  ::GlobalUnlock(entry);
  source.CacheGlobalData(m_cfFormat, entry);

  CString text;
  if (item->GetText(text)) {
    // The row's text is also offered as CF_TEXT, converted to the ANSI code page and copied with
    // its terminating zero (size plus one).
    std::string ansi = nux::WideToAnsi(std::u16string_view(text.GetString(), text.GetLength()));
    HGLOBAL block = ::GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT, ansi.size() + 1);
    if (block) {
      void* p = ::GlobalLock(block);
      std::memcpy(p, ansi.c_str(), ansi.size() + 1);
      ::GlobalUnlock(block);
      source.CacheGlobalData(CF_TEXT, block);
    }
  }

  CRect rc;
  item->GetWindowRect(&rc);
  POINT cursor{};
  ::GetCursorPos(&cursor);
  auto* dropSource = new CListDropSource;
  // The offsets give the row's corner relative to the cursor: a row at left 100 with the cursor at
  // 130 gives -30, so the image keeps the point where the cursor grabbed the row.
  dropSource->StartDragImage(this, rc.left - cursor.x, rc.top - cursor.y, rc.Width(), rc.Height());
  // The row draws itself into the drag image at its own size; without a drag window no image is
  // drawn.
  if (CDC* image = dropSource->m_wndDrag.GetImageDC())
    item->Draw(image, CRect(0, 0, rc.Width(), rc.Height()), FALSE, 1);
  // DoDragDrop offers copy only and returns when the drag ends. The drop source, and with it the
  // drag window, is deleted afterwards.
  source.DoDragDrop(DROPEFFECT_COPY, nullptr, dropSource);
  delete dropSource;
}

// ---- messages ----

int CListWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // The query given at creation is opened here, and its count is completed as in ReQuery. On a
  // failure the error is reported, the recordset is deleted and m_pRecordset stays null, so the
  // list shows no rows.
  if (!m_strSQL.IsEmpty()) {
    CDaoRecordset* rs = nullptr;
    try {
      rs = new CDaoRecordset(m_pDatabase);
      rs->Open(dbOpenDynaset, m_strSQL, 0);
      if (!(rs->IsBOF() && rs->IsEOF())) {
        rs->MoveLast();
        rs->MoveFirst();
      }
      m_pRecordset = rs;
    } catch (CException* e) {
      ReportException(e, u"CListWnd::OnCreate");
      delete rs;  // the list stays empty
    }
  }
  InitializeFlatSB(m_hWnd);
  FlatSB_SetScrollProp(m_hWnd, WSB_PROP_VSTYLE, FSB_REGULAR_MODE, TRUE);
  // The range 0 to 1000 is the scale that RecalcLayout and the thumb handler work in.
  FlatSB_SetScrollRange(m_hWnd, SB_VERT, 0, 1000, TRUE);
  FlatSB_SetScrollPos(m_hWnd, SB_VERT, 0, TRUE);
  // The list goes to the top of its siblings' z-order without moving, sizing or redrawing.
  SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
  return 0;
}

void CListWnd::OnDestroy() {
  KillTimer(kHoverTimer);
  KillTimer(kDragTimer);
  CWnd::OnDestroy();
  // The rows and the recordset are freed together with the window.
  CloseRecordset();
}

void CListWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // Only a width change re-measures the rows; a height change just trims and refills through
  // RecalcLayout.
  RestackRows(cx != m_nLastWidth);
  m_nLastWidth = cx;
}

BOOL CListWnd::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  // Nothing is erased here; OnPaint fills only the area outside the rows, so the rows are not
  // painted over.
  return TRUE;
}

void CListWnd::PaintBackground(CDC* pDC, CRgn* pRgn) {
  CBrush brush(m_crBackground);
  pDC->FillRgn(pRgn, &brush);
}

void CListWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (m_nRows > 0) {
    CRgn rgn;
    rgn.CreateRectRgnIndirect(&client);
    for (int i = 0; i < m_nRows; ++i) {
      CRect rc;
      m_rows[i].pItem->GetWindowRect(&rc);
      ScreenToClient(&rc);
      CRgn row;
      row.CreateRectRgnIndirect(&rc);
      // XOR with each row rectangle cuts the rows out of the client region, leaving gaps and
      // margins for the background.
      rgn.CombineRgn(&rgn, &row, RGN_XOR);
    }
    PaintBackground(&dc, &rgn);
    return;
  }
  dc.FillSolidRect(&client, m_crBackground);
  // Without rows the whole area is filled. When the empty text is enabled, it is centred on one
  // line in white with a stock font, and the old font is selected back afterwards.
  if (m_bShowEmptyText) {
    CGdiObject* oldFont = dc.SelectStockObject(ANSI_VAR_FONT);
    dc.SetTextColor(0xFFFFFF);
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(CString(u"Keine Einträge"), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (oldFont) dc.SelectObject(oldFont->m_hObject);
  }
}

void CListWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  (void)pScrollBar;
  if (m_nRows == 0) return;
  SetFocus();
  switch (nSBCode) {
    case SB_LINEUP: ScrollBy(-m_nLineStep); break;
    case SB_LINEDOWN: ScrollBy(m_nLineStep); break;
    case SB_PAGEUP: ScrollBy(-m_nPageStep); break;
    case SB_PAGEDOWN: ScrollBy(m_nPageStep); break;
    case SB_THUMBTRACK: {
      long count = 0;
      try {
        count = m_pRecordset ? m_pRecordset->GetRecordCount() : 0;
      } catch (CException* e) {
        e->Delete();
      }
      // With no records there is nothing to jump to.
      if (count <= 0) break;
      // The thumb position picks the first record in thousandths of the count: 200 records and
      // position 500 start at record 100, and position 1000 gives 200, clamped to 199.
      long start = static_cast<long>(static_cast<double>(count) * static_cast<int>(nPos) / 1000.0);
      if (start > count - 1) start = count - 1;
      if (start < 0) start = 0;
      LockWindowUpdate();
      DestroyRows();
      AddBottom(start, FALSE);
      RecalcLayout();
      // Near the end the rows are pushed down, so the last record sits at the bottom instead of
      // the list ending early.
      KeepLastRecordAtBottom();
      UnlockWindowUpdate();
      RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
      NotifyScrolled();
      break;
    }
    // ScrollBy(0) returns at once, so other codes such as SB_ENDSCROLL move nothing.
    default: ScrollBy(0); break;
  }
}

void CListWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // The low byte of nFlags is the key's scan code. Four codes scroll by a line or a page, and any
  // other key goes to the base handler.
  switch (nFlags & 0xFF) {
    case 72: ScrollBy(-m_nLineStep); break;
    case 80: ScrollBy(m_nLineStep); break;
    case 73: ScrollBy(-m_nPageStep); break;
    case 81: ScrollBy(m_nPageStep); break;
    default: CWnd::OnKeyDown(nChar, nRepCnt, nFlags); break;
  }
}

UINT CListWnd::OnGetDlgCode() { return 0x85; }

BOOL CListWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  (void)nFlags, (void)pt;
  // A forward wheel turn gives a positive delta (120 per notch) and scrolls up by that many
  // pixels.
  ScrollBy(-zDelta);
  return TRUE;
}

void CListWnd::OnMouseMove(UINT nFlags, CPoint point) {
  // StartDrag sets the count, so one move after a drag does no hover tracking.
  if (m_nSkipMoves > 0)
    --m_nSkipMoves;
  else
    TrackHotRow(point, TRUE);
  CWnd::OnMouseMove(nFlags, point);
}

BOOL CListWnd::ButtonOnRow(CPoint point, int* pRow) const {
  int row = RowAt(point);
  if (row < 0) return FALSE;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  // A press counts only when it falls in a row's rectangle and the window under the cursor is one
  // of the row windows, not something covering it.
  if (!IsRowWindow(::WindowFromPoint(cursor))) return FALSE;
  *pRow = row;
  return TRUE;
}

void CListWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  (void)nFlags;
  int row;
  if (!ButtonOnRow(point, &row)) return;
  SelectKey(m_rows[row].nKey, FALSE);
  // With dragging enabled, a press starts a 25 ms timer, and OnTimer then begins the drag if the
  // cursor is over the selected row.
  if (m_bDragEnabled) SetTimer(kDragTimer, 25);
}

void CListWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  (void)nFlags;
  int row;
  if (!ButtonOnRow(point, &row)) return;
  // A release on a row stops a pending drag before it starts.
  KillTimer(kDragTimer);
  SelectKey(m_rows[row].nKey, FALSE);
  // The parent gets the list ID and the selected key, which is 0 when the row's key was not found.
  if (CWnd* parent = GetParent())
    ::SendMessageW(parent->m_hWnd, WM_LISTWND_CLICK, static_cast<WPARAM>(m_nListID), m_nSelectedKey);
}

void CListWnd::OnRButtonDown(UINT nFlags, CPoint point) {
  (void)nFlags;
  int row;
  if (!ButtonOnRow(point, &row)) return;
  // A right press selects the row but never starts a drag.
  SelectKey(m_rows[row].nKey, FALSE);
}

void CListWnd::OnRButtonUp(UINT nFlags, CPoint point) {
  (void)nFlags;
  int row;
  if (!ButtonOnRow(point, &row)) return;
  SelectKey(m_rows[row].nKey, FALSE);
  if (CWnd* parent = GetParent())
    ::SendMessageW(parent->m_hWnd, WM_LISTWND_CLICK, static_cast<WPARAM>(m_nListID), m_nSelectedKey);
}

void CListWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kHoverTimer) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // Once the cursor is over no row window, the hover timer stops and the hot row goes back to
    // normal unless it is selected.
    if (!IsRowWindow(::WindowFromPoint(cursor))) {
      KillTimer(kHoverTimer);
      if (m_nHotRow >= 0 && m_nHotRow < m_nRows && m_rows[m_nHotRow].pItem->GetState() != 2)
        m_rows[m_nHotRow].pItem->SetState(0);
      m_nHotRow = -1;
    }
    return;
  }
  if (nIDEvent == kDragTimer) {
    KillTimer(kDragTimer);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    int row = RowAt(cursor);
    // The drag starts only when the row under the cursor at that moment holds the selected key,
    // that is, the press selected it successfully.
    if (row >= 0 && m_rows[row].nKey == m_nSelectedKey) StartDrag(cursor);
    return;
  }
  CWnd::OnTimer(nIDEvent);
}
