#include "KillPoint.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

void InstallerKillPoint(const char* what) {
  static const long target = [] {
    const char* value = std::getenv("NUX_INSTALLER_KILL_AT");
    return value != nullptr ? std::strtol(value, nullptr, 10) : 0L;
  }();
  static long count = 0;
  if (target <= 0 || ++count != target) return;
  const std::string text = "killed at point " + std::to_string(count) + ": " + (what != nullptr ? what : "") + "\n";
  if (::write(2, text.data(), text.size()) < 0) {
    // Nothing to do: the kill follows either way.
  }
  ::raise(SIGKILL);
}
