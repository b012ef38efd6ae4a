// A second program on a database file, as another program holding it would be:
//
//   nux_test_dbholder FILE [write]
//
// opens FILE with SQLite itself, begins an exclusive transaction, writes "held" and a line end
// to standard output, and keeps the file held until its standard input ends (or a minute has
// passed); then it rolls back and ends with 0. A failure writes SQLite's text and ends with 1.
// With "write" it is a writer in the middle of its transaction instead: a new table and a few
// megabytes in it, with a cache so small that most of it is in the file already and the old
// pages are in the journal; it says "held" once the file has been written to, for a test to
// kill it there.
#include <poll.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 3 && std::strcmp(argv[2], "write") == 0)) return 2;
  const char* begin = argc == 3 ? "PRAGMA cache_size=4; BEGIN; CREATE TABLE spilled (x BLOB);"
                                  "INSERT INTO spilled VALUES (randomblob(4000000));"
                                : "BEGIN EXCLUSIVE";
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, begin, nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::printf("failed: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  pollfd in{0, POLLIN, 0};
  char buf[64];
  for (int waited = 0; waited < 60000; waited += 100) {
    if (::poll(&in, 1, 100) > 0 && ::read(0, buf, sizeof buf) <= 0) break;
  }
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return 0;
}
