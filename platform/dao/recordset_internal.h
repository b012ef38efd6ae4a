// What the files of CDaoRecordset share inside the layer: the state of an open recordset
// (RecordsetImpl: its row ids, its current record and where its values come from) and the
// values it keeps.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dao/impl.h"

namespace nux::dao {

// Whether a value owns nothing (no string, array or object): it is cleared and copied as the
// bytes it is, without the general conversion routines.
inline bool Plain(VARTYPE vt) {
  return vt <= VT_DATE || vt == VT_ERROR || vt == VT_BOOL || vt == VT_DECIMAL || (vt >= VT_I1 && vt <= VT_UINT);
}

inline void ClearValue(VARIANT& v) {
  if (Plain(v.vt)) {
    std::memset(&v, 0, sizeof v);
  } else {
    VariantClear(&v);
  }
}

inline void CopyValue(VARIANT& out, const VARIANT& from) {
  if (&out == &from) return;
  if (Plain(from.vt)) {
    ClearValue(out);
    out = from;
    return;
  }
  if (from.vt == VT_BSTR) {
    BSTR copy = from.bstrVal ? SysAllocStringLen(from.bstrVal, SysStringLen(from.bstrVal)) : nullptr;
    if (from.bstrVal && !copy) AfxThrowMemoryException();
    ClearValue(out);
    out.vt = VT_BSTR;
    out.bstrVal = copy;
    return;
  }
  if (VariantCopy(&out, &from) != S_OK) AfxThrowMemoryException();
}

// A field's value as a recordset keeps it: plain values are cleared and copied as bytes.
struct FieldValue : VARIANT {
  FieldValue() { std::memset(static_cast<VARIANT*>(this), 0, sizeof(VARIANT)); }
  FieldValue(const FieldValue& other) : FieldValue() { CopyValue(*this, other); }
  FieldValue& operator=(const FieldValue& other) {
    CopyValue(*this, other);
    return *this;
  }
  ~FieldValue() { ClearValue(*this); }
  void Clear() { ClearValue(*this); }
};

struct RecordsetImpl {
  DatabaseImpl* db = nullptr;
  bool open = false;
  int type = dbOpenDynaset;
  std::u16string sqlText;
  std::shared_ptr<const Statement> statement;
  std::vector<Literal> params;  // the values of this recordset's text
  std::shared_ptr<const TableSchema> schema;
  std::vector<int64_t> keys;
  long pos = -1;
  bool currentDeleted = false;
  std::shared_ptr<const std::vector<FieldDesc>> fieldList;
  static inline const std::vector<FieldDesc> kNoFields;
  const std::vector<FieldDesc>& Fields() const { return fieldList ? *fieldList : kNoFields; }
  std::vector<FieldValue> values;
  short editMode = dbEditNone;
  std::map<int, COleVariant> edits;  // by table column
  int64_t newKey = 0;

  long Count() const { return long(keys.size()); }
  bool HasCurrent() const { return open && !currentDeleted && pos >= 0 && pos < Count(); }

  void CheckOpen() const {
    if (!open || !db || !db->IsOpen()) ThrowJet(kErrObjectInvalid, u"Object invalid or no longer set.");
  }
  void CheckCurrent() const {
    CheckOpen();
    if (currentDeleted) ThrowJet(kErrRecordDeleted, u"Record is deleted.");
    if (!HasCurrent()) ThrowJet(kErrNoCurrentRecord, u"No current record.");
  }
  void CheckUpdatable() const {
    CheckOpen();
    if (query) ThrowJet(kErrNotUpdatable, u"This Recordset is not updateable.");
    db->CheckWritable();
    if (type == dbOpenSnapshot) ThrowJet(kErrReadOnly, u"Cannot update. Database or object is read-only.");
  }

  // A look-up (a statement picking records by one value) on a database opened exclusively
  // reads its first record and row id only: its other row ids are read when something asks for
  // them (a move away from the first record, a count, a search, a write on the database). No
  // other connection can write the file meanwhile, and every write through this one reads them
  // first (DatabaseImpl::BeforeWrite), so the set is the one the query selected at Open.
  bool keysPending = false;

  void Unlist();

  // A snapshot (a join or totals, see Statement::snapshot): the query as translated with its
  // values, and the table of the connection's temporary database that holds the records it
  // selected while the recordset is open. `statement` and `schema` then describe that table,
  // so that moving, reading and finding work as on a table's records.
  std::shared_ptr<const Statement> query;
  std::vector<Literal> queryParams;
  std::u16string snapshotTable;            // empty when none
  std::vector<std::string> snapshotTexts;  // the statements read on it, let go with it
  std::string snapshotDdl;                 // how its table is made, and its columns in order
  std::string snapshotColumns;
  bool snapshotInTransaction = false;      // made inside the caller's transaction
  // Runs the query into a new table and reads its row ids (Open and Requery).
  void OpenSnapshot();
  // Copies the query's records into the new table `quoted` of `width` fields, within the bounds.
  void FillSnapshot(const std::string& quoted, int width);
  // Drops the table, when there is one.
  void DropSnapshot();

  // Reads the row ids a pending look-up has not read yet. `uncached`: without the statement
  // cache, whose statements a caller may hold.
  void Complete(bool uncached);

  // A look-up's first record, on a database opened exclusively, stays in the statement that
  // read it: its values are read from there when they are asked for, each straight into the
  // caller's variant, and copied into `values` only when something else is to run a statement
  // on the connection (DatabaseImpl::DetachRow) or the recordset moves on. No other
  // connection writes the file meanwhile, and every statement of this one detaches the row
  // first, so the record stays the one read.
  sqlite3_stmt* liveRow = nullptr;
  std::string boundText[2];  // the texts bound to the statement as UTF-8, while it runs

  // Lets the statement go; `keep`: with the record's values copied into `values` first.
  void Detach(bool keep);

  void RunKeyset();
  bool prefetched = false;  // values hold the first record, read with the row ids
  long loadedPos = -1;      // the position whose record the values hold
  uint64_t loadedAt = 0;    // the database's write count when they were read

  PreparedForms& Forms() {
    if (!statement->prepared) statement->prepared = std::make_shared<PreparedForms>();
    return *statement->prepared;
  }

  void Describe();

  // Records read ahead by a forward scan: the keys they were read for, their values (none for
  // a record found gone), from position `aheadFirst`, valid while nothing is written.
  std::vector<int64_t> aheadKeys;
  std::vector<std::vector<FieldValue>> aheadValues;
  std::vector<bool> aheadFound;
  long aheadFirst = -1;
  uint64_t aheadAt = 0;
  int aheadRun = 0;  // blocks read one after another: each one reads more

  void DropAhead();
  // Forgets the records and the position of the last run, before a new one.
  void ForgetRecords();

  // Reads the records from `pos` on (at most kReadAhead, fewer for the first blocks of a scan)
  // with one statement: every statement takes and leaves the file's lock, which costs more
  // than reading a record.
  void ReadAhead();

  // The current record as read ahead: 1 found, 0 gone, -1 not read ahead.
  int FromAhead();

  // Reads the current record's values (nothing when there is none).
  void Load();

  void MoveTo(long p) {
    edits.clear();
    editMode = dbEditNone;
    currentDeleted = false;
    pos = p;
    Load();
  }

  // Fields are mostly read in their order, by the names the database spells them with: the
  // one after the field found last is tried first, on its exact spelling.
  mutable size_t nextField = 0;
  static bool SameSpelling(const std::u16string& field, std::u16string_view name) {
    return field.size() == name.size() && std::memcmp(field.data(), name.data(), name.size() * sizeof(char16_t)) == 0;
  }

  // The same for a name ending with a zero, read once.
  int FieldIndex(const char16_t* name) const;

  int FieldIndex(std::u16string_view name) const;

  void Value(int index, VARIANT& out);

  int TableColumn(std::u16string_view name) const {
    int c = schema->Find(name);
    if (c < 0) ThrowJet(kErrItemNotFound, u"Item not found in this collection.");
    return c;
  }

  void Set(int tableColumn, const VARIANT& value) {
    CheckOpen();
    if (editMode == dbEditNone) ThrowJet(kErrUpdateWithoutEdit, u"Update or CancelUpdate without AddNew or Edit.");
    COleVariant copy(value);
    edits[tableColumn] = std::move(copy);
  }

  int64_t NextKey();

  void Update();

  // Searches from index `from` in a direction for a record meeting the criteria.
  bool Find(long from, int step, std::u16string_view criteria);
};

}  // namespace nux::dao
