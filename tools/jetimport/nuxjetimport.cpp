// nuxjetimport SOURCE DEST: reads the Jet database file SOURCE through Debian's mdbtools library
// and writes every user table into DEST, a new SQLite database laid out as the database layer
// lays out its own (the tables and indexes are made through CDaoTableDef), with each value
// stored as the layer stores its column's type. The rows are read from the file's own pages:
// the row's null mask tells NULL from the empty text, and memo and OLE values are followed over
// every page they span. See dao/jetimport.h for the arguments and the exit status.
//
// What the file claims is checked before it is believed: the file is a whole number of pages,
// each table holds as many rows as its definition says, every value lies inside its page, and
// anything the library says on standard error is a failure. A file damaged so that the library
// itself loops is stopped as soon as the library warns about it, else by a watchdog; a crash of
// the library ends the program with one line too. Every failure removes DEST. The asking side
// still bounds the time and memory of the program, which is what stops anything else.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/codepage.h"
#include "base/textcase.h"
#include "dao/dao.h"
#include "dao/jetimport.h"
#include "dao/jetsql.h"
#include "jetvalues.h"

// The library's header declares C functions around glib; it is included last so that its
// macros touch nothing of ours.
#include <mdbtools.h>

namespace {

using nux::jetimport::LongValueHeader;

struct Failure {
  std::string why;
};

[[noreturn]] void Fail(std::string why) { throw Failure{std::move(why)}; }

// ---- the watchdog and the library's error output ------------------------------------------

int g_stderr = 2;                 // this program's own error output while the library's is captured
char g_dest[4096];                // DEST, removed when the program is stopped from outside its work
volatile sig_atomic_t g_destMade = 0;
std::atomic<bool> g_ending{false};  // the first to set it writes the one line and ends the program

[[noreturn]] void EndNow(const char* text, size_t length) {
  if (g_ending.exchange(true)) {
    for (;;) ::pause();  // another thread is ending the program
  }
  ssize_t ignored = ::write(g_stderr, text, length);
  (void)ignored;
  if (g_destMade) ::unlink(g_dest);
  _exit(nux::dao::kJetImportFailed);
}

void OnWatchdog(int) {
  static const char text[] = "reading the file took too long (the file is damaged)\n";
  EndNow(text, sizeof text - 1);
}

// A crash inside the library (a damaged file can lead it anywhere) still ends with one line,
// the failure status and no half-written DEST.
void OnCrash(int signal) {
  // Put together by hand: a signal handler may not call the formatting functions.
  char text[96] = "the reader crashed on the file (signal ";
  size_t n = std::strlen(text);
  if (signal >= 10) text[n++] = char('0' + signal / 10 % 10);
  text[n++] = char('0' + signal % 10);
  for (const char* tail = "; the file is damaged)\n"; *tail;) text[n++] = *tail++;
  EndNow(text, n);
}

void CatchCrashes() {
  static char altStack[1 << 16];
  stack_t stack = {};
  stack.ss_sp = altStack;
  stack.ss_size = sizeof altStack;
  ::sigaltstack(&stack, nullptr);
  struct sigaction action = {};
  action.sa_handler = OnCrash;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::sigaction(signal, &action, nullptr);
}

// Sends the library's output on standard error (and standard output) into a temporary file, so that whatever it says
// is a failure with its first line as the reason. The library says most where a damaged file
// makes it loop (a warning for every turn), so a watcher ends the program as soon as it has
// spoken and the work has not stopped by itself soon after.
class CapturedErrors {
 public:
  CapturedErrors() {
    file_ = std::tmpfile();
    if (!file_) Fail("no temporary file for the reader's messages");
    std::fflush(stderr);
    std::fflush(stdout);
    g_stderr = ::dup(2);
    stdout_ = ::dup(1);
    ::dup2(fileno(file_), 2);
    ::dup2(fileno(file_), 1);  // the library dumps pages on standard output where it is lost
    watcher_ = std::thread([this] { Watch(); });
  }
  ~CapturedErrors() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    watcher_.join();
    std::fflush(stderr);
    std::fflush(stdout);
    if (stdout_ >= 0) {
      ::dup2(stdout_, 1);
      ::close(stdout_);
    }
    if (g_stderr != 2) {
      ::dup2(g_stderr, 2);
      ::close(g_stderr);
      g_stderr = 2;
    }
    std::fclose(file_);
  }
  // Fails with the library's first line when it has said anything.
  void Check() {
    std::fflush(stderr);
    std::fflush(stdout);
    const std::string first = FirstLine();
    if (!first.empty()) Fail("the reader reported: " + first);
  }

 private:
  std::string FirstLine() {
    struct stat info;
    if (::fstat(fileno(file_), &info) != 0 || info.st_size == 0) return {};
    char text[512] = {};
    const ssize_t got = ::pread(fileno(file_), text, sizeof text - 1, 0);
    std::string line(text, got > 0 ? size_t(got) : 0);
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line.empty() ? "(an empty line)" : line;
  }
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    int spoken = 0;  // turns since the library spoke
    while (!wake_.wait_for(lock, std::chrono::milliseconds(25), [this] { return done_; })) {
      struct stat info;
      if (::fstat(fileno(file_), &info) != 0 || info.st_size == 0) continue;
      if (++spoken < 8) continue;
      const std::string text = "the reader reported: " + FirstLine() + "\n";
      EndNow(text.data(), text.size());
    }
  }

  std::FILE* file_ = nullptr;
  int stdout_ = -1;
  std::thread watcher_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
};

// ---- the file's header ---------------------------------------------------------------------

struct FileFacts {
  int version = 0;  // 0 Jet 3, 1 Jet 4, 2 and up the later format
  size_t pageSize = 0;
  uint64_t size = 0;
};

FileFacts CheckFile(const char* path) {
  FileFacts facts;
  struct stat info;
  if (::stat(path, &info) != 0) Fail(std::string("cannot read the file: ") + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) Fail("not a file");
  std::FILE* f = std::fopen(path, "rb");
  if (!f) Fail(std::string("cannot read the file: ") + std::strerror(errno));
  unsigned char head[0x20] = {};
  const size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  static const unsigned char magic[4] = {0x00, 0x01, 0x00, 0x00};
  if (got < sizeof head || std::memcmp(head, magic, 4) != 0 ||
      (std::memcmp(head + 4, "Standard Jet DB", 15) != 0 && std::memcmp(head + 4, "Standard ACE DB", 15) != 0)) {
    Fail("not a Jet database file");
  }
  facts.version = head[0x14];
  facts.pageSize = facts.version == 0 ? 2048 : 4096;
  facts.size = uint64_t(info.st_size);
  if (facts.size % facts.pageSize != 0) {
    Fail("the file is " + std::to_string(facts.size) + " bytes, not a whole number of " +
         std::to_string(facts.pageSize) + "-byte pages (it is cut short or damaged)");
  }
  // The format holds at most 2 GB (4 GB where the later format counts pages further).
  if (facts.size < 2 * facts.pageSize || facts.size > (uint64_t(4) << 30)) {
    Fail("the file's size (" + std::to_string(facts.size) + " bytes) is not that of a Jet database");
  }
  return facts;
}

// ---- tables and their definitions ----------------------------------------------------------

struct Column {
  MdbColumn* jet = nullptr;
  std::u16string name;
  short dbType = dbText;
  long size = 0;
  bool autoIncrement = false;
};

struct Index {
  std::u16string name;
  bool primary = false;
  bool unique = false;
  bool ignoreNulls = false;
  bool required = false;
  std::vector<std::pair<size_t, bool>> keys;  // column, descending
};

struct Table {
  MdbTableDef* jet = nullptr;
  std::u16string name;
  std::vector<Column> columns;
  std::vector<Index> indexes;
};

std::u16string Name(const char* utf8) { return nux::FromUtf8(utf8); }

bool IsUserTable(MdbCatalogEntry* entry) {
  if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry)) return false;
  const char* name = entry->object_name;
  if (name[0] == '~' || name[0] == '\0') return false;  // the engine's temporary tables
  return g_ascii_strncasecmp(name, "MSys", 4) != 0;
}

short LayerType(const MdbColumn* col, bool jet3, long& size, const std::u16string& table) {
  size = 0;
  switch (col->col_type) {
    case MDB_BOOL: return dbBoolean;
    case MDB_BYTE: return dbByte;
    case MDB_INT: return dbInteger;
    case MDB_LONGINT: return dbLong;
    case MDB_MONEY: return dbCurrency;
    case MDB_FLOAT: return dbSingle;
    case MDB_DOUBLE: return dbDouble;
    case MDB_DATETIME: return dbDate;
    case MDB_BINARY: return dbBinary;
    case MDB_TEXT:
      // The definition counts bytes: one a character in Jet 3, two in Jet 4.
      size = jet3 ? col->col_size : col->col_size / 2;
      return dbText;
    case MDB_OLE: return dbLongBinary;
    case MDB_MEMO: return dbMemo;
    case MDB_REPID: return dbGUID;
    // The layer has no decimal type: a Decimal column holds doubles, whole numbers exactly.
    case MDB_NUMERIC: return dbDouble;
    default:
      Fail("column " + nux::ToUtf8(table) + "." + col->name + " has a type this program cannot read (" +
           std::to_string(col->col_type) + ")");
  }
}

Table ReadDefinition(MdbCatalogEntry* entry, bool jet3, CapturedErrors& errors) {
  Table t;
  t.name = Name(entry->object_name);
  t.jet = mdb_read_table(entry);
  errors.Check();
  if (!t.jet) Fail("cannot read the definition of table " + std::string(entry->object_name));
  if (!mdb_read_columns(t.jet) || t.jet->num_cols == 0 || t.jet->num_cols > MDB_MAX_COLS) {
    errors.Check();
    Fail("cannot read the columns of table " + std::string(entry->object_name));
  }
  mdb_read_indices(t.jet);
  errors.Check();
  for (unsigned i = 0; i < t.jet->num_cols; ++i) {
    MdbColumn* col = static_cast<MdbColumn*>(g_ptr_array_index(t.jet->columns, i));
    Column c;
    c.jet = col;
    c.name = Name(col->name);
    c.dbType = LayerType(col, jet3, c.size, t.name);
    t.columns.push_back(c);
  }
  if (t.jet->indices) {
    for (unsigned i = 0; i < t.jet->indices->len; ++i) {
      MdbIndex* idx = static_cast<MdbIndex*>(g_ptr_array_index(t.jet->indices, i));
      if (idx->index_type == 2) continue;  // the other side of a relationship, not an index of this table
      Index index;
      index.name = Name(idx->name);
      index.primary = idx->index_type == 1;
      index.unique = (idx->flags & MDB_IDX_UNIQUE) != 0;
      index.ignoreNulls = (idx->flags & MDB_IDX_IGNORENULLS) != 0;
      index.required = (idx->flags & MDB_IDX_REQUIRED) != 0;
      if (idx->num_keys == 0 || idx->num_keys > MDB_MAX_IDX_COLS) Fail("index " + std::string(idx->name) + " is damaged");
      for (unsigned k = 0; k < idx->num_keys; ++k) {
        const int column = idx->key_col_num[k] - 1;
        if (column < 0 || unsigned(column) >= t.jet->num_cols) Fail("index " + std::string(idx->name) + " is damaged");
        index.keys.push_back({size_t(column), idx->key_col_order[k] == MDB_DESC});
      }
      t.indexes.push_back(std::move(index));
    }
  }
  // An AutoNumber field that is the whole primary key is the table's row id, as the layer makes
  // an auto-increment field.
  for (const Index& index : t.indexes) {
    if (!index.primary || index.keys.size() != 1) continue;
    Column& c = t.columns[index.keys[0].first];
    if (c.jet->is_long_auto && c.dbType == dbLong) c.autoIncrement = true;
  }
  return t;
}

// ---- rows ----------------------------------------------------------------------------------

// A value as it is written: NULL, a whole number, a real, a text (UTF-8), bytes.
struct Bytes {
  std::string data;
};
using Value = std::variant<std::monostate, int64_t, double, std::string, Bytes>;
using Row = std::vector<Value>;

struct Reader {
  MdbHandle* mdb = nullptr;
  FileFacts facts;
  bool jet3 = false;
  unsigned codePage = 0;
  uint64_t budget = 0;  // bytes of values still allowed

  void Spend(size_t bytes) {
    if (bytes > budget) Fail("the file claims more data than it can hold (it is damaged)");
    budget -= bytes;
  }

  // A memo or OLE value: inline, in one row of another page, or in a chain of rows.
  std::string LongValue(const unsigned char* p, size_t n, const std::u16string& table) {
    const auto header = nux::jetimport::DecodeLongValueHeader(p, n);
    if (!header) Fail("a long value of table " + nux::ToUtf8(table) + " is damaged");
    if (header->length > facts.size) Fail("a long value of table " + nux::ToUtf8(table) + " is longer than the file");
    Spend(header->length);
    std::string out;
    if (header->length == 0) return out;
    if (header->kind == LongValueHeader::Inline) {
      out.assign(reinterpret_cast<const char*>(p + 12), header->length);
      return out;
    }
    out.reserve(header->length);
    uint32_t pageRow = header->pageRow;
    const uint64_t pages = facts.size / facts.pageSize;
    std::set<uint32_t> visited;  // a row met twice is a chain in a circle
    while (out.size() < header->length) {
      if (pageRow == 0 || !visited.insert(pageRow).second) {
        Fail("a long value of table " + nux::ToUtf8(table) + " is damaged");
      }
      void* buf = nullptr;
      int off = 0;
      size_t len = 0;
      if ((pageRow >> 8) >= pages || mdb_find_pg_row(mdb, int(pageRow), &buf, &off, &len) != 0 || !buf) {
        Fail("a long value of table " + nux::ToUtf8(table) + " points outside the file");
      }
      const size_t start = size_t(off) & 0x1FFF;
      if (start + len > facts.pageSize || len == 0) Fail("a long value of table " + nux::ToUtf8(table) + " is damaged");
      const unsigned char* row = static_cast<const unsigned char*>(buf) + start;
      if (header->kind == LongValueHeader::OnePage) {
        if (len < header->length) Fail("a long value of table " + nux::ToUtf8(table) + " is damaged");
        out.assign(reinterpret_cast<const char*>(row), header->length);
        return out;
      }
      if (len < 4) Fail("a long value of table " + nux::ToUtf8(table) + " is damaged");
      const uint32_t next = uint32_t(row[0]) | uint32_t(row[1]) << 8 | uint32_t(row[2]) << 16 | uint32_t(row[3]) << 24;
      const size_t take = std::min(len - 4, size_t(header->length) - out.size());
      out.append(reinterpret_cast<const char*>(row + 4), take);
      pageRow = next;
    }
    return out;
  }

  std::string Text(const unsigned char* p, size_t n, const std::u16string& table, const std::u16string& column) {
    std::string text;
    if (!jet3) {
      nux::jetimport::DecodeUnicodeTextUtf8(p, n, text);
      return text;
    }
    bool ok = true;
    const std::u16string wide = nux::jetimport::DecodeCodePageText(p, n, codePage, ok);
    if (!ok) {
      Fail("the text of " + nux::ToUtf8(table) + "." + nux::ToUtf8(column) + " is not in the file's code page " +
           std::to_string(codePage));
    }
    return nux::ToUtf8(wide);
  }

  // Decode into the value of the row read before, whose text keeps its room for this one.
  void DecodeInto(const Table& t, const Column& c, const MdbField& field, Value& out) {
    if (c.jet->col_type == MDB_TEXT && !jet3 && !field.is_null && field.start >= 0 && field.siz >= 0 &&
        size_t(field.start) + size_t(field.siz) <= facts.pageSize) {
      Spend(size_t(field.siz) + 16);
      std::string* text = std::get_if<std::string>(&out);
      if (!text) text = &out.emplace<std::string>();
      text->clear();
      nux::jetimport::DecodeUnicodeTextUtf8(static_cast<const unsigned char*>(mdb->pg_buf) + field.start,
                                            size_t(field.siz), *text);
      return;
    }
    out = Decode(t, c, field);
  }

  Value Decode(const Table& t, const Column& c, const MdbField& field) {
    const int type = c.jet->col_type;
    if (type == MDB_BOOL) return int64_t(field.is_null ? 0 : -1);  // the null mask holds the value
    if (field.is_null) return std::monostate{};
    if (field.start < 0 || field.siz < 0 || size_t(field.start) + size_t(field.siz) > facts.pageSize) {
      Fail("a value of " + nux::ToUtf8(t.name) + "." + nux::ToUtf8(c.name) + " lies outside its page");
    }
    const auto* p = static_cast<const unsigned char*>(mdb->pg_buf) + field.start;
    const size_t n = size_t(field.siz);
    auto fixed = [&](size_t want) {
      if (n != want) Fail("a value of " + nux::ToUtf8(t.name) + "." + nux::ToUtf8(c.name) + " has the wrong size");
    };
    auto le = [&](size_t bytes) {
      uint64_t v = 0;
      for (size_t i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
      return v;
    };
    Spend(n + 16);
    switch (type) {
      case MDB_BYTE: fixed(1); return int64_t(p[0]);
      case MDB_INT: fixed(2); return int64_t(int16_t(le(2)));
      case MDB_LONGINT: fixed(4); return int64_t(int32_t(le(4)));
      case MDB_MONEY: fixed(8); return int64_t(le(8));  // ten-thousandths, as the layer stores currency
      case MDB_FLOAT: {
        fixed(4);
        const uint32_t bits = uint32_t(le(4));
        float f;
        std::memcpy(&f, &bits, 4);
        return double(f);
      }
      case MDB_DOUBLE:
      case MDB_DATETIME: {  // a date is the day number since 1899-12-30, as the layer stores it
        fixed(8);
        const uint64_t bits = le(8);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
      }
      case MDB_TEXT: return Text(p, n, t.name, c.name);
      case MDB_MEMO: {
        const std::string bytes = n ? LongValue(p, n, t.name) : std::string();
        return Text(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), t.name, c.name);
      }
      case MDB_BINARY: return Bytes{std::string(reinterpret_cast<const char*>(p), n)};
      case MDB_OLE: return Bytes{n ? LongValue(p, n, t.name) : std::string()};
      case MDB_REPID: fixed(16); return nux::ToUtf8(nux::jetimport::GuidText(p));
      case MDB_NUMERIC: {
        // The library's two fields are the other way round: what it names the precision is the
        // column's scale (a Decimal(18, 0) reads as precision 0, scale 18).
        const auto d = nux::jetimport::DecodeDecimal(p, n, c.jet->col_prec);
        if (!d) Fail("a value of " + nux::ToUtf8(t.name) + "." + nux::ToUtf8(c.name) + " is not a decimal number");
        if (d->fitsInteger) return d->integer;
        return d->value;
      }
      default: Fail("a column of " + nux::ToUtf8(t.name) + " has a type this program cannot read");
    }
  }

  // Calls `row` with the start and length of every live row of the table, in the order of its
  // pages, the page being in the library's page buffer.
  template <typename F>
  void EachRow(MdbTableDef* table, const std::string& name, CapturedErrors& errors, F&& row) {
    mdb_rewind_table(table);
    const uint64_t pages = facts.size / facts.pageSize;
    uint64_t pagesRead = 0;
    while (mdb_read_next_dpg(table) > 0) {
      if (++pagesRead > pages) Fail("the pages of table " + name + " run in a circle");
      const int count = mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset);
      if (count < 0 || size_t(count) * 2 > facts.pageSize) Fail("a page of table " + name + " is damaged");
      for (int r = 0; r < count; ++r) {
        int start = 0;
        size_t len = 0;
        if (mdb_find_row(mdb, r, &start, &len) != 0) Fail("a row of table " + name + " lies outside its page");
        if (start & 0x4000) continue;  // deleted, or a pointer to the row's new place
        if (len == 0) continue;
        row(start & 0x1FFF, len);
      }
      errors.Check();
    }
    errors.Check();
  }

  // The file's list of objects holds as many rows as its definition says: a file cut short
  // loses tables from the list without any other sign.
  void CheckCatalog(CapturedErrors& errors) {
    MdbCatalogEntry* objects = nullptr;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
      MdbCatalogEntry* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
      if (g_ascii_strcasecmp(entry->object_name, "MSysObjects") == 0) objects = entry;
    }
    if (!objects) Fail("the file's list of tables is damaged or cut short");
    MdbTableDef* table = mdb_read_table(objects);
    errors.Check();
    if (!table) Fail("the file's list of tables is damaged or cut short");
    struct Free {
      MdbTableDef* t;
      ~Free() { mdb_free_tabledef(t); }
    } free{table};
    uint64_t rows = 0;
    EachRow(table, "MSysObjects", errors, [&](int, size_t) { ++rows; });
    if (rows != table->num_rows) {
      Fail("the file's list of tables holds " + std::to_string(rows) + " rows where its definition says " +
           std::to_string(table->num_rows) + " (the file is damaged or cut short)");
    }
  }

  // Every row of the table in the order of its pages, handed to `take` (the row is reused);
  // `columns` are the ones decoded (the others stay NULL), all when empty.
  template <typename F>
  void Rows(const Table& t, CapturedErrors& errors, const std::vector<size_t>& columns, F&& take) {
    MdbTableDef* table = t.jet;
    static MdbField fields[MDB_MAX_COLS];
    const std::string name = nux::ToUtf8(t.name);
    uint64_t count = 0;
    Row row(t.columns.size());
    EachRow(table, name, errors, [&](int start, size_t len) {
      if (count >= table->num_rows) {
        Fail("table " + name + " holds more rows than its definition's " + std::to_string(table->num_rows));
      }
      ++count;
      const int n = mdb_crack_row(table, start, len, fields);
      // The count is the row's own (deleted columns included); the fields are the table's.
      if (n <= 0) Fail("a row of table " + name + " is damaged");
      if (columns.empty()) {
        for (size_t i = 0; i < t.columns.size(); ++i) DecodeInto(t, t.columns[i], fields[i], row[i]);
      } else {
        for (size_t i : columns) DecodeInto(t, t.columns[i], fields[i], row[i]);
      }
      take(row);
    });
    if (count != table->num_rows) {
      Fail("table " + name + " holds " + std::to_string(count) + " rows where its definition says " +
           std::to_string(table->num_rows) + " (the file is damaged or cut short)");
    }
  }
};

// Values in the order of an index: NULL first, numbers by value, texts as the layer orders
// them (without case), bytes by bytes.
int CompareValues(const Value& a, const Value& b) {
  if (a.index() != b.index()) {
    auto number = [](const Value& v, double& out) {
      if (auto i = std::get_if<int64_t>(&v)) {
        out = double(*i);
        return true;
      }
      if (auto d = std::get_if<double>(&v)) {
        out = *d;
        return true;
      }
      return false;
    };
    double x = 0, y = 0;
    if (number(a, x) && number(b, y)) return x < y ? -1 : (x > y ? 1 : 0);
    return a.index() < b.index() ? -1 : 1;
  }
  switch (a.index()) {
    case 0: return 0;
    case 1: {
      const int64_t x = std::get<1>(a), y = std::get<1>(b);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: {
      const double x = std::get<2>(a), y = std::get<2>(b);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 3: return nux::CollateUtf8(std::get<3>(a), std::get<3>(b));
    default: return std::get<4>(a).data.compare(std::get<4>(b).data);
  }
}

// The primary index whose order the rows must be written in, when it is not the table's row
// id (an auto-increment key orders the rows by itself).
const Index* KeyToOrderBy(const Table& t) {
  for (const Index& index : t.indexes) {
    if (!index.primary) continue;
    if (index.keys.size() == 1 && t.columns[index.keys[0].first].autoIncrement) return nullptr;
    return &index;
  }
  return nullptr;
}

// The row id of each row (in the order of the pages) that puts the rows in the order of the
// key; empty when they are in that order already. Only the key's columns are read.
std::vector<int64_t> RowIdsInKeyOrder(Reader& reader, const Table& t, const Index& key, CapturedErrors& errors) {
  std::vector<size_t> columns;
  for (auto& k : key.keys) columns.push_back(k.first);
  std::vector<std::pair<std::vector<Value>, size_t>> keys;
  reader.Rows(t, errors, columns, [&](const Row& row) {
    std::vector<Value> values;
    for (size_t c : columns) values.push_back(row[c]);
    keys.push_back({std::move(values), keys.size()});
  });
  auto before = [&](const std::pair<std::vector<Value>, size_t>& a, const std::pair<std::vector<Value>, size_t>& b) {
    for (size_t i = 0; i < key.keys.size(); ++i) {
      const int c = CompareValues(a.first[i], b.first[i]);
      if (c != 0) return key.keys[i].second ? c > 0 : c < 0;
    }
    return false;
  };
  // Rows are mostly stored in the order of their key already.
  if (std::is_sorted(keys.begin(), keys.end(), before)) return {};
  std::stable_sort(keys.begin(), keys.end(), before);
  std::vector<int64_t> rowIds(keys.size());
  for (size_t rank = 0; rank < keys.size(); ++rank) rowIds[keys[rank].second] = int64_t(rank) + 1;
  return rowIds;
}

// ---- the new database ----------------------------------------------------------------------

// DEST (absolute) as a path of drive Z:, the whole Linux tree: unlike a mapping through the
// platform root it needs no root, so that an import makes nothing outside DEST.
std::u16string ZDrivePath(const std::string& dest) {
  std::u16string path = u"Z:" + nux::FromUtf8(dest);
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
  return path;
}

// Makes DEST with every table and index, through the layer itself.
void CreateSchema(const std::string& dest, const std::vector<Table>& tables) {
  CDaoDatabase db;
  // DEST must not exist; from the moment it is made it is ours to remove, also when the
  // watchdog or a crash ends the program while it is being made.
  struct stat info;
  if (::lstat(dest.c_str(), &info) == 0) Fail("cannot make " + dest + ": it exists already");
  bool made = false;
  try {
    g_destMade = 1;
    db.Create(ZDrivePath(dest).c_str());
    made = true;
    for (const Table& t : tables) {
      CDaoTableDef def(&db);
      def.Create(t.name.c_str());
      for (const Column& c : t.columns) {
        def.CreateField(c.name.c_str(), c.dbType, c.size, c.autoIncrement ? dbAutoIncrField : 0);
      }
      for (const Index& index : t.indexes) {
        CDaoIndexInfo info;
        info.m_strName = index.name.c_str();
        info.m_bPrimary = index.primary;
        info.m_bUnique = index.unique || index.primary;
        info.m_bIgnoreNulls = index.ignoreNulls;
        info.m_bRequired = index.required;
        std::vector<CDaoIndexFieldInfo> keys(index.keys.size());
        for (size_t k = 0; k < index.keys.size(); ++k) {
          keys[k].m_strName = t.columns[index.keys[k].first].name.c_str();
          keys[k].m_bDescending = index.keys[k].second;
        }
        info.m_nFields = short(keys.size());
        info.m_pFieldInfos = keys.data();
        info.m_bCleanupFieldInfo = FALSE;
        def.CreateIndex(info);
      }
      def.Append();
    }
    db.Close();
  } catch (CException* e) {
    WCHAR text[512] = {};
    e->GetErrorMessage(text, 512);
    std::string why = nux::ToUtf8(text);
    e->Delete();
    if (!made) {
      g_destMade = 0;  // the file that is there is another's
      Fail("cannot make " + dest + ": " + why);
    }
    Fail("cannot lay out the new database: " + why);
  }
}

std::string QuoteName(const std::u16string& name) {
  std::string out = "\"";
  for (char c : nux::ToUtf8(name)) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out + "\"";
}

class Writer {
 public:
  explicit Writer(const std::string& dest) {
    if (sqlite3_open_v2(dest.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) Fail("cannot open " + dest);
    sqlite3_create_collation_v2(db_, nux::dao::kTextCollation, SQLITE_UTF8, nullptr, &Collation, nullptr);
    // DEST is new and only ours: a failure removes it, so no journal is kept and nothing is
    // synced here; the caller syncs it where it keeps it (the cache) before renaming it there.
    Exec("PRAGMA journal_mode = OFF");
    Exec("PRAGMA synchronous = OFF");
    Exec("PRAGMA cache_size = -16384");
    Exec("PRAGMA locking_mode = EXCLUSIVE");
    Exec("BEGIN");
  }
  ~Writer() {
    End();
    sqlite3_close_v2(db_);
  }

  // Prepares the insert of the table's rows, with their row ids given when `withRowIds`.
  void Begin(const Table& t, bool withRowIds) {
    End();
    table_ = nux::ToUtf8(t.name);
    std::string columns = withRowIds ? "rowid" : "", marks = withRowIds ? "?" : "";
    for (const Column& c : t.columns) {
      columns += (columns.empty() ? "" : ", ") + QuoteName(c.name);
      marks += marks.empty() ? "?" : ", ?";
    }
    if (sqlite3_prepare_v2(db_, ("INSERT INTO " + QuoteName(t.name) + " (" + columns + ") VALUES (" + marks + ")").c_str(),
                           -1, &insert_, nullptr) != SQLITE_OK) {
      Fail("cannot write table " + table_ + ": " + sqlite3_errmsg(db_));
    }
  }

  void Insert(const Row& row, int64_t rowId) {
    static const char kEmpty = 0;
    int at = 1;
    if (rowId) sqlite3_bind_int64(insert_, at++, rowId);
    for (const Value& v : row) {
      if (auto n = std::get_if<int64_t>(&v)) {
        sqlite3_bind_int64(insert_, at, *n);
      } else if (auto d = std::get_if<double>(&v)) {
        sqlite3_bind_double(insert_, at, *d);
      } else if (auto text = std::get_if<std::string>(&v)) {
        // Never a null pointer: the empty text stays a text, not NULL.
        sqlite3_bind_text(insert_, at, text->empty() ? &kEmpty : text->data(), int(text->size()), SQLITE_STATIC);
      } else if (auto bytes = std::get_if<Bytes>(&v)) {
        sqlite3_bind_blob(insert_, at, bytes->data.empty() ? &kEmpty : bytes->data.data(), int(bytes->data.size()),
                          SQLITE_STATIC);
      } else {
        sqlite3_bind_null(insert_, at);
      }
      ++at;
    }
    const int rc = sqlite3_step(insert_);
    sqlite3_reset(insert_);
    if (rc != SQLITE_DONE) Fail("cannot write a row of table " + table_ + ": " + sqlite3_errmsg(db_));
  }

  void End() {
    sqlite3_finalize(insert_);
    insert_ = nullptr;
  }

  void Finish() {
    End();
    Exec("COMMIT");
    if (sqlite3_close(db_) != SQLITE_OK) Fail("cannot finish the new database");
    db_ = nullptr;
  }

 private:
  static int Collation(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return nux::CollateUtf8(std::string_view(static_cast<const char*>(a), size_t(lengthA)),
                            std::string_view(static_cast<const char*>(b), size_t(lengthB)));
  }
  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(std::string("cannot write: ") + sqlite3_errmsg(db_));
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  std::string table_;
};

void Import(const char* source, const std::string& dest) {
  const FileFacts facts = CheckFile(source);
  // The watchdog, for a loop the library keeps quiet about (the asking side's own time limit is
  // the one that counts): a whole file is read in about a second per 50 MB, and the bound
  // leaves room for a busy machine, so that a good file never fails by it.
  ::signal(SIGALRM, OnWatchdog);
  CatchCrashes();
  ::alarm(unsigned(20 + facts.size / (1 << 20)));

  CapturedErrors errors;
  MdbHandle* mdb = mdb_open(source, MDB_NOFLAGS);
  errors.Check();
  if (!mdb) Fail("the reader cannot open the file");
  struct Closer {
    MdbHandle* mdb;
    ~Closer() { mdb_close(mdb); }
  } closer{mdb};
  Reader reader;
  reader.mdb = mdb;
  reader.facts = facts;
  reader.jet3 = mdb->f->jet_version == MDB_VER_JET3;
  reader.codePage = mdb->f->code_page;
  reader.budget = facts.size * 8 + (uint64_t(64) << 20);

  if (!mdb_read_catalog(mdb, MDB_TABLE)) {
    errors.Check();
    Fail("the reader cannot read the file's list of tables");
  }
  errors.Check();
  reader.CheckCatalog(errors);
  std::vector<Table> tables;
  struct TableFree {
    std::vector<Table>& tables;
    ~TableFree() {
      for (Table& t : tables) mdb_free_tabledef(t.jet);
    }
  } tableFree{tables};
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    MdbCatalogEntry* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (!IsUserTable(entry)) continue;
    tables.push_back(ReadDefinition(entry, reader.jet3, errors));
  }

  CreateSchema(dest, tables);
  Writer writer(dest);
  for (const Table& t : tables) {
    // The rows are written as they are read, in the order of the primary key: an auto-increment
    // key is the row id itself, another key gives each row its row id by its rank.
    const Index* key = KeyToOrderBy(t);
    const std::vector<int64_t> rowIds = key ? RowIdsInKeyOrder(reader, t, *key, errors) : std::vector<int64_t>();
    writer.Begin(t, !rowIds.empty());
    size_t i = 0;
    reader.Rows(t, errors, {}, [&](const Row& row) {
      writer.Insert(row, rowIds.empty() ? 0 : rowIds[i]);
      ++i;
    });
  }
  errors.Check();
  writer.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  // One thread writes the new database: SQLite need not count its memory under a lock.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%d\n", nux::dao::kJetImportVersion);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: nuxjetimport SOURCE DEST\n       nuxjetimport --version\n");
    return nux::dao::kJetImportUsage;
  }
  std::string dest;
  try {
    dest = std::filesystem::absolute(argv[2]).lexically_normal().string();
  } catch (const std::exception&) {
    dest = argv[2];
  }
  std::snprintf(g_dest, sizeof g_dest, "%s", dest.c_str());
  try {
    Import(argv[1], dest);
  } catch (const Failure& f) {
    const std::string line = f.why + "\n";
    EndNow(line.data(), line.size());
  } catch (const std::exception& e) {
    const std::string line = std::string(e.what()) + "\n";
    EndNow(line.data(), line.size());
  }
  ::alarm(0);
  return 0;
}
