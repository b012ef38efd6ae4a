// Downloads through the transfer library from a local server, and the transfer's settings.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "fs/path.h"
#include "res/resources.h"
#include "HttpConnection.h"
#include "MFile.h"
#include "UpdateFlags.h"
#include "http_server.h"
#include "updater_support.h"

using updatertest::DebugCapture;
using updatertest::HttpServer;
using updatertest::Route;
using updatertest::SampleHost;

namespace {

// One progress message as the poster received it. The tests check the target window and message
// id, and that wParam carries the bytes received and lParam the total.
struct Posted {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Every access to g_posted goes through this lock. RecordPost appends under it, and PostedMessages
// and the callback test read under it.
std::mutex g_postedLock;
std::vector<Posted> g_posted;

// Installed through SetProgressPoster in place of real posting. It only records the message, so no
// real window is needed.
void RecordPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> guard(g_postedLock);
  g_posted.push_back(Posted{window, message, wParam, lParam});
}

// The folder Download saves into. GetTempPathA ends the folder with a separator, so the name is
// simply appended and the result can be compared with Download's out text.
std::string TempPath(const std::string& name) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + name;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A marker handle that is only compared and handed to Download to turn on progress posting. The
// recording posters never pass it to a window function.
HWND FakeWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5150)); }

}  // namespace

class HttpTest : public ::testing::Test {
 protected:
  // The record is cleared before the poster is installed, so messages from an earlier test never
  // count here.
  void SetUp() override {
    host.InstallStandardHost();
    {
      std::lock_guard<std::mutex> guard(g_postedLock);
      g_posted.clear();
    }
    SetProgressPoster(RecordPost);
  }
  // Undoes the library redirection made by WithoutTheLibraryNothingIsFetched, so later tests load
  // the transfer library again.
  void TearDown() override {
    SetProgressPoster(nullptr);
    nux::SetSystemLibrary(u"libcurl.dll", "libcurl.so.4");
  }
  // Returns a copy taken under the lock, so callers can look at it without holding the lock.
  std::vector<Posted> PostedMessages() {
    std::lock_guard<std::mutex> guard(g_postedLock);
    return g_posted;
  }

  SampleHost host;
  HttpServer server;
};

// The body is 9 MiB plus 17 bytes, with a letter every 4093 bytes, so a piece that is lost,
// repeated or out of order changes the saved file. Download writes the saved path into out. After
// a success no .part file may remain. With a null window, no progress is posted.
TEST_F(HttpTest, SavesTheBodyInTheTemporaryFolderUnderTheUrlsLastPart) {
  std::string body(9 * 1024 * 1024 + 17, 'b');  // more than is held in memory at once
  for (size_t i = 0; i < body.size(); i += 4093) body[i] = static_cast<char>('a' + i % 26);
  server.Set("/updates/sub/tool.bin", body);
  HttpConnection http;
  ASSERT_TRUE(http.LibraryLoaded());
  char out[256] = {};
  ASSERT_TRUE(http.Download(out, (server.Base() + "/updates/sub/tool.bin").c_str(), nullptr));
  EXPECT_EQ(std::string(out), TempPath("tool.bin"));
  EXPECT_EQ(updatertest::ReadSavedFile(out), body);
  EXPECT_FALSE(Exists(TempPath("tool.bin.part")));
  EXPECT_TRUE(PostedMessages().empty());  // no window, no progress
}

TEST_F(HttpTest, FailedTransfersSaveNothing) {
  server.Set("/e404.exe", Route{404, "MZ error page", "", -1});
  server.Set("/e500.exe", Route{500, "MZ server error", "", -1});
  server.Set("/", "index");
  std::string downBase;
  {
    // This server is destroyed at the end of the block, so its base address names a port where
    // nothing listens any more.
    HttpServer stopped;
    downBase = stopped.Base();
  }
  struct Case {
    std::string url;
    std::string saved;
    bool transferFails;
  } cases[] = {
      {server.Base() + "/e404.exe", "e404.exe", true},
      {server.Base() + "/e500.exe", "e500.exe", true},
      {downBase + "/down.exe", "down.exe", true},
      {server.Base() + "/", "", false},  // no file name: nothing to save
  };
  HttpConnection http;
  for (const Case& c : cases) {
    DebugCapture debug;
    char out[256] = {};
    // Every case must fail. Only cases with a file name can be checked for a leftover file.
    EXPECT_FALSE(http.Download(out, c.url.c_str(), nullptr)) << c.url;
    if (!c.saved.empty()) {
      EXPECT_FALSE(Exists(TempPath(c.saved))) << c.url;
    }
    // The transfer diagnostic appears exactly when a transfer was tried and failed. A URL ending
    // in "/" yields an empty name and fails before any transfer.
    EXPECT_EQ(debug.Contains("Error during processing request\n"), c.transferFails) << c.url;
  }
}

// An empty body still creates an empty file. A 302 from old.bin to new.bin saves new.bin's body
// under old.bin, the name that was asked for.
TEST_F(HttpTest, EmptyBodyIsAnEmptyFileAndRedirectsKeepTheRequestedName) {
  server.Set("/empty.txt", "");
  server.Set("/old.bin", Route{302, "", "/new.bin", -1});
  server.Set("/new.bin", "new contents");
  HttpConnection http;
  char out[256] = {};
  ASSERT_TRUE(http.Download(out, (server.Base() + "/empty.txt").c_str(), nullptr));
  EXPECT_TRUE(Exists(out));
  EXPECT_EQ(updatertest::ReadSavedFile(out), "");
  ASSERT_TRUE(http.Download(out, (server.Base() + "/old.bin").c_str(), nullptr));
  EXPECT_EQ(std::string(out), TempPath("old.bin"));
  EXPECT_EQ(updatertest::ReadSavedFile(out), "new contents");
}

TEST_F(HttpTest, RedirectsLeadOnlyToTheHomeAddressesHostAndPort) {
  const std::string port = std::to_string(server.Port());
  server.Set("/hop1.bin", Route{302, "moved", server.Base() + "/hop2.bin", -1});
  server.Set("/hop2.bin", Route{301, "", "/final.bin", -1});
  server.Set("/final.bin", "final contents");
  server.Set("/away.bin", Route{302, "", "/hop3.bin", -1});
  server.Set("/hop3.bin", Route{307, "", "http://localhost:" + port + "/final.bin", -1});
  struct Case {
    std::string home;  // empty: none set, the URL's own
    const char* path;
    bool saved;
    std::vector<std::string> requests;
  } cases[] = {
      {"", "/hop1.bin", true, {"/hop1.bin", "/hop2.bin", "/final.bin"}},
      {"", "/away.bin", false, {"/away.bin", "/hop3.bin"}},
      {"HTTP://127.0.0.1:" + port + "/updates/list.txt", "/hop1.bin", true, {"/hop1.bin", "/hop2.bin", "/final.bin"}},
      {"http://127.0.0.1:1/updates/list.txt", "/hop1.bin", false, {"/hop1.bin"}},
      {"http://localhost:" + port + "/updates/list.txt", "/hop1.bin", false, {"/hop1.bin"}},
  };
  for (const Case& c : cases) {
    HttpConnection http;
    if (!c.home.empty()) http.SetHomeAddress(c.home);
    DebugCapture debug;
    const size_t before = server.Requests().size();
    char out[256] = {};
    // The saved name is the path without its leading slash, for example "hop1.bin".
    const std::string name = std::string(c.path).substr(1);
    EXPECT_EQ(http.Download(out, (server.Base() + c.path).c_str(), nullptr), c.saved) << c.home << c.path;
    const std::vector<std::string> requests = server.Requests();
    // Only the requests made by this case are compared, sliced off after the count taken before
    // it.
    EXPECT_EQ(std::vector<std::string>(requests.begin() + before, requests.end()), c.requests) << c.home << c.path;
    if (c.saved) {
      EXPECT_EQ(updatertest::ReadSavedFile(out), "final contents");  // not the redirects' bodies
    } else {
      EXPECT_FALSE(Exists(TempPath(name)) || Exists(TempPath(name + ".part"))) << c.home << c.path;
      EXPECT_TRUE(debug.Contains("Error during processing request\n"));
      EXPECT_TRUE(debug.Contains("' refused: it leads away from ")) << debug.Text();
    }
    // Removes a saved file so the next case starts with no file of that name.
    DeleteFileA(TempPath(name).c_str());
  }
}

// The first download saves same.txt from /a/ and marks it read-only. The second, from another path
// but with the same last part, must replace it.
TEST_F(HttpTest, ReadOnlyFileOfTheSameNameIsReplaced) {
  server.Set("/same.txt", "second");
  HttpConnection http;
  char out[256] = {};
  server.Set("/a/same.txt", "first");
  ASSERT_TRUE(http.Download(out, (server.Base() + "/a/same.txt").c_str(), nullptr));
  ASSERT_TRUE(SetFileAttributesA(out, FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(http.Download(out, (server.Base() + "/same.txt").c_str(), nullptr));
  EXPECT_EQ(updatertest::ReadSavedFile(out), "second");
}

TEST_F(HttpTest, OutPathThatDoesNotFitFails) {
  const size_t tempLength = TempPath("").size();
  ASSERT_LT(tempLength, 200u);
  // Download's out buffer holds 256 chars. A name of 255 − tempLength chars gives a 255-char path
  // plus its terminator, which fits. One more char needs 257, so that download must fail. For
  // example, with a 5-char temp path the names are 250 and 251 chars.
  const std::string fits(255 - tempLength, 'f');
  const std::string tooLong(256 - tempLength, 'g');
  server.Set("/" + fits, "ok");
  server.Set("/" + tooLong, "too long");
  HttpConnection http;
  char out[256] = {};
  ASSERT_TRUE(http.Download(out, (server.Base() + "/" + fits).c_str(), nullptr));
  EXPECT_EQ(std::string(out).size(), 255u);
  EXPECT_FALSE(http.Download(out, (server.Base() + "/" + tooLong).c_str(), nullptr));
}

TEST_F(HttpTest, FailedWriteDeletesThePartialFile) {
  server.Set("/big.exe", "MZ" + std::string(200000, 'x'));
  server.Set("/huge.exe", "MZ" + std::string(9 * 1024 * 1024, 'x'));  // fails while it arrives
  HttpConnection http;
  char out[256] = {};
  // Files may not grow past 4 KiB while the body is saved.
  struct sigaction ignore {}, previous {};
  // SIGXFSZ is ignored so that a write past the size limit returns an error instead of ending the
  // test process.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  DebugCapture debug;
  const bool saved = http.Download(out, (server.Base() + "/big.exe").c_str(), nullptr);
  const bool savedHuge = http.Download(out, (server.Base() + "/huge.exe").c_str(), nullptr);
  // The old limit and handler are restored before any check, so gtest's own output and later tests
  // are not limited to 4 KiB.
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(savedHuge);
  for (const char* name : {"big.exe", "big.exe.part", "huge.exe", "huge.exe.part"}) EXPECT_FALSE(Exists(TempPath(name))) << name;
  // Both the 200002-byte body and the 9 MiB one must fail while being written. Both the final name
  // and the .part name must be gone.
  EXPECT_TRUE(debug.Contains("Writing file '" + TempPath("big.exe") + "' failed\n")) << debug.Text();
  EXPECT_TRUE(debug.Contains("Writing file '" + TempPath("huge.exe") + "' failed\n"));
}

TEST_F(HttpTest, StalledServerEndsAtTheLowSpeedLimit) {
  server.Set("/stall.exe", Route{200, "MZ" + std::string(100000, 's'), "", 10});
  HttpConnection http;
  // The route stops sending partway (its last field). The low speed limit set here is what ends
  // the transfer, and FakeWindow makes the progress callback run during it.
  http.SetLowSpeedLimit(100, 1);
  char out[256] = {};
  DebugCapture debug;
  EXPECT_FALSE(http.Download(out, (server.Base() + "/stall.exe").c_str(), FakeWindow()));
  EXPECT_TRUE(debug.Contains("Error during processing request\n"));
  EXPECT_FALSE(Exists(TempPath("stall.exe")));
}

TEST_F(HttpTest, ProgressGoesToTheWindowAndClosingTheDialogAbortsTheTransfer) {
  const std::string body(3 * 1024 * 1024, 'p');
  server.Set("/progress.bin", body);
  HttpConnection http;
  char out[256] = {};
  ASSERT_TRUE(http.Download(out, (server.Base() + "/progress.bin").c_str(), FakeWindow()));
  const std::vector<Posted> posted = PostedMessages();
  ASSERT_FALSE(posted.empty());
  for (const Posted& p : posted) {
    EXPECT_EQ(p.window, FakeWindow());
    EXPECT_EQ(p.message, static_cast<UINT>(WM_DOWNLOAD_PROGRESS));
  }
  // The last message reports the whole body: bytes received in wParam and the total in lParam,
  // both 3145728.
  EXPECT_EQ(posted.back().wParam, body.size());
  EXPECT_EQ(posted.back().lParam, static_cast<LPARAM>(body.size()));

  // With DialogClosed set, the progress callback asks the library to abort, so the same download
  // fails. The flag is reset straight after, so it cannot leak into later tests.
  DialogClosed = 1;
  DebugCapture debug;
  EXPECT_FALSE(http.Download(out, (server.Base() + "/progress.bin").c_str(), FakeWindow()));
  DialogClosed = 0;
  EXPECT_TRUE(debug.Contains("Error during processing request\n"));
}

TEST_F(HttpTest, MisbehavingServersEndTheTransferAndLeaveNothing) {
  const std::string body = "MZ" + std::string(20000, 'm');
  Route cutWithLength;  // the connection closes a tenth into the announced body
  cutWithLength.body = body;
  cutWithLength.closeAfterBytes = 2000;
  Route longerLength;  // announces more than it sends, then closes
  longerLength.body = body;
  longerLength.declaredLength = 50000;
  longerLength.closeAfterBytes = static_cast<int>(body.size());
  Route loop;
  loop.status = 302;
  loop.location = "/loop.exe";
  Route toFile;
  toFile.status = 302;
  toFile.location = "file:///etc/hostname";
  Route silent;
  silent.stallBeforeHeaders = true;
  Route stalled;
  stalled.body = body;
  stalled.stallAfterBytes = 100;
  Route trickle;  // 4 bytes every 100 ms: fast enough for the stall limit, never for the time limit
  trickle.body = body;
  trickle.trickleMs = 100;
  server.Set("/cut.exe", cutWithLength);
  server.Set("/longer.exe", longerLength);
  server.Set("/loop.exe", loop);
  server.Set("/tofile.exe", toFile);
  server.Set("/silent.exe", silent);
  server.Set("/stalled.exe", stalled);
  server.Set("/trickle.exe", trickle);
  struct Case {
    std::string url;
    std::string saved;
  } cases[] = {
      {server.Base() + "/cut.exe", "cut.exe"},         {server.Base() + "/longer.exe", "longer.exe"},
      {server.Base() + "/loop.exe", "loop.exe"},       {server.Base() + "/tofile.exe", "tofile.exe"},
      {server.Base() + "/silent.exe", "silent.exe"},   {server.Base() + "/stalled.exe", "stalled.exe"},
      {server.Base() + "/trickle.exe", "trickle.exe"}, {"file:///etc/hostname", "hostname"},
      {"ftp://127.0.0.1:1/x.exe", "x.exe"},
  };
  HttpConnection http;
  // The trickle route sends 4 bytes every 100 ms, about 40 bytes a second. That passes a low speed
  // limit of 1, so only the 2-second time limit ends it. The 20002-byte body would otherwise take
  // about 500 seconds.
  http.SetLowSpeedLimit(1, 1);
  http.SetTimeLimit(2);
  for (const Case& c : cases) {
    DebugCapture debug;
    char out[256] = {};
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(http.Download(out, c.url.c_str(), FakeWindow())) << c.url;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.url;
    EXPECT_TRUE(debug.Contains("Error during processing request\n")) << c.url;
    for (const std::string& name : {c.saved, c.saved + ".part"}) EXPECT_FALSE(Exists(TempPath(name))) << name;
  }
  // The loop was followed ten times after the first request, and no further.
  size_t loops = 0;
  // Counts only the loop route's requests across all cases: the first one plus one per followed
  // redirect.
  for (const std::string& request : server.Requests()) loops += request == "/loop.exe";
  EXPECT_EQ(loops, 1u + HttpConnection::kMaxRedirects);
}

TEST_F(HttpTest, BodyWithoutALengthEndsWhenTheServerCloses) {
  // Without a length the end of the connection is the end of the body: HTTP can't tell a cut
  // body from a whole one, so what arrived is saved.
  Route open;
  open.body = "MZ whole";
  open.noLength = true;
  Route cut;
  cut.body = "MZ cut short";
  cut.noLength = true;
  // The connection closes after 6 bytes, so "MZ cut" is what must be saved, not an error.
  cut.closeAfterBytes = 6;
  server.Set("/open.exe", open);
  server.Set("/cut.exe", cut);
  HttpConnection http;
  char out[256] = {};
  ASSERT_TRUE(http.Download(out, (server.Base() + "/open.exe").c_str(), nullptr));
  EXPECT_EQ(updatertest::ReadSavedFile(out), "MZ whole");
  ASSERT_TRUE(http.Download(out, (server.Base() + "/cut.exe").c_str(), nullptr));
  EXPECT_EQ(updatertest::ReadSavedFile(out), "MZ cut");
}

TEST_F(HttpTest, GigabyteBodyIsWrittenWhileItArrives) {
  constexpr long long kSize = 1LL << 30;
  Route big;
  big.generatedBytes = kSize;
  server.Set("/big.bin", big);
  // While the body arrives, the partial file holds all but the last few MiB of what came in.
  static std::atomic<long long> worstLag{0};
  static std::atomic<int> checks{0};
  static std::string partial;
  partial = nux::fs::ToLinuxPathA(TempPath("big.bin.part"));
  worstLag = 0;
  checks = 0;
  SetProgressPoster([](HWND, UINT, WPARAM received, LPARAM) {
    std::error_code error;
    const auto onDisk = std::filesystem::file_size(partial, error);
    // Progress is ignored until 16 MiB has arrived, and also while the .part file cannot be sized.
    // After that, each check records how far the file trails the received count.
    if (error || received < (16u << 20)) return;
    ++checks;
    const long long lag = static_cast<long long>(received) - static_cast<long long>(onDisk);
    if (lag > worstLag) worstLag = lag;
  });
  HttpConnection http;
  char out[256] = {};
  ASSERT_TRUE(http.Download(out, (server.Base() + "/big.bin").c_str(), FakeWindow()));
  EXPECT_EQ(std::filesystem::file_size(nux::fs::ToLinuxPathA(out)), static_cast<uintmax_t>(kSize));
  EXPECT_FALSE(Exists(TempPath("big.bin.part")));
  EXPECT_GT(checks.load(), 0);
  // The file may trail what arrived by at most 8 MiB at any check, so the body is written while it
  // arrives and not held whole.
  EXPECT_LE(worstLag.load(), 8LL << 20);
  // Removes the gigabyte file so it does not stay in the temporary folder.
  DeleteFileA(out);
}

TEST_F(HttpTest, ReadOnlyDownloadFolderSavesNothing) {
  // As the owner of every file here may write anyway, the folder is made unchangeable.
  const std::string folder = nux::fs::ToLinuxPathA(TempPath(""));
  // The test is skipped when the folder cannot be made immutable, for example without the needed
  // privilege.
  if (std::system(("chattr +i '" + folder + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "chattr not possible here";
  server.Set("/ro.exe", "MZ read only");
  HttpConnection http;
  char out[256] = {};
  DebugCapture debug;
  const bool saved = http.Download(out, (server.Base() + "/ro.exe").c_str(), nullptr);
  // The folder is made changeable again before the checks, whatever they find.
  EXPECT_EQ(std::system(("chattr -i '" + folder + "'").c_str()), 0) << "the folder stays immutable";
  EXPECT_FALSE(saved);
  EXPECT_FALSE(Exists(TempPath("ro.exe")));
  EXPECT_FALSE(Exists(TempPath("ro.exe.part")));
  // The failure comes from opening the .part file, so the diagnostic names that path.
  EXPECT_TRUE(debug.Contains("Opening file '" + TempPath("ro.exe.part") + "' error code")) << debug.Text();
}

TEST_F(HttpTest, WithoutTheLibraryNothingIsFetched) {
  // libcurl.dll is mapped to a library that does not exist, so loading fails. TearDown maps it
  // back.
  nux::SetSystemLibrary(u"libcurl.dll", "libnux-no-such-transfer-library.so.0");
  server.Set("/x.exe", "MZ");
  DebugCapture debug;
  HttpConnection http;
  EXPECT_FALSE(http.LibraryLoaded());
  EXPECT_TRUE(debug.Contains("File libcurl.dll not found!!!\n"));
  char out[256] = {};
  EXPECT_FALSE(http.Download(out, (server.Base() + "/x.exe").c_str(), nullptr));
  // No request may reach the server when the library did not load.
  EXPECT_TRUE(server.Requests().empty());
}

TEST(CurlCallbacks, WriteCallbackKeepsEachPieceAndTakesEmptyPiecesAsNoFailure) {
  ReceivedBody body;
  char data[] = "abcdef";
  // The callback takes size × count bytes and returns that number. A zero-length piece returns 0
  // and adds no chunk. The two real pieces are 2 × 3 = 6 bytes ("abcdef") and 1 × 2 = 2 bytes
  // ("ab"), so 8 bytes are held.
  EXPECT_EQ(CurlWriteCallback(data, 1, 0, &body), 0u);
  EXPECT_EQ(CurlWriteCallback(data, 2, 3, &body), 6u);
  EXPECT_EQ(CurlWriteCallback(data, 1, 2, &body), 2u);
  ASSERT_EQ(body.chunks.size(), 2u);
  EXPECT_EQ(std::string(body.chunks[0].data.get(), body.chunks[0].length), "abcdef");
  EXPECT_EQ(std::string(body.chunks[1].data.get(), body.chunks[1].length), "ab");
  EXPECT_EQ(body.held, 8u);
}

TEST(CurlCallbacks, WriteCallbackMovesHeldPiecesIntoTheOpenFile) {
  SampleHost host;
  host.Write("spill/keep", "");
  MFile file;
  ASSERT_TRUE(file.Open("C:\\spill\\body.bin", MFile::kModeCreateWrite));
  ReceivedBody body;
  body.file = &file;
  // With a spill size of 5, the first 3 bytes stay held. The next 3 make 6 held bytes, which moves
  // both pieces into the file. The last 2 stay held until SaveHeldChunks writes them.
  body.spillBytes = 5;
  char data[] = "abcdefgh";
  EXPECT_EQ(CurlWriteCallback(data, 1, 3, &body), 3u);
  EXPECT_EQ(body.chunks.size(), 1u);
  EXPECT_EQ(CurlWriteCallback(data + 3, 1, 3, &body), 3u);
  EXPECT_TRUE(body.chunks.empty());
  EXPECT_EQ(CurlWriteCallback(data + 6, 1, 2, &body), 2u);
  EXPECT_TRUE(SaveHeldChunks(body));
  file.Close();
  EXPECT_EQ(updatertest::ReadSavedFile("C:\\spill\\body.bin"), "abcdefgh");
  // Once the file refuses bytes, the callback reports a write failure.
  ReceivedBody closed;
  closed.file = &file;
  closed.spillBytes = 1;
  // The file was closed above, so the write fails, the callback returns 0 and writeFailed is set.
  EXPECT_EQ(CurlWriteCallback(data, 1, 2, &closed), 0u);
  EXPECT_TRUE(closed.writeFailed);
}

TEST(CurlCallbacks, ProgressCallbackTruncatesAndReturnsTheClosedFlag) {
  {
    std::lock_guard<std::mutex> guard(g_postedLock);
    g_posted.clear();
  }
  SetProgressPoster(RecordPost);
  DialogClosed = 0;
  // The second argument is the total, posted as lParam, and the third is the count received,
  // posted as wParam. Both are truncated, so 2000.9 becomes 2000 and 1000.7 becomes 1000. The
  // return value is the abort request.
  EXPECT_EQ(CurlProgressCallback(FakeWindow(), 2000.9, 1000.7, 0, 0), 0);
  DialogClosed = 1;
  EXPECT_EQ(CurlProgressCallback(FakeWindow(), 0, 0, 0, 0), 1);
  DialogClosed = 0;
  CancelRequested = 1;
  EXPECT_EQ(CurlProgressCallback(FakeWindow(), 0, 0, 0, 0), 1);
  CancelRequested = 0;
  // Sizes past 2 GiB and 4 GiB stay whole; nonsense from the library becomes 0.
  EXPECT_EQ(CurlProgressCallback(FakeWindow(), 6.5e9, 3.0e9 + 0.5, 0, 0), 0);
  EXPECT_EQ(CurlProgressCallback(FakeWindow(), -1.0, std::nan(""), 0, 0), 0);
  SetProgressPoster(nullptr);
  std::lock_guard<std::mutex> guard(g_postedLock);
  // Five posts for five calls: progress is posted even on the calls that return 1.
  ASSERT_EQ(g_posted.size(), 5u);
  EXPECT_EQ(g_posted[0].wParam, 1000u);
  EXPECT_EQ(g_posted[0].lParam, 2000);
  EXPECT_EQ(g_posted[3].wParam, 3000000000u);
  // 3.0e9 + 0.5 becomes 3000000000 and 6.5e9 becomes 6500000000, past 32 bits. The negative and
  // NaN sizes of the last call become 0.
  EXPECT_EQ(g_posted[3].lParam, 6500000000);
  EXPECT_EQ(g_posted[4].wParam, 0u);
  EXPECT_EQ(g_posted[4].lParam, 0);
}

TEST(HttpSettings, AreReadFromTheHostsSettingsFile) {
  SampleHost host;
  host.InstallStandardHost();
  host.Write("Starvane7/media/settings/http_connection.ini",
             "! transfer settings\nmedia:settings:http_connection.ini\n"
             "1\tProxy\tproxy.example\n2\t  Port  \n1\tSecond\tignored\nx\tnot a number\n3\t\n}\n"
             "10\nabc\n-2\n}\n30\n}\nLOWER Me\n");
  HttpConnection http;
  // The second line of the file names its own path, resolved to a lower-case Windows path on the C
  // drive.
  EXPECT_EQ(http.ResolvedPath(), "c:\\starvane7\\media\\settings\\http_connection.ini");
  const std::map<int, std::string> names = {{1, "Proxy"}, {2, "Port"}};
  const std::map<int, std::string> values = {{1, "proxy.example"}};
  // In the first block, each entry is a number, a tab, a name and an optional value. Names are
  // trimmed, so "  Port  " becomes "Port". A repeated number keeps its first entry. A line whose
  // number is not a number, or whose name is empty, is skipped. "}" ends the block.
  EXPECT_EQ(http.Names(), names);
  EXPECT_EQ(http.Values(), values);
  // The two number lists skip "abc" and keep negative numbers. The last line is kept in lower
  // case.
  EXPECT_EQ(http.ListA(), (std::vector<int>{10, -2}));
  EXPECT_EQ(http.ListB(), (std::vector<int>{30}));
  EXPECT_EQ(http.LowerText(), "lower me");
}

TEST(HttpSettings, MissingFileLeavesThemEmpty) {
  SampleHost host;
  host.InstallStandardHost();
  HttpConnection http;
  // With no settings file, LoadSettings returns false and leaves the names, values and resolved
  // path empty.
  EXPECT_FALSE(http.LoadSettings());
  EXPECT_TRUE(http.Names().empty());
  EXPECT_TRUE(http.ResolvedPath().empty());
}
