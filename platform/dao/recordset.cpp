// CDaoRecordset: dynasets over the row ids a query selected. Its state lives in RecordsetImpl
// (recordset_internal.h); a closed one's state is kept for the thread's next recordset.
#include <algorithm>
#include <memory>

#include "dao/recordset_internal.h"

IMPLEMENT_DYNAMIC(CDaoRecordset, CObject)

using nux::dao::Guard;
using nux::dao::DatabaseImpl;
using nux::dao::RecordsetImpl;
using nux::dao::ThrowJet;

namespace nux::dao {
namespace {

// The state of the thread's last recordset, closed, for its next one: a look-up then
// allocates neither the state nor its buffers again.
thread_local std::unique_ptr<RecordsetImpl> t_spareRecordset;

// Hands over the thread's spare state when there is one, leaving the slot empty. A second
// recordset opened on the same thread therefore allocates fresh state.
std::unique_ptr<RecordsetImpl> NewRecordsetImpl() {
  if (t_spareRecordset) return std::move(t_spareRecordset);
  return std::make_unique<RecordsetImpl>();
}

// At most one spare is kept per thread. A state whose buffers grew past these limits, or that
// holds any read-ahead room, is not kept and is freed when `closed` goes out of scope.
void KeepRecordsetImpl(std::unique_ptr<RecordsetImpl> closed) {
  // Only small buffers are kept: the row ids of a long scan are let go.
  if (t_spareRecordset || closed->keys.capacity() > 256 || closed->sqlText.capacity() > 1024 ||
      closed->params.size() > 8 || closed->values.capacity() > 64 || closed->aheadValues.capacity() > 0) {
    return;
  }
  // A single long parameter text is also enough to let the state go.
  for (const Literal& l : closed->params) {
    if (l.text.capacity() > 256) return;
  }
  t_spareRecordset = std::move(closed);
}

}  // namespace
}  // namespace nux::dao

// The reused state may still hold the last query's text, statement and schema; Open compares
// against them before looking anything up again.
CDaoRecordset::CDaoRecordset(CDaoDatabase* pDatabase)
    : m_pDatabase(pDatabase), m_impl(nux::dao::NewRecordsetImpl()) {}

// Close runs first, so the state is off the database's list and detached before it becomes the
// thread's spare.
CDaoRecordset::~CDaoRecordset() {
  Close();
  nux::dao::KeepRecordsetImpl(std::move(m_impl));
}

// nOptions is not used. The database must be open, or the call throws "Object invalid". The
// default type is read as a dynaset. Any text not starting with SELECT is taken as a table name.
// Trailing spaces and semicolons are trimmed, then leading blanks, then one pair of brackets. The
// filter becomes the WHERE and the sort becomes the ORDER BY. For example, "  [Orders]; " becomes
// SELECT * FROM [Orders].
void CDaoRecordset::Open(int nOpenType, LPCWSTR lpszSQL, int nOptions) {
  (void)nOptions;
  if (IsOpen()) Close();
  Guard(m_pDatabase && m_pDatabase->IsOpen() ? m_pDatabase : nullptr, [&] {
    RecordsetImpl& r = *m_impl;
    if (!m_pDatabase || !m_pDatabase->IsOpen()) ThrowJet(nux::dao::kErrObjectInvalid, u"Object invalid or no longer set.");
    r.db = m_pDatabase->Impl();
    r.type = nOpenType == AFX_DAO_USE_DEFAULT_TYPE ? dbOpenDynaset : nOpenType;
    // Written over the text of the recordset's last query: its room is reused.
    std::u16string& text = r.sqlText;
    std::u16string_view given = lpszSQL ? std::u16string_view(lpszSQL) : std::u16string_view();
    // A bare table name opens the whole table.
    size_t first = given.find_first_not_of(u" \t\r\n");
    // Needs six characters from the first non-blank one, compared with SELECT through SameName.
    bool select = first != std::u16string_view::npos && given.size() - first >= 6 &&
                  nux::dao::SameName(given.substr(first, 6), u"SELECT");
    if (select) {
      text.assign(given);
    } else {
      std::u16string table(given);
      while (!table.empty() && (table.back() == u' ' || table.back() == u';')) table.pop_back();
      if (first != std::u16string::npos) table = table.substr(first);
      if (table.size() >= 2 && table.front() == u'[' && table.back() == u']') table = table.substr(1, table.size() - 2);
      if (table.empty()) ThrowJet(nux::dao::kErrInvalidStatement, u"Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'.");
      text = u"SELECT * FROM [" + table + u"]";
      if (!m_strFilter.IsEmpty()) text += u" WHERE " + std::u16string(m_strFilter.GetString());
      if (!m_strSort.IsEmpty()) text += u" ORDER BY " + std::u16string(m_strSort.GetString());
    }
    // Statements other than SELECT are refused with 3219 after translation.
    r.statement = r.db->TranslateCached(text, r.params);
    if (r.statement->kind != nux::dao::Statement::Select) ThrowJet(3219, u"Invalid operation.");
    // A snapshot keeps its statement and parameters in `query`, so Requery can run it again. Its
    // records are copied by OpenSnapshot rather than read by row id.
    if (r.statement->snapshot) {
      r.query = r.statement;
      r.queryParams = r.params;
      r.OpenSnapshot();
      r.open = true;
      r.db->recordsets.push_back(this);
      r.MoveTo(r.keys.empty() ? -1 : 0);
      return;
    }
    r.query.reset();
    // The statement and the schema of the recordset's last query are kept by Close: when the
    // database still gives the same ones, nothing is copied.
    if (!(r.schema && r.schema == r.db->lastSchema && nux::dao::SameName(r.schema->name, r.statement->table))) {
      r.schema = r.db->Schema(r.statement->table);
    }
    // The fields are described before the keyset query runs. Afterwards the recordset moves to
    // record 0, or to -1 when no ids came back.
    r.Describe();
    r.RunKeyset();
    r.open = true;
    r.db->recordsets.push_back(this);
    r.MoveTo(r.keys.empty() ? -1 : 0);
  });
}

void CDaoRecordset::Open(CDaoTableDef* pTableDef, int nOpenType, int nOptions) {
  if (!pTableDef) AfxThrowInvalidArgException();
  if (!m_pDatabase) m_pDatabase = pTableDef->m_pDatabase;
  CStringW name = pTableDef->GetName();
  Open(nOpenType, name.GetString(), nOptions);
}

// Runs under the database's lock when attached. On a recordset that was never opened it only
// resets the position and edit state. The query text, statement and schema are left for the next
// Open.
void CDaoRecordset::Close() {
  RecordsetImpl& r = *m_impl;
  std::unique_lock<nux::dao::DatabaseLock> lock;
  if (r.db) lock = std::unique_lock<nux::dao::DatabaseLock>(r.db->mutex);
  if (r.db) {
    auto& open = r.db->recordsets;
    auto it = std::find(open.begin(), open.end(), this);
    if (it != open.end()) {
      *it = open.back();
      open.pop_back();
    }
  }
  if (r.db) {
    r.Detach(false);
    r.Unlist();
    r.DropSnapshot();
  }
  r.query.reset();
  r.queryParams.clear();
  r.keysPending = false;
  r.open = false;
  r.db = nullptr;
  r.keys.clear();
  r.DropAhead();
  r.values.clear();
  r.fieldList.reset();
  r.edits.clear();
  r.editMode = dbEditNone;
  r.pos = -1;
  r.currentDeleted = false;
  r.prefetched = false;
  r.loadedPos = -1;
  r.nextField = 0;
}

BOOL CDaoRecordset::IsOpen() const { return m_impl->open; }

// The row ids are read under the database's lock: a write from another thread reads the rest
// of a pending look-up's ids into its set.
BOOL CDaoRecordset::IsBOF() const {
  return Guard(m_impl->db, [&]() -> BOOL {
    const RecordsetImpl& r = *m_impl;
    r.CheckOpen();
    // With no ids it is always BOF. A deleted current record is not BOF, even though its position
    // may be -1.
    if (r.keys.empty()) return TRUE;
    return !r.currentDeleted && r.pos < 0;
  });
}

BOOL CDaoRecordset::IsEOF() const {
  return Guard(m_impl->db, [&]() -> BOOL {
    RecordsetImpl& r = *m_impl;
    r.CheckOpen();
    if (r.keys.empty()) return TRUE;
    if (r.currentDeleted) return FALSE;
    // A position inside the ids read so far answers without reading the rest. Otherwise Complete
    // reads any pending ids, so Count is final before the comparison.
    if (r.pos >= 0 && r.pos < r.Count()) return FALSE;  // a record read, pending or not
    r.Complete(false);
    return r.pos >= r.Count();
  });
}

BOOL CDaoRecordset::IsDeleted() const { return m_impl->currentDeleted; }

void CDaoRecordset::MoveFirst() {
  Guard(m_impl->db, [&] {
    RecordsetImpl& r = *m_impl;
    r.CheckOpen();
    // Position 0 is known once any id is present, so no pending ids are read here.
    if (r.keys.empty()) ThrowJet(nux::dao::kErrNoCurrentRecord, u"No current record.");
    r.MoveTo(0);
  });
}

void CDaoRecordset::MoveLast() {
  Guard(m_impl->db, [&] {
    RecordsetImpl& r = *m_impl;
    r.CheckOpen();
    // All ids are read first, so Count() - 1 is the true last record.
    r.Complete(false);
    if (r.keys.empty()) ThrowJet(nux::dao::kErrNoCurrentRecord, u"No current record.");
    r.MoveTo(r.Count() - 1);
  });
}

void CDaoRecordset::MoveNext() {
  Guard(m_impl->db, [&] {
    RecordsetImpl& r = *m_impl;
    r.CheckOpen();
    r.Complete(false);
    if (r.currentDeleted) {
      // The deleted record's place is taken by the one after it.
      r.MoveTo(std::min(r.pos, r.Count()));
      return;
    }
    if (r.keys.empty() || r.pos >= r.Count()) ThrowJet(nux::dao::kErrNoCurrentRecord, u"No current record.");
    r.MoveTo(r.pos + 1);
  });
}

void CDaoRecordset::MovePrev() {
  Guard(m_impl->db, [&] {
    RecordsetImpl& r = *m_impl;
    r.CheckOpen();
    r.Complete(false);
    if (r.keys.empty() || (!r.currentDeleted && r.pos < 0)) ThrowJet(nux::dao::kErrNoCurrentRecord, u"No current record.");
    // From a deleted record, or from EOF where pos is Count, this steps to the record before. A
    // deleted pos of 2 moves to 1.
    r.MoveTo(std::min(r.pos, r.Count()) - 1);
  });
}

void CDaoRecordset::Move(long lRows) {
  Guard(m_impl->db, [&] {
    RecordsetImpl& r = *m_impl;
    r.CheckOpen();
    r.Complete(false);
    if (r.keys.empty()) ThrowJet(nux::dao::kErrNoCurrentRecord, u"No current record.");
    // The target is clamped to -1 (BOF) or Count (EOF). From pos 3, Move(-10) lands on -1.
    long target = r.pos + lRows;
    if (target < -1) target = -1;
    if (target > r.Count()) target = r.Count();
    r.MoveTo(target);
  });
}

long CDaoRecordset::GetRecordCount() {
  return Guard(m_impl->db, [&] {
    m_impl->CheckOpen();
    // Pending ids are read first, so the count covers every record the query selected.
    m_impl->Complete(false);
    return m_impl->Count();
  });
}

long CDaoRecordset::GetAbsolutePosition() {
  return Guard(m_impl->db, [&] {
    m_impl->CheckOpen();
    return m_impl->HasCurrent() ? m_impl->pos : -1L;
  });
}

void CDaoRecordset::SetAbsolutePosition(long lPosition) {
  Guard(m_impl->db, [&] {
    RecordsetImpl& r = *m_impl;
    r.CheckOpen();
    r.Complete(false);
    // Only 0..Count()-1 are accepted; BOF and EOF cannot be set this way.
    if (lPosition < 0 || lPosition >= r.Count()) ThrowJet(nux::dao::kErrInvalidArgument, u"Invalid argument.");
    r.MoveTo(lPosition);
  });
}

BOOL CDaoRecordset::Find(long lFindType, LPCWSTR lpszFilter) {
  return Guard(m_impl->db, [&] {
    RecordsetImpl& r = *m_impl;
    r.CheckOpen();
    r.Complete(false);
    std::u16string_view criteria = lpszFilter ? lpszFilter : u"";
    long pos = r.pos;
    // FIRST searches forward from 0 and LAST backward from the end. NEXT starts one past the
    // current record, at 0 from BOF, or at pos itself after a delete, since the following record
    // has taken that place. PREV starts just before pos, with pos clamped to Count.
    switch (lFindType) {
      case AFX_DAO_FIRST: return r.Find(0, 1, criteria) ? TRUE : FALSE;
      case AFX_DAO_LAST: return r.Find(r.Count() - 1, -1, criteria) ? TRUE : FALSE;
      case AFX_DAO_NEXT: return r.Find(r.currentDeleted ? pos : std::max(pos + 1, 0L), 1, criteria) ? TRUE : FALSE;
      case AFX_DAO_PREV: return r.Find(std::min(pos, r.Count()) - 1, -1, criteria) ? TRUE : FALSE;
      default: ThrowJet(nux::dao::kErrInvalidArgument, u"Invalid argument.");
    }
  });
}

BOOL CDaoRecordset::FindFirst(LPCWSTR lpszFilter) { return Find(AFX_DAO_FIRST, lpszFilter); }
BOOL CDaoRecordset::FindNext(LPCWSTR lpszFilter) { return Find(AFX_DAO_NEXT, lpszFilter); }
BOOL CDaoRecordset::FindPrev(LPCWSTR lpszFilter) { return Find(AFX_DAO_PREV, lpszFilter); }
BOOL CDaoRecordset::FindLast(LPCWSTR lpszFilter) { return Find(AFX_DAO_LAST, lpszFilter); }

void CDaoRecordset::GetFieldValue(LPCWSTR lpszName, COleVariant& varValue) {
  Guard(m_impl->db, [&] {
    RecordsetImpl& r = *m_impl;
    r.CheckOpen();
    int index = r.FieldIndex(lpszName);
    if (index < 0) ThrowJet(nux::dao::kErrItemNotFound, u"Item not found in this collection.");
    r.Value(index, varValue);
  });
}

void CDaoRecordset::GetFieldValue(int nIndex, COleVariant& varValue) {
  Guard(m_impl->db, [&] { m_impl->Value(nIndex, varValue); });
}

COleVariant CDaoRecordset::GetFieldValue(LPCWSTR lpszName) {
  COleVariant v;
  GetFieldValue(lpszName, v);
  return v;
}

COleVariant CDaoRecordset::GetFieldValue(int nIndex) {
  COleVariant v;
  GetFieldValue(nIndex, v);
  return v;
}

void CDaoRecordset::SetFieldValue(LPCWSTR lpszName, const COleVariant& varValue) {
  Guard(m_impl->db, [&] {
    RecordsetImpl& r = *m_impl;
    r.CheckOpen();
    // The name is resolved to a column of the table, not to the field's place in the select list.
    r.Set(r.TableColumn(lpszName ? lpszName : u""), varValue);
  });
}

void CDaoRecordset::SetFieldValue(int nIndex, const COleVariant& varValue) {
  Guard(m_impl->db, [&] {
    RecordsetImpl& r = *m_impl;
    r.CheckOpen();
    // Fields with no table column behind them, such as computed items, cannot be set and report
    // "Item not found".
    if (nIndex < 0 || size_t(nIndex) >= r.Fields().size() || r.Fields()[size_t(nIndex)].tableColumn < 0) {
      ThrowJet(nux::dao::kErrItemNotFound, u"Item not found in this collection.");
    }
    r.Set(r.Fields()[size_t(nIndex)].tableColumn, varValue);
  });
}

void CDaoRecordset::SetFieldValue(LPCWSTR lpszName, LPCWSTR lpszValue) { SetFieldValue(lpszName, COleVariant(lpszValue)); }

void CDaoRecordset::SetFieldValueNull(LPCWSTR lpszName) { SetFieldValue(lpszName, COleVariant::Null()); }

void CDaoRecordset::SetFieldValueNull(int nIndex) { SetFieldValue(nIndex, COleVariant::Null()); }

void CDaoRecordset::AddNew() {
  Guard(m_impl->db, [&] {
    RecordsetImpl& r = *m_impl;
    r.CheckUpdatable();
    r.Complete(false);
    r.edits.clear();
    // With a row-id alias column the new row's key is taken ahead from NextKey; otherwise it is 0.
    r.newKey = r.schema->rowidAlias >= 0 ? r.NextKey() : 0;
    r.editMode = dbEditAdd;
  });
}

void CDaoRecordset::Edit() {
  Guard(m_impl->db, [&] {
    RecordsetImpl& r = *m_impl;
    r.CheckUpdatable();
    r.CheckCurrent();
    r.edits.clear();
    r.editMode = dbEditInProgress;
  });
}

void CDaoRecordset::Update() {
  Guard(m_impl->db, [&] { m_impl->Update(); });
}

void CDaoRecordset::CancelUpdate() {
  Guard(m_impl->db, [&] {
    RecordsetImpl& r = *m_impl;
    r.CheckOpen();
    if (r.editMode == dbEditNone) ThrowJet(nux::dao::kErrUpdateWithoutEdit, u"Update or CancelUpdate without AddNew or Edit.");
    r.edits.clear();
    r.editMode = dbEditNone;
  });
}

void CDaoRecordset::Delete() {
  Guard(m_impl->db, [&] {
    RecordsetImpl& r = *m_impl;
    r.CheckUpdatable();
    r.Complete(false);
    r.CheckCurrent();
    r.edits.clear();
    r.editMode = dbEditNone;
    // Removes the current row by its row id. When the step fails, Fail reports the error and the
    // id is not erased.
    sqlite3_stmt* s = r.db->Prepare("DELETE FROM " + nux::dao::QuoteName(r.schema->name) + " WHERE rowid = ?1");
    sqlite3_bind_int64(s, 1, r.keys[size_t(r.pos)]);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) r.db->Fail(rc);
    // Later ids shift down one place. Clearing loadedPos and the values drops the cached row, and
    // currentDeleted lets the moves and finds treat pos as the following record.
    r.keys.erase(r.keys.begin() + r.pos);
    ++r.db->writeCount;
    r.loadedPos = -1;
    r.currentDeleted = true;
    for (auto& v : r.values) v.Clear();
  });
}

void CDaoRecordset::Requery() {
  Guard(m_impl->db, [&] {
    RecordsetImpl& r = *m_impl;
    r.CheckOpen();
    // A snapshot is copied again from its kept query; a dynaset runs its keyset query again.
    // Either way it returns to the first record.
    if (r.query) r.OpenSnapshot();
    else r.RunKeyset();
    r.MoveTo(r.keys.empty() ? -1 : 0);
  });
}

BOOL CDaoRecordset::CanUpdate() {
  // Snapshots, whether asked for by type or made from a joined or grouped query, are never
  // updatable.
  return m_impl->open && m_impl->db && !m_impl->db->readOnly && m_impl->type != dbOpenSnapshot && !m_impl->query;
}

BOOL CDaoRecordset::CanAppend() { return CanUpdate(); }

short CDaoRecordset::GetEditMode() { return m_impl->editMode; }

short CDaoRecordset::GetFieldCount() {
  return Guard(m_impl->db, [&] {
    m_impl->CheckOpen();
    return short(m_impl->Fields().size());
  });
}

void CDaoRecordset::GetFieldInfo(int nIndex, CDaoFieldInfo& info, DWORD) {
  Guard(m_impl->db, [&] {
    RecordsetImpl& r = *m_impl;
    r.CheckOpen();
    if (nIndex < 0 || size_t(nIndex) >= r.Fields().size()) ThrowJet(nux::dao::kErrItemNotFound, u"Item not found in this collection.");
    const nux::dao::FieldDesc& f = r.Fields()[size_t(nIndex)];
    info.m_strName = f.name.c_str();
    // A field whose declaration was not recognized (type 0) is reported as text.
    info.m_nType = f.decl.dbType ? f.decl.dbType : short(dbText);
    info.m_lSize = f.decl.size;
    // Only the table's row-id alias column can be flagged auto-increment, and only when the schema
    // says so. Every other field is reported as updatable.
    bool key = f.tableColumn >= 0 && f.tableColumn == r.schema->rowidAlias;
    info.m_lAttributes = (info.m_nType == dbText || info.m_nType == dbMemo ? dbVariableField : dbFixedField) |
                         (key && r.schema->autoIncrement ? dbAutoIncrField : dbUpdatableField);
    info.m_nOrdinalPosition = short(nIndex);
    info.m_bRequired = f.tableColumn >= 0 && r.schema->columns[size_t(f.tableColumn)].notNull;
    info.m_bAllowZeroLength = info.m_nType == dbText || info.m_nType == dbMemo;
    info.m_strSourceField = info.m_strName;
    info.m_strSourceTable = r.schema->name.c_str();
  });
}

void CDaoRecordset::GetFieldInfo(LPCWSTR lpszName, CDaoFieldInfo& info, DWORD options) {
  // A null name is looked up as the empty name, which reports "Item not found".
  int index = m_impl->FieldIndex(lpszName ? lpszName : u"");
  if (index < 0) nux::dao::ThrowDaoError(nux::dao::kErrItemNotFound, u"Item not found in this collection.");
  GetFieldInfo(index, info, options);
}

// For a bare table name, this is the SELECT that Open built, with filter and sort included.
CStringW CDaoRecordset::GetSQL() const { return CStringW(m_impl->sqlText.c_str()); }

int CDaoRecordset::GetType() { return m_impl->type; }
