/*
 * Builds the engine's configuration once. The constructor finds the ini file beside the host
 * program or through a registry override, then fills each field through GetIniValue or
 * ReadIniValue, which read a 256-character buffer and may resolve paths with ResolvePath. Paths
 * the library opens are checked for cutting, and each overlong one is recorded by Refuse in
 * m_strRefused, which keeps m_bLoaded at 0. Later calls read display texts from the same ini file,
 * keep binary data under the user key named after m_strApp, and load cursors from m_strCursor.
 */
#include "config/EngineConfig.h"

#include <cstring>
#include <vector>

#include "config/CommandLine.h"
#include "util/NUXUtils.h"
#include "config/RegistryKey.h"
#include "base/wstr.h"
#include "fs/fs.h"
#include "fs/profile.h"
#include "process/process.h"
#include "ui/cursor.h"

namespace {

const WCHAR kEngineKey[] = u"Software\\NUX\\Engine";
const WCHAR kIniName[] = u"NUX.INI";

// wcstol with base 10: "12px" gives 12, and text without leading digits gives 0.
int DecimalValue(const CString& text) { return static_cast<int>(wcstol(text, nullptr, 10)); }

BOOL IsFile(const CString& path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

CEngineConfig::CEngineConfig()
    : m_bLoaded(0), m_nToolTipFontSize(0), m_nToolTipDelay(0), m_crToolTipText(0), m_crToolTipBack(0) {
  // The default ini folder is the folder of the host program, the first argument.
  CCommandLineArgs args;
  SplitCommandLine(args);
  m_strIniFolder = CPathParts(args.m_strArg[0]).m_strFolder;

  // The registry may point elsewhere: "enabled" = "1" and a non-empty "INI" folder.
  CRegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kEngineKey, FALSE)) {
    CString enabled;
    CString iniFolder;
    bool tooLong = false;
    key.FindValue(u"enabled", enabled, &tooLong);
    // A too-long value is refused rather than used: FindValue leaves the text empty, and the
    // setting's name goes to m_strRefused.
    if (tooLong) Refuse(u"HKEY_LOCAL_MACHINE\\Software\\NUX\\Engine enabled");
    key.FindValue(u"INI", iniFolder, &tooLong);
    if (tooLong) Refuse(u"HKEY_LOCAL_MACHINE\\Software\\NUX\\Engine INI");
    key.Close();
    // A one-character value gets no trailing backslash. Any longer one is made to end in one, so
    // that kIniName can be appended directly.
    if (iniFolder.GetLength() > 1 && iniFolder[iniFolder.GetLength() - 1] != u'\\') iniFolder += u'\\';
    // Both conditions are needed: with "enabled" anything but exactly "1", or with no folder, the
    // host program's folder stays.
    if (enabled == u"1" && !iniFolder.IsEmpty()) m_strIniFolder = iniFolder;
  }
  // Every read below names m_strIniPath, so the ini folder has to be settled before the first
  // GetIniValue call.
  m_strIniPath = m_strIniFolder + kIniName;

  m_strApp = GetIniValue(u"Setup", u"App", FALSE, u"");
  m_strCode = GetIniValue(u"Setup", u"Code", FALSE, u"");
  m_strTitle = GetIniValue(u"Setup", u"Title", FALSE, u"");
  m_strPresets = GetIniValue(u"Paths", u"Presets", TRUE, u"");
  // The paths the library uses are refused when they do not fit their field; every other value
  // is cut to it, as nothing opens it.
  auto usedPath = [this](LPCWSTR key) {
    bool cut = false;
    CString value = ReadIniValue(u"Paths", key, TRUE, u"", &cut);
    // For a cut value usedPath returns "" after refusing it, so an overlong UI, MDB, HTML,
    // UserData or Cursor path is never used.
    if (!cut) return value;
    CString what;
    what.Format(u"[Paths] %s", key);
    Refuse(what);
    return CString();
  };
  m_strUI = usedPath(u"UI");
  m_strMDB = usedPath(u"MDB");
  m_strIMG = GetIniValue(u"Paths", u"IMG", TRUE, u"");
  m_strSound = GetIniValue(u"Paths", u"Sound", TRUE, u"");
  m_strHTML = usedPath(u"HTML");
  m_strAudio = GetIniValue(u"Paths", u"Audio", TRUE, u"");
  m_strVideo = GetIniValue(u"Paths", u"Video", TRUE, u"");
  m_strImgSmall = GetIniValue(u"Paths", u"ImgSmall", TRUE, u"");
  m_strImgPreview = GetIniValue(u"Paths", u"ImgPreview", TRUE, u"");
  m_strImgZoom = GetIniValue(u"Paths", u"ImgZoom", TRUE, u"");
  m_strUserData = usedPath(u"UserData");
  // CreatePath runs only for a named folder, so an empty setting creates nothing.
  if (!m_strUserData.IsEmpty()) CreatePath(m_strUserData);
  m_strCursor = usedPath(u"Cursor");
  // With no UI path this leaves the relative "Cursor\".
  if (m_strCursor.IsEmpty()) m_strCursor = m_strUI + u"Cursor\\";
  m_strToolTipFont = GetIniValue(u"ToolTip", u"Font", FALSE, u"MS Sans Serif");
  m_nToolTipFontSize = DecimalValue(GetIniValue(u"ToolTip", u"FontSize", FALSE, u"10"));
  m_nToolTipDelay = DecimalValue(GetIniValue(u"ToolTip", u"Delay", FALSE, u"1000"));
  m_crToolTipText = GetIniColor(u"TextColor");
  m_crToolTipBack = GetIniColor(u"BackColor");

  // Any refusal above, from the registry or the ini file, keeps m_bLoaded at 0.
  if (m_strRefused.IsEmpty()) m_bLoaded = 1;
}

// Appends each refused setting to m_strRefused, one per line, and reports it on the debugger
// output. The method is const because m_strRefused is mutable.
void CEngineConfig::Refuse(const CString& what) const {
  if (!m_strRefused.IsEmpty()) m_strRefused += u"\n";
  m_strRefused += what;
  CString message;
  message.Format(u"NUX engine: the setting %s is too long and was not used\n", static_cast<LPCWSTR>(what));
  OutputDebugStringW(message);
}

CString CEngineConfig::GetIniValue(LPCWSTR section, LPCWSTR key, BOOL resolve, LPCWSTR defaultValue) const {
  return ReadIniValue(section, key, resolve, defaultValue, nullptr);
}

CString CEngineConfig::ReadIniValue(LPCWSTR section, LPCWSTR key, BOOL resolve, LPCWSTR defaultValue,
                                    bool* pCut) const {
  WCHAR buffer[256];
  buffer[0] = 0;
  if (pCut != nullptr) *pCut = false;
  // GetPrivateProfileStringW copies at most 255 characters plus a terminator and returns 255 when
  // it cuts. So 255 alone cannot tell a value of exactly 255 characters from a longer one.
  const DWORD length = GetPrivateProfileStringW(section, key, defaultValue, buffer, 256, m_strIniPath);
  if (length >= 255 && pCut != nullptr) {
    // A full buffer may hold a cut value: the caller of a path that is used learns of it (a
    // cut "...\Content.mdb" would become another path); any other value stays cut to its field.
    std::vector<WCHAR> whole(4096, 0);
    *pCut = GetPrivateProfileStringW(section, key, defaultValue, whole.data(), DWORD(whole.size()), m_strIniPath) > 255;
  }
  CString value(buffer);
  // An empty value returns before ResolvePath, so a missing path never becomes the ini folder
  // itself.
  if (value.IsEmpty()) return CString();
  if (resolve) value = ResolvePath(value, m_strIniFolder);
  value.Trim();
  return value;
}

CString CEngineConfig::ResolvePath(const CString& value, const CString& base) const {
  CString path = value;
  // A second character of ':' or '\', as in "C:\..." or "\\server\...", counts as absolute. Such a
  // value is kept as given apart from the trailing-backslash step.
  const bool absolute = path.GetLength() >= 2 && (path[1] == u':' || path[1] == u'\\');
  if (!absolute) {
    CString folder = base;
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == u'\\') folder.Delete(folder.GetLength() - 1, 1);
    int levels = 0;
    // For example, base "D:\App\Ini\" and value "..\Data" drop the base's trailing backslash,
    // climb once to "D:\App" and give "D:\App\Data\".
    while (path.Left(3) == u"..\\") {
      path.Delete(0, 3);
      ++levels;
    }
    for (int i = 0; i < levels; ++i) {
      const int slash = folder.ReverseFind(u'\\');
      if (slash <= 0) break;  // the root (or a lone leading backslash) is as far as it goes
      folder = folder.Left(slash);
    }
    // Without a base folder the value stays relative, like the ini path itself.
    if (!folder.IsEmpty()) path = folder + u"\\" + path;
  }
  const int length = path.GetLength();
  // A '.' four characters from the end counts as a file name: "..\Content.mdb" gets no backslash,
  // while "Data" and "Data.jpeg" get one.
  const bool hasExtension = length >= 4 && path[length - 4] == u'.';
  if (!hasExtension && (length == 0 || path[length - 1] != u'\\')) path += u'\\';
  return path;
}

CString CEngineConfig::GetText(LPCWSTR section, LPCWSTR key) const {
  CString notFound;
  // The default text is what a missing key yields, so the caller sees which section and key are
  // absent.
  notFound.Format(u"%s - %s not found in NUX.ini", section, key);
  WCHAR buffer[512];
  buffer[0] = 0;
  GetPrivateProfileStringW(section, key, notFound, buffer, 512, m_strIniPath);
  CString text(buffer);
  text.Trim();
  ReplaceAll(text, u"<BR>", u"\n");
  return text;
}

CString CEngineConfig::GetString(LPCWSTR key) const { return GetText(u"Strings", key); }

CString CEngineConfig::UserKeyPath() const {
  CString path;
  // An empty m_strApp gives "Software\NUX\" itself.
  path.Format(u"Software\\NUX\\%s", static_cast<LPCWSTR>(m_strApp));
  return path;
}

void CEngineConfig::WriteBinary(LPCWSTR name, LPCVOID data, DWORD count) const {
  CRegistryKey key;
  if (key.Open(HKEY_CURRENT_USER, UserKeyPath(), TRUE)) key.WriteBinary(name, data, count);
}

BOOL CEngineConfig::GetBinary(LPCWSTR name, LPVOID buffer, DWORD count) const {
  if (buffer == nullptr) return FALSE;
  // The buffer is zeroed here as well, so it is all zero even when the user key cannot be opened.
  memset(buffer, 0, count);
  CRegistryKey key;
  if (!key.Open(HKEY_CURRENT_USER, UserKeyPath(), FALSE)) return FALSE;
  // ReadBinary wants the stored size to equal `count` exactly.
  DWORD size = count;
  return key.ReadBinary(name, buffer, &size);
}

HCURSOR CEngineConfig::LoadCursor(LPCWSTR name) const {
  const CString base = m_strCursor + name;
  const CString cur = base + u".cur";
  // When both files exist, .cur wins over .ani.
  if (FileExists(cur)) return LoadCursorFromFileW(cur);
  const CString ani = base + u".ani";
  if (FileExists(ani)) return LoadCursorFromFileW(ani);
  return LoadCursorW(nullptr, IDC_ARROW);
}

BOOL CEngineConfig::FolderOrArchiveExists() const {
  if (m_strUI.IsEmpty()) return FALSE;
  if (DirectoryExists(m_strUI)) return TRUE;
  // m_strUI normally ends in a backslash from ResolvePath, so "D:\App\UI\" is tested as the
  // archive "D:\App\UI.nux".
  return IsFile(m_strUI.Left(m_strUI.GetLength() - 1) + u".nux");
}

COLORREF CEngineConfig::GetIniColor(LPCWSTR key) const {
  // The default "000000" gives black.
  CString text = GetIniValue(u"ToolTip", key, FALSE, u"000000");
  RgbTextToBgr(text);
  return static_cast<COLORREF>(HexToInt(text));
}
