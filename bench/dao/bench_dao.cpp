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
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "base/textcase.h"
#include "base/wstr.h"
#include "com/com.h"
#include "dao/dao.h"
#include "fs/path.h"

namespace {

using benchtiming::Figure;
using benchtiming::PerCall;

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
  Figure dao, raw, seek, lookupNoCase, lookupText, scanNoCase, scanText, sortNoCase, sortText;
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

// The look-up as the layer makes it, on the copy: one repetition of 2,000 calls per call.
std::function<double()> RawLookUp(sqlite3* db, const char* collation, int rows, long& sum) {
  sqlite3_stmt* s = nullptr;
  std::string sql = std::string("SELECT SV_TypeId_Lookup, SV_objectId_Lookup, DC_objectId_Lookup, PG_objectId_Lookup, "
                                "RB_objectId_Lookup, HP_objectId_Lookup FROM ref WHERE ID_QBZ_SV COLLATE ") +
                    collation + " = ?1";
  sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
  auto n = std::make_shared<int>(0);
  return PerCall(2000, [s, n, rows, &sum] {
    std::u16string id = Id(((*n)++ * 997) % rows);
    sqlite3_bind_text16(s, 1, id.c_str(), int(id.size() * 2), SQLITE_TRANSIENT);
    if (sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 1; c <= 5; ++c) sum += sqlite3_column_int(s, c);
    }
    sqlite3_reset(s);
  });
}

// All 1,000 words in order: through the index (column "word"), or sorted (column "plain").
std::function<double()> RawScan(sqlite3* db, const char* column, const char* collation, long& sum) {
  sqlite3_stmt* s = nullptr;
  std::string sql = std::string("SELECT ") + column + " FROM words ORDER BY " + column + " COLLATE " + collation;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
  return PerCall(20, [s, &sum] {
    while (sqlite3_step(s) == SQLITE_ROW) sum += sqlite3_column_bytes(s, 0);
    sqlite3_reset(s);
  });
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
  auto dao = PerCall(2000, [&] {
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
  auto rawQuery = PerCall(2000, [&] {
    std::u16string id = Id((n++ * probes) % rows);
    sqlite3_bind_text16(s, 1, id.c_str(), int(id.size() * 2), SQLITE_TRANSIENT);
    if (sqlite3_step(s) == SQLITE_ROW) {
      const void* kind = sqlite3_column_text16(s, 0);
      (void)kind;
      for (int c = 1; c <= 5; ++c) sum += sqlite3_column_int(s, c);
    }
    sqlite3_reset(s);
  });
  std::vector<Figure> turns = benchtiming::InTurn({dao, rawQuery});
  f.dao = turns[0];
  f.raw = turns[1];
  sqlite3_finalize(s);
  sqlite3_close(raw);

  CDaoRecordset list(&db);
  list.Open(dbOpenDynaset, u"SELECT * FROM SV_MODULE ORDER BY DC_ADC_EN", 0);
  f.seek = benchtiming::InTurn({PerCall(20, [&] {
             std::u16string criteria = nux::Format(u"DC_ADC_EN LIKE 'word%04d*'", (n++ * 37) % (rows / 1000 + 1));
             list.FindFirst(criteria.c_str());
           })})[0];
  list.Close();
  db.Close();

  sqlite3* nocase = CollatedCopy(folder + "/nocase" + std::to_string(rows) + ".db", rows, "NOCASE");
  sqlite3* text = CollatedCopy(folder + "/text" + std::to_string(rows) + ".db", rows, "NUXTEXT");
  // Each with the one collation in turn with the other.
  std::vector<Figure> turns2 = benchtiming::InTurn(
      {RawLookUp(nocase, "NOCASE", rows, sum), RawLookUp(text, "NUXTEXT", rows, sum),
       RawScan(nocase, "word", "NOCASE", sum), RawScan(text, "word", "NUXTEXT", sum),
       RawScan(nocase, "plain", "NOCASE", sum), RawScan(text, "plain", "NUXTEXT", sum)});
  f.lookupNoCase = turns2[0];
  f.lookupText = turns2[1];
  f.scanNoCase = turns2[2];
  f.scanText = turns2[3];
  f.sortNoCase = turns2[4];
  f.sortText = turns2[5];
  // The statements are finalised with their connections.
  for (sqlite3* db2 : {nocase, text})
    for (sqlite3_stmt* st = sqlite3_next_stmt(db2, nullptr); st; st = sqlite3_next_stmt(db2, nullptr))
      sqlite3_finalize(st);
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

  using benchtiming::Check;
  using benchtiming::Info;
  using benchtiming::Ratio;
  auto us = [](const Figure& f) { return f.Scaled(1e6); };
  Info("look-up through a dynaset, 1,000 rows (us)", us(small.dao));
  Info("look-up through a dynaset, 100,000 rows (us)", us(large.dao));
  Info("hand-written prepared query, 1,000 rows (us)", us(small.raw));
  Info("hand-written prepared query, 100,000 rows (us)", us(large.raw));
  Info("dictionary seek (FindFirst prefix), 1,000 rows (us)", us(small.seek));
  Info("dictionary seek (FindFirst prefix), 100,000 rows (us)", us(large.seek));
  Info("prepared look-up, NOCASE, 1,000 rows (us)", us(small.lookupNoCase));
  Info("prepared look-up, NOCASE, 100,000 rows (us)", us(large.lookupNoCase));
  Info("prepared look-up, order of text, 1,000 rows (us)", us(small.lookupText));
  Info("prepared look-up, order of text, 100,000 rows (us)", us(large.lookupText));
  Info("1,000-row ordered scan through the index, NOCASE (us)", us(small.scanNoCase));
  Info("1,000-row ordered scan through the index, order of text (us)", us(small.scanText));
  Info("1,000-row ordered scan, sorted, NOCASE (us)", us(small.sortNoCase));
  Info("1,000-row ordered scan, sorted, order of text (us)", us(small.sortText));
  // The ratios are judged on the instructions of the same calls counted under callgrind: the
  // two sizes cannot be measured in turn (each has its own database), and a busy machine's
  // caches hold the small one's index better than the large one's.
  benchtiming::CountInChild("dao");
  bool ok = true;
  ok &= Check("look-up, 100,000 rows / 1,000 rows", Ratio(large.dao, small.dao), 2.0);
  ok &= Check("look-up / hand-written query, 1,000 rows", Ratio(small.dao, small.raw), 3.0);
  ok &= Check("look-up / hand-written query, 100,000 rows", Ratio(large.dao, large.raw), 3.0);
  ok &= Check("look-up, order of text / NOCASE, 1,000 rows", Ratio(small.lookupText, small.lookupNoCase), 1.3);
  ok &= Check("look-up, order of text / NOCASE, 100,000 rows", Ratio(large.lookupText, large.lookupNoCase), 1.3);
  return ok ? 0 : 1;
}
