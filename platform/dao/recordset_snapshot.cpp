// Snapshots: the records of a join or of totals, which are no table's records, copied into a
// table of the connection's temporary database when the recordset opens (and again at
// Requery), and read, moved over and searched there as a dynaset's are. They cannot be
// updated; the table goes with the recordset.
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
  Detach(false);
  Unlist();
  keys.clear();
  DropAhead();
  prefetched = false;
  loadedPos = -1;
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
  try {
    Run(*db, "INSERT INTO " + quoted + " " + q.sql, &queryParams);
    if (sqlite3_changes64(db->db) > kMaxResultRecords) ThrowJet(3035, u"System resource exceeded.");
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
  db->schemas.erase(Lower(table));
  if (db->lastSchema && db->lastSchema->name == table) db->lastSchema.reset();
  try {
    Run(*db, "DROP TABLE temp." + QuoteName(table));
  } catch (const JetError&) {
    // The connection lets the table go when it closes.
  }
}

}  // namespace nux::dao
