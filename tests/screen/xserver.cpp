/*
 * Runs helper programs and drives an X display for screen tests. Spawn launches a child with a
 * merged environment and redirected standard streams, while Run and WaitProgram bound the child's
 * life by a deadline and kill it with SIGKILL once it passes. VirtualScreen starts Xvfb, learns
 * its display number through a pipe, and runs xdotool and xwd against it; ParseXwd turns the xwd
 * dump into a Surface that ButtonsIn can scan for white rectangles. The remaining functions each
 * open a short-lived Xlib connection to find, focus, move or close windows, read the cursor or add
 * keys. ForeignWindow keeps its own connection for as long as its window lives, and WindowManager
 * starts openbox and waits until it has claimed the root.
 */
#include "xserver.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace screentest {
namespace {

using Clock = std::chrono::steady_clock;

// Builds the child's environment: each inherited entry whose name appears in env is dropped, then
// each env pair with a nonempty value is appended, so an empty value removes a variable. Example:
// with DISPLAY=:0 inherited and env {DISPLAY: ":5", HOME: ""}, the child gets DISPLAY=:5 and no
// HOME.
std::vector<std::string> Environment(const std::map<std::string, std::string>& env) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    if (!env.count(name)) out.push_back(entry);
  }
  for (const auto& [name, value] : env)
    if (!value.empty()) out.push_back(name + "=" + value);
  return out;
}

// Standard output goes to `outFd` (-1: output and errors go nowhere).
pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, int outFd) {
  // envText and the argv strings must outlive posix_spawnp, because args and envp only point into
  // them.
  std::vector<std::string> envText = Environment(env);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Standard input always reads /dev/null, so a child never waits on the test's terminal.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // When outFd is given, only standard output is redirected and standard error stays inherited.
  if (outFd >= 0)
    posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  if (outFd < 0) posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawnp searches PATH for args[0]; any nonzero return is turned into -1.
  if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Reads four bytes at `at` as a big-endian unsigned value; the caller must make sure at + 4 fits
// in b. Example: bytes 00 00 05 00 give 1280.
uint32_t Big32(const std::string& b, size_t at) {
  auto u = [&](size_t i) { return uint32_t(static_cast<unsigned char>(b[at + i])); };
  return (u(0) << 24) | (u(1) << 16) | (u(2) << 8) | u(3);
}

}  // namespace

// True only when `command -v` exits with 0 within 5 seconds.
bool Have(const std::string& program) {
  return Run({"sh", "-c", "command -v " + program + " >/dev/null"}, {}, 5000).status == 0;
}

// Collects the child's standard output into out and its exit code into status. If the pipe or the
// spawn fails, or the deadline passes, status is not set by this function.
Result Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, int timeoutMs,
           const std::function<void()>& idle) {
  Result r;
  int fds[2];
  // O_CLOEXEC keeps the read end out of the child; the write end still reaches it because dup2
  // onto descriptor 1 clears close-on-exec on the copy.
  if (pipe2(fds, O_CLOEXEC) != 0) return r;
  pid_t pid = Spawn(argv, env, fds[1]);
  // Closing the parent's write end lets read see end of file once every process holding the
  // child's standard output has closed it.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return r;
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool open = true;
  int status = 0;
  bool ended = false;
  auto nextIdle = Clock::now();
  std::vector<char> buf(1 << 16);
  // The child is reaped only after end of file, so a child whose descendants keep its output open
  // runs until the deadline.
  while (Clock::now() < deadline) {
    if (open) {
      pollfd p{fds[0], POLLIN, 0};
      // The 2 ms poll keeps the idle callback and the deadline check responsive while no output
      // arrives.
      if (poll(&p, 1, 2) > 0) {
        ssize_t n = read(fds[0], buf.data(), buf.size());
        // A read of 0 is end of file; a failed read is treated the same way and closes the stream.
        if (n > 0)
          r.out.append(buf.data(), size_t(n));
        else
          open = false;
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // idle runs at most once every 5 ms, letting the caller do its own work while the command
    // runs.
    if (idle && Clock::now() >= nextIdle) {
      idle();
      nextIdle = Clock::now() + std::chrono::milliseconds(5);
    }
    if (!open && waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
  }
  close(fds[0]);
  // On timeout the child is killed and reaped with a blocking waitpid, so no zombie is left
  // behind.
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return r;
  }
  // A child that died from a signal reports -1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Truncates outputPath and sends the child's standard output there, while standard error stays
// inherited. Returns -1 when the file cannot be opened or the spawn fails; the parent's copy of fd
// is closed because the child holds its own.
pid_t StartProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                   const std::string& outputPath) {
  int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  pid_t pid = Spawn(argv, env, fd);
  close(fd);
  return pid;
}

// Checks every 10 ms, so 5000 ms allows about 500 checks. Returns the exit code, or -1 for a death
// by signal or for a timeout, after which the child is killed.
int WaitProgram(pid_t pid, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (Clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// Starts one 1280x1024 screen on first use and keeps it for the life of the process. A failed
// start leaves a nonempty reason in failure, so later calls do not retry and report the same
// reason; why must be non-null when the start fails.
VirtualScreen* SharedScreen(std::string* why) {
  static VirtualScreen* screen = nullptr;
  static std::string failure;
  if (!screen && failure.empty()) {
    auto* s = new VirtualScreen();
    if (s->Start(1280, 1024, &failure)) {
      screen = s;
      // Stops Xvfb when the process exits normally.
      std::atexit([] { screen->Stop(); });
    } else {
      delete s;
    }
  }
  if (!screen) *why = failure;
  return screen;
}

bool VirtualScreen::Start(int width, int height, std::string* why, const std::vector<std::string>& wrapper,
                          const std::vector<std::string>& extra) {
  // Xvfb picks a free display number itself and writes it to the pipe.
  int fds[2];
  // The comma operator sets the reason and then returns false.
  if (pipe(fds) != 0) return *why = "no pipe", false;
  std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // fds[1] comes from pipe without O_CLOEXEC, so Xvfb inherits it under that number. -noreset
  // keeps the server from resetting when its last client disconnects, and -nolisten tcp limits it
  // to local connections.
  std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", geometry,
                                "-nolisten", "tcp", "-noreset"};
  // wrapper goes in front of Xvfb, so it runs as a program that starts Xvfb.
  argv.insert(argv.begin(), wrapper.begin(), wrapper.end());
  argv.insert(argv.end(), extra.begin(), extra.end());
  pid_ = Spawn(argv, {}, -1);
  // With the parent's write end closed, read returns 0 if Xvfb exits before writing.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    return *why = "Xvfb did not start", false;
  }
  std::string number;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    // Reads one byte at a time until a newline, end of file or 10 seconds. Example: "5\n" gives
    // display ":5".
    if (poll(&p, 1, 50) > 0) {
      char c;
      ssize_t n = read(fds[0], &c, 1);
      if (n <= 0) break;
      if (c == '\n') break;
      number += c;
    }
  }
  close(fds[0]);
  // An empty number means Xvfb timed out or exited, so the process is stopped.
  if (number.empty()) {
    Stop();
    return *why = "Xvfb gave no display number", false;
  }
  display_ = ":" + number;
  return true;
}

// Sends SIGTERM and checks up to 200 times at 10 ms (about 2 s); a server still running after that
// gets SIGKILL and a blocking reap. Setting pid_ to -1 makes later calls do nothing.
void VirtualScreen::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // If the loop already reaped the child, this waitpid returns -1 rather than 0, so no second
    // kill is sent.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  pid_ = -1;
}

Result VirtualScreen::Command(const std::vector<std::string>& argv, int timeoutMs,
                              const std::function<void()>& idle) const {
  // Only DISPLAY is overridden; the rest of the environment is inherited.
  return Run(argv, {{"DISPLAY", display_}}, timeoutMs, idle);
}

bool VirtualScreen::Xdotool(const std::vector<std::string>& args, const std::function<void()>& idle) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  // True only if xdotool exits with 0 within 10 seconds.
  return Command(argv, 10000, idle).status == 0;
}

bool VirtualScreen::ReadScreen(nux::gdi::Surface* out, const std::function<void()>& idle) const {
  // xwd dumps the whole root window to standard output, and -silent suppresses its bell.
  Result r = Command({"xwd", "-root", "-silent"}, 10000, idle);
  return r.status == 0 && ParseXwd(r.out, out);
}

// Header fields are big-endian 32-bit values at fixed offsets. Only format 2, 24 or 32 bits per
// pixel, sizes from 1 to 16384 and 8-bit red, green and blue masks are accepted.
bool ParseXwd(const std::string& b, nux::gdi::Surface* out) {
  // 100 bytes cover every header field read here, the last of which ends at byte 80.
  if (b.size() < 100) return false;
  uint32_t headerSize = Big32(b, 0), format = Big32(b, 8), width = Big32(b, 16), height = Big32(b, 20);
  uint32_t byteOrder = Big32(b, 28), bpp = Big32(b, 44), stride = Big32(b, 48);
  uint32_t redMask = Big32(b, 56), greenMask = Big32(b, 60), blueMask = Big32(b, 64), ncolors = Big32(b, 76);
  // The 16384 limit keeps width * bytes and stride * height well inside range.
  if (format != 2 || (bpp != 32 && bpp != 24) || width == 0 || height == 0 || width > 16384 || height > 16384) return false;
  if (redMask != 0xFF0000 || greenMask != 0xFF00 || blueMask != 0xFF) return false;
  // Pixels start after the header and ncolors color entries of 12 bytes each.
  size_t at = size_t(headerSize) + size_t(ncolors) * 12;
  const uint32_t bytes = bpp / 8;
  // Rows may be padded, so stride is used rather than width. Example: width 1280 at 32 bits needs
  // a stride of at least 5120 and at + 5120 * 1024 bytes in total.
  if (stride < width * bytes || b.size() < at + size_t(stride) * height) return false;
  out->Resize(int(width), int(height));
  for (uint32_t y = 0; y < height; ++y) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at + size_t(y) * stride);
    uint32_t* row = out->row(int(y));
    for (uint32_t x = 0; x < width; ++x, p += bytes) {
      uint32_t v = 0;
      // byteOrder 0 means the least significant byte comes first; otherwise the bytes are taken in
      // reverse. Example: 32-bit bytes 11 22 33 00 with order 0 give 0x00332211.
      for (uint32_t i = 0; i < bytes; ++i) v |= uint32_t(p[byteOrder == 0 ? i : bytes - 1 - i]) << (8 * i);
      // The top byte is dropped and replaced by an opaque alpha, so 0x00332211 becomes 0xFF332211.
      row[x] = 0xFF000000u | (v & 0xFFFFFFu);
    }
  }
  return true;
}

namespace {

// A window may go between listing it and asking about it; that error is no reason to end.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

Display* Open(const std::string& display) {
  // XSetErrorHandler is process-wide, so from the first call on, X errors on every connection in
  // the process are ignored.
  XSetErrorHandler(IgnoreXError);
  return XOpenDisplay(display.c_str());
}

// The shown top-level X window of that name, with its place on the screen. Under a window
// manager it lies inside the manager's frame (an unnamed child of the root): looked for there too.
Window FindShown(Display* d, const std::string& name, int* x, int* y, int* width, int* height) {
  Window root = DefaultRootWindow(d);
  std::vector<Window> level{root};
  Window found = 0;
  // Searches breadth-first, at most three levels below the root. Only viewable windows are
  // matched, and only unnamed, viewable InputOutput windows are descended into, so a named window
  // that does not match is not searched inside.
  for (int depth = 0; depth < 3 && !found && !level.empty(); ++depth) {
    std::vector<Window> next;
    for (Window parentWindow : level) {
      Window r = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(d, parentWindow, &r, &parent, &children, &count)) continue;
      for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        char* title = nullptr;
        if (XFetchName(d, children[i], &title) && title) {
          if (name == title) {
            found = children[i];
            int rx = a.x, ry = a.y;
            Window child = 0;
            // For a direct child of the root, a.x and a.y are already screen coordinates; deeper
            // windows are translated. Example: a frame at 100,50 with its client at 4,20 gives
            // 104,70.
            if (parentWindow != root) XTranslateCoordinates(d, children[i], root, 0, 0, &rx, &ry, &child);
            if (x) *x = rx;
            if (y) *y = ry;
            if (width) *width = a.width;
            if (height) *height = a.height;
          }
          XFree(title);
        } else if (a.c_class == InputOutput) {
          next.push_back(children[i]);
        }
      }
      if (children) XFree(children);
      // Ends the scan of this level as soon as a match is found; the depth loop then stops as
      // well.
      if (found) break;
    }
    level.swap(next);
  }
  return found;
}

}  // namespace

// Each call opens and closes its own connection; any of the position outputs may be null.
bool FindWindowNamed(const std::string& display, const std::string& name, int* x, int* y, int* width, int* height) {
  Display* d = Open(display);
  if (!d) return false;
  Window w = FindShown(d, name, x, y, width, height);
  XCloseDisplay(d);
  return w != 0;
}

// Returns "" when no connection opens, when the focus is None or PointerRoot, or when no named
// window is met within 8 steps up.
std::string FocusedWindowName(const std::string& display) {
  Display* d = Open(display);
  if (!d) return "";
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  std::string name;
  // The focus may rest on a child of the top-level window: its named ancestor counts.
  for (int depth = 0; focus > PointerRoot && depth < 8 && name.empty(); ++depth) {
    char* title = nullptr;
    if (XFetchName(d, focus, &title) && title) {
      name = title;
      XFree(title);
      break;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, focus, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    // The climb stops at a child of the root, so it never reaches the root itself.
    if (parent == root) break;
    focus = parent;
  }
  XCloseDisplay(d);
  return name;
}

// Each white pixel that starts a run gives a rectangle: the run's length to the right, and the
// white run downward from its left edge. A rectangle is kept if it is 20 px to 60% of the area's
// width wide (a 500 px area allows 300) and at least 8 px tall. Rows and columns within 2 px of
// the area's edge are skipped, and the result is sorted left to right.
std::vector<RECT> ButtonsIn(const nux::gdi::Surface& screen, const RECT& area) {
  constexpr uint32_t kWhite = 0xFFFFFF;
  // Pixels outside the surface count as not white, and alpha is ignored.
  auto white = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < screen.width() && y < screen.height() && (screen.at(x, y) & 0xFFFFFF) == kWhite;
  };
  std::vector<RECT> found;
  const int longest = (area.right - area.left) * 6 / 10;
  for (int y = area.top + 2; y < area.bottom - 2; ++y) {
    for (int x = area.left + 2; x < area.right - 2;) {
      if (!white(x, y)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < area.right && white(end, y)) ++end;
      int down = y;
      while (down < area.bottom && white(x, down)) ++down;
      RECT r{x, y, end, down};
      bool known = false;
      // Rows are scanned top down, so a run that overlaps an earlier rectangle sideways and starts
      // no more than 2 rows below its bottom is taken as part of it, for example that button's
      // lower rows.
      for (const RECT& f : found) known = known || (r.left < f.right && f.left < r.right && r.top <= f.bottom + 2);
      if (!known && end - x >= 20 && end - x <= longest && down - y >= 8) found.push_back(r);
      // Jumps past the whole run, whether it was kept or not.
      x = end;
    }
  }
  std::sort(found.begin(), found.end(), [](const RECT& a, const RECT& b) { return a.left < b.left; });
  return found;
}

bool ReadCursorImage(const std::string& display, nux::gdi::Surface* out, int* hotX, int* hotY) {
  Display* d = Open(display);
  if (!d) return false;
  int event = 0, error = 0;
  // Without the XFixes extension there is no image, and the function returns false.
  XFixesCursorImage* image = XFixesQueryExtension(d, &event, &error) ? XFixesGetCursorImage(d) : nullptr;
  if (image) {
    out->Resize(image->width, image->height);
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x)
        out->row(y)[x] = uint32_t(image->pixels[size_t(y) * image->width + x]);
    *hotX = image->xhot;
    *hotY = image->yhot;
    // hotX and hotY must be non-null whenever an image is read.
    XFree(image);
  }
  XCloseDisplay(d);
  return image != nullptr;
}

// Does `act` to the shown top-level window of that title; false when there is none.
static bool ActOnWindowNamed(const std::string& display, const std::string& name, void (*act)(Display*, Window, int, int),
                      int x = 0, int y = 0) {
  // Opens a fresh connection for the one action.
  Display* d = Open(display);
  if (!d) return false;
  Window target = FindShown(d, name, nullptr, nullptr, nullptr, nullptr);
  if (target) {
    act(d, target, x, y);
    // XSync makes sure the request reaches the server, and any error arrives, before the
    // connection closes.
    XSync(d, False);
  }
  XCloseDisplay(d);
  return target != 0;
}

bool FocusWindowNamed(const std::string& display, const std::string& name) {
  // A lambda without captures converts to the function pointer. RevertToParent sends the focus to
  // the parent if this window stops being viewable.
  return ActOnWindowNamed(display, name, [](Display* d, Window w, int, int) {
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
  });
}

bool MoveWindowNamed(const std::string& display, const std::string& name, int x, int y) {
  // x and y travel through ActOnWindowNamed because a function pointer cannot capture. XMoveWindow
  // places the window relative to its parent, which for a client inside a manager frame is the
  // frame.
  return ActOnWindowNamed(display, name, [](Display* d, Window w, int x, int y) { XMoveWindow(d, w, x, y); }, x, y);
}

// Creates a white, borderless window on a connection of its own, names it, maps it and waits up to
// 10 seconds for MapNotify. If that never arrives, the window is destroyed and window_ is left
// unassigned, while the connection stays open until the destructor.
ForeignWindow::ForeignWindow(const std::string& display, const std::string& name, int x, int y, int width,
                             int height) {
  display_ = Open(display);
  if (!display_) return;
  Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, unsigned(width), unsigned(height), 0, 0,
                                 WhitePixel(display_, DefaultScreen(display_)));
  XStoreName(display_, w, name.c_str());
  // StructureNotifyMask is needed to receive MapNotify for w.
  XSelectInput(display_, w, StructureNotifyMask);
  XMapWindow(display_, w);
  // Shown once the server says so (bounded).
  auto deadline = Clock::now() + std::chrono::seconds(10);
  bool mapped = false;
  while (!mapped && Clock::now() < deadline) {
    // XPending also flushes the output buffer, so the map request is actually sent while waiting.
    while (XPending(display_)) {
      XEvent e;
      XNextEvent(display_, &e);
      mapped = mapped || (e.type == MapNotify && e.xmap.window == w);
    }
    if (!mapped) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (mapped) {
    window_ = w;
  } else {
    XDestroyWindow(display_, w);
    XSync(display_, False);
  }
}

ForeignWindow::~ForeignWindow() {
  if (!display_) return;
  if (window_) XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

// False when the window never became mapped during construction. XSync lets the focus change be
// processed before returning.
bool ForeignWindow::TakeFocus() {
  if (!window_) return false;
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  XSync(display_, False);
  return true;
}

// Asks the window's client to close by sending WM_PROTOCOLS with WM_DELETE_WINDOW. True means only
// that the window was found and the message sent, not that it closed.
bool SendDeleteWindow(const std::string& display, const std::string& name) {
  Display* d = Open(display);
  if (!d) return false;
  Window target = FindShown(d, name, nullptr, nullptr, nullptr, nullptr);
  if (target) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an event mask of NoEventMask, the event goes to the client that created the window.
    XSendEvent(d, target, False, NoEventMask, &e);
    // XFlush only sends the request; it does not wait for the server.
    XFlush(d);
  }
  XCloseDisplay(d);
  return target != 0;
}

// Uses XOpenDisplay directly, so this call does not install the ignore handler. Looks for keycodes
// with no keysym at all, starting from the highest, and gives the next four of them a
// lowercase/uppercase pair each. True only if all four found a free keycode.
bool AddGermanKeys(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  int low = 0, high = 0;
  XDisplayKeycodes(d, &low, &high);
  int per = 0;
  // map holds per keysyms for each keycode from low to high; keycode c starts at (c - low) * per.
  KeySym* map = XGetKeyboardMapping(d, KeyCode(low), high - low + 1, &per);
  const char* pairs[][2] = {{"adiaeresis", "Adiaeresis"}, {"odiaeresis", "Odiaeresis"},
                            {"udiaeresis", "Udiaeresis"}, {"ssharp", "ssharp"}};
  size_t next = 0;
  for (int code = high; code >= low && next < 4 && map; --code) {
    bool free = true;
    for (int i = 0; i < per; ++i) free = free && map[(code - low) * per + i] == NoSymbol;
    if (!free) continue;
    KeySym syms[2] = {XStringToKeysym(pairs[next][0]), XStringToKeysym(pairs[next][1])};
    // Writes two keysyms, unshifted and shifted, for a single keycode.
    XChangeKeyboardMapping(d, code, 2, syms, 1);
    ++next;
  }
  if (map) XFree(map);
  // XSync applies the mapping before the connection closes.
  XSync(d, False);
  XCloseDisplay(d);
  return next == 4;
}

}  // namespace screentest

namespace screentest {

// Requires openbox on PATH and points HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME inside home, with
// its output in home/openbox.out. Polls every 20 ms for up to 20 seconds and gives up at once if
// openbox exits.
bool WindowManager::Start(const std::string& display, const std::string& home, std::string* why) {
  if (!Have("openbox")) {
    *why = "openbox is not installed";
    return false;
  }
  display_ = display;
  // --sm-disable stops openbox from connecting to a session manager.
  pid_ = StartProgram({"openbox", "--sm-disable"},
                      {{"DISPLAY", display}, {"HOME", home}, {"XDG_CONFIG_HOME", home + "/config"},
                       {"XDG_CACHE_HOME", home + "/cache"}},
                      home + "/openbox.out");
  if (pid_ <= 0) {
    *why = "openbox did not start";
    return false;
  }
  // The manager has taken the screen once the root names its check window.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Display* d = Open(display)) {
      Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      // Only one long is read; items == 1 means the property exists on the root.
      bool up = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format,
                                   &items, &after, &data) == Success &&
                items == 1;
      if (data) XFree(data);
      XCloseDisplay(d);
      if (up) return true;
    }
    int status = 0;
    // This waitpid also reaps an openbox that has exited, and resetting pid_ keeps Stop from
    // signalling a reused pid.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      *why = "openbox ended at its start";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  *why = "openbox did not take the screen within 20 seconds";
  // Kills an openbox that started but never took the screen.
  Stop();
  return false;
}

void WindowManager::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Gives openbox up to 5 seconds after SIGTERM; WaitProgram sends SIGKILL after that.
  WaitProgram(pid_, 5000);
  pid_ = -1;
}

}  // namespace screentest
