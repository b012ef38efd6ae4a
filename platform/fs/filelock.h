// Files that several processes rewrite: a lock file held around each read-modify-write, and
// temporary files beside a file that a writer that died leaves behind.
//
// A file that is rewritten whole is written to a temporary beside it and renamed over it. The
// writer holds an flock on its temporary from creating it until the rename is done, so any
// temporary of that kind that nobody holds was left by a writer that died, and is removed.
#pragma once

#include <string>

namespace nux::fs {

// How long a lock waits for a holder that keeps it before the file counts as in use.
inline constexpr long long kLockWaitLimitMs = 5000;

// Holds an exclusive flock on the lock file at a Linux path (created when missing, never
// removed) for the lifetime of the object; waits for another holder to let go. A holder that
// keeps the lock for kLockWaitLimitMs while it passes to nobody else (a stopped or hung writer)
// makes it fail: !ok() with error() EWOULDBLOCK, a sharing violation to the caller. The lock file
// holds a count that each taker advances, by which a waiter sees the lock change hands. Locks
// of one process exclude each other as well, since each object opens the file anew.
class FileLock {
 public:
  explicit FileLock(const std::string& lockPath);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool ok() const { return fd_ >= 0; }
  int error() const { return error_; }  // errno of the failure when !ok()

 private:
  int fd_ = -1;
  int error_ = 0;
};

// Creates a new temporary file "<folder>/<prefix>XXXXXX" (mode 0600), held by this process
// until it is closed: its descriptor, and its path in `path`; -1 with errno set on failure.
int CreateHeldTemporary(const std::string& folder, const std::string& prefix, std::string& path);

// Removes the files "<prefix>XXXXXX" (six letters or digits, as CreateHeldTemporary names
// them) in the folder that no process holds (see above).
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix);

namespace testing {
// Sets how long a lock waits (a negative value: kLockWaitLimitMs again), for tests.
void SetLockWaitLimitMs(long long ms);
}  // namespace testing

}  // namespace nux::fs
