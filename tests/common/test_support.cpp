#include "test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "fs/root.h"

namespace nuxtest {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "nuxtest-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& relative, const std::string& bytes) const {
  std::string p = (std::filesystem::path(path_) / relative).string();
  WriteFile(p, bytes);
  return p;
}

bool WriteFile(const std::string& linuxPath, const std::string& bytes) {
  std::filesystem::path p(linuxPath);
  std::error_code ec;
  std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out.flush());
}

ScopedPlatformRoot::ScopedPlatformRoot() : previous_(nux::PlatformRoot()) {
  nux::SetPlatformRoot(dir_.path());
}

ScopedPlatformRoot::~ScopedPlatformRoot() { nux::SetPlatformRoot(previous_); }

std::string ReadFile(const std::string& linuxPath) {
  std::ifstream in(linuxPath, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) had_ = true, old_ = old;
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

std::string WriteProgram(const TempDir& dir, const std::string& name, const std::string& script) {
  const std::string path = dir.Write(name, "#!/bin/sh\n" + script);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec);
  return path;
}

bool MakeFifo(const std::string& linuxPath) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(linuxPath).parent_path(), ec);
  return ::mkfifo(linuxPath.c_str(), 0666) == 0;
}

bool ReturnsWithoutWaitingOn(const std::string& fifoPath, const std::function<void()>& call, int seconds) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    call();
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool returned = done;
  // A reader waiting in its open (or its read) goes on when a writer comes and goes; a writer
  // waiting in its open, when a reader comes.
  while (!done) {
    for (int flags : {O_WRONLY, O_RDONLY}) {
      const int fd = ::open(fifoPath.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  worker.join();
  return returned;
}

bool MakeSparseFile(const std::string& linuxPath, long long size) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(linuxPath).parent_path(), ec);
  const int fd = ::open(linuxPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool ok = ::ftruncate(fd, off_t(size)) == 0;
  ::close(fd);
  return ok;
}

bool AwaitStopped(int pid) {
  // The state is the first letter after the program's name in parentheses: "T" when stopped.
  for (int i = 0; i < 2000; ++i) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace nuxtest
