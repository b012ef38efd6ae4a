// What every test suite shares: a temporary folder that removes itself, and a platform root of
// the test's own.
#pragma once

#include <functional>
#include <string>

namespace nuxtest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes a file below the folder (folders created as needed); returns its Linux path.
  std::string Write(const std::string& relative, const std::string& bytes) const;

 private:
  std::string path_;
};

// Points the platform at a fresh root for the lifetime of the object, and back afterwards.
class ScopedPlatformRoot {
 public:
  ScopedPlatformRoot();
  ~ScopedPlatformRoot();
  const std::string& path() const { return dir_.path(); }
  // Linux path of drive C: inside this root.
  std::string DriveC() const { return dir_.path() + "/drive_c"; }
  // Writes a file below the root (folders created as needed); returns its Linux path.
  std::string Write(const std::string& relative, const std::string& bytes) const { return dir_.Write(relative, bytes); }

 private:
  TempDir dir_;
  std::string previous_;
};

// Writes a whole file, creating its folders; false when it cannot be written.
bool WriteFile(const std::string& linuxPath, const std::string& bytes);

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& linuxPath);

// Sets an environment variable (unsets it for nullptr) for the lifetime of the object, and
// puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

// Writes an executable shell script `name` into the folder (a stand-in for a desktop program
// that a test puts first on the search path); returns its Linux path.
std::string WriteProgram(const TempDir& dir, const std::string& name, const std::string& script);

// Folder of a test suite's committed fixtures (tests/<suite>/).
inline std::string SourceDir() {
#ifdef NUX_TEST_SOURCE_DIR
  return NUX_TEST_SOURCE_DIR;
#else
  return ".";
#endif
}

// Makes a FIFO at the Linux path (its folders made as needed); false when it cannot.
bool MakeFifo(const std::string& linuxPath);

// Runs `call` on a thread of its own and tells whether it returned within `seconds`. A call
// that has not (it waits on the FIFO at fifoPath) is let go by opening the FIFO's other end
// until it returns, so that a test of code that waits fails instead of hanging.
bool ReturnsWithoutWaitingOn(const std::string& fifoPath, const std::function<void()>& call, int seconds = 20);

// Makes a sparse file of the size at the Linux path: no disk is used for its (zero) bytes.
bool MakeSparseFile(const std::string& linuxPath, long long size);

// Waits (at most ten seconds) until the process is stopped (by SIGSTOP); false when it never was.
bool AwaitStopped(int pid);

}  // namespace nuxtest
