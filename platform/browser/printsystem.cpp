// The desktop's print system: its default destination (`lpstat -d`) and one job of printed
// pages handed to it (`lp`). Both programs are started from the search path with an argument
// vector, never through a shell, and each run is bounded in time and in what it may print.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "browser/print.h"

extern char** environ;

namespace nux::browser {
namespace {

constexpr size_t kMaxOutput = 64 * 1024;
constexpr int kAskTimeoutMs = 10'000;
constexpr int kSubmitTimeoutMs = 120'000;

struct RunResult {
  bool started = false;
  bool finished = false;  // ended by itself within the time
  int status = -1;        // its exit status when it ended normally
  std::string output;     // standard output and error, cut at kMaxOutput
};

RunResult Run(const std::vector<std::string>& args, int timeoutMs) {
  RunResult r;
  int fds[2];
  if (args.empty() || ::pipe2(fds, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (err != 0) {
    ::close(fds[0]);
    return r;
  }
  r.started = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool open = true;
  while (open) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    const int n = ::poll(&p, 1, int(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    char buf[4096];
    const ssize_t got = ::read(fds[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      open = false;
    } else if (r.output.size() < kMaxOutput) {
      r.output.append(buf, std::min(size_t(got), kMaxOutput - r.output.size()));
    }
  }
  ::close(fds[0]);
  int status = 0;
  // Output closed: the program ends (or has handed its output on); wait the rest of the time.
  while (true) {
    const pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      r.finished = true;
      r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (w < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    ::usleep(10'000);
  }
  return r;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  size_t start = s.find_first_not_of(" \t\r\n");
  return start == std::string::npos ? std::string() : s.substr(start);
}

}  // namespace

std::string DefaultPrintDestination() {
  RunResult r = Run({"lpstat", "-d"}, kAskTimeoutMs);
  if (!r.finished || r.status != 0) return {};
  // "system default destination: NAME" (or "no system default destination").
  static const std::string kLead = "system default destination:";
  size_t at = r.output.find(kLead);
  if (at == std::string::npos) return {};
  std::string rest = r.output.substr(at + kLead.size());
  rest = Trimmed(rest.substr(0, rest.find('\n')));
  // A destination's name is one word of printable characters.
  if (rest.empty() || rest.size() > 127) return {};
  for (char c : rest)
    if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '#') return {};
  return rest;
}

bool SubmitPrintJob(const std::string& destination, const std::string& title, const std::vector<std::string>& pages,
                    std::string* message) {
  if (destination.empty() || pages.empty()) {
    if (message) *message = "nothing to print";
    return false;
  }
  std::vector<std::string> args = {"lp", "-d", destination, "-t", title.empty() ? std::string("NUX") : title, "--"};
  args.insert(args.end(), pages.begin(), pages.end());
  RunResult r = Run(args, kSubmitTimeoutMs);
  if (message) *message = Trimmed(r.output);
  if (!r.started) {
    if (message) *message = "lp could not be started";
    return false;
  }
  if (!r.finished) {
    if (message) *message = "lp did not finish within " + std::to_string(kSubmitTimeoutMs / 1000) + " seconds";
    return false;
  }
  if (r.status != 0 && message && message->empty()) *message = "lp ended with status " + std::to_string(r.status);
  return r.status == 0;
}

}  // namespace nux::browser
