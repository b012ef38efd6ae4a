// Benchmarks of the database layer. A look-up as the library's object look-ups make it (open a
// dynaset on "SELECT * FROM SV_LookUp_Table_Ref WHERE ID_QBZ_SV LIKE '<id>'", move to the
// first record, read six fields, close) is measured against a hand-written prepared SQLite
// query for the same row, on tables of 1,000 and of 100,000 rows. Goals, and the program exits
// non-zero when one is missed:
//  1. the look-up costs the same within 2x at 1,000 and at 100,000 rows (an index seek);
//  2. it costs at most 3x the hand-written query (the layer reads the SQL text and keeps a
//     dynaset; the library's export adds its own work on top).
//  3. the order of text (ICU, without case for every letter) costs at most 1.3x SQLite's
//     ASCII-only NOCASE on the look-up: the same prepared statement on the same rows, declared
//     and compared with the one collation and with the other.
// The dictionary seek (FindFirst "DC_ADC_EN LIKE 'word00xx*'" over a dynaset of all rows in
// head-word order) and ordered scans of 1,000 rows (through the index, and sorted without one)
// with either collation are printed for information.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "base/textcase.h"
#include "base/wstr.h"
#include "com/com.h"
#include "dao/dao.h"
#include "fs/path.h"

namespace {

double Seconds(const std::function<void()>& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Best(int repeat, const std::function<void()>& action) {
  double best = 1e30;
  for (int run = 0; run < 7; ++run) {
    best = std::min(best, Seconds([&] {
                      for (int i = 0; i < repeat; ++i) action();
                    }) / repeat);
  }
  return best;
}

std::u16string Id(int i) { return nux::Format(u"NSTR%d", i); }

void Build(const std::u16string& path, int rows) {
  CDaoDatabase db;
  db.Create(path.c_str(), u";LANGID=0x0409;CP=1252;COUNTRY=0;pwd=7C0E91AF3B58");
  db.Execute(u"CREATE TABLE SV_LookUp_Table_Ref (ID_QBZ_SV TEXT(50), SV_TypeId_Lookup TEXT(10), "
             u"SV_objectId_Lookup LONG, DC_objectId_Lookup LONG, PG_objectId_Lookup LONG, RB_objectId_Lookup LONG, "
             u"HP_objectId_Lookup LONG)");
  db.Execute(u"CREATE INDEX ID_QBZ_SV ON SV_LookUp_Table_Ref (ID_QBZ_SV)");
  db.Execute(u"CREATE TABLE SV_MODULE (ID LONG PRIMARY KEY, DC_ADC_EN TEXT(255))");
  db.Execute(u"CREATE INDEX DC_ADC_EN ON SV_MODULE (DC_ADC_EN)");
  db.BeginTrans();
  for (int i = 0; i < rows; ++i) {
    db.Execute(nux::Format(u"INSERT INTO SV_LookUp_Table_Ref VALUES ('%ls', 'NSTR', %d, %d, 0, %d, NULL)",
                           Id(i).c_str(), i, i + 1, i + 2)
                   .c_str());
    db.Execute(nux::Format(u"INSERT INTO SV_MODULE VALUES (%d, 'word%07d')", i + 1, (i * 7919) % rows).c_str());
  }
  db.CommitTrans();
  db.Close();
}

struct Figures {
  double dao;
  double raw;
  double seek;
  double lookupNoCase;
  double lookupText;
  double scanNoCase;
  double scanText;
  double sortNoCase;
  double sortText;
};

int TextOrder(void*, int n1, const void* a, int n2, const void* b) {
  return nux::CollateUtf8(std::string_view(static_cast<const char*>(a), size_t(n1)),
                          std::string_view(static_cast<const char*>(b), size_t(n2)));
}

// A raw reader of a copy of the look-up and word tables, their texts declared with one
// collation: "NOCASE" as before, or the layer's order of text.
sqlite3* CollatedCopy(const std::string& file, int rows, const char* collation) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_create_collation_v2(db, "NUXTEXT", SQLITE_UTF8, nullptr, TextOrder, nullptr);
  std::string c = std::string(" COLLATE ") + collation;
  std::string schema = "CREATE TABLE ref (ID_QBZ_SV VARCHAR(50)" + c + ", SV_TypeId_Lookup VARCHAR(10)" + c +
                       ", SV_objectId_Lookup INTEGER, DC_objectId_Lookup INTEGER, PG_objectId_Lookup INTEGER, "
                       "RB_objectId_Lookup INTEGER, HP_objectId_Lookup INTEGER);"
                       "CREATE INDEX ref_id ON ref (ID_QBZ_SV);"
                       "CREATE TABLE words (ID INTEGER PRIMARY KEY, word VARCHAR(255)" + c + ", plain VARCHAR(255)" + c + ");"
                       "CREATE INDEX words_word ON words (word);";
  sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO ref VALUES (?1, 'NSTR', ?2, ?2 + 1, 0, ?2 + 2, NULL)", -1, &ins, nullptr);
  for (int i = 0; i < rows; ++i) {
    std::string id = nux::ToUtf8(Id(i));
    sqlite3_bind_text(ins, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(ins, 2, i);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_prepare_v2(db, "INSERT INTO words VALUES (?1, ?2, ?2)", -1, &ins, nullptr);
  for (int i = 0; i < 1000; ++i) {
    char word[32];
    std::snprintf(word, sizeof word, "%s%07d", i % 3 == 0 ? "Word" : "word", (i * 7919) % 1000);
    sqlite3_bind_int(ins, 1, i + 1);
    sqlite3_bind_text(ins, 2, word, -1, SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT; PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-32768; PRAGMA mmap_size=268435456", nullptr,
               nullptr, nullptr);
  return db;
}

// The look-up as the layer makes it, on the copy.
double RawLookUp(sqlite3* db, const char* collation, int rows, long& sum) {
  sqlite3_stmt* s = nullptr;
  std::string sql = std::string("SELECT SV_TypeId_Lookup, SV_objectId_Lookup, DC_objectId_Lookup, PG_objectId_Lookup, "
                                "RB_objectId_Lookup, HP_objectId_Lookup FROM ref WHERE ID_QBZ_SV COLLATE ") +
                    collation + " = ?1";
  sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
  int n = 0;
  double t = Best(2000, [&] {
    std::u16string id = Id((n++ * 997) % rows);
    sqlite3_bind_text16(s, 1, id.c_str(), int(id.size() * 2), SQLITE_TRANSIENT);
    if (sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 1; c <= 5; ++c) sum += sqlite3_column_int(s, c);
    }
    sqlite3_reset(s);
  });
  sqlite3_finalize(s);
  return t;
}

// All 1,000 words in order: through the index (column "word"), or sorted (column "plain").
double RawScan(sqlite3* db, const char* column, const char* collation, long& sum) {
  sqlite3_stmt* s = nullptr;
  std::string sql = std::string("SELECT ") + column + " FROM words ORDER BY " + column + " COLLATE " + collation;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
  double t = Best(20, [&] {
    while (sqlite3_step(s) == SQLITE_ROW) sum += sqlite3_column_bytes(s, 0);
    sqlite3_reset(s);
  });
  sqlite3_finalize(s);
  return t;
}

Figures Measure(const std::string& folder, int rows) {
  std::string file = folder + "/lookup" + std::to_string(rows) + ".mdb";
  std::u16string path = nux::fs::ToWindowsPath(file);
  Build(path, rows);
  CDaoDatabase db;
  db.Open(path.c_str(), TRUE, TRUE, u";pwd=7C0E91AF3B58");  // as the library opens its content
  const int probes = 997;
  int n = 0;
  long sum = 0;
  const char16_t* fields[] = {u"SV_objectId_Lookup", u"DC_objectId_Lookup", u"PG_objectId_Lookup",
                              u"RB_objectId_Lookup", u"HP_objectId_Lookup"};
  Figures f{};
  f.dao = Best(2000, [&] {
    std::u16string sql = nux::Format(u"SELECT * FROM SV_LookUp_Table_Ref WHERE ID_QBZ_SV LIKE '%ls'",
                                     Id((n++ * probes) % rows).c_str());
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, sql.c_str(), 0);
    if (!rs.IsEOF()) {
      rs.MoveFirst();
      COleVariant kind;
      rs.GetFieldValue(u"SV_TypeId_Lookup", kind);
      for (const char16_t* field : fields) {
        COleVariant v;
        rs.GetFieldValue(field, v);
        if (v.vt == VT_I4) sum += v.lVal;
      }
    }
    rs.Close();
  });

  sqlite3* raw = nullptr;
  sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // The hand-written reader holds its file alone too, with the same page cache and mapping.
  sqlite3_exec(raw, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-32768; PRAGMA mmap_size=268435456", nullptr,
               nullptr, nullptr);
  // The file's texts are in the layer's order of text: the reader compares with it too.
  sqlite3_create_collation_v2(raw, "NUXTEXT", SQLITE_UTF8, nullptr, TextOrder, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(raw,
                     "SELECT SV_TypeId_Lookup, SV_objectId_Lookup, DC_objectId_Lookup, PG_objectId_Lookup, "
                     "RB_objectId_Lookup, HP_objectId_Lookup FROM SV_LookUp_Table_Ref WHERE ID_QBZ_SV = ?1 "
                     "COLLATE NUXTEXT",
                     -1, &s, nullptr);
  f.raw = Best(2000, [&] {
    std::u16string id = Id((n++ * probes) % rows);
    sqlite3_bind_text16(s, 1, id.c_str(), int(id.size() * 2), SQLITE_TRANSIENT);
    if (sqlite3_step(s) == SQLITE_ROW) {
      const void* kind = sqlite3_column_text16(s, 0);
      (void)kind;
      for (int c = 1; c <= 5; ++c) sum += sqlite3_column_int(s, c);
    }
    sqlite3_reset(s);
  });
  sqlite3_finalize(s);
  sqlite3_close(raw);

  CDaoRecordset list(&db);
  list.Open(dbOpenDynaset, u"SELECT * FROM SV_MODULE ORDER BY DC_ADC_EN", 0);
  f.seek = Best(20, [&] {
    std::u16string criteria = nux::Format(u"DC_ADC_EN LIKE 'word%04d*'", (n++ * 37) % (rows / 1000 + 1));
    list.FindFirst(criteria.c_str());
  });
  list.Close();
  db.Close();

  sqlite3* nocase = CollatedCopy(folder + "/nocase" + std::to_string(rows) + ".db", rows, "NOCASE");
  sqlite3* text = CollatedCopy(folder + "/text" + std::to_string(rows) + ".db", rows, "NUXTEXT");
  for (int round = 0; round < 2; ++round) {  // the second round is the one kept: both warm
    f.lookupNoCase = RawLookUp(nocase, "NOCASE", rows, sum);
    f.lookupText = RawLookUp(text, "NUXTEXT", rows, sum);
    f.scanNoCase = RawScan(nocase, "word", "NOCASE", sum);
    f.scanText = RawScan(text, "word", "NUXTEXT", sum);
    f.sortNoCase = RawScan(nocase, "plain", "NOCASE", sum);
    f.sortText = RawScan(text, "plain", "NUXTEXT", sum);
  }
  sqlite3_close(nocase);
  sqlite3_close(text);
  if (sum == 42) std::printf(" ");
  return f;
}

}  // namespace

int main() {
  char folderTemplate[] = "/tmp/nux-bench-dao-XXXXXX";
  const char* folder = mkdtemp(folderTemplate);
  if (!folder) return 2;
  Figures small = Measure(folder, 1000);
  Figures large = Measure(folder, 100000);
  if (std::system((std::string("rm -rf '") + folder + "'").c_str()) != 0)
    std::fprintf(stderr, "bench_dao: %s was not removed\n", folder);

  bool ok = true;
  auto report = [&](const char* what, double value, double goal) {
    bool met = value <= goal;
    ok = ok && met;
    std::printf("%-58s %8.2f (goal <= %.1f) %s\n", what, value, goal, met ? "ok" : "MISSED");
  };
  std::printf("look-up through a dynaset: %.2f us at 1,000 rows, %.2f us at 100,000 rows\n", small.dao * 1e6,
              large.dao * 1e6);
  std::printf("hand-written prepared query: %.2f us at 1,000 rows, %.2f us at 100,000 rows\n", small.raw * 1e6,
              large.raw * 1e6);
  std::printf("dictionary seek (FindFirst prefix): %.1f us at 1,000 rows, %.1f us at 100,000 rows\n",
              small.seek * 1e6, large.seek * 1e6);
  std::printf("prepared look-up, NOCASE: %.2f us at 1,000 rows, %.2f us at 100,000 rows\n", small.lookupNoCase * 1e6,
              large.lookupNoCase * 1e6);
  std::printf("prepared look-up, order of text: %.2f us at 1,000 rows, %.2f us at 100,000 rows\n",
              small.lookupText * 1e6, large.lookupText * 1e6);
  std::printf("1,000-row ordered scan through the index: NOCASE %.1f us, order of text %.1f us\n",
              small.scanNoCase * 1e6, small.scanText * 1e6);
  std::printf("1,000-row ordered scan, sorted without an index: NOCASE %.1f us, order of text %.1f us\n",
              small.sortNoCase * 1e6, small.sortText * 1e6);
  report("look-up, 100,000 rows / 1,000 rows", large.dao / small.dao, 2.0);
  report("look-up / hand-written query, 1,000 rows", small.dao / small.raw, 3.0);
  report("look-up / hand-written query, 100,000 rows", large.dao / large.raw, 3.0);
  report("look-up, order of text / NOCASE, 1,000 rows", small.lookupText / small.lookupNoCase, 1.3);
  report("look-up, order of text / NOCASE, 100,000 rows", large.lookupText / large.lookupNoCase, 1.3);
  return ok ? 0 : 1;
}
