// File handles: CreateFile (files and the null device), reading, writing, the file pointer,
// the size and end of a file, flushing and file times.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "base/codepage.h"
#include "base/errors.h"
#include "fs/fs.h"
#include "fs/fs_internal.h"

namespace nux::fs {
namespace {

using namespace detail;

// Handle state for an open file or device. canRead and canWrite come from the requested access,
// not the open mode, and ReadFile, WriteFile, SetEndOfFile, FlushFileBuffers and SetFileTime check
// them. The destructor runs when the last shared_ptr owner lets go, which is not necessarily
// CloseHandle itself.
struct FileObject : KernelObject {
  int fd = -1;
  bool canRead = false;
  bool canWrite = false;
  bool deleteOnClose = false;
  std::string linuxPath;
  ~FileObject() override {
    if (fd >= 0) ::close(fd);
    // The unlink goes by the path stored at open, so whatever is under that name at destruction is
    // removed; device objects keep deleteOnClose false and never reach it.
    if (deleteOnClose) ::unlink(linuxPath.c_str());
  }
};

// Every failure of the lookup sets ERROR_INVALID_HANDLE here, so each caller only returns its own
// failure value on null.
std::shared_ptr<FileObject> FileOf(HANDLE handle) {
  std::shared_ptr<FileObject> file = LookupHandle<FileObject>(handle);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

HANDLE CreateFileLinux(const Resolved& resolved, DWORD access, DWORD disposition, DWORD flags) {
  // This range test assumes the dispositions are the contiguous CREATE_NEW..TRUNCATE_EXISTING
  // values; anything outside, including zero, is refused before the path is touched.
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Any one of the listed bits grants reading or writing. Access 0, a query-only open, grants
  // neither and opens O_RDONLY.
  const bool wantRead = access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
  const bool wantWrite = access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
  if (disposition == TRUNCATE_EXISTING && !wantWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string& path = resolved.linuxPath;
  int accessFlags = wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY;
  int fd = -1;
  bool existed = false;
  // At most two attempts absorb races with other processes. If the file vanishes between stat and
  // open, the loop retries it as missing; if one appears before the O_EXCL create, it retries it
  // as existing. When both attempts lose, fd is still -1 after the loop.
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
      existed = true;
      // A folder is never a file; a read-only file does not open for writing, whoever asks.
      if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
      }
      if (disposition == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      // CREATE_ALWAYS on an existing file truncates it rather than recreating it, so the file
      // keeps its mode, owner and birth time.
      const bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
      if ((wantWrite || truncates) && IsReadOnly(st)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
      }
      // A FIFO, socket or device under a file's name would hold the open, or every read, for
      // ever: it is no file that can be opened (and the open below does not wait on it).
      if (!S_ISREG(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
      }
      // O_NONBLOCK keeps the open from waiting if a FIFO replaced the file after the stat; it is
      // cleared again once fstat confirms a regular file.
      fd = ::open(path.c_str(), accessFlags | O_CLOEXEC | O_NONBLOCK | (truncates ? O_TRUNC : 0));
      if (fd < 0 && errno == ENOENT) continue;  // removed meanwhile: look again
      // A query-only open of a file this process may not read still yields a descriptor via
      // O_PATH, usable for fstat-based calls such as GetFileSize.
      if (fd < 0 && errno == EACCES && !wantRead && !wantWrite) fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    } else {
      existed = false;
      if (errno != ENOENT) {
        SetLastError(StatError(path, errno));
        return INVALID_HANDLE_VALUE;
      }
      if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
        SetLastError(MissingError(path));
        return INVALID_HANDLE_VALUE;
      }
      // The read-only attribute only sets the new file's mode. This open still returns a writable
      // descriptor if write access was asked, because POSIX checks a created file's mode only on
      // later opens.
      const mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
      fd = ::open(path.c_str(), accessFlags | O_CLOEXEC | O_CREAT | O_EXCL, mode);
      if (fd < 0 && errno == EEXIST) continue;  // made meanwhile: open it as existing
    }
    if (fd < 0) {
      SetLastError(StatError(path, errno));
      return INVALID_HANDLE_VALUE;
    }
  }
  // Reached only when both attempts lost a race, so the name is treated as in use by someone else.
  if (fd < 0) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  // Something else put under the name after it was looked at is refused as well.
  if (struct stat opened; ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto file = std::make_shared<FileObject>();
  file->fd = fd;
  file->canRead = wantRead;
  file->canWrite = wantWrite;
  file->deleteOnClose = flags & FILE_FLAG_DELETE_ON_CLOSE;
  file->linuxPath = path;
  HANDLE handle = RegisterHandle(std::move(file));
  // As in Windows, CREATE_ALWAYS and OPEN_ALWAYS succeed with ERROR_ALREADY_EXISTS when the file
  // was there, so callers can tell a fresh file from an old one.
  const bool reportsExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

}  // namespace
}  // namespace nux::fs

using namespace nux::fs;
using namespace nux::fs::detail;

// Share mode, security attributes and template are accepted but unused. Device names skip path
// mapping entirely and produce a FileObject with no path.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD /*shareMode*/, LPSECURITY_ATTRIBUTES /*security*/,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  if (const Device device = DeviceOf(fileName); device != Device::kNone) {
    if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
    }
    const bool wantRead = desiredAccess & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
    const bool wantWrite = desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
    const int fd = OpenDevice(device, wantRead, wantWrite);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    auto file = std::make_shared<FileObject>();  // no path: nothing is ever deleted for it
    file->fd = fd;
    file->canRead = wantRead;
    file->canWrite = wantWrite;
    HANDLE handle = RegisterHandle(std::move(file));
    SetLastError(ERROR_SUCCESS);
    return handle;
  }
  Resolved resolved;
  if (!Map(fileName, resolved)) return INVALID_HANDLE_VALUE;
  // An empty onDisk means the name resolved to a drive's root.
  if (resolved.onDisk.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);  // a drive's root is a folder
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileLinux(resolved, desiredAccess, creationDisposition, flagsAndAttributes);
}

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  return CreateFileW(nux::WideArg(fileName), desiredAccess, shareMode, security, creationDisposition,
                     flagsAndAttributes, templateFile);
}

// An OVERLAPPED only supplies an offset. The call seeks there and then reads synchronously,
// leaving the file pointer after the data. For example, OffsetHigh 1 and Offset 0x10 give offset
// 0x100000010.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
  if (bytesRead) *bytesRead = 0;
  auto f = FileOf(file);
  if (!f) return FALSE;
  if (!f->canRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (overlapped) {
    const off_t offset = off_t((uint64_t(overlapped->OffsetHigh) << 32) | overlapped->Offset);
    if (::lseek(f->fd, offset, SEEK_SET) < 0) {
      SetLastError(ErrnoToWin32(errno));
      return FALSE;
    }
  }
  DWORD done = 0;
  char* out = static_cast<char*>(buffer);
  // The loop keeps reading until the request is filled or end of file, so a short count means end
  // of file. At end of file the call succeeds with zero bytes.
  while (done < bytesToRead) {
    const ssize_t n = ::read(f->fd, out + done, bytesToRead - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The bytes already read are reported even though the call fails.
      if (bytesRead) *bytesRead = done;
      SetLastError(errno == EISDIR ? ERROR_ACCESS_DENIED : ErrnoToWin32(errno));
      return FALSE;
    }
    if (n == 0) break;
    done += DWORD(n);
  }
  if (bytesRead) *bytesRead = done;
  return TRUE;
}

// This mirrors ReadFile: the offset from an OVERLAPPED is applied by a seek, and the loop retries
// short writes until every byte is written or an error stops it.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
  if (bytesWritten) *bytesWritten = 0;
  auto f = FileOf(file);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (overlapped) {
    const off_t offset = off_t((uint64_t(overlapped->OffsetHigh) << 32) | overlapped->Offset);
    if (::lseek(f->fd, offset, SEEK_SET) < 0) {
      SetLastError(ErrnoToWin32(errno));
      return FALSE;
    }
  }
  DWORD done = 0;
  const char* in = static_cast<const char*>(buffer);
  while (done < bytesToWrite) {
    const ssize_t n = ::write(f->fd, in + done, bytesToWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (bytesWritten) *bytesWritten = done;
      SetLastError(ErrnoToWin32(errno));
      return FALSE;
    }
    done += DWORD(n);
  }
  if (bytesWritten) *bytesWritten = done;
  return TRUE;
}

// The target is computed as an absolute position and set with SEEK_SET, so a negative result is
// caught before any seek to it. For example, at position 10 with FILE_CURRENT and distance -20,
// the target is -10, giving ERROR_NEGATIVE_SEEK with the pointer unmoved.
static bool MovePointer(HANDLE file, int64_t distance, DWORD method, int64_t& result) {
  auto f = FileOf(file);
  if (!f) return false;
  int whence;
  switch (method) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return false;
  }
  const off_t base = whence == SEEK_SET ? 0 : ::lseek(f->fd, 0, whence);
  if (base < 0) {
    SetLastError(ErrnoToWin32(errno));
    return false;
  }
  const int64_t target = int64_t(base) + distance;
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  if (::lseek(f->fd, off_t(target), SEEK_SET) < 0) {
    SetLastError(ErrnoToWin32(errno));
    return false;
  }
  result = target;
  return true;
}

DWORD SetFilePointer(HANDLE file, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod) {
  // With a high part, the two halves form one signed 64-bit distance: high -1 and low 0xFFFFFFF0
  // give -16. Without a high part, the LONG is sign-extended.
  const int64_t distance = distanceToMoveHigh
                               ? int64_t((uint64_t(uint32_t(*distanceToMoveHigh)) << 32) | uint32_t(distanceToMove))
                               : int64_t(distanceToMove);
  if (!distanceToMoveHigh) {
    // Without the high part the new position must fit in 32 bits: check before moving.
    auto f = FileOf(file);
    if (!f) return INVALID_SET_FILE_POINTER;
    const off_t base = moveMethod == FILE_BEGIN ? 0 : ::lseek(f->fd, 0, moveMethod == FILE_END ? SEEK_END : SEEK_CUR);
    // For example, at position 0xFFFFFFF0 a FILE_CURRENT move of 0x20 would land past 0xFFFFFFFE
    // and is refused before the pointer moves.
    if (base >= 0 && int64_t(base) + distance > int64_t(0xFFFFFFFEu)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
    }
  }
  int64_t result = 0;
  if (!MovePointer(file, distance, moveMethod, result)) return INVALID_SET_FILE_POINTER;
  // The high half of the new position goes back through the same pointer that carried the high
  // half of the distance.
  if (distanceToMoveHigh) *distanceToMoveHigh = LONG(uint64_t(result) >> 32);
  SetLastError(ERROR_SUCCESS);  // a position of 0xFFFFFFFF is then told apart from a failure
  return DWORD(uint64_t(result) & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distanceToMove, PLARGE_INTEGER newFilePointer, DWORD moveMethod) {
  int64_t result = 0;
  if (!MovePointer(file, distanceToMove.QuadPart, moveMethod, result)) return FALSE;
  if (newFilePointer) newFilePointer->QuadPart = result;
  return TRUE;
}

// Returns the low 32 bits and stores the high ones. A size of 0x123456789 returns 0x23456789 with
// high 1. ERROR_SUCCESS is set so a low part equal to INVALID_FILE_SIZE is not mistaken for
// failure.
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
  auto f = FileOf(file);
  struct stat st;
  if (!f) return INVALID_FILE_SIZE;
  if (::fstat(f->fd, &st) != 0) {
    SetLastError(ErrnoToWin32(errno));
    return INVALID_FILE_SIZE;
  }
  const uint64_t size = uint64_t(st.st_size);
  if (fileSizeHigh) *fileSizeHigh = DWORD(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return DWORD(size & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER fileSize) {
  auto f = FileOf(file);
  struct stat st;
  if (!f) return FALSE;
  if (::fstat(f->fd, &st) != 0) {
    SetLastError(ErrnoToWin32(errno));
    return FALSE;
  }
  if (fileSize) fileSize->QuadPart = st.st_size;
  return TRUE;
}

// ftruncate at the current pointer cuts the file there, or extends it with zeros when the pointer
// lies beyond the end. The pointer itself does not move.
BOOL SetEndOfFile(HANDLE file) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const off_t position = ::lseek(f->fd, 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(f->fd, position) != 0) {
    SetLastError(ErrnoToWin32(errno));
    return FALSE;
  }
  return TRUE;
}

// Only handles opened for writing may flush; fsync pushes both data and metadata to the disk.
BOOL FlushFileBuffers(HANDLE file) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::fsync(f->fd) != 0) {
    SetLastError(ErrnoToWin32(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creationTime, LPFILETIME lastAccessTime, LPFILETIME lastWriteTime) {
  auto f = FileOf(file);
  struct stat st;
  if (!f) return FALSE;
  if (::fstat(f->fd, &st) != 0) {
    SetLastError(ErrnoToWin32(errno));
    return FALSE;
  }
  // Birth time comes from statx when the file system reports it. Otherwise the last write time
  // stands in, so creation is never later than the last write.
  if (creationTime) {
    struct statx stx;
    if (::statx(f->fd, "", AT_EMPTY_PATH, STATX_BTIME, &stx) == 0 && (stx.stx_mask & STATX_BTIME)) {
      *creationTime = ToFileTime(timespec{time_t(stx.stx_btime.tv_sec), long(stx.stx_btime.tv_nsec)});
    } else {
      *creationTime = ToFileTime(st.st_mtim);
    }
  }
  if (lastAccessTime) *lastAccessTime = ToFileTime(st.st_atim);
  if (lastWriteTime) *lastWriteTime = ToFileTime(st.st_mtim);
  return TRUE;
}

// Only access and write times can change. With both left out, futimens still succeeds and nothing
// changes.
BOOL SetFileTime(HANDLE file, const FILETIME* /*creationTime: Linux keeps no settable birth time*/,
                 const FILETIME* lastAccessTime, const FILETIME* lastWriteTime) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // NULL or a zero time leaves that time as it is.
  auto pick = [](const FILETIME* ft) {
    if (!ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0)) return timespec{0, UTIME_OMIT};
    return FromFileTime(*ft);
  };
  const struct timespec times[2] = {pick(lastAccessTime), pick(lastWriteTime)};
  if (::futimens(f->fd, times) != 0) {
    SetLastError(ErrnoToWin32(errno));
    return FALSE;
  }
  return TRUE;
}
