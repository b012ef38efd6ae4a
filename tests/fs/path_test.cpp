// Windows paths on the Linux file system: drives, case, normalisation, the current folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <vector>
#include <string>

#include "base/codepage.h"
#include "base/errors.h"
#include "fs/fs.h"
#include "fs/path.h"
#include "res/resources.h"
#include "fs_test_helpers.h"
#include "test_support.h"

namespace {

std::string Utf8(const std::u16string& s) {
  return std::string(s.begin(), s.end());  // test texts are ASCII
}

bool IsDir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(Path, ComponentsMatchWithoutCaseAndNewNamesKeepTheirSpelling) {
  nuxtest::ScopedPlatformRoot root;
  fstest::Put(root, "drive_c/Data/Readme.TXT", "hello");

  EXPECT_EQ(nux::fs::ToLinuxPath(u"C:\\DATA\\readme.txt"), root.DriveC() + "/Data/Readme.TXT");
  FILE* f = _wfopen(u"C:\\DATA\\readme.txt", u"rb");
  ASSERT_NE(f, nullptr);
  char buffer[16] = {};
  EXPECT_EQ(fread(buffer, 1, sizeof buffer, f), 5u);
  fclose(f);
  EXPECT_STREQ(buffer, "hello");

  // What does not exist is kept as given, below the part that does.
  EXPECT_EQ(nux::fs::ToLinuxPath(u"c:\\data\\New\\File.Txt"), root.DriveC() + "/Data/New/File.Txt");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\DATA\\NewFolder", nullptr));
  EXPECT_TRUE(IsDir(root.DriveC() + "/Data/NewFolder"));

  WCHAR longName[MAX_PATH];
  ASSERT_GT(GetLongPathNameW(u"c:\\data\\README.txt", longName, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(longName), u"C:\\Data\\Readme.TXT");
  EXPECT_EQ(GetLongPathNameW(u"c:\\data\\missing.txt", longName, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

// Every letter folds, one unit for one (a name never changes its length, so "ß" is not "ss").
TEST(Path, EveryLetterMatchesWithoutCaseOneForOne) {
  nuxtest::ScopedPlatformRoot root;
  const struct {
    const char* onDisk;
    const char16_t* asked;
    bool found;
  } cases[] = {
      {"Readme.TXT", u"README.txt", true},
      {"äöü.txt", u"ÄÖÜ.TXT", true},
      {"ÿ.txt", u"Ÿ.TXT", true},
      {"при.txt", u"ПРИ.TXT", true},
      {"ёлка.txt", u"ЁЛКА.TXT", true},
      {"σοφία.txt", u"ΣΟΦΊΑ.TXT", true},
      {"łódź.txt", u"ŁÓDŹ.TXT", true},
      {"բարի.txt", u"ԲԱՐԻ.TXT", true},
      {"ａｂｃ.txt", u"ＡＢＣ.TXT", true},
      {"Größe.txt", u"GRÖßE.TXT", true},
      {"Größe.txt", u"GRÖSSE.TXT", false},
      {"aﬀe.txt", u"AFFE.TXT", false},
      {"über.txt", u"über.txt", false},  // no normalisation: other units, another name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.onDisk);
    const std::string dir = std::string("drive_c/Case") + std::to_string(&c - cases);
    fstest::Put(root, dir + "/" + c.onDisk, "x");
    const std::u16string folder = u"C:\\CASE" + nux::FromUtf8(std::to_string(&c - cases));
    const std::u16string path = folder + u"\\" + c.asked;
    EXPECT_EQ(GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES, c.found);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    EXPECT_EQ(find != INVALID_HANDLE_VALUE, c.found);
    if (find != INVALID_HANDLE_VALUE) {
      EXPECT_EQ(nux::ToUtf8(data.cFileName), c.onDisk);
      FindClose(find);
    }
    // A file created under the asked name is the one there, or a new one beside it.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(std::filesystem::exists(root.DriveC() + "/" + dir.substr(8) + "/" + nux::ToUtf8(c.asked)), !c.found);
  }
}

TEST(Path, DrivesMapIntoTheRootAndZIsTheLinuxRoot) {
  nuxtest::ScopedPlatformRoot root;
  EXPECT_EQ(nux::fs::ToLinuxPath(u"Z:\\"), "/");
  EXPECT_EQ(nux::fs::ToLinuxPath(u"z:\\no-such-folder\\x"), "/no-such-folder/x");
  EXPECT_EQ(nux::fs::ToWindowsPath("/usr/./lib/../bin"), u"Z:\\usr\\bin");
  EXPECT_EQ(nux::fs::ToWindowsPath("/"), u"Z:\\");
  EXPECT_EQ(nux::fs::ToWindowsPath(root.DriveC()), u"C:\\");
  EXPECT_EQ(nux::fs::ToWindowsPath(root.DriveC() + "/a/b"), u"C:\\a\\b");
  EXPECT_EQ(nux::fs::ToWindowsPath(root.path() + "/drive_cx"), nux::fs::ToWindowsPath(root.path()) + u"\\drive_cx");

  // D: exists once its folder does.
  EXPECT_EQ(nux::fs::ToLinuxPath(u"D:\\x"), "");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetDriveTypeW(u"D:\\"), UINT(DRIVE_NO_ROOT_DIR));
  ASSERT_EQ(::mkdir((root.path() + "/drive_d").c_str(), 0777), 0);
  EXPECT_EQ(nux::fs::ToLinuxPath(u"d:\\x"), root.path() + "/drive_d/x");
  EXPECT_EQ(nux::fs::ToWindowsPath(root.path() + "/drive_d/x"), u"D:\\x");

  // UNC paths are not supported.
  EXPECT_EQ(nux::fs::ToLinuxPath(u"\\\\server\\share\\file"), "");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_PATHNAME));
  EXPECT_EQ(GetFileAttributesW(u"//server/share"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_PATHNAME));
}

TEST(Path, FullPathsResolveAgainstTheCurrentFolder) {
  nuxtest::ScopedPlatformRoot root;
  ASSERT_EQ(::mkdir((root.DriveC() + "/work").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir((root.DriveC() + "/work/sub").c_str(), 0777), 0);
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\work\\sub"));

  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"a.txt", u"C:\\work\\sub\\a.txt"},
      {u".\\a.txt", u"C:\\work\\sub\\a.txt"},
      {u"..\\a", u"C:\\work\\a"},
      {u"..\\..\\..\\..\\a", u"C:\\a"},  // ".." stops at the drive's root
      {u"C:\\..\\..", u"C:\\"},
      {u"\\top\\x", u"C:\\top\\x"},      // the current drive's root
      {u"C:\\x\\.\\y\\..\\z", u"C:\\x\\z"},
      {u"c:/x//y/", u"C:\\x\\y\\"},       // both separators; a final one stays
      {u"C:\\dir.. \\file. ", u"C:\\dir\\file"},  // trailing dots and blanks go
      {u"C:rel", u"C:\\work\\sub\\rel"},
      {u"D:rel", u"D:\\rel"},
      {u"\\\\?\\C:\\long\\form", u"C:\\long\\form"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nux::fs::FullPath(c.in), c.out) << Utf8(c.in);
  }

  WCHAR buffer[MAX_PATH];
  LPWSTR filePart = nullptr;
  ASSERT_EQ(GetFullPathNameW(u"..\\name.ext", MAX_PATH, buffer, &filePart), 16u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\work\\name.ext");
  ASSERT_NE(filePart, nullptr);
  EXPECT_EQ(std::u16string(filePart), u"name.ext");
  EXPECT_EQ(GetFullPathNameW(u"..\\name.ext", 5, buffer, nullptr), 17u);  // too small: the size needed
  char ansi[MAX_PATH];
  EXPECT_EQ(GetFullPathNameA("x", MAX_PATH, ansi, nullptr), 13u);
  EXPECT_STREQ(ansi, "C:\\work\\sub\\x");
}

TEST(Path, SetCurrentDirectoryChecksTheTargetAndMovesTheProcess) {
  nuxtest::ScopedPlatformRoot root;
  fstest::Put(root, "drive_c/Folder/file.txt", "x");

  struct Case {
    const char16_t* path;
    DWORD error;
  } failures[] = {
      {u"C:\\Folder\\file.txt", ERROR_DIRECTORY},
      {u"C:\\Folder\\missing", ERROR_FILE_NOT_FOUND},
      {u"C:\\missing\\deeper", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : failures) {
    SetLastError(0);
    EXPECT_FALSE(SetCurrentDirectoryW(c.path)) << Utf8(c.path);
    EXPECT_EQ(GetLastError(), c.error) << Utf8(c.path);
  }

  ASSERT_TRUE(SetCurrentDirectoryA("c:\\FOLDER\\"));
  WCHAR buffer[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buffer), 9u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\FOLDER");
  EXPECT_EQ(GetCurrentDirectoryW(3, buffer), 10u);
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::filesystem::path(cwd), std::filesystem::canonical(root.DriveC() + "/Folder"));

  // Relative names now reach the folder, through the platform and through Linux alike.
  EXPECT_NE(GetFileAttributesW(u"FILE.TXT"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(nuxtest::ReadFile("file.txt"), "x");
  ASSERT_TRUE(SetCurrentDirectoryW(u".."));
  EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buffer), 3u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\");
}

// Each query whose answer is exactly as long as the buffer (no room for the ending NUL): the
// size needed (with the NUL) and the buffer untouched; one unit more and the answer fits, its
// length returned. Nothing is ever written past the buffer. The module's file name is cut
// instead, as Windows cuts it: the buffer's size returned, ERROR_INSUFFICIENT_BUFFER.
TEST(Path, QueriesThatExactlyFillTheBuffer) {
  nuxtest::ScopedPlatformRoot root;
  fstest::Put(root, "drive_c/Exact Folder/Long Name.txt", "x");
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Exact Folder"));
  using WideQuery = std::function<DWORD(char16_t*, DWORD)>;
  using AnsiQuery = std::function<DWORD(char*, DWORD)>;
  const struct {
    const char* name;
    WideQuery wide;
    AnsiQuery ansi;
    bool cuts = false;
  } queries[] = {
      {"GetFullPathName", [](char16_t* b, DWORD n) { return GetFullPathNameW(u"long name.txt", n, b, nullptr); },
       [](char* b, DWORD n) { return GetFullPathNameA("long name.txt", n, b, nullptr); }},
      {"GetCurrentDirectory", [](char16_t* b, DWORD n) { return GetCurrentDirectoryW(n, b); },
       [](char* b, DWORD n) { return GetCurrentDirectoryA(n, b); }},
      {"GetLongPathName", [](char16_t* b, DWORD n) { return GetLongPathNameW(u"c:\\exact folder\\LONG NAME.TXT", b, n); },
       [](char* b, DWORD n) { return GetLongPathNameA("c:\\exact folder\\LONG NAME.TXT", b, n); }},
      {"GetTempPath", [](char16_t* b, DWORD n) { return GetTempPathW(n, b); },
       [](char* b, DWORD n) { return GetTempPathA(n, b); }},
      {"GetWindowsDirectory", [](char16_t* b, DWORD n) { return DWORD(GetWindowsDirectoryW(b, n)); },
       [](char* b, DWORD n) { return DWORD(GetWindowsDirectoryA(b, n)); }},
      {"GetSystemDirectory", [](char16_t* b, DWORD n) { return DWORD(GetSystemDirectoryW(b, n)); },
       [](char* b, DWORD n) { return DWORD(GetSystemDirectoryA(b, n)); }},
      {"GetModuleFileName", [](char16_t* b, DWORD n) { return GetModuleFileNameW(nullptr, b, n); },
       [](char* b, DWORD n) { return GetModuleFileNameA(nullptr, b, n); }, true},
  };
  for (const auto& q : queries) {
    SCOPED_TRACE(q.name);
    std::vector<char16_t> whole(MAX_PATH * 4);
    const DWORD length = q.wide(whole.data(), DWORD(whole.size()));
    ASSERT_GT(length, 3u);
    const std::u16string text(whole.data(), length);
    for (DWORD size : {length + 1, length, length - 1}) {
      SCOPED_TRACE(size);
      std::vector<char16_t> w(size + 4, u'#');
      std::vector<char> a(size + 4, '#');
      SetLastError(0);
      const DWORD gotWide = q.wide(w.data(), size);
      const DWORD wideError = GetLastError();
      const DWORD gotAnsi = q.ansi(a.data(), size);
      for (size_t i = size; i < w.size(); ++i) {
        EXPECT_EQ(w[i], u'#') << "written past the buffer at " << i;
        EXPECT_EQ(a[i], '#') << "written past the buffer at " << i;
      }
      if (size > length) {
        EXPECT_EQ(gotWide, length);
        EXPECT_EQ(gotAnsi, length);
        EXPECT_EQ(std::u16string(w.data()), text);
        EXPECT_EQ(std::string(a.data()), nux::WideToAnsi(text));
      } else if (q.cuts) {
        EXPECT_EQ(gotWide, size);
        EXPECT_EQ(wideError, DWORD(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(gotAnsi, size);
        EXPECT_EQ(std::u16string(w.data()), text.substr(0, size - 1));
      } else {
        EXPECT_EQ(gotWide, length + 1);
        EXPECT_EQ(gotAnsi, length + 1);
        EXPECT_EQ(w[0], u'#');  // untouched
        EXPECT_EQ(a[0], '#');
      }
    }
  }
}

TEST(Path, SystemFoldersAndDriveTypes) {
  nuxtest::ScopedPlatformRoot root;
  WCHAR buffer[MAX_PATH];
  ASSERT_EQ(GetTempPathW(MAX_PATH, buffer), 16u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\windows\\temp\\");
  EXPECT_TRUE(IsDir(root.DriveC() + "/windows/temp"));
  char ansi[MAX_PATH];
  EXPECT_EQ(GetTempPathA(4, ansi), 17u);
  ASSERT_EQ(GetWindowsDirectoryA(ansi, MAX_PATH), 10u);
  EXPECT_STREQ(ansi, "C:\\windows");
  ASSERT_EQ(GetSystemDirectoryW(buffer, MAX_PATH), 19u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\windows\\system32");
  EXPECT_TRUE(IsDir(root.DriveC() + "/windows/system32"));

  struct Case {
    const char* root;
    UINT type;
  } cases[] = {
      {"C:\\", DRIVE_FIXED}, {"c:", DRIVE_FIXED},        {"Z:\\", DRIVE_FIXED},
      {"Q:\\", DRIVE_NO_ROOT_DIR}, {"C:\\windows\\", DRIVE_NO_ROOT_DIR}, {"E:\\", DRIVE_CDROM},
  };
  nux::fs::SetDriveType('e', DRIVE_CDROM);
  for (const auto& c : cases) EXPECT_EQ(GetDriveTypeA(c.root), c.type) << c.root;
  const DWORD drives = GetLogicalDrives();
  EXPECT_EQ(drives, (1u << 2) | (1u << 4) | (1u << 25));  // C:, E: and Z:
  nux::fs::SetDriveType('E', DRIVE_UNKNOWN);
  EXPECT_EQ(GetDriveTypeW(u"E:\\"), UINT(DRIVE_NO_ROOT_DIR));
}

}  // namespace
