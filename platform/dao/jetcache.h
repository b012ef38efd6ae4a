// The import of a Jet file into an SQLite file of the layer's own layout, by the program
// `nuxjetimport` in a child process, and the cache of its results in the user's cache folder.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dao/jetfile.h"

namespace nux::dao {

// The bounds of one import: wall-clock time (the program is killed after it) and address space.
struct JetImportLimits {
  int timeoutMs = 0;
  uint64_t memoryBytes = 0;  // 0: none
};
// The bounds for a file of this size: a few seconds and a gigabyte, more for a bigger file.
JetImportLimits JetImportLimitsFor(uint64_t fileSize);

// How a bounded run of a program ended.
struct BoundedRun {
  bool started = false;
  bool timedOut = false;  // killed when its time was up
  int status = 0;         // as waitpid gives it
  std::string errors;     // the first 2,048 bytes of its error output; the rest is read and dropped
};
// Runs the program with the arguments: standard input and output on /dev/null, its error output
// on a pipe read here, no other descriptor, its address space bounded, no core file, and killed
// when the time is up or when the thread that started it ends.
BoundedRun RunBounded(const std::string& program, const std::vector<std::string>& args, const JetImportLimits& limits);
// Why a run of the import program did not make `dest`, in words for the user; empty when it did.
std::u16string ImportFailure(const BoundedRun& run, const JetImportLimits& limits, const std::string& dest);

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
