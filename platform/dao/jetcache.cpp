// Imports of Jet files. Debian's mdbtools library crashes, loops or drops rows on damaged
// files, so it never runs in the asking process: `nuxjetimport` (beside the platform library)
// writes a new SQLite file in a child process bounded in time and memory, with its error
// output captured, and only a file it finished whole is used. Imports are kept in the user's
// cache folder under a key of the file's path, size, modification time, first page and the
// program's version; each is written under a temporary name and renamed into place, so that
// a kill leaves no half import and two programs importing at once both end with a whole one.
#include "dao/jetcache.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <linux/sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include "base/wstr.h"
#include "dao/impl.h"
#include "dao/jetimport.h"
#include "dao/sha256.h"
#include "process/spawn_internal.h"

namespace nux::dao {

namespace {

constexpr size_t kKeptErrorBytes = 2048;  // of the program's error output; the rest is read and dropped
constexpr int kWallPerProcessorTime = 4;  // wall-clock time a run may take for each of its processor seconds
constexpr const char* kProgram = "nuxjetimport";

int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::string Hex(const uint8_t* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

bool MakeFolders(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

// The first line of the program's error output, as plain printable text of a bounded length.
std::u16string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '.')) line.pop_back();
  if (line.size() > 300) line = line.substr(0, 300) + "...";
  std::u16string out = nux::FromUtf8(line);
  for (char16_t& c : out)
    if (c < 0x20 || c == 0x7F) c = u' ';
  // It stands as a sentence of its own after the engine's message.
  if (!out.empty() && out[0] >= u'a' && out[0] <= u'z') out[0] = char16_t(out[0] - u'a' + u'A');
  return out;
}

}  // namespace

BoundedRun RunBounded(const std::string& program, const std::vector<std::string>& args, const JetImportLimits& limits) {
  BoundedRun out;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return out;
  const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child gets the environment of the platform's children (our platform root among it).
  const std::vector<std::string> env = nux::process::ChildEnvironment();
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t parent = ::getpid();
  // The program runs under a keeper: a child of ours made without an exit signal, with a
  // descriptor of its own, that starts the program, waits for it and ends as it ended (with its
  // exit status, or by its signal). Whatever the host does with SIGCHLD (ignored, which would
  // reap a child unseen, or a handler that reaps every child), the keeper's end waits for us,
  // and the host's own waits for its children never take it. (The program itself cannot be that
  // child: a program it starts is given the usual exit signal again.) Only a kernel without
  // descriptors of processes gets a plain fork of the program.
  int pidFd = -1;
  bool plainFork = false;
  pid_t pid = pid_t(::syscall(SYS_clone, (unsigned long)CLONE_PIDFD, 0UL, &pidFd, 0UL, 0UL));
  if (pid < 0 && (errno == EINVAL || errno == ENOSYS || errno == EPERM)) {
    plainFork = true;
    pidFd = -1;
    pid = ::fork();
  }
  if (pid == 0) {
    // Only calls that are safe between fork and exec from here on; processes are made by the
    // system call itself (no handlers of the C library that take its locks).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct rlimit core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &core);
    if (nullFd >= 0) {
      ::dup2(nullFd, 0);
      ::dup2(nullFd, 1);
    }
    ::dup2(pipeFds[1], 2);
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    const pid_t keeper = pid_t(::syscall(SYS_getpid));
    pid_t program_pid = 0;
    if (!plainFork) {
      struct sigaction standard = {};
      standard.sa_handler = SIG_DFL;
      ::sigaction(SIGCHLD, &standard, nullptr);
      program_pid = pid_t(::syscall(SYS_clone, (unsigned long)SIGCHLD, 0UL, 0UL, 0UL, 0UL));
      if (program_pid < 0) ::_exit(127);
    }
    if (program_pid == 0) {
      if (!plainFork) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != keeper) ::_exit(127);
      }
      if (limits.memoryBytes != 0) {
        struct rlimit as = {rlim_t(limits.memoryBytes), rlim_t(limits.memoryBytes)};
        ::setrlimit(RLIMIT_AS, &as);
      }
      // Its time is counted in processor seconds, which a loop spends and a busy machine does
      // not (SIGXCPU at the limit, SIGKILL a second later).
      const rlim_t cpuSeconds = rlim_t((limits.timeoutMs + 999) / 1000);
      struct rlimit cpu = {cpuSeconds, cpuSeconds + 1};
      ::setrlimit(RLIMIT_CPU, &cpu);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    int status = 0;
    while (::waitpid(program_pid, &status, 0) < 0) {
      if (errno != EINTR) ::_exit(127);
    }
    if (WIFSIGNALED(status)) {
      struct sigaction standard = {};
      standard.sa_handler = SIG_DFL;
      ::sigaction(WTERMSIG(status), &standard, nullptr);
      ::kill(keeper, WTERMSIG(status));
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
  }
  ::close(pipeFds[1]);
  if (nullFd >= 0) ::close(nullFd);
  if (pid < 0) {
    ::close(pipeFds[0]);
    return out;
  }
  out.started = true;
  if (plainFork) pidFd = int(::syscall(SYS_pidfd_open, pid, 0));
  // The status: the keeper's through its descriptor (a child without an exit signal is waited
  // for with __WALL), else the program's by its id. -1: not ended yet; -2: not to be had.
  auto collect = [&](bool block) -> int {
    for (;;) {
      if (pidFd >= 0 && !plainFork) {
        siginfo_t info{};
        if (::waitid(idtype_t(P_PIDFD), id_t(pidFd), &info, WEXITED | __WALL | (block ? 0 : WNOHANG)) == 0) {
          if (info.si_pid == 0) return -1;
          return info.si_code == CLD_EXITED ? W_EXITCODE(info.si_status & 0xFF, 0) : (info.si_status & 0x7F);
        }
      } else {
        int status = 0;
        const pid_t got = ::waitpid(pid, &status, block ? 0 : WNOHANG);
        if (got == pid) return status;
        if (got == 0) return -1;
      }
      if (errno != EINTR) return -2;
    }
  };
  // The wall clock only stops a program that waits without spending its processor time: it
  // gets several times its processor seconds, so that a loaded machine does not fail a good file.
  const int64_t deadline = NowMs() + int64_t(limits.timeoutMs) * kWallPerProcessorTime;
  bool pipeOpen = true, exited = false;
  while (!exited || pipeOpen) {
    const int64_t left = deadline - NowMs();
    if (left <= 0) {
      out.timedOut = !exited;
      break;
    }
    pollfd fds[2] = {{pipeOpen ? pipeFds[0] : -1, POLLIN, 0}, {exited ? -1 : pidFd, POLLIN, 0}};
    // Without a descriptor of the process (an old kernel) its end is looked for every 10 ms.
    const int wait = pidFd >= 0 || exited ? int(left) : int(std::min<int64_t>(left, 10));
    const int n = ::poll(fds, 2, wait);
    if (n < 0 && errno != EINTR) break;
    if (pipeOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buffer[4096];
      const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
      if (got > 0) {
        out.errors.append(buffer, std::min(size_t(got), kKeptErrorBytes - std::min(kKeptErrorBytes, out.errors.size())));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        pipeOpen = false;
      }
    }
    if (!exited && (pidFd < 0 || (fds[1].revents & POLLIN))) {
      const int status = collect(false);
      if (status != -1) {
        exited = true;
        // A plain child reaped by the host (which ignores SIGCHLD) leaves no status: it counts
        // as a failure, never as a success.
        out.status = status >= 0 ? status : W_EXITCODE(127, 0);
      }
    }
  }
  if (!exited) {
    ::kill(pid, SIGKILL);
    const int status = collect(true);
    out.status = status >= 0 ? status : SIGKILL;
    out.timedOut = true;
  }
  if (pidFd >= 0) ::close(pidFd);
  ::close(pipeFds[0]);
  return out;
}

std::u16string ImportFailure(const BoundedRun& run, const JetImportLimits& limits, const std::string& dest) {
  if (!run.started) return u"The program that reads Jet files could not be started";
  const std::u16string said = FirstLine(run.errors);
  if (run.timedOut || (WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGXCPU)) {
    return u"Reading the file took longer than " + nux::FromUtf8(std::to_string((limits.timeoutMs + 999) / 1000)) +
           u" seconds and was stopped";
  }
  if (WIFSIGNALED(run.status)) {
    return u"The program that reads it ended on signal " + nux::FromUtf8(std::to_string(WTERMSIG(run.status))) +
           (said.empty() ? u"" : u" (" + said + u")");
  }
  const int code = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
  if (code == 0) {
    struct stat made;
    if (::stat(dest.c_str(), &made) == 0 && S_ISREG(made.st_mode) && made.st_size > 0) return {};
    return u"The program that reads it wrote nothing";
  }
  if (code == kJetImportFailed && !said.empty()) return said;
  if (code == 127) return u"The program that reads Jet files could not be started";
  return u"The program that reads it ended with status " + nux::FromUtf8(std::to_string(code)) +
         (said.empty() ? u"" : u" (" + said + u")");
}

namespace {

[[noreturn]] void Unreadable(const std::u16string& name, const std::u16string& reason) {
  ThrowJet(kErrUnrecognizedFormat, u"Unrecognized database format '" + name + u"'. " + reason + u".");
}

// Makes `dest` (which must not exist) from the Jet file; throws with the reason when it fails.
void RunImport(const std::u16string& name, const std::string& filePath, const std::string& dest, uint64_t size) {
  const std::string folder = nux::process::PlatformProgramFolder();
  const std::string program = (folder.empty() ? std::string(".") : folder) + "/" + kProgram;
  if (::access(program.c_str(), X_OK) != 0) {
    Unreadable(name, u"The program that reads Jet files (" + nux::FromUtf8(program) + u") is missing");
  }
  const JetImportLimits limits = JetImportLimitsFor(size);
  const std::u16string failure = ImportFailure(RunBounded(program, {filePath, dest}, limits), limits, dest);
  if (!failure.empty()) {
    ::unlink(dest.c_str());
    Unreadable(name, failure);
  }
}

// A name beside `final` that nobody else uses.
std::string TemporaryBeside(const std::string& final) {
  std::random_device random;
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".tmp-%d-%08x%08x", int(::getpid()), unsigned(random()), unsigned(random()));
  return final + suffix;
}

void SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Whether the process whose id begins `text` is gone.
bool OwnerGone(const char* text) {
  const long owner = std::strtol(text, nullptr, 10);
  return owner > 0 && ::kill(pid_t(owner), 0) != 0 && errno == ESRCH;
}

constexpr const char* kPrivatePrefix = "nux-jet-";
constexpr const char* kPrivateFile = "import.sqlite";

// Removes the private folders (named by their process) that imports of processes now gone left
// in the temporary folder when they were killed: only folders of this user, and only what an
// import puts there.
void TidyPrivateFolders(const std::string& temporary) {
  DIR* dir = ::opendir(temporary.c_str());
  if (!dir) return;
  const size_t prefix = std::strlen(kPrivatePrefix);
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix, kPrivatePrefix) != 0 || name.size() <= prefix || name[prefix] < '0' || name[prefix] > '9') continue;
    const std::string full = temporary + "/" + name;
    struct stat info;
    if (::lstat(full.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) continue;
    if (!OwnerGone(name.c_str() + prefix)) continue;
    ::unlink((full + "/" + kPrivateFile).c_str());
    ::rmdir(full.c_str());
  }
  ::closedir(dir);
}

// Removes the older imports of the same file, and the temporary files of imports whose
// program is gone (killed before it renamed its file) or that are older than a day.
void Tidy(const std::string& folder, const std::string& pathKey, const std::string& keep) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const time_t now = ::time(nullptr);
  while (dirent* entry = ::readdir(dir)) {
    const std::string file = entry->d_name;
    const std::string full = folder + "/" + file;
    const size_t mark = file.find(".tmp-");
    if (mark == std::string::npos) {
      if (file.rfind(pathKey, 0) == 0 && full != keep) ::unlink(full.c_str());
      continue;
    }
    struct stat info;
    if (OwnerGone(file.c_str() + mark + 5) || (::lstat(full.c_str(), &info) == 0 && now - info.st_mtime > 86400)) ::unlink(full.c_str());
  }
  ::closedir(dir);
}

}  // namespace

JetImportLimits JetImportLimitsFor(uint64_t fileSize) {
  JetImportLimits limits;
  // The library reads some 100 MB a second; a loaded machine gets ample room, a loop does not.
  limits.timeoutMs = int(std::min<uint64_t>(5000 + fileSize / (10 * 1024 * 1024) * 1000, 600000));
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer reserves terabytes of address space for its shadow: no bound there.
  limits.memoryBytes = 0;
#else
  limits.memoryBytes = (uint64_t(1) << 30) + 4 * fileSize;
#endif
  return limits;
}

std::string JetCacheFolder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  std::string base;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] == '/' ? home : "";
    if (h.empty()) {
      passwd entry{}, *found = nullptr;
      char buffer[4096];
      if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) h = found->pw_dir;
    }
    if (h.empty()) return {};
    base = h + "/.cache";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/nux";
}

ImportedJet ImportJet(const std::u16string& name, const std::string& filePath, const struct stat& info,
                      const JetHeader& header, bool renew) {
  // The key: the file by its path and by what shows whether it changed, and the program.
  char absolute[PATH_MAX];
  const std::string path = ::realpath(filePath.c_str(), absolute) ? std::string(absolute) : filePath;
  const auto pathDigest = Sha256(path.data(), path.size());
  std::string state = std::to_string(uint64_t(info.st_size)) + "/" + std::to_string(int64_t(info.st_mtim.tv_sec)) +
                      "." + std::to_string(int64_t(info.st_mtim.tv_nsec)) + "/" + std::to_string(kJetImportVersion) + "/";
  state.append(reinterpret_cast<const char*>(header.page0.data()), header.page0.size());
  const auto stateDigest = Sha256(state.data(), state.size());
  const std::string pathKey = Hex(pathDigest.data(), 12);
  const std::string fileName = pathKey + "-" + Hex(stateDigest.data(), 12) + ".sqlite";

  ImportedJet result;
  const std::string folder = JetCacheFolder();
  if (!folder.empty() && MakeFolders(folder)) {
    const std::string final = folder + "/" + fileName;
    struct stat cached;
    if (!renew && ::stat(final.c_str(), &cached) == 0 && S_ISREG(cached.st_mode) && cached.st_size > 0) {
      result.path = final;
      result.fromCache = true;
      return result;
    }
    const std::string temporary = TemporaryBeside(final);
    RunImport(name, filePath, temporary, uint64_t(info.st_size));
    SyncFile(temporary);
    if (::rename(temporary.c_str(), final.c_str()) == 0) {
      Tidy(folder, pathKey, final);
      result.path = final;
      return result;
    }
    ::unlink(temporary.c_str());
  }
  // No cache to be had: a private folder of the temporary area holds the import until it is open.
  const char* tmp = std::getenv("TMPDIR");
  const std::string temporary = tmp && tmp[0] == '/' ? tmp : "/tmp";
  TidyPrivateFolders(temporary);
  std::string pattern = temporary + "/" + kPrivatePrefix + std::to_string(::getpid()) + "-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    Unreadable(name, u"Neither the cache folder nor the temporary folder can be written");
  }
  const std::string dest = pattern + "/" + kPrivateFile;
  try {
    RunImport(name, filePath, dest, uint64_t(info.st_size));
  } catch (...) {
    ::unlink(dest.c_str());
    ::rmdir(pattern.c_str());
    throw;
  }
  result.path = dest;
  result.temporary = true;
  return result;
}

}  // namespace nux::dao
