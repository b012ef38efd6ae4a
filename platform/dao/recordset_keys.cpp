// The row ids a recordset's query selected: the query run for them (a look-up's first record
// kept in the statement that read it until the connection is needed), the rest of a pending
// look-up's ids, and the recordset's field list.
#include <algorithm>

#include "dao/recordset_internal.h"

namespace nux::dao {

// Removes this recordset from the database's list of recordsets whose row ids are still to be
// read, but only when it is flagged as pending. The entry found is overwritten by the list's last
// entry and the list is shortened, so the list does not keep its order.
void RecordsetImpl::Unlist() {
  if (!keysPending) return;
  keysPending = false;
  auto& pending = db->pendingKeysets;
  auto it = std::find(pending.begin(), pending.end(), this);
  if (it != pending.end()) {
    *it = pending.back();
    pending.pop_back();
  }
}

// Runs the look-up's statement again in full and replaces `keys` with every row id it returns.
// With `uncached`, the statement is prepared for this call and finalized; otherwise the cached
// statement is reset and its bindings cleared for its next user. A step error reaches db->Fail
// only after the statement is let go. Needs `keys` to hold at least the first row id that
// RunKeyset read.
void RecordsetImpl::Complete(bool uncached) {
  if (!keysPending) return;
  sqlite3_stmt* s = uncached ? db->PrepareOnce(statement->sql) : db->Prepare(statement->sql);
  BindLiterals(s, params);
  std::vector<int64_t> all;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) all.push_back(sqlite3_column_int64(s, 0));
  if (uncached) {
    sqlite3_finalize(s);
  } else {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
  if (rc != SQLITE_DONE) db->Fail(rc);
  Unlist();
  // Nothing was written since the first row id was read: it leads the set.
  if (all.empty() || all.front() != keys.front()) {
    all.erase(std::remove(all.begin(), all.end(), keys.front()), all.end());
    all.insert(all.begin(), keys.front());
  }
  keys = std::move(all);
}

// Clears liveRow and db->rowHolder before reading, so the recordset no longer claims the statement
// even when reading throws. With `keep`, each field comes from column i + 1, because column 0
// holds the row id. The statement is reset and its bindings cleared on both paths, so it is never
// left part-way through a step.
void RecordsetImpl::Detach(bool keep) {
  if (!liveRow) return;
  sqlite3_stmt* s = liveRow;
  liveRow = nullptr;
  db->rowHolder = nullptr;
  try {
    if (keep) {
      const auto& list = Fields();
      for (size_t i = 0; i < list.size(); ++i) ReadColumn(s, int(i) + 1, list[i].decl, values[i]);
    }
  } catch (...) {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    throw;
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
}

void RecordsetImpl::ForgetRecords() {
  // The live row is let go without copying its values, because the values it holds are about to be
  // replaced.
  Detach(false);
  Unlist();
  keys.clear();
  DropAhead();
  prefetched = false;
  loadedPos = -1;
}

// Uses keysWithColumnsSql when the statement has one; its rows carry the row id and then the field
// values. On a database opened exclusively, the loop stops at the first row, which stays in the
// statement as liveRow. `keys` then holds one id until Complete reads the rest.
void RecordsetImpl::RunKeyset() {
  ForgetRecords();
  bool withColumns = !statement->keysWithColumnsSql.empty();
  PreparedForms& forms = Forms();
  sqlite3_stmt* s =
      db->PrepareKept(withColumns ? statement->keysWithColumnsSql : statement->sql, forms.keys, forms.keysGeneration);
  db->HoldRead();
  BindLiterals(s, params, boundText, 2);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    keys.push_back(sqlite3_column_int64(s, 0));
    if (withColumns && keys.size() == 1) {
      // The first record's values come with its row id.
      prefetched = true;
      if (db->exclusive) {
        db->pendingKeysets.push_back(this);
        keysPending = true;
        liveRow = s;
        db->rowHolder = this;
        return;
      }
      const auto& list = Fields();
      for (size_t i = 0; i < list.size(); ++i) ReadColumn(s, int(i) + 1, list[i].decl, values[i]);
    }
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  // Fail runs only after the statement is reset, so a failed step leaves it reusable.
  if (rc != SQLITE_DONE) db->Fail(rc);
}

// Reuses the field list kept on the statement's prepared forms while db->fieldsGeneration is
// unchanged. Otherwise it looks in the database's lists by rowSql, and only then builds the list
// from the row statement's column names and declared types. Either way `values` is resized to the
// list with empty values.
void RecordsetImpl::Describe() {
  PreparedForms& forms = Forms();
  if (forms.fields && forms.fieldsGeneration == db->fieldsGeneration) {
    fieldList = forms.fields;
    values.clear();
    values.resize(fieldList->size());
    return;
  }
  auto cached = db->fieldLists.find(statement->rowSql);
  if (cached == db->fieldLists.end()) {
    sqlite3_stmt* s = db->Prepare(statement->rowSql);
    int n = sqlite3_column_count(s);
    auto list = std::make_shared<std::vector<FieldDesc>>();
    for (int i = 0; i < n; ++i) {
      FieldDesc f;
      const void* name = sqlite3_column_name16(s, i);
      f.name = name ? std::u16string(static_cast<const char16_t*>(name)) : std::u16string();
      const char* decl = sqlite3_column_decltype(s, i);
      f.decl = decl ? ParseDecl(decl) : DeclInfo{0, VT_EMPTY, 0};
      f.tableColumn = schema->Find(f.name);
      list->push_back(std::move(f));
    }
    // Flags every pair of fields that SameName matches, so the quick guess in FieldIndex skips
    // them.
    for (size_t i = 0; i < list->size(); ++i) {
      for (size_t k = i + 1; k < list->size(); ++k) {
        if (SameName((*list)[i].name, (*list)[k].name)) (*list)[i].sharedName = (*list)[k].sharedName = true;
      }
    }
    cached = db->fieldLists.emplace(statement->rowSql, std::move(list)).first;
  }
  fieldList = cached->second;
  forms.fields = fieldList;
  forms.fieldsGeneration = db->fieldsGeneration;
  values.clear();
  values.resize(fieldList->size());
}

void DetachRow(RecordsetImpl& recordset) { recordset.Detach(true); }

// Reads the remaining row ids only when this recordset still has some pending.
void CompleteKeys(RecordsetImpl& recordset, bool uncached) {
  if (recordset.keysPending) {
    recordset.Complete(uncached);
  }
}

}  // namespace nux::dao
