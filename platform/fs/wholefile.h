// Reading a user's or the host's file whole: only a regular file, opened without waiting, and no
// more than a bound far above any real file of its kind.
//
// A FIFO, a socket or a device under a file's name would block an ordinary open or read for
// ever (while the caller holds a lock other processes wait on), and a file of gigabytes would
// take all memory: both are files that cannot be read, reported as such, never waited on and
// never an abort.
#pragma once

#include <cstddef>
#include <string>

namespace nux::fs {

enum class WholeFile {
  kRead,        // the bytes are in `out`
  kMissing,     // no file of that name (errno in `err`: ENOENT, ENOTDIR)
  kNotRegular,  // a folder, FIFO, socket or device
  kTooLarge,    // longer than the limit
  kFailed,      // could not be opened or read (errno in `err`), or no memory for it
};

// Limits for the files read whole: each far above what such a file holds in use.
inline constexpr size_t kProfileFileLimit = size_t(16) << 20;  // an ini file (a few kilobytes in use)
inline constexpr size_t kHiveFileLimit = size_t(64) << 20;     // a registry hive
inline constexpr size_t kListFileLimit = size_t(32) << 20;     // an installer's register or journal
inline constexpr size_t kPageFileLimit = size_t(256) << 20;    // a page the browser control opens

// Reads the file at a Linux path (links followed) into `out`, at most `limit` bytes.
WholeFile ReadWholeFile(const std::string& linuxPath, size_t limit, std::string& out, int* err = nullptr);

// The same for a descriptor already open: what is left of it from its offset.
WholeFile ReadWholeDescriptor(int fd, size_t limit, std::string& out, int* err = nullptr);

// Opens a Linux path for reading (and writing with `write`) only when it is a regular file:
// without waiting on a FIFO or a device, which is refused with ENXIO, a folder with EISDIR. The
// descriptor is blocking again for its reads. -1 with errno set otherwise.
int OpenRegularFile(const std::string& linuxPath, int flags);

}  // namespace nux::fs
