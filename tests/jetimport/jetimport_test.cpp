// nuxjetimport run as a program on real Jet files: the database it writes opens through the
// layer as one the layer made, with every value of the files as their README states it; damaged,
// cut and foreign files end in the failure status with one line, within a bound, and leave no
// database behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "base/codepage.h"
#include "com/com.h"
#include "dao/dao.h"
#include "dao/jetimport.h"
#include "fs/path.h"
#include "test_support.h"

extern char** environ;

namespace {

std::string Fixture(const std::string& name) { return std::string(NUX_JET_FIXTURES) + "/" + name; }

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The names in a folder but . and ..
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
    ::closedir(d);
  }
  return out;
}

struct Outcome {
  int status = -1;      // the exit status; -1 when it ended by a signal or was stopped
  int signal = 0;       // the signal that ended it
  bool stopped = false; // still running at the bound, and killed
  std::string err;
  double seconds = 0;
};

// Runs the program with a bound on its time; the test process only waits for it.
Outcome RunImport(const std::vector<std::string>& args, const nuxtest::TempDir& dir, double bound = 60) {
  Outcome r;
  const std::string errPath = dir.path() + "/stderr.txt";
  std::vector<std::string> argv{NUX_JETIMPORT_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto begin = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return r;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (r.seconds > bound) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      r.stopped = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  if (!r.stopped && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (!r.stopped && WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.err = nuxtest::ReadFile(errPath);
  return r;
}

// Imports a file into a new database of the folder; its Linux path.
std::string Import(const std::string& source, const nuxtest::TempDir& dir, const std::string& name = "out.db") {
  const std::string dest = dir.path() + "/" + name;
  const Outcome r = RunImport({source, dest}, dir);
  EXPECT_EQ(r.status, 0) << source << ": " << r.err;
  EXPECT_EQ(r.err, "");
  return dest;
}

// The date of a day number (day 0 is 1899-12-30, the fraction the time of day), by the
// civil calendar's arithmetic on the days since 1970-01-01.
std::string Civil(double day) {
  const long whole = long(std::floor(day));
  const long z = whole - 25569 + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  const long minutes = std::lround((day - double(whole)) * 24 * 60);
  char text[128];
  std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld %02ld:%02ld", y, m, d, minutes / 60, minutes % 60);
  return text;
}

std::string Number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", v);
  if (std::strtod(text, nullptr) != v) std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// A value as a short text of its variant type and value, for comparison with the README.
std::string Show(const COleVariant& v) {
  switch (v.vt) {
    case VT_NULL: return "NULL";
    case VT_BSTR: return "text:" + nux::ToUtf8(std::u16string_view(v.bstrVal, SysStringLen(v.bstrVal)));
    case VT_UI1: return "byte:" + std::to_string(v.bVal);
    case VT_I2: return "integer:" + std::to_string(v.iVal);
    case VT_I4: return "long:" + std::to_string(v.lVal);
    case VT_BOOL: return std::string("bool:") + (v.boolVal ? "true" : "false");
    case VT_R4: return "single:" + Number(v.fltVal);
    case VT_R8: return "double:" + Number(v.dblVal);
    case VT_DATE: return "date:" + Civil(v.date);
    case VT_CY: {
      char text[40];
      const long long units = v.cyVal.int64;
      std::snprintf(text, sizeof text, "%s%lld.%04lld", units < 0 ? "-" : "", std::llabs(units) / 10000,
                    std::llabs(units) % 10000);
      return std::string("currency:") + text;
    }
    case VT_ARRAY | VT_UI1: return "bytes:" + std::to_string(v.parray ? v.parray->rgsabound[0].cElements : 0);
    default: return "vt" + std::to_string(v.vt);
  }
}

struct DaoFailure {
  long code = 0;
  std::string message;
};

// Opens an imported database through the layer: exclusive and read-only, as the content
// database is opened, without a password.
class Imported {
 public:
  explicit Imported(const std::string& path, const std::u16string& connect = u"") {
    try {
      db_.Open(nux::fs::ToWindowsPath(path).c_str(), TRUE, TRUE, connect.c_str());
    } catch (CException* e) {
      WCHAR text[256] = {};
      e->GetErrorMessage(text, 256);
      ADD_FAILURE() << "cannot open " << path << ": " << nux::ToUtf8(text);
      e->Delete();
    }
  }
  // The value of a column in the row'th record of the table (in the table's own order).
  std::string Value(const std::u16string& table, const std::u16string& column, long row) {
    std::string out;
    Guard([&] {
      CDaoRecordset rs(&db_);
      rs.Open(dbOpenDynaset, (u"SELECT * FROM [" + table + u"]").c_str());
      rs.Move(row);
      out = Show(rs.GetFieldValue(column.c_str()));
    });
    return out;
  }
  // The values of one column in the table's own order, joined by "|".
  std::string Column(const std::u16string& table, const std::u16string& column) {
    std::string out;
    Guard([&] {
      CDaoRecordset rs(&db_);
      rs.Open(dbOpenDynaset, (u"SELECT * FROM [" + table + u"]").c_str());
      for (bool first = true; !rs.IsEOF(); rs.MoveNext(), first = false) {
        const COleVariant v = rs.GetFieldValue(column.c_str());
        out += (first ? "" : "|") + (v.vt == VT_BSTR ? nux::ToUtf8(v.bstrVal) : Show(v));
      }
    });
    return out;
  }
  CDaoDatabase& db() { return db_; }
  template <typename F>
  void Guard(F&& body) {
    try {
      body();
    } catch (CException* e) {
      WCHAR text[256] = {};
      e->GetErrorMessage(text, 256);
      ADD_FAILURE() << nux::ToUtf8(text);
      e->Delete();
    }
  }

 private:
  CDaoDatabase db_;
};

class JetImport : public ::testing::Test {
 protected:
  nuxtest::TempDir dir_;
};

TEST_F(JetImport, VersionAndUsage) {
  Outcome v = RunImport({"--version"}, dir_);
  EXPECT_EQ(v.status, 0);
  Outcome none = RunImport({}, dir_);
  EXPECT_EQ(none.status, nux::dao::kJetImportUsage);
  Outcome three = RunImport({"a", "b", "c"}, dir_);
  EXPECT_EQ(three.status, nux::dao::kJetImportUsage);
}

// One value of every type, as the fixtures' README states them.
// Run by hand, without a platform root of the asker's, an import makes nothing but DEST: no
// default root in the home folder.
TEST_F(JetImport, AnImportMakesNothingOutsideItsDestination) {
  const std::string home = dir_.path() + "/home", out = dir_.path() + "/out";
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
  nuxtest::ScopedEnv homeEnv("HOME", home.c_str());
  nuxtest::ScopedEnv data("XDG_DATA_HOME", nullptr);
  nuxtest::ScopedEnv root("NUX_PLATFORM_ROOT", nullptr);
  const Outcome r = RunImport({Fixture("V2003_test.mdb"), out + "/made.db"}, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Exists(out + "/made.db"));
  EXPECT_FALSE(Exists(home + "/.local"));
  EXPECT_EQ(Entries(out), std::vector<std::string>{"made.db"});
  EXPECT_TRUE(Entries(home).empty());
}

TEST_F(JetImport, EveryValueReadsBackThroughTheLayerAsTheFileHoldsIt) {
  struct Case {
    const char* fixture;
    const char16_t* table;
    const char16_t* column;
    long row;
    const char* expected;
  };
  // Table1's rows come in the order of its primary key A: "a" before "abcdefg".
  const Case cases[] = {
      {"V1997_test.mdb", u"Table1", u"A", 1, "text:abcdefg"},
      {"V1997_test.mdb", u"Table1", u"B", 1, "text:hijklmnop"},
      {"V1997_test.mdb", u"Table1", u"C", 1, "byte:2"},
      {"V1997_test.mdb", u"Table1", u"D", 1, "integer:222"},
      {"V1997_test.mdb", u"Table1", u"E", 1, "long:333333333"},
      {"V1997_test.mdb", u"Table1", u"F", 1, "double:444.555"},
      {"V1997_test.mdb", u"Table1", u"G", 1, "date:1974-09-21 00:00"},
      {"V1997_test.mdb", u"Table1", u"H", 1, "currency:3.5000"},
      {"V1997_test.mdb", u"Table1", u"I", 1, "bool:true"},
      {"V1997_test.mdb", u"Table1", u"A", 0, "text:a"},
      {"V1997_test.mdb", u"Table1", u"B", 0, "text:b"},
      {"V1997_test.mdb", u"Table1", u"C", 0, "byte:0"},
      {"V1997_test.mdb", u"Table1", u"F", 0, "double:0"},
      {"V1997_test.mdb", u"Table1", u"G", 0, "date:1981-12-12 00:00"},
      {"V1997_test.mdb", u"Table1", u"H", 0, "currency:0.0000"},
      {"V1997_test.mdb", u"Table1", u"I", 0, "bool:false"},
      {"V2003_test.mdb", u"Table1", u"A", 1, "text:abcdefg"},
      {"V2003_test.mdb", u"Table1", u"B", 1, "text:hijklmnop"},
      {"V2003_test.mdb", u"Table1", u"C", 1, "byte:2"},
      {"V2003_test.mdb", u"Table1", u"D", 1, "integer:222"},
      {"V2003_test.mdb", u"Table1", u"E", 1, "long:333333333"},
      {"V2003_test.mdb", u"Table1", u"F", 1, "double:444.555"},
      {"V2003_test.mdb", u"Table1", u"G", 1, "date:1974-09-21 00:00"},
      {"V2003_test.mdb", u"Table1", u"H", 1, "currency:3.5000"},
      {"V2003_test.mdb", u"Table1", u"I", 1, "bool:true"},
      {"V2003_test.mdb", u"Table1", u"A", 0, "text:a"},
      {"V2003_test.mdb", u"Table1", u"G", 0, "date:1981-12-12 00:00"},
      {"V2003_test.mdb", u"Table1", u"I", 0, "bool:false"},
      {"V2003_numeric.mdb", u"test", u"col1", 0, "text:some data"},
      {"V2003_numeric.mdb", u"test", u"col2", 0, "double:1"},
      {"V2003_numeric.mdb", u"test", u"col3", 0, "double:0"},
      {"V2003_numeric.mdb", u"test", u"col5", 0, "double:4"},
      {"V2003_numeric.mdb", u"test", u"col6", 0, "double:-1"},
      {"V2003_numeric.mdb", u"test", u"col7", 0, "double:1"},
      {"password_V2003_with-password.mdb", u"Table1", u"ID", 2, "long:3"},
      {"password_V2003_with-password.mdb", u"Table1", u"Data", 2, "text:Three"},
      {"patched-umlaut_V1997.mdb", u"Table1", u"A", 1, "text:äöüßÄ€g"},
      {"patched-emptytext_V2003.mdb", u"Table1", u"Data", 0, "text:"},
      {"patched-emptytext_V2003.mdb", u"Table1", u"Data", 1, "text:Two"},
      {"V2016_longtext.accdb", u"Table1", u"ID", 0, "long:1"},
  };
  // Read from the program's import, and through the layer's own open of the Jet file itself.
  for (const bool direct : {false, true}) {
    std::string last;
    std::unique_ptr<Imported> db;
    int n = 0;
    for (const Case& c : cases) {
      if (last != c.fixture) {
        db.reset();
        const std::u16string connect = std::string(c.fixture).rfind("password_", 0) == 0 ? u";pwd=password" : u"";
        // Opened exclusive as the content is: a copy of its own, so that tests running beside
        // this one still open the fixture itself.
        db = direct ? std::make_unique<Imported>(dir_.Write(c.fixture, nuxtest::ReadFile(Fixture(c.fixture))), connect)
                    : std::make_unique<Imported>(Import(Fixture(c.fixture), dir_, "db" + std::to_string(n++)));
        last = c.fixture;
      }
      EXPECT_EQ(db->Value(c.table, c.column, c.row), c.expected)
          << (direct ? "opened: " : "imported: ") << c.fixture << " " << nux::ToUtf8(c.table) << "."
          << nux::ToUtf8(c.column) << " row " << c.row;
    }
  }
}

TEST_F(JetImport, TablesAreTheUserTablesWithTheirRowsInKeyOrder) {
  struct Case {
    const char* fixture;
    std::vector<std::u16string> tables;
  };
  const Case cases[] = {
      {"V1997_test.mdb", {u"Table1", u"Table2", u"Table3", u"Table4"}},
      {"V2003_test.mdb", {u"Table1", u"Table2", u"Table3", u"Table4"}},
      {"V2003_empty.mdb", {}},
      {"password_V2003_no-password.mdb", {u"Table1"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    Imported db(Import(Fixture(c.fixture), dir_, "db" + std::to_string(n++)));
    std::vector<std::u16string> names;
    db.Guard([&] {
      for (short i = 0; i < db.db().GetTableDefCount(); ++i) names.push_back(db.db().GetTableDefName(i).GetString());
    });
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.tables) << c.fixture;
  }
  // V1997's Table1 stores "abcdefg" before "a"; its primary key puts "a" first.
  Imported v1997(Import(Fixture("V1997_test.mdb"), dir_, "order.db"));
  EXPECT_EQ(v1997.Column(u"Table1", u"A"), "a|abcdefg");
  Imported passwords(Import(Fixture("password_V2003_no-password.mdb"), dir_, "passwords.db"));
  EXPECT_EQ(passwords.Column(u"Table1", u"Data"), "One|Two|Three");
  Imported table2(Import(Fixture("V2003_test.mdb"), dir_, "columns.db"));
  table2.Guard([&] {
    CDaoTableDef def(&table2.db());
    def.Open(u"Table2");
    EXPECT_EQ(def.GetFieldCount(), 89);
    EXPECT_EQ(def.GetRecordCount(), 0);
  });
}

// The declared types and sizes are the layer's own: a Text(50) is 50 characters in Jet 3 and
// in Jet 4 alike, an AutoNumber key is the layer's auto-increment field.
TEST_F(JetImport, FieldsHaveTheLayersTypesAndSizes) {
  struct Case {
    const char* fixture;
    const char16_t* table;
    const char16_t* field;
    short type;
    long size;
    bool autoIncrement;
  };
  const Case cases[] = {
      {"V1997_test.mdb", u"Table1", u"A", dbText, 50, false},
      {"V1997_test.mdb", u"Table1", u"B", dbText, 100, false},
      {"V2003_test.mdb", u"Table1", u"A", dbText, 50, false},
      {"V2003_test.mdb", u"Table1", u"B", dbText, 100, false},
      {"V2003_test.mdb", u"Table1", u"C", dbByte, 1, false},
      {"V2003_test.mdb", u"Table1", u"D", dbInteger, 2, false},
      {"V2003_test.mdb", u"Table1", u"E", dbLong, 4, false},
      {"V2003_test.mdb", u"Table1", u"F", dbDouble, 8, false},
      {"V2003_test.mdb", u"Table1", u"G", dbDate, 8, false},
      {"V2003_test.mdb", u"Table1", u"H", dbCurrency, 8, false},
      {"V2003_test.mdb", u"Table1", u"I", dbBoolean, 1, false},
      {"V2003_test.mdb", u"Table3", u"a", dbLong, 4, true},
      {"V2003_test.mdb", u"Table4", u"data", dbGUID, 0, false},
      {"V2003_numeric.mdb", u"test", u"col1", dbMemo, 0, false},
      {"V2016_longtext.accdb", u"Table1", u"ID", dbLong, 4, true},
      {"V2016_longtext.accdb", u"Table1", u"LongText", dbMemo, 0, false},
  };
  std::string last;
  std::unique_ptr<Imported> db;
  int n = 0;
  for (const Case& c : cases) {
    if (last != c.fixture) {
      db.reset();
      db = std::make_unique<Imported>(Import(Fixture(c.fixture), dir_, "db" + std::to_string(n++)));
      last = c.fixture;
    }
    db->Guard([&] {
      CDaoTableDef def(&db->db());
      def.Open(c.table);
      CDaoFieldInfo info;
      def.GetFieldInfo(c.field, info);
      const std::string where = std::string(c.fixture) + " " + nux::ToUtf8(c.field);
      EXPECT_EQ(info.m_nType, c.type) << where;
      if (c.size) {
        EXPECT_EQ(info.m_lSize, c.size) << where;
      }
      EXPECT_EQ((info.m_lAttributes & dbAutoIncrField) != 0, c.autoIncrement) << where;
    });
  }
}

TEST_F(JetImport, IndexesKeepTheirFieldsAndUniqueFlag) {
  Imported db(Import(Fixture("V2003_test.mdb"), dir_));
  struct Want {
    const char16_t* table;
    const char16_t* index;
    bool primary, unique;
    const char16_t* field;
  };
  const Want wants[] = {
      {u"Table1", u"PrimaryKey", true, true, u"A"},
      {u"Table1", u"B", false, false, u"B"},
      {u"Table2", u"PrimaryKey", true, true, u"column1"},
      {u"Table2", u"id", false, false, u"column1"},
      {u"Table4", u"PrimaryKey", true, true, u"data"},
      // The AutoNumber key is the table's row id, named by its field as the layer names it.
      {u"Table3", u"a", true, true, u"a"},
      {u"Table3", u"id", false, false, u"a"},
  };
  for (const Want& w : wants) {
    db.Guard([&] {
      CDaoTableDef def(&db.db());
      def.Open(w.table);
      CDaoIndexInfo info;
      def.GetIndexInfo(w.index, info);
      const std::string where = nux::ToUtf8(w.table) + ":" + nux::ToUtf8(w.index);
      EXPECT_EQ(info.m_bPrimary != FALSE, w.primary) << where;
      EXPECT_EQ(info.m_bUnique != FALSE, w.unique) << where;
      ASSERT_EQ(info.m_nFields, 1) << where;
      EXPECT_EQ(std::u16string(info.m_pFieldInfos[0].m_strName.GetString()), w.field) << where;
      EXPECT_FALSE(info.m_pFieldInfos[0].m_bDescending) << where;
    });
  }
}

// The 5,000 characters of the later format's memo, over several pages.
TEST_F(JetImport, AMemoIsReadWholeOverEveryPageItSpans) {
  Imported db(Import(Fixture("V2016_longtext.accdb"), dir_));
  const std::string text = db.Value(u"Table1", u"LongText", 0);
  ASSERT_EQ(text.rfind("text:", 0), 0u);
  EXPECT_EQ(nux::FromUtf8(text.substr(5)).size(), 5000u);
}

// Everything an imported database holds, as text: each table's rows in their order, with
// each value's storage class, so that two imports compare exactly.
std::string Dump(const std::string& path) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open";
  }
  std::vector<std::string> tables;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master ORDER BY name", -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW) {
    const char* sql = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) + ": " + (sql ? sql : "") + "\n";
    if (sql && std::strncmp(sql, "CREATE TABLE", 12) == 0) tables.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  }
  sqlite3_finalize(s);
  for (const std::string& t : tables) {
    sqlite3_prepare_v2(db, ("SELECT * FROM \"" + t + "\" ORDER BY rowid").c_str(), -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        const int type = sqlite3_column_type(s, i);
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        out += std::to_string(type) + ":" + (text ? std::string(text, size_t(sqlite3_column_bytes(s, i))) : "") + "|";
      }
      out += "\n";
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

// The program failed as it should: the failure status, one line that says why, no database.
void ExpectFailure(const Outcome& r, const std::string& dest, const std::string& what) {
  EXPECT_FALSE(r.stopped) << what << " was still running after " << r.seconds << " s";
  EXPECT_EQ(r.status, nux::dao::kJetImportFailed) << what << " (signal " << r.signal << "): " << r.err;
  EXPECT_FALSE(r.err.empty()) << what;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": " << r.err;
  EXPECT_FALSE(Exists(dest)) << what;
}

// Damaged, cut and foreign files: the failure status within a bound, and nothing left behind.
TEST_F(JetImport, DamagedAndForeignFilesFailWithOneLine) {
  const std::string whole = nuxtest::ReadFile(Fixture("V2003_test.mdb"));
  struct Case {
    const char* what;
    std::string source;
    const char* says;  // a part of the line that tells why
  };
  const Case cases[] = {
      {"the damaged file the library crashes on", Fixture("damaged-crash_V1997.mdb"), ""},
      {"the damaged file the library loops on", Fixture("damaged-loop_V1997.mdb"), ""},
      {"a file cut inside a page", dir_.Write("cut.mdb", whole.substr(0, whole.size() - 1000)), "whole number"},
      {"an empty file", dir_.Write("empty.mdb", ""), "not a Jet database"},
      {"the README", Fixture("README.md"), "not a Jet database"},
      {"a file of the layer's own", Import(Fixture("V2003_empty.mdb"), dir_, "sqlite.db"), "not a Jet database"},
      {"no file", dir_.path() + "/missing.mdb", "cannot read"},
      {"a folder", dir_.path(), "not a file"},
  };
  for (const Case& c : cases) {
    const std::string dest = dir_.path() + "/failed.db";
    const Outcome r = RunImport({c.source, dest}, dir_, 30);
    ExpectFailure(r, dest, c.what);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
  }
}

// A file cut at any page boundary is a whole number of pages: the import either fails or, where
// only unused pages were cut away, holds exactly what the whole file holds.
TEST_F(JetImport, AFileCutAtAnyPageEitherFailsOrHoldsEverything) {
  const std::string whole = nuxtest::ReadFile(Fixture("V1997_test.mdb"));
  const std::string expected = Dump(Import(Fixture("V1997_test.mdb"), dir_, "whole.db"));
  const size_t page = 2048;
  int failed = 0;
  for (size_t cut = page; cut < whole.size(); cut += page) {
    const std::string source = dir_.Write("cut.mdb", whole.substr(0, cut));
    const std::string dest = dir_.path() + "/cut.db";
    const Outcome r = RunImport({source, dest}, dir_, 30);
    const std::string what = "cut at page " + std::to_string(cut / page);
    if (r.status == 0) {
      EXPECT_EQ(Dump(dest), expected) << what;
      ::unlink(dest.c_str());
    } else {
      ExpectFailure(r, dest, what);
      ++failed;
    }
  }
  EXPECT_GT(failed, 0);
}

// DEST is only ever a new file: one that exists is left as it was.
TEST_F(JetImport, AnExistingDestinationIsLeftAlone) {
  const std::string dest = dir_.Write("taken.db", "someone's file");
  const Outcome r = RunImport({Fixture("V2003_test.mdb"), dest}, dir_);
  EXPECT_EQ(r.status, nux::dao::kJetImportFailed) << r.err;
  EXPECT_EQ(nuxtest::ReadFile(dest), "someone's file");
}

// ---- files made from the fixtures by a page writer of the test's own ---------------------

void Put32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// Appends a long-value page of the Jet 4 format holding one row; its page number.
uint32_t AppendLongValuePage(std::string& file, const std::string& row) {
  const size_t page = 4096;
  std::string p(page, '\0');
  p[0] = 0x01;  // a data page
  p[1] = 0x01;
  const size_t start = page - row.size();
  p[2] = char((start - 16) & 0xFF);  // free space
  p[3] = char((start - 16) >> 8);
  std::memcpy(p.data() + 4, "LVAL", 4);
  p[12] = 1;  // one row, at the page's end
  p[14] = char(start & 0xFF);
  p[15] = char(start >> 8);
  std::memcpy(p.data() + start, row.data(), row.size());
  const uint32_t number = uint32_t(file.size() / page);
  file += p;
  return number;
}

std::string Utf16(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(char(c & 0xFF));
    out.push_back(char(c >> 8));
  }
  return out;
}

// V2003_numeric.mdb holds col1's memo "some data" inside its row; the copy's memo points to
// rows of new pages instead: `pieces` in a chain of pages, or one piece on one page.
struct MemoFile {
  std::string bytes;
  size_t header = 0;  // where the memo's 12-byte header is
};
MemoFile WithMemo(const std::string& data, size_t pieceSize, bool onePage) {
  MemoFile m;
  m.bytes = nuxtest::ReadFile(Fixture("V2003_numeric.mdb"));
  const std::string inlined("\x0b\x00\x00\x80\0\0\0\0\0\0\0\0\xff\xfesome data", 23);
  m.header = m.bytes.find(inlined);
  if (m.header == std::string::npos) return m;
  uint32_t first = 0;
  if (onePage) {
    first = AppendLongValuePage(m.bytes, data) << 8;
    Put32(m.bytes, m.header, uint32_t(data.size()) | 0x40000000u);
  } else {
    // Pages are written from the last piece back, each row pointing to the next.
    std::vector<std::string> pieces;
    for (size_t at = 0; at < data.size(); at += pieceSize) pieces.push_back(data.substr(at, pieceSize));
    uint32_t next = 0;
    for (size_t i = pieces.size(); i-- > 0;) {
      std::string row(4, '\0');
      Put32(row, 0, next);
      next = AppendLongValuePage(m.bytes, row + pieces[i]) << 8;
    }
    first = next;
    Put32(m.bytes, m.header, uint32_t(data.size()));
  }
  Put32(m.bytes, m.header + 4, first);
  return m;
}

// A memo over several pages of a Jet 4 file, in UTF-16 and in the compressed form, split
// anywhere (inside a character, too); a chain that is damaged fails.
TEST_F(JetImport, AJet4MemoOverSeveralPagesIsReadWhole) {
  std::u16string words;
  while (words.size() < 6000) words += u"Größenänderung Übermaß déjà vu Kälte Æsir €uro Straße Noël ";
  std::u16string latin;  // one byte a character in the compressed form
  while (latin.size() < 9000) latin += u"Fußgänger Öl Été Ça où ";
  std::string compressed = "\xff\xfe";
  for (char16_t c : latin) compressed.push_back(char(c));
  struct Case {
    const char* what;
    std::string data;
    size_t pieceSize;
    bool onePage;
    std::u16string expected;
  };
  const Case cases[] = {
      {"UTF-16 over four pages", Utf16(words), 4001, false, words},
      {"compressed over three pages", compressed, 3999, false, latin},
      {"pieces of odd sizes", Utf16(words), 1001, false, words},
      {"on one page of its own", Utf16(words.substr(0, 2000)), 0, true, words.substr(0, 2000)},
  };
  int n = 0;
  for (const Case& c : cases) {
    const MemoFile m = WithMemo(c.data, c.pieceSize, c.onePage);
    ASSERT_NE(m.header, std::string::npos);
    const std::string source = dir_.Write("memo" + std::to_string(n) + ".mdb", m.bytes);
    Imported db(Import(source, dir_, "memo" + std::to_string(n++) + ".db"));
    EXPECT_EQ(db.Value(u"test", u"col1", 0), "text:" + nux::ToUtf8(c.expected)) << c.what;
    EXPECT_EQ(db.Value(u"test", u"col5", 0), "double:4") << c.what;
  }

  // Damaged chains: a circle, a page past the file's end, a chain shorter than its length.
  const std::string data = Utf16(words);
  MemoFile circle = WithMemo(data, 4001, false);
  const size_t lastRow = circle.bytes.size() - 4001 - 4;  // the first piece's page is the last appended
  Put32(circle.bytes, lastRow, uint32_t(circle.bytes.size() / 4096 - 1) << 8);
  MemoFile outside = WithMemo(data, 4001, false);
  Put32(outside.bytes, outside.header + 4, uint32_t(outside.bytes.size() / 4096 + 5) << 8);
  MemoFile shorter = WithMemo(data, 4001, false);
  Put32(shorter.bytes, shorter.header, uint32_t(data.size() + 5000));
  const std::pair<const char*, std::string> damaged[] = {
      {"a chain in a circle", circle.bytes},
      {"a chain that leaves the file", outside.bytes},
      {"a chain shorter than its length", shorter.bytes},
  };
  for (const auto& [what, bytes] : damaged) {
    const std::string dest = dir_.path() + "/damaged.db";
    ExpectFailure(RunImport({dir_.Write("damaged.mdb", bytes), dest}, dir_, 30), dest, what);
  }
}

// The row's null mask tells NULL from the empty text: the copy of the password fixture with
// row 1's Data bit cleared reads NULL, the patched fixture's zero-length text reads "".
TEST_F(JetImport, NullIsToldApartFromTheEmptyText) {
  std::string bytes = nuxtest::ReadFile(Fixture("password_V2003_no-password.mdb"));
  const size_t one = bytes.find(std::string("\xff\xfe" "One", 5));
  ASSERT_NE(one, std::string::npos);
  // The row that holds "One" ends where the row stored before it on the page begins (rows fill
  // the page from its end); its last byte is the null mask, Data being column 1.
  const size_t page = one / 4096 * 4096;
  const unsigned rows = uint8_t(bytes[page + 12]) | uint8_t(bytes[page + 13]) << 8;
  size_t end = page + 4096;
  for (unsigned r = 0; r < rows; ++r) {
    const size_t start = page + ((uint8_t(bytes[page + 14 + 2 * r]) | uint8_t(bytes[page + 15 + 2 * r]) << 8) & 0x1FFF);
    const size_t rowEnd = r == 0 ? page + 4096 : page + ((uint8_t(bytes[page + 12 + 2 * r]) | uint8_t(bytes[page + 13 + 2 * r]) << 8) & 0x1FFF);
    if (one >= start && one < rowEnd) end = rowEnd;
  }
  ASSERT_LT(end, page + 4096 + 1);
  ASSERT_TRUE(bytes[end - 1] & 0x02);
  bytes[end - 1] = char(bytes[end - 1] & ~0x02);
  Imported nulled(Import(dir_.Write("null.mdb", bytes), dir_, "null.db"));
  EXPECT_EQ(nulled.Column(u"Table1", u"Data"), "NULL|Two|Three");
  Imported empty(Import(Fixture("patched-emptytext_V2003.mdb"), dir_, "empty.db"));
  EXPECT_EQ(empty.Column(u"Table1", u"Data"), "|Two|Three");
  EXPECT_EQ(empty.Value(u"Table1", u"Data", 0), "text:");
}

// A table over hundreds of pages, written by the page writer of the import's benchmark: every
// row is read once, in the order of the key, each text whole.
TEST_F(JetImport, ATableOverManyPagesIsReadWhole) {
  const std::string source = dir_.path() + "/many.mdb";
  const std::string command = std::string("python3 ") + NUX_JET4_FILE_WRITER + " " +
                              Fixture("password_V2003_no-password.mdb") + " " + source + " 3 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string dest = Import(source, dir_);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dest.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT count(*), min(ID), max(ID), sum(length(Data) < 20), "
                               "sum(Data LIKE '%Größe%'), sum(ID <> rowid) FROM Table1",
                               -1, &s, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  const int64_t rows = sqlite3_column_int64(s, 0);
  EXPECT_GT(rows, 15000);
  EXPECT_EQ(sqlite3_column_int64(s, 1), 1);
  EXPECT_EQ(sqlite3_column_int64(s, 2), rows);
  EXPECT_EQ(sqlite3_column_int64(s, 3), 3);  // only the fixture's own three rows are short
  EXPECT_GT(sqlite3_column_int64(s, 4), rows / 4);
  EXPECT_EQ(sqlite3_column_int64(s, 5), 0);
  sqlite3_finalize(s);
  sqlite3_close(db);
  Imported layer(dest);
  EXPECT_EQ(layer.Value(u"Table1", u"Data", 2), "text:Three");
  layer.Guard([&] {
    CDaoTableDef def(&layer.db());
    def.Open(u"Table1");
    EXPECT_EQ(def.GetRecordCount(), rows);
  });
}

// Descending keys: a copy of V2003_test.mdb whose two indexes of Table1 (the primary key on A,
// B on B) are made descending in the table's definition. The flags are kept, and the rows come
// in the order of the descending key.
TEST_F(JetImport, DescendingIndexesAndTheirOrderAreKept) {
  std::string bytes = nuxtest::ReadFile(Fixture("V2003_test.mdb"));
  const size_t row = bytes.find(std::string("\xff\xfe" "abcdefg", 9));
  ASSERT_NE(row, std::string::npos);
  // The data page names its table's definition page; in it, each index column is its number
  // (2 bytes), then 1 for ascending, 0 for descending; the unused ones are FF FF 00.
  const size_t tdef = size_t(uint8_t(bytes[row / 4096 * 4096 + 4]) | uint8_t(bytes[row / 4096 * 4096 + 5]) << 8) * 4096;
  std::string unused;
  for (int i = 0; i < 9; ++i) unused += std::string("\xff\xff\x00", 3);
  for (char column : {'\x00', '\x01'}) {
    const size_t at = bytes.find(std::string(1, column) + std::string("\x00\x01", 2) + unused, tdef);
    ASSERT_LT(at, tdef + 4096);
    bytes[at + 2] = 0;
  }
  Imported db(Import(dir_.Write("descending.mdb", bytes), dir_));
  EXPECT_EQ(db.Column(u"Table1", u"A"), "abcdefg|a");
  for (const char16_t* name : {u"PrimaryKey", u"B"}) {
    db.Guard([&] {
      CDaoTableDef def(&db.db());
      def.Open(u"Table1");
      CDaoIndexInfo info;
      def.GetIndexInfo(name, info);
      ASSERT_EQ(info.m_nFields, 1);
      EXPECT_TRUE(info.m_pFieldInfos[0].m_bDescending) << nux::ToUtf8(name);
    });
  }
}

// A crash of the reader in the middle of the work, and the watchdog's alarm (signals sent
// from outside stand in for both): one line, the failure status, and the half-written database
// removed.
TEST_F(JetImport, ACrashOrTheWatchdogMidwayLeavesNoDatabase) {
  const std::string source = dir_.path() + "/large.mdb";
  const std::string command = std::string("python3 ") + NUX_JET4_FILE_WRITER + " " +
                              Fixture("password_V2003_no-password.mdb") + " " + source + " 40 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::pair<int, const char*> cases[] = {{SIGSEGV, "crashed"}, {SIGALRM, "too long"}};
  for (const auto& [signal, says] : cases) {
    const std::string dest = dir_.path() + "/large.db";
    std::vector<std::string> argv{NUX_JETIMPORT_PROGRAM, source, dest};
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    const std::string errPath = dir_.path() + "/signal.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Once the new database is there, the program is making or writing it.
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 6000 && !Exists(dest); ++i) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(ended) << "the import ended before it could be interrupted";
    // At once: the file may still be in the making.
    ::kill(pid, signal);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << says;
    EXPECT_EQ(WEXITSTATUS(status), nux::dao::kJetImportFailed) << says;
    const std::string err = nuxtest::ReadFile(errPath);
    EXPECT_NE(err.find(says), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_FALSE(Exists(dest)) << says;
  }
}

// A GUID as Jet shows it: V2003_test.mdb's empty Table4 (name Text, data GUID) given one row
// on a data page of its own, named by a usage map of its own.
TEST_F(JetImport, AGuidReadsInItsBracedForm) {
  std::string bytes = nuxtest::ReadFile(Fixture("V2003_test.mdb"));
  // Table4's definition is the definition page that names the columns "name" and "data".
  const std::string name = std::string("\x08\x00", 2) + Utf16(u"name");
  const std::string data = std::string("\x08\x00", 2) + Utf16(u"data");
  size_t tdef = 0;
  for (size_t page = 0; page < bytes.size() && !tdef; page += 4096) {
    const std::string_view p(bytes.data() + page, 4096);
    if (p[0] == 0x02 && p.find(name) != std::string_view::npos && p.find(data) != std::string_view::npos) tdef = page;
  }
  ASSERT_NE(tdef, 0u);
  const unsigned char guid[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                                  0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  const std::string text = Utf16(u"Größe");
  // The row: its column count, the fixed GUID, the variable name, the end of the data and the
  // name's offset, one variable column, the null mask (both set).
  std::string row = std::string("\x02\x00", 2) + std::string(reinterpret_cast<const char*>(guid), 16) + text;
  for (unsigned v : {unsigned(18 + text.size()), 18u, 1u}) {
    row.push_back(char(v & 0xFF));
    row.push_back(char(v >> 8));
  }
  row.push_back('\x03');
  const uint32_t dataPage = AppendLongValuePage(bytes, row);
  Put32(bytes, dataPage * 4096 + 4, uint32_t(tdef / 4096));  // the page belongs to Table4
  std::string map(1, '\0');                                  // an inline map from page 0
  map += std::string(4, '\0') + std::string(dataPage / 8 + 1, '\0');
  map[5 + dataPage / 8] = char(1 << (dataPage % 8));
  const uint32_t mapPage = AppendLongValuePage(bytes, map);
  Put32(bytes, tdef + 16, 1);             // one row
  Put32(bytes, tdef + 55, mapPage << 8);  // its pages
  Imported db(Import(dir_.Write("guid.mdb", bytes), dir_));
  EXPECT_EQ(db.Value(u"Table4", u"data", 0), "text:{12345678-9ABC-DEF0-1122-334455667788}");
  EXPECT_EQ(db.Value(u"Table4", u"name", 0), "text:Größe");
}

}  // namespace
