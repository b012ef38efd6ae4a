// Threads: each CreateThread runs its routine on a std::thread of its own. The thread object
// is signalled, and takes its exit code, only when the thread has wholly ended: after the
// routine has returned, the thread's own clean-up (the destructors of its thread-local objects
// and of the C library's thread-specific data) still runs on it, so a reaper joins each thread
// first. A program that waits for its worker and then exits therefore never races the worker's
// last steps. Closing the handle does not stop the thread.
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "base/errors.h"
#include "fs/handles.h"
#include "process/process.h"

namespace nux {
namespace {

#define NUX_PSEUDO_PROCESS ((HANDLE)(LONG_PTR)-1)
#define NUX_PSEUDO_THREAD ((HANDLE)(LONG_PTR)-2)

std::atomic<DWORD> g_nextThreadId{4};
thread_local DWORD t_threadId = 0;

DWORD NewThreadId() { return g_nextThreadId.fetch_add(4); }

class ThreadObject;

// Joins the threads whose routine has returned, one after the other in the order they were
// handed over, and signals each thread's handle once the join has returned. One thread of its
// own, started with the first thread and never ended.
class Reaper {
 public:
  static Reaper& Get() {
    static Reaper* reaper = new Reaper;  // never destroyed: threads may still end during exit
    return *reaper;
  }
  // Starts the reaper's thread once; false when it can't be started.
  bool EnsureStarted();
  // Takes a thread whose routine has returned; allocates nothing, so it can't fail.
  void Hand(std::shared_ptr<ThreadObject> thread) noexcept;

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable ready_;
  bool started_ = false;
  std::shared_ptr<ThreadObject> head_;  // the queue, linked through ThreadObject::reapNext_
  ThreadObject* tail_ = nullptr;
};

class ThreadObject : public SignalOnce {
 public:
  ThreadObject(LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD id, DWORD suspendCount)
      : routine_(routine), parameter_(parameter), id_(id), suspendCount_(suspendCount) {}

  DWORD id() const { return id_; }
  DWORD exitCode() const { return exitCode_.load(); }
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};

  // Starts the routine on a thread of its own; the thread holds the object until it has been
  // handed to the reaper, which holds it until the thread has been joined.
  bool Start(const std::shared_ptr<ThreadObject>& self) {
    if (!Reaper::Get().EnsureStarted()) return false;
    try {
      // Held while the new thread's handle is stored, so the reaper can't join before.
      std::lock_guard<std::mutex> lock(threadMutex_);
      thread_ = std::thread([self] { self->Run(self); });
      return true;
    } catch (...) {
      return false;
    }
  }

  // Returns the previous suspend count; starts the thread when the count reaches 0.
  DWORD Resume(const std::shared_ptr<ThreadObject>& self) {
    DWORD previous;
    bool start = false;
    {
      std::lock_guard<std::mutex> lock(resumeMutex_);
      previous = suspendCount_;
      if (suspendCount_ > 0 && --suspendCount_ == 0 && !started_) start = started_ = true;
    }
    if (start && !Start(self)) return DWORD(-1);
    return previous;
  }

  bool MarkStarted() {
    std::lock_guard<std::mutex> lock(resumeMutex_);
    if (suspendCount_ > 0) return false;
    started_ = true;
    return true;
  }

 private:
  friend class Reaper;

  void Run(std::shared_ptr<ThreadObject> self) {
    t_threadId = id_;
    routineResult_ = routine_(parameter_);
    // The thread is not at its end yet: its thread-local clean-up follows this return.
    Reaper::Get().Hand(std::move(self));
  }

  // Called by the reaper: joins the thread, which has then wholly ended, and only then gives
  // its exit code and signals its handle.
  void Ended() {
    std::thread thread;
    {
      std::lock_guard<std::mutex> lock(threadMutex_);
      thread = std::move(thread_);
    }
    thread.join();
    exitCode_ = routineResult_;
    Signal();
  }

  LPTHREAD_START_ROUTINE routine_;
  LPVOID parameter_;
  DWORD id_;
  std::atomic<DWORD> exitCode_{STILL_ACTIVE};
  std::mutex resumeMutex_;
  DWORD suspendCount_;
  bool started_ = false;
  std::mutex threadMutex_;
  std::thread thread_;
  DWORD routineResult_ = 0;  // written by the thread before it is handed over
  std::shared_ptr<ThreadObject> reapNext_;
};

bool Reaper::EnsureStarted() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_) return true;
  try {
    std::thread([this] { Loop(); }).detach();
  } catch (...) {
    return false;
  }
  started_ = true;
  return true;
}

void Reaper::Hand(std::shared_ptr<ThreadObject> thread) noexcept {
  ThreadObject* raw = thread.get();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (tail_ != nullptr)
      tail_->reapNext_ = std::move(thread);
    else
      head_ = std::move(thread);
    tail_ = raw;
  }
  ready_.notify_one();
}

void Reaper::Loop() {
  for (;;) {
    std::shared_ptr<ThreadObject> thread;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return head_ != nullptr; });
      thread = std::move(head_);
      head_ = std::move(thread->reapNext_);
      if (head_ == nullptr) tail_ = nullptr;
    }
    thread->Ended();
  }
}

std::shared_ptr<ThreadObject> ThreadFromHandle(HANDLE h) {
  auto thread = LookupHandle<ThreadObject>(h);
  if (!thread) SetLastError(ERROR_INVALID_HANDLE);
  return thread;
}

// Priority of threads that were not made by CreateThread (the main thread), set through the
// pseudo handle.
thread_local int t_otherPriority = THREAD_PRIORITY_NORMAL;

}  // namespace
}  // namespace nux

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool suspended = (dwCreationFlags & CREATE_SUSPENDED) != 0;
  const DWORD id = nux::NewThreadId();
  auto thread = std::make_shared<nux::ThreadObject>(lpStartAddress, lpParameter, id, suspended ? 1 : 0);
  HANDLE h = nux::RegisterHandle(thread);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (lpThreadId) *lpThreadId = id;
  if (!suspended && thread->MarkStarted() && !thread->Start(thread)) {
    CloseHandle(h);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return h;
}

DWORD ResumeThread(HANDLE hThread) {
  auto thread = nux::ThreadFromHandle(hThread);
  if (!thread) return DWORD(-1);
  return thread->Resume(thread);
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (hThread == NUX_PSEUDO_THREAD) {
    *lpExitCode = STILL_ACTIVE;
    return TRUE;
  }
  auto thread = nux::ThreadFromHandle(hThread);
  if (!thread) return FALSE;
  *lpExitCode = thread->exitCode();
  return TRUE;
}

DWORD GetThreadId(HANDLE hThread) {
  if (hThread == NUX_PSEUDO_THREAD) return GetCurrentThreadId();
  auto thread = nux::ThreadFromHandle(hThread);
  return thread ? thread->id() : 0;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
  if (hThread == NUX_PSEUDO_THREAD) {
    nux::t_otherPriority = nPriority;
    return TRUE;
  }
  auto thread = nux::ThreadFromHandle(hThread);
  if (!thread) return FALSE;
  thread->priority = nPriority;
  return TRUE;
}

int GetThreadPriority(HANDLE hThread) {
  if (hThread == NUX_PSEUDO_THREAD) return nux::t_otherPriority;
  auto thread = nux::ThreadFromHandle(hThread);
  return thread ? thread->priority.load() : THREAD_PRIORITY_ERROR_RETURN;
}

DWORD GetCurrentProcessId() { return DWORD(::getpid()); }

DWORD GetCurrentThreadId() {
  if (nux::t_threadId == 0) nux::t_threadId = nux::NewThreadId();
  return nux::t_threadId;
}

HANDLE GetCurrentProcess() { return NUX_PSEUDO_PROCESS; }
HANDLE GetCurrentThread() { return NUX_PSEUDO_THREAD; }
