#include "InstallJournal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "HostSettings.h"
#include "InstalledFilesRegister.h"
#include "KillPoint.h"
#include "Quillon.h"
#include "TextFiles.h"
#include "fs/fs.h"
#include "fs/path.h"
#include "fs/wholefile.h"

namespace {

constexpr char kJournalName[] = "media\\files.dat.journal";
constexpr char kRegisterName[] = "media\\files.dat";
// A journal holds a few lines per file of one install; one longer than this is not read.
constexpr size_t kJournalLimit = nux::fs::kListFileLimit;

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

std::string JournalName(const std::string& relative) { return Lower(NormalizeRelativeName(relative)); }

// The whole lines of the journal, without their line ends; none when there is no journal. A
// journal that is there but cannot be read whole (a FIFO or device under its name, a size far
// beyond what one install writes, a read error) stops the program: a repair from part of it
// would undo or redo the wrong files.
std::vector<std::string> ReadJournal(const std::string& path) {
  std::vector<std::string> lines;
  std::string text;
  switch (nux::fs::ReadWholeFile(nux::fs::ToLinuxPathA(path), kJournalLimit, text)) {
    case nux::fs::WholeFile::kRead: break;
    case nux::fs::WholeFile::kMissing: return lines;
    default: Halt("File %s cannot be read\n", path.c_str());
  }
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

void AppendLine(const std::string& line) {
  const std::string path = InstallJournalPath();
  if (path.empty()) return;
  FILE* file = w32_fopen(path.c_str(), "ab");
  if (file == nullptr) {
    MakeDir(path.substr(0, path.find_last_of('\\')).c_str());
    file = w32_fopen(path.c_str(), "ab");
  }
  if (file == nullptr) Halt("File %s cannot be written\n", path.c_str());
  const std::string text = line + "\n";
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0) ok = false;
  if (!ok) Halt("File %s cannot be written\n", path.c_str());
  InstallerKillPoint("journal written");
}

// Replaces the journal by lines (deletes it when there are none).
void RewriteJournal(const std::string& path, const std::vector<std::string>& lines) {
  if (lines.empty()) {
    DeleteFileA(path.c_str());
    InstallerKillPoint("journal removed");
    return;
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const std::string temporary = path + ".~new";
  FILE* file = w32_fopen(temporary.c_str(), "wb");
  bool ok = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  if (!ok || !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temporary.c_str());
    Halt("File %s cannot be written\n", path.c_str());
  }
  InstallerKillPoint("journal rewritten");
}

struct Entry {
  char kind = 0;
  int pluginId = 0;
  bool flag = false;  // B: register enabled; C: add
  uint32_t checksum = 0;
  std::string name;
};

bool ParseEntry(const std::string& line, Entry& entry) {
  if (line.size() < 3 || line[1] != ' ') return false;
  entry.kind = line[0];
  const char* rest = line.c_str() + 2;
  char* end = nullptr;
  switch (entry.kind) {
    case 'B': {
      entry.pluginId = static_cast<int>(std::strtol(rest, &end, 10));
      if (end == rest || *end != ' ') return false;
      entry.flag = end[1] == '1';
      return true;
    }
    case 'C':
      if ((rest[0] != 'K' && rest[0] != 'A') || rest[1] != ' ' || rest[2] == '\0') return false;
      entry.flag = rest[0] == 'A';
      entry.name = rest + 2;
      return true;
    case 'P':
    case 'A': {
      entry.pluginId = static_cast<int>(std::strtol(rest, &end, 10));
      if (end == rest || *end != ' ') return false;
      const char* sum = end + 1;
      entry.checksum = static_cast<uint32_t>(std::strtoul(sum, &end, 16));
      if (end != sum + 8 || *end != ' ' || end[1] == '\0') return false;
      entry.name = end + 1;
      return true;
    }
    default:
      return false;
  }
}

bool IsRecorded(int pluginId) {
  std::vector<int> installed;
  if (!ReadInstalledPlugins(installed)) return false;
  for (int id : installed) {
    if (id == pluginId) return true;
  }
  return false;
}

}  // namespace

std::string InstallJournalPath() {
  std::string path;
  if (!MakeWorkDirPath(path, kJournalName)) return std::string();
  return path;
}

void JournalInstallBegin(int pluginId, bool registerEnabled) {
  AppendLine("B " + std::to_string(pluginId) + (registerEnabled ? " 1" : " 0"));
}

void JournalFileChange(const std::string& relative, bool add) {
  AppendLine(std::string("C ") + (add ? "A " : "K ") + JournalName(relative));
}


namespace {

void AppendSumLine(char kind, int pluginId, const std::string& relative, uint32_t checksum) {
  char sum[16];
  std::snprintf(sum, sizeof sum, "%08X", checksum);
  AppendLine(std::string(1, kind) + " " + std::to_string(pluginId) + " " + sum + " " + JournalName(relative));
}

bool HoldsSumLine(char kind, int pluginId, const std::string& relative, uint32_t checksum) {
  const std::string path = InstallJournalPath();
  if (path.empty()) return false;
  const std::string name = JournalName(relative);
  for (const std::string& line : ReadJournal(path)) {
    Entry entry;
    if (ParseEntry(line, entry) && entry.kind == kind && entry.pluginId == pluginId && entry.name == name &&
        entry.checksum == checksum)
      return true;
  }
  return false;
}

}  // namespace

void JournalPatch(int pluginId, const std::string& relative, uint32_t checksum) {
  AppendSumLine('P', pluginId, relative, checksum);
}

bool JournalPatchApplied(int pluginId, const std::string& relative, uint32_t checksum) {
  return HoldsSumLine('P', pluginId, relative, checksum);
}

void JournalAppend(int pluginId, const std::string& relative, uint32_t checksum) {
  AppendSumLine('A', pluginId, relative, checksum);
}

bool JournalAppendDone(int pluginId, const std::string& relative, uint32_t checksum) {
  return HoldsSumLine('A', pluginId, relative, checksum);
}

void JournalInstallEnd(int pluginId, bool recorded) {
  const std::string path = InstallJournalPath();
  if (path.empty() || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  std::vector<std::string> kept;
  for (const std::string& line : ReadJournal(path)) {
    Entry entry;
    if (ParseEntry(line, entry) && (entry.kind == 'P' || entry.kind == 'A') && (entry.pluginId != pluginId || !recorded))
      kept.push_back(line);
  }
  RewriteJournal(path, kept);
}

namespace {

// The files an ending or a repair works on: the journal (empty when there is none) and the
// work folder's register.
struct JournalFiles {
  std::string journal;
  std::string workFolder;
  std::string registerPath;
  bool hasRegister = false;
};

bool OpenJournalFiles(JournalFiles& files) {
  files.journal = InstallJournalPath();
  if (files.journal.empty() || GetFileAttributesA(files.journal.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  MakeWorkDirPath(files.workFolder, "");
  MakeWorkDirPath(files.registerPath, kRegisterName);
  files.hasRegister = GetFileAttributesA(files.registerPath.c_str()) != INVALID_FILE_ATTRIBUTES;
  return true;
}

// Sets the register's entry of a changed file from the file as it is now on disk. False only
// when the register could not be written; a file that cannot be read is left alone.
bool DescribeFromDisk(const JournalFiles& files, const Entry& entry) {
  uint32_t checksum = 0;
  if (!FileContentChecksum((files.workFolder + entry.name).c_str(), checksum)) return true;
  return StoreRegisterPair(files.registerPath, RegisterFileId(entry.name), checksum, entry.flag);
}

}  // namespace

void JournalInstallAbort(int pluginId) {
  JournalFiles files;
  if (!OpenJournalFiles(files)) return;
  std::vector<std::string> kept;
  for (const std::string& line : ReadJournal(files.journal)) {
    Entry entry;
    if (!ParseEntry(line, entry)) continue;
    if (entry.kind == 'C' && files.hasRegister) {
      if (!DescribeFromDisk(files, entry)) kept.push_back(line);
    } else if (entry.kind == 'P' || entry.kind == 'A' || (entry.kind == 'B' && entry.pluginId != pluginId)) {
      kept.push_back(line);
    }
  }
  RewriteJournal(files.journal, kept);
}

void RepairInterruptedInstall() {
  JournalFiles files;
  if (!OpenJournalFiles(files)) return;
  if (files.hasRegister) {
    // A register that cannot be written is left with its journal; the install says so.
    FILE* file = w32_fopen(files.registerPath.c_str(), "r+b");
    if (file == nullptr) return;
    std::fclose(file);
  }

  std::vector<std::string> kept;
  for (const std::string& line : ReadJournal(files.journal)) {
    Entry entry;
    if (!ParseEntry(line, entry)) continue;
    if (entry.kind == 'C' && files.hasRegister) {
      // The file as it is now: the old content (the kill came before its replacement) or the
      // new one. Either way the register describes it afterwards.
      if (!DescribeFromDisk(files, entry)) Halt("File %s cannot be written\n", files.registerPath.c_str());
    } else if (entry.kind == 'B' && IsRecorded(entry.pluginId)) {
      // Killed after the plug-in was recorded: what the install wrote after that.
      SetStartPlugins();
      InstallerKillPoint("start value written");
      if (entry.flag && files.hasRegister && !StoreRegisterTag(files.registerPath, ComputeEditionTag(-1)))
        Halt("File %s cannot be written\n", files.registerPath.c_str());
    } else if ((entry.kind == 'P' || entry.kind == 'A') && !IsRecorded(entry.pluginId)) {
      kept.push_back(line);
    }
  }
  RewriteJournal(files.journal, kept);
}
