#include "fs/filelock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace nux::fs {

namespace {

std::atomic<long long> g_waitLimitMs{kLockWaitLimitMs};

// What a lock file holds: a count its holders advance each time one takes it, so that a waiter
// can tell a lock that passes from hand to hand (others at work) from one that is held on and
// on (a holder that stopped).
uint64_t TakenCount(int fd) {
  uint64_t count = 0;
  if (::pread(fd, &count, sizeof count, 0) != ssize_t(sizeof count)) count = 0;
  return count;
}

// Takes an exclusive flock, waiting for another holder to let go, as Windows retries a sharing
// violation for a while: never longer than the limit without the lock changing hands, so that a
// holder that stopped (a process suspended or hung while it holds the file) cannot hold up every
// later writer for ever, while a waiter among many busy writers waits its turn. A blocking flock
// cannot be given a time: the lock is tried again and again with short pauses. `counted`: the
// file is a lock file, whose count is watched and advanced.
bool LockWaiting(int fd, bool counted) {
  using Clock = std::chrono::steady_clock;
  const auto limit = std::chrono::milliseconds(g_waitLimitMs.load());
  auto deadline = Clock::now() + limit;
  uint64_t seen = counted ? TakenCount(fd) : 0;
  auto pause = std::chrono::microseconds(100);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (counted) {
        const uint64_t next = TakenCount(fd) + 1;
        (void)!::pwrite(fd, &next, sizeof next, 0);
      }
      return true;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return false;
    const auto now = Clock::now();
    if (counted) {
      const uint64_t count = TakenCount(fd);
      if (count != seen) {
        seen = count;
        deadline = now + limit;
      }
    }
    if (now >= deadline) {
      errno = EWOULDBLOCK;
      return false;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(10000));
  }
}

// A temporary's name is the prefix and the six letters or digits mkostemp puts in place of
// "XXXXXX"; any other name that begins with the prefix is some other file (a user's), never
// taken for a temporary.
bool IsTemporaryName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

FileLock::FileLock(const std::string& lockPath) {
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  if (!LockWaiting(fd_, true)) {
    error_ = errno;
    ::close(fd_);
    fd_ = -1;
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

int CreateHeldTemporary(const std::string& folder, const std::string& prefix, std::string& path) {
  // A cleaner may take a new temporary for a dead writer's in the instant between its creation
  // and its lock; it removes it while holding its lock, so the file is found unlinked once the
  // lock is ours, and another is made.
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = folder + "/" + prefix + "XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Held for longer than a cleaner takes (a cleaner that stopped): that one is left to it.
    struct stat st;
    if (LockWaiting(fd, false) && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (!IsTemporaryName(name, prefix)) continue;
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // Held by its writer: at work. Taken: a dead writer's, unless its writer has renamed it
    // into place meanwhile (then the name is gone or names another file).
    struct stat held, named;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(d);
}

namespace testing {
void SetLockWaitLimitMs(long long ms) { g_waitLimitMs = ms < 0 ? kLockWaitLimitMs : ms; }
}  // namespace testing

}  // namespace nux::fs
