// The devices Windows names in every folder ("NUL", "COM1", ...): which one a path names, and
// opening it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/errors.h"
#include "fs/fs_internal.h"

namespace nux::fs::detail {

// The device a path names in its last component (kNone for a file, or a path that does not
// parse); a device name on the way to it is left to the mapping to refuse.
Device DeviceOf(LPCWSTR path) {
  WinPath parsed;
  if (!path || !ParseWinPath(path, parsed) || parsed.components.empty()) return Device::kNone;
  for (size_t i = 0; i + 1 < parsed.components.size(); ++i)
    if (DeviceNamed(parsed.components[i]) != Device::kNone) return Device::kNone;
  return DeviceNamed(parsed.components.back());
}

// Opens the null device: everything written goes, nothing is read. The other devices (the
// console, printers, serial and parallel ports) are not there: ERROR_FILE_NOT_FOUND, as
// Windows reports a port it does not have. -1 with the error set.
int OpenDevice(Device device, bool wantRead, bool wantWrite) {
  if (device != Device::kNul) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return -1;
  }
  const int fd = ::open("/dev/null", (wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) SetLastError(ErrnoToWin32(errno));
  return fd;
}

}  // namespace nux::fs::detail
