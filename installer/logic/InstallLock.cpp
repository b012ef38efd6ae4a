#include "InstallLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "HostSettings.h"
#include "Quillon.h"
#include "fs/path.h"

HostWorkLock::HostWorkLock() {
  std::string workFolder;
  if (!MakeWorkDirPath(workFolder, "") || !IsDirectoryExist(workFolder.c_str())) return;
  const std::string media = workFolder + "media";
  if (!IsDirectoryExist(media.c_str())) MakeDir(media.c_str());
  path_ = media + "\\files.dat.lock";
  linuxPath_ = nux::fs::ToLinuxPathA(path_);
  state_ = State::kFailed;
  if (linuxPath_.empty()) return;
  // The lock file is removed when an install ends; a second installer may have opened the old
  // one just before. Whoever locks a file no longer at its path tries again with the new one.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const int fd = ::open(linuxPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
      const bool busy = errno == EWOULDBLOCK;
      ::close(fd);
      if (busy) state_ = State::kBusy;
      return;
    }
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && ::stat(linuxPath_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      state_ = State::kHeld;
      return;
    }
    ::close(fd);
  }
}

HostWorkLock::~HostWorkLock() {
  if (fd_ < 0) return;
  ::unlink(linuxPath_.c_str());
  ::close(fd_);
}
