// A second program on a database file, as another program holding it would be:
//
//   nux_test_dbholder FILE
//
// opens FILE with SQLite itself, begins an exclusive transaction, writes "held" and a line end
// to standard output, and keeps the file held until its standard input ends (or a minute has
// passed); then it rolls back and ends with 0. A failure writes SQLite's text and ends with 1.
#include <poll.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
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
