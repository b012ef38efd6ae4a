#include "InstalledFilesRegister.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "HostSettings.h"
#include "InstallJournal.h"
#include "KillPoint.h"
#include "Quillon.h"
#include "TextFiles.h"
#include "fs/fs.h"
#include "fs/path.h"
#include "fs/wholefile.h"

const char kInstalledFilesRegister[] = "media\\files.dat";

namespace {

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

// The register's bytes; false when it cannot be opened (missing, a folder, no permission). A
// register that is there but cannot be read (a FIFO or device under its name, a size far beyond
// any register, a read error) stops the program: an install must neither wait on it for ever
// nor go on as if the host had no register.
bool ReadWhole(const char* path, std::vector<unsigned char>& bytes) {
  std::string text;
  int err = 0;
  switch (nux::fs::ReadWholeFile(nux::fs::ToLinuxPathA(path), nux::fs::kListFileLimit, text, &err)) {
    case nux::fs::WholeFile::kRead: break;
    case nux::fs::WholeFile::kMissing: return false;
    case nux::fs::WholeFile::kNotRegular:
      if (err == EISDIR) return false;
      Halt("File %s cannot be read\n", path);
    case nux::fs::WholeFile::kFailed:
      if (err == EACCES || err == EPERM) return false;
      Halt("File %s cannot be read\n", path);
    case nux::fs::WholeFile::kTooLarge: Halt("File %s cannot be read\n", path);
  }
  bytes.assign(text.begin(), text.end());
  return true;
}

uint32_t ReadLe32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void PutLe32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// The work folder from the settings, lower-cased, with a trailing backslash; empty when unknown.
std::string LowerWorkFolder() {
  std::string folder;
  if (!MakeWorkDirPath(folder, "")) return std::string();
  return Lower(folder);
}

// The id of the file at path, the part after the work folder; a path outside it stops the
// program.
LONG IdInWorkFolder(const std::string& workFolder, const char* path) {
  const std::string lower = Lower(path != nullptr ? path : "");
  const size_t at = workFolder.empty() ? std::string::npos : lower.find(workFolder);
  if (at == std::string::npos) Halt("Bad file name %s\n", path != nullptr ? path : "");
  return RegisterFileId(lower.substr(at + workFolder.size()));
}

// The checksum of the file as it is on disk; a file that cannot be read stops the program.
uint32_t ChecksumOnDisk(const char* path) {
  uint32_t checksum = 0;
  if (!FileContentChecksum(path, checksum)) Halt("File %s not found\n", path);
  return checksum;
}

}  // namespace

bool StoreRegisterPair(const std::string& registerPath, LONG id, uint32_t checksum, bool appendWhenMissing) {
  FILE* file = w32_fopen(registerPath.c_str(), "r+b");
  if (file == nullptr) return false;
  std::vector<unsigned char> bytes;
  unsigned char chunk[65536];
  bool readFailed = false;
  for (;;) {
    if (InstallerWriteFails("register read")) {
      readFailed = true;
      break;
    }
    const size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (got == 0) {
      readFailed = std::ferror(file) != 0;
      break;
    }
    // A register far larger than any install makes is not read into memory.
    if (bytes.size() + got > nux::fs::kListFileLimit) {
      readFailed = true;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  // A register not read to its end: its pairs are not all known, and a new pair would land on
  // an existing one. Nothing is written.
  if (readFailed) {
    std::fclose(file);
    return false;
  }

  // Whole pairs only; a new pair goes right after the last whole one, so a register with stray
  // bytes at its end is made whole again instead of being misaligned.
  const size_t pairs = bytes.size() >= 4 ? (bytes.size() - 4) / 8 : 0;
  long offset = static_cast<long>(bytes.size() >= 4 ? 4 + 8 * pairs : bytes.size());
  bool found = false;
  for (size_t k = 0; k < pairs; ++k) {
    if (static_cast<LONG>(ReadLe32(&bytes[4 + 8 * k])) == id) {
      offset = static_cast<long>(4 + 8 * k);
      found = true;
      break;
    }
  }
  if (!found && !appendWhenMissing) {
    std::fclose(file);
    return true;
  }
  unsigned char pair[8];
  PutLe32(pair, static_cast<uint32_t>(id));
  PutLe32(pair + 4, checksum);
  bool ok = true;
  if (bytes.size() < 4 && !found) {
    // A register too short for its tag: complete the tag with zero bytes first.
    unsigned char zero[4] = {0, 0, 0, 0};
    ok = std::fseek(file, 0, SEEK_END) == 0 && InstallerWrite(file, zero, 4 - bytes.size(), "register pair");
    offset = 4;
  }
  if (found) {
    ok = ok && std::fseek(file, offset + 4, SEEK_SET) == 0 && InstallerWrite(file, pair + 4, 4, "register pair");
  } else {
    ok = ok && std::fseek(file, offset, SEEK_SET) == 0 && InstallerWrite(file, pair, 8, "register pair");
  }
  if (std::fclose(file) != 0) ok = false;
  InstallerKillPoint("register pair written");
  return ok;
}

bool StoreRegisterTag(const std::string& registerPath, int32_t tag) {
  FILE* file = w32_fopen(registerPath.c_str(), "r+b");
  if (file == nullptr) return false;
  unsigned char bytes[4];
  PutLe32(bytes, static_cast<uint32_t>(tag));
  bool ok = std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, file) == 4;
  if (std::fclose(file) != 0) ok = false;
  InstallerKillPoint("register tag written");
  return ok;
}

uint32_t ContentChecksum(const void* bytes, size_t length) {
  uint32_t table[256];
  BuildChecksumTable(table);
  return FileChecksum(table, static_cast<const unsigned char*>(bytes), length);
}

bool FileContentChecksum(const char* path, uint32_t& checksum) {
  FILE* file = path != nullptr ? w32_fopen(path, "rb") : nullptr;
  if (file == nullptr) return false;
  uint32_t table[256];
  BuildChecksumTable(table);
  uint32_t h = 0;
  unsigned char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    for (size_t i = 0; i < got; ++i) h = (h >> 8) ^ table[(h ^ chunk[i]) & 0xFF] ^ 0xD202EF8Du;
  }
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  checksum = h;
  return ok;
}

void BuildChecksumTable(uint32_t table[256]) {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t v = i;
    for (int bit = 0; bit < 8; ++bit) v = (v & 1) != 0 ? (v >> 1) ^ 0xEDB88320u : v >> 1;
    table[i] = v;
  }
}

uint32_t FileChecksum(const uint32_t table[256], const unsigned char* bytes, size_t length) {
  uint32_t h = 0;
  for (size_t i = 0; i < length; ++i) h = (h >> 8) ^ table[(h ^ bytes[i]) & 0xFF] ^ 0xD202EF8Du;
  return h;
}

LONG RegisterFileId(const std::string& relativePath) {
  // "data\\.\\a.dat" is the file "data\\a.dat": one file, one id.
  const std::string id = Lower(NormalizeRelativeName(relativePath));
  return GetUniqueID(id.c_str());
}

std::string RegisterPathInWorkFolder() {
  std::string registerPath;
  if (!MakeWorkDirPath(registerPath, "Media\\Files.dat")) return std::string();
  return registerPath;
}

bool UpdateFileChecksum(const char* fullPath) {
  const std::string registerPath = RegisterPathInWorkFolder();
  if (registerPath.empty()) return false;
  const LONG id = IdInWorkFolder(LowerWorkFolder(), fullPath);
  return StoreRegisterPair(registerPath, id, ChecksumOnDisk(fullPath), true);
}

bool UpdateFileChecksum(const char* fullPath, uint32_t written) {
  const std::string registerPath = RegisterPathInWorkFolder();
  if (registerPath.empty()) return false;
  return StoreRegisterPair(registerPath, IdInWorkFolder(LowerWorkFolder(), fullPath), written, true);
}

void PrepareFileChecksum(const char* fullPath) {
  const std::string registerPath = RegisterPathInWorkFolder();
  if (registerPath.empty() || GetFileAttributesA(registerPath.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  const std::string workFolder = LowerWorkFolder();
  const std::string lower = Lower(fullPath != nullptr ? fullPath : "");
  const size_t at = workFolder.empty() ? std::string::npos : lower.find(workFolder);
  if (at == std::string::npos) Halt("Bad file name %s\n", fullPath != nullptr ? fullPath : "");
  JournalFileChange(lower.substr(at + workFolder.size()), true);
}

InstalledFilesRegister::InstalledFilesRegister(int pluginId, const char* name) : pluginId_(pluginId) {
  std::string folder;
  if (!MakeWorkDirPath(folder, "")) {
    enabled_ = false;
    registerPath_ = name != nullptr ? name : "";
    return;
  }
  registerPath_ = folder + (name != nullptr ? name : "");
  workFolder_ = Lower(folder);
  std::vector<unsigned char> bytes;
  if (!ReadWhole(registerPath_.c_str(), bytes) || bytes.size() < 4) {
    enabled_ = false;
    return;
  }
  if (static_cast<int32_t>(ReadLe32(bytes.data())) != ComputeEditionTag(-1)) {
    enabled_ = false;
    return;
  }
  for (size_t at = 4; at + 8 <= bytes.size(); at += 8) {
    known_.emplace(static_cast<LONG>(ReadLe32(&bytes[at])), ReadLe32(&bytes[at + 4]));  // first pair wins
  }
}

// The part of name (relative, or a full path when fullPath is set) after the work folder,
// lower-cased; false when it lies outside.
bool InstalledFilesRegister::RelativeName(const char* name, bool fullPath, std::string& relative) const {
  if (name == nullptr) return false;
  std::string path = Lower(fullPath ? std::string(name) : workFolder_ + name);
  size_t at = path.find(workFolder_);
  if (at == std::string::npos) {
    char longPath[256] = {};
    const DWORD n = GetLongPathNameA(path.c_str(), longPath, sizeof longPath);
    if (n == 0 || n >= sizeof longPath) return false;
    path = Lower(longPath);
    at = path.find(workFolder_);
    if (at == std::string::npos) return false;
  }
  relative = path.substr(at + workFolder_.size());
  return true;
}

bool InstalledFilesRegister::Tracks(const char* name) const {
  std::string relative;
  return enabled_ && RelativeName(name, false, relative) && known_.count(RegisterFileId(relative)) != 0;
}

bool InstalledFilesRegister::Check(const char* name, bool fullPath) {
  std::string relative;
  if (!enabled_ || !RelativeName(name, fullPath, relative)) return false;
  if (known_.find(RegisterFileId(relative)) == known_.end()) return true;
  return Update((workFolder_ + relative).c_str());
}

bool InstalledFilesRegister::Check(const char* name, bool fullPath, uint32_t written) {
  std::string relative;
  if (!enabled_ || !RelativeName(name, fullPath, relative)) return false;
  if (known_.find(RegisterFileId(relative)) == known_.end()) return true;
  return Update((workFolder_ + relative).c_str(), written);
}

bool InstalledFilesRegister::Update(const char* path) {
  if (!enabled_) return false;
  const LONG id = IdInWorkFolder(workFolder_, path);
  return StoreRegisterPair(registerPath_, id, ChecksumOnDisk(path), true);
}

bool InstalledFilesRegister::Update(const char* path, uint32_t written) {
  if (!enabled_) return false;
  return StoreRegisterPair(registerPath_, IdInWorkFolder(workFolder_, path), written, true);
}

void InstalledFilesRegister::WriteTag() {
  if (!enabled_) return;
  if (!StoreRegisterTag(registerPath_, ComputeEditionTag(-1))) {
    if (GetFileAttributesA(registerPath_.c_str()) != INVALID_FILE_ATTRIBUTES)
      Halt("File %s cannot be written\n", registerPath_.c_str());
    Halt("File %s not found\n", registerPath_.c_str());
  }
}
