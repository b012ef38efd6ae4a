// Messages and the per-thread queues: SendMessage (also across threads), PostMessage,
// GetMessage/PeekMessage with the order Windows retrieves in (sent messages, posted messages,
// WM_QUIT, input, WM_PAINT, WM_TIMER), DispatchMessage, TranslateMessage, and timers on the
// platform clock.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include "base/codepage.h"
#include "base/errors.h"
#include "base/wstr.h"
#include "process/clock.h"
#include "process/process.h"
#include "ui/screen.h"
#include "ui/wm_internal.h"

#ifndef ERROR_INVALID_THREAD_ID
#define ERROR_INVALID_THREAD_ID 1444L
#endif

namespace nux::ui::detail {
namespace {

// A message number beyond the 16-bit range, so no window ever sees it: runs a closure.
constexpr UINT kRunClosure = 0x00C0DE01u;

// Guards the thread-id-to-queue table. It is heap-allocated and never freed, so it can still be
// locked from thread-local destructors such as QueueOwner's that run at exit.
std::mutex& QueuesMutex() {
  static auto* m = new std::mutex();
  return *m;
}
// Maps each thread id to that thread's queue. Entries are added by QueueFor with create set and
// removed by the owning thread's QueueOwner. Access it only under QueuesMutex.
std::map<DWORD, std::shared_ptr<ThreadQueue>>& Queues() {
  static auto* q = new std::map<DWORD, std::shared_ptr<ThreadQueue>>();
  return *q;
}

// Guards both Closures and g_nextClosure.
std::mutex& ClosureMutex() {
  static auto* m = new std::mutex();
  return *m;
}
// Closures waiting to run on a window's thread, keyed by the id that the kRunClosure message
// carries in lParam. Dispatch erases each entry as it takes it, so a closure runs at most once.
std::map<LPARAM, std::function<void()>>& Closures() {
  static auto* c = new std::map<LPARAM, std::function<void()>>();
  return *c;
}
// Starts at 1 and is only incremented under ClosureMutex, so pending closures never share an id.
LPARAM g_nextClosure = 1;

std::mutex& HookMutex() {
  static auto* m = new std::mutex();
  return *m;
}
// Registered hooks as (id, callback) pairs in registration order; RunMessageHooks calls them in
// that order.
std::vector<std::pair<int, std::function<void(HWND, UINT, WPARAM, LPARAM)>>>& Hooks() {
  static auto* h = new std::vector<std::pair<int, std::function<void(HWND, UINT, WPARAM, LPARAM)>>>();
  return *h;
}
int g_nextHook = 1;
// Lets RunMessageHooks skip HookMutex entirely while no hook is registered. It is written under
// the lock and read without it.
std::atomic<bool> g_haveHooks{false};

std::mutex& AtomMutex() {
  static auto* m = new std::mutex();
  return *m;
}
// Registered message names, upper-cased in ASCII, mapped to their message numbers.
std::map<std::u16string, UINT>& MessageAtoms() {
  static auto* a = new std::map<std::u16string, UINT>();
  return *a;
}

// Both bounds zero means no range filter. Otherwise the range is inclusive: min=WM_KEYFIRST and
// max=WM_KEYLAST admit both ends. When min > max, nothing matches.
bool InFilter(UINT msg, UINT min, UINT max) {
  if (min == 0 && max == 0) return true;
  return msg >= min && msg <= max;
}

// The windows a GetMessage/PeekMessage filter admits: the window and its descendants. Taken
// before the queue's lock, so the queue lock is never held while the window table is locked.
struct WindowFilter {
  // A null filter admits every window. The value -1 admits only messages that have no window, that
  // is, thread messages.
  HWND filter = nullptr;
  // The filter window followed by all of its descendants, breadth first. It stays empty for null
  // and -1.
  std::vector<HWND> admitted;
  explicit WindowFilter(HWND f) : filter(f) {
    if (!f || f == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return;
    admitted.push_back(f);
    // Walks by index rather than by iterator because insert appends to this same vector and may
    // reallocate it. Children appended here are visited later, so grandchildren are collected too.
    for (size_t i = 0; i < admitted.size(); ++i) {
      // A handle that no longer resolves stays admitted but adds no children.
      auto w = Find(admitted[i]);
      if (!w) continue;
      // The window table lock is held only while one window's children are copied, and Find is
      // called before it is taken.
      Lock lock(Mutex());
      admitted.insert(admitted.end(), w->children.begin(), w->children.end());
    }
  }
  // A linear search over the admitted list, repeated for every message examined.
  bool Matches(HWND target) const {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return target == nullptr;
    return std::find(admitted.begin(), admitted.end(), target) != admitted.end();
  }
};

// Stamps the time and cursor position when the message is queued or made. Once the message is
// retrieved, these fill q->last, which GetMessageTime and GetMessagePos report.
MSG MakeMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = CurrentCursorPos();
  return m;
}

// Converts only the low byte, as one ANSI character. A byte that converts to nothing gives 0.
WPARAM AnsiCharToWide(WPARAM w) {
  std::u16string s = nux::AnsiToWide(std::string(1, static_cast<char>(w & 0xFF)));
  return s.empty() ? 0 : s[0];
}
// Converts one UTF-16 unit and keeps only the first byte of the result; an empty result gives 0.
WPARAM WideCharToAnsi(WPARAM w) {
  std::string s = nux::WideToAnsi(std::u16string(1, static_cast<char16_t>(w)));
  return s.empty() ? 0 : static_cast<unsigned char>(s[0]);
}

// Never creates a queue, so posting to a thread that has none returns false, and callers turn that
// into an error. The wake counter is bumped under the lock and the notify comes after the lock is
// released, so a waiter in NextMessage that took its wake snapshot before this post still sees a
// change.
bool PostTo(DWORD thread, const MSG& m) {
  auto q = QueueFor(thread, false);
  if (!q) return false;
  {
    std::lock_guard<std::mutex> g(q->m);
    q->posted.push_back(m);
    ++q->wake;
  }
  q->cv.notify_all();
  return true;
}

// Retrieves the next message for the calling thread. `wait`: block until one comes.
bool NextMessage(MSG* out, HWND filter, UINT min, UINT max, UINT remove, bool wait) {
  // Each pass first delivers sent messages, syncs the screen and routes raw input, which may queue
  // input. It then searches posted messages, WM_QUIT, input, WM_PAINT and timers in that order,
  // and returns the first match.
  auto q = CurrentQueue();
  for (;;) {
    ProcessSentMessages();
    if (nux::ui::Screen* screen = nux::ui::CurrentScreen()) screen->Sync();
    RouteRawInput();
    // The filter is rebuilt on each pass so that windows created or destroyed during a wait are
    // taken into account. It is built before q->m is locked.
    WindowFilter admit(filter);
    unsigned seen;
    {
      std::unique_lock<std::mutex> lock(q->m);
      // The snapshot is taken under the same lock as the search. A post that arrives after the
      // search therefore changes wake, and the wait below ends instead of missing it.
      seen = q->wake;
      for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
        // Closure messages bypass the window filter so they run even in a loop filtered on another
        // window, but they still obey the message range.
        if (InFilter(it->message, min, max) && (it->message == kRunClosure || admit.Matches(it->hwnd))) {
          *out = *it;
          // Without PM_REMOVE the message keeps its place, and the next call returns the same
          // message.
          if (remove & PM_REMOVE) q->posted.erase(it);
          q->last = *out;
          return true;
        }
      }
      // WM_QUIT comes only after every matching posted message, and only when no window filter is
      // set. It is made from the flag rather than queued, so several PostQuitMessage calls give
      // one WM_QUIT carrying the latest code.
      if (q->quit && (filter == nullptr) && InFilter(WM_QUIT, min, max)) {
        *out = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0);
        // A peek without removal leaves the flag set, so a later GetMessage still receives
        // WM_QUIT.
        if (remove & PM_REMOVE) q->quit = false;
        return true;
      }
      for (auto it = q->input.begin(); it != q->input.end(); ++it) {
        if (InFilter(it->message, min, max) && admit.Matches(it->hwnd)) {
          *out = *it;
          if (remove & PM_REMOVE) {
            // Key state follows a key message only once it is removed, so peeking does not change
            // what GetKeyState reports.
            q->input.erase(it);
            UpdateKeyStateFromMessage(*q, *out);
          }
          q->last = *out;
          return true;
        }
      }
    }
    // Checked after q->m is released. WM_PAINT is made on each call and never queued, so a window
    // that stays in need of painting keeps receiving it.
    if (InFilter(WM_PAINT, min, max)) {
      if (HWND p = FindPaintWindow(filter)) {
        *out = MakeMsg(p, WM_PAINT, 0, 0);
        return true;
      }
    }
    // The caret blinks while the thread looks for messages.
    ULONGLONG nextDue = CaretBlink();
    {
      // The lock is taken again here. A post that arrived between the two locked blocks has
      // already changed wake, so the wait below returns at once.
      std::unique_lock<std::mutex> lock(q->m);
      if (InFilter(WM_TIMER, min, max)) {
        ULONGLONG now = nux::clock::NowMs();
        Timer* best = nullptr;
        // Picks the expired, admitted timer with the earliest due time; on a tie the first in the
        // list wins. With now=1000 and timers due at 990 and 980, the one due at 980 fires.
        // nextDue tracks the earliest due time of every admitted timer, expired or not, and so
        // bounds the wait.
        for (auto& t : q->timers) {
          if (!admit.Matches(t.hwnd)) continue;
          if (t.due <= now && (!best || t.due < best->due)) best = &t;
          nextDue = std::min(nextDue, t.due);
        }
        if (best) {
          *out = MakeMsg(best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc));
          // The next due time counts from now, not from the old due time, so a late timer does not
          // fire repeatedly to catch up. Due at 980 with interval 100 and retrieved at 1000, it is
          // next due at 1100.
          if (remove & PM_REMOVE) best->due = now + best->interval;
          q->last = *out;
          return true;
        }
      }
      // PeekMessage ends here when nothing matched.
      if (!wait) return false;
      // With a screen, the wait is cut short to look at the display's events again.
      if (nux::ui::CurrentScreen()) nextDue = std::min(nextDue, nux::clock::NowMs() + nux::ui::kScreenPollMs);
      // Sleeps until the earliest timer, caret or poll deadline, or until wake changes or a sent
      // message arrives. Either way the outer loop runs the whole search again.
      nux::clock::WaitUntil(lock, q->cv, nextDue, [&] { return q->wake != seen || !q->sent.empty(); });
    }
  }
}

}  // namespace

// Returns the thread's existing queue or, with create set, registers a new empty one; an unknown
// thread without create gives null. Callers hold a shared_ptr, so a queue erased from the table
// stays valid while it is still in use.
std::shared_ptr<ThreadQueue> QueueFor(DWORD thread, bool create) {
  std::lock_guard<std::mutex> g(QueuesMutex());
  auto it = Queues().find(thread);
  if (it != Queues().end()) return it->second;
  if (!create) return nullptr;
  auto q = std::make_shared<ThreadQueue>();
  q->thread = thread;
  Queues()[thread] = q;
  return q;
}

namespace {
// Forgets a thread's queue when the thread ends, so a later thread that gets the same id
// starts with an empty queue.
struct QueueOwner {
  std::shared_ptr<ThreadQueue> queue;
  // Erases the entry only if the table still holds this very queue, leaving alone any other queue
  // registered under the same id.
  ~QueueOwner() {
    if (!queue) return;
    std::lock_guard<std::mutex> g(QueuesMutex());
    auto it = Queues().find(queue->thread);
    if (it != Queues().end() && it->second == queue) Queues().erase(it);
  }
};
}  // namespace

// The first call on a thread registers its queue. The thread_local owner keeps it and removes it
// from the table when the thread ends.
std::shared_ptr<ThreadQueue> CurrentQueue() {
  thread_local QueueOwner mine;
  if (!mine.queue) mine.queue = QueueFor(GetCurrentThreadId(), true);
  return mine.queue;
}

// Bumps wake so that a thread blocked in NextMessage or WaitMessage runs its search again. Does
// nothing for a thread that has no queue.
void WakeThread(DWORD thread) {
  auto q = QueueFor(thread, false);
  if (!q) return;
  {
    std::lock_guard<std::mutex> g(q->m);
    ++q->wake;
  }
  q->cv.notify_all();
}

// Copies the queue pointers under QueuesMutex, then wakes each queue under its own lock. The table
// lock is never held together with a queue lock.
void WakeAll() {
  std::vector<std::shared_ptr<ThreadQueue>> all;
  {
    std::lock_guard<std::mutex> g(QueuesMutex());
    for (auto& [t, q] : Queues()) all.push_back(q);
  }
  for (auto& q : all) {
    {
      std::lock_guard<std::mutex> g(q->m);
      ++q->wake;
    }
    q->cv.notify_all();
  }
}

// Runs pending sent messages one by one in arrival order, including any that arrive while a
// procedure runs, and returns whether any ran. Each message sits on receiving while its procedure
// runs, so InSendMessage and ReplyMessage can find it; nested sends push and pop in stack order.
bool ProcessSentMessages() {
  auto q = CurrentQueue();
  bool any = false;
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      std::lock_guard<std::mutex> g(q->m);
      if (q->sent.empty()) return any;
      sm = q->sent.front();
      q->sent.pop_front();
      q->receiving.push_back(sm);
    }
    any = true;
    // A window destroyed since the send is answered 0, and its procedure is not called.
    LRESULT r = IsWindow(sm->hwnd) ? CallProc(sm->hwnd, sm->msg, sm->wParam, sm->lParam, sm->ansi) : 0;
    {
      std::lock_guard<std::mutex> g(q->m);
      q->receiving.pop_back();
    }
    // Notify messages have no sender. A message already answered by ReplyMessage, or given up by a
    // sender whose timeout passed, gets no second reply. The result and done flag are written
    // under the sender's lock because the sender reads them under it.
    if (sm->sender && !sm->replied) {
      {
        std::lock_guard<std::mutex> g(sm->sender->m);
        sm->result = r;
        sm->done = true;
        ++sm->sender->wake;
      }
      sm->sender->cv.notify_all();
    }
  }
}

// Drops a window's posted messages, input and timers from its thread's queue. Sent messages stay
// queued; ProcessSentMessages answers them 0 once IsWindow fails.
void ForgetWindowMessages(DWORD thread, HWND hwnd) {
  auto q = QueueFor(thread, false);
  if (!q) return;
  std::lock_guard<std::mutex> g(q->m);
  auto drop = [hwnd](const MSG& m) { return m.hwnd == hwnd; };
  q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(), drop), q->posted.end());
  q->input.erase(std::remove_if(q->input.begin(), q->input.end(), drop), q->input.end());
  q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(), [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                  q->timers.end());
}

// On the window's own thread, fn runs at once. Otherwise it is stored and a kRunClosure message is
// posted, so it runs when that thread dispatches the message. Nothing runs for an unknown handle.
void RunOnWindowThread(HWND hwnd, std::function<void()> fn) {
  auto w = Find(hwnd);
  if (!w) return;
  if (w->thread == GetCurrentThreadId()) {
    fn();
    return;
  }
  LPARAM id;
  {
    std::lock_guard<std::mutex> g(ClosureMutex());
    id = g_nextClosure++;
    Closures()[id] = std::move(fn);
  }
  // Because the message carries hwnd, ForgetWindowMessages drops it together with the window's
  // other messages.
  PostTo(w->thread, MakeMsg(hwnd, kRunClosure, 0, id));
}

// The callbacks are copied out and called with HookMutex released, so a hook may add or remove
// hooks. A hook removed during the run still receives this call.
void RunMessageHooks(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!g_haveHooks.load()) return;
  std::vector<std::function<void(HWND, UINT, WPARAM, LPARAM)>> fns;
  {
    std::lock_guard<std::mutex> g(HookMutex());
    for (auto& [id, fn] : Hooks()) fns.push_back(fn);
  }
  for (auto& fn : fns) fn(hwnd, msg, wParam, lParam);
}

// Sends to a window on the calling thread call its procedure directly. Cross-thread sends go on
// the target's sent list, and this thread then waits on its own queue while serving messages sent
// to it. Two threads sending to each other therefore both make progress.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool argsAnsi) {
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->thread == GetCurrentThreadId()) return CallProc(hwnd, msg, wParam, lParam, argsAnsi);
  // A window whose thread has ended has nobody to answer.
  auto target = QueueFor(w->thread, false);
  if (!target) return 0;
  auto me = CurrentQueue();
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->ansi = argsAnsi;
  // The receiver uses sender to store the result and wake this thread's condition variable.
  sm->sender = me;
  {
    std::lock_guard<std::mutex> g(target->m);
    target->sent.push_back(sm);
    ++target->wake;
  }
  target->cv.notify_all();
  for (;;) {
    // Messages sent to this thread, including ones from the target, are handled before each wait.
    ProcessSentMessages();
    std::unique_lock<std::mutex> lock(me->m);
    if (sm->done) return sm->result;
    // No deadline: the wait ends only when the receiver answers or another message is sent here.
    nux::clock::WaitUntil(lock, me->cv, nux::clock::kNoDeadline, [&] { return sm->done || !me->sent.empty(); });
    if (sm->done) return sm->result;
  }
}

}  // namespace nux::ui::detail

using namespace nux::ui::detail;

// A broadcast sends to each top-level window in turn and waits for each answer. The list is taken
// under the window lock, and the sends are made after the lock is released. A broadcast always
// returns 0.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      Lock lock(Mutex());
      tops = TopLevel();
    }
    for (HWND h : tops) Send(h, msg, wParam, lParam);
    return 0;
  }
  return Send(hwnd, msg, wParam, lParam, false);
}

// Marks the arguments as ANSI. HWND_BROADCAST is not expanded here.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Send(hwnd, msg, wParam, lParam, true); }

// Returns 1 with the procedure's result in *result when result is non-null. Returns 0 for an
// unknown window or when the timeout passes.
LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeout, DWORD_PTR* result) {
  auto w = Find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  if (w->thread == GetCurrentThreadId()) {
    LRESULT r = CallProc(hwnd, msg, wParam, lParam, false);
    if (result) *result = static_cast<DWORD_PTR>(r);
    return 1;
  }
  auto target = QueueFor(w->thread, true);
  auto me = CurrentQueue();
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->sender = me;
  {
    std::lock_guard<std::mutex> g(target->m);
    target->sent.push_back(sm);
    ++target->wake;
  }
  target->cv.notify_all();
  // The deadline is computed once, after queueing, so time spent serving other sent messages
  // counts toward the timeout.
  ULONGLONG deadline = nux::clock::DeadlineAfter(timeout);
  for (;;) {
    ProcessSentMessages();
    std::unique_lock<std::mutex> lock(me->m);
    if (sm->done) break;
    // ok is false when the deadline passed. done is checked first, so an answer that arrived at
    // the last moment still counts.
    bool ok = nux::clock::WaitUntil(lock, me->cv, deadline, [&] { return sm->done || !me->sent.empty(); });
    if (sm->done) break;
    if (!ok) {
      // Too late: the receiver may still run it, but nobody waits for the answer any more.
      sm->replied = true;
      SetLastError(ERROR_TIMEOUT);
      return 0;
    }
  }
  if (result) *result = static_cast<DWORD_PTR>(sm->result);
  return 1;
}

// The message goes on the sent list, so it is handled ahead of posted messages. It has no sender,
// so this call returns TRUE at once and no reply comes back.
BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  if (w->thread == GetCurrentThreadId()) {
    CallProc(hwnd, msg, wParam, lParam, false);
    return TRUE;
  }
  auto target = QueueFor(w->thread, true);
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->notify = true;
  {
    std::lock_guard<std::mutex> g(target->m);
    target->sent.push_back(sm);
    ++target->wake;
  }
  target->cv.notify_all();
  return TRUE;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A null window posts a thread message to the calling thread.
  if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), msg, wParam, lParam);
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      Lock lock(Mutex());
      tops = TopLevel();
    }
    // Each top-level window gets its own post, and the result is TRUE whatever the individual
    // posts return.
    for (HWND h : tops) PostMessageW(h, msg, wParam, lParam);
    return TRUE;
  }
  auto w = Find(hwnd);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  // Creates the target thread's queue first, so a post to a window whose thread has not yet looked
  // for messages is kept instead of being rejected by PostTo.
  QueueFor(w->thread, true);
  return PostTo(w->thread, MakeMsg(hwnd, msg, wParam, lParam)) ? TRUE : FALSE;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Characters are kept in the queue as UTF-16; GetMessageA and PeekMessageA convert them back.
  if (msg == WM_CHAR || msg == WM_SYSCHAR) wParam = AnsiCharToWide(wParam);
  return PostMessageW(hwnd, msg, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Makes sure the calling thread's own queue exists, so a thread can post to itself before it
  // ever retrieves a message. Other threads must already have a queue.
  if (threadId == GetCurrentThreadId()) CurrentQueue();
  if (!PostTo(threadId, MakeMsg(nullptr, msg, wParam, lParam))) return SetLastError(ERROR_INVALID_THREAD_ID), FALSE;
  return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR) wParam = AnsiCharToWide(wParam);
  return PostThreadMessageW(threadId, msg, wParam, lParam);
}

// Sets a flag instead of queueing a message, so WM_QUIT arrives only after the posted messages;
// the code from the last call is kept.
void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  {
    std::lock_guard<std::mutex> g(q->m);
    q->quit = true;
    q->quitCode = exitCode;
    ++q->wake;
  }
  q->cv.notify_all();
}

// Blocks until a matching message comes. Returns -1 for a null msg or an invalid filter window,
// FALSE for WM_QUIT and TRUE otherwise. The filter value -1 passes the window check.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  if (hwnd && hwnd != reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)) && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  NextMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE, true);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  BOOL r = GetMessageW(msg, hwnd, filterMin, filterMax);
  // r > 0 excludes both WM_QUIT and the -1 error, so only retrieved characters are converted.
  if (r > 0 && (msg->message == WM_CHAR || msg->message == WM_SYSCHAR)) msg->wParam = WideCharToAnsi(msg->wParam);
  return r;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  // Only the PM_REMOVE bit of removeFlags is examined by NextMessage.
  return NextMessage(msg, hwnd, filterMin, filterMax, removeFlags, false) ? TRUE : FALSE;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  BOOL r = PeekMessageW(msg, hwnd, filterMin, filterMax, removeFlags);
  if (r && (msg->message == WM_CHAR || msg->message == WM_SYSCHAR)) msg->wParam = WideCharToAnsi(msg->wParam);
  return r;
}

namespace {
// Closures, timers with a callback and windowless messages are handled first; only the rest reach
// a window procedure.
LRESULT Dispatch(const MSG* msg, bool ansi) {
  if (!msg) return 0;
  if (msg->message == kRunClosure) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> g(ClosureMutex());
      auto it = Closures().find(msg->lParam);
      // An id with no entry is ignored. The closure is moved out and erased before it runs, so it
      // runs without ClosureMutex held and may post closures of its own.
      if (it == Closures().end()) return 0;
      fn = std::move(it->second);
      Closures().erase(it);
    }
    fn();
    return 0;
  }
  // A timer with a callback goes to that callback instead of the window procedure; its last
  // argument is the current tick count.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  // A thread message without a callback has no procedure to go to and returns 0.
  if (!msg->hwnd) return 0;
  if (!IsWindow(msg->hwnd)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  if (msg->message == WM_PAINT) {
    // The window must be on this thread; a paint the procedure leaves alone stays pending.
    auto w = Find(msg->hwnd);
    if (w) {
      Lock lock(Mutex());
      w->internalPaint = false;
    }
  }
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam, ansi);
}
}  // namespace

LRESULT DispatchMessageW(const MSG* msg) { return Dispatch(msg, false); }
LRESULT DispatchMessageA(const MSG* msg) { return Dispatch(msg, true); }

// For a key-down that yields a character, queues WM_CHAR or WM_SYSCHAR. Returns TRUE for any
// keyboard message, even one that yields no character, and FALSE for all others.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
    return (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ? TRUE : FALSE;
  }
  UINT vk = static_cast<UINT>(msg->wParam);
  // The high bit means the key is down; for Caps Lock the low bit means it is toggled on.
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  WPARAM ch = 0;
  bool typed = false;
  {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> g(q->m);
    // A character recorded for this virtual key wins over the table below and is used only once.
    if (auto it = q->typed.find(static_cast<BYTE>(vk)); it != q->typed.end()) {
      ch = it->second;
      typed = true;
      q->typed.erase(it);
    }
  }
  if (typed) {
    // The desktop's layout said what the key typed.
  } else if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives a control code: Ctrl+C gives 'C'-'A'+1 = 3. Otherwise, Shift
    // differing from Caps Lock gives upper case; with neither or both, 'A' (0x41) becomes 0x61,
    // 'a'.
    if (ctrl)
      ch = vk - 'A' + 1;
    else
      ch = (shift != caps) ? vk : vk + 32;
  } else if (vk >= '0' && vk <= '9') {
    // Digits ignore Shift.
    ch = vk;
  } else if (vk == VK_SPACE) {
    ch = u' ';
  } else if (vk == VK_RETURN) {
    ch = u'\r';
  } else if (vk == VK_ESCAPE) {
    ch = 0x1B;
  } else if (vk == VK_BACK) {
    ch = 0x08;
  } else if (vk == VK_TAB) {
    ch = u'\t';
  }
  // A character of 0 queues nothing.
  if (ch) {
    auto q = CurrentQueue();
    MSG m = *msg;
    m.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    m.wParam = ch;
    std::lock_guard<std::mutex> g(q->m);
    // The character comes before anything posted later, as Windows puts it at the front.
    q->posted.push_front(m);
    ++q->wake;
  }
  return TRUE;
}

// Returns TRUE once a message is available, without removing it. With a screen, a wait that times
// out loops and polls again. Without a screen, it returns after the first wait ends, whether woken
// or timed out.
BOOL WaitMessage() {
  auto q = CurrentQueue();
  MSG m;
  for (;;) {
    if (NextMessage(&m, nullptr, 0, 0, PM_NOREMOVE, false)) return TRUE;
    ULONGLONG nextDue = CaretBlink();
    std::unique_lock<std::mutex> lock(q->m);
    unsigned seen = q->wake;
    // Due timers bound the wait, so an expiring timer ends it.
    for (auto& t : q->timers) nextDue = std::min(nextDue, t.due);
    // With a screen, the display's events are looked at again after a short while; a wait
    // that ends so without a message goes on waiting.
    bool screen = nux::ui::CurrentScreen() != nullptr;
    if (screen) nextDue = std::min(nextDue, nux::clock::NowMs() + nux::ui::kScreenPollMs);
    bool woken = nux::clock::WaitUntil(lock, q->cv, nextDue, [&] { return q->wake != seen || !q->sent.empty(); });
    if (!screen || woken) return TRUE;
  }
}

// Any input message outside the key range counts as a mouse button. The bits are masked by flags
// and returned in both halves: a posted message with flags=QS_POSTMESSAGE gives
// MAKELONG(QS_POSTMESSAGE, QS_POSTMESSAGE).
DWORD GetQueueStatus(UINT flags) {
  auto q = CurrentQueue();
  DWORD s = 0;
  {
    std::lock_guard<std::mutex> g(q->m);
    if (!q->posted.empty()) s |= QS_POSTMESSAGE;
    if (!q->sent.empty()) s |= QS_SENDMESSAGE;
    for (auto& m : q->input) s |= (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ? QS_KEY : QS_MOUSEBUTTON;
    ULONGLONG now = nux::clock::NowMs();
    for (auto& t : q->timers)
      if (t.due <= now) s |= QS_TIMER;
  }
  if (FindPaintWindow(nullptr)) s |= QS_PAINT;
  s &= flags;
  return MAKELONG(s, s);
}

// TRUE while the thread runs the procedure for a message taken from its sent list, notify messages
// included.
BOOL InSendMessage() {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> g(q->m);
  return q->receiving.empty() ? FALSE : TRUE;
}

// Answers the innermost sent message being processed, so its sender resumes before the procedure
// returns; ProcessSentMessages then sees replied and leaves the result alone. Returns FALSE when
// nothing is being received, for a notify message, or when the message was already answered.
BOOL ReplyMessage(LRESULT result) {
  auto q = CurrentQueue();
  std::shared_ptr<SentMessage> sm;
  {
    std::lock_guard<std::mutex> g(q->m);
    if (q->receiving.empty()) return FALSE;
    sm = q->receiving.back();
  }
  if (!sm->sender || sm->replied) return FALSE;
  {
    std::lock_guard<std::mutex> g(sm->sender->m);
    sm->result = result;
    sm->done = true;
    sm->replied = true;
    ++sm->sender->wake;
  }
  sm->sender->cv.notify_all();
  return TRUE;
}

DWORD GetMessagePos() {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> g(q->m);
  // Each coordinate keeps only its low 16 bits, so -1 becomes 0xFFFF.
  return MAKELONG(static_cast<WORD>(q->last.pt.x), static_cast<WORD>(q->last.pt.y));
}

LONG GetMessageTime() {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> g(q->m);
  return static_cast<LONG>(q->last.time);
}

// Only ASCII letters are folded to upper case. Numbers follow the order of first registration: the
// first name gets 0xC000 and the second 0xC001, and a name registered again returns its earlier
// number. A null or empty name fails.
UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  std::u16string key(name);
  for (auto& c : key) c = nux::UpperAscii(c);
  std::lock_guard<std::mutex> g(AtomMutex());
  auto it = MessageAtoms().find(key);
  if (it != MessageAtoms().end()) return it->second;
  UINT id = 0xC000 + static_cast<UINT>(MessageAtoms().size());
  MessageAtoms()[key] = id;
  return id;
}

UINT RegisterWindowMessageA(LPCSTR name) { return RegisterWindowMessageW(nux::WideArg(name)); }

// ---- timers --------------------------------------------------------------------------------
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  // A window timer lives in its window thread's queue; a thread timer lives in the caller's queue.
  DWORD thread = GetCurrentThreadId();
  if (hwnd) {
    auto w = Find(hwnd);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
    thread = w->thread;
  }
  auto q = QueueFor(thread, true);
  // elapse 0 becomes USER_TIMER_MINIMUM, and the interval is capped at 0x7FFFFFFF.
  UINT interval = std::max<UINT>(elapse, USER_TIMER_MINIMUM);
  if (interval > 0x7FFFFFFF) interval = 0x7FFFFFFF;
  ULONGLONG due = nux::clock::NowMs() + interval;
  {
    std::lock_guard<std::mutex> g(q->m);
    if (!hwnd) {
      // Thread timers get a fresh id unless an existing one is named.
      bool found = false;
      for (auto& t : q->timers)
        if (!t.hwnd && t.id == id && id != 0) found = true;
      if (!found) {
        // Fresh ids come from a single counter for the whole process, starting at 1.
        static UINT_PTR next = 1;
        id = next++;
      }
    }
    bool replaced = false;
    for (auto& t : q->timers) {
      // Setting an existing (hwnd, id) pair replaces its interval and callback and restarts its
      // countdown from now.
      if (t.hwnd == hwnd && t.id == id) {
        t.interval = interval;
        t.due = due;
        t.proc = proc;
        replaced = true;
      }
    }
    if (!replaced) q->timers.push_back(Timer{hwnd, id, interval, due, proc});
    ++q->wake;
  }
  q->cv.notify_all();
  // A window timer returns the caller's id, with 0 reported as 1; a thread timer returns the id
  // chosen above.
  return hwnd ? (id ? id : 1) : id;
}

// Matches handle and id together. Returns FALSE when nothing was removed or the thread has no
// queue. Messages already retrieved from the timer are unaffected.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  DWORD thread = GetCurrentThreadId();
  if (hwnd) {
    auto w = Find(hwnd);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    thread = w->thread;
  }
  auto q = QueueFor(thread, false);
  if (!q) return FALSE;
  std::lock_guard<std::mutex> g(q->m);
  auto before = q->timers.size();
  q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                 [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
                  q->timers.end());
  return q->timers.size() != before ? TRUE : FALSE;
}

namespace nux::ui {

// Returns the id that RemoveMessageHook takes; ids start at 1 and increase.
int AddMessageHook(std::function<void(HWND, UINT, WPARAM, LPARAM)> fn) {
  std::lock_guard<std::mutex> g(HookMutex());
  int id = g_nextHook++;
  Hooks().emplace_back(id, std::move(fn));
  g_haveHooks = true;
  return id;
}

// An unknown id removes nothing. The fast-path flag is cleared once the list is empty.
void RemoveMessageHook(int id) {
  std::lock_guard<std::mutex> g(HookMutex());
  auto& h = Hooks();
  h.erase(std::remove_if(h.begin(), h.end(), [id](auto& p) { return p.first == id; }), h.end());
  g_haveHooks = !h.empty();
}

}  // namespace nux::ui
