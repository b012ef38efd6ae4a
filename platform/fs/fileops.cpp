// Whole files copied, moved (renamed) and deleted: CopyFile, MoveFile(Ex) and DeleteFile. A
// copy is written to a temporary beside its target and renamed into place.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/codepage.h"
#include "base/errors.h"
#include "fs/filelock.h"
#include "fs/fs.h"
#include "fs/fs_internal.h"

namespace nux::fs {
namespace {

using namespace detail;

// Copies a file's bytes, mode and times into a temporary beside the target and renames it
// over the target, so the target is either the old file or the whole new one.
bool CopyLinux(const std::string& from, const std::string& to, bool noReplace) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetLastError(StatError(from, errno));
    return false;
  }
  struct stat st;
  ::fstat(in, &st);
  // A copy that was cut off (its process killed) leaves its temporary; the next copy into the
  // folder removes it. The temporary is held until it has been renamed into place.
  const std::string folder = ParentOf(to);
  RemoveStaleTemporaries(folder, ".nuxcopy-");
  std::string tmpl;
  const int out = CreateHeldTemporary(folder, ".nuxcopy-", tmpl);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    SetLastError(StatError(to, err));
    return false;
  }
  std::vector<char> buffer(1 << 16);
  int err = 0;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) break;
    ssize_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        err = errno;
        break;
      }
      done += w;
    }
    if (err) break;
  }
  ::close(in);
  if (!err) {
    ::fchmod(out, st.st_mode & 07777);  // the read-only attribute goes with the copy
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    if (::fsync(out) != 0) err = errno;
  }
  if (!err) {
    const int r = noReplace ? ::renameat2(AT_FDCWD, tmpl.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)
                            : ::rename(tmpl.c_str(), to.c_str());
    if (r != 0) err = errno;
  }
  if (err) ::unlink(tmpl.c_str());
  ::close(out);  // flushed above: closing only lets go of the temporary
  if (err) {
    SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : ErrnoToWin32(err));
    return false;
  }
  return true;
}

BOOL CopyFileImpl(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  Resolved src, dst;
  if (!Map(existingFileName, src)) return FALSE;
  struct stat sst;
  if (::stat(src.linuxPath.c_str(), &sst) != 0) {
    SetLastError(StatError(src.linuxPath, errno));
    return FALSE;
  }
  if (S_ISDIR(sst.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!Map(newFileName, dst)) return FALSE;
  if (dst.existing + 1 < dst.onDisk.size() || dst.onDisk.empty()) {
    SetLastError(dst.onDisk.empty() ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  struct stat dstSt;
  if (::stat(dst.linuxPath.c_str(), &dstSt) == 0) {
    if (failIfExists) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    if (S_ISDIR(dstSt.st_mode) || IsReadOnly(dstSt)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (dstSt.st_dev == sst.st_dev && dstSt.st_ino == sst.st_ino) {
      SetLastError(ERROR_SHARING_VIOLATION);  // a file cannot be copied onto itself
      return FALSE;
    }
  }
  if (!CopyLinux(src.linuxPath, dst.linuxPath, failIfExists)) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL MoveFileImpl(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  if (!newFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    SetLastError(ERROR_NOT_SUPPORTED);  // nothing runs at a reboot here
    return FALSE;
  }
  Resolved src, dst;
  WinPath dstParsed;
  if (!Map(existingFileName, src)) return FALSE;
  struct stat sst;
  if (::lstat(src.linuxPath.c_str(), &sst) != 0) {
    SetLastError(StatError(src.linuxPath, errno));
    return FALSE;
  }
  if (!Map(newFileName, dstParsed, dst)) return FALSE;
  if (dst.onDisk.empty() || src.onDisk.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);  // a drive's root neither moves nor is replaced
    return FALSE;
  }
  if (dst.existing + 1 < dst.onDisk.size()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::string target = dst.linuxPath;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  const bool replace = flags & MOVEFILE_REPLACE_EXISTING;
  struct stat dstSt;
  if (::lstat(target.c_str(), &dstSt) == 0) {
    if (dstSt.st_dev == sst.st_dev && dstSt.st_ino == sst.st_ino) {
      // The same file under another spelling: a change of case only.
      target = ParentOf(target) + "/" + ToUtf8(dstParsed.components.back());
      if (target == src.linuxPath || ::rename(src.linuxPath.c_str(), target.c_str()) == 0) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
      }
      SetLastError(ErrnoToWin32(errno));
      return FALSE;
    }
    if (!replace) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    struct stat followed;
    const bool readOnly = ::stat(target.c_str(), &followed) == 0 && IsReadOnly(followed);
    if (S_ISDIR(dstSt.st_mode) || S_ISDIR(sst.st_mode) || readOnly) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  const int r = replace ? ::rename(src.linuxPath.c_str(), target.c_str())
                        : ::renameat2(AT_FDCWD, src.linuxPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (r == 0) {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  const int err = errno;
  if (err == EXDEV) {
    if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(sst.st_mode)) {
      SetLastError(ERROR_NOT_SAME_DEVICE);
      return FALSE;
    }
    if (!CopyLinux(src.linuxPath, target, !replace)) return FALSE;
    ::unlink(src.linuxPath.c_str());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  SetLastError(err == EEXIST ? ERROR_ALREADY_EXISTS : ErrnoToWin32(err));
  return FALSE;
}

}  // namespace
}  // namespace nux::fs

using namespace nux::fs;
using namespace nux::fs::detail;

BOOL DeleteFileW(LPCWSTR fileName) {
  Resolved resolved;
  if (!Map(fileName, resolved)) return FALSE;
  struct stat st;
  if (::lstat(resolved.linuxPath.c_str(), &st) != 0) {
    SetLastError(StatError(resolved.linuxPath, errno));
    return FALSE;
  }
  // Neither a folder nor a read-only file is deleted.
  struct stat followed;
  const bool readOnly = !S_ISLNK(st.st_mode) ? IsReadOnly(st)
                                             : (::stat(resolved.linuxPath.c_str(), &followed) == 0 && IsReadOnly(followed));
  if (S_ISDIR(st.st_mode) || readOnly) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A file another open holds with a lock (a database in use, a temporary still being written)
  // is in use, and Windows deletes no file that is open: deleting it here would leave its
  // holder working on a file nobody can find again. The lock taken to find that out is held
  // over the deletion, so no new holder comes in between.
  int probe = -1;
  if (S_ISREG(st.st_mode)) {
    probe = ::open(resolved.linuxPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (probe >= 0 && ::flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      ::close(probe);
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
  }
  const int removed = ::unlink(resolved.linuxPath.c_str());
  const int err = errno;
  if (probe >= 0) ::close(probe);
  if (removed != 0) {
    SetLastError(StatError(resolved.linuxPath, err));
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileA(LPCSTR fileName) { return DeleteFileW(nux::WideArg(fileName)); }

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  return CopyFileImpl(existingFileName, newFileName, failIfExists);
}

BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
  // A null name fails before the source is looked at.
  if (!existingFileName || !newFileName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return CopyFileW(nux::WideArg(existingFileName), nux::WideArg(newFileName), failIfExists);
}

BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
  return MoveFileImpl(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName) {
  return MoveFileExA(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  return MoveFileImpl(existingFileName, newFileName, flags);
}

BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
  // A null source fails before the flags are looked at.
  if (!existingFileName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return MoveFileExW(nux::WideArg(existingFileName), nux::WideArg(newFileName), flags);
}
