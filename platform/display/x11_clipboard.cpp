// The desktop's clipboards on X (CLIPBOARD and PRIMARY): a connection of its own with an unseen
// window that owns the selections, and a thread that answers other programs' requests and
// carries out ours (claims and reads), so that only that thread ever touches the connection.
#include "display/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nux::display {
namespace {

using Clock = std::chrono::steady_clock;

// How long a claim or a read may take at most, and how long a piecewise send may stall.
constexpr auto kAnswerTime = std::chrono::seconds(3);
constexpr auto kSendStall = std::chrono::seconds(5);

struct Atoms {
  Atom clipboard, primary, targets, timestamp, text, utf8, plainUtf8, incr, property, stamp;
};

// A text another program takes from us in pieces: the next piece goes when it deleted the last.
struct PieceSend {
  Window requestor = 0;
  Atom property = 0;
  Atom type = 0;
  std::string data;
  size_t at = 0;
  bool finished = false;  // the closing empty piece went
  Clock::time_point deadline;
};

// One of our reads under way.
struct Read {
  Atom selection = 0;
  Atom target = 0;
  size_t maxBytes = 0;
  bool done = false;
  bool ok = false;
  bool pieces = false;  // the owner sends it in pieces (INCR)
  Atom type = 0;
  std::string data;
};

struct Offer {
  std::string utf8;
  bool owned = false;
  Time since = CurrentTime;
};

struct Service {
  Display* d = nullptr;
  Window w = 0;
  Atoms a{};
  size_t pieceSize = 0;
  int wake[2] = {-1, -1};
  std::thread thread;

  std::mutex m;  // everything below; the thread holds it while it works on the connection
  std::condition_variable cv;
  bool stop = false;
  std::deque<std::pair<uint64_t, std::function<void()>>> tasks;
  uint64_t tasksDone = 0, tasksQueued = 0;
  Offer offers[2];
  Read* read = nullptr;
  std::vector<PieceSend> sends;
};

std::mutex g_lifetime;  // start and stop
Service* g_service = nullptr;
std::atomic<Display*> g_display{nullptr};
XErrorHandler g_previous = nullptr;

// Errors on our connection (a requestor's window gone while we answer) are expected and
// ignored; others go to whoever handled them before.
int OnXError(Display* d, XErrorEvent* e) {
  if (d == g_display.load()) return 0;
  return g_previous ? g_previous(d, e) : 0;
}

Atom SelectionAtom(const Service& s, X11Selection which) {
  return which == X11Selection::Clipboard ? s.a.clipboard : s.a.primary;
}
int OfferIndex(const Service& s, Atom selection) {
  if (selection == s.a.clipboard) return 0;
  if (selection == s.a.primary) return 1;
  return -1;
}

// The server's time now: the stamp of a property change on our own window.
Time ServerTime(Service& s) {
  XChangeProperty(s.d, s.w, s.a.stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent e;
  auto isStamp = [](Display*, XEvent* ev, XPointer arg) -> Bool {
    auto* sv = reinterpret_cast<Service*>(arg);
    return ev->type == PropertyNotify && ev->xproperty.window == sv->w && ev->xproperty.atom == sv->a.stamp;
  };
  XIfEvent(s.d, &e, isStamp, reinterpret_cast<XPointer>(&s));
  return e.xproperty.time;
}

bool IsLatin1(const std::string& utf8) {
  for (unsigned char c : utf8)
    if (c >= 0xC4) return false;  // a lead byte beyond U+00FF
  return true;
}

// Answers another program's request for one of our selections.
void Answer(Service& s, const XSelectionRequestEvent& req) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = req.display;
  reply.requestor = req.requestor;
  reply.selection = req.selection;
  reply.target = req.target;
  reply.time = req.time;
  reply.property = None;
  int i = OfferIndex(s, req.selection);
  // An old client names no property: the target's name serves.
  Atom property = req.property != None ? req.property : req.target;
  if (i >= 0 && s.offers[i].owned &&
      (req.time == CurrentTime || s.offers[i].since == CurrentTime || req.time >= s.offers[i].since)) {
    const std::string& text = s.offers[i].utf8;
    std::string data;
    Atom type = None;
    if (req.target == s.a.targets) {
      Atom list[] = {s.a.targets, s.a.timestamp, s.a.utf8, XA_STRING, s.a.text, s.a.plainUtf8};
      XChangeProperty(s.d, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list), int(sizeof(list) / sizeof(list[0])));
      reply.property = property;
    } else if (req.target == s.a.timestamp) {
      long stamp = long(s.offers[i].since);
      XChangeProperty(s.d, req.requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&stamp), 1);
      reply.property = property;
    } else if (req.target == s.a.utf8 || req.target == s.a.plainUtf8) {
      data = text, type = req.target;
    } else if (req.target == XA_STRING || (req.target == s.a.text && IsLatin1(text))) {
      data = Utf8ToLatin1(text), type = XA_STRING;
    } else if (req.target == s.a.text) {
      data = text, type = s.a.utf8;
    }
    if (type != None) {
      if (data.size() <= s.pieceSize) {
        XChangeProperty(s.d, req.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
      } else {
        // Too large for one request: announced as INCR with its size, then sent in pieces as
        // the requestor deletes each.
        long size = long(data.size());
        XSelectInput(s.d, req.requestor, PropertyChangeMask);
        XChangeProperty(s.d, req.requestor, property, s.a.incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        PieceSend send;
        send.requestor = req.requestor;
        send.property = property;
        send.type = type;
        send.data = std::move(data);
        send.deadline = Clock::now() + kSendStall;
        s.sends.push_back(std::move(send));
      }
      reply.property = property;
    }
  }
  XEvent e{};
  e.xselection = reply;
  XSendEvent(s.d, req.requestor, False, NoEventMask, &e);
}

// The requestor deleted the property a piece was in: the next piece (an empty one at the end).
void NextPiece(Service& s, const XPropertyEvent& ev) {
  for (auto it = s.sends.begin(); it != s.sends.end(); ++it) {
    if (it->requestor != ev.window || it->property != ev.atom) continue;
    if (it->finished) {
      s.sends.erase(it);
      return;
    }
    size_t n = std::min(s.pieceSize, it->data.size() - it->at);
    XChangeProperty(s.d, it->requestor, it->property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->data.data() + it->at), int(n));
    it->at += n;
    it->finished = n == 0;
    it->deadline = Clock::now() + kSendStall;
    if (it->finished) {
      // Nothing more to hear from this requestor for it.
      XSelectInput(s.d, it->requestor, NoEventMask);
      s.sends.erase(it);
    }
    return;
  }
}

// Takes (and deletes) the property our read asked the owner to fill: appended to the read.
// False when it is more than the read allows.
bool TakeProperty(Service& s, Read& r, Atom* type) {
  unsigned long remaining = r.maxBytes - std::min(r.maxBytes, r.data.size());
  Atom actual = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* bytes = nullptr;
  if (XGetWindowProperty(s.d, s.w, s.a.property, 0, long(remaining / 4 + 2), True, AnyPropertyType, &actual, &format,
                         &items, &after, &bytes) != Success) {
    return false;
  }
  *type = actual;
  bool fits = after == 0;
  if (bytes && actual != s.a.incr) {
    // Items of 16 and 32 bits arrive as shorts and longs in the client's memory.
    size_t size = format == 32 ? items * sizeof(long) : format == 16 ? items * sizeof(short) : items;
    if (size > remaining)
      fits = false;
    else
      r.data.append(reinterpret_cast<const char*>(bytes), size);
  }
  if (bytes) XFree(bytes);
  if (!fits) XDeleteProperty(s.d, s.w, s.a.property);
  return fits;
}

void FinishRead(Service& s, bool ok) {
  if (!s.read) return;
  s.read->done = true;
  s.read->ok = ok;
  s.read = nullptr;
  s.cv.notify_all();
}

void OnSelectionNotify(Service& s, const XSelectionEvent& ev) {
  Read* r = s.read;
  if (!r || ev.selection != r->selection || ev.target != r->target) return;
  if (ev.property == None) return FinishRead(s, false);
  Atom type = None;
  if (!TakeProperty(s, *r, &type)) return FinishRead(s, false);
  if (type == s.a.incr) {
    r->pieces = true;  // deleting the announcement asked for the first piece
    return;
  }
  r->type = type;
  FinishRead(s, type != None);
}

void OnOwnPropertyNew(Service& s, const XPropertyEvent& ev) {
  Read* r = s.read;
  if (!r || !r->pieces || ev.atom != s.a.property || ev.state != PropertyNewValue) return;
  size_t before = r->data.size();
  Atom type = None;
  if (!TakeProperty(s, *r, &type)) return FinishRead(s, false);
  if (type != None && type != s.a.incr) r->type = type;
  if (r->data.size() == before) FinishRead(s, r->type != None);  // the empty piece: the end
}

void Handle(Service& s, XEvent& e) {
  switch (e.type) {
    case SelectionRequest: Answer(s, e.xselectionrequest); break;
    case SelectionClear: {
      int i = OfferIndex(s, e.xselectionclear.selection);
      if (i >= 0) {
        s.offers[i].owned = false;
        s.offers[i].utf8.clear();
      }
      break;
    }
    case SelectionNotify: OnSelectionNotify(s, e.xselection); break;
    case PropertyNotify:
      if (e.xproperty.window == s.w) {
        OnOwnPropertyNew(s, e.xproperty);
      } else if (e.xproperty.state == PropertyDelete) {
        NextPiece(s, e.xproperty);
      }
      break;
    default: break;
  }
}

void Run(Service& s) {
  std::unique_lock<std::mutex> lock(s.m);
  while (!s.stop) {
    while (!s.tasks.empty()) {
      auto task = std::move(s.tasks.front().second);
      s.tasks.pop_front();
      task();
      ++s.tasksDone;
      s.cv.notify_all();
    }
    while (XPending(s.d)) {
      XEvent e;
      XNextEvent(s.d, &e);
      Handle(s, e);
    }
    // A requestor that stopped taking pieces is given up.
    auto now = Clock::now();
    s.sends.erase(std::remove_if(s.sends.begin(), s.sends.end(),
                                 [&](const PieceSend& p) { return p.deadline < now; }),
                  s.sends.end());
    XFlush(s.d);
    if (!s.tasks.empty()) continue;
    lock.unlock();
    pollfd fds[2] = {{ConnectionNumber(s.d), POLLIN, 0}, {s.wake[0], POLLIN, 0}};
    poll(fds, 2, 200);
    if (fds[1].revents & POLLIN) {
      char buf[64];
      while (read(s.wake[0], buf, sizeof(buf)) > 0) {
      }
    }
    lock.lock();
  }
}

// Runs `task` on the service's thread and waits (bounded) until it ran; false when it did not
// run in time (it is then dropped if it has not begun).
bool OnThread(Service& s, std::unique_lock<std::mutex>& lock, std::function<void()> task) {
  uint64_t mine = ++s.tasksQueued;
  s.tasks.emplace_back(mine, std::move(task));
  char one = 1;
  (void)!write(s.wake[1], &one, 1);
  s.cv.wait_until(lock, Clock::now() + kAnswerTime, [&] { return s.tasksDone >= mine || s.stop; });
  if (s.tasksDone >= mine) return true;
  // Tasks run under the lock, so one not done is still waiting: it goes with its references.
  s.tasks.erase(std::remove_if(s.tasks.begin(), s.tasks.end(), [&](const auto& t) { return t.first == mine; }),
                s.tasks.end());
  return false;
}

// Reads the selection as `target` into `out` (the owner's bytes); false when it gives none.
bool ReadAs(Service& s, std::unique_lock<std::mutex>& lock, Atom selection, Atom target, size_t maxBytes,
            Read* out) {
  out->selection = selection;
  out->target = target;
  out->maxBytes = maxBytes;
  if (s.read) return false;  // another thread's read is under way
  s.read = out;
  bool asked = OnThread(s, lock, [&s, selection, target] {
    XDeleteProperty(s.d, s.w, s.a.property);
    XConvertSelection(s.d, selection, target, s.a.property, s.w, CurrentTime);
  });
  bool done = asked && s.cv.wait_until(lock, Clock::now() + kAnswerTime, [&] { return out->done || s.stop; });
  if (s.read == out) s.read = nullptr;  // an owner that does not answer in time is given up
  return done && out->done && out->ok;
}

Service* Running() { return g_service; }

}  // namespace

std::string Utf8ToLatin1(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + len > utf8.size()) len = utf8.size() - i;
    if (len == 1) {
      out.push_back(c < 0x80 ? char(c) : '?');
    } else if (len == 2 && c <= 0xC3) {
      out.push_back(char(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F)));
    } else {
      out.push_back('?');
    }
    i += len;
  }
  return out;
}

std::string Latin1ToUtf8(const std::string& latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool StartX11Clipboard() {
  std::lock_guard<std::mutex> life(g_lifetime);
  if (g_service) return true;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  Display* d = XOpenDisplay(name);
  if (!d) return false;
  auto* s = new Service();
  s->d = d;
  if (pipe(s->wake) != 0) {
    XCloseDisplay(d);
    delete s;
    return false;
  }
  for (int fd : s->wake) {
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  XSetWindowAttributes attrs{};
  attrs.event_mask = PropertyChangeMask;
  s->w = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask,
                       &attrs);
  const char* names[] = {"CLIPBOARD", "PRIMARY",    "TARGETS", "TIMESTAMP", "TEXT", "UTF8_STRING",
                         "text/plain;charset=utf-8", "INCR", "NUX_SELECTION", "NUX_STAMP"};
  Atom atoms[10];
  XInternAtoms(d, const_cast<char**>(names), 10, False, atoms);
  s->a = Atoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7], atoms[8], atoms[9]};
  long maxRequest = XExtendedMaxRequestSize(d);
  if (maxRequest == 0) maxRequest = XMaxRequestSize(d);
  // A quarter of the largest request (which counts 4-byte units), and no more than 256 KiB.
  s->pieceSize = size_t(std::clamp<long>(maxRequest, 1024, 256L * 1024));
  XSync(d, False);
  g_display = d;
  // Once for the process: the handler stays, and hands on every other connection's errors.
  static bool handlerSet = false;
  if (!handlerSet) {
    g_previous = XSetErrorHandler(OnXError);
    handlerSet = true;
  }
  s->thread = std::thread([s] { Run(*s); });
  g_service = s;
  return true;
}

void StopX11Clipboard() {
  std::lock_guard<std::mutex> life(g_lifetime);
  Service* s = g_service;
  if (!s) return;
  {
    std::lock_guard<std::mutex> g(s->m);
    s->stop = true;
    FinishRead(*s, false);
    s->cv.notify_all();
  }
  char one = 1;
  (void)!write(s->wake[1], &one, 1);
  s->thread.join();
  g_service = nullptr;
  XDestroyWindow(s->d, s->w);
  XCloseDisplay(s->d);
  g_display = nullptr;
  close(s->wake[0]);
  close(s->wake[1]);
  delete s;
}

bool X11ClipboardRunning() {
  std::lock_guard<std::mutex> life(g_lifetime);
  return g_service != nullptr;
}

bool X11OfferText(X11Selection which, const std::string& utf8) {
  std::lock_guard<std::mutex> life(g_lifetime);
  Service* s = Running();
  if (!s) return false;
  std::unique_lock<std::mutex> lock(s->m);
  bool owned = false;
  bool ran = OnThread(*s, lock, [s, which, &utf8, &owned] {
    Atom selection = SelectionAtom(*s, which);
    Offer& offer = s->offers[int(which)];
    Time now = ServerTime(*s);
    XSetSelectionOwner(s->d, selection, s->w, now);
    owned = XGetSelectionOwner(s->d, selection) == s->w;  // a round trip: the claim holds
    offer.owned = owned;
    offer.since = now;
    offer.utf8 = owned ? utf8 : std::string();
  });
  return ran && owned;
}

bool X11ReadText(X11Selection which, std::string* utf8, size_t maxBytes) {
  std::lock_guard<std::mutex> life(g_lifetime);
  Service* s = Running();
  if (!s) return false;
  std::unique_lock<std::mutex> lock(s->m);
  const Offer& offer = s->offers[int(which)];
  if (offer.owned) {
    if (offer.utf8.size() > maxBytes) return false;
    *utf8 = offer.utf8;
    return true;
  }
  Atom selection = SelectionAtom(*s, which);
  Read asUtf8;
  if (ReadAs(*s, lock, selection, s->a.utf8, maxBytes, &asUtf8)) {
    *utf8 = asUtf8.type == XA_STRING ? Latin1ToUtf8(asUtf8.data) : std::move(asUtf8.data);
    return true;
  }
  if (s->stop) return false;
  // An older program offers Latin-1 alone.
  Read asString;
  if (!ReadAs(*s, lock, selection, XA_STRING, maxBytes, &asString)) return false;
  *utf8 = asString.type == s->a.utf8 ? std::move(asString.data) : Latin1ToUtf8(asString.data);
  return true;
}

bool X11HasText(X11Selection which) {
  std::lock_guard<std::mutex> life(g_lifetime);
  Service* s = Running();
  if (!s) return false;
  std::unique_lock<std::mutex> lock(s->m);
  if (s->offers[int(which)].owned) return !s->offers[int(which)].utf8.empty();
  Read targets;
  if (!ReadAs(*s, lock, SelectionAtom(*s, which), s->a.targets, 64 * 1024, &targets)) return false;
  if (targets.type != XA_ATOM) return false;
  // Atoms arrive as longs in the client's memory, whatever their size on the wire.
  size_t n = targets.data.size() / sizeof(long);
  for (size_t i = 0; i < n; ++i) {
    long atom = 0;
    std::memcpy(&atom, targets.data.data() + i * sizeof(long), sizeof(long));
    Atom t = Atom(atom);
    if (t == s->a.utf8 || t == XA_STRING || t == s->a.text || t == s->a.plainUtf8) return true;
  }
  return false;
}

}  // namespace nux::display
