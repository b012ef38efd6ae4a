// Reading a user's or the host's file whole, bounded and without waiting on what is not a file.
#include "fs/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

namespace nux::fs {

int OpenRegularFile(const std::string& linuxPath, int flags) {
  // O_NONBLOCK makes the open of a FIFO without a writer (or a reader) return at once; a
  // regular file is then the only kind let through, and reads from it never wait anyway.
  const int fd = ::open(linuxPath.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

WholeFile ReadWholeDescriptor(int fd, size_t limit, std::string& out, int* err) {
  out.clear();
  auto fail = [&](WholeFile how, int e) {
    if (err) *err = e;
    out.clear();
    out.shrink_to_fit();
    return how;
  };
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(WholeFile::kFailed, errno);
  if (!S_ISREG(st.st_mode)) return fail(WholeFile::kNotRegular, S_ISDIR(st.st_mode) ? EISDIR : ENXIO);
  if (st.st_size > 0 && uint64_t(st.st_size) > limit) return fail(WholeFile::kTooLarge, EFBIG);
  try {
    out.reserve(size_t(st.st_size));
    // The size may change while the file is read: the bound holds for what is read.
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(WholeFile::kFailed, errno);
      }
      if (n == 0) break;
      if (out.size() + size_t(n) > limit) return fail(WholeFile::kTooLarge, EFBIG);
      out.append(buf, size_t(n));
    }
  } catch (const std::bad_alloc&) {
    return fail(WholeFile::kFailed, ENOMEM);
  }
  if (err) *err = 0;
  return WholeFile::kRead;
}

WholeFile ReadWholeFile(const std::string& linuxPath, size_t limit, std::string& out, int* err) {
  out.clear();
  const int fd = OpenRegularFile(linuxPath, O_RDONLY);
  if (fd < 0) {
    const int e = errno;
    if (err) *err = e;
    if (e == ENOENT || e == ENOTDIR) return WholeFile::kMissing;
    if (e == ENXIO || e == EISDIR) return WholeFile::kNotRegular;
    return WholeFile::kFailed;
  }
  const WholeFile result = ReadWholeDescriptor(fd, limit, out, err);
  ::close(fd);
  return result;
}

}  // namespace nux::fs
