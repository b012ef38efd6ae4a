// Disk space: GetDiskFreeSpace(Ex) from the file system that holds a path, and the figure
// tests set to pretend a full disk.
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>

#include "base/codepage.h"
#include "base/errors.h"
#include "fs/fs.h"
#include "fs/fs_internal.h"

namespace nux::fs {
namespace {

using namespace detail;

std::mutex g_freeSpaceMutex;
std::optional<ULONGLONG> g_freeSpaceOverride;

struct Space {
  ULONGLONG freeToCaller = 0;
  ULONGLONG total = 0;
  ULONGLONG totalFree = 0;
  ULONGLONG blockSize = 4096;
};

bool SpaceOf(LPCWSTR path, Space& space) {
  Resolved resolved;
  if (!Map(path ? path : u"\\", resolved)) return false;
  // The nearest existing folder of the path tells the file system.
  std::string dir = resolved.linuxPath;
  struct statvfs vfs;
  while (::statvfs(dir.c_str(), &vfs) != 0) {
    if (dir == "/" || dir.empty()) {
      SetLastError(ErrnoToWin32(errno));
      return false;
    }
    dir = ParentOf(dir);
  }
  const ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  space.blockSize = unit ? unit : 4096;
  space.freeToCaller = ULONGLONG(vfs.f_bavail) * unit;
  space.totalFree = ULONGLONG(vfs.f_bfree) * unit;
  space.total = ULONGLONG(vfs.f_blocks) * unit;
  std::lock_guard<std::mutex> lock(g_freeSpaceMutex);
  if (g_freeSpaceOverride) {
    space.freeToCaller = space.totalFree = *g_freeSpaceOverride;
    space.total = std::max(space.total, *g_freeSpaceOverride);
  }
  return true;
}

BOOL DiskFreeSpace(LPCWSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                   LPDWORD totalClusters) {
  Space space;
  if (!SpaceOf(root, space)) return FALSE;
  const ULONGLONG sector = 512;
  const ULONGLONG perCluster = std::max<ULONGLONG>(1, space.blockSize / sector);
  const ULONGLONG cluster = perCluster * sector;
  auto clamp = [](ULONGLONG v) { return DWORD(std::min<ULONGLONG>(v, 0xFFFFFFFFu)); };
  if (sectorsPerCluster) *sectorsPerCluster = DWORD(perCluster);
  if (bytesPerSector) *bytesPerSector = DWORD(sector);
  if (freeClusters) *freeClusters = clamp(space.freeToCaller / cluster);
  if (totalClusters) *totalClusters = clamp(space.total / cluster);
  return TRUE;
}

BOOL DiskFreeSpaceEx(LPCWSTR dir, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total, PULARGE_INTEGER totalFree) {
  Space space;
  if (!SpaceOf(dir, space)) return FALSE;
  if (freeToCaller) freeToCaller->QuadPart = space.freeToCaller;
  if (total) total->QuadPart = space.total;
  if (totalFree) totalFree->QuadPart = space.totalFree;
  return TRUE;
}

}  // namespace

void SetFreeSpaceOverride(std::optional<ULONGLONG> freeBytes) {
  std::lock_guard<std::mutex> lock(g_freeSpaceMutex);
  g_freeSpaceOverride = freeBytes;
}

}  // namespace nux::fs

using namespace nux::fs;
using namespace nux::fs::detail;

BOOL GetDiskFreeSpaceW(LPCWSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters) {
  return DiskFreeSpace(rootPathName, sectorsPerCluster, bytesPerSector, numberOfFreeClusters, totalNumberOfClusters);
}

BOOL GetDiskFreeSpaceA(LPCSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters) {
  return GetDiskFreeSpaceW(nux::WideArg(rootPathName), sectorsPerCluster, bytesPerSector, numberOfFreeClusters,
                           totalNumberOfClusters);
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes) {
  return DiskFreeSpaceEx(directoryName, freeBytesAvailableToCaller, totalNumberOfBytes, totalNumberOfFreeBytes);
}

BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes) {
  return GetDiskFreeSpaceExW(nux::WideArg(directoryName), freeBytesAvailableToCaller, totalNumberOfBytes,
                             totalNumberOfFreeBytes);
}
