// The C run-time's file calls: _wfopen and its 8-bit twin, with the run-time's text streams
// (CR LF, Ctrl-Z), and remove, unlink, rename, mkdir, rmdir and access.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/errors.h"
#include "fs/fs.h"
#include "fs/fs_internal.h"

namespace nux::fs {
namespace {

using namespace detail;

// A text stream over a file: CR LF reads as LF (a lone CR stays), Ctrl-Z ends the input, and
// each LF written becomes CR LF. The stream keeps its own read-ahead, so the position it
// reports is the file's own offset.
struct TextCookie {
  int fd = -1;
  std::vector<char> ahead;  // raw bytes read but not yet delivered, from aheadPos on
  size_t aheadPos = 0;
  bool ctrlZ = false;

  size_t Remaining() const { return ahead.size() - aheadPos; }

  // Reads more raw bytes behind those still ahead; 0 at the end, -1 on error.
  ssize_t Fill() {
    ahead.erase(ahead.begin(), ahead.begin() + ptrdiff_t(aheadPos));
    aheadPos = 0;
    const size_t old = ahead.size();
    ahead.resize(old + 4096);
    ssize_t n;
    do {
      n = ::read(fd, ahead.data() + old, 4096);
    } while (n < 0 && errno == EINTR);
    ahead.resize(old + size_t(n > 0 ? n : 0));
    return n;
  }

  // Gives the read-ahead back to the file, so the file offset is the stream's position.
  bool Unread() {
    if (Remaining() && ::lseek(fd, -off_t(Remaining()), SEEK_CUR) < 0) return false;
    ahead.clear();
    aheadPos = 0;
    return true;
  }
};

ssize_t TextRead(void* cookie, char* buffer, size_t size) {
  TextCookie& t = *static_cast<TextCookie*>(cookie);
  size_t out = 0;
  while (out < size && !t.ctrlZ) {
    if (t.Remaining() == 0) {
      const ssize_t n = t.Fill();
      if (n < 0) return out ? ssize_t(out) : -1;
      if (n == 0) break;
    }
    const char c = t.ahead[t.aheadPos];
    if (c == 0x1A) {
      t.ctrlZ = true;
      break;
    }
    if (c == '\r') {
      if (t.Remaining() < 2 && t.Fill() < 0) return out ? ssize_t(out) : -1;
      if (t.Remaining() >= 2 && t.ahead[t.aheadPos + 1] == '\n') {
        buffer[out++] = '\n';
        t.aheadPos += 2;
        continue;
      }
    }
    buffer[out++] = c;
    ++t.aheadPos;
  }
  return ssize_t(out);
}

ssize_t TextWrite(void* cookie, const char* data, size_t size) {
  TextCookie& t = *static_cast<TextCookie*>(cookie);
  if (!t.Unread()) return -1;
  std::string raw;
  raw.reserve(size + size / 16 + 2);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') raw += '\r';
    raw += data[i];
  }
  size_t done = 0;
  while (done < raw.size()) {
    const ssize_t w = ::write(t.fd, raw.data() + done, raw.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += size_t(w);
  }
  return ssize_t(size);
}

int TextSeek(void* cookie, off64_t* position, int whence) {
  TextCookie& t = *static_cast<TextCookie*>(cookie);
  off_t current = ::lseek(t.fd, 0, SEEK_CUR);
  if (current < 0) return -1;
  current -= off_t(t.Remaining());
  off_t target;
  if (whence == SEEK_SET) {
    target = *position;
  } else if (whence == SEEK_CUR) {
    target = current + *position;
  } else {
    target = ::lseek(t.fd, *position, SEEK_END);
    if (target < 0) return -1;
  }
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  if (::lseek(t.fd, target, SEEK_SET) < 0) return -1;
  t.ahead.clear();
  t.aheadPos = 0;
  t.ctrlZ = false;
  *position = target;
  return 0;
}

int TextClose(void* cookie) {
  TextCookie* t = static_cast<TextCookie*>(cookie);
  const int r = ::close(t->fd);
  delete t;
  return r;
}

// Sets both error reports of a failed run-time call.
template <class R>
R CrtFail(DWORD error, R result) {
  SetLastError(error);
  errno = Win32ToErrno(error);
  return result;
}

FILE* OpenStream(const std::u16string& path, std::u16string_view mode) {
  if (mode.empty()) return CrtFail<FILE*>(ERROR_INVALID_PARAMETER, nullptr);
  const char16_t kind = mode[0];
  if (kind != u'r' && kind != u'w' && kind != u'a') return CrtFail<FILE*>(ERROR_INVALID_PARAMETER, nullptr);
  bool plus = false, binary = false, exclusive = false;
  for (size_t i = 1; i < mode.size(); ++i) {
    const char16_t c = mode[i];
    if (c == u',') return CrtFail<FILE*>(ERROR_INVALID_PARAMETER, nullptr);  // "ccs=" encodings are not offered
    switch (c) {
      case u'+': plus = true; break;
      case u'b': binary = true; break;
      case u't': binary = false; break;
      case u'x': exclusive = true; break;
      case u'c': case u'n': case u'N': case u'S': case u'R': case u'T': case u'D': case u' ': break;
      default: return CrtFail<FILE*>(ERROR_INVALID_PARAMETER, nullptr);
    }
  }
  const bool writes = kind != u'r' || plus;
  if (const Device device = DeviceOf(path.c_str()); device != Device::kNone) {
    const int fd = OpenDevice(device, kind == u'r' || plus, writes);
    if (fd < 0) return CrtFail<FILE*>(GetLastError(), nullptr);
    FILE* file = ::fdopen(fd, plus ? (std::string(1, char(kind)) + "+").c_str() : std::string(1, char(kind)).c_str());
    if (!file) {
      ::close(fd);
      return CrtFail<FILE*>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    }
    SetLastError(ERROR_SUCCESS);
    return file;
  }
  Resolved resolved;
  if (!Map(path.c_str(), resolved)) return CrtFail<FILE*>(GetLastError(), nullptr);
  const std::string& onDisk = resolved.linuxPath;
  struct stat st;
  if (::stat(onDisk.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return CrtFail<FILE*>(ERROR_ACCESS_DENIED, nullptr);
    if (writes && IsReadOnly(st)) return CrtFail<FILE*>(ERROR_ACCESS_DENIED, nullptr);
    if (exclusive && kind == u'w') return CrtFail<FILE*>(ERROR_FILE_EXISTS, nullptr);
  } else if (kind == u'r') {
    return CrtFail<FILE*>(StatError(onDisk, errno), nullptr);
  }
  int flags = O_CLOEXEC;
  if (kind == u'r') flags |= plus ? O_RDWR : O_RDONLY;
  if (kind == u'w') flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | (exclusive ? O_EXCL : 0);
  if (kind == u'a') flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
  // Only a regular file opens: a FIFO or a device under the name would hold the open (or every
  // read) for ever. It is opened without waiting, looked at, and refused as one that cannot be
  // read; a regular file's descriptor is then made blocking again.
  const int fd = ::open(onDisk.c_str(), flags | O_NONBLOCK, 0666);
  if (fd < 0) return CrtFail<FILE*>(errno == ENXIO ? DWORD(ERROR_ACCESS_DENIED) : StatError(onDisk, errno), nullptr);
  if (struct stat opened; ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return CrtFail<FILE*>(ERROR_ACCESS_DENIED, nullptr);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string cmode(1, char(kind));
  if (plus) cmode += '+';
  FILE* file = nullptr;
  if (binary) {
    file = ::fdopen(fd, cmode.c_str());
  } else {
    auto* cookie = new TextCookie;
    cookie->fd = fd;
    file = ::fopencookie(cookie, cmode.c_str(), cookie_io_functions_t{TextRead, TextWrite, TextSeek, TextClose});
    if (!file) {
      delete cookie;
    } else if (kind == u'r' && !plus) {
      // A read-only text stream reads through the cookie byte by byte, so that ftell and
      // fseek see the file's own offsets.
      ::setvbuf(file, nullptr, _IONBF, 0);
    }
  }
  if (!file) {
    const int err = errno;
    ::close(fd);
    return CrtFail<FILE*>(ErrnoToWin32(err), nullptr);
  }
  SetLastError(ERROR_SUCCESS);
  return file;
}

int CrtResult(BOOL ok) {
  if (ok) return 0;
  errno = Win32ToErrno(GetLastError());
  return -1;
}

}  // namespace
}  // namespace nux::fs

using namespace nux::fs;
using namespace nux::fs::detail;

FILE* _wfopen(const WCHAR* path, const WCHAR* mode) {
  if (!path || !mode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    errno = EINVAL;
    return nullptr;
  }
  return OpenStream(path, mode);
}

FILE* w32_fopen(const char* path, const char* mode) { return _wfopen(nux::WideArg(path), nux::WideArg(mode)); }

int _wremove(const WCHAR* path) { return CrtResult(DeleteFileW(path)); }
int _wunlink(const WCHAR* path) { return CrtResult(DeleteFileW(path)); }

int _wrename(const WCHAR* oldPath, const WCHAR* newPath) {
  if (MoveFileExW(oldPath, newPath, MOVEFILE_COPY_ALLOWED)) return 0;
  // The run-time reports an existing target as EACCES.
  errno = GetLastError() == ERROR_ALREADY_EXISTS ? EACCES : Win32ToErrno(GetLastError());
  return -1;
}

int _wmkdir(const WCHAR* path) { return CrtResult(CreateDirectoryW(path, nullptr)); }
int _wrmdir(const WCHAR* path) { return CrtResult(RemoveDirectoryW(path)); }

int _waccess(const WCHAR* path, int mode) {
  if (mode & ~6) {
    errno = EINVAL;
    return -1;
  }
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    errno = Win32ToErrno(GetLastError());
    return -1;
  }
  // A folder is only tested for being there; a read-only file is not writable.
  if ((mode & 2) && !(attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_READONLY)) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

int w32_remove(const char* path) { return CrtResult(DeleteFileA(path)); }
int w32_unlink(const char* path) { return CrtResult(DeleteFileA(path)); }

int w32_rename(const char* oldPath, const char* newPath) {
  if (!oldPath || !newPath) {
    errno = EINVAL;
    return -1;
  }
  return _wrename(nux::WideArg(oldPath), nux::WideArg(newPath));
}

int w32_mkdir(const char* path) { return CrtResult(CreateDirectoryA(path, nullptr)); }
int w32_rmdir(const char* path) { return CrtResult(RemoveDirectoryA(path)); }

int w32_access(const char* path, int mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  return _waccess(nux::WideArg(path), mode);
}
