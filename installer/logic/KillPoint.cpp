#include "KillPoint.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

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

namespace {

std::function<bool(const char*)>& WriteFault() {
  static std::function<bool(const char*)> fault;
  return fault;
}

}  // namespace

void SetInstallerWriteFault(std::function<bool(const char* what)> fails) { WriteFault() = std::move(fails); }

bool InstallerWriteFails(const char* what) {
  const std::function<bool(const char*)>& fault = WriteFault();
  return fault && fault(what != nullptr ? what : "");
}

bool InstallerWrite(FILE* file, const void* bytes, size_t size, const char* what) {
  if (InstallerWriteFails(what)) {
    if (size / 2 > 0) std::fwrite(bytes, 1, size / 2, file);
    return false;
  }
  return std::fwrite(bytes, 1, size, file) == size;
}
