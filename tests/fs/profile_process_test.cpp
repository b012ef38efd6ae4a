// Profile files and copies written by several processes at once: no write is lost, and the
// temporary files of a writer that was killed are removed by the next writer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "fs/fs.h"
#include "fs/path.h"
#include "fs/profile.h"
#include "process/process.h"
#include "test_support.h"

namespace {

// Starts the child program with the arguments (none holds a blank); the process handle.
HANDLE StartChild(const std::string& arguments) {
  std::string commandLine = "\"" + nux::fs::ToWindowsPathA(NUX_TEST_CHILD) + "\" " + arguments;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "cannot start " << commandLine << ": error " << GetLastError();
    return nullptr;
  }
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

// Waits (at most two minutes) for the process to end; its exit code, or -1.
long ExitCodeOf(HANDLE process) {
  if (!process) return -1;
  long code = -1;
  if (WaitForSingleObject(process, 120000) == WAIT_OBJECT_0) {
    DWORD c = 0;
    if (GetExitCodeProcess(process, &c)) code = long(c);
  } else {
    ADD_FAILURE() << "the child did not end within two minutes";
    TerminateProcess(process, 9);
    WaitForSingleObject(process, 10000);
  }
  CloseHandle(process);
  return code;
}

// Waits (bounded) until a file exists; false when it never came.
bool AwaitFile(const std::string& linuxPath, const char* what) {
  for (int i = 0; i < 2000; ++i) {
    if (std::filesystem::exists(linuxPath)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "waited ten seconds for " << what;
  return false;
}

std::set<std::string> Named(const std::string& folder, const std::string& prefix) {
  std::set<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) found.insert(name);
  }
  return found;
}

class ProfileProcesses : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(Folder()); }
  std::string Folder() const { return root_.DriveC() + "/cfg"; }

  nuxtest::ScopedPlatformRoot root_;
};

TEST_F(ProfileProcesses, EightWritersOfOneFileLoseNothing) {
  constexpr int kWriters = 8, kKeys = 100;
  std::vector<HANDLE> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.push_back(StartChild("profile C:\\cfg\\shared.ini Shared w" + std::to_string(w) + "_ " + std::to_string(kKeys)));
  for (HANDLE h : writers) EXPECT_EQ(ExitCodeOf(h), 0);  // every call returned TRUE

  std::vector<char> names(1 << 16);
  const DWORD length = GetPrivateProfileStringA("Shared", nullptr, "", names.data(), DWORD(names.size()), "C:\\cfg\\shared.ini");
  int count = 0;
  for (const char* p = names.data(); p < names.data() + length; p += std::strlen(p) + 1) ++count;
  EXPECT_EQ(count, kWriters * kKeys);
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kKeys; ++i) {
      const std::string key = "w" + std::to_string(w) + "_" + std::to_string(i);
      ASSERT_EQ(GetPrivateProfileIntA("Shared", key.c_str(), -1, "C:\\cfg\\shared.ini"), UINT(i)) << key;
    }
  }
  EXPECT_TRUE(Named(Folder(), ".nuxini-").empty());
}

// An ini file reached through a symbolic link (a chain of two, one of them relative): every
// write goes to the final target, under the target's own lock, and the links stay links.
TEST_F(ProfileProcesses, WritersThroughALinkAndThroughItsTargetLoseNothing) {
  namespace fs = std::filesystem;
  const std::string data = root_.DriveC() + "/Daten";
  fs::create_directories(data);
  ASSERT_TRUE(nuxtest::WriteFile(data + "/Einstellungen.ini", "[Alt]\r\nK=1\r\n"));
  fs::create_symlink("../Daten/Einstellungen.ini", Folder() + "/mid.ini");
  fs::create_symlink(Folder() + "/mid.ini", Folder() + "/link.ini");
  constexpr int kKeys = 100;
  const char* paths[] = {"C:\\cfg\\link.ini", "C:\\Daten\\einstellungen.ini", "C:\\cfg\\LINK.ini",
                         "C:\\Daten\\Einstellungen.ini"};
  std::vector<HANDLE> writers;
  for (int w = 0; w < 4; ++w)
    writers.push_back(StartChild(std::string("profile ") + paths[w] + " Sterne w" + std::to_string(w) +
                                 "_ " + std::to_string(kKeys)));
  for (HANDLE h : writers) EXPECT_EQ(ExitCodeOf(h), 0);
  EXPECT_TRUE(fs::is_symlink(Folder() + "/link.ini"));
  EXPECT_TRUE(fs::is_symlink(Folder() + "/mid.ini"));
  EXPECT_FALSE(fs::is_symlink(data + "/Einstellungen.ini"));
  for (int w = 0; w < 4; ++w) {
    for (int i = 0; i < kKeys; ++i) {
      const std::string key = "w" + std::to_string(w) + "_" + std::to_string(i);
      ASSERT_EQ(GetPrivateProfileIntA("Sterne", key.c_str(), -1, "C:\\Daten\\Einstellungen.ini"), UINT(i))
          << key;
    }
  }
  EXPECT_EQ(GetPrivateProfileIntA("Alt", "K", -1, "C:\\cfg\\link.ini"), 1u);
  // The target and its lock, nothing else: no second file of another spelling.
  EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 2);
  EXPECT_TRUE(Named(Folder(), ".nuxini-").empty());
  EXPECT_TRUE(Named(data, ".nuxini-").empty());

  // A link whose target is not there yet: the write makes the target.
  fs::create_symlink("neu.ini", Folder() + "/dangling.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "1", "C:\\cfg\\dangling.ini"));
  EXPECT_TRUE(fs::is_symlink(Folder() + "/dangling.ini"));
  EXPECT_EQ(nuxtest::ReadFile(Folder() + "/neu.ini"), "[S]\r\nK=1\r\n");
  // Links in a loop reach no file: the write fails and changes nothing.
  fs::create_symlink("loop-b.ini", Folder() + "/loop-a.ini");
  fs::create_symlink("loop-a.ini", Folder() + "/loop-b.ini");
  EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "1", "C:\\cfg\\loop-a.ini"));
  EXPECT_TRUE(fs::is_symlink(Folder() + "/loop-a.ini"));
}

TEST_F(ProfileProcesses, KilledWritersLeaveNoTemporariesAfterTheNextWrite) {
  // Temporaries of writers that died; one of a writer still at work (another process holds it).
  const std::string folder = Folder();
  for (const char* stale : {".nuxini-dead01", ".nuxini-dead02", ".nuxcopy-dead03"})
    ASSERT_TRUE(nuxtest::WriteFile(folder + "/" + stale, "half a fi"));
  HANDLE holder = StartChild("hold " + folder + "/.nuxini-alive1 C:\\cfg\\held.txt");
  ASSERT_TRUE(AwaitFile(folder + "/held.txt", "the holder"));

  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "1", "C:\\cfg\\own.ini"));
  EXPECT_EQ(Named(folder, ".nuxini-"), std::set<std::string>{".nuxini-alive1"});
  ASSERT_TRUE(nuxtest::WriteFile(folder + "/source.txt", "copied"));
  ASSERT_TRUE(CopyFileA("C:\\cfg\\source.txt", "C:\\cfg\\copy.txt", FALSE));
  EXPECT_TRUE(Named(folder, ".nuxcopy-").empty());
  EXPECT_EQ(nuxtest::ReadFile(folder + "/copy.txt"), "copied");

  // Killed, the holder's temporary is stale too.
  ASSERT_TRUE(TerminateProcess(holder, 9));
  EXPECT_EQ(ExitCodeOf(holder), 9);
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "2", "C:\\cfg\\own.ini"));
  EXPECT_TRUE(Named(folder, ".nuxini-").empty());

  // Writers killed at whatever point they were: the next write leaves nothing behind, and the
  // file holds whole lines of what was written.
  std::vector<HANDLE> writers;
  for (int w = 0; w < 4; ++w)
    writers.push_back(StartChild("profile C:\\cfg\\own.ini S w" + std::to_string(w) + "_ 1000"));
  for (int i = 0; i < 2000 && GetPrivateProfileIntA("S", "w0_3", -1, "C:\\cfg\\own.ini") == UINT(-1); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  for (HANDLE h : writers) TerminateProcess(h, 9);
  for (HANDLE h : writers) EXPECT_EQ(ExitCodeOf(h), 9);
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "3", "C:\\cfg\\own.ini"));
  EXPECT_TRUE(Named(folder, ".nuxini-").empty());
  EXPECT_EQ(GetPrivateProfileIntA("S", "K", -1, "C:\\cfg\\own.ini"), 3u);
  EXPECT_EQ(GetPrivateProfileIntA("S", "w0_3", -1, "C:\\cfg\\own.ini"), 3u);
  const std::string text = nuxtest::ReadFile(folder + "/own.ini");
  EXPECT_EQ(text.rfind("[S]\r\nK=3\r\n", 0), 0u) << text.substr(0, 40);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST_F(ProfileProcesses, OnlyTemporariesAreTakenForStaleOnes) {
  // Files whose names merely begin like a temporary's are no writer's leftovers.
  const std::string folder = Folder();
  for (const char* kept : {".nuxini-notes.txt", ".nuxcopy-keep", ".nuxcopy-backup-2"})
    ASSERT_TRUE(nuxtest::WriteFile(folder + "/" + kept, "mine"));
  ASSERT_TRUE(nuxtest::WriteFile(folder + "/source.txt", "copied"));
  ASSERT_TRUE(CopyFileA("C:\\cfg\\source.txt", "C:\\cfg\\copy.txt", FALSE));
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "2", "C:\\cfg\\own.ini"));
  EXPECT_EQ(Named(folder, ".nuxini-"), std::set<std::string>{".nuxini-notes.txt"});
  EXPECT_EQ(Named(folder, ".nuxcopy-"), (std::set<std::string>{".nuxcopy-keep", ".nuxcopy-backup-2"}));
  EXPECT_EQ(nuxtest::ReadFile(folder + "/.nuxini-notes.txt"), "mine");
}

// A writer stopped (SIGSTOP) while it held an ini file's lock holds up a later writer for a few
// seconds, not for ever: that write fails as a sharing violation and changes nothing, and once
// the holder is gone writes go through again.
TEST_F(ProfileProcesses, AStoppedHolderMakesALaterWriteFailInUseInsteadOfWaitingForEver) {
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "1", "C:\\cfg\\Held.ini"));
  const std::string before = nuxtest::ReadFile(Folder() + "/Held.ini");
  HANDLE holder = StartChild("hold " + Folder() + "/.HELD.INI.nuxlock C:\\cfg\\ready.txt");
  ASSERT_TRUE(AwaitFile(Folder() + "/ready.txt", "the holder"));
  const pid_t pid = pid_t(GetProcessId(holder));
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(nuxtest::AwaitStopped(pid));

  auto write = std::async(std::launch::async, [] {
    const BOOL ok = WritePrivateProfileStringA("S", "K", "2", "C:\\cfg\\Held.ini");
    return std::make_pair(ok, GetLastError());
  });
  const bool returned = write.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  EXPECT_TRUE(returned) << "the write waited on the stopped holder";
  ::kill(pid, SIGCONT);
  TerminateProcess(holder, 9);
  ExitCodeOf(holder);
  const auto [ok, error] = write.get();
  if (returned) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(nuxtest::ReadFile(Folder() + "/Held.ini"), before);
  }
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "3", "C:\\cfg\\Held.ini"));
  EXPECT_EQ(GetPrivateProfileIntA("S", "K", 0, "C:\\cfg\\Held.ini"), 3u);
}

// Under a memory limit, a file of gigabytes under an ini file's name costs nothing: a reader
// gets its default, a writer fails, and the process lives.
TEST_F(ProfileProcesses, AHugeIniFileIsNeverReadIntoALimitedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer takes more address space than any limit leaves";
#else
  ASSERT_TRUE(nuxtest::MakeSparseFile(Folder() + "/Huge.ini", 3ll << 30));
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
    char value[16] = {};
    const DWORD n = GetPrivateProfileStringA("S", "K", "default", value, sizeof value, "C:\\cfg\\Huge.ini");
    const BOOL written = WritePrivateProfileStringA("S", "K", "v", "C:\\cfg\\Huge.ini");
    const DWORD error = GetLastError();
    ::_exit(n == 7 && std::string(value) == "default" && !written && error == ERROR_NOT_ENOUGH_MEMORY ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
#endif
}

}  // namespace
