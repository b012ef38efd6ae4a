// Times and attributes of a Linux file as Windows reports them, and the attribute functions:
// GetFileAttributes(Ex) and SetFileAttributes.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "base/codepage.h"
#include "base/errors.h"
#include "fs/fs.h"
#include "fs/fs_internal.h"

namespace nux::fs::detail {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;

FILETIME ToFileTime(const struct timespec& ts) {
  const int64_t ticks = int64_t(ts.tv_sec) * 10000000LL + ts.tv_nsec / 100 + kEpochDifference;
  const uint64_t value = ticks < 0 ? 0 : uint64_t(ticks);
  FILETIME ft;
  ft.dwLowDateTime = DWORD(value & 0xFFFFFFFFu);
  ft.dwHighDateTime = DWORD(value >> 32);
  return ft;
}

struct timespec FromFileTime(const FILETIME& ft) {
  const int64_t ticks = int64_t((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) - kEpochDifference;
  struct timespec ts;
  ts.tv_sec = time_t(ticks / 10000000LL);
  int64_t rest = ticks % 10000000LL;
  if (rest < 0) {
    rest += 10000000LL;
    ts.tv_sec -= 1;
  }
  ts.tv_nsec = long(rest * 100);
  return ts;
}

DWORD AttributesOf(const struct stat& st) {
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (IsReadOnly(st)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

namespace {

FILETIME CreationTimeOf(const std::string& linuxPath, const struct stat& st) {
  struct statx stx;
  if (::statx(AT_FDCWD, linuxPath.c_str(), 0, STATX_BTIME, &stx) == 0 && (stx.stx_mask & STATX_BTIME)) {
    struct timespec ts{time_t(stx.stx_btime.tv_sec), long(stx.stx_btime.tv_nsec)};
    return ToFileTime(ts);
  }
  return ToFileTime(st.st_mtim);
}

}  // namespace

void FillAttributeData(const std::string& linuxPath, const struct stat& st, WIN32_FILE_ATTRIBUTE_DATA& data) {
  data.dwFileAttributes = AttributesOf(st);
  data.ftCreationTime = CreationTimeOf(linuxPath, st);
  data.ftLastAccessTime = ToFileTime(st.st_atim);
  data.ftLastWriteTime = ToFileTime(st.st_mtim);
  const uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
  data.nFileSizeHigh = DWORD(size >> 32);
  data.nFileSizeLow = DWORD(size & 0xFFFFFFFFu);
}

bool StatPath(LPCWSTR fileName, std::string& linuxPath, struct stat& st) {
  Resolved resolved;
  if (!Map(fileName, resolved)) return false;
  linuxPath = resolved.linuxPath;
  if (::stat(linuxPath.c_str(), &st) != 0) {
    SetLastError(StatError(linuxPath, errno));
    return false;
  }
  return true;
}

}  // namespace nux::fs::detail

using namespace nux::fs::detail;

DWORD GetFileAttributesW(LPCWSTR fileName) {
  std::string linuxPath;
  struct stat st;
  if (!StatPath(fileName, linuxPath, st)) return INVALID_FILE_ATTRIBUTES;
  return AttributesOf(st);
}

DWORD GetFileAttributesA(LPCSTR fileName) { return GetFileAttributesW(nux::WideArg(fileName)); }

BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation) {
  if (infoLevel != GetFileExInfoStandard || !fileInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string linuxPath;
  struct stat st;
  if (!StatPath(fileName, linuxPath, st)) return FALSE;
  FillAttributeData(linuxPath, st, *static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(fileInformation));
  return TRUE;
}

BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation) {
  // A null name fails before the level and the buffer are looked at.
  if (!fileName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return GetFileAttributesExW(nux::WideArg(fileName), infoLevel, fileInformation);
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes) {
  std::string linuxPath;
  struct stat st;
  if (!StatPath(fileName, linuxPath, st)) return FALSE;
  // A folder's read-only mark does not keep files out of it on Windows, so folders keep
  // their permissions; for a file, read-only is the absence of write permission.
  if (S_ISDIR(st.st_mode)) return TRUE;
  mode_t mode = st.st_mode & 07777;
  if (fileAttributes & FILE_ATTRIBUTE_READONLY) {
    mode &= ~mode_t(0222);
  } else if (IsReadOnly(st)) {
    mode |= S_IWUSR;
  }
  if (mode != (st.st_mode & 07777) && ::chmod(linuxPath.c_str(), mode) != 0) {
    SetLastError(ErrnoToWin32(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL SetFileAttributesA(LPCSTR fileName, DWORD fileAttributes) {
  return SetFileAttributesW(nux::WideArg(fileName), fileAttributes);
}
