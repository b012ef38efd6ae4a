// CDaoTableDef: new tables collected field by field and made by Append, and existing tables
// with their fields and indexes.
#include "base/codepage.h"
#include "dao/impl.h"

IMPLEMENT_DYNAMIC(CDaoTableDef, CObject)

namespace nux::dao {

// Holds an index as a table definition sees it: collected for a new table, or read back from the
// file. Fields are in key order. ignoreNulls and required are kept and reported, but IndexSql
// writes only the unique and primary flags.
struct IndexDef {
  std::u16string name;
  std::vector<std::pair<std::u16string, bool>> fields;  // name, descending
  bool primary = false;
  bool unique = false;
  bool ignoreNulls = false;
  bool required = false;
};

// Holds a field of a new table. It is kept until Append writes all the fields in one CREATE TABLE.
struct FieldDef {
  std::u16string name;
  short type = dbText;
  long size = 0;
  long attributes = 0;
  bool required = false;
};

// Holds the state behind one CDaoTableDef. While isNew is set, fields and indexes are collected in
// memory. Otherwise every call reads the file or changes it at once. Create and Open set db, and
// Close clears it.
struct TableDefImpl {
  DatabaseImpl* db = nullptr;
  bool open = false;
  bool isNew = false;
  std::u16string name;
  std::vector<FieldDef> fields;  // of a new table
  // Used only for a new table, like fields; an existing table's indexes are read from the file by
  // ReadIndexes on each call.
  std::vector<IndexDef> indexes;

  // Also fails once the database itself has closed, even though this definition was never closed.
  void CheckOpen() const {
    if (!open || !db || !db->IsOpen()) ThrowJet(kErrObjectInvalid, u"Object invalid or no longer set.");
  }

  // SQLite index names are unique in the file: the table's name goes in front, and a primary
  // index is marked so that it reads back as one.
  std::string IndexName(const IndexDef& index) const {
    // A primary index named ByDate on table Orders is stored as "Orders:ByDate:primary".
    return QuoteName(name + u":" + index.name + (index.primary ? u":primary" : u""));
  }

  // Produces a statement of the form CREATE UNIQUE INDEX "T:PK:primary" ON "T" ("ID" ASC); a
  // primary index is always made unique.
  std::string IndexSql(const IndexDef& index) const {
    std::string list;
    for (auto& f : index.fields) list += (list.empty() ? "" : ", ") + QuoteName(f.first) + (f.second ? " DESC" : " ASC");
    return std::string("CREATE ") + (index.unique || index.primary ? "UNIQUE " : "") + "INDEX " + IndexName(index) +
           " ON " + QuoteName(name) + " (" + list + ")";
  }

  // Indexes of an existing table, read back from the file.
  std::vector<IndexDef> ReadIndexes() {
    std::vector<IndexDef> out;
    auto schema = db->Schema(name);
    // SQLite lists no index for a row id alias, so that field is reported first as a primary,
    // unique, required index named after it.
    if (schema->rowidAlias >= 0) {
      IndexDef key;
      key.name = schema->columns[size_t(schema->rowidAlias)].name;
      key.fields.push_back({key.name, false});
      key.primary = key.unique = key.required = true;
      out.push_back(key);
    }
    // In the rows of index_list, column 1 is the index name and column 2 is its unique flag.
    sqlite3_stmt* s = db->PrepareOnce("PRAGMA index_list(" + QuoteName(schema->name) + ")");
    std::vector<std::pair<std::string, bool>> list;
    while (sqlite3_step(s) == SQLITE_ROW) {
      list.push_back({reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), sqlite3_column_int(s, 2) != 0});
    }
    sqlite3_finalize(s);
    for (auto& entry : list) {
      IndexDef index;
      std::u16string full = nux::FromUtf8(entry.first);
      // The prefix is compared in lower case. "orders:ByDate:primary" on table Orders gives
      // ByDate, marked primary. A name without the prefix, such as SQLite's own automatic indexes,
      // is kept whole.
      std::u16string prefix = Lower(schema->name) + u":";
      index.name = full;
      if (Lower(full).rfind(prefix, 0) == 0) index.name = full.substr(prefix.size());
      const std::u16string mark = u":primary";
      // The name must be longer than the mark, so stripping the mark never leaves an empty name.
      if (index.name.size() > mark.size() && index.name.compare(index.name.size() - mark.size(), mark.size(), mark) == 0) {
        index.name.resize(index.name.size() - mark.size());
        index.primary = true;
      }
      index.unique = entry.second;
      sqlite3_stmt* info = db->PrepareOnce("PRAGMA index_xinfo(" + QuoteName(full) + ")");
      while (sqlite3_step(info) == SQLITE_ROW) {
        // In the rows of index_xinfo, column 5 flags key columns, column 2 is the column name
        // (null for the row id or an expression) and column 3 is the descending flag.
        if (sqlite3_column_int(info, 5) == 0) continue;  // not a key column
        const unsigned char* column = sqlite3_column_text(info, 2);
        if (!column) continue;
        index.fields.push_back({nux::FromUtf8(reinterpret_cast<const char*>(column)), sqlite3_column_int(info, 3) != 0});
      }
      sqlite3_finalize(info);
      out.push_back(std::move(index));
    }
    return out;
  }
};

}  // namespace nux::dao

using nux::dao::FieldDef;
using nux::dao::Guard;
using nux::dao::IndexDef;
using nux::dao::TableDefImpl;
using nux::dao::ThrowJet;

CDaoIndexInfo::~CDaoIndexInfo() {
  // The array is freed only when it is flagged as owned, which is how GetIndexInfo leaves it.
  if (m_bCleanupFieldInfo) delete[] m_pFieldInfos;
}

CDaoTableDef::CDaoTableDef(CDaoDatabase* pDatabase) : m_pDatabase(pDatabase), m_impl(std::make_unique<TableDefImpl>()) {}

CDaoTableDef::~CDaoTableDef() { Close(); }

// Starts a new table in memory; nothing is written until Append. The second, third and fourth
// arguments are ignored. The definition is registered in the database's tableDefs until Close
// removes it.
void CDaoTableDef::Create(LPCWSTR lpszName, long, LPCWSTR, LPCWSTR) {
  Close();
  Guard(m_pDatabase, [&] {
    TableDefImpl& t = *m_impl;
    if (!m_pDatabase || !m_pDatabase->IsOpen()) ThrowJet(nux::dao::kErrObjectInvalid, u"Object invalid or no longer set.");
    t.db = m_pDatabase->Impl();
    t.name = lpszName ? lpszName : u"";
    if (t.name.empty()) ThrowJet(nux::dao::kErrInvalidArgument, u"Invalid argument.");
    t.isNew = true;
    t.open = true;
    t.fields.clear();
    t.indexes.clear();
    t.db->tableDefs.insert(this);
  });
}

// The name is kept as the database's schema spells it, not as it was passed.
void CDaoTableDef::Open(LPCWSTR lpszName) {
  Close();
  Guard(m_pDatabase, [&] {
    TableDefImpl& t = *m_impl;
    if (!m_pDatabase || !m_pDatabase->IsOpen()) ThrowJet(nux::dao::kErrObjectInvalid, u"Object invalid or no longer set.");
    t.db = m_pDatabase->Impl();
    auto schema = t.db->Schema(lpszName ? lpszName : u"");
    t.name = schema->name;
    t.isNew = false;
    t.open = true;
    t.db->tableDefs.insert(this);
  });
}

// Takes the database's lock only while attached; a definition that is already closed has no db and
// is simply reset.
void CDaoTableDef::Close() {
  TableDefImpl& t = *m_impl;
  std::unique_lock<nux::dao::DatabaseLock> lock;
  if (t.db) lock = std::unique_lock<nux::dao::DatabaseLock>(t.db->mutex);
  if (t.db) t.db->tableDefs.erase(this);
  t.db = nullptr;
  t.open = false;
  t.isNew = false;
  t.fields.clear();
  t.indexes.clear();
}

BOOL CDaoTableDef::IsOpen() const { return m_impl->open; }

CStringW CDaoTableDef::GetName() { return CStringW(m_impl->name.c_str()); }

void CDaoTableDef::CreateField(LPCWSTR lpszName, short nType, long lSize, long lAttributes) {
  CDaoFieldInfo info;
  info.m_strName = lpszName;
  info.m_nType = nType;
  info.m_lSize = lSize;
  info.m_lAttributes = lAttributes;
  CreateField(info);
}

// For a new table, the field is added to the list, and a second field of the same name is refused
// with 3191. For an existing table, an ALTER TABLE ADD COLUMN runs at once, and auto-increment
// fields are refused.
void CDaoTableDef::CreateField(CDaoFieldInfo& info) {
  Guard(m_impl->db, [&] {
    TableDefImpl& t = *m_impl;
    t.CheckOpen();
    FieldDef f;
    f.name = info.m_strName.GetString();
    f.type = info.m_nType;
    f.size = info.m_lSize;
    f.attributes = info.m_lAttributes;
    f.required = info.m_bRequired != FALSE;
    if (f.name.empty()) ThrowJet(nux::dao::kErrInvalidArgument, u"Invalid argument.");
    // The declaration is built only for the checks it makes and is then discarded.
    nux::dao::ColumnDecl(f.type, f.size, false);  // checks the type
    bool autoIncrement = (f.attributes & dbAutoIncrField) != 0;
    // Auto-increment is allowed only on a Long field.
    if (autoIncrement && f.type != dbLong) ThrowJet(nux::dao::kErrInvalidArgument, u"Invalid argument.");
    if (t.isNew) {
      for (const FieldDef& other : t.fields) {
        if (nux::dao::SameName(other.name, f.name)) ThrowJet(3191, u"Cannot define field more than once.");
      }
      t.fields.push_back(f);
      return;
    }
    t.db->CheckWritable();
    if (autoIncrement) ThrowJet(nux::dao::kErrInvalidArgument, u"Invalid argument.");
    t.db->SchemaChanged();
    t.db->Exec("ALTER TABLE " + nux::dao::QuoteName(t.name) + " ADD COLUMN " + nux::dao::QuoteName(f.name) + " " +
               nux::dao::ColumnDecl(f.type, f.size, false));
  });
}

// An index needs a name and at least one field. Names must be unique, and there may be only one
// primary index. For a new table, the fields must be among those collected so far; for an existing
// table, among its columns, and the index is created at once.
void CDaoTableDef::CreateIndex(CDaoIndexInfo& info) {
  Guard(m_impl->db, [&] {
    TableDefImpl& t = *m_impl;
    t.CheckOpen();
    IndexDef index;
    index.name = info.m_strName.GetString();
    index.primary = info.m_bPrimary != FALSE;
    index.unique = info.m_bUnique != FALSE;
    index.ignoreNulls = info.m_bIgnoreNulls != FALSE;
    index.required = info.m_bRequired != FALSE;
    if (index.name.empty() || info.m_nFields <= 0 || !info.m_pFieldInfos) {
      ThrowJet(nux::dao::kErrInvalidArgument, u"Invalid argument.");
    }
    for (short i = 0; i < info.m_nFields; ++i) {
      index.fields.push_back({info.m_pFieldInfos[i].m_strName.GetString(), info.m_pFieldInfos[i].m_bDescending != FALSE});
    }
    // For an existing table, this list includes the row id's own primary index, so a second
    // primary is refused with 3283 on a table with an integer key.
    std::vector<IndexDef> existing = t.isNew ? t.indexes : t.ReadIndexes();
    for (const IndexDef& other : existing) {
      if (nux::dao::SameName(other.name, index.name)) ThrowJet(3284, u"Index already exists.");
      if (index.primary && other.primary) ThrowJet(3283, u"Primary key already exists.");
    }
    if (t.isNew) {
      for (auto& f : index.fields) {
        bool known = false;
        for (const FieldDef& field : t.fields) known = known || nux::dao::SameName(field.name, f.first);
        if (!known) ThrowJet(nux::dao::kErrItemNotFound, u"Item not found in this collection.");
      }
      t.indexes.push_back(std::move(index));
      return;
    }
    t.db->CheckWritable();
    auto schema = t.db->Schema(t.name);
    for (auto& f : index.fields) {
      if (schema->Find(f.first) < 0) ThrowJet(nux::dao::kErrItemNotFound, u"Item not found in this collection.");
    }
    t.db->SchemaChanged();
    t.db->Exec(t.IndexSql(index));
  });
}

// For a new table, the index is removed from the list. For an existing table, it is dropped in the
// file under the name IndexName rebuilds from the name read back.
void CDaoTableDef::DeleteIndex(LPCWSTR lpszName) {
  Guard(m_impl->db, [&] {
    TableDefImpl& t = *m_impl;
    t.CheckOpen();
    std::u16string name = lpszName ? lpszName : u"";
    if (t.isNew) {
      for (size_t i = 0; i < t.indexes.size(); ++i) {
        if (nux::dao::SameName(t.indexes[i].name, name)) {
          t.indexes.erase(t.indexes.begin() + long(i));
          return;
        }
      }
      ThrowJet(nux::dao::kErrItemNotFound, u"Item not found in this collection.");
    }
    t.db->CheckWritable();
    for (const IndexDef& index : t.ReadIndexes()) {
      if (nux::dao::SameName(index.name, name)) {
        t.db->SchemaChanged();
        t.db->Exec("DROP INDEX " + t.IndexName(index));
        return;
      }
    }
    ThrowJet(nux::dao::kErrItemNotFound, u"Item not found in this collection.");
  });
}

// Creates the table and then its indexes inside a savepoint, so an index that fails leaves no
// table behind. Afterwards the definition stays open as an existing table.
void CDaoTableDef::Append() {
  Guard(m_impl->db, [&] {
    TableDefImpl& t = *m_impl;
    t.CheckOpen();
    if (!t.isNew) ThrowJet(3219, u"Invalid operation.");
    t.db->CheckWritable();
    if (t.fields.empty()) ThrowJet(3264, u"No field defined--cannot append TableDef or Index.");
    std::string columns;
    for (const FieldDef& f : t.fields) {
      bool autoIncrement = (f.attributes & dbAutoIncrField) != 0;
      columns += (columns.empty() ? "" : ", ") + nux::dao::QuoteName(f.name) + " " +
                 nux::dao::ColumnDecl(f.type, f.size, autoIncrement) + (f.required && !autoIncrement ? " NOT NULL" : "");
    }
    t.db->SchemaChanged();
    t.db->Exec("SAVEPOINT nux_append");
    try {
      t.db->Exec("CREATE TABLE " + nux::dao::QuoteName(t.name) + " (" + columns + ")");
      for (const IndexDef& index : t.indexes) {
        // The primary index of the auto-increment field is the table's row id itself.
        if (index.primary && index.fields.size() == 1) {
          bool onKey = false;
          for (const FieldDef& f : t.fields) {
            onKey = onKey || ((f.attributes & dbAutoIncrField) && nux::dao::SameName(f.name, index.fields[0].first));
          }
          if (onKey) continue;
        }
        t.db->Exec(t.IndexSql(index));
      }
      t.db->Exec("RELEASE nux_append");
    } catch (...) {
      // The rollback runs straight through sqlite3_exec and its result is not checked, so the
      // error already thrown is the one that reaches the caller.
      sqlite3_exec(t.db->db, "ROLLBACK TO nux_append; RELEASE nux_append", nullptr, nullptr, nullptr);
      t.db->SchemaChanged();
      throw;
    }
    t.db->SchemaChanged();
    // From here on, every call reads the table from the file.
    t.isNew = false;
    t.fields.clear();
    t.indexes.clear();
  });
}

// Counts the collected fields for a new table, or the table's columns otherwise.
short CDaoTableDef::GetFieldCount() {
  return Guard(m_impl->db, [&] {
    TableDefImpl& t = *m_impl;
    t.CheckOpen();
    return short(t.isNew ? t.fields.size() : t.db->Schema(t.name)->columns.size());
  });
}

void CDaoTableDef::GetFieldInfo(int nIndex, CDaoFieldInfo& info, DWORD) {
  Guard(m_impl->db, [&] {
    TableDefImpl& t = *m_impl;
    t.CheckOpen();
    if (t.isNew) {
      if (nIndex < 0 || size_t(nIndex) >= t.fields.size()) ThrowJet(nux::dao::kErrItemNotFound, u"Item not found in this collection.");
      const FieldDef& f = t.fields[size_t(nIndex)];
      info.m_strName = f.name.c_str();
      info.m_nType = f.type;
      // A text field with no size reports 255. Other types report the size ParseDecl finds in the
      // declaration that ColumnDecl writes for them.
      info.m_lSize = f.type == dbText ? (f.size > 0 ? f.size : 255) : nux::dao::ParseDecl(nux::dao::ColumnDecl(f.type, f.size, false)).size;
      info.m_lAttributes = f.attributes;
      info.m_bRequired = f.required;
    } else {
      auto schema = t.db->Schema(t.name);
      if (nIndex < 0 || size_t(nIndex) >= schema->columns.size()) ThrowJet(nux::dao::kErrItemNotFound, u"Item not found in this collection.");
      const nux::dao::ColumnSchema& c = schema->columns[size_t(nIndex)];
      info.m_strName = c.name.c_str();
      // A column with no recognised type reports as text.
      info.m_nType = c.decl.dbType ? c.decl.dbType : short(dbText);
      info.m_lSize = c.decl.size;
      bool key = nIndex == schema->rowidAlias;
      // Text and memo fields are variable-length and all others fixed. The row id field of an
      // auto-increment table is auto-increment, and every other field is updatable.
      info.m_lAttributes = (info.m_nType == dbText || info.m_nType == dbMemo ? dbVariableField : dbFixedField) |
                           (key && schema->autoIncrement ? dbAutoIncrField : dbUpdatableField);
      info.m_bRequired = c.notNull;
    }
    info.m_nOrdinalPosition = short(nIndex);
    info.m_bAllowZeroLength = info.m_nType == dbText || info.m_nType == dbMemo;
  });
}

// Fills a probe for each position in turn and, on a match, fills info from that position.
void CDaoTableDef::GetFieldInfo(LPCWSTR lpszName, CDaoFieldInfo& info, DWORD options) {
  short count = GetFieldCount();
  for (short i = 0; i < count; ++i) {
    CDaoFieldInfo probe;
    GetFieldInfo(i, probe, options);
    if (nux::dao::SameName(probe.m_strName.GetString(), lpszName ? lpszName : u"")) {
      GetFieldInfo(i, info, options);
      return;
    }
  }
  nux::dao::ThrowDaoError(nux::dao::kErrItemNotFound, u"Item not found in this collection.");
}

short CDaoTableDef::GetIndexCount() {
  return Guard(m_impl->db, [&] {
    TableDefImpl& t = *m_impl;
    t.CheckOpen();
    return short(t.isNew ? t.indexes.size() : t.ReadIndexes().size());
  });
}

// Frees the caller's array if it owns one, then allocates at least one element and flags it owned
// so that CDaoIndexInfo's destructor frees it.
void CDaoTableDef::GetIndexInfo(int nIndex, CDaoIndexInfo& info, DWORD) {
  Guard(m_impl->db, [&] {
    TableDefImpl& t = *m_impl;
    t.CheckOpen();
    std::vector<IndexDef> indexes = t.isNew ? t.indexes : t.ReadIndexes();
    if (nIndex < 0 || size_t(nIndex) >= indexes.size()) ThrowJet(nux::dao::kErrItemNotFound, u"Item not found in this collection.");
    const IndexDef& index = indexes[size_t(nIndex)];
    if (info.m_bCleanupFieldInfo) delete[] info.m_pFieldInfos;
    info.m_strName = index.name.c_str();
    info.m_nFields = short(index.fields.size());
    info.m_pFieldInfos = new CDaoIndexFieldInfo[index.fields.size() ? index.fields.size() : 1];
    info.m_bCleanupFieldInfo = TRUE;
    for (size_t i = 0; i < index.fields.size(); ++i) {
      info.m_pFieldInfos[i].m_strName = index.fields[i].first.c_str();
      info.m_pFieldInfos[i].m_bDescending = index.fields[i].second;
    }
    info.m_bPrimary = index.primary;
    // A primary index always reports as unique, whatever flag was read back.
    info.m_bUnique = index.unique || index.primary;
    info.m_bClustered = FALSE;
    info.m_bIgnoreNulls = index.ignoreNulls;
    info.m_bRequired = index.required;
    info.m_bForeign = FALSE;
  });
}

// Each index in turn is written into info until a name matches; when none does, info is left
// holding the last index read before the error.
void CDaoTableDef::GetIndexInfo(LPCWSTR lpszName, CDaoIndexInfo& info, DWORD options) {
  short count = GetIndexCount();
  for (short i = 0; i < count; ++i) {
    GetIndexInfo(i, info, options);
    if (nux::dao::SameName(info.m_strName.GetString(), lpszName ? lpszName : u"")) return;
  }
  nux::dao::ThrowDaoError(nux::dao::kErrItemNotFound, u"Item not found in this collection.");
}

// Gives 0 for a table not yet appended; otherwise the count(*) of the table's rows, narrowed to
// long.
long CDaoTableDef::GetRecordCount() {
  return Guard(m_impl->db, [&] {
    TableDefImpl& t = *m_impl;
    t.CheckOpen();
    if (t.isNew) return 0L;
    sqlite3_stmt* s = t.db->Prepare("SELECT count(*) FROM " + nux::dao::QuoteName(t.name));
    long n = sqlite3_step(s) == SQLITE_ROW ? long(sqlite3_column_int64(s, 0)) : 0;
    sqlite3_reset(s);
    return n;
  });
}
