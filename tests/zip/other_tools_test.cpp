// Archives made by other tools, at test time: Info-ZIP's zip (with a password, from a pipe) and
// Python's zipfile (stored, deflated, comments, folders, UTF-8 names, zip64, other methods), each
// read through the nuxzip command and through a resource file, with its expected result.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "content/ResourceFile.h"
#include "fs/path.h"
#include "fs/root.h"
#include "zip_builder.h"
#include "zip_test_util.h"

namespace {

// Runs a shell command; its exit status, with standard output and error in *output.
int Shell(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = ::pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The command, run in the test's own platform root.
std::string Nuxzip() { return "NUX_PLATFORM_ROOT=" + Quote(nux::PlatformRoot()) + " " + NUXZIP_PROGRAM; }

const char kPassword[] = "QuietOwlsDance";  // the resource files' archive password

// Python that writes a.nux with zipfile; `body` uses the ZipFile z.
std::string Python(const std::string& body, const std::string& mode = "zipfile.ZIP_DEFLATED") {
  return "python3 - <<'END'\nimport zipfile\nwith zipfile.ZipFile('a.nux', 'w', " + mode + ") as z:\n" + body + "END\n";
}

struct Case {
  const char* what;
  std::string make;        // shell commands run in the case's folder; they write a.nux
  std::string entry;       // read through the resource file (Windows name inside the archive)
  std::string content;     // its expected bytes, when it reads
  int resourceError;       // the error code the resource file raises, 0 when it reads
  int testStatus;          // nuxzip -t's exit status
  std::string testOutput;  // a text nuxzip -t prints
};

std::string Text() {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "Sirius A und Sirius B, ";
  return text;
}

TEST(ArchivesFromOtherTools, ReadThroughTheCommandAndResourceFiles) {
  const std::string text = Text();
  const std::string write = "printf %s " + Quote(text) + " > sirius.htm && ";
  const Case cases[] = {
      {"Info-ZIP, deflated", write + "zip -q a.nux sirius.htm", "sirius.htm", text, 0, 0, "OK"},
      {"Info-ZIP with -P", write + "zip -q -P " + kPassword + " a.nux sirius.htm", "sirius.htm", text, 0, 0, "OK"},
      {"Info-ZIP, folders", "mkdir -p Html/Sub && " + write + "mv sirius.htm Html/Sub/ && zip -q -r a.nux Html",
       "Html\\Sub\\sirius.htm", text, 0, 0, "3 entries tested, 0 failed"},
      {"Info-ZIP from a pipe (zip64 end record)", "printf %s " + Quote(text) + " | zip -q - - > a.nux", "-", text, 0,
       0, "OK"},
      {"Info-ZIP from a pipe into a pipe (zip64 data descriptor)",
       "printf %s " + Quote(text) + " | zip -q - - | cat > a.nux", "-", text, 0, 0, "OK"},
      {"Python, stored", Python("  z.writestr('a.txt', 'stored text')\n", "zipfile.ZIP_STORED"), "a.txt",
       "stored text", 0, 0, "OK"},
      {"Python, deflated, comment and folder",
       Python("  z.comment = b'made by python'\n  z.writestr('dir/', '')\n  z.writestr('dir/b.txt', \"" + text + "\")\n"),
       "dir\\b.txt", text, 0, 0, "2 entries tested, 0 failed"},
      {"Python, UTF-8 name", Python("  z.writestr('Größe.txt', 'groß')\n"), "Größe.txt", "gro\xC3\x9F", 0, 0,
       "Größe.txt"},
      // Names in the archive match without case for A-Z only, whatever the file system does.
      {"Python, UTF-8 name asked with other capitals A-Z", Python("  z.writestr('Größe.txt', 'groß')\n"),
       "GRößE.TXT", "gro\xC3\x9F", 0, 0, "OK"},
      {"Python, UTF-8 name asked with another case of Ö", Python("  z.writestr('Größe.txt', 'groß')\n"),
       "GRÖßE.TXT", "<false>", 0, 0, "OK"},
      {"Python, Cyrillic name asked in capitals", Python("  z.writestr('при.txt', 'x')\n"), "ПРИ.TXT",
       "<false>", 0, 0, "OK"},
      {"Python, force_zip64",
       Python("  with z.open('big.txt', 'w', force_zip64=True) as f:\n    f.write(b'zip64 ' * 1000)\n"), "big.txt",
       [] {
         std::string s;
         for (int i = 0; i < 1000; ++i) s += "zip64 ";
         return s;
       }(),
       0, 0, "OK"},
      {"Python, every size and offset in zip64 fields",
       "python3 - <<'END'\nimport zipfile\nzipfile.ZIP64_LIMIT = 10\n"
       "with zipfile.ZipFile('a.nux', 'w', zipfile.ZIP_DEFLATED) as z:\n"
       "  z.writestr('first.txt', 'the first entry')\n  z.writestr('second.txt', 'the second entry')\nEND\n",
       "second.txt", "the second entry", 0, 0, "2 entries tested, 0 failed"},
      {"Python, bzip2", Python("  z.writestr('a.txt', 'bzip2 text')\n", "zipfile.ZIP_BZIP2"), "a.txt", "",
       CZipException::badZipFile, 1, "compression method 12 (bzip2) is not supported"},
      {"Python, LZMA", Python("  z.writestr('a.txt', 'lzma text')\n", "zipfile.ZIP_LZMA"), "a.txt", "",
       CZipException::badZipFile, 1, "compression method 14 (LZMA) is not supported"},
      {"not an archive", "printf 'PK but no archive' > a.nux", "a.txt", "", CZipException::cdirNotFound, 1,
       "error 116"},
      {"empty file", ": > a.nux", "a.txt", "", CZipException::cdirNotFound, 1, "error 116"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = nux::PlatformRoot() + "/drive_c/Case";
    ASSERT_EQ(Shell("rm -rf " + Quote(folder) + " && mkdir -p " + Quote(folder)), 0);
    std::string made;
    ASSERT_EQ(Shell("cd " + Quote(folder) + " && " + c.make, &made), 0) << made;

    std::string output;
    const std::string password = c.make.find(" -P ") != std::string::npos ? std::string(" -P ") + kPassword : "";
    EXPECT_EQ(Shell(Nuxzip() + password + " -t " + Quote(folder + "/a.nux"), &output),
              c.testStatus)
        << output;
    EXPECT_NE(output.find(c.testOutput), std::string::npos) << output;

    // The resource file finds the entry in "a.nux" for the path C:\Case\a\<entry>.
    CResourceFile file;
    const std::u16string path = u"C:\\Case\\a\\" + nux::FromUtf8(c.entry);
    std::string read;
    const int error = ziptest::ZipError([&] {
      if (!file.Open(path.c_str())) {
        read = "<no file>";
        return;
      }
      BYTE* data = nullptr;
      DWORD size = 0;
      if (!file.ReadAll(data, size)) {
        read = "<false>";
        return;
      }
      read.assign(reinterpret_cast<const char*>(data), size);
      free(data);
    });
    EXPECT_EQ(error, c.resourceError);
    if (c.resourceError == 0) {
      EXPECT_EQ(read, c.content);
    }
    file.Close(TRUE);
  }
}

TEST(ArchivesFromOtherTools, TheCommandListsAndExtractsSafely) {
  const std::string folder = nux::PlatformRoot() + "/drive_c/List";
  ASSERT_EQ(Shell("mkdir -p " + Quote(folder) + " && cd " + Quote(folder) + " && " +
                  Python("  z.writestr('Größe.txt', 'groß')\n  z.writestr('../escape.txt', 'out')\n"
                         "  z.writestr('dir/in.txt', 'in')\n")),
            0);
  std::string output;
  EXPECT_EQ(Shell(Nuxzip() + " -l " + Quote(folder + "/a.nux"), &output), 0);
  EXPECT_NE(output.find("deflated"), std::string::npos) << output;
  EXPECT_NE(output.find("Größe.txt"), std::string::npos) << output;
  EXPECT_NE(output.find("3 entries"), std::string::npos) << output;

  // A name that would leave the target folder is not extracted; the others are.
  ASSERT_EQ(Shell("mkdir -p " + Quote(folder + "/out") + " && printf old > " + Quote(folder + "/out/Größe.txt")), 0);
  EXPECT_EQ(Shell(Nuxzip() + " -x " + Quote(folder + "/a.nux") + " -d " + Quote(folder + "/out"),
                  &output),
            1);
  EXPECT_NE(output.find("would leave the target folder"), std::string::npos) << output;
  EXPECT_EQ(nuxtest::ReadFile(folder + "/out/Größe.txt"), "groß");
  EXPECT_EQ(nuxtest::ReadFile(folder + "/out/dir/in.txt"), "in");
  EXPECT_FALSE(std::filesystem::exists(folder + "/escape.txt"));

  // Named entries only, found as the engine finds them (without case, either separator).
  ASSERT_EQ(Shell("rm -rf " + Quote(folder + "/two")), 0);
  EXPECT_EQ(Shell(Nuxzip() + " -x " + Quote(folder + "/a.nux") + " DIR/IN.TXT -d " +
                      Quote(folder + "/two"),
                  &output),
            0)
      << output;
  EXPECT_EQ(nuxtest::ReadFile(folder + "/two/dir/in.txt"), "in");
  EXPECT_EQ(Shell(Nuxzip() + " -t " + Quote(folder + "/a.nux") + " none.txt", &output), 1);
  EXPECT_NE(output.find("no such entry"), std::string::npos);
  // A missing archive, or one in a missing folder, or a folder: said so with the path as given.
  for (const std::string& missing : {folder + "/missing.nux", folder + "/Nirgends/a.nux"}) {
    EXPECT_EQ(Shell(Nuxzip() + " -l " + Quote(missing), &output), 1);
    EXPECT_EQ(output, "nuxzip: " + missing + ": does not exist\n");
  }
  EXPECT_EQ(Shell(Nuxzip() + " -l " + Quote(folder), &output), 1);
  EXPECT_EQ(output, "nuxzip: " + folder + ": is a folder, not an archive\n");
}

// The modes of extracted files are the ones unzip gives, whatever the umask: the permissions an
// archive made on Unix records (never set-id or sticky), else read-write (read-only with the
// attribute) less the umask.
TEST(ArchivesFromOtherTools, ExtractedFilesGetTheModesUnzipGives) {
  const std::string folder = nux::PlatformRoot() + "/drive_c/Modes";
  ASSERT_EQ(Shell("mkdir -p " + Quote(folder + "/src") + " && cd " + Quote(folder) +
                  " && printf a > src/plain.txt && chmod 600 src/plain.txt"
                  " && printf b > src/run.sh && chmod 755 src/run.sh"
                  " && printf c > src/shared.txt && chmod 664 src/shared.txt"
                  " && (cd src && zip -q ../unix.nux plain.txt run.sh shared.txt) && " +
                  Python("  i = zipfile.ZipInfo('dos.txt'); i.create_system = 0; i.external_attr = 0x20\n"
                         "  z.writestr(i, 'd')\n"
                         "  i = zipfile.ZipInfo('ro.txt'); i.create_system = 0; i.external_attr = 0x21\n"
                         "  z.writestr(i, 'r')\n"
                         "  z.write('src/run.sh', 'py.sh')\n"
                         "  i = zipfile.ZipInfo('suid.sh'); i.external_attr = 0o106755 << 16\n"
                         "  z.writestr(i, 's')\n")),
            0);
  for (const char* umask : {"022", "077", "002"}) {
    SCOPED_TRACE(umask);
    std::string output;
    for (const char* tool : {"unzip", "nuxzip"}) {
      const std::string out = folder + "/" + tool + umask;
      const std::string run = std::string(tool) == "unzip" ? "unzip -q -o " : Nuxzip() + " -x ";
      for (const char* archive : {"/unix.nux", "/a.nux"}) {
        ASSERT_EQ(Shell("umask " + std::string(umask) + " && " + run + Quote(folder + archive) + " -d " + Quote(out),
                        &output),
                  0)
            << output;
      }
    }
    for (const char* name : {"plain.txt", "run.sh", "shared.txt", "dos.txt", "ro.txt", "py.sh", "suid.sh"}) {
      SCOPED_TRACE(name);
      struct stat byUnzip {}, byNuxzip {};
      ASSERT_EQ(::stat((folder + "/unzip" + umask + "/" + name).c_str(), &byUnzip), 0);
      ASSERT_EQ(::stat((folder + "/nuxzip" + umask + "/" + name).c_str(), &byNuxzip), 0);
      EXPECT_EQ(byNuxzip.st_mode & 07777, byUnzip.st_mode & 07777);
    }
  }
}

// An encrypted archive tested or extracted without a password says that one is needed, entry
// by entry, and writes nothing.
TEST(ArchivesFromOtherTools, EncryptedEntriesWithoutAPasswordAskForIt) {
  const std::string folder = nux::PlatformRoot() + "/drive_c/Locked";
  ASSERT_EQ(Shell("mkdir -p " + Quote(folder) + " && cd " + Quote(folder) +
                  " && printf 'Beteigeuze' > stern.txt && printf 'Übergröße' > mass.txt"
                  " && zip -q -P Geheim a.nux stern.txt mass.txt"),
            0);
  for (const char* mode : {" -t ", " -x "}) {
    SCOPED_TRACE(mode);
    std::string output;
    EXPECT_EQ(Shell(Nuxzip() + mode + Quote(folder + "/a.nux") + " -d " + Quote(folder + "/out"), &output), 1);
    EXPECT_NE(output.find("nuxzip: stern.txt: the entry is encrypted: a password is needed (-P PASSWORD)"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("nuxzip: mass.txt: the entry is encrypted"), std::string::npos) << output;
  }
  EXPECT_FALSE(std::filesystem::exists(folder + "/out/stern.txt"));
  std::string output;
  EXPECT_EQ(Shell(Nuxzip() + " -P Geheim -x " + Quote(folder + "/a.nux") + " -d " + Quote(folder + "/out"), &output), 0)
      << output;
  EXPECT_EQ(nuxtest::ReadFile(folder + "/out/mass.txt"), "Übergröße");
}

}  // namespace
