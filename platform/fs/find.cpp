// Find handles: FindFirstFile, FindNextFile and FindClose, with the file system's wildcard
// matching and its order of names.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/codepage.h"
#include "base/errors.h"
#include "fs/fs.h"
#include "fs/fs_internal.h"

namespace nux::fs {
namespace {

using namespace detail;

bool IsDir(const std::string& linuxPath) {
  struct stat st;
  return ::stat(linuxPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct FindEntry {
  std::u16string name;
  WIN32_FILE_ATTRIBUTE_DATA data;
};

struct FindObject : KernelObject {
  std::vector<FindEntry> entries;
  size_t next = 0;
};

bool HasWildcards(std::u16string_view text) { return text.find_first_of(u"*?") != std::u16string_view::npos; }

// The file system's wildcard matching: "*" any run, "?" any one character (or none before a
// dot or at the end), a "*" before a "." stops at the name's last dot, and a "." before
// nothing but wildcards also matches the end of a name without an extension; no case.
bool Glob(std::u16string_view p, size_t pi, std::u16string_view n, size_t ni, size_t lastDot) {
  while (pi < p.size()) {
    const char16_t c = p[pi];
    if (c == u'*') {
      const bool beforeDot = pi + 1 < p.size() && p[pi + 1] == u'.';
      for (size_t k = ni; k <= n.size(); ++k) {
        if (beforeDot && lastDot != std::u16string_view::npos && k > lastDot) break;
        if (Glob(p, pi + 1, n, k, lastDot)) return true;
      }
      return false;
    }
    if (c == u'?') {
      if (ni == n.size() || n[ni] == u'.') {
        // "?" may match nothing here: skip the run of "?".
        while (pi < p.size() && p[pi] == u'?') ++pi;
        continue;
      }
      ++pi;
      ++ni;
      continue;
    }
    if (c == u'.' && ni == n.size()) {
      // "name.*" and "name.???" match "name"; "*." matches names without a dot.
      bool onlyWild = true;
      for (size_t k = pi + 1; k < p.size(); ++k) {
        if (p[k] != u'*' && p[k] != u'?') onlyWild = false;
      }
      return onlyWild;
    }
    if (ni == n.size() || FoldCase(c) != FoldCase(n[ni])) return false;
    ++pi;
    ++ni;
  }
  return ni == n.size();
}

bool WildMatch(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*" || pattern == u"*.*") return true;
  return Glob(pattern, 0, name, 0, name.rfind(u'.'));
}

bool StatEntry(const std::string& linuxPath, FindEntry& entry) {
  struct stat st;
  if (::stat(linuxPath.c_str(), &st) != 0 && ::lstat(linuxPath.c_str(), &st) != 0) return false;
  FillAttributeData(linuxPath, st, entry.data);
  return true;
}

void FillFindData(const FindEntry& entry, WIN32_FIND_DATAW& out) {
  std::memset(&out, 0, sizeof out);
  out.dwFileAttributes = entry.data.dwFileAttributes;
  out.ftCreationTime = entry.data.ftCreationTime;
  out.ftLastAccessTime = entry.data.ftLastAccessTime;
  out.ftLastWriteTime = entry.data.ftLastWriteTime;
  out.nFileSizeHigh = entry.data.nFileSizeHigh;
  out.nFileSizeLow = entry.data.nFileSizeLow;
  std::copy(entry.name.begin(), entry.name.end(), out.cFileName);
}

// An entry handed to an 8-bit caller: the name in Windows-1252, cut to what the field holds.
void ToAnsi(const WIN32_FIND_DATAW& w, WIN32_FIND_DATAA& a) {
  std::memset(&a, 0, sizeof a);
  a.dwFileAttributes = w.dwFileAttributes;
  a.ftCreationTime = w.ftCreationTime;
  a.ftLastAccessTime = w.ftLastAccessTime;
  a.ftLastWriteTime = w.ftLastWriteTime;
  a.nFileSizeHigh = w.nFileSizeHigh;
  a.nFileSizeLow = w.nFileSizeLow;
  CopyAnsiOut(w.cFileName, a.cFileName, MAX_PATH);
}

// Lists what a find pattern names; false with GetLastError set when nothing matches.
bool FindEntries(std::u16string_view text, std::vector<FindEntry>& entries) {
  if (text.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const size_t sep = text.find_last_of(u"\\/");
  size_t nameStart = sep == std::u16string_view::npos ? 0 : sep + 1;
  if (sep == std::u16string_view::npos && text.size() >= 2 && text[1] == u':') nameStart = 2;
  const std::u16string_view pattern = text.substr(nameStart);
  if (pattern.empty()) {
    // "C:\dir\" names no file.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }

  if (!HasWildcards(pattern)) {
    WinPath parsed;
    Resolved resolved;
    if (!ParseWinPath(text, parsed) || !Resolve(parsed, resolved)) return false;
    if (parsed.components.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);  // a drive's root is not an entry of anything
      return false;
    }
    FindEntry entry;
    if (!resolved.allExist() || !StatEntry(resolved.linuxPath, entry)) {
      SetLastError(MissingError(resolved.linuxPath));
      return false;
    }
    entry.name = FromUtf8(resolved.onDisk.back());
    entries.push_back(std::move(entry));
    return true;
  }

  std::u16string folderText(text.substr(0, nameStart));
  if (folderText.empty()) folderText = u".";
  WinPath folder;
  Resolved resolved;
  if (!ParseWinPath(folderText, folder) || !Resolve(folder, resolved)) return false;
  if (!resolved.allExist() || !IsDir(resolved.linuxPath)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string dir = resolved.linuxPath;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();

  std::vector<FindEntry> found;
  if (!folder.components.empty()) {
    // A folder's contents begin with "." and "..", as Windows lists them; a drive's root has neither.
    FindEntry self, parent;
    if (StatEntry(dir, self)) {
      self.name = u".";
      found.push_back(self);
    }
    if (StatEntry(ParentOf(dir), parent)) {
      parent.name = u"..";
      found.push_back(parent);
    }
  }
  std::vector<std::pair<std::u16string, std::string>> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (struct dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::u16string wide = FromUtf8(name);
      if (wide.size() >= MAX_PATH || wide.find(u'\\') != std::u16string::npos) continue;  // not reachable from Windows
      names.emplace_back(std::move(wide), name);
    }
    ::closedir(d);
  }
  // In the order of names without case, as the file system keeps them.
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
    const auto& x = a.first;
    const auto& y = b.first;
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
      const char16_t cx = FoldCase(x[i]), cy = FoldCase(y[i]);
      if (cx != cy) return cx < cy;
    }
    if (x.size() != y.size()) return x.size() < y.size();
    return a.second < b.second;
  });
  for (auto& [wide, name] : names) {
    FindEntry entry;
    if (!StatEntry(dir == "/" ? "/" + name : dir + "/" + name, entry)) continue;
    entry.name = std::move(wide);
    found.push_back(std::move(entry));
  }
  for (auto& entry : found) {
    if (WildMatch(pattern, entry.name)) entries.push_back(std::move(entry));
  }
  if (entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  return true;
}

}  // namespace
}  // namespace nux::fs

using namespace nux::fs;
using namespace nux::fs::detail;

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  if (!fileName || !findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<FindObject>();
  if (!FindEntries(fileName, find->entries)) return INVALID_HANDLE_VALUE;
  FillFindData(find->entries[0], *findData);
  find->next = 1;
  SetLastError(ERROR_SUCCESS);
  return nux::RegisterHandle(std::move(find));
}

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
  if (!findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  WIN32_FIND_DATAW wide;
  HANDLE handle = FindFirstFileW(nux::WideArg(fileName), &wide);
  if (handle != INVALID_HANDLE_VALUE) ToAnsi(wide, *findData);
  return handle;
}

BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData) {
  auto find = nux::LookupHandle<FindObject>(findFile);
  if (!find) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  if (findData) FillFindData(find->entries[find->next], *findData);
  ++find->next;
  return TRUE;
}

BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData) {
  WIN32_FIND_DATAW wide;
  if (!FindNextFileW(findFile, &wide)) return FALSE;
  if (findData) ToAnsi(wide, *findData);
  return TRUE;
}

BOOL FindClose(HANDLE findFile) {
  if (!nux::LookupHandle<FindObject>(findFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(findFile);
}
