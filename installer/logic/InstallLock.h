// The lock that keeps two installers out of one host: an exclusive lock (flock) on the file
// "media\files.dat.lock" beside the installed-files register, held for the whole install.
#pragma once

#include <string>

class HostWorkLock {
 public:
  enum class State {
    kHeld,          // this installer holds the lock
    kBusy,          // another installer holds it
    kNoWorkFolder,  // the host's work folder is unknown or missing: nothing to lock
    kFailed,        // the lock file cannot be made (path() names it)
  };

  // Takes the lock without waiting. The media folder is made when it is missing.
  HostWorkLock();
  // Removes the lock file and lets go of the lock.
  ~HostWorkLock();
  HostWorkLock(const HostWorkLock&) = delete;
  HostWorkLock& operator=(const HostWorkLock&) = delete;

  State state() const { return state_; }
  // The lock file's Windows path (empty without a work folder).
  const std::string& path() const { return path_; }

 private:
  State state_ = State::kNoWorkFolder;
  std::string path_;
  std::string linuxPath_;
  int fd_ = -1;
};
