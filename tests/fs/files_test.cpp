// Files and folders: CreateFile and its handle, attributes, delete, copy, move, folders, the
// run-time's file calls and disk space.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "base/codepage.h"
#include "base/errors.h"
#include "fs/fs.h"
#include "fs/profile.h"
#include "fs_test_helpers.h"
#include "test_support.h"

namespace {

// Lists the entry names of one host folder, without descending into subfolders, as a set so that
// order plays no part; used to prove that no stray file appeared.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST(Files, AFolderNeverOpensAsAFile) {
  nuxtest::ScopedPlatformRoot root;
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Dir", nullptr));

  // Write and append modes, which could create a file, fail on the folder just as read modes do;
  // errno and the last error are cleared first so that stale values cannot satisfy the checks.
  for (const char16_t* mode : {u"r", u"rb", u"w", u"a+", u"r+t"}) {
    errno = 0;
    SetLastError(0);
    EXPECT_EQ(_wfopen(u"C:\\dir", mode), nullptr);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  }
  // A trailing backslash and an upper-case name still reach the same folder.
  EXPECT_EQ(w32_fopen("C:\\DIR\\", "rb"), nullptr);
  EXPECT_EQ(errno, EACCES);

  // All four dispositions are refused, including CREATE_ALWAYS and TRUNCATE_EXISTING, which would
  // otherwise replace or empty the target.
  for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    SetLastError(0);
    EXPECT_EQ(CreateFileW(u"C:\\Dir", GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                          nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << disposition;
  }
  // The drive root is refused like any other folder.
  EXPECT_EQ(CreateFileA("C:\\", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

// A FIFO under a file's name is no file: every open fails at once as one that cannot be opened,
// whatever the mode, and nothing waits for the FIFO's other end.
TEST(Files, AFifoNeverOpensAndIsNeverWaitedOn) {
  nuxtest::ScopedPlatformRoot root;
  // The FIFO sits at the host path behind C:\host\pipe.txt.
  const std::string fifo = root.DriveC() + "/host/pipe.txt";
  ASSERT_TRUE(nuxtest::MakeFifo(fifo));
  for (const char16_t* mode : {u"r", u"rb", u"rt", u"r+b", u"w", u"wb", u"a", u"a+b"}) {
    // Preset to a non-null value so the check below shows that the call itself stored nullptr.
    FILE* file = reinterpret_cast<FILE*>(1);
    DWORD error = 0;
    // The result and GetLastError are captured inside the lambda, right after the call, so nothing
    // in between can change the error.
    EXPECT_TRUE(nuxtest::ReturnsWithoutWaitingOn(fifo, [&] {
      file = _wfopen(u"C:\\host\\pipe.txt", mode);
      error = GetLastError();
    }));
    EXPECT_EQ(file, nullptr) << nux::ToUtf8(mode);
    // A stream opened by mistake is closed so the loop can go on.
    if (file) std::fclose(file);
    EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED)) << nux::ToUtf8(mode);
  }
  for (DWORD access : {DWORD(GENERIC_READ), DWORD(GENERIC_WRITE), DWORD(GENERIC_READ | GENERIC_WRITE)}) {
    HANDLE h = nullptr;
    DWORD error = 0;
    EXPECT_TRUE(nuxtest::ReturnsWithoutWaitingOn(fifo, [&] {
      h = CreateFileW(u"C:\\host\\pipe.txt", access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      error = GetLastError();
    }));
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << access;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED)) << access;
  }
  // After all the opens the path is still a FIFO, so no call replaced it with a regular file.
  struct stat st;
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Names Windows keeps for its devices, in any folder and with any extension: the null device
// opens and takes everything, the others are not there; no file or folder of such a name is
// ever made, and one that exists on the disk is left alone.
TEST(Files, DeviceNamesOpenTheDeviceAndNeverMakeAFile) {
  nuxtest::ScopedPlatformRoot root;
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
  const struct {
    const char16_t* path;
    bool isNull;
  } cases[] = {
      {u"C:\\Data\\NUL", true},       {u"C:\\Data\\nul.txt", true},  {u"C:\\Data\\Nul .log", true},
      {u"C:\\Data\\nul.", true},      {u"NUL", true},                {u"C:\\Data\\CON", false},
      {u"C:\\Data\\con.txt", false},  {u"C:\\Data\\PRN", false},     {u"C:\\Data\\aux.log", false},
      {u"C:\\Data\\COM1", false},     {u"C:\\Data\\com9.dat", false}, {u"C:\\Data\\LPT1", false},
      {u"C:\\Data\\lpt3.txt", false}, {u"C:\\Data\\COM\u00B9", false}, {u"C:\\Data\\CONOUT$", false},
      // The name before the first dot, however many follow.
      {u"C:\\Data\\nul.tar.gz", true}, {u"C:\\Data\\com1.a.b", false},
  };
  // With C:\Data as the current folder, the bare "NUL" case resolves there too.
  SetCurrentDirectoryW(u"C:\\Data");
  for (const auto& c : cases) {
    // Adds the path to every failure reported in this iteration.
    SCOPED_TRACE(nux::ToUtf8(c.path));
    // CREATE_NEW is among these dispositions, yet the null device still opens and raises no
    // ERROR_FILE_EXISTS.
    for (DWORD disposition : {CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS, OPEN_EXISTING}) {
      SetLastError(0);
      HANDLE h = CreateFileW(c.path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr);
      // Device names other than NUL fail with ERROR_FILE_NOT_FOUND under every disposition, even
      // the ones that would create a file.
      if (!c.isNull) {
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
        continue;
      }
      ASSERT_NE(h, INVALID_HANDLE_VALUE) << disposition;
      // The null device reports all 9 bytes as written, yet reads return 0 bytes and the size
      // stays 0.
      DWORD n = 0;
      EXPECT_TRUE(WriteFile(h, "discarded", 9, &n, nullptr));
      EXPECT_EQ(n, 9u);
      char buffer[8];
      EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
      EXPECT_EQ(n, 0u);
      EXPECT_EQ(GetFileSize(h, nullptr), 0u);
      EXPECT_TRUE(CloseHandle(h));
    }
    // The run-time's streams alike.
    for (const char16_t* mode : {u"w", u"ab", u"r", u"r+"}) {
      errno = 0;
      FILE* f = _wfopen(c.path, mode);
      EXPECT_EQ(f != nullptr, c.isNull) << nux::ToUtf8(mode);
      if (f) {
        // Only modes that allow writing get the fputs: any mode not starting with 'r', or one with
        // '+'; the test expects fputs to return 1.
        if (mode[0] != u'r' || mode[1] == u'+') {
          EXPECT_EQ(std::fputs("gone", f), 1);
        }
        EXPECT_EQ(std::fgetc(f), EOF);
        EXPECT_EQ(std::fclose(f), 0);
      } else {
        // Where the stream fails, errno is ENOENT, matching the handle call's
        // ERROR_FILE_NOT_FOUND.
        EXPECT_EQ(errno, ENOENT);
      }
    }
    // Whatever makes, moves or copies a file there fails; nothing of that name appears.
    EXPECT_FALSE(CreateDirectoryW(c.path, nullptr));
    // The source is put back each round, and because the copy and the move both fail, it stays the
    // only entry in the folder.
    fstest::Put(root, "drive_c/Data/source.txt", "x");
    EXPECT_FALSE(CopyFileW(u"C:\\Data\\source.txt", c.path, FALSE));
    EXPECT_FALSE(MoveFileW(u"C:\\Data\\source.txt", c.path));
    // The profile write's result is not checked; only the folder listing below shows that nothing
    // was created.
    WritePrivateProfileStringW(u"Section", u"Key", u"value", c.path);
    EXPECT_EQ(Names(root.DriveC() + "/Data"), std::set<std::string>{"source.txt"});
  }
  // A device name is no folder either.
  EXPECT_EQ(CreateFileW(u"C:\\Data\\NUL\\x.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  // A device name used as a folder part gives ERROR_PATH_NOT_FOUND rather than file-not-found.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(CreateDirectoryW(u"C:\\Data\\aux\\sub", nullptr));
  // Names that only begin like a device are files.
  for (const char16_t* name : {u"C:\\Data\\NULL", u"C:\\Data\\console.txt", u"C:\\Data\\COM10", u"C:\\Data\\com0",
                               u"C:\\Data\\auxiliary.log", u"C:\\Data\\x.nul"}) {
    // These names are files: NULL has an extra letter, COM10 two digits, com0 the digit 0, and
    // x.nul has the device word only as its extension.
    HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << nux::ToUtf8(name);
    CloseHandle(h);
  }
  // Seven entries: source.txt plus the six names just created.
  EXPECT_EQ(Names(root.DriveC() + "/Data").size(), 7u);

  // A file of such a name made by another program stays untouched: not opened, not deleted.
  fstest::Put(root, "drive_c/Data/aux.log", "kept");
  // aux.log was written straight to disk; deleting it and recreating it with CREATE_ALWAYS are
  // both refused, and its content stays "kept".
  EXPECT_FALSE(DeleteFileW(u"C:\\Data\\aux.log"));
  EXPECT_EQ(CreateFileW(u"C:\\Data\\AUX.LOG", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(nuxtest::ReadFile(root.DriveC() + "/Data/aux.log"), "kept");
}

TEST(Files, CreateFileDispositions) {
  nuxtest::ScopedPlatformRoot root;
  const std::string onDisk = root.DriveC() + "/file.bin";
  // The error column is the last error after the call even when it succeeds; for example,
  // CREATE_ALWAYS on an existing "old" opens, empties the file and still reports
  // ERROR_ALREADY_EXISTS.
  struct Case {
    DWORD disposition;
    bool existsBefore;
    bool opens;
    DWORD error;          // GetLastError afterwards
    const char* content;  // the file afterwards (nullptr: missing)
  } cases[] = {
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
  };
  for (const auto& c : cases) {
    // Removing first lets each row start from its own existsBefore state; removing a missing file
    // is harmless.
    std::filesystem::remove(onDisk);
    if (c.existsBefore) fstest::Put(root, "drive_c/file.bin", "old");
    // A non-zero preset means the rows expecting ERROR_SUCCESS prove the call cleared the error.
    SetLastError(12345);
    HANDLE h = CreateFileW(u"C:\\file.bin", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, c.disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string where = "disposition " + std::to_string(c.disposition) + (c.existsBefore ? " existing" : " missing");
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << where;
    EXPECT_EQ(GetLastError(), c.error) << where;
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    // A nullptr content means the file must be absent, so the failed OPEN_EXISTING and
    // TRUNCATE_EXISTING rows create nothing.
    EXPECT_EQ(std::filesystem::exists(onDisk), c.content != nullptr) << where;
    if (c.content) {
      EXPECT_EQ(nuxtest::ReadFile(onDisk), c.content) << where;
    }
  }
  // A missing folder in the path gives ERROR_PATH_NOT_FOUND, not ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(CreateFileW(u"C:\\missing\\file.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST(Files, HandleReadsWritesSeeksAndCloses) {
  nuxtest::ScopedPlatformRoot root;
  HANDLE h = CreateFileA("C:\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  // The call returns the new position; a 32-byte read from 6 then gets the 5 remaining bytes,
  // "world".
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buffer[32] = {};
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "world");
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));  // at the end: TRUE with 0 bytes
  EXPECT_EQ(n, 0u);

  // The high part is preset to 7 to show that GetFileSize writes 0 into it.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 11u);
  EXPECT_EQ(high, 0u);
  // 100 back from position 11 would reach -89, so the call fails with INVALID_SET_FILE_POINTER.
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
  LARGE_INTEGER distance, position;
  // 6 back from the end of 11 bytes is position 5; SetEndOfFile there cuts the file down to
  // "hello".
  distance.QuadPart = -6;
  ASSERT_TRUE(SetFilePointerEx(h, distance, &position, FILE_END));
  EXPECT_EQ(position.QuadPart, 5);
  ASSERT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 5);
  EXPECT_TRUE(FlushFileBuffers(h));

  // The last-write time passed in comes back with both halves unchanged.
  FILETIME written{0x12345670u, 0x01D00000u}, got{};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
  EXPECT_EQ(got.dwLowDateTime, written.dwLowDateTime);
  EXPECT_EQ(got.dwHighDateTime, written.dwHighDateTime);
  EXPECT_TRUE(CloseHandle(h));
  // A second close of the same handle fails with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(nuxtest::ReadFile(root.DriveC() + "/data.bin"), "hello");

  // A handle opened for reading neither writes nor truncates.
  h = CreateFileW(u"C:\\data.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetEndOfFile(h));
  CloseHandle(h);
  // The handle is already closed, so ReadFile fails with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(ReadFile(h, buffer, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Files, AttributesAndTheReadOnlyFile) {
  nuxtest::ScopedPlatformRoot root;
  fstest::Put(root, "drive_c/ro.txt", "keep");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Folder", nullptr));

  // A file written straight to disk reports only the archive bit, and a folder only the directory
  // bit.
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesW(u"C:\\folder"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  // A missing file in an existing folder gives ERROR_FILE_NOT_FOUND; a missing folder gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(GetFileAttributesW(u"C:\\nope.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA("C:\\nope\\x.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

  // Read-only is added next to the archive bit rather than replacing it.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  WIN32_FILE_ATTRIBUTE_DATA data;
  // The upper-case name finds the file; its size, 4, is "keep".
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\RO.TXT", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(data.nFileSizeLow, 4u);

  // A read-only file is neither deleted nor opened for writing, whoever runs the process.
  EXPECT_FALSE(DeleteFileW(u"C:\\ro.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(CreateFileW(u"C:\\ro.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(_wfopen(u"C:\\ro.txt", u"a"), nullptr);
  EXPECT_EQ(errno, EACCES);
  // Mode 2 asks about writing and is refused; mode 4 asks about reading and succeeds.
  EXPECT_EQ(_waccess(u"C:\\ro.txt", 2), -1);
  EXPECT_EQ(_waccess(u"C:\\ro.txt", 4), 0);
  EXPECT_EQ(w32_remove("C:\\ro.txt"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(nuxtest::ReadFile(root.DriveC() + "/ro.txt"), "keep");

  // FILE_ATTRIBUTE_NORMAL clears read-only but leaves the archive bit set.
  ASSERT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(DeleteFileA("c:\\RO.txt"));
  // The file is already gone, so the second delete reports ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(DeleteFileW(u"C:\\ro.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // DeleteFileW on a folder reports access denied.
  EXPECT_FALSE(DeleteFileW(u"C:\\Folder"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST(Files, CopyFileHonoursFailIfExistsAndReplacesWhole) {
  nuxtest::ScopedPlatformRoot root;
  fstest::Put(root, "drive_c/src.txt", "new content");
  fstest::Put(root, "drive_c/dst.txt", "old");

  // With fail-if-exists set, the existing target is kept as it was.
  EXPECT_FALSE(CopyFileW(u"C:\\src.txt", u"C:\\dst.txt", TRUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
  EXPECT_EQ(nuxtest::ReadFile(root.DriveC() + "/dst.txt"), "old");

  // Names match without regard to case, and the 3-byte "old" is replaced by all 11 bytes, with
  // nothing of it left.
  ASSERT_TRUE(CopyFileA("C:\\SRC.TXT", "C:\\DST.TXT", FALSE));
  EXPECT_EQ(nuxtest::ReadFile(root.DriveC() + "/dst.txt"), "new content");
  ASSERT_TRUE(CopyFileW(u"C:\\src.txt", u"C:\\fresh.txt", TRUE));
  EXPECT_EQ(nuxtest::ReadFile(root.DriveC() + "/fresh.txt"), "new content");

  // The read-only attribute goes with the copy, and a read-only target is not replaced.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\src.txt", FILE_ATTRIBUTE_READONLY));
  // The copy inherits the read-only bit, so the next copy onto it is refused.
  ASSERT_TRUE(CopyFileW(u"C:\\src.txt", u"C:\\ro-copy.txt", FALSE));
  EXPECT_TRUE(GetFileAttributesW(u"C:\\ro-copy.txt") & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(CopyFileW(u"C:\\fresh.txt", u"C:\\ro-copy.txt", FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

  EXPECT_FALSE(CopyFileW(u"C:\\missing.txt", u"C:\\x.txt", FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // A missing target folder gives ERROR_PATH_NOT_FOUND, while the missing source above gives
  // ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(CopyFileW(u"C:\\fresh.txt", u"C:\\no\\x.txt", FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  // No temporary file is left beside the targets.
  EXPECT_EQ(Names(root.DriveC()), (std::set<std::string>{"src.txt", "dst.txt", "fresh.txt", "ro-copy.txt"}));
}

TEST(Files, MoveFileKeepsOrReplacesTheTarget) {
  nuxtest::ScopedPlatformRoot root;
  fstest::Put(root, "drive_c/a.txt", "A");
  fstest::Put(root, "drive_c/b.txt", "B");

  // B.txt matches the existing b.txt regardless of case, so a plain move refuses with
  // ERROR_ALREADY_EXISTS.
  EXPECT_FALSE(MoveFileW(u"C:\\a.txt", u"C:\\B.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  // The replacing move leaves b.txt holding "A" and removes a.txt, so the next move fails with
  // file-not-found.
  ASSERT_TRUE(MoveFileExW(u"C:\\a.txt", u"C:\\B.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(nuxtest::ReadFile(root.DriveC() + "/b.txt"), "A");
  EXPECT_FALSE(MoveFileA("C:\\a.txt", "C:\\c.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

  // A change of case only renames the file.
  ASSERT_TRUE(MoveFileW(u"C:\\b.txt", u"C:\\Big.TXT"));
  // The names differ only in case, so each move renames the file in place; the listing keeps the
  // spelling of the last rename.
  ASSERT_TRUE(MoveFileW(u"C:\\big.txt", u"C:\\BIG.txt"));
  EXPECT_EQ(Names(root.DriveC()), (std::set<std::string>{"BIG.txt"}));

  // _wrename to a new name succeeds and returns 0.
  EXPECT_EQ(_wrename(u"C:\\BIG.txt", u"C:\\BIG.txt.moved"), 0);
  fstest::Put(root, "drive_c/other", "o");
  // The target exists under a different case, so _wrename fails with errno EACCES.
  EXPECT_EQ(_wrename(u"C:\\other", u"C:\\big.txt.MOVED"), -1);
  EXPECT_EQ(errno, EACCES);
}

TEST(Files, FoldersAndTheirErrors) {
  nuxtest::ScopedPlatformRoot root;
  ASSERT_TRUE(CreateDirectoryA("C:\\Top", nullptr));
  // The folder exists in another case, so creating it again gives ERROR_ALREADY_EXISTS.
  EXPECT_FALSE(CreateDirectoryW(u"C:\\top", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectoryW(u"C:\\none\\sub", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  // A trailing backslash is accepted, and TOP resolves to the existing Top.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\TOP\\Sub\\", nullptr));
  fstest::Put(root, "drive_c/Top/file", "f");

  // Top still holds Sub and file, so it cannot be removed.
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\top"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
  // RemoveDirectoryW on a file gives ERROR_DIRECTORY.
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\top\\file"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
  EXPECT_TRUE(RemoveDirectoryA("c:\\top\\sub"));
  // Sub is already removed, so the second call gives file-not-found.
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\top\\sub"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

  // The run-time's folder calls report through errno: EEXIST here, ENOENT for a missing folder.
  EXPECT_EQ(_wmkdir(u"C:\\top"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(_mkdir("C:\\top\\made"), 0);
  EXPECT_EQ(_wrmdir(u"C:\\top\\nothing"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_access("C:\\top\\made", 0), 0);
  EXPECT_EQ(_access("C:\\top\\made", 2), 0);  // a folder is only tested for being there
  // A missing folder fails even the existence test, with ENOENT.
  EXPECT_EQ(_access("C:\\top\\gone", 0), -1);
  EXPECT_EQ(errno, ENOENT);
}

// A null name to an 8-bit call fails as it always has: where the wide twin would first look at
// another argument (the level, the source, the flags, the mode), the 8-bit call refuses the
// name first.
TEST(Files, EightBitCallsRefuseANullName) {
  nuxtest::ScopedPlatformRoot root;
  fstest::Put(root, "drive_c/there.txt", "x");
  WIN32_FILE_ATTRIBUTE_DATA data;
  WIN32_FIND_DATAA found;
  // Each case holds a lambda that returns true when the call failed, so calls with different
  // return types share one loop. The pairs show the order of checks: with a valid name, a bad
  // level gives ERROR_INVALID_PARAMETER, while CopyFileW reports the missing source before the
  // null target.
  struct Case {
    const char* call;
    std::function<bool()> fails;
    DWORD error;
  } cases[] = {
      {"CreateFileA", [] { return CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr) == INVALID_HANDLE_VALUE; }, ERROR_PATH_NOT_FOUND},
      {"GetFileAttributesA", [] { return GetFileAttributesA(nullptr) == INVALID_FILE_ATTRIBUTES; }, ERROR_PATH_NOT_FOUND},
      {"GetFileAttributesExA", [] { return !GetFileAttributesExA(nullptr, GetFileExMaxInfoLevel, nullptr); }, ERROR_PATH_NOT_FOUND},
      {"GetFileAttributesExA level", [&] { return !GetFileAttributesExA("C:\\there.txt", GetFileExMaxInfoLevel, &data); }, ERROR_INVALID_PARAMETER},
      {"SetFileAttributesA", [] { return !SetFileAttributesA(nullptr, 0); }, ERROR_PATH_NOT_FOUND},
      {"CreateDirectoryA", [] { return !CreateDirectoryA(nullptr, nullptr); }, ERROR_PATH_NOT_FOUND},
      {"RemoveDirectoryA", [] { return !RemoveDirectoryA(nullptr); }, ERROR_PATH_NOT_FOUND},
      {"DeleteFileA", [] { return !DeleteFileA(nullptr); }, ERROR_PATH_NOT_FOUND},
      {"CopyFileA to null", [] { return !CopyFileA("C:\\missing.txt", nullptr, FALSE); }, ERROR_PATH_NOT_FOUND},
      {"CopyFileW to null", [] { return !CopyFileW(u"C:\\missing.txt", nullptr, FALSE); }, ERROR_FILE_NOT_FOUND},
      {"MoveFileExA from null", [] { return !MoveFileExA(nullptr, "C:\\x", MOVEFILE_DELAY_UNTIL_REBOOT); }, ERROR_PATH_NOT_FOUND},
      {"MoveFileExW from null", [] { return !MoveFileExW(nullptr, u"C:\\x", MOVEFILE_DELAY_UNTIL_REBOOT); }, ERROR_NOT_SUPPORTED},
      {"MoveFileExA to null", [] { return !MoveFileExA("C:\\there.txt", nullptr, 0); }, ERROR_INVALID_PARAMETER},
      {"FindFirstFileA", [&] { return FindFirstFileA(nullptr, &found) == INVALID_HANDLE_VALUE; }, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // The last error is cleared so each expected code must come from that call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_TRUE(c.fails()) << c.call;
    EXPECT_EQ(GetLastError(), c.error) << c.call;
  }
  // The run-time's calls tell it through errno.
  errno = 0;
  // The run-time calls report a null name as EINVAL, with errno cleared before each call.
  EXPECT_EQ(w32_fopen(nullptr, "r"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(w32_rename(nullptr, "C:\\x"), -1);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(w32_access(nullptr, 0), -1);
  EXPECT_EQ(errno, EINVAL);
  // there.txt is still in place, so the move with a null target neither moved nor deleted it.
  EXPECT_TRUE(std::filesystem::exists(root.path() + "/drive_c/there.txt"));
}

TEST(Files, DiskSpaceAndItsOverride) {
  nuxtest::ScopedPlatformRoot root;
  DWORD perCluster = 0, perSector = 0, freeClusters = 0, total = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &perCluster, &perSector, &freeClusters, &total));
  // Without an override the real figures are non-zero.
  EXPECT_GT(perCluster * perSector, 0u);
  EXPECT_GT(total, 0u);

  // An override of 0 makes the free clusters 0.
  nux::fs::SetFreeSpaceOverride(0);
  ASSERT_TRUE(GetDiskFreeSpaceW(u"C:\\", &perCluster, &perSector, &freeClusters, &total));
  EXPECT_EQ(freeClusters, 0u);
  // 10 << 20 is 10485760 bytes; it is reported even for a folder on C that does not exist yet.
  nux::fs::SetFreeSpaceOverride(ULONGLONG(10) << 20);
  ULARGE_INTEGER available, bytes, totalFree;
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\not\\yet\\made", &available, &bytes, &totalFree));
  EXPECT_EQ(available.QuadPart, ULONGLONG(10) << 20);
  EXPECT_EQ(totalFree.QuadPart, ULONGLONG(10) << 20);
  // A null root is accepted too, and bytes per cluster times free clusters equals exactly
  // 10485760.
  ASSERT_TRUE(GetDiskFreeSpaceA(nullptr, &perCluster, &perSector, &freeClusters, &total));
  EXPECT_EQ(ULONGLONG(perCluster) * perSector * freeClusters, ULONGLONG(10) << 20);
  // std::nullopt removes the override, and the real free space is reported again.
  nux::fs::SetFreeSpaceOverride(std::nullopt);
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &available, nullptr, nullptr));
  EXPECT_GT(available.QuadPart, 0u);

  // Q: is not a known drive, so the call fails with ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(GetDiskFreeSpaceW(u"Q:\\", &perCluster, &perSector, &freeClusters, &total));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

  // SetErrorMode returns the previous mode, so restoring `before` hands back the flags just set,
  // showing that the mode was stored.
  const UINT before = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  EXPECT_EQ(SetErrorMode(before), UINT(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX));
}

}  // namespace
