// Folders: CreateDirectory and RemoveDirectory.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/codepage.h"
#include "base/errors.h"
#include "fs/fs.h"
#include "fs/fs_internal.h"

using namespace nux::fs::detail;

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES /*security*/) {
  Resolved resolved;
  if (!Map(pathName, resolved)) return FALSE;
  if (resolved.allExist()) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (resolved.existing + 1 < resolved.onDisk.size()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (::mkdir(resolved.linuxPath.c_str(), 0777) != 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToWin32(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security) {
  return CreateDirectoryW(nux::WideArg(pathName), security);
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
  std::string linuxPath;
  struct stat st;
  if (!StatPath(pathName, linuxPath, st)) return FALSE;
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (::rmdir(linuxPath.c_str()) != 0) {
    const int err = errno;
    SetLastError(err == ENOTEMPTY || err == EEXIST ? ERROR_DIR_NOT_EMPTY
                 : err == ENOTDIR                  ? ERROR_DIRECTORY
                 : err == EBUSY || err == EINVAL   ? ERROR_ACCESS_DENIED
                                                   : ErrnoToWin32(err));
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR pathName) { return RemoveDirectoryW(nux::WideArg(pathName)); }
