/*
 * Tests the file helpers FileExists, DirectoryExists, CreatePath and ReadTextFile against a
 * scratch drive C. Each test owns a ScopedPlatformRoot through the fixture. Files written through
 * Write land under root_.DriveC(), and the helpers see them as paths under C:\. The host side is
 * checked with std::filesystem and the helper side with backslash paths, so both views of one
 * folder must agree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "util/NUXUtils.h"
#include "engine_test_util.h"
#include "fs/fs.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::u16string S(const CString& s) { return std::u16string(s.GetString(), size_t(s.GetLength())); }

// Reads the working folder into a zeroed buffer, so the conversion to a string stops at the
// terminator. The call's return value is ignored.
std::u16string CurrentDirectory() {
  WCHAR buffer[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH + 1, buffer);
  return buffer;
}

class FileHelpers : public ::testing::Test {
 protected:
  // The relative path uses forward slashes and is placed under the fixture's drive C; the tests
  // rely on its folders existing afterwards.
  void Write(const std::string& relative, const std::string& bytes) {
    enginetest::WriteDriveC(root_.DriveC(), relative, bytes);
  }
  nuxtest::ScopedPlatformRoot root_;
};

TEST_F(FileHelpers, FileExistsFindsFilesFoldersAndWildcards) {
  Write("Data/notes.txt", "x");
  EXPECT_TRUE(FileExists(u"C:\\Data\\notes.txt"));
  EXPECT_TRUE(FileExists(u"C:\\Data"));
  // A wildcard counts as existing when at least one file matches it.
  EXPECT_TRUE(FileExists(u"C:\\Data\\*.txt"));
  EXPECT_FALSE(FileExists(u"C:\\Data\\*.htm"));
  EXPECT_FALSE(FileExists(u"C:\\Data\\missing.txt"));
  EXPECT_FALSE(FileExists(u"C:\\Nowhere\\notes.txt"));
}

TEST_F(FileHelpers, ErrorModeIsRestored) {
  SetErrorMode(SEM_NOGPFAULTERRORBOX);
  FileExists(u"C:\\missing.txt");
  DirectoryExists(u"C:\\Missing");
  // SetErrorMode returns the previous mode, so setting 0 here reads back what the helpers left
  // behind; it must still be the mode set before them.
  EXPECT_EQ(SetErrorMode(0), UINT(SEM_NOGPFAULTERRORBOX));
}

TEST_F(FileHelpers, DirectoryExistsLeavesTheCurrentFolder) {
  Write("Data/notes.txt", "x");
  fs::create_directories(root_.DriveC() + "/Other");
  // The working folder is moved away from the tested folders first, so a helper that changed it
  // without restoring it would show in the final check.
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Other"));
  const std::u16string before = CurrentDirectory();

  EXPECT_TRUE(DirectoryExists(u"C:\\Data"));
  EXPECT_TRUE(DirectoryExists(u"C:\\Data\\"));
  // A file is not a directory, even though FileExists accepts it.
  EXPECT_FALSE(DirectoryExists(u"C:\\Data\\notes.txt"));
  EXPECT_FALSE(DirectoryExists(u"C:\\Missing"));
  EXPECT_EQ(CurrentDirectory(), before);
}

TEST_F(FileHelpers, CreatePathCreatesEveryLevel) {
  // Both missing levels are made in one call.
  EXPECT_TRUE(CreatePath(u"C:\\A\\B"));
  EXPECT_TRUE(fs::is_directory(root_.DriveC() + "/A"));
  EXPECT_TRUE(fs::is_directory(root_.DriveC() + "/A/B"));
  // Existing levels fail quietly: the result is that of the last level.
  EXPECT_FALSE(CreatePath(u"C:\\A\\B"));
  EXPECT_TRUE(CreatePath(u"C:\\A\\B\\C"));
  EXPECT_TRUE(fs::is_directory(root_.DriveC() + "/A/B/C"));
  // A trailing backslash ends with an empty level, whose creation fails; the others are made.
  EXPECT_FALSE(CreatePath(u"C:\\X\\ Y \\"));
  EXPECT_TRUE(fs::is_directory(root_.DriveC() + "/X/Y"));  // levels are trimmed
}

TEST_F(FileHelpers, ReadTextFileWithByteOrderMark) {
  // The byte order mark makes the file read as UTF-16; the leading spaces and the final line break
  // are dropped.
  Write("bom.txt", "\xFF\xFE" + enginetest::Utf16Bytes(u"  Zeile \u00e4\u20ac\r\nzwei\r\n"));
  CString text = u"old";
  ASSERT_TRUE(ReadTextFile(u"C:\\bom.txt", text));
  EXPECT_EQ(S(text), u"Zeile \u00e4\u20ac\r\nzwei");  // carriage returns kept, ends trimmed

  // Longer than one block of 2048 bytes, and a text whose length is a multiple of it.
  for (size_t chars : {size_t(1500), size_t(1023), size_t(2047)}) {
    // With the 2-byte mark, 1023 characters make exactly 2048 bytes and 2047 make 4096, two full
    // blocks, while 1500 make 3002 bytes and end in mid-block.
    std::u16string longText;
    // The letters cycle from a to z, so a block boundary that drops or repeats characters changes
    // the text.
    for (size_t i = 0; i < chars; ++i) longText.push_back(char16_t(u'a' + i % 26));
    Write("long.txt", "\xFF\xFE" + enginetest::Utf16Bytes(longText));
    ASSERT_TRUE(ReadTextFile(u"C:\\long.txt", text));
    EXPECT_EQ(S(text), longText) << chars;
  }

  // A zero character ends the block's text.
  Write("zero.txt", "\xFF\xFE" + enginetest::Utf16Bytes(std::u16string(u"ab\0cd", 5)));
  ASSERT_TRUE(ReadTextFile(u"C:\\zero.txt", text));
  EXPECT_EQ(S(text), u"ab");
}

TEST_F(FileHelpers, ReadTextFileWith8BitText) {
  // There is no mark, so the file is read as 8-bit text; the leading blank line, the spaces and
  // the trailing space vanish, and "\r\n" and "\n" end up alike.
  Write("ansi.txt", "\r\n  first\r\nsecond\n\xE4nd\x80 ");
  CString text;
  ASSERT_TRUE(ReadTextFile(u"C:\\ansi.txt", text));
  // Lines joined by line feeds; each byte is the character of the same code.
  EXPECT_EQ(S(text), u"first\nsecond\n\u00e4nd\u0080");

  // A one-byte file still reads, unlike the empty one below.
  Write("one.txt", "Z");
  ASSERT_TRUE(ReadTextFile(u"C:\\one.txt", text));
  EXPECT_EQ(S(text), u"Z");
}

TEST_F(FileHelpers, ReadTextFileFailures) {
  Write("empty.txt", "");
  CString text = u"old";
  // An empty or missing file fails and clears the output instead of leaving the old text.
  EXPECT_FALSE(ReadTextFile(u"C:\\empty.txt", text));
  EXPECT_TRUE(text.IsEmpty());
  text = u"old";
  EXPECT_FALSE(ReadTextFile(u"C:\\missing.txt", text));
  EXPECT_TRUE(text.IsEmpty());
  fs::create_directories(root_.DriveC() + "/Folder");
  // A folder opens as nothing readable and fails too.
  EXPECT_FALSE(ReadTextFile(u"C:\\Folder", text));
}

}  // namespace
