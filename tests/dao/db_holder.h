// A database file held by another program: nux_test_dbholder started on it, holding an
// exclusive transaction until the object goes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace daotest {

class HeldDatabase {
 public:
  // Starts the holder on the Linux path and waits (at most ten seconds) until it holds the file;
  // with `writing` it holds it in the middle of a transaction that has written to the file.
  explicit HeldDatabase(const std::string& linuxPath, bool writing = false) {
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) return;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
      ::close(toChild[0]);
      ::close(toChild[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::string program = NUX_TEST_DBHOLDER;
    char write[] = "write";
    char* argv[] = {program.data(), const_cast<char*>(linuxPath.c_str()), writing ? write : nullptr, nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input_ = toChild[1];
    std::string said;
    pollfd out{fromChild[0], POLLIN, 0};
    while (pid_ > 0 && said.find('\n') == std::string::npos && ::poll(&out, 1, 10000) > 0) {
      char buf[128];
      const ssize_t n = ::read(fromChild[0], buf, sizeof buf);
      if (n <= 0) break;
      said.append(buf, size_t(n));
    }
    ::close(fromChild[0]);
    held_ = said == "held\n";
    said_ = said;
  }
  ~HeldDatabase() { Release(); }
  HeldDatabase(const HeldDatabase&) = delete;
  HeldDatabase& operator=(const HeldDatabase&) = delete;

  bool held() const { return held_; }
  const std::string& said() const { return said_; }  // what the holder wrote, for messages

  // Kills the holder where it stands, as a crash or a power cut ends a writer; true when it
  // died of the signal.
  bool Kill() {
    // The signal goes before its input is closed: a holder that saw its input end first would
    // roll back and tidy up, which is not what a killed writer leaves behind.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    if (pid_ <= 0) return false;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  // Ends the holder (it rolls back and closes the file); true when it ended cleanly.
  bool Release() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    if (pid_ <= 0) return false;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  bool held_ = false;
  std::string said_;
};

}  // namespace daotest
