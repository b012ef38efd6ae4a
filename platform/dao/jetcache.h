// The import of a Jet file into an SQLite file of the layer's own layout, by the program
// `nuxjetimport` in a child process, and the cache of its results in the user's cache folder.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "dao/jetfile.h"

namespace nux::dao {

// The bounds of one import: wall-clock time (the program is killed after it) and address space.
struct JetImportLimits {
  int timeoutMs = 0;
  uint64_t memoryBytes = 0;  // 0: none
};
// The bounds for a file of this size: a few seconds and a gigabyte, more for a bigger file.
JetImportLimits JetImportLimitsFor(uint64_t fileSize);

// The folder the imports are kept in: $XDG_CACHE_HOME/nux, else ~/.cache/nux (a relative
// $XDG_CACHE_HOME is ignored).
std::string JetCacheFolder();

struct ImportedJet {
  std::string path;        // the SQLite file that holds the Jet file's tables
  bool temporary = false;  // a private file outside the cache: remove it once it is open
  bool fromCache = false;  // found in the cache, not imported now
};

// The SQLite file of a Jet file: the cached one when the file is unchanged, else a new import
// (renamed into the cache when the cache folder can be written). Throws JetError 3343 with the
// file's name and the reason when the file cannot be read whole. `fd` is the open Jet file.
ImportedJet ImportJet(const std::u16string& name, const std::string& filePath, const struct stat& info,
                      const JetHeader& header, bool renew = false);

}  // namespace nux::dao
