// Snapshots: the records of a join or of totals, which are no table's records, copied into a
// table of the connection's temporary database when the recordset opens (and again at
// Requery), and read, moved over and searched there as a dynaset's are. They cannot be
// updated; the table goes with the recordset.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "dao/jetsql_internal.h"
#include "dao/recordset_internal.h"

namespace nux::dao {

namespace {

// Runs a statement without results; its values bound.
void Run(DatabaseImpl& db, const std::string& sql, const std::vector<Literal>* params = nullptr) {
  sqlite3_stmt* s = db.PrepareOnce(sql);
  if (params) BindLiterals(s, *params);
  const int rc = sqlite3_step(s);
  sqlite3_finalize(s);
  if (rc != SQLITE_DONE) db.Fail(rc);
}

// A field's declaration in the snapshot's table: the column's it comes from (texts in the
// order of text), or none, when the value's own type decides.
std::string FieldDecl(const std::string& decl) {
  const DeclInfo info = ParseDecl(decl);
  if (info.dbType == 0) return "";
  if (info.dbType == dbText || info.dbType == dbMemo) return decl + jet::Collate();
  return decl;
}

}  // namespace

void RecordsetImpl::OpenSnapshot() {
  DropSnapshot();
  ForgetRecords();
  const Statement& q = *query;

  // The query's fields: their names and the declarations of the columns they read.
  std::vector<std::string> names, decls, tables;
  sqlite3_stmt* s = db->PrepareOnce(q.sql);
  const int count = sqlite3_column_count(s);
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(s, i);
    const char* decl = sqlite3_column_decltype(s, i);
    const char* table = sqlite3_column_table_name(s, i);
    names.emplace_back(name ? name : "");
    decls.emplace_back(decl ? decl : "");
    tables.emplace_back(table ? table : "");
  }
  sqlite3_finalize(s);
  if (!q.typeSql.empty()) {
    s = db->PrepareOnce(q.typeSql);
    for (int i = 0; i < count && i < sqlite3_column_count(s); ++i) {
      const char* decl = sqlite3_column_decltype(s, i);
      if (decls[size_t(i)].empty() && decl) decls[size_t(i)] = decl;
    }
    sqlite3_finalize(s);
  }
  // Fields of one name from several tables (the key of each side of a join) are told apart by
  // their tables, as the engine names them: "table.field".
  const std::vector<std::string> given = names;
  for (size_t i = 0; i < names.size(); ++i) {
    bool shared = false;
    for (size_t k = 0; k < names.size(); ++k) {
      if (k != i && SameName(FromUtf8(given[i]), FromUtf8(given[k]))) shared = true;
    }
    if (shared && !tables[i].empty()) names[i] = tables[i] + "." + names[i];
  }
  for (size_t i = 0; i < names.size(); ++i) {
    for (size_t k = 0; k < i; ++k) {
      if (SameName(FromUtf8(names[i]), FromUtf8(names[k]))) names[i] += "_" + std::to_string(i);
    }
  }

  const std::u16string table = u"~nuxresult" + FromUtf8(std::to_string(++db->snapshots));
  const std::string quoted = "temp." + QuoteName(table);
  std::string ddl = "CREATE TEMP TABLE " + QuoteName(table) + " (";
  std::string columns;
  auto schemaOf = std::make_shared<TableSchema>();
  schemaOf->name = table;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string name = QuoteName(FromUtf8(names[i]));
    const std::string decl = FieldDecl(decls[i]);
    ddl += (i ? ", " : "") + name + (decl.empty() ? "" : " " + decl);
    columns += (i ? ", " : "") + name;
    ColumnSchema c;
    c.name = FromUtf8(names[i]);
    c.declText = decls[i];
    c.decl = ParseDecl(decls[i]);
    schemaOf->columns.push_back(std::move(c));
  }
  Run(*db, ddl + ")");
  snapshotTable = table;
  snapshotDdl = ddl + ")";
  snapshotColumns = columns;
  snapshotInTransaction = !sqlite3_get_autocommit(db->db) && !db->readHeld;
  try {
    FillSnapshot(quoted, int(names.size()));
    auto st = std::make_shared<Statement>();
    st->kind = Statement::Select;
    st->table = table;
    st->sql = "SELECT rowid FROM " + quoted + " ORDER BY rowid";
    st->rowSql = "SELECT " + columns + " FROM " + quoted + " WHERE rowid = ?1";
    st->blockSql = "SELECT rowid, " + columns + " FROM " + quoted + " WHERE rowid IN (";
    for (int k = 1; k <= kReadAhead; ++k) st->blockSql += (k > 1 ? ", ?" : "?") + std::to_string(k);
    st->blockSql += ")";
    snapshotTexts = {st->sql, st->rowSql, st->blockSql};
    statement = std::move(st);
    params.clear();
    schema = std::move(schemaOf);
    Describe();
    RunKeyset();
  } catch (...) {
    DropSnapshot();
    throw;
  }
}

void RecordsetImpl::FillSnapshot(const std::string& quoted, int width) {
  // The records are read by the query and written one by one: SQLite asks the clock on every
  // few thousand steps of the read whether to go on. Only the read is ever stopped, so the
  // caller's transaction stays as it was (a write stopped halfway ends it).
  struct Clock {
    std::chrono::steady_clock::time_point deadline;
    bool reading = false;
    bool late = false;
  } clock{std::chrono::steady_clock::now() + std::chrono::milliseconds(db->snapshotMs)};
  sqlite3_stmt* select = db->PrepareOnce(query->sql);
  BindLiterals(select, queryParams);
  std::string sql = "INSERT INTO " + quoted + " VALUES (";
  for (int k = 1; k <= width; ++k) sql += (k > 1 ? ", ?" : "?") + std::to_string(k);
  sqlite3_stmt* insert = nullptr;
  try {
    insert = db->PrepareOnce(sql + ")");
  } catch (...) {
    sqlite3_finalize(select);
    throw;
  }
  sqlite3_progress_handler(
      db->db, 4096,
      [](void* p) -> int {
        auto* c = static_cast<Clock*>(p);
        if (c->reading && std::chrono::steady_clock::now() >= c->deadline) c->late = true;
        return c->reading && c->late ? 1 : 0;
      },
      &clock);
  long records = 0;
  int rc = SQLITE_DONE, written = SQLITE_DONE;
  for (;;) {
    clock.reading = true;
    rc = sqlite3_step(select);
    clock.reading = false;
    if (rc != SQLITE_ROW || ++records > kMaxResultRecords) break;
    for (int k = 0; k < width; ++k) sqlite3_bind_value(insert, k + 1, sqlite3_column_value(select, k));
    written = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (written != SQLITE_DONE) break;
  }
  sqlite3_progress_handler(db->db, 0, nullptr, nullptr);
  sqlite3_finalize(select);
  sqlite3_finalize(insert);
  if (clock.late || records > kMaxResultRecords) ThrowJet(3035, u"System resource exceeded.");
  if (written != SQLITE_DONE) db->Fail(written);
  if (rc != SQLITE_DONE) db->Fail(rc);
}

void RecordsetImpl::DropSnapshot() {
  if (snapshotTable.empty()) return;
  const std::u16string table = std::move(snapshotTable);
  snapshotTable.clear();
  if (!db || !db->db) return;
  db->DetachRow();
  // The statements and descriptions kept for the table go with it: no later one has its name.
  for (const std::string& text : snapshotTexts) {
    auto it = db->statements.find(text);
    if (it != db->statements.end()) {
      sqlite3_finalize(it->second);
      db->statements.erase(it);
    }
    db->fieldLists.erase(text);
  }
  snapshotTexts.clear();
  snapshotDdl.clear();
  snapshotColumns.clear();
  snapshotInTransaction = false;
  db->schemas.erase(Lower(table));
  if (db->lastSchema && db->lastSchema->name == table) db->lastSchema.reset();
  try {
    Run(*db, "DROP TABLE temp." + QuoteName(table));
  } catch (const JetError&) {
    // The connection lets the table go when it closes.
  }
}

void DatabaseImpl::Commit() {
  Exec("COMMIT");
  for (CDaoRecordset* rs : recordsets) rs->m_impl->snapshotInTransaction = false;
}

void DatabaseImpl::Rollback() {
  DetachRow();
  BeforeWrite();
  using ValuePtr = std::unique_ptr<sqlite3_value, decltype(&sqlite3_value_free)>;
  struct Kept {
    RecordsetImpl* recordset;
    std::vector<ValuePtr> values;  // rowid and fields, record after record
    int width;
  };
  std::vector<Kept> kept;
  for (CDaoRecordset* rs : recordsets) {
    RecordsetImpl& r = *rs->m_impl;
    if (r.snapshotTable.empty() || !r.snapshotInTransaction) continue;
    Kept k{&r, {}, 0};
    sqlite3_stmt* s = PrepareOnce("SELECT rowid, " + r.snapshotColumns + " FROM temp." + QuoteName(r.snapshotTable));
    k.width = sqlite3_column_count(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      for (int i = 0; i < k.width; ++i) {
        k.values.emplace_back(sqlite3_value_dup(sqlite3_column_value(s, i)), &sqlite3_value_free);
        if (!k.values.back()) {
          sqlite3_finalize(s);
          AfxThrowMemoryException();
        }
      }
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) Fail(rc);
    kept.push_back(std::move(k));
  }
  Exec("ROLLBACK");
  for (Kept& k : kept) {
    RecordsetImpl& r = *k.recordset;
    r.snapshotInTransaction = false;
    Run(*this, r.snapshotDdl);
    std::string insert = "INSERT INTO temp." + QuoteName(r.snapshotTable) + " (rowid, " + r.snapshotColumns + ") VALUES (";
    for (int i = 1; i <= k.width; ++i) insert += (i > 1 ? ", ?" : "?") + std::to_string(i);
    sqlite3_stmt* s = PrepareOnce(insert + ")");
    int rc = SQLITE_DONE;
    for (size_t row = 0; row + size_t(k.width) <= k.values.size() && rc == SQLITE_DONE; row += size_t(k.width)) {
      for (int i = 0; i < k.width; ++i) sqlite3_bind_value(s, i + 1, k.values[row + size_t(i)].get());
      rc = sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) Fail(rc);
    // Values read from the table before are read again.
    ++writeCount;
  }
}

}  // namespace nux::dao
