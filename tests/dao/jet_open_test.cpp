// Jet files opened as the engine opens them: recognised by their first page, their password
// checked from page 0, read-only, locked, imported by the helper program outside this process
// (damaged files end in 3343 within a bound) and kept in the cache folder.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/codepage.h"
#include "dao/jetcache.h"
#include "dao_test_support.h"
#include "jetwriter.h"

extern char** environ;

namespace {

using daotest::Catch;
using daotest::Win;

std::string Fixture(const std::string& name) { return std::string(NUX_JET_FIXTURES) + "/" + name; }

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    ::closedir(d);
  }
  return out;
}

// One column of every record of a table, as text; the error of the open or the query.
daotest::DaoError ReadColumn(const std::string& file, const std::u16string& connect, const char16_t* sql,
                             const char16_t* column, std::vector<std::string>* values, BOOL exclusive = FALSE) {
  return Catch([&] {
    CDaoDatabase db;
    db.Open(Win(file).c_str(), exclusive, TRUE, connect.c_str());
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, sql);
    if (values) *values = daotest::Column(rs, column);
  });
}

class JetOpen : public ::testing::Test {
 protected:
  std::string Copy(const std::string& fixture, const std::string& bytes = "") {
    return dir_.Write(fixture, bytes.empty() ? Bytes(Fixture(fixture)) : bytes);
  }
  std::string CacheFolder() const { return dir_.path() + "/cache/nux"; }
  // A Jet 4 file of one table T (ID, Body) with `rows` records of memos of `chars` characters.
  std::string Generated(const std::string& name, int rows, int chars) {
    jetwriter::Table t;
    t.name = u"T";
    t.columns = {{u"ID", jetwriter::Type::Long, 0, true}, {u"Body", jetwriter::Type::Memo, 0, false}};
    for (int i = 1; i <= rows; ++i) {
      t.rows.push_back({jetwriter::Value::Int(i), jetwriter::Value::Str(std::u16string(size_t(chars), char16_t(u'a' + i % 26)))});
    }
    return dir_.Write(name, jetwriter::WriteJet4({t}, Bytes(Fixture("password_V2003_no-password.mdb")).substr(0, 4096), u""));
  }

  nuxtest::TempDir dir_;
  nuxtest::ScopedEnv cache_{"XDG_CACHE_HOME", (dir_.path() + "/cache").c_str()};
};

TEST_F(JetOpen, PasswordIsCheckedFromPageZeroBeforeAnythingIsRead) {
  // A Jet 3 and a Jet 4 copy with passwords of their own, hidden as the engine hides them.
  std::string jet3 = Bytes(Fixture("V1997_test.mdb"));
  jetwriter::SetPassword(jet3, u"Geheim");
  std::string jet4 = Bytes(Fixture("password_V2003_no-password.mdb"));
  jetwriter::SetPassword(jet4, u"Größe");
  const std::string jet3File = Copy("geheim_V1997.mdb", jet3), jet4File = Copy("groesse_V2003.mdb", jet4);
  // Copies of their own: the opens are exclusive, and tests running beside this one read the
  // fixtures themselves.
  const std::string withPassword = Copy("with.mdb", Bytes(Fixture("password_V2003_with-password.mdb")));
  const std::string withoutPassword = Copy("without.mdb", Bytes(Fixture("password_V2003_no-password.mdb")));
  const std::string jet3Plain = Copy("plain_V1997.mdb", Bytes(Fixture("V1997_test.mdb")));
  const std::string later = Copy("later.accdb", Bytes(Fixture("V2016_longtext.accdb")));
  const struct {
    std::string file;
    std::u16string connect;
    long code;
  } cases[] = {
      {withPassword, u";pwd=password", 0},
      {withPassword, u";PWD=password", 0},
      {withPassword, u";pwd=Password", 3031},
      {withPassword, u";pwd=password ", 3031},
      {withPassword, u"", 3031},
      {withoutPassword, u";pwd=anything", 0},
      {withoutPassword, u"", 0},
      {jet3Plain, u";pwd=x", 0},
      {later, u";pwd=x", 0},
      {jet3File, u";pwd=Geheim", 0},
      {jet3File, u";pwd=geheim", 3031},
      {jet3File, u"", 3031},
      {jet4File, u";pwd=Größe", 0},
      {jet4File, u";pwd=GRÖSSE", 3031},
      {jet4File, u";pwd=größe", 3031},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + daotest::Utf8(c.connect));
    const auto before = FilesIn(CacheFolder()).size();
    const auto e = Catch([&] {
      CDaoDatabase db;
      db.Open(Win(c.file).c_str(), TRUE, TRUE, c.connect.c_str());
      EXPECT_GE(db.GetTableDefCount(), 1);
    });
    EXPECT_EQ(e.code, c.code) << daotest::Utf8(e.message);
    if (c.code == 3031) {
      EXPECT_EQ(e.message, u"Not a valid password.");
      EXPECT_EQ(FilesIn(CacheFolder()).size(), before) << "imported before the password was checked";
    }
  }
}

TEST_F(JetOpen, TablesReadThroughTheLayer) {
  const struct {
    std::string file;
    const char16_t* sql;
    const char16_t* column;
    std::vector<std::string> values;
  } cases[] = {
      {Fixture("V2003_test.mdb"), u"SELECT * FROM Table1 ORDER BY A", u"A", {"a", "abcdefg"}},
      {Fixture("V1997_test.mdb"), u"SELECT * FROM table1 WHERE A LIKE 'ABC*'", u"E", {"333333333"}},
      {Fixture("V1997_test.mdb"), u"SELECT * FROM Table1 WHERE D=222", u"H", {"3.5"}},
      {Fixture("patched-umlaut_V1997.mdb"), u"SELECT * FROM Table1 WHERE A LIKE 'ÄÖ*'", u"A", {"äöüßÄ€g"}},
      {Fixture("patched-emptytext_V2003.mdb"), u"SELECT * FROM Table1 WHERE Data IS NOT NULL ORDER BY ID", u"Data",
       {"", "Two", "Three"}},
      {Fixture("V2016_longtext.accdb"), u"SELECT * FROM Table1", u"ID", {"1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + daotest::Utf8(c.sql));
    std::vector<std::string> values;
    const auto e = ReadColumn(c.file, u"", c.sql, c.column, &values);
    EXPECT_EQ(e.code, 0) << daotest::Utf8(e.message);
    EXPECT_EQ(values, c.values);
  }
}

TEST_F(JetOpen, EveryWriteIsReadOnly) {
  CDaoDatabase db;
  // Asked for writable, as the bookmark store and nuxsql ask: a Jet file is read-only all the same.
  ASSERT_EQ(Catch([&] { db.Open(Win(Fixture("V2003_test.mdb")).c_str(), FALSE, FALSE, u""); }).code, 0);
  EXPECT_FALSE(db.CanUpdate());
  const std::vector<std::function<void()>> writes = {
      [&] { db.Execute(u"DELETE FROM Table1"); },
      [&] { db.Execute(u"UPDATE Table1 SET D = 1"); },
      [&] { db.Execute(u"INSERT INTO Table3 (b) VALUES ('x')"); },
      [&] { db.Execute(u"CREATE TABLE Neu (ID LONG)"); },
      [&] { db.DeleteTableDef(u"Table2"); },
      [&] { db.NewPassword(u"", u"neu"); },
      [&] {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, u"SELECT * FROM Table1");
        rs.Edit();
      },
      [&] {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, u"SELECT * FROM Table1");
        rs.AddNew();
      },
  };
  for (size_t i = 0; i < writes.size(); ++i) {
    const auto e = Catch(writes[i]);
    EXPECT_EQ(e.code, 3027) << i << " " << daotest::Utf8(e.message);
    EXPECT_EQ(e.message, u"Cannot update. Database or object is read-only.") << i;
  }
  std::vector<std::string> values;
  db.Close();
  EXPECT_EQ(ReadColumn(Fixture("V2003_test.mdb"), u"", u"SELECT * FROM Table1", u"D", &values).code, 0);
  EXPECT_EQ(values.size(), 2u);
}

TEST_F(JetOpen, ExclusiveOpenKeepsOthersOut) {
  const std::string file = Copy("password_V2003_no-password.mdb");
  CDaoDatabase first;
  first.Open(Win(file).c_str(), TRUE, TRUE, u"");
  for (BOOL exclusive : {FALSE, TRUE}) {
    const auto e = ReadColumn(file, u"", u"SELECT * FROM Table1", u"ID", nullptr, exclusive);
    EXPECT_EQ(e.code, 3045) << daotest::Utf8(e.message);
  }
  first.Close();
  // Shared opens share.
  CDaoDatabase shared;
  shared.Open(Win(file).c_str(), FALSE, TRUE, u"");
  std::vector<std::string> ids;
  EXPECT_EQ(ReadColumn(file, u"", u"SELECT * FROM Table1 ORDER BY ID", u"ID", &ids).code, 0);
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(ReadColumn(file, u"", u"SELECT * FROM Table1", u"ID", nullptr, TRUE).code, 3045);
}

// Damaged and cut copies: each is 3343, with the file's name, within the bound, and this
// process (which asked) lives on.
TEST_F(JetOpen, DamagedAndTruncatedCopiesAre3343WithinTheBound) {
  const std::string whole = Bytes(Fixture("V1997_test.mdb"));
  constexpr size_t kPage = 2048;
  std::vector<std::pair<std::string, std::string>> copies;  // name, bytes
  copies.emplace_back("damaged-crash_V1997.mdb", Bytes(Fixture("damaged-crash_V1997.mdb")));
  copies.emplace_back("damaged-loop_V1997.mdb", Bytes(Fixture("damaged-loop_V1997.mdb")));
  // Cut at every page boundary, and inside a page.
  for (size_t pages = 0; pages * kPage < whole.size(); ++pages) {
    copies.emplace_back("cut" + std::to_string(pages) + ".mdb", whole.substr(0, pages * kPage));
  }
  copies.emplace_back("cut-inside.mdb", whole.substr(0, 20 * kPage + 100));
  const std::string jet4 = Bytes(Fixture("V2003_test.mdb"));
  copies.emplace_back("cut-inside_V2003.mdb", jet4.substr(0, jet4.size() - 1000));
  // Bytes changed inside Table1's pages: its data page (found by its first value) and its
  // table definition (which the data page names).
  const size_t dataPage = whole.find("abcdefg") / kPage;
  const size_t definition = uint8_t(whole[dataPage * kPage + 4]) | uint8_t(whole[dataPage * kPage + 5]) << 8;
  ASSERT_EQ(whole[definition * kPage], 0x02);
  auto patched = [&](size_t at, std::string bytes) {
    std::string copy = whole;
    copy.replace(at, bytes.size(), bytes);
    return copy;
  };
  copies.emplace_back("rows-count.mdb", patched(dataPage * kPage + 8, std::string("\x40\x00", 2)));
  copies.emplace_back("row-offset.mdb", patched(dataPage * kPage + 10, std::string("\xF0\x0F", 2)));
  copies.emplace_back("definition-type.mdb", patched(definition * kPage, std::string("\x01", 1)));
  copies.emplace_back("definition-rows.mdb", patched(definition * kPage + 12, std::string("\x07", 1)));
  copies.emplace_back("usage-map.mdb", patched(definition * kPage + 35, std::string("\x00\xFF\xFF\x00", 4)));
  // The later format encrypted: nothing here reads it.
  std::string encrypted = Bytes(Fixture("V2016_longtext.accdb"));
  jetwriter::SetPageKey(encrypted, 0x2A5C7E11);
  copies.emplace_back("encrypted_V2016.accdb", encrypted);
  for (const auto& [name, bytes] : copies) {
    SCOPED_TRACE(name);
    const std::string file = dir_.Write("damaged/" + name, bytes);
    const auto start = std::chrono::steady_clock::now();
    const auto e = ReadColumn(file, u"", u"SELECT * FROM Table1", u"A", nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(e.code, 3343) << daotest::Utf8(e.message);
    EXPECT_NE(e.message.find(Win(file)), std::u16string::npos) << daotest::Utf8(e.message);
    EXPECT_LT(seconds, 10.0);
  }
  // Nothing damaged was kept as an import.
  for (const std::string& f : FilesIn(CacheFolder())) EXPECT_EQ(f.find(".tmp-"), std::string::npos) << f;
}

TEST_F(JetOpen, ChangedFileIsImportedAnew) {
  const std::string file = Copy("data.mdb", Bytes(Fixture("password_V2003_no-password.mdb")));
  std::vector<std::string> values;
  ASSERT_EQ(ReadColumn(file, u"", u"SELECT * FROM Table1 ORDER BY ID", u"Data", &values).code, 0);
  EXPECT_EQ(values, (std::vector<std::string>{"One", "Two", "Three"}));
  auto cached = FilesIn(CacheFolder());
  ASSERT_EQ(cached.size(), 1u);
  struct stat first {};
  ASSERT_EQ(::stat((CacheFolder() + "/" + cached[0]).c_str(), &first), 0);
  // Unchanged: from the cache, not imported again.
  ASSERT_EQ(ReadColumn(file, u"", u"SELECT * FROM Table1 ORDER BY ID", u"Data", &values).code, 0);
  struct stat again {};
  ASSERT_EQ(::stat((CacheFolder() + "/" + cached[0]).c_str(), &again), 0);
  EXPECT_EQ(again.st_ino, first.st_ino);
  // The same size and first page, other rows, a later time: imported anew, the old import gone.
  dir_.Write("data.mdb", Bytes(Fixture("patched-emptytext_V2003.mdb")));
  struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  ASSERT_EQ(ReadColumn(file, u"", u"SELECT * FROM Table1 ORDER BY ID", u"Data", &values).code, 0);
  EXPECT_EQ(values, (std::vector<std::string>{"", "Two", "Three"}));
  const auto now = FilesIn(CacheFolder());
  ASSERT_EQ(now.size(), 1u);
  EXPECT_NE(now[0], cached[0]);
}

// nuxsql runs on a file; the status and the output.
pid_t StartSql(const std::string& file, const std::string& sql, const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string program = NUXSQL_PROGRAM;
  std::vector<char*> argv = {program.data(), const_cast<char*>(file.c_str()), const_cast<char*>(sql.c_str()), nullptr};
  pid_t pid = -1;
  posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every import the cache holds is a whole database with every row.
void ExpectWholeImports(const std::string& folder, int rows, bool temporaryAllowed = false) {
  for (const std::string& f : FilesIn(folder)) {
    SCOPED_TRACE(f);
    if (f.find(".tmp-") != std::string::npos) {
      EXPECT_TRUE(temporaryAllowed);
      continue;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((folder + "/" + f).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM T", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), rows);
    sqlite3_finalize(s);
    sqlite3_close(db);
  }
}

TEST_F(JetOpen, KillDuringTheImportLeavesNoHalfCache) {
  constexpr int kRows = 6000;
  const std::string file = Generated("big.mdb", kRows, 1500);
  for (int delayMs : {0, 5, 20, 60, 150, 300, 600, 1000}) {
    SCOPED_TRACE(delayMs);
    const pid_t pid = StartSql(file, "SELECT ID FROM T WHERE ID=6000", dir_.path() + "/out.txt");
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(pid, SIGKILL);
    Wait(pid);
    // The killed program's import dies with it; give it a moment to go.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Whatever carries an import's name is whole; a killed import left at most its temporary file.
    ExpectWholeImports(CacheFolder(), kRows, true);
  }
  // The file changed: its next import takes its place and clears what killed imports left.
  struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  std::vector<std::string> last;
  ASSERT_EQ(ReadColumn(file, u"", u"SELECT * FROM T WHERE ID=6000", u"ID", &last).code, 0);
  EXPECT_EQ(last, std::vector<std::string>{"6000"});
  EXPECT_EQ(FilesIn(CacheFolder()).size(), 1u);
  ExpectWholeImports(CacheFolder(), kRows);
}

TEST_F(JetOpen, TwoImportsAtOnceBothEndWhole) {
  constexpr int kRows = 3000;
  const std::string file = Generated("big.mdb", kRows, 1000);
  const pid_t a = StartSql(file, "SELECT ID FROM T WHERE ID=3000", dir_.path() + "/a.txt");
  const pid_t b = StartSql(file, "SELECT ID FROM T WHERE ID=3000", dir_.path() + "/b.txt");
  EXPECT_EQ(Wait(a), 0);
  EXPECT_EQ(Wait(b), 0);
  for (const char* out : {"/a.txt", "/b.txt"}) EXPECT_NE(nuxtest::ReadFile(dir_.path() + out).find("3000"), std::string::npos);
  EXPECT_EQ(FilesIn(CacheFolder()).size(), 1u);
  ExpectWholeImports(CacheFolder(), kRows);
}

TEST_F(JetOpen, WithoutAWritableCacheTheImportLeavesNothingBehind) {
  const std::string file = Copy("password_V2003_no-password.mdb");
  const std::string blocker = dir_.Write("blocker", "a file, not a folder");
  const std::string tmp = dir_.path() + "/tmp";
  ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
  nuxtest::ScopedEnv tmpdir("TMPDIR", tmp.c_str());
  {
    nuxtest::ScopedEnv xdg("XDG_CACHE_HOME", (blocker + "/cache").c_str());
    std::vector<std::string> values;
    ASSERT_EQ(ReadColumn(file, u"", u"SELECT * FROM Table1 ORDER BY ID", u"Data", &values).code, 0);
    EXPECT_EQ(values, (std::vector<std::string>{"One", "Two", "Three"}));
    // Open while its private file is gone already.
    CDaoDatabase db;
    db.Open(Win(file).c_str(), FALSE, TRUE, u"");
    EXPECT_TRUE(FilesIn(tmp).empty());
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, u"SELECT * FROM Table1 WHERE ID=3");
    EXPECT_EQ(daotest::Text(rs.GetFieldValue(u"Data")), u"Three");
  }
  EXPECT_TRUE(FilesIn(tmp).empty());
  {
    // What a killed import left (its process gone) goes with the next one; a living process's
    // folder and a folder not named by a process stay.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string left = "nux-jet-" + std::to_string(gone) + "-AbCdEf";
    const std::string living = "nux-jet-" + std::to_string(::getppid()) + "-AbCdEf";
    for (const std::string& folder : {left, living, std::string("nux-jet-AbCdEf")}) {
      ASSERT_EQ(::mkdir((tmp + "/" + folder).c_str(), 0700), 0);
      dir_.Write("tmp/" + folder + "/import.sqlite", "half an import");
    }
    nuxtest::ScopedEnv xdg("XDG_CACHE_HOME", (blocker + "/cache").c_str());
    ASSERT_EQ(ReadColumn(file, u"", u"SELECT * FROM Table1", u"Data", nullptr).code, 0);
    std::vector<std::string> remaining = FilesIn(tmp);
    std::sort(remaining.begin(), remaining.end());
    EXPECT_EQ(remaining, (std::vector<std::string>{living, "nux-jet-AbCdEf"}));
  }
  // A relative cache setting is ignored: the home folder's cache is used.
  const std::string home = dir_.path() + "/home";
  nuxtest::ScopedEnv homeEnv("HOME", home.c_str());
  nuxtest::ScopedEnv xdg("XDG_CACHE_HOME", "relative/cache");
  ASSERT_EQ(ReadColumn(file, u"", u"SELECT * FROM Table1", u"Data", nullptr).code, 0);
  EXPECT_EQ(FilesIn(home + "/.cache/nux").size(), 1u);
}

// The bounds of the helper's run, with stand-ins for a helper that fails in each way.
TEST_F(JetOpen, AHelperThatFailsInAnyWayIsAReasonAndTheAskerLives) {
  const std::string dest = dir_.path() + "/made.sqlite";
  // A descriptor without close-on-exec: the helper must not get it.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  const struct {
    const char* what;
    std::string script;
    int timeoutMs;
    uint64_t memory;
    std::string reason;  // its beginning
  } cases[] = {
      {"made", "printf x > '" + dest + "'", 5000, 0, ""},
      {"made nothing", "exit 0", 5000, 0, "The program that reads it wrote nothing"},
      {"its reason", "echo 'the table T holds 3 of its 4 rows' >&2; exit 2", 5000, 0, "The table T holds 3 of its 4 rows"},
      {"another status", "echo oops >&2; exit 3", 5000, 0, "The program that reads it ended with status 3 (Oops)"},
      {"a crash", "kill -SEGV $$", 5000, 0, "The program that reads it ended on signal 11"},
      {"a loop", "while :; do :; done", 1000, 0, "Reading the file took longer than 1 seconds and was stopped"},
      {"a flood", "head -c 20000000 /dev/zero | tr '\\0' x >&2; exit 2", 20000, 0, "Xxxxxxxx"},
      {"only its own descriptors", "ls /proc/self/fd | tr '\\n' ' ' >&2; echo end >&2; exit 2", 5000, 0, "0 1 2 3 end"},
      {"its memory", "exec python3 -c 'x = bytearray(900 * 1024 * 1024)'", 20000, uint64_t(300) << 20,
       "The program that reads it ended with status 1 (Traceback"},
  };
  // Whatever the host does with SIGCHLD: the default, ignored (which reaps a plain child unseen)
  // or a handler that reaps every child it can.
  struct Disposition {
    const char* what;
    void (*handler)(int);
  };
  static const Disposition dispositions[] = {
      {"SIGCHLD default", SIG_DFL},
      {"SIGCHLD ignored", SIG_IGN},
      {"SIGCHLD reaped by the host", [](int) {
         const int saved = errno;
         while (::waitpid(-1, nullptr, WNOHANG) > 0) {
         }
         errno = saved;
       }},
  };
  for (const Disposition& disposition : dispositions) {
    SCOPED_TRACE(disposition.what);
    struct sigaction action = {}, previous = {};
    action.sa_handler = disposition.handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGCHLD, &action, &previous), 0);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      ::unlink(dest.c_str());
      const nux::dao::JetImportLimits limits{c.timeoutMs, c.memory};
      const auto start = std::chrono::steady_clock::now();
      const nux::dao::BoundedRun run = nux::dao::RunBounded("/bin/sh", {"-c", c.script}, limits);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const std::string reason = daotest::Utf8(nux::dao::ImportFailure(run, limits, dest));
      EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << reason;
      if (c.reason.empty()) {
        EXPECT_EQ(reason, "");
      }
      EXPECT_LE(run.errors.size(), 2048u);
      EXPECT_LE(reason.size(), 400u);
      EXPECT_LT(seconds, c.timeoutMs / 1000.0 + 5);
    }
    ::sigaction(SIGCHLD, &previous, nullptr);
  }
  ::close(leaked);
}

}  // namespace
