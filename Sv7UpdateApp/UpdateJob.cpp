#include "UpdateJob.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "DebugPrint.h"
#include "HttpConnection.h"
#include "MFile.h"
#include "StarvanePath.h"
#include "TextReader.h"
#include "UpdateFlags.h"
#include "mfc/afxwin.h"

namespace {

constexpr char kUpdaterIni[] = "Starvane7updater.ini";

void ReportCancel() {
  if (const int signal = StopSignal.load())
    DebugPrint("Update stopped by signal %d\n", signal);
  else
    DebugPrint("Update cancelled\n");
}

}  // namespace

UpdateJob::UpdateJob(const std::string& job) : jobString(job) { LoadUpdaterIni(); }

bool RunHiddenAndWait(const char* path) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  std::string commandLine = std::string("\"") + path + "\"";
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(path, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return true;
}

bool UpdateJob::LoadUpdaterIni() {
  url.clear();
  promptFormat.clear();
  promptCaption.clear();
  sectionKeyFormat.clear();
  runAndWait = 0;
  askFirst = 0;
  timeLimit = kDefaultTimeLimit;
  stallLimit = kDefaultStallLimit;
  // The limits are not the user's to set: the file's lines after the seventh are not read.
  // Tests shorten them through the environment.
  for (auto [name, limit] : {std::pair{"NUX_UPDATER_TIME_LIMIT", &timeLimit}, std::pair{"NUX_UPDATER_STALL_LIMIT", &stallLimit}}) {
    const char* text = std::getenv(name);
    char* end = nullptr;
    const long seconds = text != nullptr ? std::strtol(text, &end, 10) : 0;
    if (text != nullptr && end != text && *end == '\0' && seconds > 0) *limit = seconds;
  }
  TextReader reader;
  if (!reader.Open(kUpdaterIni)) return false;
  std::string* fields[] = {&url, &promptFormat, &promptCaption, &sectionKeyFormat, nullptr};
  char line[512];
  for (std::string* field : fields) {
    if (reader.ReadLine(line, sizeof line) == TextReader::kEndOfFile) return true;
    // A cut line would be another address or format than the one written: it is not used.
    if (reader.LastLineCut()) {
      DebugPrint("Line '%.40s...' of %s is too long and is not used\n", line, kUpdaterIni);
      continue;
    }
    if (reader.LastLineHasNul()) {
      DebugPrint("Line '%.40s' of %s holds a NUL byte and is not used\n", line, kUpdaterIni);
      continue;
    }
    if (field != nullptr) *field = line;  // line 5 is the dialog's and is dropped here
  }
  int value = 0;
  if (reader.ReadInt(&value) == 1) runAndWait = value != 0;
  value = 0;
  if (reader.ReadInt(&value) == 1) askFirst = value != 0;
  return true;
}

bool DownloadWithWaitCursor(HttpConnection& http, char* outPath, const char* url, HWND window,
                            const char* savedName) {
  struct WaitCursor {
    CWinApp* app = AfxGetApp();
    HCURSOR previous = nullptr;
    WaitCursor() {
      if (app != nullptr)
        app->BeginWaitCursor();
      else
        previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    }
    ~WaitCursor() {
      if (app != nullptr)
        app->EndWaitCursor();
      else
        ::SetCursor(previous);
    }
  } wait;
  return http.Download(outPath, url, window, savedName);
}

bool UpdateJob::Run(HWND dialog) {
  HttpConnection http;
  // Redirects may lead only to the list's own host and port, for the list and every file.
  http.SetHomeAddress(url);
  http.SetLowSpeedLimit(1, stallLimit);
  // The list is fetched while the dialog is still hidden, so nobody could cancel it: a few
  // kilobytes get a limit of their own, far shorter than a program's.
  http.SetTimeLimit(timeLimit > 0 && timeLimit < listLimit ? timeLimit : listLimit);
  char listPath[HttpConnection::kOutPathSize];
  const bool listFetched = !CancelRequested && DownloadWithWaitCursor(http, listPath, url.c_str(), nullptr);
  if (CancelRequested) {
    ReportCancel();
    return false;
  }
  if (!listFetched) return false;
  http.SetTimeLimit(timeLimit);

  std::vector<std::string> urls;
  std::vector<std::string> names;
  if (!CollectUpdateFiles(listPath, *this, urls, &names)) return false;

  if (askFirst) {
    int conversions = 0;
    if (!CountIntConversions(promptFormat.c_str(), &conversions) || conversions > 1) {
      DebugPrint("Prompt format '%s' is not usable\n", promptFormat.c_str());
      return false;
    }
    char text[1024];
    std::snprintf(text, sizeof text, promptFormat.c_str(), static_cast<int>(urls.size()));
    if (MessageBoxA(dialog, text, promptCaption.c_str(), MB_ICONQUESTION | MB_YESNO) != IDYES) return true;
  }

  for (std::size_t i = 0; i < urls.size(); ++i) {
    // After a cancel nothing more is fetched, and nothing fetched is started.
    if (CancelRequested) {
      ReportCancel();
      break;
    }
    const std::string& name = names[i];
    const std::size_t slash = name.rfind('/');
    const std::string savedName = slash == std::string::npos ? name : name.substr(slash + 1);
    char saved[HttpConnection::kOutPathSize];
    if (!DownloadWithWaitCursor(http, saved, urls[i].c_str(), dialog, savedName.c_str())) continue;
    if (CancelRequested) continue;
    if (!IsWindowsExecutable(saved)) continue;
    if (runAndWait) {
      RunHiddenAndWait(saved);
    } else {
      ShellExecuteA(nullptr, "open", saved, nullptr, nullptr, SW_SHOW);
    }
  }
  return true;
}

namespace {

// Passes over a field width or precision; false when it is wider than kMaxFieldWidth.
bool SkipFieldWidth(const char*& p) {
  long width = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    width = width * 10 + (*p - '0');
    if (width > kMaxFieldWidth) return false;
  }
  return true;
}

}  // namespace

bool CountIntConversions(const char* format, int* count) {
  if (format == nullptr) return false;
  int found = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) ++p;
    if (!SkipFieldWidth(p)) return false;
    if (*p == '.') {
      ++p;
      if (!SkipFieldWidth(p)) return false;
    }
    if (*p == '\0' || std::strchr("diouxX", *p) == nullptr) return false;
    ++found;
  }
  if (count != nullptr) *count = found;
  return true;
}

namespace {

bool IsSafeName(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  for (const char* p = name; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F || c == '\\' || c == ':') return false;
  }
  // Every part between slashes: ".." would climb out of the base URL.
  const char* part = name;
  for (;;) {
    const char* end = std::strchr(part, '/');
    const std::size_t length = end ? static_cast<std::size_t>(end - part) : std::strlen(part);
    if (length == 2 && part[0] == '.' && part[1] == '.') return false;
    if (end == nullptr) break;
    part = end + 1;
  }
  const char* last = std::strrchr(name, '/');
  return IsPlainFileName(last ? last + 1 : name);
}

}  // namespace

bool IsSafeUpdateFileName(const char* name) {
  // The server reads the escapes the name keeps ("%2e%2e" is ".."): what it reads must be safe
  // too, and an escaped NUL would end it early.
  if (!IsSafeName(name)) return false;
  const std::string decoded = PercentDecode(name);
  return decoded.find('\0') == std::string::npos && IsSafeName(decoded.c_str());
}

bool CollectUpdateFiles(const char* listFile, const UpdateJob& job, std::vector<std::string>& urls,
                        std::vector<std::string>* namesOut) {
  std::string hostFolder;
  const std::size_t backslash = job.jobString.rfind('\\');
  if (backslash == std::string::npos) {
    char workDir[256];
    if (!ReadWorkDir(workDir, sizeof workDir)) return false;
    hostFolder = workDir;
  } else {
    hostFolder = job.jobString.substr(0, backslash + 1);
  }

  int words[4] = {};
  if (!GetFileVersion(words, job.jobString.c_str())) return false;

  const std::string strings = hostFolder + "SVStrings.txt";
  const int entry1 = GetHostStringInt(strings.c_str(), 1);
  if (entry1 == -1) return false;
  const int edition = GetEditionIndex(strings.c_str());
  if (edition == -1) return false;

  int conversions = 0;
  if (!CountIntConversions(job.sectionKeyFormat.c_str(), &conversions) || conversions > 6) {
    DebugPrint("Section key format '%s' is not usable\n", job.sectionKeyFormat.c_str());
    return false;
  }
  // Six numbers are passed: a format that converts fewer leaves the rest unused, one that
  // converts more was refused above.
  char key[512];
  const int keyLength = std::snprintf(key, sizeof key, job.sectionKeyFormat.c_str(), words[0], words[1], words[2],
                                      words[3], edition, entry1);
  if (keyLength < 0 || keyLength >= static_cast<int>(sizeof key)) {
    DebugPrint("Section key format '%s' makes a key too long to match\n", job.sectionKeyFormat.c_str());
    return false;
  }

  TextReader reader;
  if (!reader.Open(listFile) || !reader.FindLine(key)) return false;
  std::vector<std::string> names;
  char line[256];
  while (reader.ReadLine(line, sizeof line) >= 0) {
    // A name that does not fit is never fetched cut short, and a section that holds one is
    // not the section its author wrote: none of its files is fetched.
    if (reader.LastLineCut()) {
      DebugPrint("Update list line '%.40s...' is too long: section '%s' is skipped\n", line, key);
      return false;
    }
    // A NUL byte would end the name early: what follows it was written as part of the line.
    if (reader.LastLineHasNul()) {
      DebugPrint("Update list line '%.40s' holds a NUL byte: section '%s' is skipped\n", line, key);
      return false;
    }
    if (!IsSafeUpdateFileName(line)) {
      DebugPrint("Update file name '%s' is not safe and is skipped\n", line);
      continue;
    }
    names.push_back(line);
  }

  const std::size_t slash = job.url.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string base = job.url.substr(0, slash + 1);
  for (const std::string& name : names) urls.push_back(base + PercentEncodePath(name));
  if (namesOut != nullptr) namesOut->insert(namesOut->end(), names.begin(), names.end());
  return true;
}

bool IsWindowsExecutable(const char* path) {
  MFile file;
  if (!file.Open(path, MFile::kModeRead)) return false;
  unsigned char head[2] = {};
  const DWORD n = file.Read(head, 2);
  file.Close();
  return n == 2 && head[0] == 0x4D && head[1] == 0x5A;
}

bool ProgressPosition(int low, int high, WPARAM received, LPARAM expected, int* position) {
  const std::int64_t total = static_cast<std::int64_t>(expected);
  if (total <= 0 || position == nullptr) return false;
  double ratio = static_cast<double>(static_cast<std::uint64_t>(received)) / static_cast<double>(total);
  if (ratio > 1.0) ratio = 1.0;  // more received than announced: the bar is full, not beyond
  *position = low + static_cast<int>(ratio * (static_cast<double>(high) - static_cast<double>(low)));
  return true;
}
