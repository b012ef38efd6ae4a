// The non-menu sections of the plug-in files creator: the binary toolbar file, the accelerator
// file, the string table and the panorama settings.
#include <cstdio>
#include <cstring>

#include "InstallJournal.h"
#include "InstalledFilesRegister.h"
#include "KillPoint.h"
#include "PluginFilesCreator.h"
#include "Quillon.h"
#include "TextFiles.h"
#include "ToolbarFile.h"
#include "fs/fs.h"
#include "fs/wholefile.h"

namespace {

uint32_t Get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void Put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

bool WriteAt(FILE* file, long offset, const void* bytes, size_t size) {
  return std::fseek(file, offset, SEEK_SET) == 0 && InstallerWrite(file, bytes, size, "toolbar file");
}

// Body lines of a section up to its '}' line.
std::vector<std::string> ReadBody(FormatIn& reader) {
  std::vector<std::string> body;
  char line[1024];
  while (reader.Readln(line, sizeof line) == 1) body.emplace_back(line);
  return body;
}

}  // namespace

bool PluginFilesCreator::ModifyToolbar(FormatIn& reader) {
  std::string path;
  if (!FindSectionTarget(reader, "[ModifyToolbar]", path)) return false;
  FILE* file = w32_fopen(path.c_str(), "r+b");
  if (file == nullptr && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    file = w32_fopen(path.c_str(), "w+b");
  }
  if (file == nullptr) return Failed(path);

  std::vector<ToolbarRecord> records;
  NewButtonMap newButtons;
  if (!ReadToolbarSection(records, newButtons, reader)) {
    std::fclose(file);
    return true;
  }

  std::vector<unsigned char> bytes;
  unsigned char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    // A toolbar file far larger than the host writes is not read into memory, nor changed.
    if (bytes.size() + got > nux::fs::kListFileLimit) {
      std::fclose(file);
      return Failed(path);
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }

  // Check every host entry before anything is written: a record smaller than its head or
  // reaching past the file's end leaves the file as it is.
  struct Entry {
    size_t offset;  // of its size field
    uint32_t size;
  };
  std::vector<Entry> entries;
  uint32_t count = 0;
  size_t end = 0;  // where the entries end; new toolbars go there
  bool damaged = !bytes.empty() && bytes.size() < 4;  // not even a whole count
  if (bytes.size() >= 4) {
    count = Get32(bytes.data());
    size_t at = 4;
    for (uint32_t i = 0; i < count && count <= 0x7FFFFFFFu; ++i) {
      if (at + 4 > bytes.size()) break;
      const uint32_t size = Get32(&bytes[at]);
      if (size < static_cast<uint32_t>(kToolbarMinRecord) || size > bytes.size() - at - 4) break;
      entries.push_back(Entry{at, size});
      at += 4 + size;
    }
    damaged = entries.size() != count;
    end = at;
  }
  if (damaged) {
    // The plug-in's buttons can't be added; the closing message names the file.
    std::fclose(file);
    damagedFiles_.push_back(path);
    return false;
  }

  // Each write goes to the file and to its copy in memory, which then is what the file holds.
  PrepareFileChecksum(path.c_str());
  bool ok = true;
  auto place = [&](size_t offset, const unsigned char* data, size_t size) {
    if (bytes.size() < offset + size) bytes.resize(offset + size, 0);
    std::memcpy(&bytes[offset], data, size);
    ok = ok && WriteAt(file, static_cast<long>(offset), data, size);
  };
  for (const Entry& entry : entries) {
    if (records.empty()) break;
    ToolbarRecord host;
    ParseToolbarRecord(&bytes[entry.offset + 4], entry.size, host);
    for (auto it = records.begin(); it != records.end(); ++it) {
      if (it->id != host.id) continue;
      MergeToolbarRecord(*it, host, newButtons);
      unsigned char size[4];
      Put32(size, entry.size);
      const std::vector<unsigned char> merged = SerializeToolbarRecord(*it, static_cast<int>(entry.size));
      place(entry.offset, size, 4);
      place(entry.offset + 4, merged.data(), merged.size());
      records.erase(it);
      break;
    }
  }

  if (!records.empty()) {
    std::fflush(file);
    InstallerKillPoint("toolbars merged");
    std::vector<unsigned char> tail;
    for (const ToolbarRecord& record : records) {
      const int length = ToolbarRecordLength(record);
      unsigned char size[4];
      Put32(size, static_cast<uint32_t>(length));
      tail.insert(tail.end(), size, size + 4);
      const std::vector<unsigned char> body = SerializeToolbarRecord(record, length);
      tail.insert(tail.end(), body.begin(), body.end());
    }
    if (bytes.size() < 4) end = 4;  // an empty or new file: the count, then the records
    unsigned char newCount[4];
    Put32(newCount, count + static_cast<uint32_t>(records.size()));
    place(end, tail.data(), tail.size());
    place(0, newCount, 4);
  }
  if (std::fclose(file) != 0) ok = false;
  if (!ok) return Failed(path);
  InstallerKillPoint("toolbar file written");
  RecordChecksum(path, ContentChecksum(bytes.data(), bytes.size()));
  return true;
}

bool PluginFilesCreator::ModifyAccelerators(FormatIn& reader) {
  std::string path;
  if (!FindSectionTarget(reader, "[ModifyAccelerators]", path)) return false;
  const std::vector<std::string> body = ReadBody(reader);
  std::vector<std::string> lines;
  std::string held;  // the file's bytes
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    FILE* in = w32_fopen(path.c_str(), "rb");
    if (in == nullptr || !ReadTextLines(path.c_str(), lines)) {
      if (in != nullptr) std::fclose(in);
      return Failed(path);
    }
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) held.append(chunk, got);
    std::fclose(in);
  }
  // The lines an interrupted run of this install appended already are not appended again: the
  // journal says so, not lines of the same text (another plug-in may have added the same).
  const std::string relative = path.substr(workFolder_.size());
  if (JournalAppendDone(pluginId_, relative, ContentChecksum(held.data(), held.size())))
    return RecordChecksum(path, ContentChecksum(held.data(), held.size()));
  // A last line without its line end would run into the first new line.
  std::string text = !held.empty() && held.back() != '\n' && held.back() != '\r' ? "\r\n" : "";
  for (const std::string& line : body) text += line + "\r\n";
  const std::string after = held + text;
  JournalAppend(pluginId_, relative, ContentChecksum(after.data(), after.size()));
  PrepareFileChecksum(path.c_str());
  FILE* file = w32_fopen(path.c_str(), "ab");
  if (file == nullptr) return Failed(path);
  bool ok = text.empty() || InstallerWrite(file, text.data(), text.size(), "accelerator file");
  if (std::fclose(file) != 0) ok = false;
  if (!ok) return Failed(path);
  InstallerKillPoint("accelerators appended");
  held += text;
  return RecordChecksum(path, ContentChecksum(held.data(), held.size()));
}

bool PluginFilesCreator::ModifySVStrings(FormatIn& reader) {
  std::string path;
  if (!FindSectionTarget(reader, "[ModifySVStrings]", path)) return false;
  std::vector<std::string> lines;
  if (!ReadTextLines(path.c_str(), lines)) {
    // A missing table is left missing; one that is there and can't be read is a failure.
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return Failed(path);
    return false;
  }
  for (const std::string& body : ReadBody(reader)) {
    int number = 0;
    if (std::sscanf(body.c_str(), "%d", &number) != 1) continue;  // no number: matches nothing
    ReplaceNumberedLine(lines, number, body + "\n");
  }
  std::string text;
  for (const std::string& line : lines) text += line;
  PrepareFileChecksum(path.c_str());
  std::string written;
  if (!ReplaceTextFile(path.c_str(), text, &written)) return Failed(path);
  return RecordChecksum(path, ContentChecksum(written.data(), written.size()));
}

bool PluginFilesCreator::ModifyPanoramsIni(FormatIn& reader) {
  std::string path;
  if (!FindSectionTarget(reader, "[ModifyPanoramsIni]", path)) return false;
  std::vector<std::string> lines;
  if (!ReadTextLines(path.c_str(), lines)) {
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return Failed(path);
    return false;
  }
  const std::vector<std::string> body = ReadBody(reader);
  // A block an interrupted run of this install added already is not added again; the journal
  // knows the text (its lines as read, each ending in "\n") that adding it gave.
  const std::string relative = path.substr(workFolder_.size());
  std::string text;
  for (const std::string& line : lines) text += line;
  if (JournalAppendDone(pluginId_, relative, ContentChecksum(text.data(), text.size()))) return true;
  if (!text.empty() && text.back() != '\n') text += '\n';
  for (const std::string& line : body) text += line + "\n";
  JournalAppend(pluginId_, relative, ContentChecksum(text.data(), text.size()));
  if (!ReplaceTextFile(path.c_str(), text)) return Failed(path);
  return true;
}
