// The class library's CFile and CStdioFile.
#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "fs/fs.h"
#include "fs_test_helpers.h"
#include "mfc/cfile.h"
#include "test_support.h"

namespace {

// Fixture for the CFile tests: SetUp gives root_ a C:\Folder\Existing.txt holding "content" and a
// read-only C:\ro.txt, which the open-failure cases and the read-only checks depend on.
class CFileTest : public ::testing::Test {
 protected:
  // The file must exist before its attribute can be set, and ASSERT_TRUE stops the test here,
  // since the ro.txt cases would pass or fail for the wrong reason without the read-only mark.
  void SetUp() override {
    fstest::Put(root_, "drive_c/Folder/Existing.txt", "content");
    fstest::Put(root_, "drive_c/ro.txt", "ro");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  }
  // Maps a path relative to drive C to its host path, e.g. "Folder/New.bin" becomes DriveC() +
  // "/Folder/New.bin", so results are read straight from disk rather than through the calls under
  // test.
  std::string Linux(const std::string& rel) const { return root_.DriveC() + "/" + rel; }
  nuxtest::ScopedPlatformRoot root_;
};

// Each case pairs a name and flags that must fail with the CFileException cause and OS error
// expected; the same case runs through CFile with a wide name and CStdioFile with a narrow one.
TEST_F(CFileTest, OpenFailuresTellTheCause) {
  struct Case {
    const char16_t* name;
    UINT flags;
    int cause;
    LONG osError;
  } cases[] = {
      {u"C:\\Folder\\missing.txt", CFile::modeRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
      {u"C:\\nowhere\\x.txt", CFile::modeCreate | CFile::modeWrite, CFileException::badPath, ERROR_PATH_NOT_FOUND},
      {u"C:\\Folder", CFile::modeRead, CFileException::accessDenied, ERROR_ACCESS_DENIED},  // never a folder
      {u"C:\\Folder", CFile::modeCreate | CFile::modeWrite, CFileException::accessDenied, ERROR_ACCESS_DENIED},
      {u"C:\\ro.txt", CFile::modeWrite, CFileException::accessDenied, ERROR_ACCESS_DENIED},
      {u"C:\\ro.txt", CFile::modeCreate | CFile::modeWrite, CFileException::accessDenied, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    // Names repeat with different flags, so every expectation is labelled with both the name and
    // the numeric flags.
    const std::string what = CStringA(c.name).GetString() + std::string(" flags ") + std::to_string(c.flags);
    CFile file;
    CFileException error;
    // With an error object passed in, Open returns false and fills it instead of throwing.
    EXPECT_FALSE(file.Open(c.name, c.flags, &error)) << what;
    EXPECT_EQ(error.m_cause, c.cause) << what;
    EXPECT_EQ(error.m_lOsError, c.osError) << what;
    EXPECT_EQ(error.m_strFileName, CStringW(c.name)) << what;
    // A failed open leaves no handle behind.
    EXPECT_EQ(file.m_hFile, CFile::hFileNull) << what;

    CStdioFile stdio;
    CFileException stdioError;
    // CStdioFile gets the name narrowed through CStringA and typeText added; only the cause and
    // the null stream are compared here.
    EXPECT_FALSE(stdio.Open(CStringA(c.name).GetString(), c.flags | CFile::typeText, &stdioError)) << what;
    EXPECT_EQ(stdioError.m_cause, c.cause) << what;
    EXPECT_EQ(stdio.m_pStream, nullptr) << what;
  }

  // The constructors throw the error instead.
  try {
    // The throwing constructor reports the name exactly as it was given.
    CFile file("C:\\Folder\\missing.txt", CFile::modeRead | CFile::shareDenyNone);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e->m_strFileName, CStringW(u"C:\\Folder\\missing.txt"));
    // The exception arrives as a pointer and is released with Delete.
    e->Delete();
  }
  try {
    // A folder fails through the wide-name CStdioFile constructor with the same cause as in the
    // table.
    CStdioFile file(u"C:\\Folder", CFile::modeRead);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::accessDenied);
    e->Delete();
  }
}

TEST_F(CFileTest, ReadsWritesSeeksAndNames) {
  CFile file;
  // Opened under a lower-case path; the names read back below show which spelling the file keeps.
  ASSERT_TRUE(file.Open(u"c:\\folder\\New.bin", CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive));
  EXPECT_EQ(file.GetFilePath(), CStringW(u"C:\\Folder\\New.bin"));  // the folder as spelt on disk
  EXPECT_EQ(file.GetFileName(), CStringW(u"New.bin"));
  // The title is the file name without its extension.
  EXPECT_EQ(file.GetFileTitle(), CStringW(u"New"));
  EXPECT_EQ(file.GetFilePathA(), CStringA("C:\\Folder\\New.bin"));

  file.Write("0123456789", 10);
  EXPECT_EQ(file.GetPosition(), 10u);
  EXPECT_EQ(file.GetLength(), 10u);
  file.SeekToBegin();
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // Two bytes back from the end of the 10-byte file is position 8, so the next read returns the
  // last 2 bytes and the one after returns 0 without throwing.
  EXPECT_EQ(file.Seek(-2, CFile::end), 8u);
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 2u);
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  // The position stood at 10 after the reads; cutting the length to 6 pulls it back to 6.
  file.SetLength(6);
  EXPECT_EQ(file.GetLength(), 6u);
  EXPECT_EQ(file.GetPosition(), 6u);
  file.Flush();
  try {
    // Going 100 back from position 6 would reach -94; CFile throws this as an exception carrying
    // ERROR_NEGATIVE_SEEK.
    file.Seek(-100, CFile::current);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_lOsError, LONG(ERROR_NEGATIVE_SEEK));
    e->Delete();
  }
  file.Close();
  EXPECT_EQ(file.m_hFile, CFile::hFileNull);
  EXPECT_EQ(nuxtest::ReadFile(Linux("Folder/New.bin")), "012345");

  // modeNoTruncate keeps what is there.
  CFile again(u"C:\\Folder\\New.bin", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
  // modeNoTruncate together with modeCreate opens the 6 existing bytes instead of emptying them.
  EXPECT_EQ(again.GetLength(), 6u);
  again.SeekToEnd();
  again.Write("!", 1);
  // Abort closes the file; the byte written before it stays on disk.
  again.Abort();
  again.Abort();  // a closed file aborts quietly
  EXPECT_EQ(nuxtest::ReadFile(Linux("Folder/New.bin")), "012345!");

  // A closed file and a file opened for reading refuse what they cannot do.
  try {
    // After Abort the object holds no file, so Read throws invalidFile.
    again.Read(buffer, 1);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::invalidFile);
    e->Delete();
  }
  // A file opened with modeRead alone refuses Write with accessDenied.
  CFile reader("C:\\Folder\\Existing.txt", CFile::modeRead);
  try {
    reader.Write("x", 1);
    ADD_FAILURE() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::accessDenied);
    e->Delete();
  }
}

TEST_F(CFileTest, StdioFileReadsAndWritesTextLines) {
  {
    // In text mode each "\n" is stored as "\r\n", and the wide ä is stored as the single byte
    // \xE4, as the expected content below shows.
    CStdioFile out(u"C:\\text.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    out.WriteString(u"Zeile \u00E4\n");
    out.WriteString("zweite\n");
    out.WriteString("ohne Ende");
  }
  // The lines take 9 bytes ("Zeile ä\r\n"), 8 ("zweite\r\n") and 9 ("ohne Ende"), 26 in all, the
  // length checked further down.
  EXPECT_EQ(nuxtest::ReadFile(Linux("text.txt")), "Zeile \xE4\r\nzweite\r\nohne Ende");

  CStdioFile in;
  // The name is given in upper case and still finds the file.
  ASSERT_TRUE(in.Open("C:\\TEXT.TXT", CFile::modeRead | CFile::shareDenyWrite));
  EXPECT_NE(in.m_hFile, CFile::hFileNull);
  CStringW wide;
  // Reading into CStringW drops the line end and widens \xE4 to U+00E4.
  ASSERT_TRUE(in.ReadString(wide));
  EXPECT_EQ(wide, CStringW(u"Zeile \u00E4"));
  char buffer[5];
  ASSERT_NE(in.ReadString(buffer, 5), nullptr);  // at most 4 characters
  EXPECT_STREQ(buffer, "zwei");
  // The read goes on in the middle of the line; text mode has already turned the CR LF into a lone
  // \n.
  ASSERT_NE(in.ReadString(buffer, 5), nullptr);
  EXPECT_STREQ(buffer, "te\n");  // the line end stays
  CStringA narrow;
  ASSERT_TRUE(in.ReadString(narrow));
  EXPECT_EQ(narrow, CStringA("ohne Ende"));
  // At end of file ReadString returns false and leaves the string empty.
  EXPECT_FALSE(in.ReadString(narrow));
  EXPECT_TRUE(narrow.IsEmpty());
  EXPECT_EQ(in.GetLength(), 26u);
  in.SeekToBegin();
  char16_t line[8];
  // "Zeile ä" is exactly 7 characters, so the limit stops the read before the line end is reached.
  ASSERT_NE(in.ReadString(line, 8), nullptr);  // at most 7 characters, widened
  EXPECT_EQ(std::u16string(line), u"Zeile \u00E4");
  in.SeekToBegin();
  // The narrow read keeps \xE4 as a single byte.
  ASSERT_TRUE(in.ReadString(narrow));
  EXPECT_EQ(narrow, CStringA("Zeile \xE4"));
  in.Close();
  EXPECT_EQ(in.m_hFile, CFile::hFileNull);

  // Binary mode leaves the CR in the line; modeNoTruncate appends.
  {
    // Without typeBinary the stream still writes "\n" as "\r\n", and the write lands after the
    // existing content.
    CStdioFile add(u"C:\\text.txt", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
    add.WriteString("\nmehr\n");
  }
  // Read in binary mode, only the "\n" ends the line, so the "\r" is kept in the string.
  CStdioFile binary(u"C:\\text.txt", CFile::modeRead | CFile::typeBinary);
  ASSERT_TRUE(binary.ReadString(narrow));
  EXPECT_EQ(narrow, CStringA("Zeile \xE4\r"));
  EXPECT_EQ(nuxtest::ReadFile(Linux("text.txt")), "Zeile \xE4\r\nzweite\r\nohne Ende\r\nmehr\r\n");
}

}  // namespace
