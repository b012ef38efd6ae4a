// svhost: a small host program for the reference viewer.
//
//   svhost import-reg FILE   merges a registry export (.reg text) into the platform's hives
//   svhost config            prints the engine configuration the library reads at load time
//   svhost [OPTIONS] lookup ID...
//                            loads NUXSV.dll, initialises it and prints what the four look-up
//                            exports answer for each object id
//   svhost [OPTIONS] script FILE
//                            the same, running the commands of a file, one a line:
//                              lookup ID          the four look-ups
//                              setactive D R P    NUXSV_SetActive with the three switches
//                              open [COND] [| WORD...]
//                                                 NUXSV_OpenAstroDict with the condition on
//                                                 SV_MODULE (none: NULL) and the search words
//                              wait MS            lets MS milliseconds pass, handling messages
//                              page               prints the main reference window's page
//                              click TEXT         clicks the first link of the page whose text
//                                                 holds TEXT (or whose address ends with it)
//                                                 where it is on the screen
//                              choose N [FILE]    the next popup menu is answered with its
//                                                 command N (without: dismissed), after a
//                                                 PNG of it was written to FILE
//                              objectmenu ID [OWN] NUXSV_OpenLinkMenubySVID at the window's
//                                                 middle with the own-page flag (default 1)
//                              answer N           the next message box gives the answer N
//                              snapshot FILE      writes the main reference window (else the
//                                                 host's window) as a PNG file
//                              dom FILE           writes the current page's document
//                              search [WORDS]     NUXSV_OpenSearch; the words are typed into
//                                                 its query and its search button clicked
//                              snapshot-search FILE  writes the search window as a PNG file
//                              bigimage ADDRESS   NUXSV_OpenBigImage
//                              encyclop           NUXSV_OpenEncyclop
//                              close              closes the main reference window
//                              # ...              a comment (as are empty lines)
//   svhost [OPTIONS] view [COND]
//                            opens the main reference window on the screen (on the condition,
//                            else on the first page) and runs until the person closes it
//   OPTIONS: --switches D,R,P   the module switches given to NUXSV_Init (default 1,1,1)
//            --token TEXT       the access token given to NUXSV_Init (default the library's)
//
// `svhost view` holds the lock file "svhost-view.lock" under the platform root while its window
// is open, its process id written in it: a second view on the same root asks the first to come
// to the front (SIGUSR1) and ends. Before the library opens the content database, the host
// opens it shared for a moment, so that content another program holds is said plainly instead
// of through the library's database box, and a view's condition that selects no page (or is
// not valid) is reported and ends the program with status 1. Without content on the user's
// own platform root, an installed `svhost view` hands over to the launcher that copies the
// sample content there (libexec/nux/view).
//
// The platform root comes from NUX_PLATFORM_ROOT, so that the configuration, built while the
// program loads, already reads the right registry and NUX.INI. Message boxes go to standard
// error and take their default button (or the answer a script gave). A script runs on the
// virtual clock, in a main window of the host's own that prints every object command the
// library posts to it (2024 to 2030, with the object's number and the kind its lParam points to).
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "config/EngineConfig.h"
#include "widgets/FlatMenu.h"
#include "browser/dom.h"
#include "browser/input.h"
#include "browser/webbrowser.h"
#include "dao/dao.h"
#include "fs/root.h"
#include "mfc/afxwin.h"
#include "platform.h"
#include "testing/testing.h"
#include "display/display.h"
#include "ui/cursor.h"
#include "ui/dialog.h"
#include "ui/msgbox.h"

namespace {

std::string Utf8(const CString& text) { return nux::ToUtf8(std::u16string_view(text.GetString(), size_t(text.GetLength()))); }

void PrintValue(const char* name, const CString& value) { std::printf("  %-18s %s\n", name, Utf8(value).c_str()); }

std::string ColourText(COLORREF c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "0x%08X (red %u, green %u, blue %u)", unsigned(c), unsigned(GetRValue(c)),
                unsigned(GetGValue(c)), unsigned(GetBValue(c)));
  return buf;
}

int ImportReg(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "svhost: cannot read %s\n", path);
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!nux::registry::ImportRegText(text)) {
    std::fprintf(stderr, "svhost: %s is not a registry export\n", path);
    return 1;
  }
  return 0;
}

int PrintConfig() {
  const CEngineConfig& c = theEngineConfig;
  std::printf("loaded            %d\n", c.m_bLoaded);
  PrintValue("ini path", c.m_strIniPath);
  PrintValue("ini folder", c.m_strIniFolder);
  std::printf("[Setup]\n");
  PrintValue("App", c.m_strApp);
  PrintValue("Code", c.m_strCode);
  PrintValue("Title", c.m_strTitle);
  std::printf("[Paths]\n");
  PrintValue("Presets", c.m_strPresets);
  PrintValue("UI", c.m_strUI);
  PrintValue("MDB", c.m_strMDB);
  PrintValue("IMG", c.m_strIMG);
  PrintValue("Sound", c.m_strSound);
  PrintValue("HTML", c.m_strHTML);
  PrintValue("Audio", c.m_strAudio);
  PrintValue("Video", c.m_strVideo);
  PrintValue("ImgSmall", c.m_strImgSmall);
  PrintValue("ImgPreview", c.m_strImgPreview);
  PrintValue("ImgZoom", c.m_strImgZoom);
  PrintValue("UserData", c.m_strUserData);
  PrintValue("Cursor", c.m_strCursor);
  std::printf("[ToolTip]\n");
  PrintValue("Font", c.m_strToolTipFont);
  std::printf("  %-18s %d\n", "FontSize", c.m_nToolTipFontSize);
  std::printf("  %-18s %d\n", "Delay", c.m_nToolTipDelay);
  std::printf("  %-18s %s\n", "TextColor", ColourText(c.m_crToolTipText).c_str());
  std::printf("  %-18s %s\n", "BackColor", ColourText(c.m_crToolTipBack).c_str());
  std::printf("[Strings] (samples)\n");
  for (const char16_t* key : {u"Notice", u"AddBookmark", u"Info", u"NoSuchText"}) {
    CString name(key);
    PrintValue(Utf8(name).c_str(), c.GetString(key));
  }
  std::printf("content location  %s\n", c.FolderOrArchiveExists() ? "present" : "missing");
  for (const char16_t* name : {u"Pointer", u"Wait", u"Cross"}) {
    HCURSOR cursor = c.LoadCursor(name);
    std::u16string source = nux::ui::CursorSource(cursor);
    std::printf("cursor %-10s %s\n", Utf8(CString(name)).c_str(),
                cursor == nullptr ? "(does not load)"
                : source.empty()  ? "(standard arrow)"
                                  : nux::ToUtf8(source).c_str());
  }
  return c.m_bLoaded ? 0 : 1;
}

// The library's exports, as the host calls them.
using InitFn = int (*)(LPCWSTR, int, int, int);
using SetActiveFn = void (*)(int, int, int);
using TermFn = void (*)();
using LookupFn = int (*)(CString, CString*, int*, int*, int*, int*, int*, int*);
using Lookup2Fn = int (*)(CString, int*, int*, int*, int*, int*);
using HasLookupFn = int (*)(CString);
using ProperNameFn = void (*)(CString, CString*);
using OpenAstroDictFn = void (*)(CWnd*, LPCWSTR, CStringArray*);
using OpenSearchFn = void (*)(CWnd*);
using OpenBigImageFn = int (*)(CWnd*, CString);
using OpenLinkMenuFn = int (*)(CWnd*, int, int, CString, int);
using GetWndFn = CWnd* (*)();
using IntFn = int (*)();

struct Library {
  HMODULE module = nullptr;
  InitFn init = nullptr;
  SetActiveFn setActive = nullptr;
  TermFn term = nullptr;
  LookupFn lookup = nullptr;
  Lookup2Fn lookup2 = nullptr;
  HasLookupFn hasLookup = nullptr;
  ProperNameFn properName = nullptr;
  OpenAstroDictFn openAstroDict = nullptr;
  OpenSearchFn openSearch = nullptr;
  OpenBigImageFn openBigImage = nullptr;
  OpenLinkMenuFn openLinkMenu = nullptr;
  GetWndFn getAstroDict = nullptr;
  IntFn openEncyclop = nullptr;
};

template <class Fn>
bool Resolve(HMODULE module, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(GetProcAddress(module, name));
  if (!fn) std::fprintf(stderr, "svhost: NUXSV.dll has no export %s\n", name);
  return fn != nullptr;
}

bool Load(Library& lib) {
  lib.module = LoadLibraryW(u"NUXSV.dll");
  if (!lib.module) {
    std::fprintf(stderr, "svhost: NUXSV.dll did not load (error %u)\n", unsigned(GetLastError()));
    return false;
  }
  lib.openAstroDict = reinterpret_cast<OpenAstroDictFn>(GetProcAddress(lib.module, "NUXSV_OpenAstroDict"));
  lib.openSearch = reinterpret_cast<OpenSearchFn>(GetProcAddress(lib.module, "NUXSV_OpenSearch"));
  lib.openBigImage = reinterpret_cast<OpenBigImageFn>(GetProcAddress(lib.module, "NUXSV_OpenBigImage"));
  lib.openLinkMenu = reinterpret_cast<OpenLinkMenuFn>(GetProcAddress(lib.module, "NUXSV_OpenLinkMenubySVID"));
  return Resolve(lib.module, "NUXSV_Init", lib.init) && Resolve(lib.module, "NUXSV_SetActive", lib.setActive) &&
         Resolve(lib.module, "NUXSV_Term", lib.term) && Resolve(lib.module, "NUXSV_GetLookupTableRef", lib.lookup) &&
         Resolve(lib.module, "NUXSV_GetLookupTableRef2", lib.lookup2) &&
         Resolve(lib.module, "NUXSV_HasLookupTableRef", lib.hasLookup) &&
         Resolve(lib.module, "NUXSV_GetProperNamebySVID", lib.properName) &&
         Resolve(lib.module, "NUXSV_GetAstroDictCWnd", lib.getAstroDict) &&
         Resolve(lib.module, "NUXSV_OpenEncyclop", lib.openEncyclop);
}

// The library loaded and initialised with the host's token and switches; false (said on
// standard error, the library unloaded again) when either fails.
bool LoadAndInit(Library& lib, const std::u16string& token, const int* switches) {
  if (!Load(lib)) return false;
  if (!lib.init(token.c_str(), switches[0], switches[1], switches[2])) {
    std::fprintf(stderr, "svhost: NUXSV_Init refused\n");
    FreeLibrary(lib.module);
    return false;
  }
  return true;
}

// The window exports a script asks for; false (said on standard error) when the library lacks one.
template <class Fn>
bool Have(Fn fn, const char* name) {
  if (!fn) std::fprintf(stderr, "svhost: NUXSV.dll has no export %s\n", name);
  return fn != nullptr;
}

// Prints the four look-ups of an object id; whether the look-up table knows it.
bool PrintLookups(const Library& lib, const std::string& id) {
  CString wideId(nux::FromUtf8(id).c_str());
  CString kind;
  int sky = 0, dict = 0, pgal = 0, recb = 0, help = 0, spare = 0;
  int found = lib.lookup(wideId, &kind, &sky, &dict, &pgal, &recb, &help, &spare);
  std::printf("lookup %s\n", id.c_str());
  std::printf("  NUXSV_GetLookupTableRef    %d  kind \"%s\" sky view %d, dict %d, pgal %d, recb %d, help %d, spare %d\n",
              found, Utf8(kind).c_str(), sky, dict, pgal, recb, help, spare);
  sky = dict = pgal = recb = help = 0;
  found = lib.lookup2(wideId, &sky, &dict, &pgal, &recb, &help);
  std::printf("  NUXSV_GetLookupTableRef2   %d  sky view %d, dict %d, pgal %d, recb %d, help %d\n", found, sky, dict,
              pgal, recb, help);
  const int has = lib.hasLookup(wideId);
  std::printf("  NUXSV_HasLookupTableRef    %d\n", has);
  CString name;
  lib.properName(wideId, &name);
  std::printf("  NUXSV_GetProperNamebySVID  \"%s\"\n", Utf8(name).c_str());
  return has != 0;
}


// ---- the host's main window ----

const char* CommandName(UINT message) {
  switch (message) {
    case 2024: return "Info";
    case 2025: return "Center";
    case 2027: return "Stay";
    case 2028: return "FollowS";
    case 2029: return "FollowC";
    case 2030: return "Favorites";
    default: return "unused";
  }
}

// The host's own main window: the library's parent and the receiver of its object commands.
// It also answers the library's popup menus when their loop goes idle: it prints the items and
// clicks the one whose command a script chose (or outside the menu).
class HostWindow : public CWnd {
 public:
  int choose = 0;          // the command the next menu is answered with; 0: none
  HWND search = nullptr;   // the search window a script opened
  std::string menuSnapshot;  // a PNG of the next menu goes here ("" none)
  bool person = false;       // a person answers the menus (svhost view)
  HWND front = nullptr;      // the window a second start brings to the front (svhost view)

  // On the screen the host's window stays hidden: the person sees the library's windows.
  bool Create(bool visible = true) {
    return CreateExW(0, nullptr, u"svhost", WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 0, 0, 1024, 768,
                     nullptr, nullptr) != FALSE;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= 2024 && message <= 2030) {
      const WCHAR* kind = reinterpret_cast<const WCHAR*>(lParam);
      std::printf("host received %u (%s): wParam %ld, lParam -> \"%s\"\n", message, CommandName(message),
                  long(wParam), kind ? nux::ToUtf8(kind).c_str() : "(null)");
      std::fflush(stdout);
      return 0;
    }
    if (message == WM_TIMER && wParam == kRaiseTimer) {
      BringToFront();
      return 0;
    }
    if (message == WM_ENTERIDLE && wParam == 2 && !person) {  // from a menu's loop; lParam the menu window
      AnswerMenu(reinterpret_cast<HWND>(lParam));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 public:
  static constexpr UINT_PTR kRaiseTimer = 42;

 private:
  void BringToFront();

  void AnswerMenu(HWND window) {
    auto* menu = reinterpret_cast<CFlatMenu*>(::GetWindowLongPtrW(window, GWL_USERDATA));
    if (menu == nullptr || window == answered_) return;
    answered_ = window;
    RECT r{};
    ::GetWindowRect(window, &r);
    POINT target{r.right + 30, r.bottom + 30};
    std::printf("menu:\n");
    for (int i = 0; i < menu->GetItemCount(); ++i) {
      const FlatMenuItem& item = menu->GetItem(i);
      if (item.nFlags & FlatMenuItem::Separator) {
        std::printf("  ----\n");
        continue;
      }
      const bool chosen = choose != 0 && item.nCommand == choose;
      std::printf("  %4d  %s%s\n", item.nCommand, nux::ToUtf8(item.szText).c_str(), chosen ? "   <- chosen" : "");
      if (chosen) target = {r.left + 10, r.top + item.nTop + item.nHeight / 2};
    }
    if (target.x > r.right) std::printf("  (dismissed)\n");
    if (!menuSnapshot.empty() && nux::testing::WriteWindowPng(window, menuSnapshot)) {
      std::printf("snapshot written: %s\n", menuSnapshot.c_str());
    }
    std::fflush(stdout);
    choose = 0;
    menuSnapshot.clear();
    nux::testing::MouseMove(target.x, target.y);
    nux::testing::Click(target.x, target.y);
  }

  HWND answered_ = nullptr;
};

// ---- one viewer a platform root ----

// Set by SIGUSR1, which a second `svhost view` on the same root sends; the host's window looks
// at it on a timer and brings the main reference window to the front.
volatile std::sig_atomic_t g_raiseRequested = 0;

void OnRaiseRequest(int) { g_raiseRequested = 1; }

void HostWindow::BringToFront() {
  if (!g_raiseRequested) return;
  g_raiseRequested = 0;
  if (!front || !::IsWindow(front)) return;
  if (::IsIconic(front)) ::ShowWindow(front, SW_RESTORE);
  ::SetForegroundWindow(front);
  nux::display::Raise();
  std::printf("view: brought to the front by a second start\n");
  std::fflush(stdout);
}

// The viewer's lock on the platform root: held (with the process id written in it) while
// `svhost view` runs; released by the system when the process ends, however it ends.
class ViewerLock {
 public:
  ViewerLock() {
    path_ = nux::MakePlatformRoot() + "/svhost-view.lock";
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
        // The id is only a courtesy for a second start; the lock itself holds.
      }
    }
  }
  ~ViewerLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  ViewerLock(const ViewerLock&) = delete;
  ViewerLock& operator=(const ViewerLock&) = delete;

  bool held() const { return held_; }
  bool usable() const { return fd_ >= 0; }

  // The process id of the viewer that holds the lock (0 when it cannot be read).
  pid_t Holder() const {
    char text[32] = {};
    if (fd_ < 0 || ::pread(fd_, text, sizeof text - 1, 0) <= 0) return 0;
    long pid = std::strtol(text, nullptr, 10);
    return pid > 0 && pid < INT_MAX ? pid_t(pid) : 0;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool held_ = false;
};

// The viewer is open already: said in the desktop's language, as the library speaks to the person.
std::u16string AlreadyOpenText() {
  return nux::ui::SystemLanguageIsGerman() ? u"Das Nachschlagewerk ist bereits geöffnet."
                                           : u"The reference viewer is already open.";
}

// Said on standard output when the first viewer was asked to come to the front (all is as the
// person wants it), else on standard error and in a box on the screen.
void SayAlreadyOpen(bool broughtToFront) {
  std::u16string text = AlreadyOpenText();
  std::fprintf(broughtToFront ? stdout : stderr, "svhost: %s\n", nux::ToUtf8(text).c_str());
  std::fflush(broughtToFront ? stdout : stderr);
  if (!broughtToFront) MessageBoxW(nullptr, text.c_str(), u"NUX", MB_OK | MB_ICONINFORMATION);
}

// ---- the content, looked at before the library opens it ----

// The content database's password, as the library opens the database.
constexpr char16_t kContentConnect[] = u";pwd=7C0E91AF3B58";

enum class Content { kReady, kInUse, kBadCondition, kNoPage, kLeftToLibrary };

// Opens the content database shared and read-only for a moment and, for a condition, runs the
// query the main reference window runs on it. kInUse: another program holds the database;
// kLeftToLibrary: the database does not open for another reason, which the library reports.
Content LookAtContent(const std::string& condition, std::string* message) {
  const CEngineConfig& c = theEngineConfig;
  if (!c.m_bLoaded || c.m_strMDB.IsEmpty()) return Content::kLeftToLibrary;
  AfxDaoInit();
  Content result = Content::kReady;
  {
    CDaoDatabase db;
    try {
      db.Open(c.m_strMDB, FALSE, TRUE, kContentConnect);
    } catch (CDaoException* e) {
      const long code = e->m_pErrorInfo ? e->m_pErrorInfo->m_lErrorCode : 0;
      e->Delete();
      return code == 3045 ? Content::kInUse : Content::kLeftToLibrary;
    } catch (CException* e) {
      e->Delete();
      return Content::kLeftToLibrary;
    }
    if (!condition.empty()) {
      CDaoRecordset rs(&db);
      try {
        rs.Open(dbOpenDynaset, (u"SELECT * FROM SV_MODULE WHERE " + nux::FromUtf8(condition)).c_str(), 0);
        if (rs.IsEOF()) result = Content::kNoPage;
        rs.Close();
      } catch (CException* e) {
        WCHAR text[512] = {};
        *message = e->GetErrorMessage(text, 512) ? nux::ToUtf8(text) : "the query failed";
        e->Delete();
        result = Content::kBadCondition;
      }
    }
    db.Close();
  }
  return result;
}

// Whether the platform root holds reference content: a NUX.INI that names the content
// database and a user-interface location that is there (what the library's start-up check
// needs first).
bool HasContent() {
  const CEngineConfig& c = theEngineConfig;
  return c.m_bLoaded && !c.m_strMDB.IsEmpty() && c.FolderOrArchiveExists();
}

// The folder of this program (where the installed launcher is found from).
std::string ProgramFolder() {
  char path[PATH_MAX] = {};
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string text(path, size_t(n));
  return text.substr(0, text.rfind('/'));
}

HWND AstroDictWindow(const Library& lib) {
  CWnd* wnd = lib.getAstroDict();
  return wnd ? wnd->GetSafeHwnd() : nullptr;
}

// The main reference window's page browser control, or null.
HWND PageControl(const Library& lib) {
  HWND main = AstroDictWindow(lib);
  return main ? nux::testing::FindWindowByText(u"IEChild", main) : nullptr;
}

// The document of the main reference window's page browser, or null.
nux::browser::Document* PageDocument(const Library& lib) {
  HWND control = PageControl(lib);
  nux::browser::WebBrowser* browser = control ? nux::browser::WebBrowserOf(control) : nullptr;
  return browser ? browser->document() : nullptr;
}

std::string Joined(const std::vector<std::string>& words, size_t from) {
  std::string text;
  for (size_t i = from; i < words.size(); ++i) text += (i > from ? " " : "") + words[i];
  return text;
}

bool EndsWith(const std::u16string& text, const std::u16string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void PrintPage(const Library& lib) {
  nux::browser::Document* doc = PageDocument(lib);
  if (!doc) {
    std::printf("page: none\n");
    return;
  }
  auto headings = doc->GetElementsByTagName(u"H1");
  std::string heading = headings.empty() ? "" : nux::ToUtf8(headings[0]->InnerText());
  int marks = 0;
  for (nux::browser::Element* span : doc->GetElementsByTagName(u"SPAN")) {
    if (span->className() == u"Search") ++marks;
  }
  std::printf("page: \"%s\" (template %s), %d search mark(s), scrolled to %ld\n", heading.c_str(),
              nux::ToUtf8(doc->url()).c_str(), marks, doc->scrollY());
}

bool ClickLink(const Library& lib, const std::string& text) {
  nux::browser::Document* doc = PageDocument(lib);
  if (!doc) {
    std::printf("click \"%s\": no page\n", text.c_str());
    return false;
  }
  std::u16string wanted = nux::FromUtf8(text);
  for (nux::browser::Element* link : doc->Links()) {
    std::u16string href = link->GetAttribute(u"href");
    if (link->InnerText().find(wanted) == std::u16string::npos && !EndsWith(href, wanted)) continue;
    std::printf("click \"%s\" (%s)\n", nux::ToUtf8(link->InnerText()).c_str(), nux::ToUtf8(href).c_str());
    std::fflush(stdout);
    // The link is clicked where it is on the screen, scrolled into view first when it is not.
    HWND control = PageControl(lib);
    nux::browser::WebBrowser* browser = control ? nux::browser::WebBrowserOf(control) : nullptr;
    RECT box{}, client{};
    if (control) GetClientRect(control, &client);
    if (browser && browser->ElementClientBox(link, &box) && (box.top < 0 || box.bottom > client.bottom)) {
      link->ScrollIntoView(true);
      browser->ElementClientBox(link, &box);
    }
    if (!browser || box.right <= box.left || box.bottom <= box.top) {
      std::printf("click \"%s\": the link is not on the screen\n", text.c_str());
      return false;
    }
    POINT at{(box.left + std::min(box.right, box.left + 40)) / 2, (box.top + box.bottom) / 2};
    ClientToScreen(control, &at);
    nux::testing::MouseMove(at.x, at.y);
    nux::testing::Click(at.x, at.y);
    return true;
  }
  std::printf("click \"%s\": no such link\n", text.c_str());
  return false;
}

bool WriteDom(const Library& lib, const std::string& path) {
  nux::browser::Document* doc = PageDocument(lib);
  if (!doc) return false;
  std::ofstream out(path, std::ios::binary);
  out << nux::ToUtf8(doc->documentElement()->OuterHTML()) << "\n";
  std::printf("dom written: %s\n", path.c_str());
  return bool(out);
}

bool WriteSnapshot(const Library& lib, HWND host, const std::string& path) {
  HWND window = AstroDictWindow(lib);
  if (!window) window = host;
  bool ok = nux::testing::WriteWindowPng(window, path);
  if (ok) std::printf("snapshot written: %s\n", path.c_str());
  return ok;
}

// The commands that need the host's window; false for one it does not know.
bool RunWindowCommand(const Library& lib, HostWindow& host, const std::vector<std::string>& words) {
  const std::string& c = words[0];
  if (c == "open" && Have(lib.openAstroDict, "NUXSV_OpenAstroDict")) {
    std::string rest = Joined(words, 1);
    std::string condition = rest.substr(0, rest.find('|'));
    while (!condition.empty() && condition.back() == ' ') condition.pop_back();
    CStringArray searchWords;
    if (rest.find('|') != std::string::npos) {
      std::istringstream in(rest.substr(rest.find('|') + 1));
      for (std::string w; in >> w;) searchWords.Add(CString(nux::FromUtf8(w).c_str()));
    }
    std::u16string wideCondition = nux::FromUtf8(condition);
    std::printf("open \"%s\" with %d word(s)\n", condition.c_str(), int(searchWords.GetSize()));
    std::fflush(stdout);
    lib.openAstroDict(&host, condition.empty() ? nullptr : wideCondition.c_str(),
                      searchWords.GetSize() ? &searchWords : nullptr);
    return true;
  }
  if (c == "wait" && words.size() == 2) {
    nux::testing::AdvanceAndPump(DWORD(std::atoi(words[1].c_str())), 5);
    return true;
  }
  if (c == "page" && words.size() == 1) {
    PrintPage(lib);
    return true;
  }
  if (c == "click" && words.size() >= 2) {
    ClickLink(lib, Joined(words, 1));
    nux::testing::PumpMessages();
    return true;
  }
  if (c == "choose" && (words.size() == 2 || words.size() == 3)) {
    host.choose = std::atoi(words[1].c_str());
    host.menuSnapshot = words.size() == 3 ? words[2] : "";
    return true;
  }
  if (c == "answer" && words.size() == 2) {
    nux::testing::QueueMessageBoxAnswer(std::atoi(words[1].c_str()));
    return true;
  }
  if (c == "objectmenu" && (words.size() == 2 || words.size() == 3) &&
      Have(lib.openLinkMenu, "NUXSV_OpenLinkMenubySVID")) {
    int own = words.size() == 3 ? std::atoi(words[2].c_str()) : 1;
    RECT rc{};
    HWND window = AstroDictWindow(lib);
    GetWindowRect(window ? window : host.GetSafeHwnd(), &rc);
    int result = lib.openLinkMenu(&host, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2,
                                  CString(nux::FromUtf8(words[1]).c_str()), own);
    std::printf("objectmenu %s: %d\n", words[1].c_str(), result);
    nux::testing::PumpMessages();
    return true;
  }
  if (c == "snapshot" && words.size() == 2) {
    if (!WriteSnapshot(lib, host.GetSafeHwnd(), words[1])) std::printf("snapshot %s: not written\n", words[1].c_str());
    return true;
  }
  if (c == "search" && Have(lib.openSearch, "NUXSV_OpenSearch")) {
    lib.openSearch(&host);
    nux::testing::AdvanceAndPump(100, 5);  // the window shows after its short delay
    // The search window: the one window with the help module's box (control 1129).
    HWND help = nux::testing::FindWindowById(nullptr, 1129);
    host.search = help ? GetAncestor(help, GA_ROOT) : nullptr;
    std::printf("search: window %s\n", host.search ? "open" : "not open");
    std::string query = Joined(words, 1);
    HWND edit = host.search ? nux::testing::FindWindowById(host.search, 1059) : nullptr;
    HWND button = host.search ? nux::testing::FindWindowById(host.search, 1033) : nullptr;
    if (!query.empty() && edit && button) {
      // As a user does: type into the query, click the search button.
      SetFocus(edit);
      nux::testing::TypeText(nux::FromUtf8(query));
      RECT rc{};
      GetWindowRect(button, &rc);
      nux::testing::Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
      nux::testing::PumpMessages();
      std::printf("search \"%s\"\n", query.c_str());
    }
    return true;
  }
  if (c == "snapshot-search" && words.size() == 2) {
    bool ok = host.search && IsWindow(host.search) && nux::testing::WriteWindowPng(host.search, words[1]);
    if (ok)
      std::printf("snapshot written: %s\n", words[1].c_str());
    else
      std::printf("snapshot-search %s: no search window\n", words[1].c_str());
    return true;
  }
  if (c == "dom" && words.size() == 2) {
    if (!WriteDom(lib, words[1])) std::printf("dom %s: no page\n", words[1].c_str());
    return true;
  }
  if (c == "bigimage" && words.size() == 2 && Have(lib.openBigImage, "NUXSV_OpenBigImage")) {
    int result = lib.openBigImage(&host, CString(nux::FromUtf8(words[1]).c_str()));
    std::printf("bigimage %s: %d\n", words[1].c_str(), result);
    return true;
  }
  if (c == "encyclop" && words.size() == 1) {
    std::printf("encyclop: %d\n", lib.openEncyclop());
    return true;
  }
  if (c == "close" && words.size() == 1) {
    HWND window = AstroDictWindow(lib);
    if (window) SendMessageW(window, WM_CLOSE, 0, 0);
    nux::testing::PumpMessages();
    std::printf("close: main reference window %s\n", AstroDictWindow(lib) ? "still open" : "closed");
    return true;
  }
  return false;
}

// One command of a script or of the command line; false for one it does not know.
bool RunCommand(const Library& lib, const std::vector<std::string>& words) {
  if (words.size() == 2 && words[0] == "lookup") {
    PrintLookups(lib, words[1]);
    return true;
  }
  if (words.size() == 4 && words[0] == "setactive") {
    lib.setActive(std::atoi(words[1].c_str()), std::atoi(words[2].c_str()), std::atoi(words[3].c_str()));
    std::printf("setactive %s %s %s\n", words[1].c_str(), words[2].c_str(), words[3].c_str());
    return true;
  }
  return false;
}

const char kUsage[] =
    "usage: svhost import-reg FILE\n"
    "       svhost config\n"
    "       svhost [OPTIONS] lookup ID...\n"
    "       svhost [OPTIONS] script FILE\n"
    "       svhost [OPTIONS] view [CONDITION]\n"
    "       svhost COMMAND --help\n"
    "A host program of the reference viewer: loads NUXSV.dll (libNUXSV.so beside this program),\n"
    "initialises it and asks it.\n"
    "Commands:\n"
    "  import-reg FILE   merges a registry export (.reg text) into the platform's hives\n"
    "  config            prints the engine configuration the library reads at load time\n"
    "  lookup ID...      prints what the four look-up exports answer for each object id;\n"
    "                    status 1 when an id is not in the look-up table\n"
    "  script FILE       runs the commands of a file, one a line (svhost script --help)\n"
    "  view [CONDITION]  the main reference window on the screen, on the condition (a condition\n"
    "                    on the page table SV_MODULE) or else on the first page, until closed\n"
    "Options:\n"
    "  --switches D,R,P  the module switches given to NUXSV_Init (default 1,1,1)\n"
    "  --token TEXT      the access token given to NUXSV_Init\n"
    "  --help, --version\n"
    "The platform root is $NUX_PLATFORM_ROOT, else $XDG_DATA_HOME/nux/root (else\n"
    "~/.local/share/nux/root); the desktop entry's launcher copies the sample content there.\n"
    "Examples:\n"
    "  svhost lookup NSTR32349\n"
    "  svhost view \"ID_QBZ_SV LIKE 'dict1'\"\n"
    "  NUX_PLATFORM_ROOT=/path/to/root svhost config\n";

const char kImportRegUsage[] =
    "usage: svhost import-reg FILE\n"
    "Merges a registry export (.reg text, as regedit writes it) into the hives of the platform\n"
    "root. Status 1 when FILE cannot be read or is not a registry export.\n"
    "Example: svhost import-reg sample.reg\n";

const char kConfigUsage[] =
    "usage: svhost config\n"
    "Prints the engine configuration the library reads at load time: the NUX.INI it found\n"
    "(through HKEY_LOCAL_MACHINE\\Software\\NUX\\Engine), its paths, tooltip settings, sample\n"
    "strings, and whether the content and the cursors are there. Status 1 when no NUX.INI loads.\n"
    "Example: NUX_PLATFORM_ROOT=/path/to/root svhost config\n";

const char kLookupUsage[] =
    "usage: svhost [OPTIONS] lookup ID...\n"
    "Loads the library, initialises it and prints, for each object id, what NUXSV_GetLookupTableRef,\n"
    "NUXSV_GetLookupTableRef2, NUXSV_HasLookupTableRef and NUXSV_GetProperNamebySVID answer.\n"
    "Status 1 when an id is not in the look-up table.\n"
    "Options: --switches D,R,P (default 1,1,1), --token TEXT\n"
    "Example: svhost lookup NSTR32349 plnt4\n";

const char kScriptUsage[] =
    "usage: svhost [OPTIONS] script FILE\n"
    "Loads the library and runs the commands of FILE, one a line, on a virtual clock in a main\n"
    "window of the host's own, which prints every object command (2024 to 2030) it receives:\n"
    "  lookup ID             the four look-ups\n"
    "  setactive D R P       NUXSV_SetActive with the three switches\n"
    "  open [COND] [| WORD...]  NUXSV_OpenAstroDict with the condition on SV_MODULE (none: NULL)\n"
    "                        and the search words\n"
    "  wait MS               lets MS milliseconds pass, handling messages\n"
    "  page                  prints the main reference window's page\n"
    "  click TEXT            clicks the first link whose text holds TEXT (or whose address ends\n"
    "                        with it) where it is on the screen\n"
    "  choose N [FILE]       the next popup menu is answered with its command N (without N:\n"
    "                        dismissed), after a PNG of it was written to FILE\n"
    "  objectmenu ID [OWN]   NUXSV_OpenLinkMenubySVID at the window's middle (OWN default 1)\n"
    "  answer N              the next message box gives the answer N\n"
    "  snapshot FILE         writes the main reference window (else the host's) as a PNG file\n"
    "  dom FILE              writes the current page's document\n"
    "  search [WORDS]        NUXSV_OpenSearch; the words are typed into its query and its\n"
    "                        search button clicked\n"
    "  snapshot-search FILE  writes the search window as a PNG file\n"
    "  bigimage ADDRESS      NUXSV_OpenBigImage\n"
    "  encyclop              NUXSV_OpenEncyclop\n"
    "  close                 closes the main reference window\n"
    "  # ...                 a comment (as are empty lines)\n"
    "Status 1 when a command is unknown. Options: --switches D,R,P, --token TEXT\n"
    "Example script:\n"
    "  open ID_QBZ_SV like 'dict1' | Stern\n"
    "  wait 500\n"
    "  page\n"
    "  snapshot sirius.png\n";

const char kViewUsage[] =
    "usage: svhost [OPTIONS] view [CONDITION]\n"
    "Opens the main reference window on the screen, on the pages CONDITION selects (a condition\n"
    "on the page table SV_MODULE, in the database engine's dialect) or else on the first page,\n"
    "and runs until the window is closed. Needs a screen (DISPLAY; NUX_DISPLAY not \"none\") and a\n"
    "platform root with content: $NUX_PLATFORM_ROOT, else the user's own, which the launcher\n"
    "libexec/nux/view fills with the sample content at its first start. A second view on the\n"
    "same root brings the first to the front and ends. Status 1 when the condition is not valid\n"
    "or selects no page, or nothing can be shown.\n"
    "Options: --switches D,R,P (default 1,1,1), --token TEXT\n"
    "Example: svhost view \"ID_QBZ_SV LIKE 'dict1'\"\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// The usage of one command; null for a word that is none.
const char* CommandUsage(const std::string& command) {
  if (command == "import-reg") return kImportRegUsage;
  if (command == "config") return kConfigUsage;
  if (command == "lookup") return kLookupUsage;
  if (command == "script") return kScriptUsage;
  if (command == "view") return kViewUsage;
  return nullptr;
}

bool IsHelp(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

// Without content on the user's own platform root, an installed host hands over to the
// launcher, which copies the sample content there and starts `svhost view` again on it (with
// NUX_PLATFORM_ROOT set, so this happens at most once). Returns only when there is no launcher.
void HandOverToLauncher(int argc, char** argv, int viewAt) {
  if (std::getenv("NUX_PLATFORM_ROOT") && *std::getenv("NUX_PLATFORM_ROOT")) return;
  const std::string launcher = ProgramFolder() + "/" NUX_SVHOST_TO_LAUNCHER;
  if (::access(launcher.c_str(), X_OK) != 0) return;
  std::vector<char*> args{const_cast<char*>(launcher.c_str())};
  for (int k = viewAt + 1; k < argc; ++k) args.push_back(argv[k]);
  args.push_back(nullptr);
  std::fflush(stdout);
  ::execv(launcher.c_str(), args.data());
}

// svhost view: the main reference window on the screen until the person closes it. What can be
// said without a screen is said first: no content, a condition that is not valid or selects
// no page.
int RunView(const std::u16string& token, const int* switches, const std::string& condition) {
  if (!HasContent()) {
    std::fprintf(stderr,
                 "svhost: no reference content on the platform root %s (no NUX.INI through\n"
                 "  HKEY_LOCAL_MACHINE\\Software\\NUX\\Engine). Set NUX_PLATFORM_ROOT to a platform root with\n"
                 "  content, or start the launcher libexec/nux/view of the installation, which copies the\n"
                 "  sample content to the user's own root.\n",
                 nux::PlatformRoot().c_str());
    return 1;
  }
  std::string problem;
  const Content content = LookAtContent(condition, &problem);
  if (content == Content::kBadCondition) {
    std::fprintf(stderr, "svhost: the condition \"%s\" is not valid: %s\n", condition.c_str(), problem.c_str());
    return 1;
  }
  if (content == Content::kNoPage) {
    std::fprintf(stderr, "svhost: no page of SV_MODULE matches the condition \"%s\"\n", condition.c_str());
    return 1;
  }
  if (!nux::display::Active()) {
    std::fprintf(stderr, "svhost: view needs a screen (DISPLAY set, NUX_DISPLAY not \"none\")\n");
    return 1;
  }
  ViewerLock viewer;
  if (viewer.usable() && !viewer.held()) {
    // Another view runs on this root: asked to come to the front; said here as well.
    const pid_t first = viewer.Holder();
    const bool asked = first > 0 && ::kill(first, SIGUSR1) == 0;
    SayAlreadyOpen(asked);
    return 0;
  }
  if (content == Content::kInUse) {
    // Another program (a viewer on another root with the same content) holds the database.
    SayAlreadyOpen(false);
    return 0;
  }
  Library lib;
  if (!LoadAndInit(lib, token, switches)) return 1;
  nux::ui::SetMessageBoxTerminal(false);
  HostWindow host;
  host.person = true;
  if (!host.Create(false) || !Have(lib.openAstroDict, "NUXSV_OpenAstroDict")) {
    if (!host.m_hWnd) std::fprintf(stderr, "svhost: the host's window was not made\n");
    lib.term();
    if (host.m_hWnd) host.DestroyWindow();
    FreeLibrary(lib.module);
    return 1;
  }
  std::u16string wideCondition = nux::FromUtf8(condition);
  lib.openAstroDict(&host, condition.empty() ? nullptr : wideCondition.c_str(), nullptr);
  HWND main = AstroDictWindow(lib);
  int status = 0;
  if (!main) {
    std::fprintf(stderr, "svhost: the main reference window did not open\n");
    status = 1;
  } else {
    std::printf("view: main reference window open\n");
    std::fflush(stdout);
    host.front = main;
    struct sigaction raise {};
    raise.sa_handler = OnRaiseRequest;
    sigemptyset(&raise.sa_mask);
    ::sigaction(SIGUSR1, &raise, nullptr);
    host.SetTimer(HostWindow::kRaiseTimer, 200, nullptr);
  }
  MSG m;
  while (main && AstroDictWindow(lib) && GetMessageW(&m, nullptr, 0, 0) > 0)
    nux::testing::DispatchMessageWithDialogs(m);
  if (main) {
    host.KillTimer(HostWindow::kRaiseTimer);
    std::printf("view: closed\n");
  }
  std::fflush(stdout);
  lib.term();
  host.DestroyWindow();
  FreeLibrary(lib.module);
  return status;
}

int RunLibrary(int argc, char** argv) {
  int switches[3] = {1, 1, 1};
  std::u16string token = u"NUXSV-HOST-ACCESS-01";
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    if (std::strcmp(argv[i], "--switches") == 0) {
      if (std::sscanf(argv[i + 1], "%d,%d,%d", &switches[0], &switches[1], &switches[2]) != 3) return Usage();
    } else if (std::strcmp(argv[i], "--token") == 0) {
      token = nux::FromUtf8(argv[i + 1]);
    } else {
      return Usage();
    }
  }
  if (i >= argc) return Usage();
  std::string command = argv[i];
  if (i + 1 < argc && IsHelp(argv[i + 1]) && CommandUsage(command)) {
    std::fputs(CommandUsage(command), stdout);
    return 0;
  }
  std::vector<std::vector<std::string>> commands;
  const bool lookupOnly = command == "lookup";
  if (command == "lookup" && i + 1 < argc) {
    for (int k = i + 1; k < argc; ++k) commands.push_back({"lookup", argv[k]});
  } else if (command == "view" && i + 2 >= argc) {
    if (i == 1 && nux::display::Active() && !HasContent()) HandOverToLauncher(argc, argv, i);
    return RunView(token, switches, i + 1 < argc ? argv[i + 1] : "");
  } else if (command == "script" && i + 2 == argc) {
    std::ifstream in(argv[i + 1]);
    if (!in) {
      std::fprintf(stderr, "svhost: cannot read %s\n", argv[i + 1]);
      return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::vector<std::string> parts;
      for (std::string w; words >> w;) parts.push_back(w);
      if (parts.empty() || parts[0][0] == '#') continue;
      commands.push_back(parts);
    }
  } else {
    return Usage();
  }

  std::string unused;
  if (LookAtContent("", &unused) == Content::kInUse) {
    std::fprintf(stderr, "svhost: the content database is held by another program: %s\n",
                 nux::ToUtf8(AlreadyOpenText()).c_str());
    return 1;
  }
  Library lib;
  if (!LoadAndInit(lib, token, switches)) return 1;
  // A script runs on the virtual clock, in the host's own main window.
  nux::testing::UseVirtualClock(true);
  HostWindow host;
  if (!host.Create()) {
    std::fprintf(stderr, "svhost: the host's window was not made\n");
    lib.term();
    FreeLibrary(lib.module);
    return 1;
  }
  int status = 0;
  for (const auto& c : commands) {
    std::fflush(stdout);
    if (lookupOnly) {
      if (!PrintLookups(lib, c[1])) {
        std::fprintf(stderr, "svhost: %s is not in the look-up table\n", c[1].c_str());
        status = 1;
      }
      continue;
    }
    if (!RunCommand(lib, c) && !RunWindowCommand(lib, host, c)) {
      std::fprintf(stderr, "svhost: unknown command: %s\n", c[0].c_str());
      status = 1;
    }
  }
  std::fflush(stdout);
  lib.term();
  host.DestroyWindow();
  FreeLibrary(lib.module);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  nux::ui::SetMessageBoxTerminal(false);
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("svhost %s\n", NUX_VERSION);
    return 0;
  }
  if (argc == 3 && IsHelp(argv[2]) && (command == "import-reg" || command == "config")) {
    std::fputs(CommandUsage(command), stdout);
    return 0;
  }
  if (command == "import-reg" && argc == 3) return ImportReg(argv[2]);
  if (command == "config" && argc == 2) return PrintConfig();
  if (argc > 1) return RunLibrary(argc, argv);
  return Usage();
}
