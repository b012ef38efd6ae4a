/*
 * Finds the file that serves a COM ProgID in-process and checks its fixed file version against a
 * minimum.
 */
#include "ControlVersion.h"

#include <vector>

#include "config/RegistryKey.h"
#include "com/com.h"

// Returns 1 and fills info when the file has a fixed version record; returns 0 otherwise and
// leaves info as it was.
int ReadFileVersion(LPCWSTR path, VS_FIXEDFILEINFO* info) {
  // The path is used as given: no buffer of ours limits its length.
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return 0;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path, 0, size, block.data())) return 0;
  LPVOID record = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), u"\\", &record, &length) || !record || length < sizeof(VS_FIXEDFILEINFO)) {
    return 0;
  }
  *info = *static_cast<const VS_FIXEDFILEINFO*>(record);
  return 1;
}

BOOL CompareVersions(const VS_FIXEDFILEINFO& info, int major, int minor, int build, int revision) {
  // Packs the minimum as the record does: 6.1.7601.0 gives MS 0x00060001 and LS 0x1DB10000. LS
  // decides only when MS is equal, and an equal version passes.
  const DWORD ms = (DWORD(WORD(major)) << 16) | WORD(minor);
  const DWORD ls = (DWORD(WORD(build)) << 16) | WORD(revision);
  return info.dwFileVersionMS > ms || (info.dwFileVersionMS == ms && info.dwFileVersionLS >= ls);
}

BOOL CheckControlVersion(LPCWSTR progId, int major, int minor, int build, int revision) {
  CLSID clsid;
  // ProgID to CLSID, then to the default value of the CLSID's InprocServer32 key, which holds the
  // server file.
  if (FAILED(CLSIDFromProgID(progId, &clsid))) return FALSE;
  LPOLESTR clsidText = nullptr;
  if (FAILED(StringFromCLSID(clsid, &clsidText))) return FALSE;
  CString keyName;
  keyName.Format(u"CLSID\\%s\\InprocServer32", clsidText);
  // The text from StringFromCLSID is freed once Format has copied it into the key name.
  CoTaskMemFree(clsidText);

  CString server;
  {
    CRegistryKey key;
    if (!key.Open(HKEY_CLASSES_ROOT, keyName.GetString(), FALSE)) return FALSE;
    BOOL found = key.FindValue(u"", server);
    key.Close();
    if (!found) return FALSE;
  }
  VS_FIXEDFILEINFO info{};
  if (!ReadFileVersion(server.GetString(), &info)) return FALSE;
  return CompareVersions(info, major, minor, build, revision);
}
