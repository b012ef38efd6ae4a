// What the database, recordset and table definition classes share inside the layer: the open
// SQLite connection, its statement cache, table schemas and the conversion of errors.
#pragma once

#include <pthread.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "dao/dao.h"
#include "dao/jetsql.h"

namespace nux::dao {

struct ColumnSchema {
  std::u16string name;
  std::string declText;
  DeclInfo decl;
  bool notNull = false;
};

struct TableSchema {
  std::u16string name;  // as the database spells it
  std::vector<ColumnSchema> columns;
  int rowidAlias = -1;  // the INTEGER PRIMARY KEY column (the auto-increment field)
  bool autoIncrement = false;
  int Find(std::u16string_view column) const;  // without case; -1 when missing
};

// A column of a recordset: its name, its declared type, and its column in the table.
struct FieldDesc {
  std::u16string name;
  DeclInfo decl;
  int tableColumn = -1;
  bool sharedName = false;  // another field of the recordset has the same name (without case)
};

// A number no generation of any database's caches had before: what was kept under an older
// one is stale.
uint64_t NextGeneration();

// Kept with a translated Select: its prepared row-id query and its recordset's fields, valid
// while the database's generations are the ones they were made in.
struct PreparedForms {
  sqlite3_stmt* keys = nullptr;  // owned by the database's statement cache
  uint64_t keysGeneration = 0;
  std::shared_ptr<const std::vector<FieldDesc>> fields;
  uint64_t fieldsGeneration = 0;
};

// The name of the table that holds the password hash; it is not one of the user's tables.
inline constexpr const char* kAccessTable = "MSysAccess";

// The lock of a database: a thread that holds it may take it again (a call on a recordset made
// inside a call on its database). Taking it again costs a comparison, and taking it free one
// atomic exchange, so that the many short calls of a look-up (open, a few field values, close)
// spend little on it; a thread that finds it held sleeps until it is let go.
class DatabaseLock {
 public:
  void lock() {
    const pthread_t self = pthread_self();
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return;
    }
    int free = 0;
    if (!state_.compare_exchange_strong(free, 1, std::memory_order_acquire)) Wait();
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
  }
  bool try_lock() {
    const pthread_t self = pthread_self();
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return true;
    }
    int free = 0;
    if (!state_.compare_exchange_strong(free, 1, std::memory_order_acquire)) return false;
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
    return true;
  }
  void unlock() {
    if (--depth_ != 0) return;
    owner_.store(pthread_t(), std::memory_order_relaxed);
    if (state_.exchange(0, std::memory_order_release) == 2) state_.notify_one();
  }

 private:
  // Marks the lock as waited for and sleeps until it is free; taking it leaves the mark, so
  // that letting go wakes the next sleeper, if any.
  void Wait() {
    while (state_.exchange(2, std::memory_order_acquire) != 0) state_.wait(2, std::memory_order_relaxed);
  }

  std::atomic<int> state_{0};  // 0 free, 1 held, 2 held with threads (perhaps) sleeping on it
  // The holder's id, written only by the holder (and cleared before it lets go): a thread finds
  // its own id here only while it holds the lock. No thread has the id pthread_t().
  std::atomic<pthread_t> owner_{};
  unsigned depth_ = 0;  // touched only by the holder
};

struct RecordsetImpl;
// Reads the rest of a recordset's row ids when only its first was read (see RecordsetImpl);
// `uncached` while a statement of the cache is being handed out.
void CompleteKeys(RecordsetImpl& recordset, bool uncached);
// Copies the values of a recordset's first record out of the statement that read it, and
// resets that statement (see RecordsetImpl::liveRow).
void DetachRow(RecordsetImpl& recordset);

struct DatabaseImpl {
  CDaoDatabase* owner = nullptr;
  // Held by every call on the database and on its recordsets and table definitions: a
  // connection used from two threads at once serves one call after the other.
  mutable DatabaseLock mutex;
  sqlite3* db = nullptr;
  int lockFd = -1;
  std::u16string name;
  std::u16string connect;
  bool readOnly = false;
  bool exclusive = false;
  long recordsAffected = 0;
  uint64_t snapshots = 0;  // snapshots made so far: each one's table has a name of its own
  uint64_t writeCount = 0;  // every write through the layer counts; read values older than it are read again
  std::unordered_map<std::string, sqlite3_stmt*> statements;
  uint64_t statementsGeneration = NextGeneration();  // renewed when the statements are finalized
  uint64_t fieldsGeneration = NextGeneration();      // renewed when fieldLists is emptied
  std::unordered_map<std::u16string, std::shared_ptr<const Statement>> translations;
  std::unordered_map<std::u16string, std::shared_ptr<const Statement>> shapes;  // by ShapeOf
  // Statements whose one value is a string, known by the text around that string, so that
  // the next text of the shape needs no shaping: the look-ups of other ids.
  struct OneStringShape {
    std::u16string prefix;  // up to the string's opening quote, inclusive
    std::u16string suffix;  // from its closing quote
    char16_t quote = 0;
    char16_t mark = 0;
    std::shared_ptr<const Statement> statement;
  };
  std::vector<OneStringShape> oneStringShapes;
  size_t nextOneStringShape = 0;
  std::unordered_map<std::u16string, Criteria> criteria;
  std::unordered_map<std::u16string, std::shared_ptr<const TableSchema>> schemas;
  std::shared_ptr<const TableSchema> lastSchema;  // the one Schema returned last, while schemas holds it
  std::unordered_map<std::string, std::shared_ptr<const std::vector<FieldDesc>>> fieldLists;  // by row query
  std::vector<CDaoRecordset*> recordsets;  // the open ones, in no order
  // Open recordsets that have read only the first of their row ids. Every write on the
  // connection first reads the rest of them, so that each one's set stays the one its query
  // selected when it was opened.
  std::vector<RecordsetImpl*> pendingKeysets;
  // The look-up whose first record is still in the statement that read it (at most one): that
  // statement is not reset until the recordset has copied the record's values, which it does
  // before anything else runs a statement on the connection (DetachRow).
  RecordsetImpl* rowHolder = nullptr;
  void DetachRow() {
    if (rowHolder) nux::dao::DetachRow(*rowHolder);
  }
  // A database opened read-only and exclusively changes under no one: its reads share one
  // read transaction, held from the first look-up until a statement of Exec (a transaction of
  // the caller's own) or Close, instead of each statement beginning and ending its own.
  bool readHeld = false;
  void HoldRead() {
    if (readHeld || !readOnly || !exclusive || !db || !sqlite3_get_autocommit(db)) return;
    readHeld = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  void ReleaseRead() {
    DetachRow();
    if (!readHeld) return;
    readHeld = false;
    if (db && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  void BeforeWrite() {
    while (!pendingKeysets.empty()) CompleteKeys(*pendingKeysets.back(), true);
  }
  std::set<CDaoTableDef*> tableDefs;

  bool IsOpen() const { return db != nullptr; }
  void CheckOpen() const;      // "Object invalid or no longer set." when closed
  void CheckWritable() const;  // "Cannot update. Database or object is read-only."

  // A cached statement, reset and with its bindings cleared. Do not keep it across another
  // Prepare: the cache may be emptied when it grows. `forCriteria` reports unknown names as a
  // Find criteria's error.
  sqlite3_stmt* Prepare(const std::string& sql, bool forCriteria = false);
  // Prepare for a statement kept in `slot` too: while the cache holds it, it is found there
  // without looking its text up.
  sqlite3_stmt* PrepareKept(const std::string& sql, sqlite3_stmt*& slot, uint64_t& generation) {
    DetachRow();
    if (slot && generation == statementsGeneration && db) {
      sqlite3_reset(slot);  // its bindings were cleared by the one who used it last
      return slot;
    }
    slot = Prepare(sql);
    generation = statementsGeneration;
    return slot;
  }
  // A statement that is not cached (data definition); finalize it.
  sqlite3_stmt* PrepareOnce(const std::string& sql);
  // A translated statement and the values to bind to it.
  struct Prepared {
    std::shared_ptr<const Statement> statement;
    std::vector<Literal> params;
  };
  Prepared TranslateCached(std::u16string_view jetSql);
  // The same with the values put into `params`, whose room is reused. The statement is the
  // cache's own: copy it before the cache changes.
  const std::shared_ptr<const Statement>& TranslateCached(std::u16string_view jetSql, std::vector<Literal>& params);
  const Criteria& CriteriaCached(std::u16string_view table, std::u16string_view criteria);
  static bool IsCurrencyColumn(const void* context, std::u16string_view table, std::u16string_view column);
  std::shared_ptr<const TableSchema> Schema(std::u16string_view table);
  void SchemaChanged();
  void Exec(const std::string& sql);  // runs a statement without results, uncached

  // Turns an SQLite failure into the engine's error.
  [[noreturn]] void Fail(int rc, bool forCriteria = false) const;
  void Close();
  void FinalizeStatements();
};

// Runs a body and turns JetError into CDaoException.
template <typename F>
auto Guard(F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const JetError& e) {
    ThrowDaoError(e.code, CStringW(e.message.c_str()));
  }
}

// Guard that also holds the database's lock for the call (none when there is no database:
// an object that is not open fails in the body).
template <typename F>
auto Guard(const DatabaseImpl* database, F&& body) -> decltype(body()) {
  std::unique_lock<DatabaseLock> lock;
  if (database) lock = std::unique_lock<DatabaseLock>(database->mutex);
  return Guard(std::forward<F>(body));
}
template <typename F>
auto Guard(const CDaoDatabase* database, F&& body) -> decltype(body()) {
  return Guard(database ? database->Impl() : nullptr, std::forward<F>(body));
}

// Binds the values of a statement's text to its parameters ?1, ?2 ...
void BindLiterals(sqlite3_stmt* s, const std::vector<Literal>& params);
void BindLiterals(sqlite3_stmt* s, const std::vector<Literal>& params, size_t only);
// The same, with the first `utf8Count` texts bound as UTF-8 from `utf8`, which must outlive
// the bindings.
void BindLiterals(sqlite3_stmt* s, const std::vector<Literal>& params, std::string* utf8, size_t utf8Count);

// Values between SQLite and VARIANTs.
void ReadColumn(sqlite3_stmt* s, int column, const DeclInfo& decl, VARIANT& out);
void BindValue(sqlite3_stmt* s, int index, const VARIANT& value, const ColumnSchema* column);
// A value as a column of the declared type stores it: converted to the type (3421 when it
// cannot be), within the type's range (3349) and the text field's size (3163). A blob points
// into the value. Without a declaration the value's own type decides.
struct StoredValue {
  enum Kind { Null, Integer, Real, Text, Blob } kind = Null;
  int64_t integer = 0;
  double real = 0;
  std::u16string text;
  const void* blob = nullptr;
  size_t blobSize = 0;
};
StoredValue ForColumn(const VARIANT& value, const DeclInfo* decl);

// Registers the dialect's functions SQLite has no like of (FIRST, LAST, UCase, LCase, Format)
// on a connection (functions.cpp).
void RegisterDialectFunctions(sqlite3* db);

std::u16string Lower(std::u16string_view s);
bool SameName(std::u16string_view a, std::u16string_view b);

}  // namespace nux::dao
