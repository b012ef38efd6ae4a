// A recordset's writes: the record added (its new key) or edited, written by Update.
#include <algorithm>
#include <string>

#include "dao/recordset_internal.h"

namespace nux::dao {

// Computes the key a new record would get: one past the largest row id in the table, or one past
// the sequence's last value for an auto-increment table if that is larger. With a largest row id
// of 7 and a sequence at 10, the result is 11. An empty table gives max(rowid) as NULL, which
// reads as 0, so the result is 1.
int64_t RecordsetImpl::NextKey() {
  int64_t next = 0;
  sqlite3_stmt* s = db->Prepare("SELECT max(rowid) FROM " + QuoteName(schema->name));
  if (sqlite3_step(s) == SQLITE_ROW) next = sqlite3_column_int64(s, 0);
  sqlite3_reset(s);
  if (schema->autoIncrement) {
    // sqlite_sequence keeps the highest key an AUTOINCREMENT table has given out, even after those
    // records were deleted, so that key is never handed out again.
    s = db->Prepare("SELECT seq FROM sqlite_sequence WHERE name = " + QuoteText(schema->name));
    if (sqlite3_step(s) == SQLITE_ROW) next = std::max<int64_t>(next, sqlite3_column_int64(s, 0));
    sqlite3_reset(s);
  }
  return next + 1;
}

void RecordsetImpl::Update() {
  CheckOpen();
  if (editMode == dbEditNone) ThrowJet(kErrUpdateWithoutEdit, u"Update or CancelUpdate without AddNew or Edit.");
  Complete(false);
  std::string table = QuoteName(schema->name);
  if (editMode == dbEditAdd) {
    // If the table's row id field was left unset, it gets newKey, so the record is stored under
    // that key rather than one SQLite picks.
    if (schema->rowidAlias >= 0 && !edits.count(schema->rowidAlias)) {
      edits[schema->rowidAlias] = COleVariant(LONG(newKey));
    }
    std::string columns, params;
    int n = 0;
    // Columns and placeholders follow the order of edits, and the binding loop below walks the
    // same map, so ?n always matches the nth column.
    for (auto& e : edits) {
      columns += (n ? ", " : "") + QuoteName(schema->columns[size_t(e.first)].name);
      params += (n ? ", ?" : "?") + std::to_string(n + 1);
      ++n;
    }
    // With no field set, the record is stored with every column at its default.
    std::string sql = edits.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                                    : "INSERT INTO " + table + " (" + columns + ") VALUES (" + params + ")";
    sqlite3_stmt* s = db->Prepare(sql);
    int i = 0;
    for (auto& e : edits) BindValue(s, ++i, e.second, &schema->columns[size_t(e.first)]);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    // The statement is reset and its values cleared before the result is checked, so it is left
    // ready to run again even when Fail throws.
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_DONE) db->Fail(rc);
    // The new record's row id goes at the end of keys, after the records already there.
    keys.push_back(sqlite3_last_insert_rowid(db->db));
    ++db->writeCount;
    edits.clear();
    editMode = dbEditNone;
    // The current record is the one before AddNew; when that was the end, it stays there.
    if (pos == Count() - 1 && !currentDeleted) pos = Count();
    return;
  }
  // When no field was edited, no statement runs, but the edit still ends and the record is loaded
  // again.
  if (!edits.empty()) {
    std::string sets;
    int n = 0;
    for (auto& e : edits) {
      sets += (n ? ", " : "") + QuoteName(schema->columns[size_t(e.first)].name) + " = ?" + std::to_string(n + 1);
      ++n;
    }
    // The key's placeholder follows the n edited fields; with two fields the clause reads "a = ?1,
    // b = ?2 WHERE rowid = ?3".
    sqlite3_stmt* s = db->Prepare("UPDATE " + table + " SET " + sets + " WHERE rowid = ?" + std::to_string(n + 1));
    int i = 0;
    for (auto& e : edits) BindValue(s, ++i, e.second, &schema->columns[size_t(e.first)]);
    // The row is found by the current record's key as it was before this update.
    sqlite3_bind_int64(s, n + 1, keys[size_t(pos)]);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_DONE) db->Fail(rc);
    ++db->writeCount;
    // A changed key gets a new row id.
    if (schema->rowidAlias >= 0 && edits.count(schema->rowidAlias)) {
      VARIANT k;
      VariantInit(&k);
      // The new key is taken only if the value converts to a long; otherwise keys keeps the old
      // row id.
      if (VariantChangeType(&k, &edits[schema->rowidAlias], 0, VT_I4) == S_OK) keys[size_t(pos)] = k.lVal;
    }
  }
  edits.clear();
  editMode = dbEditNone;
  Load();
}

}  // namespace nux::dao
