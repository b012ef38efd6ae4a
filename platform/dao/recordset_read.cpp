// Reading a recordset's records: the current record's values (read alone, or ahead in blocks
// by a forward scan), its fields by name, and the searches of Find.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/wstr.h"
#include "dao/recordset_internal.h"

namespace nux::dao {

void RecordsetImpl::DropAhead() {
  aheadKeys.clear();
  aheadValues.clear();
  aheadFound.clear();
  aheadFirst = -1;
  // A new scan starts again with the smallest block.
  aheadRun = 0;
}

void RecordsetImpl::ReadAhead() {
  // For example, with 100 records left, the first block reads 16, the second 32, and every later
  // one 64, each capped by kReadAhead and by the records left.
  const long count = std::min<long>(Count() - pos, std::min(kReadAhead, 16 << std::min(aheadRun, 2)));
  sqlite3_stmt* s = db->Prepare(statement->blockSql);
  // The block's keys are bound as parameters 1 to count. Rows may come back in any order, and gone
  // records return none, so `slot` maps each id to its place in the block.
  for (long k = 0; k < count; ++k) sqlite3_bind_int64(s, int(k) + 1, keys[size_t(pos + k)]);
  std::unordered_map<int64_t, size_t> slot;
  for (long k = 0; k < count; ++k) slot.emplace(keys[size_t(pos + k)], size_t(k));
  aheadKeys.assign(keys.begin() + pos, keys.begin() + pos + count);
  aheadValues.assign(size_t(count), {});
  aheadFound.assign(size_t(count), false);
  const auto& list = Fields();
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    auto it = slot.find(sqlite3_column_int64(s, 0));
    if (it == slot.end()) continue;
    std::vector<FieldValue>& row = aheadValues[it->second];
    row.resize(list.size());
    // Column 0 is the row id, so fields start at column 1.
    for (size_t i = 0; i < list.size(); ++i) ReadColumn(s, int(i) + 1, list[i].decl, row[i]);
    aheadFound[it->second] = true;
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  if (rc != SQLITE_DONE) {
    // The half-filled block is dropped before Fail, so FromAhead never serves it.
    DropAhead();
    db->Fail(rc);
  }
  aheadFirst = pos;
  // Any write after this point makes FromAhead refuse the block.
  aheadAt = db->writeCount;
  ++aheadRun;
}

int RecordsetImpl::FromAhead() {
  if (aheadFirst < 0 || aheadAt != db->writeCount) return -1;
  const long k = pos - aheadFirst;
  // Also refuses the block when the key at `pos` is no longer the one read, for example after a
  // removal shifted `keys`.
  if (k < 0 || k >= long(aheadKeys.size()) || aheadKeys[size_t(k)] != keys[size_t(pos)]) return -1;
  if (!aheadFound[size_t(k)]) return 0;
  for (size_t i = 0; i < values.size(); ++i) values[i] = aheadValues[size_t(k)][i];
  return 1;
}

void RecordsetImpl::Load() {
  // The values RunKeyset read with the row ids count only for position 0, and only on the first
  // Load after it.
  if (prefetched) {
    prefetched = false;
    if (HasCurrent() && pos == 0) {
      loadedPos = 0;
      loadedAt = db->writeCount;
      return;
    }
  }
  // Moving onto the record already read, with nothing written since, reads nothing.
  if (HasCurrent() && loadedPos == pos && loadedAt == db->writeCount) return;
  Detach(false);
  // A scan step is a move to the record right after the one loaded, with nothing written since:
  // for example, loadedPos 4 and pos 5.
  const bool forward = loadedPos >= 0 && pos == loadedPos + 1 && loadedAt == db->writeCount;
  loadedPos = -1;
  for (auto& v : values) v.Clear();
  if (!HasCurrent()) return;
  int found = FromAhead();
  if (found < 0 && forward) {
    // The next record of a scan: this one and the ones after it.
    ReadAhead();
    found = FromAhead();
  }
  if (found < 0) {
    // A jump resets the block size, so the next scan starts small again.
    if (!forward) aheadRun = 0;
    sqlite3_stmt* s = db->Prepare(statement->rowSql);
    sqlite3_bind_int64(s, 1, keys[size_t(pos)]);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      // rowSql returns only the fields, from column 0, for the row id bound as parameter 1.
      for (size_t i = 0; i < Fields().size(); ++i) ReadColumn(s, int(i), Fields()[i].decl, values[i]);
    }
    sqlite3_reset(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) db->Fail(rc);
    found = rc == SQLITE_ROW ? 1 : 0;
  }
  if (found) {
    loadedPos = pos;
    loadedAt = db->writeCount;
    return;
  }
  // Removed since the set was made: its place is taken by the one after it, as after Delete.
  Complete(false);
  keys.erase(keys.begin() + pos);
  DropAhead();
  currentDeleted = true;
}

int RecordsetImpl::FieldIndex(const char16_t* name) const {
  // The zero-terminated name is compared letter by letter without being measured. It matches only
  // if it ends exactly where the guessed field ends; otherwise the view overload measures it and
  // searches.
  if (!name) name = u"";
  const std::vector<FieldDesc>& fields = Fields();
  if (nextField < fields.size() && !fields[nextField].sharedName) {
    const std::u16string& field = fields[nextField].name;
    size_t i = 0;
    while (i < field.size() && name[i] == field[i]) ++i;
    if (i == field.size() && name[i] == 0) return int(nextField++);
  }
  return FieldIndex(std::u16string_view(name));
}

int RecordsetImpl::FieldIndex(std::u16string_view name) const {
  const std::vector<FieldDesc>& fields = Fields();
  // The guess is tried only for a field whose name no other field shares, and only on its exact
  // spelling.
  if (nextField < fields.size() && !fields[nextField].sharedName && SameSpelling(fields[nextField].name, name)) {
    return int(nextField++);
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::u16string& field = fields[i].name;
    // Length and first letter first: most names differ there.
    if (field.size() != name.size()) continue;
    if (!name.empty() && nux::LowerAscii(field[0]) != nux::LowerAscii(name[0])) continue;
    if (SameSpelling(field, name) || SameName(field, name)) {
      // After a match, the field after this one becomes the next guess, so names asked for in
      // order each hit on the first try.
      nextField = i + 1;
      return int(i);
    }
  }
  return -1;
}

// Looks for the value in this order: a pending edit of the field's table column, then a new
// record's defaults during AddNew, and only then the current record, read from the live statement
// or from `values`.
void RecordsetImpl::Value(int index, VARIANT& out) {
  CheckOpen();
  if (index < 0 || size_t(index) >= Fields().size()) ThrowJet(kErrItemNotFound, u"Item not found in this collection.");
  const FieldDesc& f = Fields()[size_t(index)];
  if (editMode != dbEditNone && f.tableColumn >= 0) {
    auto it = edits.find(f.tableColumn);
    if (it != edits.end()) {
      if (VariantCopy(&out, &it->second) != S_OK) AfxThrowMemoryException();
      return;
    }
  }
  if (editMode == dbEditAdd) {
    VariantClear(&out);
    // During AddNew, a field that is the table's row id alias shows `newKey` as a VT_I4; every
    // other field shows Null.
    if (f.tableColumn >= 0 && f.tableColumn == schema->rowidAlias) {
      out.vt = VT_I4;
      out.lVal = LONG(newKey);
    } else {
      out.vt = VT_NULL;
    }
    return;
  }
  if (currentDeleted) ThrowJet(kErrRecordDeleted, u"Record is deleted.");
  if (!HasCurrent()) ThrowJet(kErrNoCurrentRecord, u"No current record.");
  if (liveRow) {
    // Only the first record stays in the statement, so position 0 reads straight from it;
    // otherwise the statement is let go with its values copied.
    if (pos == 0 && loadedPos == 0) {
      ReadColumn(liveRow, index + 1, f.decl, out);
      return;
    }
    Detach(true);
  }
  CopyValue(out, values[size_t(index)]);
}

bool RecordsetImpl::Find(long from, int step, std::u16string_view criteria) {
  CheckOpen();
  const Criteria crit = db->CriteriaCached(schema->name, criteria);  // a copy: the cache may be emptied
  const std::string& condition = crit.sql;
  std::string table = QuoteName(schema->name);
  // With 32 records or fewer, each record is tested with its own statement. Above that, one query
  // collects every matching row id and the walk checks `keys` against that set.
  if (Count() <= 32) {
    // The row id follows the criteria's own values.
    int rowParam = kFirstLiteralParam + int(crit.params.size());
    std::string sql = "SELECT (" + condition + ") FROM " + table + " WHERE rowid = ?" + std::to_string(rowParam);
    // The walk starts at `from` and steps by `step` until it leaves 0 to Count() - 1, so a `from`
    // outside that range finds nothing.
    for (long i = from; i >= 0 && i < Count(); i += step) {
      sqlite3_stmt* s = db->Prepare(sql, true);
      BindLiterals(s, crit.params);
      sqlite3_bind_int64(s, rowParam, keys[size_t(i)]);
      int rc = sqlite3_step(s);
      // A record matches only when the criteria give a value that is not Null and is non-zero as a
      // number.
      bool match = rc == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL && sqlite3_column_double(s, 0) != 0;
      sqlite3_reset(s);
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) db->Fail(rc, true);
      if (match) {
        MoveTo(i);
        return true;
      }
    }
    return false;
  }
  std::unordered_set<int64_t> matching;
  sqlite3_stmt* s = db->Prepare("SELECT rowid FROM " + table + " WHERE (" + condition + ")", true);
  BindLiterals(s, crit.params);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) matching.insert(sqlite3_column_int64(s, 0));
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) db->Fail(rc, true);
  for (long i = from; i >= 0 && i < Count(); i += step) {
    if (matching.count(keys[size_t(i)])) {
      MoveTo(i);
      return true;
    }
  }
  return false;
}

}  // namespace nux::dao
