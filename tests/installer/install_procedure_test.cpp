// The whole install of a sample plug-in into a sample host, and each refusal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <map>
#include <mutex>

#include "HostSettings.h"
#include "InstallProcedure.h"
#include "InstalledFilesRegister.h"
#include "InstallJournal.h"
#include "KillPoint.h"
#include "base/codepage.h"
#include "PluginFilesCreator.h"
#include "Quillon.h"
#include "fs/fs.h"
#include "fs/path.h"
#include "installer_support.h"
#include "process/process.h"
#include "ui/window.h"

namespace {

// Records what the install procedure shows instead of drawing it, so tests can check the title,
// messages, progress and caret timing afterwards; a fresh FakeUi{} is assigned before each run
// that must start with no messages.
struct FakeUi : InstallUi {
  // Returns "text " plus the id, so an expectation such as "text 102" pins which resource string
  // the installer asked for without any real resource table.
  std::string LoadText(UINT id) override { return "text " + std::to_string(id); }
  void SetTitle(const std::string& t) override { title = t; }
  void ShowMessage(const std::string& text, const std::string& caption, InstallMessage kind) override {
    messages.push_back({text, caption, kind});
  }
  void SetProgressRange(int lower, int upper) override { range = {lower, upper}; }
  // Keeps each stepped name in order and adds the step to the position, so steps lists the files
  // the installer reached while position follows the bar.
  void StepProgress(const char* name, int step) override {
    steps.emplace_back(name);
    position += step;
  }
  // Sets the position to the width of the range, so after a range of 0 to 5 the position is 5
  // however many steps were taken.
  void FillProgress() override { position = range.second - range.first; }
  // Stores how many names had been stepped at that moment; 0 means the caret went before the first
  // file, and the -1 default means it was never hidden.
  void HideCaret() override { caretHiddenAtStep = static_cast<int>(steps.size()); }

  struct Message {
    std::string text, caption;
    InstallMessage kind;
  };
  std::string title;
  std::vector<Message> messages;
  std::pair<int, int> range{0, 0};
  std::vector<std::string> steps;
  int position = 0;
  int caretHiddenAtStep = -1;  // how many files were stepped when the caret was hidden
};

// Reads a file by its Windows path, byte for byte; an absent file yields "<missing>" rather than
// an empty string, so an empty file and a missing one stay apart.
std::string ReadWin(const std::string& path) {
  FILE* f = w32_fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
  std::fclose(f);
  return s;
}

// Writes the bytes whole in binary mode, so line ends and control bytes reach the disk unchanged;
// if the file cannot be opened, the calling test ends with the path in the report.
void WriteWin(const std::string& path, const std::string& bytes) {
  FILE* f = w32_fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Fixture holding a host folder, a plug-in folder with one sample plug-in, a fake UI and a
// recorder of started programs; looping tests call TearDown, clear both settings keys and call
// SetUp again so each case starts from the same state.
class InstallTest : public HostTest {
 public:
  void SetUp() override {
    HostTest::SetUp();
    quillon::SetModuleFolder("C:\\Plugin");
    // The string table holds the values the refusal cases alter: entry 1 holds 700, entry 5 holds
    // 1 and entry 15800 holds 1; changing 700 to 701 gives the version refusal, and changing 5's
    // value to 3 gives the edition refusal.
    WriteHost("SVStrings.txt", "1\t700\r\n5\t1\r\n15800\t1\r\n13250\tOld\r\n");
    WriteHost("data\\kart.dat", "old kart");
    WriteHost("data\\patched.dat", "base");
    WriteHost("menu.txt", "Tools\n30\tSettings\t0\n}\n}\n");
    // The register starts with the placeholder checksums 1 and 2 for the two files the plug-in
    // replaces, so a passing test proves the install wrote real checksums over them.
    WriteRegister(GetUniqueID("kesmor"), {{RegisterFileId("data\\kart.dat"), 1},
                                          {RegisterFileId("data\\patched.dat"), 2}});
    SetFile("files\\data\\kart.dat", "new kart");
    SetFile("files\\data\\sub\\new.dat", "brand new");
    SetFile("files\\data\\patched.dat", "+patch");
    // The list mixes the forms the parser must take: a plain name; one padded with spaces and a
    // tab before its copy mode; a comment line starting with "!"; an upper-case UPDATE; and a name
    // with no file in the plug-in, which must not create a host file.
    SetFile("files.txt", "data\\kart.dat\n  data\\sub\\new.dat \t copy \n! comment\ndata\\patched.dat\tUPDATE\ndata\\absent.dat\tupdate\n");
    // Holds the title, the line "1 2", version 700, plug-in id 7, six refusal messages closed by
    // "}", the pre-install program and its argument, the amount 10 that the disk cases vary, the
    // source folder and list, the patch tool, the plug-in record, then the menu and string-table
    // sections; each escaped \n in the third message becomes a line break when shown.
    setup_ =
        "132 0\nStar Atlas Plugin\n1 2\n700\n7\n"
        "m1\nm2\nm3 line\\nsecond\\nthird\nm4\nm5\nm6\n}\n"
        "pre.exe\nmedia\\pre.txt\n10\nfiles\nfiles.txt\npatch.exe\n"
        "media\\plugins.dat\nStar Atlas\n30\n}\n"
        "[ModifyMenu]\nmenu.txt\nTools\n30\tSettings\t0\n31\tAtlas\t0\n}\n}\n"
        "[ModifySVStrings]\nSVStrings.txt\n13250\tNew\n}\n";
    SetFile("pre.exe", "MZ pre-install program");
    SetFile("patch.exe", "MZ patch tool");
    // The plug-in's programs are Windows programs: the platform hands them to this runner, which
    // acts as the patch tool (output = target + patch).
    nux::process::SetWindowsProgramRunner([this](const nux::process::ProgramStart& start) -> DWORD {
      // The lock keeps the two recorded lists in step if programs are started from more than one
      // thread.
      std::lock_guard<std::mutex> guard(startedLock_);
      started_.push_back(nux::WideToAnsi(start.commandLine));
      shows_.push_back(start.showWindow);
      // The arguments leave out the program itself; for the patch tool they are -i, the patch in
      // the plug-in, the host target and the output path, which is why exactly four are required.
      const std::vector<std::string>& args = start.arguments;
      // The output is the target followed by the patch, so "base" and "+patch" give "base+patch";
      // with patchWorks_ false, no output is written and the installer is left to notice.
      if (start.windowsProgram == u"C:\\Plugin\\patch.exe" && patchWorks_ && args.size() == 4)
        WriteWin(args[3], ReadWin(args[2]) + ReadWin(args[1]));
      // Every program reports exit code 0, so a failure can only show as a missing or wrong output
      // file.
      return 0;
    });
    // Reports 1 GiB free (1 << 30 bytes), so the space check passes unless a case overrides it.
    nux::fs::SetFreeSpaceOverride(1ull << 30);
  }
  // Undoes every global hook that SetUp and the cases install; the null checks and resets make a
  // second call harmless, which matters because the looping tests call it before gtest's own call.
  void TearDown() override {
    if (hostProcess_ != nullptr) {
      // Terminates the child and waits for it, so its window is gone before the next case or test
      // looks for a host window.
      TerminateProcess(hostProcess_, 0);
      WaitForSingleObject(hostProcess_, INFINITE);
      CloseHandle(hostProcess_);
      hostProcess_ = nullptr;
    }
    if (hostWindow_ != nullptr) DestroyWindow(hostWindow_);
    hostWindow_ = nullptr;
    // Unregistering the class lets HostWindow register it again in a later case.
    UnregisterClassA(kHostWindowClass, nullptr);
    nux::fs::SetFreeSpaceOverride(std::nullopt);
    nux::process::testing::SetCpuidOverride({});
    SetHostRunningProbe({});
    HostTest::TearDown();
  }
  // Writes a file below the plug-in folder, creating its parent first; the parent is everything
  // before the last backslash, so "files\\data\\kart.dat" needs C:\Plugin\files\data.
  void SetFile(const std::string& relative, const std::string& bytes) {
    const std::string path = "C:\\Plugin\\" + relative;
    MakeDir(path.substr(0, path.find_last_of('\\')).c_str());
    WriteWin(path, bytes);
  }
  // The setup text is written just before each run, so a test may edit setup_ freely until then; 0
  // means success and -1 a refusal or failure that was reported.
  int Run() {
    SetFile("PluginInstaller.ini", setup_);
    return RunInstallProcedure(ui_);
  }
  // Every file of the host folder with its content.
  std::map<std::string, std::string> HostSnapshot() {
    std::map<std::string, std::string> files;
    // The whole map is compared before and after a refusal, so any added, removed or changed host
    // file fails the test.
    for (const std::string& path : FolderLister("C:\\Host", "*.*", false)) files[path] = ReadWin(path);
    return files;
  }

  // A window of the host's main-window class, as the running host shows it.
  static HWND HostWindow() {
    // The default window procedure is enough, since the installer only has to find a window of
    // this class.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = kHostWindowClass;
    RegisterClassA(&wc);
    // The title matches the one the child process is given in StartHostProcess, so both window
    // cases present the same window.
    return CreateWindowExA(0, kHostWindowClass, "Starvane 7", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  }

  // The host running as a process of its own, its main window shown.
  void StartHostProcess() {
    // The child is told to show a window of class SV7WindowClass titled "Starvane 7" and to mark
    // readiness with C:\host-ready; its handle is kept for TearDown to terminate.
    std::string line = "\"" + nux::fs::ToWindowsPathA(NUX_TEST_CHILD) +
                       "\" window SV7WindowClass \"Starvane 7\" 0 C:\\host-ready";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Only the process handle is needed, so the thread handle is closed at once.
    CloseHandle(pi.hThread);
    hostProcess_ = pi.hProcess;
    // Polls for the ready file up to 1000 times at 10 ms each, about 10 seconds, and the next
    // assertion fails the case if it never appeared.
    for (int i = 0; i < 1000 && GetFileAttributesA("C:\\host-ready") == INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
    ASSERT_NE(GetFileAttributesA("C:\\host-ready"), INVALID_FILE_ATTRIBUTES);
  }

  HANDLE hostProcess_ = nullptr;
  HWND hostWindow_ = nullptr;
  std::string setup_;
  FakeUi ui_;
  std::mutex startedLock_;
  std::vector<std::string> started_;
  std::vector<WORD> shows_;
  // Cleared by the test of a patch that writes nothing, so the runner leaves the output file
  // uncreated.
  bool patchWorks_ = true;
};

// A read-only host file is still replaced, as the kart.dat expectation after the run shows.
TEST_F(InstallTest, InstallsFilesRegisterListSectionsAndSettings) {
  SetFileAttributesA("C:\\Host\\data\\kart.dat", FILE_ATTRIBUTE_READONLY);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(ui_.title, "Star Atlas Plugin");
  EXPECT_EQ(ReadHost("data\\kart.dat"), "new kart");
  EXPECT_EQ(ReadHost("data\\sub\\new.dat"), "brand new");
  EXPECT_EQ(ReadHost("data\\patched.dat"), "base+patch");
  // The patch output written beside the target is gone after the install, and the listed name with
  // no source in the plug-in left no file behind.
  EXPECT_FALSE(HostExists("data\\patched.dat_patch"));
  EXPECT_FALSE(HostExists("data\\absent.dat"));

  // Two programs ran: first the pre-install program with its argument resolved into the host
  // folder, shown, then the patch tool, hidden.
  ASSERT_EQ(started_.size(), 2u);
  EXPECT_EQ(started_[0], "\"C:\\Plugin\\pre.exe\" \"C:\\Host\\media\\pre.txt\"");
  EXPECT_EQ(shows_, (std::vector<WORD>{SW_SHOW, SW_HIDE}));
  EXPECT_EQ(started_[1],
            "\"C:\\Plugin\\patch.exe\" -i \"C:\\Plugin\\files\\data\\patched.dat\" \"C:\\Host\\data\\patched.dat\" "
            "\"C:\\Host\\data\\patched.dat_patch\"");

  // Register: both registered files carry their new checksums, the rewritten host files were
  // added, and the tag is the edition's.
  int32_t tag = 0;
  // Also returns the register's tag through the pointer.
  const auto pairs = ReadRegisterPairs(&tag);
  EXPECT_EQ(tag, GetUniqueID("kesmor"));
  // Building a map and comparing its size with the list proves that no file id appears twice in
  // the register.
  std::map<int32_t, uint32_t> sums(pairs.begin(), pairs.end());
  EXPECT_EQ(sums.size(), pairs.size());
  EXPECT_EQ(sums[RegisterFileId("data\\kart.dat")], Checksum("new kart"));
  EXPECT_EQ(sums[RegisterFileId("data\\patched.dat")], Checksum("base+patch"));
  EXPECT_EQ(sums[RegisterFileId("media\\plugins.dat")], Checksum(ReadHost("media\\plugins.dat")));
  EXPECT_EQ(sums[RegisterFileId("menu.txt")], Checksum(ReadHost("menu.txt")));
  // The string table is looked up as "svstrings.txt" while the file on disk is SVStrings.txt, so
  // ids ignore letter case.
  EXPECT_EQ(sums[RegisterFileId("svstrings.txt")], Checksum(ReadHost("SVStrings.txt")));
  // A file the plug-in only copies, with no pair before the install, is not added to the register.
  EXPECT_EQ(sums.count(RegisterFileId("data\\sub\\new.dat")), 0u);

  std::string record = ReadHost("media\\plugins.dat");
  // The plug-in record is stored scrambled; ScrambleLine turns it back into the plug-in id, the
  // name and the 30 from the setup.
  PluginFilesCreator::ScrambleLine(record);
  EXPECT_EQ(record, "7\nStar Atlas\n30\n");
  // A popup the host has keeps its items; the plug-in's command ids switch its items on.
  EXPECT_EQ(ReadHost("menu.txt"), "Tools\r\n30\tSettings\t1\r\n}\r\n}\r\n");
  // Entry 13250 takes the new value from the setup section, and the file is written back with CR
  // LF line ends.
  EXPECT_EQ(ReadHost("SVStrings.txt"), "1\t700\r\n5\t1\r\n15800\t1\r\n13250\tNew\r\n");

  std::string value;
  ASSERT_TRUE(GetSetting(true, "Plugins", value));
  // The recorded plug-in list gains " 7", the id from the setup, with a leading space.
  EXPECT_EQ(value, " 7");
  ASSERT_TRUE(GetSetting(false, "StartPlugins", value));
  EXPECT_EQ(value, "1");

  // The five lines of the list, the comment line included, make the range 0 to 5, while only the
  // four file names are stepped; FillProgress brings the position to 5 at the end.
  EXPECT_EQ(ui_.range, std::make_pair(0, 5));
  EXPECT_EQ(ui_.steps, (std::vector<std::string>{"data\\kart.dat", "data\\sub\\new.dat", "data\\patched.dat",
                                                 "data\\absent.dat"}));
  EXPECT_EQ(ui_.position, 5);  // full, although the comment line was counted
  ASSERT_EQ(ui_.messages.size(), 1u);
  // A single closing message, informational, made of resource texts 102 and 103.
  EXPECT_EQ(ui_.messages[0].text, "text 102");
  EXPECT_EQ(ui_.messages[0].caption, "text 103");
  EXPECT_EQ(ui_.messages[0].kind, InstallMessage::kInformation);
}

// Each case arranges one cause of refusal in a freshly set-up fixture, then checks the single
// error message, its caption taken from the setup title, and that host files and both settings are
// as before.
TEST_F(InstallTest, RefusalsShowTheirMessageAndChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(InstallTest&)> arrange;
    std::string text;
  };
  // A case named with a negative number expects the setup message of that index, m1 for -1 through
  // m6 for -6, with a line break appended; processor and disk refusals use resource texts 105 and
  // 106, and (10 << 20) - 1 is one byte under 10 MiB.
  const std::vector<Case> cases = {
      {"processor",
       [](InstallTest&) {
         // Edits what CPUID leaf 1 reports, clearing bit 26 of info[3] and bit 0 of info[2]; the
         // installer then refuses with resource text 105.
         nux::process::testing::SetCpuidOverride([](int leaf, int info[4]) {
           if (leaf == 1) {
             info[3] &= ~(1 << 26);
             info[2] &= ~1;
           }
         });
       },
       "text 105"},
      {"-1 work folder", [](InstallTest& t) { t.DeleteSettingsKey(true); }, "m1\n"},
      {"-6 installed", [](InstallTest& t) { t.SetSetting(true, "Plugins", "3,7"); }, "m6\n"},
      {"-3 version", [](InstallTest& t) { t.WriteHost("SVStrings.txt", "1\t701\r\n5\t1\r\n15800\t1\r\n"); },
       "m3 line\nsecond\nthird\n"},
      {"-4 edition", [](InstallTest& t) { t.WriteHost("SVStrings.txt", "1\t700\r\n5\t3\r\n15800\t1\r\n"); }, "m4\n"},
      {"-2 entry 15800", [](InstallTest& t) { t.WriteHost("SVStrings.txt", "1\t700\r\n5\t2\r\n15800\tx\r\n"); },
       "m2\n"},
      {"-5 host running", [](InstallTest&) { SetHostRunningProbe([] { return true; }); }, "m5\n"},
      {"-5 host window", [](InstallTest& t) { t.hostWindow_ = HostWindow(); }, "m5\n"},
      {"-5 host window of another process", [](InstallTest& t) { t.StartHostProcess(); }, "m5\n"},
      {"disk space", [](InstallTest&) { nux::fs::SetFreeSpaceOverride((10ull << 20) - 1); }, "text 106"},
      {"disk space over 4 GiB",
       [](InstallTest& t) {
         // Turns the amount 10 into 4096, which is refused against the 1 GiB reported free with
         // text 106 as well.
         const size_t at = t.setup_.find("\n10\n");
         t.setup_.replace(at, 4, "\n4096\n");
       },
       "text 106"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // TearDown first removes the hooks and windows of the previous case, then both settings keys
    // are deleted so SetUp recreates them from scratch.
    TearDown();
    DeleteSettingsKey(true);
    DeleteSettingsKey(false);
    SetUp();
    // Clears the messages and steps of the previous case; started_ is cleared too, while shows_ is
    // not checked here.
    ui_ = FakeUi{};
    started_.clear();
    c.arrange(*this);
    // The snapshot and Plugins are read after arranging, so a case's own changes count as the
    // starting state.
    const auto before = HostSnapshot();
    std::string pluginsBefore;
    const bool hadPlugins = GetSetting(true, "Plugins", pluginsBefore);
    // Every refusal returns -1, the processor and disk-space ones included.
    EXPECT_EQ(Run(), -1);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, c.text);
    EXPECT_EQ(ui_.messages[0].caption, "Star Atlas Plugin");
    EXPECT_EQ(ui_.messages[0].kind, InstallMessage::kError);
    EXPECT_EQ(HostSnapshot(), before);
    std::string value;
    EXPECT_EQ(GetSetting(true, "Plugins", value), hadPlugins);
    // A refused install never writes StartPlugins.
    EXPECT_FALSE(GetSetting(false, "StartPlugins", value));
  }
}

// With the message block cut to one line, only result -1 has a message of its own; the other
// results fall back to the installer's built-in reasons.
TEST_F(InstallTest, FewerMessagesThanTheRefusalNeedsShowTheInstallersOwnReason) {
  // Everything from "m1\n" up to the "}\n" that closes the message block is replaced by "only\n",
  // and the "}" itself is kept.
  const size_t from = setup_.find("m1\n");
  const size_t to = setup_.find("}\n", from);
  setup_.replace(from, to - from, "only\n");
  const struct {
    const char* what;
    std::function<void(InstallTest&)> arrange;
    std::string text;
  } cases[] = {
      {"-1 has its message", [](InstallTest& t) { t.DeleteSettingsKey(true); }, "only\n"},
      {"-6 installed", [](InstallTest& t) { t.SetSetting(true, "Plugins", "7"); },
       "Dieses Plugin ist bereits installiert.\n"},
      {"-5 host running", [](InstallTest&) { SetHostRunningProbe([] { return true; }); },
       "Dieses Plugin kann nicht installiert werden. Bitte beenden Sie erst Starvane 7.\n"},
      {"-3 version", [](InstallTest& t) { t.WriteHost("SVStrings.txt", "1\t701\r\n5\t1\r\n15800\t1\r\n"); },
       "Dieses Plugin kann nicht installiert werden. Es passt nicht zu dieser Version von Starvane 7.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // There is no TearDown here: each case resets the probe, the work folder, the plug-in list and
    // the string table itself, which is all the previous case changed.
    SetHostRunningProbe({});
    SetSetting(true, "WorkDir", "C:\\Host");
    SetSetting(true, "Plugins", "");
    WriteHost("SVStrings.txt", "1\t700\r\n5\t1\r\n15800\t1\r\n");
    ui_ = FakeUi{};
    c.arrange(*this);
    EXPECT_EQ(Run(), -1);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, c.text);
  }
  // Every result from -6 to -1 has a non-empty built-in reason, including results with no case
  // above.
  for (int result = -6; result <= -1; ++result) EXPECT_STRNE(RefusalReason(result), "") << result;
}

// media\files.dat is the register; once it is read-only, the install stops with an error naming it
// before any host file or setting changes.
TEST_F(InstallTest, ReadOnlyRegisterEndsTheInstallBeforeAnythingChanges) {
  ASSERT_TRUE(SetFileAttributesA("C:\\Host\\media\\files.dat", FILE_ATTRIBUTE_READONLY));
  const auto before = HostSnapshot();
  EXPECT_EQ(Run(), -1);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text,
            "Die Datei C:\\Host\\media\\files.dat kann nicht ge\xE4ndert werden. Das Plugin wurde nicht installiert.");
  EXPECT_EQ(ui_.messages[0].kind, InstallMessage::kError);
  EXPECT_EQ(HostSnapshot(), before);
  std::string value;
  EXPECT_FALSE(GetSetting(true, "Plugins", value));
  EXPECT_FALSE(GetSetting(false, "StartPlugins", value));
  // Writable again, the same install goes through.
  SetFileAttributesA("C:\\Host\\media\\files.dat", FILE_ATTRIBUTE_NORMAL);
  ui_ = FakeUi{};
  EXPECT_EQ(Run(), 0);
}

// A "." part names the file the file system reaches: the register's pair of that file is the one
// that changes, and no pair is added under another id.
TEST_F(InstallTest, DotPartsInNamesReachTheRegisteredFile) {
  // The names mix ".\" parts and forward slashes; each must reach the same file and register id as
  // its plain form.
  SetFile("files.txt", "data\\.\\kart.dat\n.\\data\\sub\\new.dat\n./data/./patched.dat\tupdate\n");
  // The replaced span of 22 characters is "[ModifyMenu]\n" (13) followed by "menu.txt\n" (9).
  setup_.replace(setup_.find("[ModifyMenu]\nmenu.txt\n"), 22, "[ModifyMenu]\n.\\menu.txt\n");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(ReadHost("data\\kart.dat"), "new kart");
  EXPECT_EQ(ReadHost("data\\patched.dat"), "base+patch");
  // The steps carry the names with the dot parts removed and with backslashes only.
  EXPECT_EQ(ui_.steps, (std::vector<std::string>{"data\\kart.dat", "data\\sub\\new.dat", "data\\patched.dat"}));
  const auto pairs = ReadRegisterPairs();
  std::map<int32_t, uint32_t> sums(pairs.begin(), pairs.end());
  EXPECT_EQ(sums.size(), pairs.size());
  // The register holds exactly the five pairs of the plain names: no pair was added under a dotted
  // id, and new.dat, which is only copied, has none.
  EXPECT_EQ(sums, (std::map<int32_t, uint32_t>{
                      {RegisterFileId("data\\kart.dat"), Checksum("new kart")},
                      {RegisterFileId("data\\patched.dat"), Checksum("base+patch")},
                      {RegisterFileId("media\\plugins.dat"), Checksum(ReadHost("media\\plugins.dat"))},
                      {RegisterFileId("menu.txt"), Checksum(ReadHost("menu.txt"))},
                      {RegisterFileId("svstrings.txt"), Checksum(ReadHost("SVStrings.txt"))},
                  }));
  EXPECT_EQ(RegisterFileId("data\\.\\kart.dat"), RegisterFileId("data\\kart.dat"));
  // Ids also ignore letter case and treat "/" like "\".
  EXPECT_EQ(RegisterFileId(".\\Data/KART.dat"), RegisterFileId("data\\kart.dat"));
}

// A toolbar file the installer cannot read is left as it is, and the closing message says so.
TEST_F(InstallTest, DamagedToolbarFileIsNamedInTheClosingMessage) {
  // Adds a toolbar section for toolbar.dat; the file written next is one the installer cannot
  // read.
  setup_ += "[ModifyToolbar]\ntoolbar.dat\nAtlas\n1\n1 2 3\n0\n0\n-31\n}\n";
  const std::string damaged = std::string("\x01\0\0\0\x07\0\0\0", 8) + "1234567";  // a record of size 7
  WriteHost("toolbar.dat", damaged);
  ASSERT_EQ(Run(), 0);
  // The file is unchanged, byte for byte.
  EXPECT_EQ(ReadHost("toolbar.dat"), damaged);
  ASSERT_EQ(ui_.messages.size(), 1u);
  // The warning follows the closing text 102 on a new line and names the file in lower case; the
  // install still returns 0 and records plug-in 7.
  EXPECT_EQ(ui_.messages[0].text, "text 102\nDie Datei c:\\host\\toolbar.dat ist besch\xE4" "digt. Die Schaltfl\xE4"
                                  "chen des Plugins fehlen in der Symbolleiste.");
  EXPECT_EQ(ui_.messages[0].kind, InstallMessage::kWarning);
  std::string value;
  ASSERT_TRUE(GetSetting(true, "Plugins", value));
  EXPECT_EQ(value, " 7");
}

TEST_F(InstallTest, PatchThatWritesNothingLeavesTheTargetAndHalts) {
  patchWorks_ = false;
  // The missing output ends the run with a HaltError rather than a -1 result.
  EXPECT_THROW(Run(), HaltError);
  EXPECT_EQ(ReadHost("data\\patched.dat"), "base");
  EXPECT_EQ(ReadHost("data\\kart.dat"), "new kart");  // files handled before stay installed
  std::string value;
  EXPECT_FALSE(GetSetting(true, "Plugins", value));
}

TEST_F(InstallTest, FailedCopyHaltsAndRecordsNothing) {
  // The second name has no file in the plug-in folder, so its copy fails after kart.dat was
  // already copied.
  SetFile("files.txt", "data\\kart.dat\ndata\\not_in_plugin.dat\n");
  try {
    Run();
    FAIL();
  } catch (const HaltError& e) {
    // The halt text is a fixed English one, not a resource string.
    EXPECT_STREQ(e.what(), "Unexpected error. Please, check disk");
  }
  EXPECT_EQ(ReadHost("data\\kart.dat"), "new kart");
  std::string value;
  EXPECT_FALSE(GetSetting(true, "Plugins", value));
  // The run stopped before the plug-in record was written, so neither plugins.dat nor the setting
  // exists.
  EXPECT_FALSE(HostExists("media\\plugins.dat"));
}

// An install stopped after its patch was applied (here by a file missing from the plug-in): the
// run after it copies again but never patches the patched file a second time, and the register
// matches both times.
TEST_F(InstallTest, RunAfterAStoppedInstallNeverPatchesTwice) {
  // The patched file comes first, so its patch is applied and registered before the missing file
  // halts the run.
  SetFile("files.txt", "data\\patched.dat\tupdate\ndata\\not_in_plugin.dat\n");
  EXPECT_THROW(Run(), HaltError);
  EXPECT_EQ(ReadHost("data\\patched.dat"), "base+patch");
  // Reads the register afresh on each call into a map keyed by file id.
  auto sums = [this] {
    const auto pairs = ReadRegisterPairs();
    return std::map<int32_t, uint32_t>(pairs.begin(), pairs.end());
  };
  EXPECT_EQ(sums()[RegisterFileId("data\\patched.dat")], Checksum("base+patch"));
  // The second list patches the same file again and copies kart.dat; a second patch would have
  // made the file "base+patch+patch".
  SetFile("files.txt", "data\\patched.dat\tupdate\ndata\\kart.dat\n");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(ReadHost("data\\patched.dat"), "base+patch");
  EXPECT_EQ(sums()[RegisterFileId("data\\patched.dat")], Checksum("base+patch"));
  EXPECT_FALSE(HostExists("media\\files.dat.journal"));  // finished: nothing left to remember
}

// An empty list steps nothing; the range is then 0 to 100 instead of 0 to 0, and FillProgress
// brings the position to 100.
TEST_F(InstallTest, EmptyFileListStillInstallsWithRange100) {
  SetFile("files.txt", "");
  // Cutting at "[ModifyMenu]" drops both sections, so menu.txt keeps its LF line ends untouched.
  setup_ = setup_.substr(0, setup_.find("[ModifyMenu]"));
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(ui_.range, std::make_pair(0, 100));
  EXPECT_EQ(ui_.position, 100);
  EXPECT_EQ(ReadHost("menu.txt"), "Tools\n30\tSettings\t0\n}\n}\n");
}

// Every file below drive C: with its content.
std::map<std::string, std::string> DriveSnapshot() {
  std::map<std::string, std::string> files;
  // Used where a bad name could write outside the host folder, so files anywhere below C: count.
  for (const std::string& path : FolderLister("C:\\", "*.*", false)) files[path] = ReadWin(path);
  return files;
}

// Each case puts into the file list or the setup one name that reaches outside its folder; the run
// must halt with "Bad file name " before writing anything on drive C: or recording the plug-in.
TEST_F(InstallTest, NamesReachingOutsideTheirFolderStopTheInstallBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::string from;  // replaced in the setup file, or in the file list when it starts with "files.txt:"
    std::string to;
  } cases[] = {
      {"list name climbs", "files.txt:data\\kart.dat\n", "data\\kart.dat\n..\\escaped.dat\n"},
      {"list name climbs inside", "files.txt:data\\kart.dat\n", "data\\kart.dat\ndata\\..\\..\\escaped.dat\n"},
      {"list name absolute", "files.txt:data\\kart.dat\n", "data\\kart.dat\n\\escaped.dat\n"},
      {"list name on a drive", "files.txt:data\\kart.dat\n", "data\\kart.dat\nC:\\escaped.dat\n"},
      {"list name on another drive", "files.txt:data\\kart.dat\n", "data\\kart.dat\nD:escaped.dat\n"},
      {"list name a device", "files.txt:data\\kart.dat\n", "data\\kart.dat\ndata\\NUL.dat\n"},
      {"list name with slashes", "files.txt:data\\kart.dat\n", "data\\kart.dat\ndata/../../escaped.dat\n"},
      {"list name ending in a dot", "files.txt:data\\kart.dat\n", "data\\kart.dat\ndata\\escaped.dat.\n"},
      {"list name of dots only", "files.txt:data\\kart.dat\n", "data\\kart.dat\n.\\.\n"},
      {"section target of dots only", "[ModifyMenu]\nmenu.txt\n", "[ModifyMenu]\n.\n"},
      {"section target climbs", "[ModifyMenu]\nmenu.txt\n", "[ModifyMenu]\n..\\menu_out.txt\n"},
      {"string table elsewhere", "[ModifySVStrings]\nSVStrings.txt\n", "[ModifySVStrings]\nC:\\Windows\\SVStrings.txt\n"},
      {"plug-in list climbs", "media\\plugins.dat\n", "..\\plugins.dat\n"},
      {"source folder climbs", "\nfiles\nfiles.txt\n", "\n..\\Other\nfiles.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    DeleteSettingsKey(true);
    DeleteSettingsKey(false);
    SetUp();
    // "files.txt:" is ten characters long; the rest of from is looked up and replaced in the
    // plug-in's file list.
    if (c.from.rfind("files.txt:", 0) == 0) {
      std::string list = ReadWin("C:\\Plugin\\files.txt");
      const std::string from = c.from.substr(10);
      list.replace(list.find(from), from.size(), c.to);
      SetFile("files.txt", list);
    } else {
      setup_.replace(setup_.find(c.from), c.from.size(), c.to);
    }
    // The setup is written here because the procedure is called directly below instead of through
    // Run.
    SetFile("PluginInstaller.ini", setup_);
    // The snapshot is taken after both files are written, so only what the procedure does is
    // compared.
    const auto before = DriveSnapshot();
    try {
      RunInstallProcedure(ui_);
      ADD_FAILURE() << "installed";
    } catch (const HaltError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Bad file name ", 0), 0u) << e.what();
    }
    EXPECT_EQ(DriveSnapshot(), before);
    std::string value;
    EXPECT_FALSE(GetSetting(true, "Plugins", value));
    // No pair was added under the escaped name's id.
    for (const auto& [id, sum] : ReadRegisterPairs()) EXPECT_NE(id, RegisterFileId("..\\escaped.dat"));
  }
}

// Each of the five host files the install rewrites is made read-only in turn; the run must end
// with -1 and one error message naming the file's full path, leaving the file and both settings
// unchanged.
TEST_F(InstallTest, HostFileThatCannotBeRewrittenEndsTheInstallNamingIt) {
  for (const char* file : {"menu.txt", "SVStrings.txt", "accel.txt", "panorams.ini", "media\\plugins.dat"}) {
    SCOPED_TRACE(file);
    TearDown();
    DeleteSettingsKey(true);
    DeleteSettingsKey(false);
    SetUp();
    ui_ = FakeUi{};
    // Adds accelerator and panorama sections so accel.txt and panorams.ini are rewritten as well,
    // and gives plugins.dat an empty file that can be made read-only.
    setup_ += "[ModifyAccelerators]\naccel.txt\n1\tCtrl+K\n}\n[ModifyPanoramsIni]\npanorams.ini\n[Kart]\n}\n";
    WriteHost("accel.txt", "0\tCtrl+A\r\n");
    WriteHost("panorams.ini", "[Old]\r\n");
    WriteHost("media\\plugins.dat", "");
    const std::string path = std::string(kWork) + file;
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string content = ReadHost(file);
    EXPECT_EQ(Run(), -1);
    // On failure, the last message is printed to show what was shown instead.
    ASSERT_EQ(ui_.messages.size(), 1u) << ui_.messages.back().text;
    std::string shown = ui_.messages[0].text;
    std::string named = path;
    // Both texts are lower-cased before the search, since the message may name the path in another
    // case, as the toolbar warning does with c:\host.
    for (std::string* text : {&shown, &named})
      for (char& ch : *text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(shown.find(named), std::string::npos) << ui_.messages[0].text;
    EXPECT_EQ(ui_.messages[0].kind, InstallMessage::kError);
    EXPECT_EQ(ReadHost(file), content);
    std::string value;
    EXPECT_FALSE(GetSetting(true, "Plugins", value));
    EXPECT_FALSE(GetSetting(false, "StartPlugins", value));
    // The attribute is cleared so TearDown and the next case can remove or rewrite the file.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// Whatever line end the host files use (CR LF, LF or a CR alone), every line is kept and the file
// is written back with CR LF; no byte is dropped, a Ctrl-Z included.
TEST_F(InstallTest, HostFilesKeepEveryByteAndEveryLineWhateverTheirLineEnds) {
  struct Case {
    const char* what;
    const char* end;  // the line end the host's files use
  } cases[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"CR alone", "\r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    DeleteSettingsKey(true);
    DeleteSettingsKey(false);
    SetUp();
    ui_ = FakeUi{};
    setup_ += "[ModifyPanoramsIni]\npanorams.ini\n[Kart]\nfile=kart.pan\n}\n";
    const std::string e = c.end;
    // A Ctrl-Z in the middle of the string table and of the panorama settings is an ordinary byte.
    WriteHost("SVStrings.txt", "1\t700" + e + "5\t1" + e + "15800\t1" + e + "13250\tOld" + e + "\x1A" + e +
                                   "20000\tkept" + e + "20001\talso kept" + e);
    WriteHost("panorams.ini", "[Sky]" + e + "a=\x1A" + e + "[Moon]" + e + "b=2" + e);
    // 32 is not in the setup's menu section, so its line keeps flag 1 while 30 is switched to 1.
    WriteHost("menu.txt", "Tools" + e + "30\tSettings\t0" + e + "32\tKept\t1" + e + "}" + e + "}" + e);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(ReadHost("SVStrings.txt"),
              "1\t700\r\n5\t1\r\n15800\t1\r\n13250\tNew\r\n\x1A\r\n20000\tkept\r\n20001\talso kept\r\n");
    // The new [Kart] section is appended after the sections that were already there.
    EXPECT_EQ(ReadHost("panorams.ini"), "[Sky]\r\na=\x1A\r\n[Moon]\r\nb=2\r\n[Kart]\r\nfile=kart.pan\r\n");
    EXPECT_EQ(ReadHost("menu.txt"), "Tools\r\n30\tSettings\t1\r\n32\tKept\t1\r\n}\r\n}\r\n");
  }
}

// A UTF-8 byte order mark before the setup or the list is skipped; a setup that is empty, only a
// mark, or only blanks and a comment halts with the "is empty" text naming the setup path.
TEST_F(InstallTest, ByteOrderMarksAreSkippedAndAnEmptySetupSaysSo) {
  SetFile("files.txt", "\xEF\xBB\xBF" "data\\kart.dat\n");
  setup_ = "\xEF\xBB\xBF" + setup_;
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(ReadHost("data\\kart.dat"), "new kart");
  // Only the one name is stepped, so the mark was not taken as part of it.
  EXPECT_EQ(ui_.steps, (std::vector<std::string>{"data\\kart.dat"}));
  for (const std::string& blank : {std::string(), std::string("\xEF\xBB\xBF"), std::string("  \r\n\t\n! only a comment\n")}) {
    setup_ = blank;
    try {
      Run();
      ADD_FAILURE() << "ran";
    } catch (const HaltError& e) {
      EXPECT_STREQ(e.what(), "File C:\\Plugin\\PluginInstaller.ini is empty\n");
    }
  }
}

// Leftover temporaries of a copy (".nuxcopy-" prefix) and of a rewrite (".~new" suffix) are
// removed by the run, and the caret is hidden with zero files stepped.
TEST_F(InstallTest, CaretIsHiddenBeforeTheFirstFileAndLeftoversOfAnInterruptedRunGo) {
  WriteHost("data\\.nuxcopy-Ab12Cd", "half a copy");
  WriteHost("menu.txt.~new", "half a menu");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(ui_.caretHiddenAtStep, 0);
  EXPECT_FALSE(HostExists("data\\.nuxcopy-Ab12Cd"));
  EXPECT_FALSE(HostExists("menu.txt.~new"));
}

TEST_F(InstallTest, ATemporaryOfACopyAtWorkIsNoLeftover) {
  // Another program copying into the host folder holds its temporary until it is renamed into
  // place: the install leaves it alone, and removes only the one nobody holds.
  WriteHost("data\\.nuxcopy-Live01", "a copy at work");
  WriteHost("data\\.nuxcopy-Dead01", "half a copy");
  // The exclusive flock marks the temporary as held for the whole run; O_CLOEXEC keeps the
  // descriptor from passing to programs the process starts.
  const int held = ::open(HostLinux("data\\.nuxcopy-Live01").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(HostExists("data\\.nuxcopy-Live01"));
  EXPECT_FALSE(HostExists("data\\.nuxcopy-Dead01"));
  ::close(held);
}

// A run stopped after its accelerator lines were written, then run again, adds no line twice; a
// later install of the same plug-in does add the lines again.
TEST_F(InstallTest, RunAgainAfterAnInterruptionAppendsNothingTwice) {
  setup_ += "[ModifyAccelerators]\naccel.txt\n1\tCtrl+K\n2\tCtrl+L\n}\n[ModifyPanoramsIni]\npanorams.ini\n[Kart]\nfile=k\n}\n";
  WriteHost("accel.txt", "0\tCtrl+A\r\n");
  WriteHost("panorams.ini", "[Old]\r\n");
  SetFile("files.txt", "data\\kart.dat\ndata\\sub\\new.dat\n");
  // The first run stops unrecorded once its accelerator lines are in: the register cannot take
  // their checksum.
  SetInstallerWriteFault([&](const char* what) {
    // The fault hits only register-pair writes, and only once accel.txt holds the second new line,
    // so that file is complete while panorams.ini is not yet touched.
    return std::string(what) == "register pair" && ReadHost("accel.txt").find("2\tCtrl+L") != std::string::npos;
  });
  // The failed register write returns -1 rather than halting.
  EXPECT_EQ(Run(), -1);
  SetInstallerWriteFault({});
  EXPECT_EQ(ReadHost("accel.txt"), "0\tCtrl+A\r\n1\tCtrl+K\r\n2\tCtrl+L\r\n");
  EXPECT_EQ(ReadHost("panorams.ini"), "[Old]\r\n");
  std::string value;
  EXPECT_FALSE(GetSetting(true, "Plugins", value));
  ui_ = FakeUi{};
  // The rerun finishes what was left (the plug-in record and the panorama section) without
  // repeating the accelerator lines.
  ASSERT_EQ(Run(), 0);
  std::string record = ReadHost("media\\plugins.dat");
  PluginFilesCreator::ScrambleLine(record);
  EXPECT_EQ(record, "7\nStar Atlas\n30\n");
  EXPECT_EQ(ReadHost("accel.txt"), "0\tCtrl+A\r\n1\tCtrl+K\r\n2\tCtrl+L\r\n");
  EXPECT_EQ(ReadHost("panorams.ini"), "[Old]\r\n[Kart]\r\nfile=k\r\n");
  EXPECT_FALSE(HostExists("media\\files.dat.journal"));
  // A later install finds the same lines in the files (as another plug-in may have put them
  // there) and adds its own all the same; so it does where they only partly match.
  SetSetting(true, "Plugins", "");
  ui_ = FakeUi{};
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(ReadHost("accel.txt"), "0\tCtrl+A\r\n1\tCtrl+K\r\n2\tCtrl+L\r\n1\tCtrl+K\r\n2\tCtrl+L\r\n");
  EXPECT_EQ(ReadHost("panorams.ini"), "[Old]\r\n[Kart]\r\nfile=k\r\n[Kart]\r\nfile=k\r\n");
  // Only the first of the two lines is present now; the run still appends both, so the file ends
  // up with two "1\tCtrl+K" lines.
  WriteHost("accel.txt", "0\tCtrl+A\r\n1\tCtrl+K\r\n");
  SetSetting(true, "Plugins", "");
  ui_ = FakeUi{};
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(ReadHost("accel.txt"), "0\tCtrl+A\r\n1\tCtrl+K\r\n1\tCtrl+K\r\n2\tCtrl+L\r\n");
}

// Every pair of a host file in the register holds the checksum of the file as it is on disk.
void ExpectRegisterAgreesWithDisk(InstallTest& test) {
  // For each listed host file that exists, every pair carrying its id must hold the checksum of
  // the file's current bytes; a file without a pair passes.
  const auto pairs = test.ReadRegisterPairs();
  for (const char* name : {"data\\kart.dat", "data\\patched.dat", "menu.txt", "SVStrings.txt", "media\\plugins.dat",
                           "accel.txt", "toolbar.dat"}) {
    SCOPED_TRACE(name);
    if (!test.HostExists(name)) continue;
    for (const auto& [id, sum] : pairs) {
      if (id == RegisterFileId(name)) {
        EXPECT_EQ(sum, HostTest::Checksum(test.ReadHost(name)));
      }
    }
  }
}

// The register written to, or read before, each of its writes fails from then on (a full disk,
// an I/O error): the install stops unrecorded naming the register, and what it could not store
// stays in the journal for the next run, which puts the register right.
TEST_F(InstallTest, RegisterThatCannotBeWrittenStopsTheInstallNamingIt) {
  // For each kind, the fault starts at the first, second and later calls of that kind in turn and
  // lasts for the rest of the run, until the count exceeds the calls a full install makes and the
  // install succeeds.
  for (const char* kind : {"register pair", "register read"}) {
    int failing = 1;
    for (; failing < 20; ++failing) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(failing));
      TearDown();
      DeleteSettingsKey(true);
      DeleteSettingsKey(false);
      SetUp();
      // The register describes the host's files as they are before the install.
      WriteRegister(GetUniqueID("kesmor"), {{RegisterFileId("data\\kart.dat"), Checksum("old kart")},
                                            {RegisterFileId("data\\patched.dat"), Checksum("base")}});
      ui_ = FakeUi{};
      int calls = 0;
      // calls counts every check of this kind, and from the failing-th check on each one fails.
      SetInstallerWriteFault([&](const char* what) { return std::string(what) == kind && ++calls >= failing; });
      const int result = Run();
      SetInstallerWriteFault({});
      std::string value;
      if (result == 0) {
        // Success at count n means a full install makes exactly n - 1 calls of this kind, since
        // count n - 1 still failed.
        ASSERT_GT(failing, 3);  // the copies, the plug-in list and the sections all write it
        break;
      }
      EXPECT_EQ(result, -1);
      ASSERT_EQ(ui_.messages.size(), 1u);
      EXPECT_EQ(ui_.messages[0].text,
                "Die Datei C:\\Host\\media\\files.dat kann nicht ge\xE4ndert werden. Das Plugin wurde nicht installiert.");
      EXPECT_EQ(ui_.messages[0].kind, InstallMessage::kError);
      EXPECT_FALSE(GetSetting(true, "Plugins", value));
      EXPECT_FALSE(GetSetting(false, "StartPlugins", value));
      // The repair runs on its own first, and the register must agree with the disk right after
      // it; the full run that follows must leave it agreeing too.
      RepairInterruptedInstall();
      ExpectRegisterAgreesWithDisk(*this);
      ui_ = FakeUi{};
      EXPECT_EQ(Run(), 0);
      ExpectRegisterAgreesWithDisk(*this);
    }
    // Fails if 19 or more faulted calls in a row never let the install finish.
    EXPECT_LT(failing, 20) << kind;
  }
}

// A host file written halfway (the disk filled up): the install stops naming it, and the register
// describes the file as it is on disk, not as it was or as it was meant to be.
TEST_F(InstallTest, HostFileWrittenHalfwayIsDescribedByTheRegisterAsItIs) {
  // Each fault stops the write of one host file partway; the file must differ from before, the
  // error must name it, its register pair must hold the checksum of what is on disk, and the
  // journal must keep no entry for repair.
  const struct {
    const char* fault;
    const char* file;
  } cases[] = {
      {"toolbar file", "toolbar.dat"},
      {"accelerator file", "accel.txt"},
      {"plug-in list", "media\\plugins.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TearDown();
    DeleteSettingsKey(true);
    DeleteSettingsKey(false);
    SetUp();
    ui_ = FakeUi{};
    setup_ += "[ModifyToolbar]\ntoolbar.dat\nAtlas\n1\n1 2 3\n0\n0\n-31\n}\n[ModifyAccelerators]\naccel.txt\n1\tCtrl+K\n}\n";
    WriteHost("accel.txt", "0\tCtrl+A\r\n");
    WriteHost("media\\plugins.dat", "");
    // A file absent before is compared as "<missing>", so creating it also counts as a change.
    const std::string before = HostExists(c.file) ? ReadHost(c.file) : "<missing>";
    SetInstallerWriteFault([&](const char* what) { return std::string(what) == c.fault; });
    EXPECT_EQ(Run(), -1);
    SetInstallerWriteFault({});
    ASSERT_EQ(ui_.messages.size(), 1u);
    std::string shown = ui_.messages[0].text;
    std::string named = std::string(kWork) + c.file;
    for (std::string* text : {&shown, &named})
      for (char& ch : *text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(shown.find(named), std::string::npos) << ui_.messages[0].text;
    std::string value;
    EXPECT_FALSE(GetSetting(true, "Plugins", value));
    ASSERT_TRUE(HostExists(c.file));
    const std::string now = ReadHost(c.file);
    EXPECT_NE(now, before);  // partly written
    bool registered = false;
    for (const auto& [id, sum] : ReadRegisterPairs()) {
      if (id != RegisterFileId(c.file)) continue;
      registered = true;
      EXPECT_EQ(sum, Checksum(now));
    }
    EXPECT_TRUE(registered);
    // Nothing is left for a next run to repair.
    const std::string journal = "\n" + ReadHost("media\\files.dat.journal");
    EXPECT_EQ(journal.find("\nC "), std::string::npos) << journal;
  }
}

// The repair of a stopped install writes what the install writes after its plug-in was recorded
// (the start value; the edition tag when the install had its register enabled), and nothing for
// a plug-in the settings never recorded or for an install whose register was disabled.
TEST_F(InstallTest, RepairWritesTheStartValueAndTagOnlyWhereTheInstallWouldHave) {
  // The assertion below makes sure the computed edition tag differs from this one, so a rewritten
  // tag is visible.
  constexpr int32_t kOldTag = 12345;
  const struct {
    const char* journal;
    const char* plugins;  // the recorded plug-ins
    bool startValue;
    bool tag;
  } cases[] = {
      {"B 7 1\n", " 7", true, true},
      {"B 7 0\n", " 7", true, false},    // the install's register was disabled
      {"B 7 1\n", "", false, false},     // killed before its plug-in was recorded
      {"B 7 1\n", " 3", false, false},
      {"B 7 0\n", " 3,8", false, false},
      {"B 3 1\nB 7 1\n", " 3", true, true},  // an earlier install of a recorded plug-in
  };
  // Each case starts from StartPlugins "0", a one-pair register with the old tag and the case's
  // journal, and then runs only the repair.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.journal) + "recorded:" + c.plugins);
    SetSetting(false, "StartPlugins", "0");
    SetSetting(true, "Plugins", c.plugins);
    WriteRegister(kOldTag, {{RegisterFileId("data\\kart.dat"), Checksum("old kart")}});
    WriteHost("media\\files.dat.journal", c.journal);
    ASSERT_NE(ComputeEditionTag(-1), kOldTag);
    RepairInterruptedInstall();
    std::string value;
    EXPECT_TRUE(GetSetting(false, "StartPlugins", value));
    EXPECT_EQ(value, c.startValue ? "1" : "0");
    int32_t tag = 0;
    const auto pairs = ReadRegisterPairs(&tag);
    EXPECT_EQ(tag, c.tag ? ComputeEditionTag(-1) : kOldTag);
    // The repair changes only the tag, never the pairs.
    EXPECT_EQ(pairs.size(), 1u);
    EXPECT_FALSE(HostExists("media\\files.dat.journal"));
  }
}

// A register, a journal or a host file that is a FIFO or far too large: the install neither waits
// on it (holding the host's work lock) nor reads it into memory, nor writes over it; it stops
// naming the file (the host's string table that cannot be read refuses the plug-in as one of
// another version), and the file and the settings stay as they were.
TEST_F(InstallTest, AHostFileThatIsAFifoOrHugeStopsTheInstallNamingIt) {
  // 4 << 30 is 4 GiB, and the case size (32ll << 20) + 1 is one byte over 32 MiB.
  const long long kHuge = 4ll << 30;
  const char* const kOtherVersion = "m3 line\nsecond\nthird\n";
  const struct {
    const char* file;
    long long size;       // -1: a FIFO
    const char* message;  // nullptr: one that names the file
  } cases[] = {
      {"media\\files.dat", -1, nullptr},         {"media\\files.dat", (32ll << 20) + 1, nullptr},
      {"media\\files.dat", kHuge, nullptr},      {"media\\files.dat.journal", -1, nullptr},
      {"media\\files.dat.journal", kHuge, nullptr}, {"menu.txt", -1, nullptr},
      {"menu.txt", kHuge, nullptr},               {"SVStrings.txt", -1, kOtherVersion},
      {"SVStrings.txt", kHuge, kOtherVersion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.size));
    TearDown();
    DeleteSettingsKey(true);
    DeleteSettingsKey(false);
    SetUp();
    ui_ = FakeUi{};
    // The file's path on the Linux side, where the FIFO or sparse file replaces the regular file
    // SetUp wrote, once that file is unlinked.
    const std::string linux = HostLinux(c.file);
    ::unlink(linux.c_str());
    ASSERT_TRUE(c.size < 0 ? nuxtest::MakeFifo(linux) : nuxtest::MakeSparseFile(linux, c.size));
    int result = 0;
    std::string halted;
    // ReturnsWithoutWaitingOn must hold for the run; the try block lets a halt count as an ending
    // as well as a -1 result.
    EXPECT_TRUE(nuxtest::ReturnsWithoutWaitingOn(linux, [&] {
      try {
        result = Run();
      } catch (const HaltError& e) {
        halted = e.what();
      }
    }));
    // The text checked is the halt message if there is one, otherwise the last message shown.
    std::string shown = halted.empty() && !ui_.messages.empty() ? ui_.messages.back().text : halted;
    EXPECT_TRUE(!halted.empty() || result == -1) << result;
    if (c.message) {
      EXPECT_EQ(shown, c.message);
    } else {
      std::string named = std::string(kWork) + c.file;
      for (std::string* text : {&shown, &named})
        for (char& ch : *text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_NE(shown.find(named), std::string::npos) << shown;
    }
    std::string value;
    EXPECT_FALSE(GetSetting(true, "Plugins", value));
    EXPECT_FALSE(GetSetting(false, "StartPlugins", value));
    struct stat st;
    // The file is still a FIFO, or still has its size, so it was neither replaced nor truncated.
    ASSERT_EQ(::stat(linux.c_str(), &st), 0);
    if (c.size < 0) {
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
    } else {
      EXPECT_EQ(st.st_size, c.size);
    }
    ::unlink(linux.c_str());
  }
}

}  // namespace
